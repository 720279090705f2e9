// The main window's settings: the defaults, what a stored file gives each field, and what a
// write leaves in the file.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "GuiSupport.h"
#include "StoredSettingsCases.h"
#include "desktop/dialogs/OptionsUnit.h"
#include "core/platform/IniFile.h"
#include "desktop/window/Timer.h"

namespace {

// Checks the settings in both directions: tests start the main window with or without a stored
// file and look at the fields, the timer, the match and the menu items, or change settings in
// memory and compare what reaches the file. Reading and writing are kept apart, so a test can show
// that a start alone creates nothing and that a refused write leaves both memory and file as they
// were. A test that starts the game several times has to drop the windows between starts, since
// the file is taken up at start-up.
class Settings : public TGameTest {
protected:
    // Replaces the file and reads it into the running game, as start-up does.
    void Load(const QString& Text)
    {
        QFile File(SettingsPath());
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(Text.toLatin1());
        File.close();
        Form1->ReadIniFile();
    }
};

// The exact bytes a write gives when there was no file, so key order and line ends count. A new
// stored key has to be added here and to the expected text in AWriteKeepsTheRestOfTheFile.
const char* const DefaultFile = "[Frostvel.Settings]\n"
                                "GameSpeed=30\nElevationRate=80\nNumSurfaces=7\nSabotage=1\nMultiColor=0\n"
                                "P1_UP=68\nP1_DOWN=67\nP1_LEFT=88\nP1_RIGHT=86\nP1_DRAW=65\nP1_ERASE=90\n"
                                "P2_UP=38\nP2_DOWN=40\nP2_LEFT=37\nP2_RIGHT=39\nP2_DRAW=16\nP2_ERASE=17\n"
                                "ComputerPlayer=0\nComputerLevel=1\nShowScore=1\n";

} // namespace

TEST_F(Settings, WithoutAFileTheDefaultsStandAndNothingIsCreated)
{
    StartGame();
    EXPECT_EQ(Form1->Timer1->Interval(), 30u);
    EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, 80);
    EXPECT_EQ(Form1->Settings().Setup.Rules.NumSurfaces, 7);
    EXPECT_TRUE(Form1->Settings().Setup.Rules.Sabotage);
    EXPECT_FALSE(Form1->Settings().Setup.Rules.MultiColor);
    // Row 0 and column 0 are padding, so player and action index directly from 1. Actions run in
    // the order of the file's keys: Expected[2][6] is P2_ERASE, 17.
    const std::uint16_t Expected[3][7] = {{}, {0, 68, 67, 88, 86, 65, 90}, {0, 38, 40, 37, 39, 16, 17}};
    for (int P = 1; P <= 2; ++P)
        for (int A = 1; A <= 6; ++A)
            EXPECT_EQ(Form1->Settings().Keys[P][A], Expected[P][A]) << "player " << P << " action " << A;
    // Has to come before the write below, which creates the file.
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));

    Form1->WriteIniFile();
    EXPECT_EQ(ReadSettingsFile().toStdString(), DefaultFile);
}

// Start-up as a whole, the Options and Controls dialogs created too: what each odd value
// in the file comes to before the first tick.
TEST_F(Settings, EveryOddStoredValueComesToWhatStartUpAlwaysMadeOfIt)
{
    for (const TStoredSettingsCase& Case : StoredSettingsCases) {
        SCOPED_TRACE(Case.Lines);
        Start(std::string(Case.Lines) + "\n");
        EXPECT_EQ(Form1->Timer1->Interval(), Case.GameSpeed);
        EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, Case.ElevationRate);
        EXPECT_EQ(Form1->Settings().Setup.Rules.NumSurfaces, Case.NumSurfaces);
        EXPECT_EQ(Form1->Settings().Setup.Rules.Sabotage, Case.Sabotage);
        EXPECT_EQ(Form1->Settings().Setup.Rules.MultiColor, Case.MultiColor);
        // No tick has run yet, so the hue is still at its starting value, with MultiColor stored
        // as on or off.
        EXPECT_EQ(Form1->Hue, 128.0f);
        EXPECT_TRUE(Form1->Match.ElevationRate == Case.ElevationRate && Form1->Match.NumSurfaces == Case.NumSurfaces &&
                    Form1->Match.Sabotage == Case.Sabotage && Form1->Match.MultiColor == Case.MultiColor)
            << "the match plays by the settings";
        EXPECT_EQ(Form1->Settings().Keys[1][1], Case.P1Up);
        EXPECT_EQ(Form1->Settings().Keys[2][6], Case.P2Erase);
        // ComputerPlayer is read as bits: 1 is player 1, 2 is player 2, so 3 gives both to the
        // computer and 2 only the second.
        EXPECT_EQ(Form1->Computers.Plays(1), (Case.ComputerPlayer & 1) != 0);
        EXPECT_EQ(Form1->Computers.Plays(2), (Case.ComputerPlayer & 2) != 0);
        EXPECT_EQ(Form1->ComputerPlayer1->isChecked(), (Case.ComputerPlayer & 1) != 0);
        EXPECT_EQ(Form1->ComputerPlayer2->isChecked(), (Case.ComputerPlayer & 2) != 0);
        EXPECT_EQ(Form1->ShowScore1->isChecked(), Case.ShowScore);
        // Ends this case's game, so that the next Start builds its window from the next case's
        // lines.
        Windows.reset();
        SeededGuard.reset();
    }
}

