// The score beside the menus: each player's points towards moving the opponent's view, the
// matches won since the start, and View > Show Score, kept in the settings file.
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QTest>

#include "GuiSupport.h"
#include "desktop/window/ScoreBar.h"

namespace {

class Score : public TGameTest {
protected:
    // Ends the match with Loser's top row blocked.
    void EndMatch(int Loser)
    {
        Screen(Loser).SetPixel(20, 0, TPixelType::ground, 0);
        Screen(Loser).SetPixel(21, 0, TPixelType::ground, 0);
        Tick();
        ASSERT_TRUE(Form1->Label1->isVisible());
        Form1->NewGame1Click();
    }
};

} // namespace

TEST_F(Score, ShowsThePointsTowardsTheNextRowAndTheMatchesWon)
{
    Start("NumSurfaces=0\n");
    ASSERT_EQ(Form1->MainMenu1->cornerWidget(Qt::TopRightCorner), Form1->ScoreBar);
    EXPECT_TRUE(Form1->ScoreBar->isVisible()) << "shown by default";
    EXPECT_EQ(Form1->ScoreBar->Text(), QStringLiteral("0/80     0 : 0     0/80"));

    Screen(1).FallenCount = 11;
    Screen(2).FallenCount = 34;
    Tick();
    const QString Text = Form1->ScoreBar->Text();
    EXPECT_TRUE(Text.startsWith(QStringLiteral("11/80")) || Text.startsWith(QStringLiteral("12/80"))) << Text.toStdString();
    EXPECT_TRUE(Text.endsWith(QStringLiteral("34/80")) || Text.endsWith(QStringLiteral("35/80"))) << Text.toStdString();

    // A change of the rate shows at the next tick.
    ChangeSettings([](TSettings& S) { S.Setup.Rules.ElevationRate = 120; });
    Tick();
    EXPECT_TRUE(Form1->ScoreBar->Text().contains(QStringLiteral("/120"))) << Form1->ScoreBar->Text().toStdString();

    EndMatch(2);
    EndMatch(2);
    EndMatch(1);
    Screen(1).SetPixel(20, 0, TPixelType::ground, 0);   // a draw counts for nobody
    Screen(2).SetPixel(20, 0, TPixelType::ground, 0);
    Screen(1).SetPixel(21, 0, TPixelType::ground, 0);
    Screen(2).SetPixel(21, 0, TPixelType::ground, 0);
    Tick();
    EXPECT_EQ(Form1->Label1->text(), QStringLiteral("Draw"));
    EXPECT_TRUE(Form1->ScoreBar->Text().contains(QStringLiteral("     2 : 1     "))) << Form1->ScoreBar->Text().toStdString();
    Form1->NewGame1Click();
    EXPECT_EQ(Form1->ScoreBar->Text(), QStringLiteral("0/120     2 : 1     0/120")) << "a new match starts from no points";

    // The score sits in the menu bar, beside the menus, never over the picture.
    const QRect Bar = Form1->ScoreBar->geometry();
    EXPECT_GE(Bar.width(), Form1->ScoreBar->sizeHint().width());
    EXPECT_LE(Form1->ScoreBar->mapTo(Form1, QPoint(0, Bar.height())).y(), Form1->View->mapTo(Form1, QPoint(0, 0)).y());
}

TEST_F(Score, ShowScoreHidesItAndTheChoiceIsKept)
{
    Start();
    EXPECT_TRUE(Form1->ShowScore1->isCheckable());
    EXPECT_TRUE(Form1->ShowScore1->isChecked());
    Form1->ShowScore1->trigger();
    EXPECT_FALSE(Form1->ScoreBar->isVisible());
    EXPECT_TRUE(ReadSettingsFile().endsWith(QStringLiteral("ComputerPlayer=0\nComputerLevel=1\nShowScore=0\n"))) << ReadSettingsFile().toStdString();

    Windows.reset();
    SeededGuard.reset();
    StartGame();
    EXPECT_FALSE(Form1->ShowScore1->isChecked());
    EXPECT_FALSE(Form1->ScoreBar->isVisible());
    Form1->ShowScore1->trigger();
    EXPECT_TRUE(Form1->ScoreBar->isVisible());

    // Older files, and anything but 0, show it.
    for (const char* Line : {"", "ShowScore=1", "ShowScore=2", "ShowScore=yes", "ShowScore="}) {
        SCOPED_TRACE(Line);
        Windows.reset();
        SeededGuard.reset();
        Start(std::string(Line) + "\n");
        EXPECT_TRUE(Form1->ShowScore1->isChecked());
        EXPECT_TRUE(Form1->ScoreBar->isVisible());
    }
}

// However many digits the score grows to, it keeps its place and its width in the menu bar (no
// new layout of the bar while a match runs), and the largest score fits it.
TEST_F(Score, KeepsItsPlaceAsItsDigitsGrow)
{
    Start("NumSurfaces=0\n");
    const QRect Place = Form1->ScoreBar->geometry();
    int HiddenOrShown = 0;
    struct TVisibilitySpy : QObject {
        int* Count;
        bool eventFilter(QObject*, QEvent* Event) override
        {
            *Count += Event->type() == QEvent::Hide || Event->type() == QEvent::Show ? 1 : 0;
            return false;
        }
    } Spy;
    Spy.Count = &HiddenOrShown;
    Form1->ScoreBar->installEventFilter(&Spy);
    ChangeSettings([](TSettings& S) { S.Setup.Rules.ElevationRate = 32767; });
    for (const std::int32_t Points : {9, 10, 999, 1000, 32767}) {
        SCOPED_TRACE(Points);
        Screen(1).FallenCount = Points;
        Screen(2).FallenCount = Points;
        Tick();
        QApplication::processEvents();
        EXPECT_EQ(Form1->ScoreBar->geometry(), Place);
    }
    for (int Match = 0; Match < 9999; ++Match) {
        Form1->ScoreBar->RecordResult(TMatchResult::Player1Wins);
        Form1->ScoreBar->RecordResult(TMatchResult::Player2Wins);
    }
    QApplication::processEvents();
    Form1->ScoreBar->removeEventFilter(&Spy);
    EXPECT_EQ(Form1->ScoreBar->geometry(), Place);
    EXPECT_EQ(HiddenOrShown, 0);
    const QString Largest = Form1->ScoreBar->Text();
    EXPECT_TRUE(Largest.startsWith(QStringLiteral("32767/32767     9999 : 9999     "))) << Largest.toStdString();
    EXPECT_LE(QFontMetrics(Form1->ScoreBar->font()).horizontalAdvance(Largest), Place.width());
}
