#include "core/computer/ComputerPlayer.h"

#include <algorithm>
#include <cstdlib>

#include "core/computer/Lookahead.h"
#include "core/match/CellScan.h"
#include "core/platform/Random.h"

namespace {

// The flaws of Easy's guides: the most columns beside each wall they leave out, and the width of
// the hole in each.
constexpr std::uint32_t MaxGuideGap = 6;
constexpr int GuideHoleWidth = 18;
// The longest visit to the opponent's funnel of the Normal level, in ticks.
constexpr int VisitTicks = 150;
// At this elevation rate and above, raising the opponent's view takes so long that a match
// would not end by scoring: a computer that can go to the other field goes there to end it.
constexpr int LongMatchRate = 1000;
// How close to its own funnel the opponent's cursor must come for Hard to stay and guard it.
constexpr int GuardDistance = 24;
// The box around the funnel that Hard looks over every tick for a lid.
constexpr int FunnelBoxColumns = 8;
constexpr int FunnelBoxRows = 12;
// The look-ahead: every so many ticks, this many ticks on in each copy; the opponent's cursor held
// on its way for the first few of them; and how much better the other choice must do for a change.
constexpr std::uint32_t LookEvery = 8;
constexpr int LookTicks = 48;
constexpr int OpponentMoveTicks = 4;
constexpr std::int32_t ChangeMargin = 160;
// The rows below the top of the view in which a pile is a danger, worth its square.
constexpr int HeadroomRows = 48;

enum TRank : std::uint8_t {
    RankDanger,        // a surface holding snow that lies near the top of the view
    RankLidHome,       // a line over the own funnel
    RankGuide,         // a missing cell of a guiding line
    RankHolding,       // a surface in the snow's way that holds snow
    RankInTheWay,      // any other surface in the snow's way
    RankLid,           // a cell of the lid over the opponent's funnel
    RankBelow,         // a surface under the guides that holds snow
    RankNone,
};

// The last row above the ledge, where the guiding lines end and a lid goes.

bool InView(const TSnowScreen& S, int Y) { return Y >= S.Elevation && Y < S.Elevation + S.ViewRows(); }

// The top of the snow standing in Column on row Y - 1.
int SnowTop(const TSnowScreen& S, int Column, int Y)
{
    int Top = Y - 1;
    while (InView(S, Top - 1) && S.Pixels[Column][Top - 1] == TPixelType::snow)
        --Top;
    return Top;
}

} // namespace

int LastFreeRow(const TSnowScreen& S) { return TMatch::LedgeRow(S) - 1; }

// The guiding line's row in column X: from each wall down at 45 degrees to the funnel's edge
// on the ledge's last free row; -1 in the funnel's columns.
int GuideRow(const TSnowScreen& S, int X)
{
    const int LeftEnd = TMatch::FunnelFirst(S) - 1;
    const int RightEnd = TMatch::FunnelLast(S) + 1;
    if (X <= LeftEnd)
        return LastFreeRow(S) - (LeftEnd - X);
    if (X >= RightEnd)
        return LastFreeRow(S) - (X - RightEnd);
    return -1;
}

TComputerLevel ComputerLevelFromValue(std::int64_t Value)
{
    switch (Value) {
    case 0: return TComputerLevel::Easy;
    case 2: return TComputerLevel::Hard;
    default: return TComputerLevel::Normal;
    }
}

struct TComputerPlayer::TStyle {
    int DangerRows;              // snow lying this close to the top of the view is cleared first
    bool ClearsHolding;          // erases lines in the snow's way that hold snow
    bool ClearsInTheWay;         // erases lines in the snow's way before they hold snow
    bool ClearsBelow;            // erases lines under the guides that hold snow
    int ReactionTicks;           // the ticks it takes to turn to a new goal
    bool HalfSpeed;              // holds its keys only every other tick
    bool FlawedGuides;           // its guides stop short of the walls and have a hole
    std::uint32_t VisitChance;   // one chance in this many a tick to visit the opponent; 0 never
    bool ClearsJams;             // erases its guide where snow jams on it near the top, to redraw it
    bool GuardsFunnel;           // clears a lid at once and stays by its funnel while the opponent is near
    bool Attacks;                // lids the opponent's funnel while the opponent is away from it
    bool AllowsForOrder;         // as player 2 allows for its pen acting after player 1's, and after
                                 // the snow of player 1's field has moved
    bool LooksAhead;             // weighs staying against going over in copies of the match
};

const TComputerPlayer::TStyle& TComputerPlayer::Style() const
{
    static constexpr TStyle Easy{70, false, false, false, 8, true, true, 0, false, false, false, false, false};
    static constexpr TStyle Normal{24, true, true, true, 3, false, false, 0, false, true, true, true, false};
    static constexpr TStyle Hard{24, true, true, true, 0, false, false, 0, true, true, true, true, true};
    switch (FLevel) {
    case TComputerLevel::Easy: return Easy;
    case TComputerLevel::Hard: return Hard;
    case TComputerLevel::Normal: break;
    }
    return Normal;
}

