// The game tick on the real main window: the keys, the cursors, drawing and erasing, the
// elevation rule and the end of a match. Every tick is run by the test, with a key table it sets.
#include <QLabel>
#include <cmath>
#include <set>
#include <vector>

#include "GuiSupport.h"
#include "TestSupport.h"
#include "platform/Timer.h"

namespace {

constexpr std::uint16_t P1Up = 68, P1Down = 67, P1Left = 88, P1Right = 86, P1Draw = 65, P1Erase = 90;
constexpr std::uint16_t P2Up = 38, P2Left = 37, P2Draw = 16, P2Erase = 17;


class GameTick : public TGameTest {
protected:
    void SetUp() override { Start("NumSurfaces=0\n"); }
};

struct TCadenceCase {
    const char* Name;
    std::vector<std::vector<std::uint16_t>> HeldPerTick;
    std::vector<std::pair<int, int>> CursorAfterEachTick;   // player 1's (CursorX, CursorY)
};

} // namespace

TEST_F(GameTick, CursorStepsFollowTheKeyCadence)
{
    const std::vector<TCadenceCase> Cases = {
        {"held: one step, one pause, then every tick",
         {{P1Up}, {P1Up}, {P1Up}, {P1Up}}, {{80, 47}, {80, 47}, {80, 44}, {80, 41}}},
        {"a one-tick tap is one step", {{P1Up}, {}, {}}, {{80, 47}, {80, 47}, {80, 47}}},
        {"a two-tick press is one step", {{P1Up}, {P1Up}, {}}, {{80, 47}, {80, 47}, {80, 47}}},
        {"a new press after a still tick pauses again",
         {{P1Up}, {P1Up}, {}, {P1Up}, {P1Up}}, {{80, 47}, {80, 47}, {80, 47}, {80, 44}, {80, 44}}},
        {"turning without a still tick does not pause",
         {{P1Up}, {P1Up}, {P1Left}, {P1Left}}, {{80, 47}, {80, 47}, {77, 47}, {74, 47}}},
        {"drawing steps one cell", {{P1Draw, P1Right}, {P1Draw, P1Right}, {P1Draw, P1Right}},
         {{81, 50}, {81, 50}, {82, 50}}},
        {"erasing steps one cell", {{P1Erase, P1Down}}, {{80, 51}}},
        {"pressing draw while moving does not pause",
         {{P1Right}, {P1Right}, {P1Right, P1Draw}, {P1Right, P1Draw}}, {{83, 50}, {83, 50}, {84, 50}, {85, 50}}},
        {"left and right together move right", {{P1Left, P1Right}}, {{83, 50}}},
        {"up and down together move down", {{P1Up, P1Down}}, {{80, 53}}},
    };
    for (const TCadenceCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Form1->NewGame1Click();
        Form1->Timer1->SetEnabled(false);
        Form1->MoveSkip = {};
        for (std::size_t T = 0; T < Case.HeldPerTick.size(); ++T) {
            HoldAll(Case.HeldPerTick[T]);
            Tick();
            EXPECT_EQ(Screen(1).CursorX, Case.CursorAfterEachTick[T].first) << "tick " << T + 1;
            EXPECT_EQ(Screen(1).CursorY, Case.CursorAfterEachTick[T].second) << "tick " << T + 1;
        }
        ReleaseKeys();
    }
}

TEST_F(GameTick, BothPlayersMoveTogetherWithAllTheirKeys)
{
    Hold({P1Up, P1Left, P1Draw, P1Erase, P2Up, P2Left, P2Draw, P2Erase});
    Tick();
    EXPECT_EQ(Screen(1).CursorX, 79);
    EXPECT_EQ(Screen(1).CursorY, 49);
    EXPECT_EQ(Screen(2).CursorX, 239);
    EXPECT_EQ(Screen(2).CursorY, 49);
    EXPECT_TRUE(Screen(2).Drawing);
    EXPECT_TRUE(Screen(2).Erasing);
}

TEST_F(GameTick, CursorsStopAtTheEdges)
{
    const struct {
        int X, Y;
        std::uint16_t Key;
        int ExpectX, ExpectY;
    } Cases[] = {
        {1, 50, P1Left, 0, 50}, {318, 50, P1Right, 319, 50}, {80, 1, P1Up, 80, 0}, {80, 216, P1Down, 80, 217},
    };
    for (const auto& Case : Cases) {
        Screen(1).CursorX = Case.X;
        Screen(1).CursorY = Case.Y;
        Form1->MoveSkip[1] = false;
        Hold({Case.Key});
        Tick();
        EXPECT_EQ(Screen(1).CursorX, Case.ExpectX);
        EXPECT_EQ(Screen(1).CursorY, Case.ExpectY);
        Hold({});
        Tick(2);
    }
}

