// Replays in the window: every match is kept, watched again it ends in the same picture and
// result, the bar pauses, steps, speeds up and seeks, and leaving gives the player's own
// settings back.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSlider>
#include <QTest>
#include <QToolBar>

#include "GuiSupport.h"
#include "core/match/MatchState.h"
#include "core/replay/ReplayCheck.h"
#include "core/replay/ReplayFiles.h"
#include "core/settings/Settings.h"
#include "desktop/window/CommandLine.h"
#include "desktop/net/NetHeadless.h"
#include "desktop/dialogs/OptionsUnit.h"
#include "desktop/replay/ReplayRecorder.h"
#include "desktop/replay/ReplayViewer.h"
#include "desktop/window/PauseControl.h"
#include "desktop/window/Timer.h"

namespace {

class ReplayWindow : public TGameTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DataHome.isValid());
        OldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", DataHome.path().toUtf8());
    }
    void TearDown() override
    {
        TGameTest::TearDown();
        qputenv("XDG_DATA_HOME", OldDataHome);
    }
    // The game with the built-in generator seeded, as a replay needs; the match is started anew.
    void StartSeeded(const std::string& Lines, std::uint64_t Seed = 77)
    {
        Start(Lines);
        SeededGuard.reset();
        Form1->Match.Random.SetSeed(Seed);
        Form1->NewGame1Click();
        Form1->Timer1->SetEnabled(false);
    }
    QStringList Kept() const
    {
        return QDir(DataHome.path() + "/frostvel/replays").entryList({"*.frostvel-replay"}, QDir::Files, QDir::Name);
    }
    // Ticks with player 1 drawing its way right and down, player 2 erasing left and up, until the
    // result shows or Limit ticks have passed.
    int PlayToResult(int Limit, const std::function<void(int)>& Between = [](int) {})
    {
        int Ticks = 0;
        for (; Ticks < Limit && !Form1->Label1->isVisible(); ++Ticks) {
            Between(Ticks);
            if (Ticks % 40 == 0)
                Hold({Form1->Settings().Keys[1][(Ticks / 40) % 2 ? ActionRight : ActionDown], Form1->Settings().Keys[1][ActionDraw],
                      Form1->Settings().Keys[2][(Ticks / 40) % 3 ? ActionLeft : ActionUp]});
            Tick();
        }
        ReleaseKeys();
        return Ticks;
    }
    void WatchToTheEnd()
    {
        const TReplayRun* Run = Form1->Viewer->Run();
        ASSERT_NE(Run, nullptr);
        for (std::uint32_t Guard = 0; !Run->AtEnd() && Guard <= Run->Length(); ++Guard)
            Tick();
        ASSERT_TRUE(Run->AtEnd());
    }
    QTemporaryDir DataHome;
    QByteArray OldDataHome;
};

} // namespace

TEST_F(ReplayWindow, AMatchWatchedAgainEndsInTheSamePictureAndResult)
{
    StartSeeded("ElevationRate=1\nNumSurfaces=4\nSabotage=1");
    // The Options change the match in the middle of it: sabotage off, multi-coloured on.
    const int Ticks = PlayToResult(40000, [](int Tick) {
        if (Tick == 150)
            OptionsForm->CheckBox1->setChecked(false);
        if (Tick == 300)
            OptionsForm->CheckBox2->setChecked(true);
    });
    ASSERT_TRUE(Form1->Label1->isVisible()) << "no result after " << Ticks << " ticks";
    const QString Result = Form1->Label1->text();
    const QImage Picture = GrabView();
    const std::uint64_t Hash = StateHash(Form1->Match);
    ASSERT_EQ(Kept().size(), 1);
    ASSERT_TRUE(Form1->Recorder->LastMatch());
    EXPECT_EQ(Form1->Recorder->LastMatch()->Changes.size(), 3u);   // and the hue set back

    // The players' keys do nothing while the replay plays.
    Hold({Form1->Settings().Keys[1][ActionUp], Form1->Settings().Keys[1][ActionErase], Form1->Settings().Keys[2][ActionDraw]});
    Form1->Viewer->WatchLastMatch1->trigger();
    ASSERT_TRUE(Form1->Viewer->Watching());
    EXPECT_FALSE(Form1->Label1->isVisible());
    EXPECT_TRUE(Form1->Viewer->Bar->isVisible());
    WatchToTheEnd();
    ReleaseKeys();
    EXPECT_EQ(StateHash(Form1->Match), Hash);
    EXPECT_TRUE(Form1->Label1->isVisible());
    EXPECT_EQ(Form1->Label1->text(), Result);
    EXPECT_TRUE(GrabView() == Picture);
    EXPECT_EQ(Form1->Viewer->TimeLabel->text().count('/'), 1);

    // The file says the same without a window.
    const TReplayCheck Check = CheckReplay(DataHome.path() + "/frostvel/replays/" + Kept()[0]);
    EXPECT_EQ(Check.ExitCode, 0);
    char Expected[17];
    std::snprintf(Expected, sizeof Expected, "%016llx", static_cast<unsigned long long>(Hash));
    EXPECT_EQ(Check.Line, Result.toStdString() + " after " + std::to_string(Ticks) + " ticks, state " + Expected);
}

