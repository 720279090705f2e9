#include "core/ComputerPlayer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "core/Random.h"

namespace {

// The pen draws only below the top rows of the acting player's view.
constexpr int TopNoDrawRows = 13;
// Snow lying this close to the top of the view is cleared before anything else.
constexpr int DangerRows = 24;
// One chance in this many, on a tick with nothing to mend at home, to visit the opponent.
constexpr std::uint32_t VisitChance = 300;
// The longest visit to the opponent's funnel, in ticks.
constexpr int VisitTicks = 150;

enum TRank : std::uint8_t {
    RankDanger,        // a surface holding snow that lies near the top of the view
    RankGuide,         // a missing cell of a guiding line
    RankHolding,       // a surface in the snow's way that holds snow
    RankInTheWay,      // any other surface in the snow's way
    RankLid,           // a cell of the lid over the opponent's funnel
    RankBelow,         // a surface under the guides that holds snow
    RankNone,
};

int ViewRows(const TSnowScreen& S) { return S.ScreenHeight + S.ExtraRows + 1; }

// The guiding line's row in column X: from each wall down at 45 degrees to the funnel's edge
// on the ledge's last free row; -1 in the funnel's columns.
int GuideRow(const TSnowScreen& S, int X)
{
    const int Half = S.ScreenWidth / 2;
    const int LastRow = S.ScreenHeight - 2;
    if (X <= Half - 2)
        return LastRow - (Half - 2 - X);
    if (X >= Half + 3)
        return LastRow - (X - (Half + 3));
    return -1;
}

// The first row, going down column X, that snow on its way out no longer passes through.
int PathEnd(const TSnowScreen& S, int X)
{
    const int Row = GuideRow(S, X);
    return Row >= 0 ? Row : S.ScreenHeight - 1;
}

bool IsPenCell(const TSnowScreen& S, std::int32_t X, std::int32_t Y)
{
    return 0 < X && X < S.ScreenWidth - 1 && 0 < Y && Y < S.ScreenHeight - 1;
}

bool InView(const TSnowScreen& S, int Y) { return Y >= S.Elevation && Y < S.Elevation + ViewRows(S); }

// Snow lying still, which a player tells from a falling flake by watching it for a tick.
bool Lying(const TSnowScreen& S, int X, int Y) { return S.SettledColor[X][Y] != 0; }

// A flake passing through, as opposed to snow lying still.
bool Passing(const TSnowScreen& S, int X, int Y) { return S.Pixels[X][Y] == TPixelType::snow && !Lying(S, X, Y); }

// The column above or diagonally above the surface (X, Y) whose lying snow rests on it, or -1.
int HeldColumn(const TSnowScreen& S, int X, int Y)
{
    if (!InView(S, Y - 1))
        return -1;
    for (const int Column : {X, X - 1, X + 1})
        if (Lying(S, Column, Y - 1))
            return Column;
    return -1;
}

// The top of the snow standing in Column on row Y - 1.
int SnowTop(const TSnowScreen& S, int Column, int Y)
{
    int Top = Y - 1;
    while (InView(S, Top - 1) && S.Pixels[Column][Top - 1] == TPixelType::snow)
        --Top;
    return Top;
}

} // namespace

std::uint64_t TComputerPlayer::TGenerator::Next()
{
    return SplitMix64(State);
}

std::uint32_t TComputerPlayer::TGenerator::Below(std::uint32_t N)
{
    return static_cast<std::uint32_t>(((Next() >> 32) * N) >> 32);
}

TComputerPlayer::TComputerPlayer(int Player, std::uint64_t Seed) : FPlayer(Player)
{
    FSeeds.State = Seed ^ (static_cast<std::uint64_t>(Player) << 56);
    NewMatch();
}

void TComputerPlayer::NewMatch()
{
    FChoices.State = FSeeds.Next();
    FSliceBest = {};
    FNextSlice = 0;
    FVisitTicks = 0;
}

