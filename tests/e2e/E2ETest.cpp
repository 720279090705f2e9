// The real program under Xvfb: what a player sees, and what real key presses and window sizes do.
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "E2ESupport.h"

namespace {

constexpr int ViewColumns = 160;
constexpr int ViewRows = 218;

// Where a screenshot is kept for a person to look at: $FROSTVEL_SHOTS, or nowhere.
QString ShotPath(const char* Name)
{
    const QString Folder = qEnvironmentVariable("FROSTVEL_SHOTS");
    if (Folder.isEmpty())
        return {};
    QDir().mkpath(Folder);
    return Folder + QLatin1Char('/') + QLatin1String(Name) + QStringLiteral(".png");
}

// The colour of cell (X, Y) of half Half (0 left, 1 right) at the given scale: its top-left pixel.
QRgb Cell(const TPicture& Picture, int Half, int X, int Y, int Scale = 2)
{
    return Picture.At((Half * ViewColumns + X) * Scale, Y * Scale);
}

bool IsFrame(int X, int Y)
{
    if (X == 0 || X == ViewColumns - 1)
        return true;
    if (Y == 199)
        return X < 79 || X > 82;
    if (Y == 200)
        return X < 80 || X > 81;
    return false;
}

// The arms of a cross centred on (CX, CY), in cells.
bool IsCross(int X, int Y, int CX, int CY)
{
    const int DX = std::abs(X - CX);
    const int DY = std::abs(Y - CY);
    return (DX == 0 && DY >= 1 && DY <= 3) || (DY == 0 && DX >= 1 && DX <= 3);
}

// The centre of the lime cross in a half of the view, in that half's cells; (-1, -1) if none.
QPoint CrossCentre(const TPicture& Picture, int Half)
{
    int MinX = 1 << 30, MaxX = -1, MinY = 1 << 30, MaxY = -1;
    for (int Y = 0; Y < ViewRows; ++Y)
        for (int X = 0; X < ViewColumns; ++X)
            if (Cell(Picture, Half, X, Y) == Lime) {
                MinX = std::min(MinX, X);
                MaxX = std::max(MaxX, X);
                MinY = std::min(MinY, Y);
                MaxY = std::max(MaxY, Y);
            }
    if (MaxX < 0)
        return {-1, -1};
    return {(MinX + MaxX) / 2, (MinY + MaxY) / 2};
}

// The place of the cross of Half once it rests: no step for half a second, four steps' time of a
// held key at the slowest speed. A release that a loaded machine holds back lets it go on.
QPoint RestingPlace(TGameProcess& Frostvel, int Half)
{
    QPoint Last = CrossCentre(Frostvel.Grab(), Half);
    QElapsedTimer Still;
    Still.start();
    const bool Rests = WaitFor([&] {
        const QPoint Now = CrossCentre(Frostvel.Grab(), Half);
        if (Now != Last) {
            Last = Now;
            Still.restart();
        }
        return Still.elapsed() >= 500;
    }, 20000);
    EXPECT_TRUE(Rests) << "the cross keeps moving after the release";
    return Last;
}

// Presses Key until the cross of Half has left From, releases it, and gives the cross's place
// once it rests. The first step comes at once; whether a second one follows depends on how soon
// the release arrives, so callers ask for the direction only.
QPoint Press(TGameProcess& Frostvel, const QString& Key, int Half, QPoint From)
{
    EXPECT_TRUE(Frostvel.HoldUntil({Key}, [&](const TPicture& Picture) { return CrossCentre(Picture, Half) != From; }))
        << "the cross did not move";
    return RestingPlace(Frostvel, Half);
}

// Straight down from From, by whole steps of three cells, and stopped: a key that stuck would
// have carried the cross to the bottom of the view, far beyond what a late release can.
bool StepsDown(QPoint From, QPoint To)
{
    return To.x() == From.x() && To.y() > From.y() && (To.y() - From.y()) % 3 == 0 && To.y() < ViewRows * 2 / 3;
}

// Whether one of the game's menus is on the screen: a shown window of the game's class, not titled
// "Frostvel".
bool MenuShown(const TVirtualDisplay& Display)
{
    static const QRegularExpression MenuLine(QStringLiteral("^\\s*(0x[0-9a-f]+) \"frostvel\": \\(\"frostvel\""),
                                             QRegularExpression::MultilineOption);
    const QString Tree = Run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, Display.Environment());
    for (auto Match = MenuLine.globalMatch(Tree); Match.hasNext();) {
        const QString Id = Match.next().captured(1);
        if (Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Id}, Display.Environment()).contains(QStringLiteral("IsViewable")))
            return true;
    }
    return false;
}

