// The Options dialog during a match over the network, the window on one side and a headless
// game on the other (a child process on 127.0.0.1, on a port the host picked): the joiner's
// dialog shows the host's values and cannot change them; a change the host makes in its
// dialog acts on both machines at the same tick. Every wait polls for its condition with a
// deadline.
#include <QCheckBox>
#include <QLabel>
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "HeadlessGame.h"
#include "GuiSupport.h"
#include "core/platform/IniFile.h"
#include "core/replay/ReplayCheck.h"
#include "core/replay/ReplayFiles.h"
#include "core/match/MatchState.h"
#include "desktop/replay/ReplayRecorder.h"
#include "desktop/replay/ReplayViewer.h"
#include "desktop/window/Timer.h"
#include "desktop/net/NetWindow.h"
#include "desktop/dialogs/OptionsUnit.h"
#include "desktop/dialogs/SpinEdit.h"
#include "desktop/window/snowUnit.h"

namespace {

constexpr int SlowestSpeed = SettingRow("GameSpeed").Max;

// Ends a connection when it goes out of scope.
struct TConnection {
    QMetaObject::Connection Connection;
    ~TConnection() { QObject::disconnect(Connection); }
};

class NetOptions : public TGameTest {
protected:
    // The window with these settings; the match draws from the game's own generator, as the
    // other machine's does.
    void StartWindow(const std::string& Lines)
    {
        Start(Lines);
        SeededGuard.reset();
    }
    void Play(bool Host, std::uint16_t Port, std::uint32_t TickLimit = 0)
    {
        THeadlessNetOptions Options;
        Options.Host = Host;
        Options.Address = QStringLiteral("127.0.0.1");
        Options.Port = Port;
        Options.TickLimit = TickLimit;
        Form1->StartNetPlay(Options);
        ASSERT_NE(Form1->NetPlay, nullptr);
    }
    // A headless host of a match of Ticks ticks at 3 ms a tick, on a port it picked, and this
    // window joined to it.
    std::unique_ptr<THeadlessGame> JoinHost(std::uint32_t Ticks)
    {
        auto Host = std::make_unique<THeadlessGame>(
            QStringList{"--host", "127.0.0.1:0", "--max-ticks", QString::number(Ticks)}, "GameSpeed=3\n");
        const QString Port = Host->Child().WaitForOut(QStringLiteral("hosting on port (\\d+)"), 10000);
        EXPECT_FALSE(Port.isEmpty()) << Host->Child().Err().toStdString();
        StartWindow("GameSpeed=20\n");
        if (!Port.isEmpty())
            Play(false, static_cast<std::uint16_t>(Port.toUInt()));
        return Host;
    }
    TNetMatch& Net() { return Form1->NetPlay->Net(); }
    Net::TNetSession& Session() { return *Net().Session(); }
    bool WaitForTicks(std::uint32_t Ticks)
    {
        return QTest::qWaitFor([this, Ticks] { return Session().TicksRun() >= Ticks || Net().Over(); }, 30000) &&
               !Net().Over();
    }
    bool WaitForEnd() { return QTest::qWaitFor([this] { return Net().Over(); }, 60000); }
    // Handles events as they come, without a pause between, until Done or a minute has passed.
    static bool RunUntil(const std::function<bool()>& Done)
    {
        QElapsedTimer Clock;
        Clock.start();
        while (!Done()) {
            if (Clock.elapsed() > 60000)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        return true;
    }
    void OpenOptions() { ShowActive(OptionsForm, [] { Form1->Options1Click(); }); }
    QWindow* Dialog() const { return OptionsForm->windowHandle(); }
    void ClickAt(QWidget* Control)
    {
        QTest::mouseClick(Dialog(), Qt::LeftButton, Qt::NoModifier,
                          Control->mapTo(OptionsForm, Control->rect().center()));
    }
    void Type(const char* Text)
    {
        for (const char* C = Text; *C != '\0'; ++C)
            QTest::keyClick(Dialog(), *C);
    }
    struct TShown {
        int Speed;
        int Rate;
        int Surfaces;
        bool Sabotage;
        bool MultiColor;
    };
    static void ExpectShown(const TShown& Expected)
    {
        EXPECT_EQ(OptionsForm->ScrollBar1->value(), SlowestSpeed - Expected.Speed);
        EXPECT_EQ(OptionsForm->SpinEdit1->Value(), Expected.Rate);
        EXPECT_EQ(OptionsForm->SpinEdit2->Value(), Expected.Surfaces);
        EXPECT_EQ(OptionsForm->CheckBox1->isChecked(), Expected.Sabotage);
        EXPECT_EQ(OptionsForm->CheckBox2->isChecked(), Expected.MultiColor);
    }
    static std::array<QWidget*, 5> MatchControls()
    {
        return {OptionsForm->ScrollBar1, OptionsForm->SpinEdit1, OptionsForm->SpinEdit2, OptionsForm->CheckBox1,
                OptionsForm->CheckBox2};
    }
};

TEST_F(NetOptions, TheJoinersOptionsShowTheHostsValuesAndCannotChangeThem)
{
    THeadlessGame Host({"--host", "127.0.0.1:0", "--max-ticks", "900"},
                       "GameSpeed=3\nElevationRate=7\nNumSurfaces=3\nSabotage=0\nMultiColor=1\n");
    const QString Port = Host.Child().WaitForOut(QStringLiteral("hosting on port (\\d+)"), 10000);
    ASSERT_FALSE(Port.isEmpty()) << Host.Child().Err().toStdString();
    StartWindow("GameSpeed=20\nElevationRate=50\nNumSurfaces=5\nSabotage=1\nMultiColor=0\n");
    Play(false, static_cast<std::uint16_t>(Port.toUInt()));
    ASSERT_TRUE(WaitForTicks(20)) << Host.Child().Err().toStdString();

    OpenOptions();
    ExpectShown({3, 7, 3, false, true});
    for (QWidget* Control : MatchControls())
        EXPECT_FALSE(Control->isEnabled()) << Control->metaObject()->className();
    // Greyed out with a word why.
    EXPECT_TRUE(OptionsForm->HostSetsThem->isVisible());
    EXPECT_EQ(OptionsForm->HostSetsThem->text(), "The host of the match over the network sets these options.");

    // What a player can try: click every control, arrow keys and digits, then OK.
    for (QWidget* Control : MatchControls())
        ClickAt(Control);
    for (const Qt::Key Key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(Dialog(), Key);
    Type("99");
    ClickAt(OptionsForm->BitBtn1);
    EXPECT_FALSE(OptionsForm->isVisible());
    // Values written into the window's settings some other way do not act either: the match
    // keeps the agreed ones.
    ChangeSettings([](TSettings& S) {
        S.Setup.Rules.ElevationRate = 1;
        S.Setup.Rules.Sabotage = true;
        S.Setup.Rules.MultiColor = false;
    });
    const std::uint32_t Then = Session().TicksRun();
    ASSERT_TRUE(WaitForTicks(Then + 10));
    EXPECT_EQ(Form1->Match.ElevationRate, 7);
    EXPECT_FALSE(Form1->Match.Sabotage);
    EXPECT_TRUE(Form1->Match.MultiColor);
    EXPECT_EQ(Session().Settings().GameSpeed, 3);

    // Both played on in the same state to the end.
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(Host.Child().WaitForExit(10000), 0) << Host.Child().Err().toStdString();
    EXPECT_EQ(Session().Outcome(), Net::TOutcome::MatchOver);
    ASSERT_FALSE(Net().ReplayFile().isEmpty());
    const TReplayCheck Check = CheckReplay(Net().ReplayFile());
    EXPECT_EQ(Check.ExitCode, 0) << Check.Line;
    EXPECT_EQ(Check.Line, Host.Line());

    // Afterwards this machine's own values are back, in the dialog and in the file (which the
    // dialog wrote with the host's when it closed).
    OpenOptions();
    ExpectShown({20, 50, 5, true, false});
    for (QWidget* Control : MatchControls())
        EXPECT_TRUE(Control->isEnabled()) << Control->metaObject()->className();
    EXPECT_FALSE(OptionsForm->HostSetsThem->isVisible());
    const TIniFile Ini(SettingsPath().toStdString());
    EXPECT_EQ(Ini.ReadInteger("Frostvel.Settings", "GameSpeed", -1), 20);
    EXPECT_EQ(Ini.ReadInteger("Frostvel.Settings", "ElevationRate", -1), 50);
    EXPECT_EQ(Ini.ReadInteger("Frostvel.Settings", "Sabotage", -1), 1);
}

// The match just played over the network is the last match: Watch Last Match plays it to the
// state it ended in, and Save Replay As offers its file.
TEST_F(NetOptions, WatchLastMatchAfterANetworkMatchPlaysThatMatch)
{
    const auto Host = JoinHost(300);
    ASSERT_TRUE(Form1->NetPlay);
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(Host->Child().WaitForExit(10000), 0) << Host->Child().Err().toStdString();
    ASSERT_FALSE(Net().ReplayFile().isEmpty());
    const TReplayReading Kept = ReadReplayFile(Net().ReplayFile());
    ASSERT_EQ(Kept.Error, TReplayError::None) << Kept.Message;
    ASSERT_EQ(Kept.Replay.Ticks, 300u);
    ASSERT_TRUE(Form1->Recorder->LastMatch());
    EXPECT_TRUE(*Form1->Recorder->LastMatch() == Kept.Replay);
    EXPECT_EQ(Form1->Recorder->LastFile(), Net().ReplayFile());

    Form1->Viewer->WatchLastMatch1->trigger();
    ASSERT_TRUE(Form1->Viewer->Watching());
    Form1->Timer1->SetEnabled(false);   // the test ticks the replay itself
    for (int Step = 0; Step < 1000 && Form1->Viewer->Watching() && !Form1->Viewer->Run()->AtEnd(); ++Step)
        Form1->Viewer->TimerTick();
    ASSERT_TRUE(Form1->Viewer->Watching());
    EXPECT_EQ(Form1->Viewer->Run()->Tick(), 300u);
    EXPECT_EQ(Form1->Viewer->Run()->Mismatch(), std::nullopt);
    EXPECT_EQ(StateHash(Form1->Match), Kept.Replay.Hashes.back().Hash);
}

// Esc during a match over the network pauses both machines at one tick: "Paused" shows here,
// this side's keys and computer draw nothing meanwhile, and after a second Esc both play on to
// the same end.
TEST_F(NetOptions, EscPausesBothMachinesAtTheSameTick)
{
    const auto Host = JoinHost(400);
    ASSERT_TRUE(Form1->NetPlay);
    ASSERT_TRUE(WaitForTicks(50)) << Host->Child().Err().toStdString();

    QTest::keyClick(Form1->View, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Session().Paused() || Net().Over(); }, 10000));
    ASSERT_TRUE(Session().Paused());
    EXPECT_EQ(Session().PausedBy(), 2);
    EXPECT_TRUE(Form1->PausedLabel->isVisible());
    EXPECT_EQ(Form1->PausedLabel->text(), "Paused");
    EXPECT_TRUE(Form1->Pause1->isChecked());
    const std::uint32_t Stood = Session().MatchTicks();
    const std::uint64_t Hash = StateHash(Form1->Match);
    const std::uint32_t Then = Session().TicksRun();
    ASSERT_TRUE(WaitForTicks(Then + 60));
    EXPECT_EQ(Session().MatchTicks(), Stood);
    EXPECT_EQ(StateHash(Form1->Match), Hash);

