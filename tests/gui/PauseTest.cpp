// Pausing through the real window: the Pause key, Esc and the File menu's item stop the match
// with "Paused" over the picture, minimising pauses by itself, and resuming goes on with the
// next tick of the same match and makes up nothing.
#include <QAction>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include "GuiSupport.h"
#include "desktop/window/PauseControl.h"
#include "desktop/window/Timer.h"

namespace {

class Pausing : public TGameTest {
protected:
    void SetUp() override
    {
        Start("NumSurfaces=0\n");
        Activate();
        // The match runs on its real timer here, every tick counted.
        Original = Form1->Timer1->OnTimer;
        Form1->Timer1->OnTimer = [this] {
            ++Ticks;
            Original();
        };
        Form1->Timer1->SetEnabled(true);
    }

    void Activate()
    {
        Form1->windowHandle()->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == Form1->windowHandle(); }));
        Form1->View->setFocus();
    }
    void Press(Qt::Key Key) { QTest::keyClick(Form1->windowHandle(), Key); }
    bool Paused() const { return Form1->Pause->Paused(); }
    // Waits until the match has made this many more ticks.
    bool RunsOn(int More)
    {
        const int Target = Ticks + More;
        return QTest::qWaitFor([&] { return Ticks >= Target; }, 5000);
    }

    std::function<void()> Original;
    int Ticks = 0;
};

} // namespace

TEST_F(Pausing, ThePauseKeyEscAndTheMenuItemStopAndResumeTheMatch)
{
    ASSERT_TRUE(RunsOn(2));
    const struct {
        const char* Name;
        std::function<void()> Toggle;
    } Ways[] = {
        {"Pause key", [this] { Press(Qt::Key_Pause); }},
        {"Esc", [this] { Press(Qt::Key_Escape); }},
        {"menu item", [] { Form1->Pause1->trigger(); }},
    };
    for (const auto& Way : Ways) {
        SCOPED_TRACE(Way.Name);
        Way.Toggle();
        ASSERT_TRUE(Paused());
        EXPECT_TRUE(Form1->Pause1->isChecked());
        EXPECT_FALSE(Form1->Timer1->Enabled()) << "a paused match takes no processor time";
        ASSERT_TRUE(Form1->PausedLabel->isVisible());
        EXPECT_EQ(Form1->PausedLabel->text(), QStringLiteral("Paused"));
        EXPECT_EQ(Form1->PausedLabel->x(), (Form1->ClientWidth() - Form1->PausedLabel->width()) / 2);
        EXPECT_EQ(Form1->PausedLabel->y(), Form1->ClientHeight() / 2);

        // The match stands still, whatever a player holds.
        const int Before = Ticks;
        const std::int32_t Flakes = Screen(1).FlakeCount;
        Hold({Form1->Settings().Keys[1][ActionUp]});
        QTest::qWait(150);
        ReleaseKeys();
        EXPECT_EQ(Ticks, Before);
        EXPECT_EQ(Screen(1).FlakeCount, Flakes);
        EXPECT_EQ(Screen(1).CursorY, 50);

        Way.Toggle();
        EXPECT_FALSE(Paused());
        EXPECT_FALSE(Form1->PausedLabel->isVisible());
        EXPECT_TRUE(Form1->Timer1->Enabled());
        EXPECT_FALSE(Form1->Pause1->isChecked());
        // A fresh start of the timer: its first tick is a whole interval away, not the 150 ms
        // of the pause made up at once.
        QCoreApplication::processEvents();
        EXPECT_LE(Ticks - Before, 1);
        ASSERT_TRUE(RunsOn(2)) << "the match goes on";
    }
}

TEST_F(Pausing, MinimisingPausesAndTheMatchWaitsForThePlayer)
{
    ASSERT_TRUE(RunsOn(1));
    Form1->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->isMinimized(); }));
    EXPECT_TRUE(Paused());
    EXPECT_FALSE(Form1->Timer1->Enabled());
    const int Before = Ticks;
    Form1->showNormal();
    Activate();
    QTest::qWait(100);
    EXPECT_TRUE(Paused()) << "back from the task bar, the match waits to be resumed";
    EXPECT_EQ(Ticks, Before);
    Press(Qt::Key_Pause);
    EXPECT_FALSE(Paused());
    EXPECT_TRUE(RunsOn(1));
}

TEST_F(Pausing, OnlyARunningMatchPausesAndANewGameEndsThePause)
{
    // After a result there is nothing to pause.
    Screen(2).SetPixel(20, 0, TPixelType::ground, 0);
    Screen(2).SetPixel(21, 0, TPixelType::ground, 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->Label1->isVisible(); }, 5000));
    EXPECT_FALSE(Form1->Pause1->isEnabled());
    Form1->Pause->SetPaused(true);
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(Form1->PausedLabel->isVisible());

    Form1->NewGame1Click();
    EXPECT_TRUE(Form1->Pause1->isEnabled());
    Press(Qt::Key_Pause);
    ASSERT_TRUE(Paused());
    Form1->NewGame1Click();
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(Form1->PausedLabel->isVisible());
    EXPECT_TRUE(Form1->Timer1->Enabled());
}

TEST_F(Pausing, APlayersKeyPlaysInsteadOfPausing)
{
    ChangeSettings([](TSettings& S) { S.Keys[1][ActionUp] = 27; });   // Esc
    ChangeSettings([](TSettings& S) { S.Keys[2][ActionDraw] = 19; }); // Pause
    Press(Qt::Key_Escape);
    Press(Qt::Key_Pause);
    EXPECT_FALSE(Paused());
    EXPECT_TRUE(Form1->Timer1->Enabled());
    // The menu item still pauses.
    Form1->Pause1->trigger();
    EXPECT_TRUE(Paused());
}