class Game : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ready()) << "Xvfb did not start";
    }
    TVirtualDisplay Display;
};

} // namespace

TEST_F(Game, OpensWithTheFrameAndBothCursors)
{
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nNumSurfaces=0\n"));
    ASSERT_TRUE(Frostvel.Started());
    const TPicture Picture = Frostvel.Grab(ShotPath("start"));
    ASSERT_EQ(Picture.Width, 640);
    ASSERT_EQ(Picture.Height, 436);

    for (int Half = 0; Half < 2; ++Half) {
        for (int Y = 0; Y < ViewRows; ++Y) {
            for (int X = 0; X < ViewColumns; ++X) {
                const QRgb Colour = Cell(Picture, Half, X, Y);
                if (IsFrame(X, Y))
                    EXPECT_EQ(Colour, Red) << "half " << Half << " cell " << X << "," << Y;
                else if (IsCross(X, Y, 80, 50))
                    EXPECT_EQ(Colour, Lime) << "half " << Half << " cell " << X << "," << Y;
                else   // empty, or a falling flake
                    EXPECT_TRUE(Colour == Black || Colour == White)
                        << "half " << Half << " cell " << X << "," << Y << " is " << std::hex << Colour;
            }
        }
    }
    // Every cell is a 2 x 2 block.
    EXPECT_EQ(Picture.At(0, 0), Red);
    EXPECT_EQ(Picture.At(1, 1), Red);
    EXPECT_EQ(Picture.At(2, 2), Black);
}

TEST_F(Game, BothPlayfieldsGetTheSameRandomLines)
{
    TGameProcess Frostvel(Display);
    ASSERT_TRUE(Frostvel.Started());
    const TPicture Picture = Frostvel.Grab();
    int LineCells = 0;
    for (int Y = 0; Y < ViewRows; ++Y) {
        for (int X = 0; X < ViewColumns; ++X) {
            const bool LeftRed = Cell(Picture, 0, X, Y) == Red;
            EXPECT_EQ(LeftRed, Cell(Picture, 1, X, Y) == Red) << "cell " << X << "," << Y;
            if (LeftRed && !IsFrame(X, Y)) {
                ++LineCells;
                EXPECT_TRUE(Y >= 30 && Y <= 196) << "a random line in row " << Y;
            }
        }
    }
    EXPECT_GT(LineCells, 7);
}

