// The File menu's computer items: they put the computer in a player's place at once, and the
// choice is kept in the settings file as ComputerPlayer.
#include <QAction>
#include <QMenu>

#include "GuiSupport.h"

namespace {

class ComputerMenu : public TGameTest {
protected:
    int Sides() const { return (Form1->Computers.Plays(1) ? 1 : 0) + (Form1->Computers.Plays(2) ? 2 : 0); }
    int Checked() const
    {
        return (Form1->ComputerPlayer1->isChecked() ? 1 : 0) + (Form1->ComputerPlayer2->isChecked() ? 2 : 0);
    }
};

} // namespace

TEST_F(ComputerMenu, AnItemTakesOverItsSideAtOnceAndGivesItBack)
{
    Start("NumSurfaces=0");
    for (const QAction* Item : {Form1->ComputerPlayer1, Form1->ComputerPlayer2}) {
        EXPECT_TRUE(Item->isCheckable());
        EXPECT_FALSE(Item->isChecked());
        EXPECT_TRUE(Form1->File1->actions().contains(Item));
    }
    EXPECT_EQ(Sides(), 0);

    // In the middle of a match, with player 2's up key held: the computer goes its own way,
    // down towards its guiding lines, and player 1 stays at the keys.
    Tick(5);
    Hold({Form1->Settings().Keys[2][ActionUp]});
    Form1->ComputerPlayer2->trigger();
    EXPECT_TRUE(Form1->ComputerPlayer2->isChecked());
    EXPECT_EQ(Sides(), 2);
    Tick(10);
    EXPECT_GT(Screen(2).CursorY, 50);
    EXPECT_EQ(Screen(1).CursorY, 50);

    // Off again: the held key steers player 2 up.
    Form1->ComputerPlayer2->trigger();
    EXPECT_EQ(Sides(), 0);
    const std::int32_t Before = Screen(2).CursorY;
    Tick(3);
    EXPECT_LT(Screen(2).CursorY, Before);
}

TEST_F(ComputerMenu, TheChoiceIsKeptAcrossARestart)
{
    Start();
    Form1->ComputerPlayer1->trigger();
    Form1->ComputerPlayer2->trigger();
    EXPECT_TRUE(ReadSettingsFile().endsWith(QStringLiteral("P2_ERASE=17\nComputerPlayer=3\nShowScore=1\n")))
        << ReadSettingsFile().toStdString();

    Windows.reset();
    StartGame();
    EXPECT_EQ(Sides(), 3);
    EXPECT_EQ(Checked(), 3);

    Form1->ComputerPlayer1->trigger();
    Windows.reset();
    StartGame();
    EXPECT_EQ(Sides(), 2);
    EXPECT_EQ(Checked(), 2);
}

TEST_F(ComputerMenu, TheStoredValueIsReadByTheRulesOfTheOtherKeys)
{
    struct TCase {
        const char* Lines;
        int Sides;
    };
    const TCase Cases[] = {
        {"", 0},
        {"ComputerPlayer=1", 1},
        {"ComputerPlayer=2", 2},
        {"computerplayer = 3", 3},
        {"ComputerPlayer=0x2", 2},
        {"ComputerPlayer=$1", 1},
        {"ComputerPlayer=0", 0},
        {"ComputerPlayer=4", 0},
        {"ComputerPlayer=5", 0},
        {"ComputerPlayer=7", 0},
        {"ComputerPlayer=-1", 0},
        {"ComputerPlayer=both", 0},
        {"ComputerPlayer=", 0},
        {"ComputerPlayer=4294967298", 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Lines);
        Windows.reset();
        Start(Case.Lines);
        EXPECT_EQ(Sides(), Case.Sides);
        EXPECT_EQ(Checked(), Case.Sides);
    }
}