TComputerPlayer::TTarget TComputerPlayer::OwnTarget(const TSnowScreen& Own, int X, int Y) const
{
    TTarget Target;
    if (!IsPenCell(Own, X, Y) || !InView(Own, Y))
        return Target;
    const TPixelType Kind = Own.Pixels[X][Y];
    const int Guide = GuideRow(Own, X);
    if (Y == Guide) {
        // Ice, ground and lying snow hold the snow up as well as a line does.
        if (Y - Own.Elevation < TopNoDrawRows || (Kind != TPixelType::space && !Passing(Own, X, Y)))
            return Target;
        Target.Rank = RankGuide;
        Target.Pen = TPen::Draw;
        Target.Ready = Kind == TPixelType::space;
    } else {
        if (Kind != TPixelType::surface)
            return Target;
        const int Holder = HeldColumn(Own, X, Y);
        if (Holder >= 0 && SnowTop(Own, Holder, Y) - Own.Elevation < DangerRows)
            Target.Rank = RankDanger;
        else if (Y < PathEnd(Own, X))
            Target.Rank = Holder >= 0 ? RankHolding : RankInTheWay;
        else if (Holder >= 0)
            Target.Rank = RankBelow;
        else
            return Target;
        Target.Pen = TPen::Erase;
        Target.Ready = true;
    }
    Target.X = static_cast<std::int16_t>(X);
    Target.Y = static_cast<std::int16_t>(Y);
    return Target;
}

TComputerPlayer::TTarget TComputerPlayer::LidTarget(const TSnowScreen& Opponent, int X) const
{
    // The lid lies on the ledge's last free row, over the four open cells of the funnel.
    TTarget Target;
    const int Row = Opponent.ScreenHeight - 2;
    if (!InView(Opponent, Row) || Row - Opponent.Elevation < TopNoDrawRows)
        return Target;
    const TPixelType Kind = Opponent.Pixels[X][Row];
    if (Kind != TPixelType::space && !Passing(Opponent, X, Row))
        return Target;
    Target.X = static_cast<std::int16_t>(X);
    Target.Y = static_cast<std::int16_t>(Row);
    Target.Rank = RankLid;
    Target.OnOpponent = true;
    Target.Ready = Kind == TPixelType::space;
    Target.Pen = TPen::Draw;
    return Target;
}

int TComputerPlayer::Key(const TSnowScreen& Own, const TSnowScreen& S, const TTarget& Target)
{
    const int DX = std::abs(S.XOffset + Target.X - Own.CursorX);
    const int DY = std::abs(Target.Y - S.Elevation - Own.CursorY);
    const int Distance = std::max(DX, DY);
    // Ticks to get there: single cells close by, three at a time further off.
    const int Ticks = Distance < 3 ? Distance : (Distance + 2) / 3 + 1;
    return Target.Rank * 4096 + Ticks;
}

void TComputerPlayer::ScanSlice(const TSnowScreen& Own, int Slice)
{
    // The distances are those of this tick; the slice's best is looked at again each tick.
    const int Columns = Own.ScreenWidth - 2;
    const int First = 1 + Slice * Columns / Slices;
    const int Last = (Slice + 1) * Columns / Slices;
    const int Top = std::max<int>(Own.Elevation, 1);
    const int Bottom = std::min(Own.Elevation + ViewRows(Own) - 1, Own.ScreenHeight - 2);
    TTarget Best;
    int BestKey = 0;
    const auto Consider = [&](const TTarget& Target) {
        if (!Target.Valid())
            return;
        const int TargetKey = Key(Own, Own, Target);
        if (!Best.Valid() || TargetKey < BestKey) {
            Best = Target;
            BestKey = TargetKey;
        }
    };
    for (int X = First; X <= Last && Top <= Bottom; ++X) {
        // Surface is kind 0: eight cells at a time, the zero bytes of a word marked in its
        // high bits. (A column holds two rows below the world, so a word may reach past Bottom.)
        const auto* Column = reinterpret_cast<const unsigned char*>(Own.Pixels[X]);
        for (int Y = Top; Y <= Bottom; Y += 8) {
            std::uint64_t Word = 0;
            std::memcpy(&Word, Column + Y, sizeof Word);
            constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
            std::uint64_t Zeros = ~(((Word & Low7) + Low7) | Word | Low7);
            while (Zeros != 0) {
                const int Row = Y + std::countr_zero(Zeros) / 8;
                Zeros &= Zeros - 1;
                if (Row <= Bottom)
                    Consider(OwnTarget(Own, X, Row));
            }
        }
        const int Guide = GuideRow(Own, X);
        if (Guide >= 0 && Own.Pixels[X][Guide] != TPixelType::surface)
            Consider(OwnTarget(Own, X, Guide));
    }
    FSliceBest[static_cast<std::size_t>(Slice)] = Best;
}

