#include "ScriptedPlayers.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "core/match/CellScan.h"
#include "core/computer/ComputerPlayer.h"
#include "core/platform/Random.h"

namespace {

// A cell that the player's pen is to go to: on its own playfield or on the other one.
struct TGoal {
    int X = -1;
    int Y = -1;
    bool OnOpponent = false;
    int Pen = 0;   // ActionDraw, ActionErase, or 0 to wait there
    bool Valid() const { return X >= 0; }
};

bool InView(const TSnowScreen& S, int Y) { return Y >= S.Elevation && Y < S.Elevation + S.ViewRows(); }

bool Drawable(const TSnowScreen& S, int X, int Y)
{
    return TMatch::IsPenCell(S, X, Y) && InView(S, Y) && Y - S.Elevation >= TMatch::TopNoDrawRows &&
           S.Pixels[X][Y] == TPixelType::space;
}

// Snow on or beside the cell above (X, Y), as the picture shows it.
bool SnowAbove(const TSnowScreen& S, int X, int Y)
{
    if (!InView(S, Y - 1))
        return false;
    for (const int Column : {X - 1, X, X + 1})
        if (S.Pixels[Column][Y - 1] == TPixelType::snow)
            return true;
    return false;
}

// Calls Visit(X, Y) for every surface cell of the view inside the walls and above the ledge.
template <typename TVisit>
void ForEachSurface(const TSnowScreen& S, TVisit&& Visit)
{
    const int Top = std::max<int>(S.Elevation, 1);
    const int Bottom = std::min(S.Elevation + S.ViewRows() - 1, TMatch::LedgeRow(S) - 1);
    for (int X = 1; X < S.ScreenWidth - 1; ++X)
        ForEachCellOfKind(S.Pixels[X], TPixelType::surface, Top, Bottom, [&](int Row) { Visit(X, Row); });
}

// The cursor's distance to a cell, in cells.
int Distance(const TSnowScreen& Own, const TSnowScreen& S, int X, int Y)
{
    return std::max(std::abs(S.XOffset + X - Own.CursorX), std::abs(Y - S.Elevation - Own.CursorY));
}

// The pen that leaves the cell under the cursor as it is, for single steps: a line drawn over,
// anything else erased (which changes no space).
int KeepingPen(const TMatch& Match, const TSnowScreen& Own)
{
    const TSnowScreen& Target = Match.PenTarget(Own);
    const std::int32_t X = Own.CursorX - Target.XOffset;
    const std::int32_t Y = Own.CursorY + Target.Elevation;
    if (TMatch::IsPenCell(Target, X, Y) && Target.Pixels[X][Y] == TPixelType::surface)
        return ActionDraw;
    return ActionErase;
}

// The keys that bring the cursor to the goal, three cells a step while far, then one at a time,
// and hold its pen there.
TPlayerCommand Steer(const TMatch& Match, int Player, const TGoal& Goal)
{
    const TSnowScreen& Own = *Match.Screens[Player];
    const TSnowScreen& S = Goal.OnOpponent ? *Match.Screens[3 - Player] : Own;
    const int DX = S.XOffset + Goal.X - Own.CursorX;
    const int DY = Goal.Y - S.Elevation - Own.CursorY;
    TPlayerCommand Held{};
    if (std::max(std::abs(DX), std::abs(DY)) >= 3) {
        Held.Set(ActionLeft, DX <= -2);
        Held.Set(ActionRight, DX >= 2);
        Held.Set(ActionUp, DY <= -2);
        Held.Set(ActionDown, DY >= 2);
        return Held;
    }
    const int Pen = DX == 0 && DY == 0 ? Goal.Pen : KeepingPen(Match, Own);
    if (Pen != 0)
        Held.Set(Pen, true);
    Held.Set(ActionLeft, DX < 0);
    Held.Set(ActionRight, DX > 0);
    Held.Set(ActionUp, DY < 0);
    Held.Set(ActionDown, DY > 0);
    return Held;
}

// The nearest work on the own field: a missing cell of a guide, or a line in the snow's way.
TGoal HomeWork(const TSnowScreen& Own)
{
    TGoal Goal;
    int BestDistance = 0;
    const auto Consider = [&](const TGoal& Candidate) {
        const int D = Distance(Own, Own, Candidate.X, Candidate.Y);
        if (!Goal.Valid() || D < BestDistance) {
            Goal = Candidate;
            BestDistance = D;
        }
    };
    for (int X = 1; X < Own.ScreenWidth - 1; ++X) {
        const int Y = GuideRow(Own, X);
        if (Y >= 0 && Drawable(Own, X, Y))
            Consider({X, Y, false, ActionDraw});
    }
    ForEachSurface(Own, [&](int X, int Y) {
        const int Guide = GuideRow(Own, X);
        if (Y < (Guide >= 0 ? Guide : TMatch::LedgeRow(Own)))
            Consider({X, Y, false, ActionErase});
    });
    return Goal;
}

class TIdle : public TScriptedPlayer {
public:
    TPlayerCommand Decide(const TMatch&) override { return {}; }
};

class TRandomKeys : public TScriptedPlayer {
public:
    explicit TRandomKeys(std::uint64_t Seed) : FKeys(Seed) {}
    TPlayerCommand Decide(const TMatch&) override
    {
        if (FTicks++ % 10 == 0)
            FHeld = TPlayerCommand::FromBits(static_cast<std::uint8_t>(FKeys()));
        return FHeld;
    }

private:
    std::mt19937_64 FKeys;
    TPlayerCommand FHeld{};
    int FTicks = 0;
};

// Draws the left guide from the wall down, then the right one, a cell at a time, skipping the
// cells it cannot draw; then only erases a line under snow that has piled up near its top.
class TGuidesThenTop : public TScriptedPlayer {
public:
    explicit TGuidesThenTop(int Player) : FPlayer(Player) {}
    TPlayerCommand Decide(const TMatch& Match) override
    {
        const TSnowScreen& Own = *Match.Screens[FPlayer];
        if (FNextGuide < Own.ScreenWidth) {
            while (FNextGuide < Own.ScreenWidth) {
                const int X = GuideColumn(Own, FNextGuide);
                const int Y = GuideRow(Own, X);
                if (Y >= 0 && Drawable(Own, X, Y))
                    return Steer(Match, FPlayer, {X, Y, false, ActionDraw});
                ++FNextGuide;
            }
        }
        if (!StillHolds(Own) && FTicks++ % 4 == 0)
            FGoal = PileNearTop(Own);
        if (!StillHolds(Own))
            return {};
        return Steer(Match, FPlayer, FGoal);
    }

private:
    // The guide cells in the order drawn: 1..78 left, then 158 down to 83 right.
    static int GuideColumn(const TSnowScreen& S, int Index)
    {
        const int LeftEnd = TMatch::FunnelFirst(S) - 1;
        return Index < LeftEnd ? Index + 1 : S.ScreenWidth - 2 - (Index - LeftEnd);
    }
    bool StillHolds(const TSnowScreen& Own) const
    {
        return FGoal.Valid() && Own.Pixels[FGoal.X][FGoal.Y] == TPixelType::surface;
    }
    static TGoal PileNearTop(const TSnowScreen& Own)
    {
        // Snow in the top rows of the view, followed down to the line it stands on.
        constexpr int NearTop = 30;
        TGoal Best;
        int BestDistance = 0;
        for (int X = 1; X < Own.ScreenWidth - 1; ++X)
            for (int Y = Own.Elevation + 1; Y < Own.Elevation + NearTop; ++Y) {
                if (Own.Pixels[X][Y] != TPixelType::snow)
                    continue;
                int Below = Y;
                while (Below < TMatch::LedgeRow(Own) && Own.Pixels[X][Below] == TPixelType::snow)
                    ++Below;
                if (TMatch::IsPenCell(Own, X, Below) && Own.Pixels[X][Below] == TPixelType::surface) {
                    const int D = Distance(Own, Own, X, Below);
                    if (!Best.Valid() || D < BestDistance) {
                        Best = {X, Below, false, ActionErase};
                        BestDistance = D;
                    }
                }
                break;
            }
        return Best;
    }