std::uint64_t TComputerPlayer::TGenerator::Next()
{
    return SplitMix64(State);
}

std::uint32_t TComputerPlayer::TGenerator::Below(std::uint32_t N)
{
    return static_cast<std::uint32_t>(((Next() >> 32) * N) >> 32);
}

TComputerPlayer::TComputerPlayer(int Player, std::uint64_t Seed, TComputerLevel Level)
    : FPlayer(Player), FLevel(Level)
{
    FSeeds.State = Seed ^ (static_cast<std::uint64_t>(Player) << 56);
    NewMatch();
}

void TComputerPlayer::NewMatch()
{
    FChoices.State = FSeeds.Next();
    // Apart from the choices, so that the levels that do not look ahead choose as before.
    FLook.State = FChoices.State ^ 0x6A09E667F3BCC909ull;
    FOtherSeenValid = false;
    FOtherPen = TPen::None;
    FOtherCellX = -1;
    FAttack = false;
    FSliceBest = {};
    FNextSlice = 0;
    FVisitTicks = 0;
    FSeenValid = false;
    FLidSeen = 0;
    FTicks = 0;
    FGoal = {};
    FWait = 0;
    // The plan of this match. (Drawn whatever the level, so that a level changed in the middle
    // of a match finds one.)
    FGuideGap = static_cast<int>(FChoices.Below(MaxGuideGap + 1));
    FGuideHoles = {10 + static_cast<int>(FChoices.Below(31)), 10 + static_cast<int>(FChoices.Below(31))};
    FParkDX = static_cast<int>(FChoices.Below(21)) - 10;
    FParkRows = 8 + static_cast<int>(FChoices.Below(12));
    FAwayDistance = static_cast<int>(FChoices.Below(10));
}

// ---------------------------------------------------------------------------------------------
// What it sees.

bool TComputerPlayer::SawSnow(int X, int Y) const
{
    if (!FSeenValid || X < 0 || X >= TSnowScreen::GridWidth || Y < 0 || Y >= TSnowScreen::GridHeight)
        return false;
    return (FSeen[static_cast<std::size_t>(X * SeenBytes + Y / 8)] >> (Y % 8) & 1) != 0;
}

bool TComputerPlayer::Lying(const TSnowScreen& Own, int X, int Y) const
{
    // Snow that was in the same cell in the last picture lies still (or has just been set free
    // and not yet moved, which a player cannot tell apart either).
    return InView(Own, Y) && Own.Pixels[X][Y] == TPixelType::snow && SawSnow(X, Y);
}

bool TComputerPlayer::Passing(const TSnowScreen& Own, int X, int Y) const
{
    return Own.Pixels[X][Y] == TPixelType::snow && !Lying(Own, X, Y);
}

int TComputerPlayer::HeldColumn(const TSnowScreen& Own, int X, int Y) const
{
    // The column above or diagonally above the surface (X, Y) whose lying snow rests on it, or -1.
    if (!InView(Own, Y - 1))
        return -1;
    for (const int Column : {X, X - 1, X + 1})
        if (Lying(Own, Column, Y - 1))
            return Column;
    return -1;
}

int TComputerPlayer::GuideRowOf(const TSnowScreen& Own, int X) const
{
    if (Style().FlawedGuides) {
        // A short guide leaves the columns beside the walls out, and a guide with a hole lets
        // snow fall through until ice below it fills the hole.
        const int FromWall = std::min(X, Own.ScreenWidth - 1 - X);
        const int Hole = FGuideHoles[X < Own.ScreenWidth / 2 ? 0 : 1];
        if (FromWall <= FGuideGap || (FromWall >= Hole && FromWall < Hole + GuideHoleWidth))
            return -1;
    }
    return GuideRow(Own, X);
}

bool TComputerPlayer::OpponentNearFunnel(const TMatch& Match) const
{
    const TSnowScreen& Own = *Match.Screens[FPlayer];
    const TSnowScreen& Opponent = *Match.Screens[3 - FPlayer];
    if (&Match.ScreenUnder(Opponent.CursorX) != &Own)
        return false;
    const int DX = std::abs(Opponent.CursorX - (Own.XOffset + Own.ScreenWidth / 2));
    const int DY = std::abs(Opponent.CursorY - (LastFreeRow(Own) - Own.Elevation));
    return std::max(DX, DY) <= GuardDistance;
}

// ---------------------------------------------------------------------------------------------
// Targets.

