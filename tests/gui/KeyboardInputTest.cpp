// The application's input filter and the keyboard hook, on plain windows of the test's own.
// Key events go through a window as the platform delivers them, with or without scan codes.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/KeyState.h"
#include "desktop/dialogs/GameDialog.h"
#include "desktop/input/KeyboardInput.h"

namespace {

// A key event as the platform delivers it: to the window, which hands it to its focus widget,
// from where it propagates to the parents. ScanCode 0 is a platform without scan codes (the
// offscreen one); KeySym is the X keysym Qt reports as the native virtual key.
void SendKey(QWidget& Widget, QEvent::Type Type, int Key, std::uint32_t ScanCode = 0,
             std::uint32_t KeySym = 0, Qt::KeyboardModifiers Modifiers = Qt::NoModifier,
             bool AutoRepeat = false)
{
    QKeyEvent Event(Type, Key, Modifiers, ScanCode, KeySym, 0, QString(), AutoRepeat);
    QCoreApplication::sendEvent(Widget.window()->windowHandle(), &Event);
}

void Press(QWidget& W, int Key, std::uint32_t ScanCode = 0, std::uint32_t KeySym = 0,
           Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    SendKey(W, QEvent::KeyPress, Key, ScanCode, KeySym, Modifiers);
}

void Release(QWidget& W, int Key, std::uint32_t ScanCode = 0, std::uint32_t KeySym = 0,
             Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    SendKey(W, QEvent::KeyRelease, Key, ScanCode, KeySym, Modifiers);
}

TKeyboardState Table()
{
    TKeyboardState State;
    GetKeyboardState(State);
    return State;
}

bool Held(std::uint16_t Code)
{
    return KeyIsDown(Table(), Code);
}

std::vector<std::string> Log;

std::string KeyText(const char* Who, bool Release, std::uint64_t Code)
{
    return std::string(Who) + (Release ? " up " : " down ") + std::to_string(Code);
}

std::int32_t LoggingHook(std::int32_t, std::uintptr_t WParam, std::intptr_t LParam)
{
    std::string Entry = KeyText("hook", (LParam & HookReleaseFlag) != 0, WParam);
    if ((LParam & HookReleaseFlag) == 0 && (LParam & HookPreviousDownFlag) != 0)
        Entry += " repeat";
    Log.push_back(Entry);
    return 0;
}

// Logs the key events it gets; a child lets them go on to its parent, as a plain widget does.
class TLoggingWidget : public QWidget {
public:
    using QWidget::QWidget;

    const char* Label = "widget";

protected:
    void keyPressEvent(QKeyEvent* Event) override { Note(Event, false); }
    void keyReleaseEvent(QKeyEvent* Event) override { Note(Event, true); }

private:
    void Note(QKeyEvent* Event, bool Release)
    {
        Log.push_back(KeyText(Label, Release, static_cast<std::uint64_t>(Event->key())));
        Event->setAccepted(isWindow());
    }
};

class KeyboardInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log.clear();
        ReleaseAllKeys();
        Top.resize(200, 100);
        Top.Label = "parent";
        Inner->Label = "widget";
        Inner->setGeometry(10, 10, 100, 50);
        Inner->setFocusPolicy(Qt::StrongFocus);
        Top.show();
        Top.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Top));
        Inner->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), Inner);
    }

    void TearDown() override
    {
        if (Handle != 0)
            UnhookWindowsHookEx(Handle);
        ReleaseAllKeys();
    }

    void Hook()
    {
        Handle = SetWindowsHookEx(LoggingHook);
        ASSERT_NE(Handle, 0);
    }

    TLoggingWidget Top;
    TLoggingWidget* Inner = new TLoggingWidget(&Top);
    THookHandle Handle = 0;
};

// Qt's key value changes with Shift (Shift+1 comes as '!', its release after Shift as '1'):
// the press and the release must still clear the same code.
TEST_F(KeyboardInput, ShiftOnePressedAndReleasedLeavesNothingHeld)
{
    struct TCase {
        const char* What;
        std::uint32_t ShiftScan, OneScan, ShiftSym;
    };
    for (const TCase& Case : {TCase{"scan codes", 50, 10, 0}, TCase{"no scan codes", 0, 0, 0xFFE1}}) {
        SCOPED_TRACE(Case.What);
        Press(Top, Qt::Key_Shift, Case.ShiftScan, Case.ShiftSym);
        Press(Top, Qt::Key_Exclam, Case.OneScan, 0, Qt::ShiftModifier);
        EXPECT_TRUE(Held('1'));
        EXPECT_TRUE(Held(16));
        EXPECT_TRUE(Held(160));
        Release(Top, Qt::Key_Shift, Case.ShiftScan, Case.ShiftSym, Qt::ShiftModifier);
        Release(Top, Qt::Key_1, Case.OneScan);
        EXPECT_EQ(Table(), TKeyboardState{});
    }
}