    int FPlayer;
    int FNextGuide = 0;
    int FTicks = 0;
    TGoal FGoal;
};

// Erases the nearest line that holds snow, and nothing else.
class TEraser : public TScriptedPlayer {
public:
    explicit TEraser(int Player) : FPlayer(Player) {}
    TPlayerCommand Decide(const TMatch& Match) override
    {
        const TSnowScreen& Own = *Match.Screens[FPlayer];
        const bool Holds = FGoal.Valid() && Own.Pixels[FGoal.X][FGoal.Y] == TPixelType::surface;
        if (!Holds && FTicks++ % 4 == 0) {
            FGoal = {};
            int BestDistance = 0;
            ForEachSurface(Own, [&](int X, int Y) {
                if (!SnowAbove(Own, X, Y))
                    return;
                const int D = Distance(Own, Own, X, Y);
                if (!FGoal.Valid() || D < BestDistance) {
                    FGoal = {X, Y, false, ActionErase};
                    BestDistance = D;
                }
            });
        }
        if (!FGoal.Valid() || Own.Pixels[FGoal.X][FGoal.Y] != TPixelType::surface)
            return {};
        return Steer(Match, FPlayer, FGoal);
    }

private:
    int FPlayer;
    int FTicks = 0;
    TGoal FGoal;
};

// Keeps its own guides whole and its field clear of every other line in the snow's way; while
// its field is clean, with sabotage on, draws a four-cell lid over the other funnel and waits
// there to draw it again.
class TLidTrick : public TScriptedPlayer {
public:
    explicit TLidTrick(int Player) : FPlayer(Player) {}
    TPlayerCommand Decide(const TMatch& Match) override
    {
        const TSnowScreen& Own = *Match.Screens[FPlayer];
        const TSnowScreen& Other = *Match.Screens[3 - FPlayer];
        TGoal Goal = HomeWork(Own);
        int BestDistance = 0;
        const auto Consider = [&](const TSnowScreen& S, const TGoal& Candidate) {
            const int D = Distance(Own, S, Candidate.X, Candidate.Y);
            if (!Goal.Valid() || D < BestDistance) {
                Goal = Candidate;
                BestDistance = D;
            }
        };
        if (Goal.Valid() || !Match.Sabotage)
            return Goal.Valid() ? Steer(Match, FPlayer, Goal) : TPlayerCommand{};
        const int Row = LastFreeRow(Other);
        for (int X = TMatch::FunnelFirst(Other); X <= TMatch::FunnelLast(Other); ++X)
            if (Drawable(Other, X, Row))
                Consider(Other, {X, Row, true, ActionDraw});
        if (!Goal.Valid())
            Goal = {Other.ScreenWidth / 2, Row - 2, true, 0};
        return Steer(Match, FPlayer, Goal);
    }

private:
    int FPlayer;
};

// The trick family (TTrick): the trick's own field kept as the lid trick keeps it, when its home
// rule calls it home; otherwise the trick played on the other field.
class TTrickPlayer : public TScriptedPlayer {
public:
    TTrickPlayer(const TTrick& Trick, int Player) : FTrick(Trick), FPlayer(Player) {}
    TPlayerCommand Decide(const TMatch& Match) override
    {
        const TSnowScreen& Own = *Match.Screens[FPlayer];
        const TSnowScreen& Other = *Match.Screens[3 - FPlayer];
        TGoal Goal;
        if (!Match.Sabotage || (FTrick.Kind != TTrick::TKind::Camp && GoesHome(Own)))
            Goal = HomeWork(Own);
        if (!Goal.Valid() && Match.Sabotage) {
            if (FTrick.Kind == TTrick::TKind::Sweep)
                return Sweep(Own, Other);
            Goal = AwayGoal(Own, Other);
        }
        if (!Goal.Valid())
            return {};
        if (FTrick.ReactionTicks > 0 && !Near(Goal, FGoal))
            FWait = FTrick.ReactionTicks;
        FGoal = Goal;
        if (FWait > 0) {
            --FWait;
            return {};
        }
        return Steer(Match, FPlayer, Goal);
    }

private:
    static bool Near(const TGoal& A, const TGoal& B)
    {
        return A.Valid() && B.Valid() && A.OnOpponent == B.OnOpponent && std::abs(A.X - B.X) <= 1 &&
               std::abs(A.Y - B.Y) <= 1;
    }
    bool GoesHome(const TSnowScreen& Own) const
    {
        if (FTrick.Home == TTrick::THome::Missing)
            return HomeWork(Own).Valid();
        // Snow near the top of the view: a pile that will soon block it.
        constexpr int NearTop = 40;
        for (int X = 1; X < Own.ScreenWidth - 1; ++X)
            for (int Y = Own.Elevation + TMatch::TopNoDrawRows; Y < Own.Elevation + NearTop; ++Y)
                if (Own.Pixels[X][Y] == TPixelType::snow && Own.Pixels[X][Y + 1] != TPixelType::space)
                    return true;
        return false;
    }
    TGoal AwayGoal(const TSnowScreen& Own, const TSnowScreen& Other) const
    {
        TGoal Goal;
        int BestDistance = 0;
        const auto Consider = [&](int X, int Y, int Pen) {
            const int D = Distance(Own, Other, X, Y);
            if (!Goal.Valid() || D < BestDistance) {
                Goal = {X, Y, true, Pen};
                BestDistance = D;
            }
        };
        const int Row = LastFreeRow(Other) - FTrick.Lift;
        const int Half = Other.ScreenWidth / 2;
        // Waiting on its line with the pen down, it draws a cell again the tick it is erased.
        TGoal Wait{Half, Row, true, ActionDraw};
        switch (FTrick.Kind) {
        case TTrick::TKind::Lid:
        case TTrick::TKind::Camp:
        case TTrick::TKind::Sweep:
            for (int X = TMatch::FunnelFirst(Other) - FTrick.Widen; X <= TMatch::FunnelLast(Other) + FTrick.Widen; ++X)
                if (Drawable(Other, X, Row))
                    Consider(X, Row, ActionDraw);
            break;
        case TTrick::TKind::Bar:
            for (int X = TMatch::FunnelFirst(Other) - FTrick.Lift; X <= TMatch::FunnelLast(Other) + FTrick.Lift; ++X)
                if (Drawable(Other, X, Row))
                    Consider(X, Row, ActionDraw);
            break;
        case TTrick::TKind::Cut:
            for (int I = 0; I < FTrick.Cuts; ++I) {
                // Alternately the left guide and the right one, two cells a hole.
                const int FromWall = 1 + FTrick.Lift + I / 2 * FTrick.Spread;
                const int First = I % 2 == 0 ? FromWall : Other.ScreenWidth - 3 - FromWall;
                for (const int X : {First, First + 1}) {
                    const int Y = GuideRow(Other, X);
                    if (Y > 0 && TMatch::IsPenCell(Other, X, Y) && InView(Other, Y) &&
                        Other.Pixels[X][Y] == TPixelType::surface)
                        Consider(X, Y, ActionErase);
                }
            }
            Wait = {1 + FTrick.Lift, std::max(GuideRow(Other, 1 + FTrick.Lift) - 3, 1), true, 0};   // by the first hole
            break;
        }
        return Goal.Valid() ? Goal : Wait;
    }
    TPlayerCommand Sweep(const TSnowScreen& Own, const TSnowScreen& Other)
    {
        // To and fro along the row with the pen down, whatever lies there.
        const int Row = LastFreeRow(Other) - FTrick.Lift - Other.Elevation;
        const int Left = Other.XOffset + TMatch::FunnelFirst(Other) - FTrick.Widen;
        const int Right = Other.XOffset + TMatch::FunnelLast(Other) + FTrick.Widen;
        TPlayerCommand Held{};
        const int DY = Row - Own.CursorY;
        if (Own.CursorX < Left - 2 || Own.CursorX > Right + 2 || std::abs(DY) >= 3) {
            const int DX = (Left + Right) / 2 - Own.CursorX;
            Held.Set(ActionLeft, DX <= -2);
            Held.Set(ActionRight, DX >= 2);
            Held.Set(ActionUp, DY <= -2);
            Held.Set(ActionDown, DY >= 2);
            return Held;
        }
        if (Own.CursorX <= Left)
            FSweepRight = true;
        if (Own.CursorX >= Right)
            FSweepRight = false;
        Held.Set(ActionDraw, true);
        Held.Set(FSweepRight ? ActionRight : ActionLeft, true);
        Held.Set(ActionUp, DY < 0);
        Held.Set(ActionDown, DY > 0);
        return Held;
    }