    QTest::keyClick(Form1->View, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Session().Paused() || Net().Over(); }, 10000));
    EXPECT_FALSE(Form1->PausedLabel->isVisible());
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(Host->Child().WaitForExit(10000), 0) << Host->Child().Err().toStdString();
    EXPECT_EQ(Session().Outcome(), Net::TOutcome::MatchOver);
    EXPECT_EQ(Session().MatchTicks(), 400u);
    EXPECT_GT(Session().TicksRun(), 460u);
    EXPECT_EQ(Net().CheckLine(), Host->Line());
    const TReplayCheck Check = CheckReplay(Net().ReplayFile());
    EXPECT_EQ(Check.ExitCode, 0) << Check.Line;
    EXPECT_EQ(Check.Line, Host->Line());
}

TEST_F(NetOptions, AChangeInTheHostsOptionsActsOnBothMachinesAtTheSameTick)
{
    StartWindow("GameSpeed=3\nElevationRate=80\nNumSurfaces=4\nSabotage=0\nMultiColor=0\n");
    Play(true, 0, 900);
    const std::uint16_t Port = Net().Transport().LocalPort();
    ASSERT_NE(Port, 0);
    // The joiner's own settings differ: it plays by the host's.
    THeadlessGame Joiner({"--join", QStringLiteral("127.0.0.1:%1").arg(Port)}, "GameSpeed=40\nElevationRate=500\n");
    ASSERT_TRUE(WaitForTicks(20)) << Joiner.Child().Err().toStdString();

    // As a player does it: one step faster, sabotage on, a new rate, OK. (Ticks run meanwhile:
    // a change may act before OK is pressed.)
    OpenOptions();
    const std::uint32_t Before = Session().TicksRun();
    OptionsForm->ScrollBar1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Dialog(), Qt::Key_Right);
    ClickAt(OptionsForm->CheckBox1);
    OptionsForm->SpinEdit1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Dialog(), Qt::Key_A, Qt::ControlModifier);
    Type("25");
    ClickAt(OptionsForm->BitBtn1);
    ASSERT_LT(Session().TicksRun(), 900u) << "the match ended before the change was made";

    TMatchSetup Wanted;
    Wanted.GameSpeed = 2;
    Wanted.Rules.ElevationRate = 25;
    Wanted.Rules.NumSurfaces = 4;
    Wanted.Rules.Sabotage = true;
    Wanted.Rules.MultiColor = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Session().Settings() == Wanted || Net().Over(); }, 30000));
    EXPECT_TRUE(Session().Settings() == Wanted);
    EXPECT_EQ(Form1->Match.ElevationRate, 25);
    EXPECT_TRUE(Form1->Match.Sabotage);

    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(Joiner.Child().WaitForExit(10000), 0) << Joiner.Child().Err().toStdString();
    EXPECT_EQ(Session().Outcome(), Net::TOutcome::MatchOver);
    const std::string Line = Net().CheckLine();
    EXPECT_NE(Line.find("after 900 ticks"), std::string::npos) << Line;
    EXPECT_EQ(Joiner.Line(), Line);
    // The joiner ended at the new speed.
    EXPECT_EQ(Joiner.Child().WaitForErr(QStringLiteral("a tick at (\\d+) ms"), 1000), QStringLiteral("2"))
        << Joiner.Child().Err().toStdString();

    // Both replays hold the same changes at the same ticks, after the dialog opened, and play back
    // to the state both ended in.
    const QString JoinerReplay = Joiner.Child().WaitForErr(QStringLiteral("replay kept in (.*)\\n"), 1000);
    ASSERT_FALSE(JoinerReplay.isEmpty()) << Joiner.Child().Err().toStdString();
    ASSERT_FALSE(Net().ReplayFile().isEmpty());
    const TReplayReading Here = ReadReplayFile(Net().ReplayFile());
    const TReplayReading There = ReadReplayFile(JoinerReplay);
    ASSERT_EQ(Here.Error, TReplayError::None) << Here.Message;
    ASSERT_EQ(There.Error, TReplayError::None) << There.Message;
    EXPECT_TRUE(Here.Replay.Changes == There.Replay.Changes);
    const auto Has = [&](TOptionKind Kind, std::uint32_t Value) {
        return std::any_of(Here.Replay.Changes.begin(), Here.Replay.Changes.end(), [&](const TOptionChange& C) {
            return C.Kind == Kind && C.Value == Value && C.Tick >= Before;
        });
    };
    EXPECT_TRUE(Has(TOptionKind::ElevationRate, 25));
    EXPECT_TRUE(Has(TOptionKind::Sabotage, 1));
    for (const QString& File : {Net().ReplayFile(), JoinerReplay}) {
        const TReplayCheck Check = CheckReplay(File);
        EXPECT_EQ(Check.ExitCode, 0) << Check.Line;
        EXPECT_EQ(Check.Line, Line);
    }
}