TEST_F(Game, KeysSteerTheCursorsAndDraw)
{
    // What each step did is read off the first picture that shows it: a release that a loaded
    // machine holds back lets a cursor go on. The slowest speed leaves it the most room.
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nNumSurfaces=0\nGameSpeed=60\n"));
    ASSERT_TRUE(Frostvel.Started());

    // Player 1 draws (A) while moving right (V): one cell a step, a red line behind the cursor.
    // Draw goes down first, so that no coarse step of 3 cells skips a cell.
    TPicture Drawing;
    ASSERT_TRUE(Frostvel.HoldUntil({QStringLiteral("a"), QStringLiteral("v")}, [&](const TPicture& Shot) {
        Drawing = Shot;
        return CrossCentre(Shot, 0).x() >= 80 + 8;
    }));
    if (const QString Shot = ShotPath("drawn"); !Shot.isEmpty())
        Drawing.Shot.save(Shot);
    const QPoint End = CrossCentre(Drawing, 0);
    EXPECT_EQ(End.y(), 50);
    // A falling flake on the cursor's cell blocks drawing there, so a cell or two may stay snow.
    int Drawn = 0;
    for (int X = 80; X <= End.x() - 4; ++X) {
        const QRgb Colour = Cell(Drawing, 0, X, 50);
        EXPECT_TRUE(Colour == Red || Colour == White || Colour == Black) << "column " << X;
        Drawn += Colour == Red ? 1 : 0;
    }
    EXPECT_GE(Drawn, End.x() - 4 - 80 - 1) << "from 80 to " << End.x();

    // Player 1 down (C) and player 2 right (Right), held together until both have made two
    // coarse steps.
    const QPoint From = RestingPlace(Frostvel, 0);
    TPicture Steps;
    ASSERT_TRUE(Frostvel.HoldUntil({QStringLiteral("c"), QStringLiteral("Right")}, [&](const TPicture& Shot) {
        Steps = Shot;
        return CrossCentre(Shot, 0).y() >= From.y() + 6 && CrossCentre(Shot, 1).x() >= 80 + 6;
    }));
    const QPoint One = CrossCentre(Steps, 0);
    const QPoint Two = CrossCentre(Steps, 1);
    EXPECT_EQ(One.x(), From.x());
    EXPECT_EQ((One.y() - From.y()) % 3, 0) << "coarse steps of 3";
    EXPECT_EQ(Two.y(), 50);
    EXPECT_EQ((Two.x() - 80) % 3, 0);
    // Shift is player 2's draw key and is not held: nothing was drawn on its way.
    EXPECT_NE(Cell(Steps, 1, Two.x() - 5, Two.y()), Red);
}

TEST_F(Game, SnowPilesUpOnTheLedge)
{
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nNumSurfaces=0\nGameSpeed=5\n"));
    ASSERT_TRUE(Frostvel.Started());
    const auto Resting = [](const TPicture& Picture, int Half) {
        int Count = 0;
        for (int Y = 185; Y < 199; ++Y)
            for (int X = 1; X < ViewColumns - 1; ++X) {
                const QRgb Colour = Cell(Picture, Half, X, Y);
                Count += Colour == White || Colour == 0x0E99FF ? 1 : 0;
            }
        return Count;
    };
    TPicture Picture;
    EXPECT_TRUE(Frostvel.WaitFor([&](const TPicture& Shot) { return Resting(Shot, 0) > 50 && Resting(Shot, 1) > 50; },
                                 60000, &Picture))
        << "resting snow: " << Resting(Picture, 0) << " and " << Resting(Picture, 1);
    Frostvel.Grab(ShotPath("snow"));
}