void TComputerPlayer::UpdateVisit(const TMatch& Match, int HomeRank)
{
    if (!Match.Sabotage || HomeRank <= RankGuide) {
        // Home needs mending first.
        FVisitTicks = 0;
        return;
    }
    if (FVisitTicks > 0)
        --FVisitTicks;
    else if (HomeRank > RankInTheWay && FChoices.Below(VisitChance) == 0)
        FVisitTicks = VisitTicks;
}

TComputerPlayer::TPen TComputerPlayer::HarmlessPen(const TSnowScreen& Own, const TSnowScreen* Under) const
{
    // A pen that changes nothing that matters at the cell under the cursor, so that the cursor
    // can take single steps: a guiding line is drawn again, anything else of its own is erased,
    // and on the opponent's side a line stays a line and a space a space.
    if (Under == nullptr)
        return TPen::Erase;
    const std::int32_t X = Own.CursorX - Under->XOffset;
    const std::int32_t Y = Own.CursorY + Under->Elevation;
    if (!IsPenCell(*Under, X, Y))
        return TPen::Erase;
    if (Under != &Own)
        return Under->Pixels[X][Y] == TPixelType::space ? TPen::Erase : TPen::Draw;
    return Y == GuideRow(Own, X) ? TPen::Draw : TPen::Erase;
}

TPlayerCommand TComputerPlayer::Toward(const TSnowScreen& Own, const TSnowScreen* Under, std::int32_t ToX,
                                 std::int32_t ToY, TPen Pen) const
{
    const std::int32_t DX = ToX - Own.CursorX;
    const std::int32_t DY = ToY - Own.CursorY;
    TPlayerCommand Held{};
    if (Pen == TPen::None && std::max(std::abs(DX), std::abs(DY)) >= 3) {
        // Three cells a step; an axis within one cell waits for the single steps at the end.
        Held.Set(ActionLeft, DX <= -2);
        Held.Set(ActionRight, DX >= 2);
        Held.Set(ActionUp, DY <= -2);
        Held.Set(ActionDown, DY >= 2);
        return Held;
    }
    if ((DX != 0 || DY != 0) && Pen == TPen::None)
        Pen = HarmlessPen(Own, Under);
    Held.Set(ActionDraw, Pen == TPen::Draw);
    Held.Set(ActionErase, Pen == TPen::Erase);
    Held.Set(ActionLeft, DX < 0);
    Held.Set(ActionRight, DX > 0);
    Held.Set(ActionUp, DY < 0);
    Held.Set(ActionDown, DY > 0);
    return Held;
}