TEST_F(GameTick, KeyCodesAboveTheTableAreNeverHeld)
{
    Form1->Keys[1][1] = 256 + P1Up;   // the low byte is D's code
    Hold({P1Up});
    Tick(3);
    EXPECT_EQ(Screen(1).CursorY, 50);
}

TEST_F(GameTick, DrawingAndErasingKeepToTheirBounds)
{
    struct TCase {
        const char* Name;
        int CursorX, CursorY;
        TPixelType Before;
        std::vector<std::uint16_t> Keys;
        int CellX, CellY;
        TPixelType After;
    };
    const std::vector<TCase> Cases = {
        {"draws on space", 20, 50, TPixelType::space, {P1Draw}, 20, 50, TPixelType::surface},
        {"no drawing in the top 13 rows", 20, 12, TPixelType::space, {P1Draw}, 20, 12, TPixelType::space},
        {"drawing from row 13", 20, 13, TPixelType::space, {P1Draw}, 20, 13, TPixelType::surface},
        {"erasing works in the top rows", 20, 5, TPixelType::surface, {P1Erase}, 20, 5, TPixelType::space},
        {"never on world row 0", 20, 0, TPixelType::surface, {P1Erase}, 20, 0, TPixelType::surface},
        {"not on the left wall", 0, 50, TPixelType::ground, {P1Erase}, 0, 50, TPixelType::ground},
        {"a random line on the wall cannot be erased", 0, 50, TPixelType::surface, {P1Erase}, 0, 50,
         TPixelType::surface},
        {"not on the right wall", 159, 50, TPixelType::surface, {P1Erase}, 159, 50, TPixelType::surface},
        {"the row above the ledge", 20, 198, TPixelType::surface, {P1Erase}, 20, 198, TPixelType::space},
        {"not on the ledge's funnel row", 80, 199, TPixelType::space, {P1Draw}, 80, 199, TPixelType::space},
        {"snow blocks both", 20, 50, TPixelType::snow, {P1Erase}, 20, 50, TPixelType::snow},
        {"ice blocks both", 20, 50, TPixelType::ice, {P1Draw}, 20, 50, TPixelType::ice},
        {"ground blocks both", 20, 50, TPixelType::ground, {P1Erase}, 20, 50, TPixelType::ground},
        {"draw and erase together leave space", 20, 50, TPixelType::surface, {P1Draw, P1Erase}, 20, 50,
         TPixelType::space},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSnowScreen& S = Screen(1);
        S.SetPixel(static_cast<std::int16_t>(Case.CellX), static_cast<std::int16_t>(Case.CellY), Case.Before,
                   Case.Before == TPixelType::snow ? 255 : 0);
        if (Case.Before == TPixelType::snow)
            S.SettledColor[Case.CellX][Case.CellY] = 255;
        S.CursorX = Case.CursorX;
        S.CursorY = Case.CursorY;
        HoldAll(Case.Keys);
        Tick();
        EXPECT_EQ(S.Pixels[Case.CellX][Case.CellY], Case.After);
        Form1->NewGame1Click();
        Form1->Timer1->SetEnabled(false);
    }
}

TEST_F(GameTick, ErasingReleasesTheSnowAboveTheCell)
{
    TSnowScreen& S = Screen(1);
    // Settled snow resting on a line cell: erasing the line lets it fall again.
    S.SetPixel(40, 100, TPixelType::surface, 0);
    S.SetPixel(40, 99, TPixelType::snow, 255);
    S.SettledColor[40][99] = 255;
    S.CursorX = 40;
    S.CursorY = 100;
    Hold({P1Erase});
    Tick();
    EXPECT_EQ(S.SettledColor[40][99], 0);
    EXPECT_EQ(S.Pixels[40][100], TPixelType::space);
    Hold({});
    Tick();
    EXPECT_EQ(S.Pixels[40][99], TPixelType::space) << "the released flake falls";
}