TComputerPlayer::TTarget TComputerPlayer::OwnTarget(const TSnowScreen& Own, int X, int Y) const
{
    TTarget Target;
    if (!TMatch::IsPenCell(Own, X, Y) || !InView(Own, Y))
        return Target;
    const TStyle& Play = Style();
    const TPixelType Kind = Own.Pixels[X][Y];
    const int Guide = GuideRowOf(Own, X);
    if (Y == Guide && Kind == TPixelType::surface) {
        // Snow jammed on the guide near the top: erased, and then drawn again.
        const int Holder = Play.ClearsJams ? HeldColumn(Own, X, Y) : -1;
        if (Holder < 0 || SnowTop(Own, Holder, Y) - Own.Elevation >= Play.DangerRows)
            return Target;
        Target.Rank = RankDanger;
        Target.Pen = TPen::Erase;
        Target.Ready = true;
    } else if (Y == Guide) {
        // Ice, ground and lying snow hold the snow up as well as a line does.
        if (Y - Own.Elevation < TMatch::TopNoDrawRows || (Kind != TPixelType::space && !Passing(Own, X, Y)))
            return Target;
        Target.Rank = RankGuide;
        Target.Pen = TPen::Draw;
        Target.Ready = Kind == TPixelType::space;
    } else {
        if (Kind != TPixelType::surface)
            return Target;
        const int Holder = HeldColumn(Own, X, Y);
        const int PathEnd = Guide >= 0 ? Guide : TMatch::LedgeRow(Own);
        const bool Lid = Play.GuardsFunnel && std::abs(X - Own.ScreenWidth / 2) <= FunnelBoxColumns &&
                         Y >= LastFreeRow(Own) - FunnelBoxRows;
        if (Holder >= 0 && SnowTop(Own, Holder, Y) - Own.Elevation < Play.DangerRows)
            Target.Rank = RankDanger;
        else if (Lid && Y < PathEnd)
            Target.Rank = RankLidHome;
        else if (Y < PathEnd && Holder >= 0 && Play.ClearsHolding)
            Target.Rank = RankHolding;
        else if (Y < PathEnd && Play.ClearsInTheWay)
            Target.Rank = RankInTheWay;
        else if (Y >= PathEnd && Holder >= 0 && Play.ClearsBelow)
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
    const int Row = LastFreeRow(Opponent);
    if (!InView(Opponent, Row) || Row - Opponent.Elevation < TMatch::TopNoDrawRows)
        return Target;
    const TPixelType Kind = Opponent.Pixels[X][Row];
    const bool Passing = Kind == TPixelType::snow && (FLidSeen >> (X - TMatch::FunnelFirst(Opponent)) & 1) == 0;
    if (Kind != TPixelType::space && !Passing)
        return Target;
    Target.X = static_cast<std::int16_t>(X);
    Target.Y = static_cast<std::int16_t>(Row);
    Target.Rank = RankLid;
    Target.OnOpponent = true;
    // Player 2's pen acts on the opponent's field after that field's snow has moved in the tick:
    // a flake passing the cell now is gone by then more often than not.
    Target.Ready = Kind == TPixelType::space || (Style().AllowsForOrder && FPlayer == 2);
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
    const int Bottom = std::min(Own.Elevation + Own.ViewRows() - 1, TMatch::LedgeRow(Own) - 1);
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
        ForEachCellOfKind(Own.Pixels[X], TPixelType::surface, Top, Bottom,
                          [&](int Row) { Consider(OwnTarget(Own, X, Row)); });
        const int Guide = GuideRowOf(Own, X);
        if (Guide >= 0 && Own.Pixels[X][Guide] != TPixelType::surface)
            Consider(OwnTarget(Own, X, Guide));
    }
    FSliceBest[static_cast<std::size_t>(Slice)] = Best;
}

TComputerPlayer::TTarget TComputerPlayer::ScanFunnel(const TSnowScreen& Own) const
{
    // The box above the funnel, where a lid comes, every tick: a lid is seen the tick it is drawn.
    TTarget Best;
    int BestKey = 0;
    const int Half = Own.ScreenWidth / 2;
    for (int X = Half - FunnelBoxColumns; X <= Half + FunnelBoxColumns; ++X)
        for (int Y = LastFreeRow(Own) - FunnelBoxRows; Y <= LastFreeRow(Own); ++Y) {
            if (Own.Pixels[X][Y] != TPixelType::surface)
                continue;
            const TTarget Target = OwnTarget(Own, X, Y);
            const int TargetKey = Target.Valid() ? Key(Own, Own, Target) : 0;
            if (Target.Valid() && (!Best.Valid() || TargetKey < BestKey)) {
                Best = Target;
                BestKey = TargetKey;
            }
        }
    return Best;
}

// ---------------------------------------------------------------------------------------------
// The phases of a decision.

void TComputerPlayer::Look(const TMatch& Match)
{
    ScanSlice(*Match.Screens[FPlayer], FNextSlice);
    FNextSlice = (FNextSlice + 1) % Slices;
}