    TTrick FTrick;
    int FPlayer;
    TGoal FGoal;
    int FWait = 0;
    bool FSweepRight = true;
};

class TComputer : public TScriptedPlayer {
public:
    TComputer(int Player, std::uint64_t Seed, TComputerLevel Level) : FComputer(Player, Seed, Level) {}
    TPlayerCommand Decide(const TMatch& Match) override { return FComputer.Decide(Match); }

private:
    TComputerPlayer FComputer;
};

} // namespace

const char* ScriptName(TScript Script)
{
    switch (Script) {
    case TScript::Idle: return "idle";
    case TScript::RandomKeys: return "random keys";
    case TScript::GuidesThenTop: return "guides, then erases near the top";
    case TScript::Eraser: return "erases lines holding snow";
    case TScript::LidTrick: return "lid trick";
    case TScript::Easy: return "Easy";
    case TScript::Normal: return "Normal";
    case TScript::Hard: return "Hard";
    }
    return "?";
}

std::unique_ptr<TScriptedPlayer> MakeScriptedPlayer(TScript Script, int Player, std::uint64_t Seed)
{
    switch (Script) {
    case TScript::Idle: return std::make_unique<TIdle>();
    case TScript::RandomKeys: return std::make_unique<TRandomKeys>(Seed);
    case TScript::GuidesThenTop: return std::make_unique<TGuidesThenTop>(Player);
    case TScript::Eraser: return std::make_unique<TEraser>(Player);
    case TScript::LidTrick: return std::make_unique<TLidTrick>(Player);
    case TScript::Easy: return std::make_unique<TComputer>(Player, Seed, TComputerLevel::Easy);
    case TScript::Normal: return std::make_unique<TComputer>(Player, Seed, TComputerLevel::Normal);
    case TScript::Hard: return std::make_unique<TComputer>(Player, Seed, TComputerLevel::Hard);
    }
    return std::make_unique<TIdle>();
}