// A keypad digit pressed with NumLock on and released as a movement key (Shift pressed in
// between) is one physical key: its release must clear Numpad 1, not End.
TEST_F(KeyboardInput, ReleaseClearsTheCodeOfItsPressByScanCode)
{
    Press(Top, Qt::Key_1, 87, 0, Qt::KeypadModifier);
    EXPECT_TRUE(Held(97));
    Press(Top, Qt::Key_Shift, 50);
    Release(Top, Qt::Key_End, 87, 0, Qt::KeypadModifier | Qt::ShiftModifier);
    Release(Top, Qt::Key_Shift, 50);
    EXPECT_EQ(Table(), TKeyboardState{});
}

TEST_F(KeyboardInput, GenericShiftIsHeldUntilBothShiftsAreUp)
{
    struct TCase {
        const char* What;
        std::uint32_t LeftScan, RightScan, LeftSym, RightSym;
    };
    for (const TCase& Case : {TCase{"scan codes", 50, 62, 0, 0},
                              TCase{"keysyms only", 0, 0, 0xFFE1, 0xFFE2}}) {
        SCOPED_TRACE(Case.What);
        Press(Top, Qt::Key_Shift, Case.LeftScan, Case.LeftSym);
        Press(Top, Qt::Key_Shift, Case.RightScan, Case.RightSym, Qt::ShiftModifier);
        EXPECT_TRUE(Held(160));
        EXPECT_TRUE(Held(161));
        Release(Top, Qt::Key_Shift, Case.LeftScan, Case.LeftSym, Qt::ShiftModifier);
        EXPECT_FALSE(Held(160));
        EXPECT_TRUE(Held(161));
        EXPECT_TRUE(Held(16));
        Release(Top, Qt::Key_Shift, Case.RightScan, Case.RightSym, Qt::ShiftModifier);
        EXPECT_EQ(Table(), TKeyboardState{});
    }
}

TEST_F(KeyboardInput, LosingTheApplicationFocusReleasesEverything)
{
    struct TCase {
        const char* What;
        std::unique_ptr<QEvent> Event;
    };
    TCase Cases[] = {
        {"state inactive", std::make_unique<QApplicationStateChangeEvent>(Qt::ApplicationInactive)},
        {"application deactivated", std::make_unique<QEvent>(QEvent::ApplicationDeactivate)},
    };
    for (TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        Press(Top, Qt::Key_D, 40);
        Press(Top, Qt::Key_Control, 105);
        QTest::mousePress(Inner, Qt::RightButton);
        QApplicationStateChangeEvent Active(Qt::ApplicationActive);
        QCoreApplication::sendEvent(qApp, &Active);
        EXPECT_TRUE(Held('D'));
        EXPECT_TRUE(Held(2));

        QCoreApplication::sendEvent(qApp, Case.Event.get());
        EXPECT_EQ(Table(), TKeyboardState{});

        // The releases that arrive after the focus comes back find nothing to clear.
        QCoreApplication::sendEvent(qApp, &Active);
        Release(Top, Qt::Key_D, 40);
        Release(Top, Qt::Key_Control, 105);
        QTest::mouseRelease(Inner, Qt::RightButton);
        EXPECT_EQ(Table(), TKeyboardState{});
    }
}

// A held key repeats as releases and presses marked auto-repeat: the table keeps the key held,
// and the hook sees the repeated presses only, as Windows shows them.
TEST_F(KeyboardInput, AutoRepeatChangesNothing)
{
    Hook();
    Press(Top, Qt::Key_D, 40);
    for (int i = 0; i < 2; ++i) {
        SendKey(Top, QEvent::KeyRelease, Qt::Key_D, 40, 0, Qt::NoModifier, true);
        EXPECT_TRUE(Held('D'));
        SendKey(Top, QEvent::KeyPress, Qt::Key_D, 40, 0, Qt::NoModifier, true);
    }
    // A repeat of a key the table never saw pressed does not press it.
    SendKey(Top, QEvent::KeyPress, Qt::Key_C, 54, 0, Qt::NoModifier, true);
    EXPECT_FALSE(Held('C'));
    EXPECT_TRUE(Held('D'));
    Release(Top, Qt::Key_D, 40);
    EXPECT_FALSE(Held('D'));

    const std::vector<std::string> Hooked = [] {
        std::vector<std::string> Only;
        for (const std::string& Entry : Log)
            if (Entry.rfind("hook", 0) == 0)
                Only.push_back(Entry);
        return Only;
    }();
    EXPECT_EQ(Hooked, (std::vector<std::string>{"hook down 68", "hook down 68 repeat",
                                                "hook down 68 repeat", "hook down 67 repeat",
                                                "hook up 68"}));
}

// The filter sees one key event at the window, at the focus widget and at each parent it
// propagates to, and once more where a widget sends it straight to another one.
TEST_F(KeyboardInput, EachPhysicalEventCountsOnce)
{
    Hook();
    Press(Top, Qt::Key_X, 53);
    Release(Top, Qt::Key_X, 53);
    QTest::keyClick(Inner, Qt::Key_V); // straight to the widget, no window in between
    QTest::keyClick(Inner, Qt::Key_V);
    EXPECT_EQ(Log, (std::vector<std::string>{
                       "hook down 88", "widget down 88", "parent down 88",
                       "hook up 88", "widget up 88", "parent up 88",
                       "hook down 86", "widget down 86", "parent down 86",
                       "hook up 86", "widget up 86", "parent up 86",
                       "hook down 86", "widget down 86", "parent down 86",
                       "hook up 86", "widget up 86", "parent up 86"}));
}

