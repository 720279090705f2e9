// The computer player: how it does against an idle player and against itself, that whatever it
// does goes through the cursor's rules, and that it leaves the game's random numbers alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "core/computer/ComputerPlayer.h"
#include "core/match/MatchUnit.h"
#include "TestSupport.h"
#include "core/platform/Random.h"

namespace {

// A seeded source that keeps every question and its answer.
class TRecordingRandom : public TRandomSource {
public:
    explicit TRecordingRandom(std::uint64_t Seed) : Generator(Seed) {}
    std::int32_t Next(std::int32_t n) override
    {
        const auto Answer = static_cast<std::int32_t>(Generator() % static_cast<std::uint64_t>(n));
        Calls.emplace_back(n, Answer);
        return Answer;
    }
    std::mt19937_64 Generator;
    std::vector<std::pair<std::int32_t, std::int32_t>> Calls;
};

class TForbiddenRandom : public TRandomSource {
public:
    std::int32_t Next(std::int32_t) override
    {
        ADD_FAILURE() << "the computer asked the game's random source";
        return 0;
    }
};

// A match with the computer in one or both places, ticked as the window ticks it: the computers
// decide first, then the tick runs.
class TComputerMatch : public TMatch {
public:
    void SetComputerPlayer(int Player, bool On) { Computers.Set(Player, On); }
    bool ComputerPlays(int Player) const { return Computers.Plays(Player); }
    void NewGame()
    {
        TMatch::NewGame();
        Computers.NewMatch();
    }
    TMatchResult Tick(TTickCommands Commands)
    {
        Computers.Decide(*this, Commands);
        return TMatch::Tick(Commands);
    }

    TComputerSides Computers;
    std::uint64_t& ComputerSeed = Computers.Seed;
};

TMatchResult PlayOut(TComputerMatch& Match, int MaxTicks)
{
    const TTickCommands Idle{};
    TMatchResult Result = TMatchResult::Running;
    for (int Tick = 0; Tick < MaxTicks && Result == TMatchResult::Running; ++Tick)
        Result = Match.Tick(Idle);
    return Result;
}

// Holds or releases each of Player's actions with even odds.
void HoldRandomKeys(int Player, std::mt19937_64& Generator, TTickCommands& State)
{
    for (int Action = ActionUp; Action <= ActionErase; ++Action)
        State[Player].Set(Action, (Generator() & 1) != 0);
}

using TKinds = std::vector<TPixelType>;

TKinds Kinds(const TSnowScreen& Screen)
{
    TKinds Cells;
    for (int X = 0; X < TSnowScreen::GridWidth; ++X)
        Cells.insert(Cells.end(), Screen.Pixels[X], Screen.Pixels[X] + TSnowScreen::GridHeight);
    return Cells;
}

// A cursor's column and its world row on the playfield under it, which the elevation rule keeps.
struct TCursor {
    std::int32_t X;
    std::int32_t Y;
};

TCursor CursorCell(TMatch& Match, int Player)
{
    const TSnowScreen& S = *Match.Screens[Player];
    return {S.CursorX, S.CursorY + Match.ScreenUnder(S.CursorX).Elevation};
}

// What a run showed of the computer's player 2.
struct TRun {
    std::vector<TCursor> Cursor;      // before the first tick, then after each tick
    std::vector<bool> Pen;            // per tick: draw or erase held
    int OpponentDrawn = 0;            // cells it drew on player 1's playfield
};

// Ticks a match in which the computer plays player 2 and player 1 is idle, and checks in every
// tick that the only cell whose line came or went is the one under player 2's cursor, that a
// line was drawn only below the top 13 rows of its view and never on snow, and only on the
// playfield that sabotage lets the pen reach. (A line in a view's top row may also be snowed
// over by a new flake that moves on in the same tick.)
TRun RunChecked(TComputerMatch& Match, int Ticks)
{
    TRun Run;
    const TSnowScreen& Own = *Match.Screens[2];
    Run.Cursor.push_back(CursorCell(Match, 2));
    const TTickCommands Idle{};
    int Faults = 0;
    std::array<std::vector<TPixelType>, 3> Before;
    std::array<int, 3> Elevation{};
    for (int Tick = 0; Tick < Ticks && Faults < 5; ++Tick) {
        const std::int32_t AtX = Own.CursorX;
        const std::int32_t AtY = Own.CursorY;
        for (int I = 1; I <= 2; ++I) {
            Before[I] = Match.Screens[I]->Pixels.Cells;
            Elevation[I] = Match.Screens[I]->Elevation;
        }
        const TSnowScreen& Reached = Match.Sabotage ? Match.ScreenUnder(AtX) : Own;
        const TMatchResult Result = Match.Tick(Idle);

        for (int I = 1; I <= 2; ++I) {
            const TSnowScreen& S = *Match.Screens[I];
            for (int X = 0; X < TSnowScreen::GridWidth; ++X) {
                const TPixelType* Old = &Before[I][static_cast<std::size_t>(X * TSnowScreen::TPixelGrid::ColumnStride)];
                if (std::equal(Old, Old + TSnowScreen::GridHeight, S.Pixels[X]))
                    continue;
                for (int Y = 0; Y < TSnowScreen::GridHeight; ++Y) {
                    const TPixelType New = S.Pixels[X][Y];
                    const bool Drawn = New == TPixelType::surface && Old[Y] != TPixelType::surface;
                    const bool Erased = Old[Y] == TPixelType::surface && New == TPixelType::space;
                    const bool TopRow = Y == Elevation[I] || Y == Elevation[I] + 1;
                    if (!Drawn && !(Erased && !TopRow))
                        continue;
                    const bool UnderCursor = &S == &Reached && X == AtX - S.XOffset && Y == AtY + Elevation[I];
                    const bool Allowed = UnderCursor && (Erased || (AtY > 12 && Old[Y] == TPixelType::space));
                    if (!Allowed && Faults++ < 5)
                        ADD_FAILURE() << "tick " << Tick + 1 << ": cell (" << X << ", " << Y << ") of player " << I
                                      << (Drawn ? " drawn" : " erased") << " with player 2's cursor at (" << AtX
                                      << ", " << AtY << ")";
                    if (Drawn && I == 1)
                        ++Run.OpponentDrawn;
                }
            }
        }
        Run.Cursor.push_back(CursorCell(Match, 2));
        Run.Pen.push_back(Own.Drawing || Own.Erasing);
        if (Result != TMatchResult::Running)
            break;
    }
    return Run;
}

} // namespace

