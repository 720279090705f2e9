// The window comes back as the game ended: size, place, maximised or full screen, on the same
// screen; a record that no longer fits (another screen, rubbish in the file) gives the default
// size, centred.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "GuiSupport.h"
#include "core/platform/IniFile.h"
#include "desktop/window/WindowPlacement.h"

namespace {

class WindowPlacement : public TGameTest {
protected:
    // Ends the game as a player does, which keeps the window's place, and starts it again.
    void Restart()
    {
        Form1->Exit1Click();
        End();
        StartGame();
    }
    // The game's windows gone, and the random source they drew from.
    void End()
    {
        Windows.reset();
        SeededGuard.reset();
    }
    std::string Stored(const char* Ident) const
    {
        return TIniFile(SettingsPath().toStdString()).ReadString("Frostvel.Settings", Ident, "");
    }
};

} // namespace

TEST_F(WindowPlacement, SizePlaceAndStateComeBackAfterARestart)
{
    StartGame();
    Form1->setGeometry(QRect(40, 30, 700, 500));
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->geometry() == QRect(40, 30, 700, 500); }));
    Restart();
    EXPECT_EQ(Form1->geometry(), QRect(40, 30, 700, 500));
    EXPECT_EQ(Stored("WindowScreen"), QGuiApplication::primaryScreen()->name().toStdString());
    EXPECT_FALSE(Stored("WindowGeometry").empty());

    for (const Qt::WindowState State : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
        SCOPED_TRACE(State);
        Form1->setWindowState(State);
        ASSERT_TRUE(QTest::qWaitFor([State] { return Form1->windowState().testFlag(State); }));
        Restart();
        EXPECT_TRUE(Form1->windowState().testFlag(State));
        EXPECT_EQ(Form1->FullScreen1->isChecked(), State == Qt::WindowFullScreen);
        // Back to the window it was before.
        Form1->setWindowState(Qt::WindowNoState);
        ASSERT_TRUE(QTest::qWaitFor([] { return Form1->geometry() == QRect(40, 30, 700, 500); }))
            << Form1->geometry().x() << "," << Form1->geometry().y() << " " << Form1->width() << "x" << Form1->height();
        Restart();
    }
}

TEST_F(WindowPlacement, AGoneScreenOrARecordThatIsNoneGivesTheDefaultCentred)
{
    StartGame();
    const QRect Default = Form1->geometry();
    const QSize Client(Form1->ClientWidth(), Form1->ClientHeight());
    Form1->setGeometry(QRect(40, 30, 700, 500));
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->geometry() == QRect(40, 30, 700, 500); }));
    Form1->Exit1Click();
    End();

    const std::string Geometry = TIniFile(SettingsPath().toStdString()).ReadString("Frostvel.Settings", "WindowGeometry", "");
    const std::string Screen = QGuiApplication::primaryScreen()->name().toStdString();
    const struct {
        const char* Name;
        std::string Geometry, Screen;
    } Cases[] = {
        {"a screen that is gone", Geometry, "DP-7"},
        {"not hex", "zz" + Geometry.substr(2), Screen},
        {"an odd digit more", Geometry + "0", Screen},
        {"cut short", Geometry.substr(0, 60), Screen},
        {"another magic number", "00" + Geometry.substr(2), Screen},
        {"far too long", std::string(100000, '0'), Screen},
        {"empty", "", Screen},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Start("WindowGeometry=" + Case.Geometry + "\nWindowScreen=" + Case.Screen + "\n");
        EXPECT_EQ(Form1->geometry(), Default);
        EXPECT_EQ(QSize(Form1->ClientWidth(), Form1->ClientHeight()), Client);
        EXPECT_EQ(Form1->windowState(), Qt::WindowNoState);
        End();
    }
}

// A kept place that does not fit the screen any more (a smaller screen since, or a file edited
// by hand) must not bring the window back larger than the screen or off it, the menu bar out of
// reach: it is fitted into the screen's work area. A place that fits comes back as it was.
TEST_F(WindowPlacement, AKeptPlaceComesBackWithinTheScreen)
{
    StartGame();
    const QRect Area = Form1->screen()->availableGeometry();
    End();
    const struct {
        const char* Name;
        QRect Kept;
        bool Fits;
    } Cases[] = {
        {"one that fits", QRect(40, 30, 700, 500), true},
        {"larger than the screen", QRect(Area.topLeft(), Area.size() + QSize(300, 200)), false},
        {"over the bottom right corner", QRect(Area.right() - 100, Area.bottom() - 60, 640, 480), false},
        {"far off to the top left", QRect(Area.left() - 5000, Area.top() - 4000, 640, 480), false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        StartGame();
        Form1->setGeometry(Case.Kept);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form1->geometry() == Case.Kept; }));
        Restart();
        const QRect Shown = Form1->frameGeometry();
        EXPECT_TRUE(Area.contains(Shown)) << Shown.x() << "," << Shown.y() << " " << Shown.width() << "x" << Shown.height()
                                          << " on " << Area.width() << "x" << Area.height();
        if (Case.Fits) {
            EXPECT_EQ(Form1->geometry(), Case.Kept);
        }
        End();
    }
}
