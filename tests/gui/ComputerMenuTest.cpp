// The File menu's computer items: they put the computer in a player's place at once, and the
// choice is kept in the settings file as ComputerPlayer; the level, chosen in Computer Level, is
// kept as ComputerLevel.
#include <QAction>
#include <QMenu>

#include "GuiSupport.h"

namespace {

class ComputerMenu : public TGameTest {
protected:
    int CheckedLevel() const
    {
        int Level = -1;
        for (std::size_t I = 0; I < Form1->ComputerLevelItems.size(); ++I)
            if (Form1->ComputerLevelItems[I]->isChecked()) {
                EXPECT_EQ(Level, -1) << "one level checked at a time";
                Level = static_cast<int>(I);
            }
        return Level;
    }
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
    EXPECT_TRUE(ReadSettingsFile().endsWith(QStringLiteral("P2_ERASE=17\nComputerPlayer=3\nComputerLevel=1\nShowScore=1\n")))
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

TEST_F(ComputerMenu, TheLevelIsARadioChoiceThatActsAtOnceAndIsKept)
{
    Start("ComputerPlayer=2");
    const QStringList Names = {QStringLiteral("Easy"), QStringLiteral("Normal"), QStringLiteral("Hard")};
    ASSERT_TRUE(Form1->File1->actions().contains(Form1->ComputerLevel1->menuAction()));
    ASSERT_EQ(Form1->ComputerLevel1->actions().size(), 3);
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(Form1->ComputerLevel1->actions()[I]->text(), Names[I]);
        EXPECT_TRUE(Form1->ComputerLevelItems[static_cast<std::size_t>(I)]->isCheckable());
    }
    EXPECT_EQ(CheckedLevel(), 1);
    EXPECT_EQ(Form1->Computers.Level(), TComputerLevel::Normal);

    // In the middle of a match: the computer playing now takes the new level, and so does one
    // that comes in later; the file has it at once.
    Tick(5);
    Form1->ComputerLevelItems[2]->trigger();
    EXPECT_EQ(CheckedLevel(), 2);
    EXPECT_EQ(Form1->Computers.Level(), TComputerLevel::Hard);
    EXPECT_TRUE(ReadSettingsFile().endsWith(QStringLiteral("P2_ERASE=17\nComputerLevel=2\nShowScore=1\n")))
        << ReadSettingsFile().toStdString();
    Form1->ComputerLevelItems[0]->trigger();
    EXPECT_EQ(CheckedLevel(), 0);
    Form1->ComputerPlayer1->trigger();
    EXPECT_EQ(Form1->Computers.Level(), TComputerLevel::Easy);
    EXPECT_TRUE(ReadSettingsFile().startsWith(QStringLiteral("[Frostvel.Settings]\nComputerPlayer=3\n")));
    EXPECT_TRUE(ReadSettingsFile().endsWith(QStringLiteral("P2_ERASE=17\nComputerLevel=0\nShowScore=1\n")));
    Tick(5);

    Windows.reset();
    StartGame();
    EXPECT_EQ(CheckedLevel(), 0);
    EXPECT_EQ(Form1->Computers.Level(), TComputerLevel::Easy);
}

TEST_F(ComputerMenu, TheStoredLevelIsReadByTheRulesOfTheOtherKeys)
{
    struct TCase {
        const char* Lines;
        int Level;
    };
    const TCase Cases[] = {
        {"", 1},
        {"ComputerLevel=0", 0},
        {"ComputerLevel=1", 1},
        {"computerlevel = 2", 2},
        {"ComputerLevel=0x2", 2},
        {"ComputerLevel=3", 1},
        {"ComputerLevel=-1", 1},
        {"ComputerLevel=hard", 1},
        {"ComputerLevel=", 1},
        {"ComputerLevel=4294967296", 1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Lines);
        Windows.reset();
        Start(Case.Lines);
        EXPECT_EQ(CheckedLevel(), Case.Level);
        EXPECT_EQ(ComputerLevelValue(Form1->Computers.Level()), Case.Level);
    }
}
