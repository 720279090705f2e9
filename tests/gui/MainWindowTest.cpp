// The main window at start-up, its menus, the About box, and setting up a match.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "desktop/dialogs/AboutUnit.h"
#include "GuiSupport.h"
#include "TestSupport.h"
#include "desktop/window/Timer.h"

namespace {

// Runs the real windows through Form1, Form2 and Screen(P), calling their click handlers and timer
// tick directly and then reading widgets, cells and rendered pixels. The first test builds the
// windows itself to see them untouched; the others get a running match from StartGame or Start,
// which can also take settings lines. A settings change is followed by NewGame1Click before the
// playfield is checked, because the lines are laid when a match is set up. Tests that depend on
// random numbers swap the generator inside Form1->Match for a scripted one, for the length of a
// block.
class MainWindow : public TGameTest {};

// A separator becomes "-", so comparing the list checks the grouping and order of the items as
// well as their texts.
QStringList Captions(const QMenu* Menu)
{
    QStringList Texts;
    for (const QAction* Action : Menu->actions())
        Texts << (Action->isSeparator() ? QStringLiteral("-") : Action->text());
    return Texts;
}

// Compares the cells alone: cursors and flake counts may differ between two screens that count as
// the same.
bool SameCells(const TSnowScreen& A, const TSnowScreen& B)
{
    for (int X = 0; X < TSnowScreen::GridWidth; ++X)
        for (int Y = 0; Y < TSnowScreen::GridHeight; ++Y)
            if (A.Pixels[X][Y] != B.Pixels[X][Y])
                return false;
    return true;
}

} // namespace