TEST_F(Game, ResizingScalesThePictureAndATinyWindowShowsNone)
{
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nNumSurfaces=0\n"));
    ASSERT_TRUE(Frostvel.Started());

    Frostvel.SetClientSize(960, 654);
    TPicture Picture;
    ASSERT_TRUE(Frostvel.WaitFor([](const TPicture& Shot) { return Shot.At(2, 300) == Red; }, 10000, &Picture))
        << "no picture at scale 3";
    Frostvel.Grab(ShotPath("scale3"));
    ASSERT_EQ(Picture.Width, 960);
    ASSERT_EQ(Picture.Height, 654);
    for (int Half = 0; Half < 2; ++Half) {
        const int Left = Half * 480;
        for (int D = 0; D < 3; ++D) {
            EXPECT_EQ(Picture.At(Left + D, 100 * 3), Red);                 // the left wall, 3 pixels wide
            EXPECT_EQ(Picture.At(Left + 479 - D, 100 * 3), Red);           // the right wall
            EXPECT_EQ(Picture.At(Left + 30, 199 * 3 + D), Red);            // the ledge, rows 199 and 200
            EXPECT_EQ(Picture.At(Left + 30, 200 * 3 + D), Red);
        }
        EXPECT_NE(Picture.At(Left + 3, 100 * 3), Red);
        EXPECT_NE(Picture.At(Left + 30, 201 * 3), Red);
        EXPECT_EQ(Picture.At(Left + (80 - 3) * 3, 50 * 3), Lime);          // the cross, 3 pixels a cell
        EXPECT_EQ(Picture.At(Left + (80 + 3) * 3 + 2, 50 * 3 + 2), Lime);
    }

    Frostvel.SetClientSize(300, 200);
    // Nothing but the button face: no cell at all.
    const auto Plain = [](const TPicture& Shot) {
        const QRgb Face = Shot.At(0, 0);
        for (int Y = 0; Y < Shot.Height; Y += 3)
            for (int X = 0; X < Shot.Width; X += 3)
                if (Shot.At(X, Y) != Face)
                    return false;
        return Face != Red && Face != Black;
    };
    EXPECT_TRUE(Frostvel.WaitFor(Plain, 10000, &Picture));
    Frostvel.Grab(ShotPath("tiny"));
    const QRgb Face = Picture.At(0, 0);

    // Large enough again: the picture comes back at scale 1, centred.
    Frostvel.SetClientSize(330, 228);
    EXPECT_TRUE(Frostvel.WaitFor([](const TPicture& Shot) { return Shot.At(5, 5) == Red; }, 10000, &Picture));
    EXPECT_EQ(Picture.At(4, 5), Face);
}

TEST_F(Game, AFastMatchEndsWithAResult)
{
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nGameSpeed=1\nElevationRate=1\n"));
    ASSERT_TRUE(Frostvel.Started());
    const auto Shown = [](const TPicture& Picture) {
        for (int Y = Picture.Height / 2; Y < Picture.Height / 2 + 40; ++Y)
            for (int X = 0; X < Picture.Width; ++X)
                if (Picture.At(X, Y) == Yellow)
                    return true;
        return false;
    };
    EXPECT_TRUE(Frostvel.WaitFor(Shown, 90000)) << "no result";
    Frostvel.Grab(ShotPath("result"));
}

TEST_F(Game, ASettingsFileOfRubbishGivesTheDefaultGame)
{
    // Rubbish everywhere but in the speed, which is slow so that a press makes few steps.
    TGameProcess Frostvel(Display, QStringLiteral("\x01\x02\x7f garbage\n[Frostvel.Settings\n[Frostvel.Settings]\n"
                                                  "GameSpeed=60\nElevationRate==\nNumSurfaces=0x\nSabotage\n"
                                                  "P1_UP=$\nP1_DOWN=99999999999999\n=7\n[[]]\n"));
    ASSERT_TRUE(Frostvel.Started());
    TPicture Picture = Frostvel.Grab();
    EXPECT_EQ(CrossCentre(Picture, 0), QPoint(80, 50));
    EXPECT_EQ(CrossCentre(Picture, 1), QPoint(80, 50));
    int LineCells = 0;
    for (int Y = 30; Y <= 196; ++Y)
        for (int X = 1; X < ViewColumns - 1; ++X)
            LineCells += Cell(Picture, 0, X, Y) == Red ? 1 : 0;
    EXPECT_GT(LineCells, 7) << "the seven random lines of the default game";

    // Player 1's keys are still the defaults: C moves down.
    const QPoint Moved = Press(Frostvel, QStringLiteral("c"), 0, QPoint(80, 50));
    EXPECT_TRUE(StepsDown(QPoint(80, 50), Moved)) << Moved.x() << "," << Moved.y();
}