// A pause is an input of the match: the ticks that come while it stands leave it as it was, the
// options changed meanwhile act as it resumes, and the kept match plays back to the same state.
TEST_F(ReplayWindow, AMatchPausedWithOptionsChangedMeanwhileWatchesAgainToTheSameState)
{
    StartSeeded("ElevationRate=1\nNumSurfaces=4\nSabotage=1");
    std::uint64_t AtPause = 0;
    PlayToResult(40000, [&](int Tick) {
        if (Tick == 150 || Tick == 400) {
            Form1->Pause1->trigger();
            AtPause = StateHash(Form1->Match);
        }
        if (Tick == 160)
            ChangeSettings([](TSettings& S) { S.Setup.Rules.MultiColor = true; });
        if (Tick == 170)
            ChangeSettings([](TSettings& S) { S.Setup.Rules.Sabotage = false; });
        if (Tick == 180 || Tick == 410) {
            EXPECT_EQ(StateHash(Form1->Match) == AtPause, Tick == 410) << "at " << Tick;
            Form1->Pause1->trigger();
        }
    });
    ASSERT_TRUE(Form1->Label1->isVisible());
    EXPECT_FALSE(Form1->Pause->Paused());
    const QString Result = Form1->Label1->text();
    const QImage Picture = GrabView();
    const std::uint64_t Hash = StateHash(Form1->Match);
    ASSERT_TRUE(Form1->Recorder->LastMatch());
    EXPECT_EQ(Form1->Recorder->LastMatch()->Changes.size(), 3u);   // and the hue set back

    Form1->Viewer->WatchLastMatch1->trigger();
    ASSERT_TRUE(Form1->Viewer->Watching());
    WatchToTheEnd();
    EXPECT_EQ(Form1->Viewer->Run()->Mismatch(), std::nullopt);
    EXPECT_EQ(StateHash(Form1->Match), Hash);
    EXPECT_EQ(Form1->Label1->text(), Result);
    EXPECT_TRUE(GrabView() == Picture);
}