void TComputerPlayer::AddCandidate(const TTarget& Target, bool Home)
{
    if (!Target.Valid() || FCount >= FCandidates.size())
        return;
    FCandidates[FCount++] = Target;
    if (Home)
        FHomeRank = std::min<int>(FHomeRank, Target.Rank);
}

void TComputerPlayer::Gather(const TMatch& Match)
{
    // The candidates: each slice's best as it stands now, and the cells around the cursor,
    // which is where a line being drawn or erased goes on.
    const TSnowScreen& Own = *Match.Screens[FPlayer];
    FCount = 0;
    FHomeRank = RankNone;
    for (const TTarget& Best : FSliceBest)
        if (Best.Valid())
            AddCandidate(OwnTarget(Own, Best.X, Best.Y), true);
    if (&Match.ScreenUnder(Own.CursorX) == &Own) {
        const std::int32_t HereX = Own.CursorX - Own.XOffset;
        const std::int32_t HereY = Own.CursorY + Own.Elevation;
        for (int DY = -1; DY <= 1; ++DY)
            for (int DX = -1; DX <= 1; ++DX)
                AddCandidate(OwnTarget(Own, HereX + DX, HereY + DY), true);
    }
    if (Style().GuardsFunnel)
        AddCandidate(ScanFunnel(Own), true);
    AddCandidate(Shadow(Match), true);
}

TComputerPlayer::TTarget TComputerPlayer::Shadow(const TMatch& Match) const
{
    // An opponent's pen drawing by the own funnel: player 2's pen acts after player 1's in a tick
    // and before its field's snow moves, so erasing on the very cell the opponent draws on keeps
    // its line from ever holding snow. (Player 1's pen acts first: it clears the line in the next
    // tick, before the snow moves, wherever it is.)
    TTarget Target;
    if (!Style().AllowsForOrder || FPlayer != 2 || FOtherPen != TPen::Draw || !OpponentNearFunnel(Match))
        return Target;
    const TSnowScreen& Own = *Match.Screens[FPlayer];
    const TSnowScreen& Opponent = *Match.Screens[3 - FPlayer];
    const std::int32_t X = Opponent.CursorX - Own.XOffset;
    const std::int32_t Y = Opponent.CursorY + Own.Elevation;
    // Only a lid by the funnel's mouth blocks enough in a tick to be worth following the pen.
    const bool ByTheMouth =
        std::abs(X - Own.ScreenWidth / 2) <= FunnelBoxColumns && Y >= LastFreeRow(Own) - FunnelBoxRows;
    if (!TMatch::IsPenCell(Own, X, Y) || !InView(Own, Y) || !ByTheMouth || Y == GuideRowOf(Own, X))
        return Target;
    Target.X = static_cast<std::int16_t>(X);
    Target.Y = static_cast<std::int16_t>(Y);
    Target.Rank = RankLidHome;
    Target.Pen = TPen::Erase;
    Target.Ready = true;
    return Target;
}

void TComputerPlayer::Plan(const TMatch& Match)
{
    // Whether to visit the opponent's funnel, and if so its lid's cells as candidates.
    const TStyle& Play = Style();
    const bool LongMatch = Match.ElevationRate >= LongMatchRate && (Play.VisitChance != 0 || Play.Attacks);
    // In a match that scoring would not end, Hard stays at the opponent's funnel, keeping it
    // lidded, until snow near its own top calls it home.
    // Sent over by the look-ahead, it stays there too until snow near its top calls it home.
    const bool AllOut = (LongMatch && Play.Attacks) || FAttack;
    const bool Guard = Play.GuardsFunnel && !AllOut && OpponentNearFunnel(Match);
    if (!Match.Sabotage || FHomeRank <= (AllOut ? RankDanger : RankGuide) || Guard) {
        // Home needs mending or guarding first.
        FVisitTicks = 0;
        return;
    }
    const TSnowScreen& Opponent = *Match.Screens[3 - FPlayer];
    if (FVisitTicks > 0) {
        --FVisitTicks;
    } else if (AllOut || FHomeRank > RankInTheWay) {
        bool Visit = false;
        if (Play.Attacks) {
            // A lid pays while the opponent is away from its funnel and cannot clear it at once.
            const int DX = std::abs(Opponent.CursorX - (Opponent.XOffset + Opponent.ScreenWidth / 2));
            const int DY = std::abs(Opponent.CursorY - (LastFreeRow(Opponent) - Opponent.Elevation));
            Visit = std::max(DX, DY) > FAwayDistance || AllOut;
        } else if (Play.VisitChance != 0) {
            Visit = FChoices.Below(LongMatch ? 30 : Play.VisitChance) == 0;
        }
        if (Visit)
            FVisitTicks = Play.Attacks ? 200 + static_cast<int>(FChoices.Below(400)) : VisitTicks;
    }
    if (FVisitTicks == 0)
        return;
    if (AllOut)
        FCount = static_cast<std::size_t>(std::remove_if(FCandidates.begin(), FCandidates.begin() + static_cast<std::ptrdiff_t>(FCount),
                                                         [](const TTarget& Target) { return Target.Rank > RankDanger; }) -
                                          FCandidates.begin());
    const std::size_t Before = FCount;
    for (int X = TMatch::FunnelFirst(Opponent); X <= TMatch::FunnelLast(Opponent); ++X)
        AddCandidate(LidTarget(Opponent, X), false);
    const int Row = LastFreeRow(Opponent);
    const bool Drawable = InView(Opponent, Row) && Row - Opponent.Elevation >= TMatch::TopNoDrawRows;
    // The lid is on, or cannot be drawn: Normal goes home, Hard waits by it to draw it again.
    if (FCount == Before && (!Play.Attacks || !Drawable))
        FVisitTicks = 0;
}