TEST_F(MainWindow, StartsWithARunningMatchAtScaleTwo)
{
    // Must come before the windows are built, so that a configuration path looked up through this
    // variable during construction already lies under Config.
    qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
    Windows = std::make_unique<TGameWindows>();
    SeededGuard.Use(Seeded);
    EXPECT_TRUE(Form1->Timer1->Enabled()) << "the first match starts at once";
    EXPECT_EQ(Form1->Timer1->Interval(), 30u);
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));

    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Frostvel"));
    // Two playfields of 160 columns side by side, at two pixels a cell: 2 * 160 * 2 = 640.
    EXPECT_EQ(Form1->ClientWidth(), 640);
    EXPECT_EQ(Form1->ClientHeight(), 436);
    EXPECT_FALSE(Form1->Label1->isVisible());
    for (int P = 1; P <= 2; ++P) {
        // CursorX counts across both views, so player 1 starts at 80 and player 2 at 240, which is
        // column 80 of the second view.
        EXPECT_EQ(Screen(P).CursorX, 80 + 160 * (P - 1));
        EXPECT_EQ(Screen(P).CursorY, 50);
    }

    const QList<QAction*> Menus = Form1->MainMenu1->actions();
    ASSERT_EQ(Menus.size(), 3);
    EXPECT_EQ(Menus[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(Menus[1]->text(), QStringLiteral("&View"));
    EXPECT_EQ(Menus[2]->text(), QStringLiteral("&Help"));
    EXPECT_EQ(Captions(Form1->File1),
              (QStringList{QStringLiteral("New Game"), QStringLiteral("Options"), QStringLiteral("Pause"),
                           QStringLiteral("Computer Plays Player 1"), QStringLiteral("Computer Plays Player 2"),
                          QStringLiteral("Computer Level"),
                           QStringLiteral("-"), QStringLiteral("Watch Last Match"), QStringLiteral("Watch Replay..."),
                           QStringLiteral("Save Replay As..."), QStringLiteral("-"), QStringLiteral("Play Over Network..."),
                           QStringLiteral("-"), QStringLiteral("Exit")}));
    EXPECT_EQ(Captions(Form1->View1), (QStringList{QStringLiteral("Show Score"), QStringLiteral("Full Screen")}));
    EXPECT_EQ(Captions(Form1->Help1), (QStringList{QStringLiteral("How to Play"), QStringLiteral("About")}));
    // The items show their keys; Ctrl+N and Ctrl+Q are player 2's with the standard keys.
    EXPECT_EQ(Form1->NewGame1->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_F2)});
    EXPECT_EQ(Form1->Pause1->shortcut(), QKeySequence(Qt::Key_Pause));
    EXPECT_EQ(Form1->FullScreen1->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_EQ(Form1->HowToPlay1->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(Form1->Exit1->shortcuts().isEmpty());
}

TEST_F(MainWindow, AboutBoxShowsTheGameAndItsVersion)
{
    StartGame();
    EXPECT_EQ(Form2->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(Form2->size(), QSize(194, 176));
    EXPECT_EQ(Form2->Label1->text(), QStringLiteral("Frostvel"));
    EXPECT_EQ(Form2->Label5->text(), QStringLiteral("Version 3.1"));
    EXPECT_EQ(Form2->Label3->text(), QStringLiteral("12 / 7 / 2008"));
    EXPECT_FALSE(Form2->Label2->text().isEmpty());
    EXPECT_TRUE(Form2->Label4->text().contains(QStringLiteral("MIT")));
    EXPECT_EQ(Form2->BitBtn1->text(), QStringLiteral("OK"));
    // Top to bottom: title, version, first credit line, date, second credit line, OK.
    EXPECT_LT(Form2->Label1->y(), Form2->Label5->y());
    EXPECT_LT(Form2->Label5->y(), Form2->Label2->y());
    EXPECT_LT(Form2->Label2->y(), Form2->Label3->y());
    EXPECT_LT(Form2->Label3->y(), Form2->Label4->y());
    EXPECT_LT(Form2->Label4->y(), Form2->BitBtn1->y());
    for (const QLabel* Line : {Form2->Label1, Form2->Label2, Form2->Label3, Form2->Label4, Form2->Label5})
        EXPECT_GE(Line->width(), Line->sizeHint().width()) << Line->text().toStdString() << " is cut off";

    // The box is modal; OK ends it. The button has its glyph by the time the box is shown.
    bool Glyph = false;
    // Queued before the box opens because About1Click returns only once the modal box is closed.
    // The box's own event loop runs the lambda; without it nothing would press OK and the test
    // would hang.
    QTimer::singleShot(0, Form2->BitBtn1, [&Glyph] {
        Glyph = !Form2->BitBtn1->icon().isNull();
        Form2->BitBtn1->click();
    });
    Form1->About1Click();
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(Glyph);
}

TEST_F(MainWindow, NewGameHidesTheResultAndRestartsTheTimer)
{
    Start("NumSurfaces=0\n");
    // Two blocked cells: the tick's new flake may land on one of them, and it replaces what it lands on.
    Screen(2).SetPixel(20, 0, TPixelType::ground, 0);
    Screen(2).SetPixel(21, 0, TPixelType::ground, 0);
    // One tick is enough to end the match, since ground in the top row blocks player 2's side. The
    // two assertions after it make sure there is a finished match for New Game to clear.
    Form1->Timer1Timer();
    ASSERT_TRUE(Form1->Label1->isVisible());
    ASSERT_FALSE(Form1->Timer1->Enabled());

    Form1->NewGame1Click();
    EXPECT_FALSE(Form1->Label1->isVisible());
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_EQ(Screen(2).Pixels[20][0], TPixelType::space);
    EXPECT_EQ(Screen(2).Pixels[21][0], TPixelType::space);
    EXPECT_EQ(Screen(1).FlakeCount, 0);
    EXPECT_EQ(Form1->Hue, 128.0f);
}

TEST_F(MainWindow, NewGameDrawsTheFrameAndTheSameRandomLinesOnBothSides)
{
    StartGame();
    ChangeSettings([](TSettings& S) { S.Setup.Rules.NumSurfaces = 0; });
    {
        // Declared before the guard, so it is destroyed after it and the match never points at a
        // dead generator.
        TScriptedRandom Nothing({});
        TRandomGuard Guard(Form1->Match.Random, Nothing);
        Form1->NewGame1Click();
        EXPECT_EQ(Nothing.Used(), 0u) << "no lines, no random numbers";
    }
    EXPECT_TRUE(SameCells(Screen(1), Screen(2)));
    for (int Y = 0; Y < TSnowScreen::GridHeight; ++Y) {
        EXPECT_EQ(Screen(1).Pixels[0][Y], TPixelType::ground);
        EXPECT_EQ(Screen(1).Pixels[159][Y], TPixelType::ground);
    }
    for (int X = 1; X < 159; ++X) {
        // The floor is two rows with a gap that narrows downwards: columns 79 to 82 are open in
        // row 199, only 80 and 81 in row 200.
        EXPECT_EQ(Screen(1).Pixels[X][199], (X >= 79 && X <= 82) ? TPixelType::space : TPixelType::ground) << X;
        EXPECT_EQ(Screen(1).Pixels[X][200], (X == 80 || X == 81) ? TPixelType::space : TPixelType::ground) << X;
    }

    // 255 lines ask 1,020 numbers, x1, y1, x2, y2 each, and both playfields get every line.
    ChangeSettings([](TSettings& S) { S.Setup.Rules.NumSurfaces = 255; });
    std::vector<std::int32_t> Answers;
    for (int Line = 0; Line < 255; ++Line) {
        const std::int32_t Ends[] = {Line % 159, Line % 167, 158 - Line % 159, 166 - Line % 167};
        Answers.insert(Answers.end(), std::begin(Ends), std::end(Ends));
    }
    TScriptedRandom Lines(Answers);
    {
        TRandomGuard Guard(Form1->Match.Random, Lines);
        Form1->NewGame1Click();
    }
    ASSERT_EQ(Lines.Asked.size(), 1020u);
    for (std::size_t I = 0; I < Lines.Asked.size(); ++I)
        EXPECT_EQ(Lines.Asked[I], I % 2 == 0 ? 159 : 167) << "call " << I;
    EXPECT_TRUE(SameCells(Screen(1), Screen(2)));
    int LineCells = 0;
    for (int Y = 0; Y < TSnowScreen::GridHeight; ++Y) {
        // The largest x a line can get is 158, so column 159 is out of reach, while column 0 is
        // not.
        EXPECT_EQ(Screen(1).Pixels[159][Y], TPixelType::ground) << "the right wall stays whole, row " << Y;
        for (int X = 0; X < 159; ++X) {
            const bool Surface = Screen(1).Pixels[X][Y] == TPixelType::surface;
            LineCells += Surface ? 1 : 0;
            if (Surface) {
                // Line rows are drawn 30 lower than the numbers drawn: y from 0 to 166 lands in
                // rows 30 to 196.
                EXPECT_TRUE(Y >= 30 && Y <= 196) << "row " << Y;
            }
        }
    }
    EXPECT_GT(LineCells, 255);
    EXPECT_EQ(Screen(1).Pixels[0][30], TPixelType::surface) << "a line from column 0 replaces the wall cell";
}

TEST_F(MainWindow, CursorsAreDrawnOverWhicheverViewTheyAreOver)
{
    Start("NumSurfaces=0\n");
    // Column 200 of the whole view is column 40 of player 2's playfield.
    Screen(1).CursorX = 200;   // player 1 over player 2's view
    Screen(1).CursorY = 100;
    Screen(2).CursorX = 319;   // at the last column: the right arm is cut off
    Screen(2).CursorY = 0;     // and the upper one
    const QImage Shot = GrabView();
    const int Scale = Form1->Scale;
    // Samples the top left pixel of a cell and masks off the alpha byte, leaving plain RGB to
    // compare.
    const auto CellColour = [&](int X, int Y) { return Shot.pixel(X * Scale, Y * Scale) & 0xFFFFFF; };
    // The arms reach three cells from the centre: 200 - 3 = 197 to the left and 100 + 3 = 103
    // downwards.
    EXPECT_EQ(CellColour(197, 100), 0x00FF00u);
    EXPECT_EQ(CellColour(200, 103), 0x00FF00u);
    EXPECT_EQ(CellColour(200, 100), 0x000000u) << "the empty centre shows the cell";
    EXPECT_EQ(CellColour(316, 0), 0x00FF00u);
    EXPECT_EQ(CellColour(319, 3), 0x00FF00u);
    EXPECT_EQ(CellColour(319, 5), 0xFF0000u) << "the wall below the cross";
    // Diagonally next to the centre, so neither arm covers it.
    EXPECT_EQ(CellColour(318, 1), 0x000000u);
    EXPECT_EQ(CellColour(80, 50), 0x000000u) << "no cursor left at home";
}

TEST_F(MainWindow, ExitClosesTheWindow)
{
    StartGame();
    Form1->Exit1Click();
    // Form1 is still read after the exit, so closing has to hide the window without deleting it.
    EXPECT_FALSE(Form1->isVisible());
}