TEST_F(GameTick, SabotageActsOnThePlayfieldUnderTheCursor)
{
    struct TCase {
        bool Sabotage;
        int Player;
        int CursorX;
        int TargetPlayer;   // 0: nowhere
        int CellX;
    };
    const TCase Cases[] = {
        {true, 1, 200, 2, 40}, {false, 1, 200, 0, 0}, {true, 2, 40, 1, 40}, {false, 2, 40, 0, 0},
        {true, 1, 160, 0, 0},   // the right playfield's own wall column
        {false, 2, 200, 2, 40},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "sabotage " << Case.Sabotage << " player " << Case.Player << " at "
                                        << Case.CursorX);
        Form1->NewGame1Click();
        Form1->Timer1->SetEnabled(false);
        Form1->Sabotage = Case.Sabotage;
        Screen(2).Elevation = 5;
        Screen(Case.Player).CursorX = Case.CursorX;
        Screen(Case.Player).CursorY = 50;
        Hold({Case.Player == 1 ? P1Draw : P2Draw});
        Tick();
        for (int Target = 1; Target <= 2; ++Target) {
            int Lines = 0;
            for (int X = 1; X < 159; ++X)
                for (int Y = 1; Y < 199; ++Y)
                    Lines += Screen(Target).Pixels[X][Y] == TPixelType::surface ? 1 : 0;
            EXPECT_EQ(Lines, Target == Case.TargetPlayer ? 1 : 0) << "playfield " << Target;
        }
        if (Case.TargetPlayer != 0) {
            // At world row CursorY + that playfield's elevation.
            const int Row = 50 + Screen(Case.TargetPlayer).Elevation;
            EXPECT_EQ(Screen(Case.TargetPlayer).Pixels[Case.CellX][Row], TPixelType::surface);
        }
    }
}

TEST_F(GameTick, FallenSnowRaisesTheOpponentsViewAndTheCursorsOverIt)
{
    struct TCase {
        const char* Name;
        int Scorer;
        int Cursor1X, Cursor2X;
        int Expect1Y, Expect2Y;   // after the tick, both starting at row 50
    };
    const TCase Cases[] = {
        {"player 1 scores, cursors at home", 1, 80, 240, 50, 49},
        {"player 1 scores, both cursors over the right view", 1, 160, 200, 49, 49},
        {"player 2 scores, cursors at home", 2, 80, 240, 49, 50},
        {"player 2 scores, both cursors over the left view", 2, 100, 159, 49, 49},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Form1->NewGame1Click();
        Form1->Timer1->SetEnabled(false);
        Screen(1).CursorX = Case.Cursor1X;
        Screen(2).CursorX = Case.Cursor2X;
        // Counted beyond the rate by more than one: still one row.
        Screen(Case.Scorer).FallenCount = Form1->ElevationRate + 3;
        Hold({});
        Tick();
        const int Opponent = 3 - Case.Scorer;
        EXPECT_EQ(Screen(Opponent).Elevation, 1);
        EXPECT_EQ(Screen(Case.Scorer).Elevation, 0);
        EXPECT_EQ(Screen(Case.Scorer).FallenCount, 0);
        EXPECT_EQ(Screen(1).CursorY, Case.Expect1Y);
        EXPECT_EQ(Screen(2).CursorY, Case.Expect2Y);
    }

    // At the rate itself nothing moves: the count must exceed it.
    Form1->NewGame1Click();
    Form1->Timer1->SetEnabled(false);
    Screen(1).FallenCount = Form1->ElevationRate;
    Tick();
    EXPECT_EQ(Screen(2).Elevation, 0);
}

TEST_F(GameTick, PlayerOnesCursorIsClampedOnlyAtItsOwnStep)
{
    Screen(1).CursorY = 0;
    Screen(2).FallenCount = Form1->ElevationRate + 1;
    Tick();
    EXPECT_EQ(Screen(1).CursorY, -1) << "moved by player 2's rule after its own clamp";
    Tick();
    EXPECT_EQ(Screen(1).CursorY, 0);
}