TEST(ComputerPlayer, WinsEverySeededMatchAgainstAnIdlePlayer)
{
    for (std::uint64_t Seed = 1; Seed <= 20; ++Seed) {
        TRecordingRandom Source(Seed);
        TComputerMatch Match;
        TRandomGuard Guard(Match.Random, Source);
        Match.ComputerSeed = Seed;
        const int Computer = 1 + static_cast<int>(Seed % 2);
        Match.SetComputerPlayer(Computer, true);
        Match.NewGame();
        EXPECT_EQ(PlayOut(Match, 30000), Computer == 1 ? TMatchResult::Player1Wins : TMatchResult::Player2Wins)
            << "seed " << Seed << ", the computer as player " << Computer;
    }
}

TEST(ComputerPlayer, AgainstItselfEitherSideCanWin)
{
    int Wins[2] = {};
    for (std::uint64_t Seed = 1; Seed <= 6; ++Seed) {
        TRecordingRandom Source(Seed);
        TComputerMatch Match;
        TRandomGuard Guard(Match.Random, Source);
        Match.ComputerSeed = Seed;
        Match.SetComputerPlayer(1, true);
        Match.SetComputerPlayer(2, true);
        Match.NewGame();
        const TMatchResult Result = PlayOut(Match, 40000);
        ASSERT_NE(Result, TMatchResult::Running) << "seed " << Seed;
        if (Result == TMatchResult::Player1Wins)
            ++Wins[0];
        if (Result == TMatchResult::Player2Wins)
            ++Wins[1];
    }
    EXPECT_GT(Wins[0], 0);
    EXPECT_GT(Wins[1], 0);
}

