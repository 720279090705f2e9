// The real program under Xvfb: what a player sees, and what real key presses and window sizes do.
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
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

void Sleep(int Milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(Milliseconds));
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

// A short press: seen by one tick or two (one step), or by three when the key events arrive
// late (two steps).
void TapKey(TGameProcess& Frostvel, const QString& Key)
{
    Frostvel.KeyDown(Key);
    Sleep(45);
    Frostvel.KeyUp(Key);
    Sleep(150);
}

void ExpectStepsDown(QPoint Cross, QPoint From)
{
    EXPECT_EQ(Cross.x(), From.x());
    EXPECT_TRUE(Cross.y() == From.y() + 3 || Cross.y() == From.y() + 6) << "the cross is at row " << Cross.y();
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
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nNumSurfaces=0\nGameSpeed=30\n"));
    ASSERT_TRUE(Frostvel.Started());

    // Player 1 up (D) and player 2 left (Left), held together.
    Frostvel.KeyDown(QStringLiteral("d"));
    Frostvel.KeyDown(QStringLiteral("Left"));
    Sleep(250);
    Frostvel.KeyUp(QStringLiteral("d"));
    Frostvel.KeyUp(QStringLiteral("Left"));
    Sleep(200);
    TPicture Picture = Frostvel.Grab();
    const QPoint One = CrossCentre(Picture, 0);
    const QPoint Two = CrossCentre(Picture, 1);
    EXPECT_EQ(One.x(), 80);
    EXPECT_LE(One.y(), 50 - 6);
    EXPECT_EQ(Two.y(), 50);
    EXPECT_LE(Two.x(), 80 - 6);

    // Player 1 draws (A) while moving right (V): one cell a step, a red line behind the cursor.
    // Draw goes down first, so that no coarse step of 3 cells skips a cell.
    Frostvel.KeyDown(QStringLiteral("a"));
    Sleep(80);
    Frostvel.KeyDown(QStringLiteral("v"));
    Sleep(600);
    Frostvel.KeyUp(QStringLiteral("v"));
    Sleep(80);
    Frostvel.KeyUp(QStringLiteral("a"));
    Sleep(200);
    Picture = Frostvel.Grab(ShotPath("drawn"));
    const QPoint End = CrossCentre(Picture, 0);
    EXPECT_EQ(End.y(), One.y());
    ASSERT_GE(End.x(), One.x() + 8);
    // A falling flake on the cursor's cell blocks drawing there, so a cell or two may stay snow.
    int Drawn = 0;
    for (int X = One.x(); X <= End.x() - 4; ++X) {
        const QRgb Colour = Cell(Picture, 0, X, One.y());
        EXPECT_TRUE(Colour == Red || Colour == White || Colour == Black) << "column " << X;
        Drawn += Colour == Red ? 1 : 0;
    }
    EXPECT_GE(Drawn, End.x() - 4 - One.x() - 1);
    // Shift is player 2's draw key and is not held: nothing was drawn on the right.
    EXPECT_NE(Cell(Picture, 1, Two.x() - 5, Two.y()), Red);
}

TEST_F(Game, SnowPilesUpOnTheLedge)
{
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nNumSurfaces=0\nGameSpeed=5\n"));
    ASSERT_TRUE(Frostvel.Started());
    Sleep(4000);
    const TPicture Picture = Frostvel.Grab(ShotPath("snow"));
    for (int Half = 0; Half < 2; ++Half) {
        int Resting = 0;
        for (int Y = 185; Y < 199; ++Y)
            for (int X = 1; X < ViewColumns - 1; ++X) {
                const QRgb Colour = Cell(Picture, Half, X, Y);
                if (Colour == White || Colour == 0x0E99FF)
                    ++Resting;
            }
        EXPECT_GT(Resting, 50) << "half " << Half;
    }
}