TEST_F(ReplayWindow, TheBarPausesStepsSpeedsUpAndSeeks)
{
    StartSeeded("ElevationRate=5\nNumSurfaces=7");
    PlayToResult(1200);
    Form1->Viewer->WatchLastMatch1->trigger();
    TReplayViewer& Viewer = *Form1->Viewer;
    ASSERT_TRUE(Viewer.Watching());
    const auto At = [&] { return Viewer.Run()->Tick(); };
    Tick(3);
    EXPECT_EQ(At(), 3u);
    Viewer.SetSpeed(8);
    Tick(2);
    EXPECT_EQ(At(), 19u);
    Viewer.PauseButton->trigger();
    EXPECT_TRUE(Viewer.Paused());
    EXPECT_EQ(Viewer.PauseButton->text(), "Resume");
    Tick(5);
    EXPECT_EQ(At(), 19u);
    Viewer.StepButton->trigger();
    EXPECT_EQ(At(), 20u);

    // Seeking with the slider lands where a straight run of the same file is.
    Viewer.Slider->setValue(1000);
    EXPECT_EQ(At(), 1000u);
    const std::uint64_t There = StateHash(Form1->Match);
    Viewer.Slider->setValue(10);
    Viewer.Slider->setValue(1000);
    EXPECT_EQ(StateHash(Form1->Match), There);
    auto Straight = std::make_unique<TMatch>();
    TReplayRun Run(*Form1->Recorder->LastMatch(), *Straight);
    Run.Seek(1000);
    EXPECT_EQ(StateHash(*Straight), There);
    // Space resumes.
    QTest::keyClick(Form1->View, Qt::Key_Space);
    EXPECT_FALSE(Viewer.Paused());
    Tick();
    EXPECT_EQ(At(), 1008u);
}