TEST(ComputerPlayer, KeepsToTheRulesOfTheCursor)
{
    struct TCase {
        const char* Name;
        bool Sabotage;
        int Ticks;
        std::function<void(TMatch&)> Setup;
        std::function<void(const TMatch&, const TRun&)> Expect;
    };
    const auto Step = [](const TRun& Run, std::size_t Tick) {
        return std::max(std::abs(Run.Cursor[Tick].X - Run.Cursor[Tick - 1].X),
                        std::abs(Run.Cursor[Tick].Y - Run.Cursor[Tick - 1].Y));
    };
    const TCase Cases[] = {
        {"from rest, after its reaction: a step of three, a tick without, then a step every tick", true, 10, nullptr,
         [&Step](const TMatch&, const TRun& Run) {
             ASSERT_EQ(Run.Cursor.size(), 11u);
             std::size_t First = 1;
             while (First < 5 && Step(Run, First) == 0)
                 ++First;
             const int Expected[] = {3, 0, 3, 3, 3, 3};
             for (std::size_t Tick = First; Tick < First + 6; ++Tick)
                 EXPECT_EQ(Step(Run, Tick), Expected[Tick - First]) << "tick " << Tick;
         }},
        {"single steps while the pen is down", true, 400, nullptr,
         [&Step](const TMatch&, const TRun& Run) {
             int PenSteps = 0;
             for (std::size_t Tick = 1; Tick < Run.Cursor.size(); ++Tick)
                 if (Run.Pen[Tick - 1] && Step(Run, Tick) != 0) {
                     EXPECT_EQ(Step(Run, Tick), 1) << "tick " << Tick;
                     ++PenSteps;
                 }
             EXPECT_GT(PenSteps, 100) << "the guiding lines are drawn a cell at a time";
         }},
        {"no line in the top 13 rows of the view", true, 600,
         [](TMatch& Match) {
             // The guiding line's first cells, rows 121 to 124, come to lie in view rows 9 to 12.
             Match.Screens[2]->Elevation = 112;
         },
         [](const TMatch& Match, const TRun&) {
             const TSnowScreen& S = *Match.Screens[2];
             for (int X = 1; X <= 4; ++X)
                 EXPECT_NE(S.Pixels[X][120 + X], TPixelType::surface) << "column " << X;
             EXPECT_EQ(S.Pixels[5][125], TPixelType::surface) << "the line goes on below the top rows";
         }},
        {"no line on snow", true, 600,
         [](TMatch& Match) {
             // Snow lying where the left guiding line goes, columns 20 to 29, on ground that no
             // passing flake can vacate; the line's cell in column 30 is ground too.
             TSnowScreen& S = *Match.Screens[2];
             const auto Set = [&S](int X, int Y, TPixelType Kind) {
                 S.SetPixel(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y), Kind, 255);
             };
             for (int X = 19; X <= 30; ++X) {
                 Set(X, X + 121, TPixelType::ground);
                 Set(X, X + 122, TPixelType::ground);
             }
             Set(30, 150, TPixelType::ground);
             for (int X = 20; X < 30; ++X) {
                 Set(X, X + 120, TPixelType::snow);
                 S.SettledColor[X][X + 120] = 255;
             }
         },
         [](const TMatch& Match, const TRun&) {
             const TSnowScreen& S = *Match.Screens[2];
             for (int X = 20; X < 30; ++X)
                 EXPECT_EQ(S.Pixels[X][120 + X], TPixelType::snow) << "column " << X;
             EXPECT_EQ(S.Pixels[19][139], TPixelType::surface) << "the line is drawn up to the snow";
             EXPECT_EQ(S.Pixels[31][151], TPixelType::surface) << "and on beyond it";
         }},
        {"sabotage off: never a line on the opponent's side, nor a visit", false, 2000, nullptr,
         [](const TMatch& Match, const TRun& Run) {
             EXPECT_EQ(Run.OpponentDrawn, 0);
             for (const TCursor& Cursor : Run.Cursor)
                 ASSERT_GE(Cursor.X, Match.Screens[2]->XOffset);
         }},
        {"sabotage on: now and then a line on the opponent's side", true, 2000, nullptr,
         [](const TMatch&, const TRun& Run) { EXPECT_GT(Run.OpponentDrawn, 0); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TRecordingRandom Source(3);
        TComputerMatch Match;
        TRandomGuard Guard(Match.Random, Source);
        Match.ComputerSeed = 3;
        Match.Sabotage = Case.Sabotage;
        Match.SetComputerPlayer(2, true);
        Match.NewGame();
        if (Case.Setup)
            Case.Setup(Match);
        const TRun Run = RunChecked(Match, Case.Ticks);
        Case.Expect(Match, Run);
    }
}

TEST(ComputerPlayer, AsksTheRandomSourceWhatTheSameKeysWouldAsk)
{
    // The computer plays player 2; player 1 and player 2's own keys are held at random, and
    // player 2's keys must change nothing. The same match again with the computer's choices
    // held on player 2's keys, as a person would hold them, asks the same numbers in the same
    // order and ends the same.
    constexpr std::uint64_t Seed = 5;
    constexpr int Ticks = 3000;

    TRecordingRandom WithComputer(Seed);
    TComputerMatch A;
    {
        TRandomGuard Guard(A.Random, WithComputer);
        A.ComputerSeed = Seed;
        A.SetComputerPlayer(2, true);
        A.NewGame();
        std::mt19937_64 Player1(11);
        std::mt19937_64 Player2(12);
        TTickCommands State{};
        for (int Tick = 0; Tick < Ticks; ++Tick) {
            if (Tick % 10 == 0) {
                HoldRandomKeys(1, Player1, State);
                HoldRandomKeys(2, Player2, State);
            }
            if (A.Tick(State) != TMatchResult::Running)
                break;
        }
    }

    TRecordingRandom WithKeys(Seed);
    TMatch B;
    TForbiddenRandom Forbidden;
    int OverOpponent = 0;
    {
        TRandomGuard Guard(B.Random, WithKeys);
        TComputerPlayer Computer(2, Seed);
        B.NewGame();
        Computer.NewMatch();
        std::mt19937_64 Player1(11);
        TTickCommands State{};
        for (int Tick = 0; Tick < Ticks; ++Tick) {
            if (Tick % 10 == 0)
                HoldRandomKeys(1, Player1, State);
            {
                TRandomGuard Quiet(B.Random, Forbidden);
                State[2] = Computer.Decide(B);
            }
            OverOpponent += B.Screens[2]->CursorX < B.Screens[2]->XOffset ? 1 : 0;
            if (B.Tick(State) != TMatchResult::Running)
                break;
        }
    }

    EXPECT_GT(OverOpponent, 0) << "the run includes a visit to the opponent's side";
    ASSERT_EQ(WithComputer.Calls.size(), WithKeys.Calls.size());
    EXPECT_TRUE(WithComputer.Calls == WithKeys.Calls);
    for (int I = 1; I <= 2; ++I) {
        EXPECT_TRUE(Kinds(*A.Screens[I]) == Kinds(*B.Screens[I])) << "playfield " << I;
        EXPECT_EQ(A.Screens[I]->CursorX, B.Screens[I]->CursorX);
        EXPECT_EQ(A.Screens[I]->CursorY, B.Screens[I]->CursorY);
        EXPECT_EQ(A.Screens[I]->Elevation, B.Screens[I]->Elevation);
    }
}

TEST(ComputerPlayer, ComesAndGoesAtOnceAndOnlyForItsSide)
{
    TRecordingRandom Source(9);
    TComputerMatch Match;
    TRandomGuard Guard(Match.Random, Source);
    Match.NewGame();
    for (const int Player : {0, 3, -1})
        Match.SetComputerPlayer(Player, true);
    EXPECT_FALSE(Match.ComputerPlays(1));
    EXPECT_FALSE(Match.ComputerPlays(2));

    // Player 2's up key held: the computer, once in, goes its own way (down to the guides).
    TTickCommands State{};
    State[2].Set(ActionUp, true);
    Match.SetComputerPlayer(2, true);
    EXPECT_TRUE(Match.ComputerPlays(2));
    for (int Tick = 0; Tick < 10; ++Tick)
        Match.Tick(State);
    EXPECT_GT(Match.Screens[2]->CursorY, 50);
    EXPECT_EQ(Match.Screens[1]->CursorY, 50) << "player 1 stays at the keys";

    Match.SetComputerPlayer(2, false);
    EXPECT_FALSE(Match.ComputerPlays(2));
    const std::int32_t Before = Match.Screens[2]->CursorY;
    for (int Tick = 0; Tick < 3; ++Tick)
        Match.Tick(State);
    EXPECT_LT(Match.Screens[2]->CursorY, Before) << "the keys steer again";
}

namespace {

// Plays a seeded match between two computers, Left as player 1 and Right as player 2.
TMatchResult PlayLevels(TComputerLevel Left, TComputerLevel Right, std::uint64_t Seed, std::int16_t ElevationRate,
                        int MaxTicks)
{
    TRecordingRandom Source(Seed);
    TMatch Match;
    TRandomGuard Guard(Match.Random, Source);
    Match.ElevationRate = ElevationRate;
    TComputerPlayer One(1, Seed, Left);
    TComputerPlayer Two(2, Seed, Right);
    Match.NewGame();
    TMatchResult Result = TMatchResult::Running;
    for (int Tick = 0; Tick < MaxTicks && Result == TMatchResult::Running; ++Tick)
        Result = Match.Tick({TPlayerCommand{}, One.Decide(Match), Two.Decide(Match)});
    return Result;
}

// A match with a computer at Level as player 2 against an idle player 1 and no random lines,
// after its guides are drawn.
struct TGuidedMatch {
    explicit TGuidedMatch(TComputerLevel Level) : Source(4), Guard(Match.Random, Source), Computer(2, 4, Level)
    {
        Match.NumSurfaces = 0;
        Match.NewGame();
        Run(700);
    }
    void Run(int Ticks)
    {
        for (int Tick = 0; Tick < Ticks; ++Tick)
            Match.Tick({TPlayerCommand{}, TPlayerCommand{}, Computer.Decide(Match)});
    }
    TSnowScreen& Own() { return *Match.Screens[2]; }
    void Set(int X, int Y, TPixelType Kind) { Own().SetPixel(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y), Kind, 255); }

    TRecordingRandom Source;
    TMatch Match;
    TRandomGuard Guard;
    TComputerPlayer Computer;
};

} // namespace