std::string TrickName(const TTrick& Trick)
{
    std::string Name;
    switch (Trick.Kind) {
    case TTrick::TKind::Lid:
        Name = "lid " + std::to_string(Trick.Lift) + " up, " + std::to_string(Trick.Widen) + " wider";
        break;
    case TTrick::TKind::Bar: Name = "bar " + std::to_string(Trick.Lift) + " up"; break;
    case TTrick::TKind::Cut:
        Name = "cuts " + std::to_string(Trick.Cuts) + " from " + std::to_string(Trick.Lift) + " by " +
               std::to_string(Trick.Spread);
        break;
    case TTrick::TKind::Sweep:
        Name = "sweeps " + std::to_string(Trick.Lift) + " up, " + std::to_string(Trick.Widen) + " wider";
        break;
    case TTrick::TKind::Camp: Name = "camps, lid " + std::to_string(Trick.Widen) + " wider"; break;
    }
    Name += Trick.ReactionTicks == 0 ? ", at once" : ", " + std::to_string(Trick.ReactionTicks) + " ticks late";
    if (Trick.Kind != TTrick::TKind::Camp)
        Name += Trick.Home == TTrick::THome::Missing ? ", home to mend" : ", home in danger";
    return Name;
}

TTrick DrawTrick(TTrick::TKind Kind, int ReactionTicks, std::uint64_t& Draw)
{
    const auto Below = [&Draw](int N) {
        return static_cast<int>((SplitMix64(Draw) >> 33) % static_cast<std::uint64_t>(N));
    };
    TTrick Trick;
    Trick.Kind = Kind;
    Trick.ReactionTicks = ReactionTicks;
    Trick.Home = Below(2) == 0 ? TTrick::THome::Missing : TTrick::THome::Danger;
    switch (Kind) {
    case TTrick::TKind::Lid: Trick.Lift = Below(5); Trick.Widen = Below(4); break;
    case TTrick::TKind::Bar: Trick.Lift = 6 + Below(15); break;
    case TTrick::TKind::Cut:
        Trick.Cuts = 1 + Below(4);
        Trick.Lift = 2 + Below(30);
        Trick.Spread = 10 + Below(25);
        break;
    case TTrick::TKind::Sweep: Trick.Lift = Below(3); Trick.Widen = Below(4); break;
    case TTrick::TKind::Camp: Trick.Widen = Below(3); break;
    }
    return Trick;
}

std::unique_ptr<TScriptedPlayer> MakeTrickPlayer(const TTrick& Trick, int Player)
{
    return std::make_unique<TTrickPlayer>(Trick, Player);
}