TPlayerCommand TComputerPlayer::Choose(const TMatch& Match)
{
    const TSnowScreen& Own = *Match.Screens[FPlayer];
    const TSnowScreen& Opponent = *Match.Screens[3 - FPlayer];

    // The cell the pen acts on this tick. (Without sabotage a pen over the opponent's view acts
    // nowhere.)
    const TSnowScreen& Reached = Match.PenTarget(Own);
    const std::int32_t HereX = Own.CursorX - Reached.XOffset;
    const std::int32_t HereY = Own.CursorY + Reached.Elevation;
    const bool OverOwn = &Match.ScreenUnder(Own.CursorX) == &Own;
    const TSnowScreen* Under = TMatch::IsPenCell(Reached, HereX, HereY) || OverOwn ? &Reached : nullptr;

    // Acting on the cell under the cursor and stepping on towards the next target go together.
    const TTarget* Here = nullptr;
    for (std::size_t I = 0; I < FCount && Here == nullptr; ++I)
        if (Under != nullptr && FCandidates[I].X == HereX && FCandidates[I].Y == HereY &&
            FCandidates[I].OnOpponent == !OverOwn)
            Here = &FCandidates[I];
    const bool Acts = Here != nullptr && Here->Ready &&
                      (Here->Pen != TPen::Draw || Own.CursorY >= TMatch::TopNoDrawRows);
    const TPen Pen = Acts ? Here->Pen : TPen::None;

    const TTarget* Next = nullptr;
    int NextKey = 0;
    for (std::size_t I = 0; I < FCount; ++I) {
        const TTarget& Candidate = FCandidates[I];
        if (Acts && Candidate.SameCell(*Here))
            continue;
        const int CandidateKey = Key(Own, Candidate.OnOpponent ? Opponent : Own, Candidate);
        if (Next == nullptr || CandidateKey < NextKey) {
            Next = &Candidate;
            NextKey = CandidateKey;
        }
    }
    FGoalNow = Next != nullptr ? *Next : TTarget{};
    if (Next != nullptr && Here != nullptr && !Acts && Next->SameCell(*Here))
        return TPlayerCommand{};   // a flake passes through the cell: wait for it
    if (Next == nullptr) {
        // Nothing to do: wait above the funnel where a lid would come, the opponent's while a
        // visit lasts, its own otherwise.
        const TSnowScreen& Park = FVisitTicks > 0 ? Opponent : Own;
        const int ParkRow = LastFreeRow(Park) - Park.Elevation - (FVisitTicks > 0 ? 4 : FParkRows);
        const int ParkDX = Style().GuardsFunnel && FVisitTicks == 0 && !OpponentNearFunnel(Match) ? FParkDX : 0;
        return Toward(Own, Under, Park.XOffset + Park.ScreenWidth / 2 + ParkDX, std::max(ParkRow, 0), Pen);
    }
    const TSnowScreen& S = Next->OnOpponent ? Opponent : Own;
    return Toward(Own, Under, S.XOffset + Next->X, Next->Y - S.Elevation, Pen);
}

TPlayerCommand TComputerPlayer::Hand(TPlayerCommand Command)
{
    // How quick its hand is: a new goal, other than the next cell of a line, is turned to late.
    const TStyle& Play = Style();
    if (Play.ReactionTicks > 0 && FGoalNow.Valid() && !FGoal.SameCell(FGoalNow)) {
        const bool NextCell = FGoal.Valid() && FGoal.OnOpponent == FGoalNow.OnOpponent &&
                              std::abs(FGoal.X - FGoalNow.X) <= 1 && std::abs(FGoal.Y - FGoalNow.Y) <= 1;
        if (!NextCell)
            FWait = Play.ReactionTicks / 2 + static_cast<int>(FChoices.Below(static_cast<std::uint32_t>(Play.ReactionTicks)));
        FGoal = FGoalNow;
    }
    if (FWait > 0) {
        --FWait;
        return TPlayerCommand{};
    }
    if (Play.HalfSpeed && FTicks % 2 == 1)
        return TPlayerCommand{};
    return Command;
}