TEST(ComputerPlayer, TheLevelsKeepTheirOrderOnSeededMatches)
{
    // Short matches (elevation rate 20), each level against the one below it from either side.
    using enum TComputerLevel;
    struct TCase {
        TComputerLevel Stronger;
        TComputerLevel Weaker;
        int Wins;   // of the four matches
    };
    const TCase Cases[] = {{Normal, Easy, 4}, {Hard, Easy, 4}, {Hard, Normal, 3}};
    for (const TCase& Case : Cases) {
        int Wins = 0;
        for (std::uint64_t Seed = 1; Seed <= 4; ++Seed) {
            const bool Left = Seed % 2 == 1;
            const TMatchResult Result = Left ? PlayLevels(Case.Stronger, Case.Weaker, Seed, 20, 20000)
                                             : PlayLevels(Case.Weaker, Case.Stronger, Seed, 20, 20000);
            Wins += Result == (Left ? TMatchResult::Player1Wins : TMatchResult::Player2Wins) ? 1 : 0;
        }
        EXPECT_GE(Wins, Case.Wins) << ComputerLevelValue(Case.Stronger) << " against " << ComputerLevelValue(Case.Weaker);
    }
}

TEST(ComputerPlayer, HardEndsAMatchThatScoringWouldNotEnd)
{
    EXPECT_NE(PlayLevels(TComputerLevel::Hard, TComputerLevel::Hard, 2, 32767, 200000), TMatchResult::Running);
}