// A file that claims a hundred million idle ticks: a drag of the slider to its end leaves the
// window's events running while the seek goes on, and it stops where the match was decided.
TEST_F(ReplayWindow, ASeekToTheEndOfAHugeClaimDoesNotFreezeTheWindow)
{
    StartSeeded("");
    TReplay Idle;
    Idle.StartRandom = {1, 2, 3, 4};
    Idle.Ticks = MaxReplayTicks;
    for (int I = 1; I <= 2; ++I)
        Idle.Runs[I] = {{TPlayerCommand{}, MaxReplayTicks}};
    Idle.Result = TMatchResult::Draw;
    TReplayViewer& Viewer = *Form1->Viewer;
    Viewer.Watch(Idle);
    Viewer.SetPaused(true);
    Viewer.Slider->setValue(Viewer.Slider->maximum());
    EXPECT_TRUE(Viewer.Seeking());
    EXPECT_LT(Viewer.Run()->Tick(), 5000u);
    QElapsedTimer Clock;
    Clock.start();
    while (Viewer.Seeking() && Clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(Viewer.Seeking());
    EXPECT_TRUE(Viewer.Run()->DecidedEarly());
    EXPECT_LT(Viewer.Run()->Tick(), 100000u);
    EXPECT_TRUE(Form1->Label1->isVisible());
}

TEST_F(ReplayWindow, EscLeavesTheReplayAndThePlayersSettingsComeBack)
{
    StartSeeded("ElevationRate=9\nNumSurfaces=3\nSabotage=0");
    PlayToResult(300);
    Form1->NewGame1Click();
    // Other settings for the next match; the replay plays with its own.
    TSettings Mine = Form1->Settings();
    Mine.Setup.Rules.ElevationRate = 44;
    Mine.Setup.Rules.MultiColor = true;
    Form1->SetSettings(Mine);
    const std::uint32_t Interval = Form1->Timer1->Interval();
    Form1->Viewer->WatchLastMatch1->trigger();
    ASSERT_TRUE(Form1->Viewer->Watching());
    EXPECT_EQ(Form1->Match.ElevationRate, 9);
    EXPECT_FALSE(Form1->Match.MultiColor);
    Tick(10);
    // Changed while the replay plays: kept, and in effect once it is left.
    Mine.Setup.Rules.Sabotage = true;
    Form1->SetSettings(Mine);
    EXPECT_FALSE(Form1->Match.Sabotage);
    Tick(10);
    EXPECT_EQ(Form1->Viewer->Run()->Mismatch(), std::nullopt);
    QTest::keyClick(Form1->View, Qt::Key_Escape);
    EXPECT_FALSE(Form1->Viewer->Watching());
    EXPECT_FALSE(Form1->Viewer->Bar->isVisible());
    EXPECT_EQ(Form1->Match.ElevationRate, 44);
    EXPECT_TRUE(Form1->Match.MultiColor);
    EXPECT_TRUE(Form1->Match.Sabotage);
    EXPECT_EQ(Form1->Timer1->Interval(), Interval);
    EXPECT_TRUE(Form1->Timer1->Enabled());   // a new match runs
    // The keys steer again.
    Form1->Timer1->SetEnabled(false);
    const std::int32_t Before = Screen(1).CursorY;
    Hold({Form1->Settings().Keys[1][ActionUp]});
    Tick(3);
    ReleaseKeys();
    EXPECT_LT(Screen(1).CursorY, Before);
}

// Each New Game gives the computers a seed of the new match's own, and the match's replay keeps
// the one it started with.
TEST_F(ReplayWindow, EachMatchKeepsTheComputersSeedItStartedWith)
{
    StartSeeded("NumSurfaces=2\nComputerPlayer=3");
    const std::uint64_t First = Form1->Computers.Seed;
    Tick(120);
    Form1->NewGame1Click();
    ASSERT_TRUE(Form1->Recorder->LastMatch());
    EXPECT_EQ(Form1->Recorder->LastMatch()->ComputerSeed, First);
    EXPECT_NE(Form1->Computers.Seed, First);
}

TEST_F(ReplayWindow, MatchesLeftAfterAHundredTicksAreKeptShorterOnesAreNot)
{
    StartSeeded("NumSurfaces=2");
    Tick(99);
    Form1->NewGame1Click();
    EXPECT_TRUE(Kept().isEmpty());
    Form1->Timer1->SetEnabled(false);
    Tick(100);
    Form1->NewGame1Click();
    ASSERT_EQ(Kept().size(), 1);
    const TReplayReading Read = ReadReplayFile(DataHome.path() + "/frostvel/replays/" + Kept()[0]);
    ASSERT_EQ(Read.Error, TReplayError::None) << Read.Message;
    EXPECT_EQ(Read.Replay.Ticks, 100u);
    EXPECT_EQ(Read.Replay.Result, TMatchResult::Running);
    EXPECT_EQ(CheckReplay(DataHome.path() + "/frostvel/replays/" + Kept()[0]).Line.rfind("Left after 100 ticks", 0), 0u);
}

TEST_F(ReplayWindow, AFailedWriteSaysSoOnceAndTheGameGoesOn)
{
    // The data folder is a file: no replays folder can be made in it.
    QFile Blocker(DataHome.path() + "/frostvel");
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    StartSeeded("NumSurfaces=2");
    const auto Boxes = [] {
        int Count = 0;
        for (QWidget* Widget : QApplication::topLevelWidgets())
            Count += Widget->objectName() == "ReplayWriteFailure" && Widget->isVisible() ? 1 : 0;
        return Count;
    };
    for (int Match = 0; Match < 3; ++Match) {
        Form1->Timer1->SetEnabled(false);
        Tick(120);
        Form1->NewGame1Click();
    }
    EXPECT_EQ(Boxes(), 1);
    // Still there to watch, and the match goes on.
    EXPECT_TRUE(Form1->Recorder->LastMatch());
    EXPECT_TRUE(Form1->Timer1->Enabled());
    for (QWidget* Widget : QApplication::topLevelWidgets())
        if (Widget->objectName() == "ReplayWriteFailure")
            Widget->close();
}

TEST_F(ReplayWindow, ABadFileIsRefusedWithAMessage)
{
    StartSeeded("NumSurfaces=2");
    const QString Bad = DataHome.path() + "/bad.frostvel-replay";
    QFile File(Bad);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("FVREPLAY\x01\x00");
    File.close();
    // The message box is modal: answer it as soon as it shows.
    QString Text;
    QTimer::singleShot(0, [&Text] {
        if (!QTest::qWaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }))
            return;
        if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Text = Box->text();
            Box->accept();
        }
    });
    EXPECT_FALSE(Form1->Viewer->WatchFile(Bad));
    EXPECT_TRUE(Text.contains("truncated")) << Text.toStdString();
    EXPECT_FALSE(Form1->Viewer->Watching());
}