namespace {

// Which cells of S's view hold snow, a bit per world cell, eight rows to a byte.
template <std::size_t Size>
void TakePicture(const TSnowScreen& S, int Bytes, std::array<std::uint8_t, Size>& Into)
{
    const int Top = S.Elevation & ~7;
    const int Bottom = std::min(S.Elevation + S.ViewRows(), TSnowScreen::GridHeight) - 1;
    for (int X = 1; X < S.ScreenWidth - 1; ++X) {
        // Not the last column: the last eight cells of a column read into the next one.
        const TPixelType* Column = S.Pixels[X];
        for (int Y = Top; Y <= Bottom; Y += 8)
            Into[static_cast<std::size_t>(X * Bytes + Y / 8)] = CellsOfKind(Column + Y, TPixelType::snow);
    }
}

template <std::size_t Size>
bool InPicture(const std::array<std::uint8_t, Size>& Picture, int Bytes, int X, int Y)
{
    return (Picture[static_cast<std::size_t>(X * Bytes + Y / 8)] >> (Y % 8) & 1) != 0;
}

// The playfield (1 or 2) and world cell that S's pen is over, or false when it is over none.
bool PenCell(const TMatch& Match, const TSnowScreen& S, int& Screen, int& X, int& Y)
{
    const TSnowScreen& Target = Match.PenTarget(S);
    Screen = &Target == Match.Screens[1].get() ? 1 : 2;
    X = S.CursorX - Target.XOffset;
    Y = S.CursorY + Target.Elevation;
    return TMatch::IsPenCell(Target, X, Y);
}

} // namespace

void TComputerPlayer::Remember(const TMatch& Match)
{
    // The snow of this picture, to be compared with the next one: what stayed put lies still.
    const TSnowScreen& Own = *Match.Screens[FPlayer];
    TakePicture(Own, SeenBytes, FSeen);
    FSeenValid = true;
    const TSnowScreen& Opponent = *Match.Screens[3 - FPlayer];
    if (Style().LooksAhead || Style().AllowsForOrder) {
        TakePicture(Opponent, SeenBytes, FOtherSeen);
        FOtherSeenValid = true;
        FOtherX = Opponent.CursorX;
        FOtherY = Opponent.CursorY;
        int Screen = 0;
        int X = 0;
        int Y = 0;
        FOtherCellX = -1;
        if (PenCell(Match, Opponent, Screen, X, Y)) {
            FOtherCell = Match.Screens[Screen]->Pixels[X][Y];
            FOtherCellX = static_cast<std::int16_t>(X);
            FOtherCellY = static_cast<std::int16_t>(Y);
            FOtherCellScreen = static_cast<std::uint8_t>(Screen);
        }
    } else {
        FOtherSeenValid = false;
    }
    FLidSeen = 0;
    for (int X = TMatch::FunnelFirst(Opponent); X <= TMatch::FunnelLast(Opponent); ++X)
        if (Opponent.Pixels[X][LastFreeRow(Opponent)] == TPixelType::snow)
            FLidSeen = static_cast<std::uint8_t>(FLidSeen | 1u << (X - TMatch::FunnelFirst(Opponent)));
    ++FTicks;
}

// ---------------------------------------------------------------------------------------------
// The hand on the keys.

TComputerPlayer::TPen TComputerPlayer::HarmlessPen(const TSnowScreen& Own, const TSnowScreen* Under) const
{
    // A pen that changes nothing that matters at the cell under the cursor, so that the cursor
    // can take single steps: a guiding line is drawn again, anything else of its own is erased,
    // and on the opponent's side a line stays a line and a space a space.
    if (Under == nullptr)
        return TPen::Erase;
    const std::int32_t X = Own.CursorX - Under->XOffset;
    const std::int32_t Y = Own.CursorY + Under->Elevation;
    if (!TMatch::IsPenCell(*Under, X, Y))
        return TPen::Erase;
    if (Under != &Own)
        return Under->Pixels[X][Y] == TPixelType::space ? TPen::Erase : TPen::Draw;
    return Y == GuideRowOf(Own, X) ? TPen::Draw : TPen::Erase;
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
    WatchOpponent(Match);
    Look(Match);
    Gather(Match);
    if (Style().LooksAhead && !FInCopy)
        LookAhead(Match);
    Plan(Match);
    const TPlayerCommand Command = Hand(Choose(Match));
    Remember(Match);
    return Command;
}

// ---------------------------------------------------------------------------------------------
// The look-ahead.