TEST(ComputerPlayer, SeesLyingSnowOnlyByWatchingIt)
{
    // Two computers with the same seed decide on the same match, one of them with the settled
    // colours wiped for the moment of its decision: they never differ. Neither asks the game's
    // random source.
    for (const TComputerLevel Level : {TComputerLevel::Easy, TComputerLevel::Normal, TComputerLevel::Hard}) {
        TRecordingRandom Source(6);
        TMatch Match;
        TRandomGuard Guard(Match.Random, Source);
        TComputerPlayer Seeing(2, 6, Level);
        TComputerPlayer Blind(2, 6, Level);
        Match.NewGame();
        using TCells = decltype(TSnowScreen::TSettledGrid::Cells);
        const auto Saved = std::make_unique<std::array<TCells, 3>>();
        TForbiddenRandom Forbidden;
        int Differences = 0;
        for (int Tick = 0; Tick < 3000; ++Tick) {
            TRandomGuard Quiet(Match.Random, Forbidden);
            const TPlayerCommand Command = Seeing.Decide(Match);
            for (int I = 1; I <= 2; ++I) {
                (*Saved)[I] = Match.Screens[I]->SettledColor.Cells;
                Match.Screens[I]->SettledColor.Cells.fill(0);
            }
            Differences += Blind.Decide(Match) == Command ? 0 : 1;
            for (int I = 1; I <= 2; ++I)
                Match.Screens[I]->SettledColor.Cells = (*Saved)[I];
            TRandomGuard Game(Match.Random, Source);
            if (Match.Tick({TPlayerCommand{}, TPlayerCommand{}, Command}) != TMatchResult::Running)
                break;
        }
        EXPECT_EQ(Differences, 0) << "level " << ComputerLevelValue(Level);
    }
}