// The hook sees each press and release first, in order, and the widget still gets it. Keys
// come here the platform's way, through QTest's window events, so with no scan code.
TEST_F(KeyboardInput, HookSeesPressAndReleaseBeforeTheWidget)
{
    Hook();
    QWindow* Window = Top.windowHandle();
    QTest::keyPress(Window, Qt::Key_D);
    EXPECT_TRUE(Held('D'));
    QTest::keyRelease(Window, Qt::Key_D);
    Press(Top, Qt::Key_Shift, 62);
    Release(Top, Qt::Key_Shift, 62, 0, Qt::ShiftModifier);
    EXPECT_EQ(Log, (std::vector<std::string>{
                       "hook down 68", "widget down 68", "parent down 68",
                       "hook up 68", "widget up 68", "parent up 68",
                       // The capture reports the generic code for either Shift.
                       "hook down 16", "widget down 16777248", "parent down 16777248",
                       "hook up 16", "widget up 16777248", "parent up 16777248"}));
    EXPECT_EQ(Table(), TKeyboardState{});
}

THookHandle SelfHandle = 0;
QWidget* SelfTarget = nullptr;

// As the key capture does: take one key, change the window, remove itself.
std::int32_t SelfRemovingHook(std::int32_t, std::uintptr_t WParam, std::intptr_t)
{
    Log.push_back("captured " + std::to_string(WParam));
    SelfTarget->setWindowTitle("captured");
    EXPECT_TRUE(UnhookWindowsHookEx(SelfHandle));
    return 0;
}

TEST_F(KeyboardInput, HookMayRemoveItselfAndOnlyOneIsInstalledAtATime)
{
    EXPECT_EQ(SetWindowsHookEx(nullptr), 0);
    SelfTarget = &Top;
    SelfHandle = SetWindowsHookEx(SelfRemovingHook);
    ASSERT_NE(SelfHandle, 0);
    EXPECT_EQ(SetWindowsHookEx(LoggingHook), 0);

    Press(Top, Qt::Key_Tab, 23);
    Release(Top, Qt::Key_Tab, 23);
    EXPECT_EQ(Log, (std::vector<std::string>{"captured 9", "widget down 16777217",
                                             "parent down 16777217", "widget up 16777217",
                                             "parent up 16777217"}));
    EXPECT_EQ(Top.windowTitle(), "captured");

    // A stale handle, as the dialog's hide passes after a finished capture, removes nothing.
    Hook();
    EXPECT_NE(Handle, SelfHandle);
    EXPECT_FALSE(UnhookWindowsHookEx(SelfHandle));
    EXPECT_FALSE(UnhookWindowsHookEx(0));
    EXPECT_TRUE(UnhookWindowsHookEx(Handle));
    EXPECT_FALSE(UnhookWindowsHookEx(Handle));
    Handle = 0;
}

TEST_F(KeyboardInput, MouseButtonsAreHeldWhilePressed)
{
    struct TCase {
        Qt::MouseButton Button;
        std::uint16_t Code;
    };
    for (const TCase& Case : {TCase{Qt::LeftButton, 1}, TCase{Qt::RightButton, 2},
                              TCase{Qt::MiddleButton, 4}}) {
        SCOPED_TRACE(Case.Code);
        QTest::mousePress(Inner, Case.Button);
        EXPECT_TRUE(Held(Case.Code));
        QTest::mouseRelease(Inner, Case.Button);
        EXPECT_EQ(Table(), TKeyboardState{});
    }
}

// The game runs while one of its own dialogs has the keyboard: the keys it does not use, and
// clicks, count. In any other dialog of ours (a file dialog, a message box) the player types:
// no key counts there, clicks still do.
TEST_F(KeyboardInput, KeysCountInTheGamesDialogsButNotWhereThePlayerTypes)
{
    TGameDialog GameDialog(&Top, 100, 50);
    QDialog Typing(&Top);
    const struct {
        const char* Name;
        QDialog* Dialog;
        bool KeysCount;
    } Cases[] = {{"a game dialog", &GameDialog, true}, {"another dialog", &Typing, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QDialog& Dialog = *Case.Dialog;
        Dialog.show();
        Dialog.windowHandle()->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([&Dialog] { return QApplication::activeWindow() == &Dialog; }));
        Press(Dialog, Qt::Key_Z, 52);
        Press(Dialog, Qt::Key_Right, 114);
        QTest::mousePress(&Dialog, Qt::LeftButton);
        EXPECT_EQ(Held('Z'), Case.KeysCount);
        EXPECT_FALSE(Held(39)) << "a key the dialog uses stays there";
        EXPECT_TRUE(Held(1));
        Release(Dialog, Qt::Key_Z, 52);
        Release(Dialog, Qt::Key_Right, 114);
        QTest::mouseRelease(&Dialog, Qt::LeftButton);
        EXPECT_EQ(Table(), TKeyboardState{});
        Dialog.hide();
    }
}

} // namespace