void TComputerPlayer::WatchOpponent(const TMatch& Match)
{
    // The cell its pen was over has changed as a pen would change it: that pen is held. A cell
    // the held pen would leave as it was tells nothing new.
    if (!(Style().LooksAhead || Style().AllowsForOrder) || FOtherCellX < 0)
        return;
    const TPixelType Now = Match.Screens[FOtherCellScreen]->Pixels[FOtherCellX][FOtherCellY];
    if (FOtherCell == TPixelType::space && Now == TPixelType::surface)
        FOtherPen = TPen::Draw;
    else if (FOtherCell == TPixelType::surface && Now == TPixelType::space)
        FOtherPen = TPen::Erase;
    else if (!(FOtherPen == TPen::Draw && Now == TPixelType::surface) &&
             !(FOtherPen == TPen::Erase && Now != TPixelType::surface))
        FOtherPen = TPen::None;
}

void TComputerPlayer::Believe(const TMatch& Match, TMatch& Into) const
{
    Into = Match;
    // The real generator's state stays out of the copy.
    Into.Random.SetSeed(0);
    Into.Random.UseSource(nullptr);
    constexpr auto Stride = static_cast<std::size_t>(TSnowScreen::TSettledGrid::RowStride);
    for (int I = 1; I <= 2; ++I) {
        const TSnowScreen& S = *Match.Screens[I];
        const auto& Picture = I == FPlayer ? FSeen : FOtherSeen;
        TSnowScreen& Out = *Into.Screens[I];
        Out.FlakeCount = 0;
        Out.SettledColor.Cells.fill(0);
        const int Top = S.Elevation;
        const int Bottom = std::min(S.Elevation + S.ViewRows(), TSnowScreen::GridHeight) - 1;
        const auto Settle = [&](int X, int Y) {
            Out.SettledColor.Cells[static_cast<std::size_t>(Y + 1) * Stride + static_cast<std::size_t>(X + 1)] = 255;
        };
        for (int X = 1; X < S.ScreenWidth - 1; ++X) {
            // Above the view nothing can be watched: taken as lying.
            if (Top > 0)
                ForEachCellOfKind(S.Pixels[X], TPixelType::snow, 0, Top - 1, [&](int Y) { Settle(X, Y); });
            ForEachCellOfKind(S.Pixels[X], TPixelType::snow, Top, Bottom, [&](int Y) {
                if (InPicture(Picture, SeenBytes, X, Y) || Out.FlakeCount >= TSnowScreen::MaxFlakes)
                    Settle(X, Y);
                else
                    Out.Flakes[static_cast<std::size_t>(Out.FlakeCount++)] = {static_cast<std::int16_t>(X),
                                                                              static_cast<std::int16_t>(Y), 255};
            });
        }
    }
}

TPlayerCommand TComputerPlayer::OpponentHolds(const TMatch& Copy, int Tick) const
{
    const TSnowScreen& Opponent = *Copy.Screens[3 - FPlayer];
    TPlayerCommand Held{};
    if (Tick < OpponentMoveTicks) {
        Held.Set(ActionLeft, Opponent.CursorX < FOtherX || (Tick > 0 && Opponent.DX < 0));
        Held.Set(ActionRight, Opponent.CursorX > FOtherX || (Tick > 0 && Opponent.DX > 0));
        Held.Set(ActionUp, Opponent.CursorY < FOtherY || (Tick > 0 && Opponent.DY < 0));
        Held.Set(ActionDown, Opponent.CursorY > FOtherY || (Tick > 0 && Opponent.DY > 0));
    }
    Held.Set(ActionDraw, FOtherPen == TPen::Draw);
    Held.Set(ActionErase, FOtherPen == TPen::Erase);
    return Held;
}

namespace {

// The flakes a player has sent through its funnel, as the opponent's elevation and its own count
// since the last raise tell them.
std::int64_t Sent(int OpponentElevation, std::int32_t FallenCount, int Rate)
{
    return static_cast<std::int64_t>(OpponentElevation) * (Rate + 1) + FallenCount;
}

// How near the top of S's view ice, ground or lying snow has come: the square of the rows it is
// within HeadroomRows of it.
std::int32_t Danger(const TSnowScreen& S)
{
    int Headroom = HeadroomRows;
    for (int X = 1; X < S.ScreenWidth - 1 && Headroom > 0; ++X)
        for (int Row = 0; Row < Headroom; ++Row) {
            const int Y = S.Elevation + Row;
            const TPixelType Kind = S.Pixels[X][Y];
            if (Kind == TPixelType::ice || Kind == TPixelType::ground || S.SettledColor[X][Y] != 0) {
                Headroom = Row;
                break;
            }
        }
    return (HeadroomRows - Headroom) * (HeadroomRows - Headroom);
}

} // namespace