TEST(ComputerPlayer, ACopyGoesOnAsTheOriginal)
{
    TRecordingRandom Source(8);
    TMatch Match;
    TRandomGuard Guard(Match.Random, Source);
    TComputerSides Original;
    Original.Seed = 8;
    Original.SetLevel(TComputerLevel::Hard);
    Original.Set(1, true);
    Original.Set(2, true);
    Match.NewGame();
    Original.NewMatch();
    std::optional<TComputerSides> Copy;
    int Differences = 0;
    for (int Tick = 0; Tick < 4000; ++Tick) {
        if (Tick == 1500)
            Copy = Original;
        TTickCommands Commands{};
        Original.Decide(Match, Commands);
        if (Copy) {
            TTickCommands Copied{};
            Copy->Decide(Match, Copied);
            Differences += Copied == Commands ? 0 : 1;
        }
        if (Match.Tick(Commands) != TMatchResult::Running)
            break;
    }
    ASSERT_TRUE(Copy.has_value());
    EXPECT_EQ(Differences, 0);
    EXPECT_EQ(Copy->Level(), TComputerLevel::Hard);
}

TEST(ComputerPlayer, TheStoredLevelReadsAsNormalUnlessItIsOneOfTheThree)
{
    const std::pair<std::int64_t, TComputerLevel> Cases[] = {
        {0, TComputerLevel::Easy},    {1, TComputerLevel::Normal},  {2, TComputerLevel::Hard},
        {3, TComputerLevel::Normal},  {-1, TComputerLevel::Normal}, {256, TComputerLevel::Normal},
        {INT64_MIN, TComputerLevel::Normal},
    };
    for (const auto& [Value, Level] : Cases) {
        EXPECT_EQ(ComputerLevelFromValue(Value), Level) << Value;
        if (Value >= 0 && Value <= 2) {
            EXPECT_EQ(ComputerLevelValue(Level), Value);
        }
    }
}

TEST(ComputerPlayer, EasyStaysOnItsOwnSide)
{
    TRecordingRandom Source(3);
    TComputerMatch Match;
    TRandomGuard Guard(Match.Random, Source);
    Match.ComputerSeed = 3;
    Match.Computers.SetLevel(TComputerLevel::Easy);
    Match.SetComputerPlayer(2, true);
    Match.NewGame();
    const TRun Run = RunChecked(Match, 3000);
    EXPECT_EQ(Run.OpponentDrawn, 0);
    for (const TCursor& Cursor : Run.Cursor)
        ASSERT_GE(Cursor.X, Match.Screens[2]->XOffset);
}