TEST_F(GameTick, MatchEndsWithTheRightResult)
{
    struct TCase {
        const char* Name;
        bool BlockLeft, BlockRight;
        const char* Result;
    };
    const TCase Cases[] = {
        {"both blocked", true, true, "Draw"},
        {"player 1 blocked", true, false, "Player 2 wins"},
        {"player 2 blocked", false, true, "Player 1 wins"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Form1->NewGame1Click();
        Hold({});
        if (Case.BlockLeft)
            Screen(1).SetPixel(30, 0, TPixelType::ice, 0);
        if (Case.BlockRight)
            Screen(2).SetPixel(30, 0, TPixelType::ice, 0);
        Tick();
        EXPECT_FALSE(Form1->Timer1->Enabled());
        ASSERT_TRUE(Form1->Label1->isVisible());
        EXPECT_EQ(Form1->Label1->text().toStdString(), Case.Result);
        EXPECT_EQ(Form1->Label1->x(), (Form1->ClientWidth() - Form1->Label1->width()) / 2);
        EXPECT_EQ(Form1->Label1->y(), Form1->ClientHeight() / 2);
    }
    // An unblocked tick changes nothing.
    Form1->NewGame1Click();
    Tick();
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_FALSE(Form1->Label1->isVisible());
}

TEST_F(GameTick, PlayerOnesElevationDecidesPlayerTwosLossInTheSameTick)
{
    // World row 1 holds ice on both sides; raising a view by one row brings it to the top.
    Screen(1).SetPixel(30, 1, TPixelType::ice, 0);
    Screen(2).SetPixel(30, 1, TPixelType::ice, 0);
    Screen(1).FallenCount = Form1->ElevationRate + 1;
    Tick();
    ASSERT_TRUE(Form1->Label1->isVisible());
    EXPECT_EQ(Form1->Label1->text(), QStringLiteral("Player 1 wins"));

    Form1->NewGame1Click();
    Form1->Timer1->SetEnabled(false);
    Screen(1).SetPixel(30, 1, TPixelType::ice, 0);
    Screen(2).FallenCount = Form1->ElevationRate + 1;
    Tick();
    EXPECT_FALSE(Form1->Label1->isVisible()) << "player 1's view rose after its loss test";
    Tick();
    ASSERT_TRUE(Form1->Label1->isVisible());
    EXPECT_EQ(Form1->Label1->text(), QStringLiteral("Player 2 wins"));
}

TEST_F(GameTick, NewFlakesAreWhiteWithoutMultiColour)
{
    Tick(10);
    int Flakes = 0;
    for (int P = 1; P <= 2; ++P)
        for (int I = 0; I < Screen(P).FlakeCount; ++I, ++Flakes)
            EXPECT_EQ(Screen(P).Flakes[I].Color, 255);
    EXPECT_EQ(Flakes, 20);
    EXPECT_EQ(Form1->Hue, 255.0f);
}

TEST_F(GameTick, NewFlakesEnterTheTopViewRowAwayFromTheWalls)
{
    // Each tick asks player 1's column, then player 2's: 1 + a number in 0..157.
    TScriptedRandom Columns({0, 157});
    TRandomGuard Guard(Columns);
    Screen(2).Elevation = 7;
    Form1->Sabotage = false;
    for (int P = 1; P <= 2; ++P) {   // something under each new flake, so that neither moves
        Screen(P).SetPixel(1, static_cast<std::int16_t>(Screen(P).Elevation + 1), TPixelType::ice, 0);
        Screen(P).SetPixel(158, static_cast<std::int16_t>(Screen(P).Elevation + 1), TPixelType::ice, 0);
        Screen(P).SetPixel(2, static_cast<std::int16_t>(Screen(P).Elevation), TPixelType::surface, 0);
        Screen(P).SetPixel(157, static_cast<std::int16_t>(Screen(P).Elevation), TPixelType::surface, 0);
    }
    Tick();
    ASSERT_GE(Columns.Asked.size(), 2u);
    EXPECT_EQ(Columns.Asked[0], 158);
    EXPECT_EQ(Screen(1).Pixels[1][0], TPixelType::snow);
    EXPECT_EQ(Screen(2).Pixels[158][7], TPixelType::snow);
}

TEST_F(GameTick, MultiColouredFlakesCycleThroughTheRainbow)
{
    Form1->MultiColor = true;
    Form1->Hue = 128.0f;
    Tick();
    // The first flake of a match has index 128 (both players' flakes share it).
    for (int P = 1; P <= 2; ++P)
        EXPECT_EQ(Screen(P).Flakes[Screen(P).FlakeCount - 1].Color, 128);

    std::vector<int> Restarts;
    std::set<int> Seen;
    for (int T = 2; T <= 8000; ++T) {
        Tick();
        if (Form1->Hue == 1.0f)
            Restarts.push_back(T);
        const int Index = static_cast<int>(std::nearbyint(Form1->Hue));
        ASSERT_GE(Index, 1);
        ASSERT_LE(Index, 254);
        Seen.insert(Index);
        if (Form1->Label1->isVisible()) {   // a long run may fill the playfields: keep going
            const float Hue = Form1->Hue;
            Form1->NewGame1Click();
            Form1->Timer1->SetEnabled(false);
            Form1->Hue = Hue;
        }
    }
    ASSERT_GE(Restarts.size(), 2u);
    EXPECT_EQ(Restarts[1] - Restarts[0], 3375) << "one whole cycle";
    EXPECT_EQ(Seen.size(), 254u);
}