// A replay takes the match's place, so under a match over the network the two machines would
// part: the items are off and a replay asked for anyway is not started.
TEST_F(ReplayWindow, NoReplayIsWatchedDuringAMatchOverTheNetwork)
{
    StartSeeded("NumSurfaces=2");
    PlayToResult(300);
    Form1->Recorder->Leave(Form1->Match);
    ASSERT_TRUE(Form1->Recorder->LastMatch());
    const TReplay Last = *Form1->Recorder->LastMatch();

    THeadlessNetOptions Host;
    Host.Host = true;
    Host.Address = QStringLiteral("127.0.0.1");
    Host.Port = 0;   // any free port: nobody joins
    Form1->StartNetPlay(Host);
    ASSERT_NE(Form1->NetPlay, nullptr);
    emit Form1->File1->aboutToShow();
    EXPECT_FALSE(Form1->Viewer->WatchLastMatch1->isEnabled());
    EXPECT_FALSE(Form1->Viewer->WatchReplay1->isEnabled());
    Form1->Viewer->Watch(Last);
    EXPECT_FALSE(Form1->Viewer->Watching());

    Form1->NewGame1Click();   // leaves the network match
    emit Form1->File1->aboutToShow();
    EXPECT_TRUE(Form1->Viewer->WatchLastMatch1->isEnabled());
    Form1->Viewer->Watch(Last);
    EXPECT_TRUE(Form1->Viewer->Watching());
}

TEST(ReplayCommandLine, TheReplayOptionsTakeAFile)
{
    struct TCase {
        QStringList Arguments;
        bool Play;
        int ExitCode;
        QString Watch;
        QString Check;
    };
    const std::vector<TCase> Cases = {
        {{"frostvel", "--replay", "a.frostvel-replay"}, true, 0, "a.frostvel-replay", ""},
        {{"frostvel", "--check-replay=b"}, true, 0, "", "b"},
        {{"frostvel", "--check-replay"}, false, 2, "", ""},
        {{"frostvel", "--replay="}, false, 2, "", ""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Arguments.join(' ').toStdString());
        const TCommandLine Command = ParseCommandLine(Case.Arguments);
        EXPECT_EQ(Command.Play, Case.Play);
        EXPECT_EQ(Command.ExitCode, Case.ExitCode);
        EXPECT_EQ(Command.ReplayFile, Case.Watch);
        EXPECT_EQ(Command.CheckReplayFile, Case.Check);
        EXPECT_EQ(Command.Error.isEmpty(), Case.Play);
    }
    EXPECT_TRUE(ParseCommandLine({"frostvel", "--help"}).Output.contains("--check-replay <file>"));
}

// A click in the slider's groove pages by a tenth of the match, either way; the buttons keep
// their place when Pause becomes Resume.
TEST_F(ReplayWindow, AGrooveClickPagesByATenthAndTheButtonsStayPut)
{
    StartSeeded("ElevationRate=5\nNumSurfaces=7");
    PlayToResult(1200);
    Form1->Viewer->WatchLastMatch1->trigger();
    TReplayViewer& Viewer = *Form1->Viewer;
    ASSERT_TRUE(Viewer.Watching());
    QWidget* Step = Viewer.Bar->widgetForAction(Viewer.StepButton);
    const int StepX = Step->x();
    Viewer.PauseButton->trigger();
    ASSERT_EQ(Viewer.PauseButton->text(), "Resume");
    QCoreApplication::processEvents();
    EXPECT_EQ(Step->x(), StepX);

    const std::uint32_t Length = Viewer.Run()->Length();
    ASSERT_GE(Length, 100u);
    Viewer.Seek(Length / 2);
    QSlider* Slider = Viewer.Slider;
    const QPoint Right(Slider->width() - 3, Slider->height() / 2);
    const QPoint Left(3, Slider->height() / 2);
    QTest::mouseClick(Slider, Qt::LeftButton, {}, Right);
    EXPECT_EQ(Viewer.Run()->Tick(), Length / 2 + Length / 10);
    QTest::mouseClick(Slider, Qt::LeftButton, {}, Left);
    QTest::mouseClick(Slider, Qt::LeftButton, {}, Left);
    EXPECT_EQ(Viewer.Run()->Tick(), Length / 2 - Length / 10);
}