TEST(ComputerPlayer, HardClearsALidOnItsFunnelAtOnce)
{
    // The opponent's cursor comes over the funnel, and a lid of four cells appears there: Hard,
    // which has come home to guard its funnel, has it off within a few ticks, Normal takes longer.
    std::array<int, 3> Ticks{};
    for (const TComputerLevel Level : {TComputerLevel::Normal, TComputerLevel::Hard}) {
        TGuidedMatch Game(Level);
        const int Row = TMatch::LedgeRow(Game.Own()) - 1;
        TSnowScreen& Opponent = *Game.Match.Screens[1];
        Opponent.CursorX = Game.Own().XOffset + Game.Own().ScreenWidth / 2;
        Opponent.CursorY = Row - 6;
        Game.Run(100);
        for (int X = TMatch::FunnelFirst(Game.Own()); X <= TMatch::FunnelLast(Game.Own()); ++X)
            Game.Set(X, Row, TPixelType::surface);
        int& Took = Ticks[static_cast<std::size_t>(Level)];
        const auto Covered = [&] {
            for (int X = TMatch::FunnelFirst(Game.Own()); X <= TMatch::FunnelLast(Game.Own()); ++X)
                if (Game.Own().Pixels[X][Row] == TPixelType::surface)
                    return true;
            return false;
        };
        while (Covered() && Took < 1000) {
            Game.Run(1);
            ++Took;
        }
    }
    EXPECT_LE(Ticks[2], 20);
    EXPECT_LT(Ticks[2], Ticks[1]);
}

TEST(ComputerPlayer, HardFreesItsGuideOfSnowJammedNearTheTop)
{
    // Snow lying on the left guide near the top of the view: Hard erases the guide's cell under
    // it, which sets the snow falling, and draws the cell again; Normal leaves it lying.
    for (const TComputerLevel Level : {TComputerLevel::Normal, TComputerLevel::Hard}) {
        SCOPED_TRACE(ComputerLevelValue(Level));
        TGuidedMatch Game(Level);
        TSnowScreen& Own = Game.Own();
        constexpr int X = 12;
        const int Guide = TMatch::LedgeRow(Own) - 1 - (TMatch::FunnelFirst(Own) - 1 - X);
        ASSERT_EQ(Own.Pixels[X][Guide], TPixelType::surface);
        // Jammed: held by snow lying in the next column down the guide, which sits on ground.
        Game.Set(X + 1, Guide, TPixelType::ground);
        Game.Set(X, Guide - 1, TPixelType::snow);
        Own.SettledColor[X][Guide - 1] = 255;
        Own.Elevation = static_cast<std::uint8_t>(Guide - 15);
        Game.Run(200);
        if (Level == TComputerLevel::Hard) {
            EXPECT_EQ(Own.SettledColor[X][Guide - 1], 0) << "the snow was set free";
            EXPECT_EQ(Own.Pixels[X][Guide], TPixelType::surface) << "and the guide drawn again";
        } else {
            EXPECT_EQ(Own.SettledColor[X][Guide - 1], 255);
        }
    }
}

// Each match gives the computers a seed of its own, taken from the match's random state without
// drawing from it: Hard plans otherwise from one match to the next, and the same seed plans the same.
TEST(ComputerPlayer, EachMatchGivesTheComputersASeedOfItsOwn)
{
    TMatch Match;
    Match.Random.SetSeed(3);
    Match.NewGame();
    const std::uint64_t First = ComputerSeedOf(Match);
    const TRandomState AfterFirst = Match.Random.State();
    ASSERT_EQ(ComputerSeedOf(Match), First);
    EXPECT_EQ(Match.Random.State(), AfterFirst) << "nothing is drawn for the seed";
    Match.NewGame();
    const std::uint64_t Second = ComputerSeedOf(Match);
    EXPECT_NE(First, Second);

    const auto Plays = [](std::uint64_t Seed) {
        TMatch Played;
        Played.Random.SetSeed(9);
        Played.NewGame();
        TComputerSides Sides;
        Sides.SetLevel(TComputerLevel::Hard);
        Sides.Set(2, true);
        Sides.NewMatch(Seed);
        EXPECT_EQ(Sides.Seed, Seed);
        std::vector<std::uint8_t> Commands;
        for (int Tick = 0; Tick < 3000; ++Tick) {
            TTickCommands Held{};
            Sides.Decide(Played, Held);
            Commands.push_back(Held[2].Bits);
            if (Played.Tick(Held) != TMatchResult::Running)
                break;
        }
        return Commands;
    };
    const std::vector<std::uint8_t> WithFirst = Plays(First);
    EXPECT_EQ(Plays(First), WithFirst);
    EXPECT_NE(Plays(Second), WithFirst);
}