TPlayerCommand TComputerPlayer::Decide(const TMatch& Match)
{
    const TSnowScreen& Own = *Match.Screens[FPlayer];
    const TSnowScreen& Opponent = *Match.Screens[3 - FPlayer];

    ScanSlice(Own, FNextSlice);
    FNextSlice = (FNextSlice + 1) % Slices;

    // The cell the pen acts on this tick. (Without sabotage a pen over the opponent's view acts
    // nowhere.)
    const bool OverOwn = Own.CursorX >= Own.XOffset && Own.CursorX < Own.XOffset + Own.ScreenWidth;
    const TSnowScreen* Under = OverOwn ? &Own : Match.Sabotage ? &Opponent : nullptr;
    const std::int32_t HereX = Under != nullptr ? Own.CursorX - Under->XOffset : -1;
    const std::int32_t HereY = Under != nullptr ? Own.CursorY + Under->Elevation : -1;

    // The candidates: each slice's best as it stands now, and the cells around the cursor,
    // which is where a line being drawn or erased goes on.
    std::array<TTarget, Slices + 9 + 4> Candidates{};
    std::size_t Count = 0;
    int HomeRank = RankNone;
    for (const TTarget& Best : FSliceBest) {
        if (!Best.Valid())
            continue;
        const TTarget Now = OwnTarget(Own, Best.X, Best.Y);
        if (Now.Valid()) {
            Candidates[Count++] = Now;
            HomeRank = std::min<int>(HomeRank, Now.Rank);
        }
    }
    if (OverOwn)
        for (int DY = -1; DY <= 1; ++DY)
            for (int DX = -1; DX <= 1; ++DX) {
                const TTarget Near = OwnTarget(Own, HereX + DX, HereY + DY);
                if (Near.Valid()) {
                    Candidates[Count++] = Near;
                    HomeRank = std::min<int>(HomeRank, Near.Rank);
                }
            }
    UpdateVisit(Match, HomeRank);
    if (FVisitTicks > 0) {
        const std::size_t Before = Count;
        const int Half = Opponent.ScreenWidth / 2;
        for (int X = Half - 1; X <= Half + 2; ++X) {
            const TTarget Lid = LidTarget(Opponent, X);
            if (Lid.Valid())
                Candidates[Count++] = Lid;
        }
        if (Count == Before)
            FVisitTicks = 0;   // the lid is on, or cannot be drawn
    }

    // Acting on the cell under the cursor and stepping on towards the next target go together.
    const TTarget* Here = nullptr;
    for (std::size_t I = 0; I < Count && Here == nullptr; ++I)
        if (Candidates[I].X == HereX && Candidates[I].Y == HereY && Candidates[I].OnOpponent == !OverOwn)
            Here = &Candidates[I];
    const bool Acts = Here != nullptr && Here->Ready && (Here->Pen != TPen::Draw || Own.CursorY >= TopNoDrawRows);
    const TPen Pen = Acts ? Here->Pen : TPen::None;

    const TTarget* Next = nullptr;
    int NextKey = 0;
    for (std::size_t I = 0; I < Count; ++I) {
        const TTarget& Candidate = Candidates[I];
        if (Acts && Candidate.X == Here->X && Candidate.Y == Here->Y && Candidate.OnOpponent == Here->OnOpponent)
            continue;
        const int CandidateKey = Key(Own, Candidate.OnOpponent ? Opponent : Own, Candidate);
        if (Next == nullptr || CandidateKey < NextKey) {
            Next = &Candidate;
            NextKey = CandidateKey;
        }
    }
    if (Next != nullptr && Here != nullptr && !Acts && Next->X == Here->X && Next->Y == Here->Y &&
        Next->OnOpponent == Here->OnOpponent)
        return TPlayerCommand{};   // a flake passes through the cell: wait for it
    if (Next == nullptr) {
        // Nothing to do: wait above the own funnel, where a lid would come.
        const int ParkRow = Own.ScreenHeight - 15 - Own.Elevation;
        return Toward(Own, Under, Own.XOffset + Own.ScreenWidth / 2, std::max(ParkRow, 0), Pen);
    }
    const TSnowScreen& S = Next->OnOpponent ? Opponent : Own;
    return Toward(Own, Under, S.XOffset + Next->X, Next->Y - S.Elevation, Pen);
}

void TComputerSides::Set(int Player, bool On)
{
    if (Player < 1 || Player > 2)
        return;
    if (On && !FComputers[Player])
        FComputers[Player] = std::make_unique<TComputerPlayer>(Player, Seed);
    else if (!On)
        FComputers[Player].reset();
}

bool TComputerSides::Plays(int Player) const
{
    return Player >= 1 && Player <= 2 && FComputers[Player] != nullptr;
}

void TComputerSides::NewMatch()
{
    for (const auto& Computer : FComputers)
        if (Computer)
            Computer->NewMatch();
}

void TComputerSides::Decide(const TMatch& Match, TTickCommands& Commands)
{
    for (int I = 1; I <= 2; ++I)
        if (FComputers[I])
            Commands[I] = FComputers[I]->Decide(Match);
}

TComputerSides::TState TComputerSides::SaveState() const
{
    TState State;
    for (int I = 1; I <= 2; ++I)
        if (FComputers[I])
            State.Computers[I] = *FComputers[I];
    State.Seed = Seed;
    return State;
}

void TComputerSides::RestoreState(const TState& State)
{
    for (int I = 1; I <= 2; ++I)
        FComputers[I] = State.Computers[I] ? std::make_unique<TComputerPlayer>(*State.Computers[I]) : nullptr;
    Seed = State.Seed;
}
