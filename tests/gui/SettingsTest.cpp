// The main window's settings: the defaults, what a stored file gives each field, and what a
// write leaves in the file.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "GuiSupport.h"
#include "desktop/OptionsUnit.h"
#include "core/IniFile.h"
#include "desktop/Timer.h"

namespace {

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

const char* const DefaultFile = "[Frostvel.Settings]\n"
                                "GameSpeed=30\nElevationRate=80\nNumSurfaces=7\nSabotage=1\nMultiColor=0\n"
                                "P1_UP=68\nP1_DOWN=67\nP1_LEFT=88\nP1_RIGHT=86\nP1_DRAW=65\nP1_ERASE=90\n"
                                "P2_UP=38\nP2_DOWN=40\nP2_LEFT=37\nP2_RIGHT=39\nP2_DRAW=16\nP2_ERASE=17\n"
                                "ComputerPlayer=0\nComputerLevel=1\n";

} // namespace

TEST_F(Settings, WithoutAFileTheDefaultsStandAndNothingIsCreated)
{
    StartGame();
    EXPECT_EQ(Form1->Timer1->Interval(), 30u);
    EXPECT_EQ(Form1->ElevationRate, 80);
    EXPECT_EQ(Form1->NumSurfaces, 7);
    EXPECT_TRUE(Form1->Sabotage);
    EXPECT_FALSE(Form1->MultiColor);
    const std::uint16_t Expected[3][7] = {{}, {0, 68, 67, 88, 86, 65, 90}, {0, 38, 40, 37, 39, 16, 17}};
    for (int P = 1; P <= 2; ++P)
        for (int A = 1; A <= 6; ++A)
            EXPECT_EQ(Form1->Keys[P][A], Expected[P][A]) << "player " << P << " action " << A;
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));

    Form1->WriteIniFile();
    EXPECT_EQ(ReadSettingsFile().toStdString(), DefaultFile);
}

TEST_F(Settings, StoredValuesAreCutToTheirFields)
{
    StartGame();
    struct TCase {
        const char* Line;
        std::uint32_t Interval;
        std::int16_t ElevationRate;
        std::uint8_t NumSurfaces;
        bool Sabotage;
        std::uint16_t P1Up;
    };
    const TCase Cases[] = {
        {"GameSpeed=100", 100, 80, 7, true, 68},
        {"GameSpeed=-5", 4294967291u, 80, 7, true, 68},
        {"ElevationRate=70000", 30, 4464, 7, true, 68},
        {"ElevationRate=40000", 30, -25536, 7, true, 68},
        {"NumSurfaces=300", 30, 80, 44, true, 68},
        {"NumSurfaces=-1", 30, 80, 255, true, 68},
        {"Sabotage=0", 30, 80, 7, false, 68},
        {"Sabotage=word", 30, 80, 7, true, 68},
        {"P1_UP=0x41", 30, 80, 7, true, 65},
        {"P1_UP=$41", 30, 80, 7, true, 65},
        {"P1_UP=321", 30, 80, 7, true, 321},
        {"p1_up = 66", 30, 80, 7, true, 66},
        {"P1_UP=", 30, 80, 7, true, 68},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Line);
        // Back to the defaults, then the one stored line over them.
        Load(QString::fromLatin1(DefaultFile));
        Load(QStringLiteral("[frostvel.settings]\n%1\n").arg(QLatin1String(Case.Line)));
        EXPECT_EQ(Form1->Timer1->Interval(), Case.Interval);
        EXPECT_EQ(Form1->ElevationRate, Case.ElevationRate);
        EXPECT_EQ(Form1->NumSurfaces, Case.NumSurfaces);
        EXPECT_EQ(Form1->Sabotage, Case.Sabotage);
        EXPECT_EQ(Form1->Keys[1][1], Case.P1Up);
    }
}

TEST_F(Settings, AWriteKeepsTheRestOfTheFile)
{
    StartGame(QStringLiteral("; my notes\r\n[Other]\r\nGameSpeed=5\r\n\r\n[Frostvel.Settings]\r\n"
                             "Sabotage = 2\r\nUnknown=yes\r\nP2_ERASE=17\r\n\r\n[Last]\r\nx=1\r\n"));
    EXPECT_TRUE(Form1->Sabotage);
    EXPECT_EQ(Form1->Timer1->Interval(), 30u) << "another section's key is not ours";
    Form1->Keys[2][6] = 18;
    Form1->WriteIniFile();
    EXPECT_EQ(ReadSettingsFile().toStdString(),
              "; my notes\r\n[Other]\r\nGameSpeed=5\r\n\r\n[Frostvel.Settings]\r\n"
              "Sabotage=1\r\nUnknown=yes\r\nP2_ERASE=18\r\n"
              "GameSpeed=30\r\nElevationRate=80\r\nNumSurfaces=7\r\nMultiColor=0\r\n"
              "P1_UP=68\r\nP1_DOWN=67\r\nP1_LEFT=88\r\nP1_RIGHT=86\r\nP1_DRAW=65\r\nP1_ERASE=90\r\n"
              "P2_UP=38\r\nP2_DOWN=40\r\nP2_LEFT=37\r\nP2_RIGHT=39\r\nP2_DRAW=16\r\nComputerPlayer=0\r\nComputerLevel=1\r\n"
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
    Form1->ElevationRate = 5;
    try {
        Form1->WriteIniFile();
        ADD_FAILURE() << "the write was reported as done";
    } catch (const EIniFileException& Error) {
        EXPECT_EQ(std::string(Error.what()), "Unable to write to " + (Blocked + QStringLiteral("/Frostvel.INI")).toStdString());
    }
    EXPECT_EQ(Form1->ElevationRate, 5);
    qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
    EXPECT_EQ(ReadSettingsFile().toStdString(), DefaultFile);
}

TEST_F(Settings, AnIntervalTheTimerCannotTakeNeverMakesItSpinOrStop)
{
    StartGame();
    int Ticks = 0;
    TTimer Timer;
    Timer.OnTimer = [&Ticks] { ++Ticks; };
    // 0 would make a busy loop of the timer, 2^32 - 5 (a stored -5) is beyond what it takes.
    for (const std::uint32_t Interval : {0u, 4294967291u}) {
        Ticks = 0;
        Timer.SetInterval(Interval);
        EXPECT_EQ(Timer.Interval(), Interval) << "the value is kept as stored";
        QElapsedTimer Clock;
        Clock.start();
        Timer.SetEnabled(true);
        QTest::qWait(100);
        Timer.SetEnabled(false);
        // At most one tick a millisecond of the wait as it really lasted (a busy machine may
        // stretch it), plus the half interval a due tick may come early.
        const qint64 Waited = Clock.elapsed();
        if (Interval == 0)
            EXPECT_TRUE(Ticks >= 1 && Ticks <= Waited + 2) << Ticks << " ticks in " << Waited << " ms";
        else
            EXPECT_EQ(Ticks, 0);
    }
}

TEST_F(Settings, EndingTheProgramWithTheOptionsShownSavesThem)
{
    StartGame();
    ShowActive(OptionsForm, [] { Form1->Options1Click(); });
    Form1->Keys[1][5] = 81;   // as a capture in the Controls dialog would have left it
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
    Windows.reset();
    const QString Saved = ReadSettingsFile();
    EXPECT_TRUE(Saved.contains(QStringLiteral("P1_DRAW=81\n"))) << Saved.toStdString();
    EXPECT_TRUE(Saved.startsWith(QStringLiteral("[Frostvel.Settings]\nGameSpeed=30\n")));
}