namespace {

// A quick-handed opponent that never goes home: it sits over the other player's funnel with its
// pen down, drawing a lid over the funnel's open cells one after the other.
TPlayerCommand Camp(const TMatch& Match, int Player)
{
    const TSnowScreen& Own = *Match.Screens[Player];
    const TSnowScreen& Other = *Match.Screens[3 - Player];
    const int Row = LastFreeRow(Other);
    int X = Other.ScreenWidth / 2;
    for (int Cell = TMatch::FunnelFirst(Other); Cell <= TMatch::FunnelLast(Other); ++Cell)
        if (Other.Pixels[Cell][Row] == TPixelType::space) {
            X = Cell;
            break;
        }
    const int DX = Other.XOffset + X - Own.CursorX;
    const int DY = Row - Other.Elevation - Own.CursorY;
    TPlayerCommand Held{};
    const bool Far = std::max(std::abs(DX), std::abs(DY)) >= 3;
    Held.Set(ActionLeft, Far ? DX <= -2 : DX < 0);
    Held.Set(ActionRight, Far ? DX >= 2 : DX > 0);
    Held.Set(ActionUp, Far ? DY <= -2 : DY < 0);
    Held.Set(ActionDown, Far ? DY >= 2 : DY > 0);
    Held.Set(ActionDraw, !Far);
    return Held;
}

} // namespace

TEST(ComputerPlayer, HardBeatsAnOpponentCampingAtItsFunnelFromEitherSide)
{
    // A short match (elevation rate 20) from each seat against a pen that draws the lid again the
    // tick it is erased: Hard keeps its snow running and lids the funnel of the camper, whose own
    // field runs free, and wins as player 2 as well as player 1.
    constexpr std::uint64_t Seed = 1;
    for (const int Seat : {1, 2}) {
        SCOPED_TRACE(Seat);
        TMatch Match;
        Match.Random.SetSeed(Seed);
        Match.ElevationRate = 20;
        TComputerPlayer Computer(Seat, Seed, TComputerLevel::Hard);
        Match.NewGame();
        TMatchResult Result = TMatchResult::Running;
        for (int Tick = 0; Tick < 20000 && Result == TMatchResult::Running; ++Tick) {
            TTickCommands Commands{};
            Commands[static_cast<std::size_t>(Seat)] = Computer.Decide(Match);
            Commands[static_cast<std::size_t>(3 - Seat)] = Camp(Match, 3 - Seat);
            Result = Match.Tick(Commands);
        }
        EXPECT_EQ(Result, Seat == 1 ? TMatchResult::Player1Wins : TMatchResult::Player2Wins);
    }
}

TEST(ComputerPlayer, HardsLookAheadNeitherUsesNorMovesTheGamesRandomNumbers)
{
    // Against a camping opponent, where it looks ahead most: each decision leaves the game's
    // generator as it was, and a copy of the computer deciding with the generator moved somewhere
    // else entirely decides the same.
    TMatch Match;
    Match.Random.SetSeed(12);
    TComputerPlayer Computer(2, 12, TComputerLevel::Hard);
    Match.NewGame();
    int Differences = 0;
    int Moved = 0;
    int Camped = 0;
    for (int Tick = 0; Tick < 1500; ++Tick) {
        const TRandomState Before = Match.Random.State();
        TComputerPlayer Copy = Computer;
        const TPlayerCommand Command = Computer.Decide(Match);
        Moved += Match.Random.State() == Before ? 0 : 1;
        Match.Random.SetSeed(1000 + static_cast<std::uint64_t>(Tick));
        Differences += Copy.Decide(Match) == Command ? 0 : 1;
        Match.Random.SetState(Before);
        Camped += &Match.ScreenUnder(Match.Screens[1]->CursorX) == Match.Screens[2].get() ? 1 : 0;
        if (Match.Tick({TPlayerCommand{}, Camp(Match, 1), Command}) != TMatchResult::Running)
            break;
    }
    EXPECT_GT(Camped, 1000) << "the opponent was at its funnel";
    EXPECT_EQ(Moved, 0);
    EXPECT_EQ(Differences, 0);
}
