// The window's commands from the keyboard, through the real window: F2 and, after a result,
// Enter or Space start a new match, F11 fills the screen, F10 and Alt+F open the File menu;
// none of them acts on a key that a player has, and the players' keys keep playing.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

#include "GuiSupport.h"
#include "desktop/window/Timer.h"

namespace {

class KeyboardPaths : public TGameTest {
protected:
    void SetUp() override
    {
        Start("NumSurfaces=0\n");
        Form1->windowHandle()->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == Form1->windowHandle(); }));
        Form1->View->setFocus();
    }
    void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Form1->windowHandle(), Key, Modifiers);
    }
    // Ends the match with a win for player 1.
    void EndMatch()
    {
        Screen(2).SetPixel(20, 0, TPixelType::ground, 0);
        Screen(2).SetPixel(21, 0, TPixelType::ground, 0);
        Tick();
        ASSERT_TRUE(Form1->Label1->isVisible());
    }
    bool NewMatchStarted() const
    {
        return !Form1->Label1->isVisible() && Form1->Timer1->Enabled() && Form1->Screens[2]->Pixels[20][0] == TPixelType::space;
    }
};

} // namespace

TEST_F(KeyboardPaths, F2AndAfterAResultEnterOrSpaceStartANewMatch)
{
    const struct {
        const char* Name;
        Qt::Key Key;
        bool MidMatch;   // also in the middle of a match
    } Keys[] = {
        {"F2", Qt::Key_F2, true}, {"Enter", Qt::Key_Return, false}, {"keypad Enter", Qt::Key_Enter, false},
        {"Space", Qt::Key_Space, false},
    };
    for (const auto& Case : Keys) {
        SCOPED_TRACE(Case.Name);
        EndMatch();
        Press(Case.Key);
        EXPECT_TRUE(NewMatchStarted()) << "right after a result";

        // Mid-match only F2 starts again; Enter and Space are just keys then.
        Form1->Timer1->SetEnabled(false);
        Screen(1).SetPixel(40, 100, TPixelType::surface, 0);
        Press(Case.Key);
        EXPECT_EQ(Screen(1).Pixels[40][100], Case.MidMatch ? TPixelType::space : TPixelType::surface);
        ReleaseKeys();
    }
}

TEST_F(KeyboardPaths, NoCommandActsOnAPlayersKey)
{
    // F2 and Space as player keys, and player 2's Ctrl, Shift and the arrows as they are.
    ChangeSettings([](TSettings& S) { S.Keys[1][ActionUp] = 113; });    // F2
    ChangeSettings([](TSettings& S) { S.Keys[1][ActionDraw] = 32; });   // Space
    ChangeSettings([](TSettings& S) { S.Keys[1][ActionErase] = 122; }); // F11
    EndMatch();
    for (const Qt::Key Key : {Qt::Key_F2, Qt::Key_Space, Qt::Key_F11}) {
        SCOPED_TRACE(Key);
        Press(Key);
        EXPECT_TRUE(Form1->Label1->isVisible());
        EXPECT_FALSE(Form1->isFullScreen());
    }
    // Ctrl+N: Ctrl is player 2's erase key. Enter is nobody's.
    Press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(Form1->Label1->isVisible());
    Press(Qt::Key_Return);
    EXPECT_TRUE(NewMatchStarted());

    // Player 2 holding Shift to draw: Enter with Shift is player 2's too.
    EndMatch();
    Press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(Form1->Label1->isVisible());

    // Without Ctrl among the keys, Ctrl+N starts a match.
    ChangeSettings([](TSettings& S) { S.Keys[2][ActionErase] = 46; });   // Delete
    Press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(NewMatchStarted());
}

TEST_F(KeyboardPaths, PlayersKeysStillPlayWithTheShortcutsInPlace)
{
    // Player 2 erases with Ctrl (Ctrl+Q would quit) and draws with Shift.
    QTest::keyPress(Form1->windowHandle(), Qt::Key_Control);
    QTest::keyPress(Form1->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    Tick();
    EXPECT_TRUE(Screen(2).Erasing);
    EXPECT_TRUE(Form1->isVisible()) << "Ctrl+Q is player 2's while Ctrl is";
    QTest::keyRelease(Form1->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    QTest::keyRelease(Form1->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
}

TEST_F(KeyboardPaths, F11FillsTheScreenAndGivesItBack)
{
    Press(Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->isFullScreen(); }));
    EXPECT_TRUE(Form1->FullScreen1->isChecked());
    Press(Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([] { return !Form1->isFullScreen(); }));
    EXPECT_FALSE(Form1->FullScreen1->isChecked());
    Form1->FullScreen1->trigger();
    EXPECT_TRUE(QTest::qWaitFor([] { return Form1->isFullScreen(); }));
}

TEST_F(KeyboardPaths, F10AndAltFOpenTheFileMenuButAloneAltDoesNot)
{
    for (const auto& [Key, Modifiers] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_F, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
        SCOPED_TRACE(Key);
        Press(Key, Modifiers);
        ASSERT_TRUE(QTest::qWaitFor([] { return Form1->File1->isVisible(); }));
        Form1->File1->close();
        ASSERT_TRUE(QTest::qWaitFor([] { return !Form1->File1->isVisible(); }));
        Form1->View->setFocus();
    }
    // A bare Alt leaves the keyboard with the players, not in the menu bar.
    Press(Qt::Key_Alt);
    EXPECT_EQ(Form1->MainMenu1->activeAction(), nullptr);
    EXPECT_TRUE(Form1->View->hasFocus());
    // With F a player's key, Alt+F is the player's.
    ChangeSettings([](TSettings& S) { S.Keys[1][ActionLeft] = 'F'; });
    Press(Qt::Key_F, Qt::AltModifier);
    EXPECT_FALSE(Form1->File1->isVisible());
}