TEST_F(Game, ResizingScalesThePictureAndATinyWindowShowsNone)
{
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nNumSurfaces=0\n"));
    ASSERT_TRUE(Frostvel.Started());

    Frostvel.SetClientSize(960, 654);
    TPicture Picture = Frostvel.Grab(ShotPath("scale3"));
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
    Picture = Frostvel.Grab(ShotPath("tiny"));
    ASSERT_EQ(Picture.Width, 300);
    const QRgb Face = Picture.At(0, 0);
    for (int Y = 0; Y < Picture.Height; Y += 3)
        for (int X = 0; X < Picture.Width; X += 3)
            ASSERT_EQ(Picture.At(X, Y), Face) << X << "," << Y;
    EXPECT_NE(Face, Red);
    EXPECT_NE(Face, Black);

    // Large enough again: the picture comes back at scale 1, centred.
    Frostvel.SetClientSize(330, 228);
    Picture = Frostvel.Grab();
    EXPECT_EQ(Picture.At(5, 5), Red);
    EXPECT_EQ(Picture.At(4, 5), Face);
}

TEST_F(Game, AFastMatchEndsWithAResult)
{
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nGameSpeed=1\nElevationRate=1\n"));
    ASSERT_TRUE(Frostvel.Started());
    QElapsedTimer Clock;
    Clock.start();
    bool Shown = false;
    while (!Shown && Clock.elapsed() < 90000) {
        Sleep(2000);
        const TPicture Picture = Frostvel.Grab(ShotPath("result"));
        for (int Y = Picture.Height / 2; Y < Picture.Height / 2 + 40 && !Shown; ++Y)
            for (int X = 0; X < Picture.Width && !Shown; ++X)
                Shown = Picture.At(X, Y) == Yellow;
    }
    EXPECT_TRUE(Shown) << "no result after " << Clock.elapsed() << " ms";
}

TEST_F(Game, ASettingsFileOfRubbishGivesTheDefaultGame)
{
    TGameProcess Frostvel(Display, QStringLiteral("\x01\x02\x7f garbage\n[Frostvel.Settings\n[Frostvel.Settings]\n"
                                                  "GameSpeed=fast\nElevationRate==\nNumSurfaces=0x\nSabotage\n"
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
    TapKey(Frostvel, QStringLiteral("c"));
    Picture = Frostvel.Grab();
    ExpectStepsDown(CrossCentre(Picture, 0), QPoint(80, 50));
}

TEST_F(Game, AltTabAndCtrlStayPlayerKeys)
{
    TGameProcess Frostvel(Display, QStringLiteral("[Frostvel.Settings]\nNumSurfaces=0\nP2_DRAW=18\nP2_ERASE=9\n"));
    ASSERT_TRUE(Frostvel.Started());
    // Alt alone would put a menu bar into keyboard navigation, and Down would then open "File".
    for (const char* Key : {"alt", "ctrl", "Tab"}) {
        Frostvel.KeyDown(QLatin1String(Key));
        Sleep(40);
        Frostvel.KeyUp(QLatin1String(Key));
    }
    TapKey(Frostvel, QStringLiteral("Down"));
    const TPicture Picture = Frostvel.Grab(ShotPath("alt"));
    ExpectStepsDown(CrossCentre(Picture, 1), QPoint(80, 50));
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
    Frostvel.KeyDown(QStringLiteral("a"));
    Sleep(60);
    Frostvel.KeyDown(QStringLiteral("x"));
    Sleep(700);
    Frostvel.KeyUp(QStringLiteral("x"));
    Frostvel.KeyUp(QStringLiteral("a"));
    Sleep(3500);
    const TPicture Picture = Frostvel.Grab();
    int Coloured = 0;
    for (int Y = 0; Y < Picture.Height; Y += 2)
        for (int X = 0; X < Picture.Width; X += 2) {
            const QRgb Colour = Picture.At(X, Y);
            if (Colour != Black && Colour != Red && Colour != Lime && Colour != White && Colour != 0x0E99FF)
                ++Coloured;
        }
    EXPECT_GT(Coloured, 100);
    // The whole window, menu bar included: the picture of a match in progress.
    const QString Path = ShotPath("match");
    if (!Path.isEmpty())
        Picture.Shot.copy(Picture.Left, Picture.Top - Picture.MenuHeight, Picture.Width, Picture.Height + Picture.MenuHeight)
            .save(Path);
}