// Changes in quick succession, each made while the one before is still on its way to its tick
// or has just acted: the last of each option is what both machines end with, and nothing
// changes after it.
TEST_F(NetOptions, QuickChangesInTheHostsOptionsAllActAndTheLastStays)
{
    enum class TThen { OneTick, SpeedActed };
    struct TStep {
        std::function<void()> Change;   // as a player makes it
        TThen Then;                     // what has happened before the next step
    };
    const auto Faster = [this] {
        OptionsForm->ScrollBar1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Dialog(), Qt::Key_Right);
    };
    const auto Sabotage = [this] {
        OptionsForm->CheckBox1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Dialog(), Qt::Key_Space);
    };
    const auto RateFive = [this] {
        OptionsForm->SpinEdit1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Dialog(), Qt::Key_A, Qt::ControlModifier);
        Type("5");
    };
    struct TCase {
        const char* Name;
        std::vector<TStep> Steps;
        std::uint8_t Speed;
        bool Sabotage;
        std::int16_t Rate;
    };
    const TCase Cases[] = {
        {"the speed bar two steps faster", {{Faster, TThen::OneTick}, {Faster, TThen::OneTick}}, 28, false, 80},
        {"sabotage on and off again", {{Sabotage, TThen::OneTick}, {Sabotage, TThen::OneTick}}, 30, false, 80},
        {"faster, sabotage on, then a new rate once the speed acted",
         {{Faster, TThen::OneTick}, {Sabotage, TThen::SpeedActed}, {RateFive, TThen::OneTick}}, 29, true, 5},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        StartWindow("GameSpeed=30\nSabotage=0\nElevationRate=80\n");
        Play(true, 0, 120);
        const std::uint16_t Port = Net().Transport().LocalPort();
        THeadlessGame Joiner({"--join", QStringLiteral("127.0.0.1:%1").arg(Port)}, "");
        ASSERT_TRUE(WaitForTicks(10)) << Joiner.Child().Err().toStdString();
        OpenOptions();
        // Every change of the agreed settings from now on (a new input delay alone is none).
        std::vector<TMatchSetup> Acted{Session().Settings()};
        const TConnection Watch{QObject::connect(&Net(), &TNetMatch::SettingsChanged, &Net(),
                                                 [&Acted](const TMatchSetup& Settings) {
                                                     if (!(Settings == Acted.back()))
                                                         Acted.push_back(Settings);
                                                 })};
        for (const TStep& Step : Case.Steps) {
            Step.Change();
            const std::uint32_t Ran = Session().TicksRun();
            ASSERT_TRUE(RunUntil([&] {
                return Net().Over() || (Step.Then == TThen::OneTick ? Session().TicksRun() > Ran
                                                                    : Session().Settings().GameSpeed != 30);
            }));
            ASSERT_FALSE(Net().Over()) << "the match ended before the changes were made";
        }

        ASSERT_TRUE(WaitForEnd());
        ASSERT_EQ(Joiner.Child().WaitForExit(10000), 0) << Joiner.Child().Err().toStdString();
        ASSERT_EQ(Session().Outcome(), Net::TOutcome::MatchOver);
        EXPECT_EQ(Session().Settings().GameSpeed, Case.Speed);
        EXPECT_EQ(Session().Settings().Rules.Sabotage, Case.Sabotage);
        EXPECT_EQ(Session().Settings().Rules.ElevationRate, Case.Rate);
        EXPECT_LE(Acted.size(), 1 + Case.Steps.size()) << "the settings kept changing";
        EXPECT_EQ(Joiner.Child().WaitForErr(QStringLiteral("a tick at (\\d+) ms"), 1000),
                  QString::number(Case.Speed));
        const QString JoinerReplay = Joiner.Child().WaitForErr(QStringLiteral("replay kept in (.*)\\n"), 1000);
        const TReplayCheck Check = CheckReplay(JoinerReplay);
        EXPECT_EQ(Check.ExitCode, 0) << Check.Line;
        EXPECT_EQ(Check.Line, CheckReplay(Net().ReplayFile()).Line);
        Windows.reset();
    }
}

} // namespace