TEST_F(Game, AltTabAndCtrlStayPlayerKeys)
{
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nNumSurfaces=0\nGameSpeed=60\n"
                                                  "P2_DRAW=18\nP2_ERASE=9\n"));
    ASSERT_TRUE(Frostvel.Started());
    // Alt alone would put a menu bar into keyboard navigation, and Down would then open "File".
    for (const char* Key : {"alt", "ctrl", "Tab"})
        Frostvel.Xdotool({QStringLiteral("key"), QLatin1String(Key)});
    const QPoint Moved = Press(Frostvel, QStringLiteral("Down"), 1, QPoint(80, 50));
    EXPECT_TRUE(StepsDown(QPoint(80, 50), Moved)) << Moved.x() << "," << Moved.y();
    const TPicture Picture = Frostvel.Grab(ShotPath("alt"));
    for (int Y = 2; Y < 60; Y += 4)
        for (int X = 10; X < 140; X += 4) {
            const QRgb Colour = Picture.At(X, Y);
            ASSERT_TRUE(Colour == Black || Colour == White) << "a menu over the view at " << X << "," << Y;
        }
}

TEST_F(Game, MultiColouredSnowFallsInRainbowColours)
{
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nMultiColor=1\nGameSpeed=8\n"));
    ASSERT_TRUE(Frostvel.Started());
    // A line drawn while moving left, for the snow to settle on.
    ASSERT_TRUE(Frostvel.HoldUntil({QStringLiteral("a"), QStringLiteral("x")},
                                   [](const TPicture& Picture) { return CrossCentre(Picture, 0).x() <= 80 - 20; }));
    const auto Coloured = [](const TPicture& Picture) {
        int Count = 0;
        for (int Y = 0; Y < Picture.Height; Y += 2)
            for (int X = 0; X < Picture.Width; X += 2) {
                const QRgb Colour = Picture.At(X, Y);
                if (Colour != Black && Colour != Red && Colour != Lime && Colour != White && Colour != 0x0E99FF)
                    ++Count;
            }
        return Count;
    };
    TPicture Picture;
    EXPECT_TRUE(Frostvel.WaitFor([&](const TPicture& Shot) { return Coloured(Shot) > 100; }, 60000, &Picture))
        << Coloured(Picture) << " coloured pixels";
    // The whole window, menu bar included: the picture of a match in progress.
    const QString Path = ShotPath("match");
    if (!Path.isEmpty())
        Picture.Shot.copy(Picture.Left, Picture.Top - Picture.MenuHeight, Picture.Width, Picture.Height + Picture.MenuHeight)
            .save(Path);
}

// Under a window manager, as a player has it: File opened with the mouse and closed with Esc
// leaves the keyboard with the players; V moves player 1 right and opens no View menu.
TEST_F(Game, AMenuClosedByEscGivesTheKeyboardBackToThePlayers)
{
    TWindowManager Manager(Display);
    if (!Manager.Installed())
        GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(Manager.Ready()) << "openbox did not start:\n" << Manager.Log().toStdString();
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nNumSurfaces=0\nGameSpeed=60\n"));
    ASSERT_TRUE(Frostvel.Started());
    Frostvel.Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), Frostvel.Window()});
    const TPicture Shown = Frostvel.Grab();
    const QPoint From = CrossCentre(Shown, 0);
    ASSERT_NE(From, QPoint(-1, -1));

    Frostvel.Xdotool({QStringLiteral("mousemove"), QString::number(Shown.ScreenX + 14),
                      QString::number(Shown.ScreenY - Shown.MenuHeight / 2), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(WaitFor([&] { return MenuShown(Display); }, 10000)) << "the click opened no menu";
    Frostvel.Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(WaitFor([&] { return !MenuShown(Display); }, 10000)) << "Esc left the menu open";

    EXPECT_TRUE(Frostvel.HoldUntil({QStringLiteral("v")}, [&](const TPicture& Picture) {
        return CrossCentre(Picture, 0).x() > From.x();
    }, 10000)) << "V did not move player 1";
    EXPECT_FALSE(MenuShown(Display)) << "V opened a menu";
    EXPECT_EQ(CrossCentre(Frostvel.Grab(), 0).y(), From.y());
}