std::int32_t TComputerPlayer::Worth(const TMatch& Copy, TMatchResult Result, const TMatch& Start) const
{
    if (Result == TMatchResult::Draw)
        return 0;
    if (Result != TMatchResult::Running)
        return (Result == TMatchResult::Player1Wins) == (FPlayer == 1) ? 1000000 : -1000000;
    const TSnowScreen& Own = *Copy.Screens[FPlayer];
    const TSnowScreen& Opponent = *Copy.Screens[3 - FPlayer];
    const TSnowScreen& OwnStart = *Start.Screens[FPlayer];
    const TSnowScreen& OpponentStart = *Start.Screens[3 - FPlayer];
    const int Rate = Copy.ElevationRate;
    const std::int64_t OwnSent = Sent(Opponent.Elevation, Own.FallenCount, Rate) -
                                 Sent(OpponentStart.Elevation, OwnStart.FallenCount, Rate);
    const std::int64_t OpponentSent = Sent(Own.Elevation, Opponent.FallenCount, Rate) -
                                      Sent(OwnStart.Elevation, OpponentStart.FallenCount, Rate);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(16 * (OwnSent - OpponentSent), -100000, 100000)) -
           Danger(Own) + Danger(Opponent);
}

void TComputerPlayer::LookAhead(const TMatch& Match)
{
    if (!Match.Sabotage) {
        FAttack = false;
        return;
    }
    if (FTicks % LookEvery != 0 || !FSeenValid || !FOtherSeenValid)
        return;
    // Only an opponent busy on its field makes staying home doubtful: elsewise it plays as before.
    const TSnowScreen& Own = *Match.Screens[FPlayer];
    const TSnowScreen& Opponent = *Match.Screens[3 - FPlayer];
    if (&Match.ScreenUnder(Opponent.CursorX) != &Own || FOtherPen == TPen::None) {
        if (FAttack)
            FVisitTicks = 0;
        FAttack = false;
        return;
    }
    // One belief a thread, made once: a match is large, and a copy into it reuses its memory.
    thread_local TMatch Start;
    Believe(Match, Start);
    const std::uint64_t Seed = FLook.Next();
    std::array<std::int32_t, 2> Scores{};
    for (std::size_t Choice = 0; Choice < Scores.size(); ++Choice) {
        TComputerPlayer Player = *this;
        Player.FInCopy = true;
        Player.FAttack = Choice == 1;
        if (Choice == 0 && FAttack)
            Player.FVisitTicks = 0;
        int Tick = 0;
        Scores[Choice] = RunCopy(
            Start, Seed, LookTicks,
            [&](const TMatch& Copy) {
                TTickCommands Commands{};
                Commands[static_cast<std::size_t>(FPlayer)] = Player.Decide(Copy);
                Commands[static_cast<std::size_t>(3 - FPlayer)] = OpponentHolds(Copy, Tick++);
                return Commands;
            },
            [&](const TMatch& Copy, TMatchResult Result) { return Worth(Copy, Result, Start); });
    }
    const bool Attack = FAttack ? Scores[0] <= Scores[1] + ChangeMargin : Scores[1] > Scores[0] + ChangeMargin;
    if (FAttack && !Attack)
        FVisitTicks = 0;
    FAttack = Attack;
}

// ---------------------------------------------------------------------------------------------

void TComputerSides::Set(int Player, bool On)
{
    if (Player < 1 || Player > 2)
        return;
    if (On && !FComputers[Player])
        FComputers[Player].emplace(Player, Seed, FLevel);
    else if (!On)
        FComputers[Player].reset();
}

bool TComputerSides::Plays(int Player) const
{
    return Player >= 1 && Player <= 2 && FComputers[Player].has_value();
}

std::uint64_t ComputerSeedOf(const TMatch& Match)
{
    std::uint64_t Mixed = 0;
    for (const std::uint64_t Word : Match.Random.State()) {
        Mixed ^= Word;
        Mixed = SplitMix64(Mixed);
    }
    return Mixed;
}

void TComputerSides::NewMatch(std::uint64_t MatchSeed)
{
    Seed = MatchSeed;
    for (int Player = 1; Player <= 2; ++Player)
        if (FComputers[static_cast<std::size_t>(Player)])
            FComputers[static_cast<std::size_t>(Player)].emplace(Player, Seed, FLevel);
}

void TComputerSides::NewMatch()
{
    for (auto& Computer : FComputers)
        if (Computer)
            Computer->NewMatch();
}

void TComputerSides::Decide(const TMatch& Match, TTickCommands& Commands)
{
    for (int I = 1; I <= 2; ++I)
        if (FComputers[I])
            Commands[I] = FComputers[I]->Decide(Match);
}

void TComputerSides::SetLevel(TComputerLevel NewLevel)
{
    FLevel = NewLevel;
    for (auto& Computer : FComputers)
        if (Computer)
            Computer->SetLevel(NewLevel);
}

TComputerSides::TState TComputerSides::SaveState() const
{
    return {FComputers, Seed, FLevel};
}

void TComputerSides::RestoreState(const TState& State)
{
    FComputers = State.Computers;
    Seed = State.Seed;
    FLevel = State.Level;
}