TEST_F(Settings, AWriteKeepsTheRestOfTheFile)
{
    // CRLF line ends, a comment, an unknown key and a GameSpeed in a foreign section: each has to
    // survive the write.
    StartGame(QStringLiteral("; my notes\r\n[Other]\r\nGameSpeed=5\r\n\r\n[Frostvel.Settings]\r\n"
                             "Sabotage = 2\r\nUnknown=yes\r\nP2_ERASE=17\r\n\r\n[Last]\r\nx=1\r\n"));
    // A stored 2 counts as on, and the spaces around the equals sign do no harm.
    EXPECT_TRUE(Form1->Settings().Setup.Rules.Sabotage);
    EXPECT_EQ(Form1->Timer1->Interval(), 30u) << "another section's key is not ours";
    ChangeSettings([](TSettings& S) { S.Keys[2][6] = 18; });
    Form1->WriteIniFile();
    // Keys already present are rewritten on their own lines, so "Sabotage = 2" becomes
    // "Sabotage=1" and P2_ERASE stays ahead of GameSpeed. Missing keys follow the section's last
    // key, before the blank line, in DefaultFile's order and with the file's CRLF.
    EXPECT_EQ(ReadSettingsFile().toStdString(),
              "; my notes\r\n[Other]\r\nGameSpeed=5\r\n\r\n[Frostvel.Settings]\r\n"
              "Sabotage=1\r\nUnknown=yes\r\nP2_ERASE=18\r\n"
              "GameSpeed=30\r\nElevationRate=80\r\nNumSurfaces=7\r\nMultiColor=0\r\n"
              "P1_UP=68\r\nP1_DOWN=67\r\nP1_LEFT=88\r\nP1_RIGHT=86\r\nP1_DRAW=65\r\nP1_ERASE=90\r\n"
              "P2_UP=38\r\nP2_DOWN=40\r\nP2_LEFT=37\r\nP2_RIGHT=39\r\nP2_DRAW=16\r\nComputerPlayer=0\r\nComputerLevel=1\r\nShowScore=1\r\n"
              "\r\n[Last]\r\nx=1\r\n");
}

TEST_F(Settings, ARefusedWriteChangesNothing)
{
    StartGame(QString::fromLatin1(DefaultFile));
    // The configuration folder's path runs through a regular file: nothing can be made there.
    QFile Blocker(Config.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    const QString Blocked = Config.filePath(QStringLiteral("blocker/config"));
    qputenv("XDG_CONFIG_HOME", Blocked.toUtf8());
    // Differs from the stored 80, so a write that got through would show in the file.
    ChangeSettings([](TSettings& S) { S.Setup.Rules.ElevationRate = 5; });
    try {
        Form1->WriteIniFile();
        // Reached only if the write returns without throwing. It doesn't end the test, so the
        // environment is still restored below.
        ADD_FAILURE() << "the write was reported as done";
    } catch (const EIniFileException& Error) {
        EXPECT_EQ(std::string(Error.what()), "Unable to write to " + (Blocked + QStringLiteral("/Frostvel.INI")).toStdString());
    }
    // The failed write doesn't roll the setting back to the file's 80.
    EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, 5);
    // Back to the test's own folder before the file there is compared.
    qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
    EXPECT_EQ(ReadSettingsFile().toStdString(), DefaultFile);
}

TEST_F(Settings, EndingTheProgramWithTheOptionsShownSavesThem)
{
    StartGame();
    ShowActive(OptionsForm, [] { Form1->Options1Click(); });
    ChangeSettings([](TSettings& S) { S.Keys[1][5] = 81; });   // as a capture would leave it
    // Changing a setting in memory writes nothing, so the file read below can only come from the
    // windows' end.
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
    // Destroys the windows while the options are still shown, with no explicit write.
    Windows.reset();
    const QString Saved = ReadSettingsFile();
    // Keys[1][5] is P1_DRAW, 65 by default.
    EXPECT_TRUE(Saved.contains(QStringLiteral("P1_DRAW=81\n"))) << Saved.toStdString();
    EXPECT_TRUE(Saved.startsWith(QStringLiteral("[Frostvel.Settings]\nGameSpeed=30\n")));
}
