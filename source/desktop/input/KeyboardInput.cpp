#include "desktop/input/KeyboardInput.h"

#include "core/platform/KeyState.h"
#include "core/platform/VirtualKeys.h"
#include "desktop/dialogs/DialogKeys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {

struct THook {
    THookProc Proc = nullptr;
    THookHandle Handle = 0;
};

THook Hook;
THookHandle LastHandle = 0;

void CallHook(std::uint16_t Code, std::intptr_t LParam)
{
    if (Hook.Proc == nullptr)
        return;
    // The procedure may unhook itself, or install another hook, from inside the call.
    const THookProc Proc = Hook.Proc;
    Proc(0, GenericVirtualKey(Code), LParam);
}

std::uint16_t CodeOf(const QKeyEvent& Event)
{
#ifdef Q_OS_WIN
    if (Event.nativeVirtualKey() != 0)
        return VirtualKeyFromWindowsKey(Event.nativeVirtualKey(), Event.nativeScanCode());
#endif
    return VirtualKeyFromKey(Event.nativeScanCode(), Event.nativeVirtualKey(), Event.key(),
                             Event.modifiers().testFlag(Qt::KeypadModifier));
}

std::uint16_t CodeOf(Qt::MouseButton Button)
{
    switch (Button) {
    case Qt::LeftButton: return VkLButton;
    case Qt::RightButton: return VkRButton;
    case Qt::MiddleButton: return VkMButton;
    case Qt::BackButton: return VkXButton1;
    case Qt::ForwardButton: return VkXButton2;
    default: return 0;
    }
}

// What tells one key event from another: Qt hands the same event object to the window, then
// the focus widget, then its parents, and may reuse the address for the next event.
struct TSighting {
    std::uintptr_t Address = 0;
    int Type = 0;
    int Key = 0;
    std::uint32_t Modifiers = 0;
    std::uint32_t ScanCode = 0;
    std::uint32_t NativeVirtualKey = 0;
    bool AutoRepeat = false;
    std::uint64_t Timestamp = 0;

    bool operator==(const TSighting&) const = default;
};

TSighting SightingOf(const QKeyEvent& Event)
{
    return {reinterpret_cast<std::uintptr_t>(&Event), static_cast<int>(Event.type()),
            Event.key(), Event.modifiers().toInt(), Event.nativeScanCode(),
            Event.nativeVirtualKey(), Event.isAutoRepeat(), Event.timestamp()};
}

class TKeyboardInput final : public QObject {
public:
    explicit TKeyboardInput(QObject* Parent) : QObject(Parent) {}
    TKeyboardInput(const TKeyboardInput&) = delete;
    TKeyboardInput& operator=(const TKeyboardInput&) = delete;

    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // A physical key: its scan code, or where the platform has none, the code it maps to.
    using TPhysicalKey = std::uint64_t;
    struct THeldKey {
        TPhysicalKey Key;
        std::uint16_t Code;
    };

    void KeyEvent(const QKeyEvent& Event);
    void ReleaseEverything();
    std::vector<THeldKey>::iterator FindHeld(TPhysicalKey Key);

    // Presses waiting for their release, so that the release clears the code the press set.
    std::vector<THeldKey> HeldKeys;
    TSighting LastSighting;
};

bool TKeyboardInput::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        KeyEvent(*static_cast<QKeyEvent*>(Event));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        // Seen again at each widget it propagates to; setting a state twice is harmless.
        if (const std::uint16_t Code = CodeOf(static_cast<QMouseEvent*>(Event)->button()))
            SetKeyDown(Code, Event->type() != QEvent::MouseButtonRelease);
        break;
    case QEvent::ApplicationStateChange:
        if (static_cast<QApplicationStateChangeEvent*>(Event)->applicationState() !=
            Qt::ApplicationActive)
            ReleaseEverything();
        break;
    case QEvent::ApplicationDeactivate:
        ReleaseEverything();
        break;
    default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
}

std::vector<TKeyboardInput::THeldKey>::iterator TKeyboardInput::FindHeld(TPhysicalKey Key)
{
    return std::find_if(HeldKeys.begin(), HeldKeys.end(),
                        [Key](const THeldKey& Held) { return Held.Key == Key; });
}

void TKeyboardInput::KeyEvent(const QKeyEvent& Event)
{
    const TSighting Sighting = SightingOf(Event);
    if (Sighting == LastSighting)
        return;
    LastSighting = Sighting;

    const bool Release = Event.type() == QEvent::KeyRelease;
    const std::uint16_t Fresh = CodeOf(Event);
    const TPhysicalKey Key = Event.nativeScanCode() != 0
                                 ? TPhysicalKey{Event.nativeScanCode()}
                                 : (TPhysicalKey{1} << 32) | Fresh;
    const auto Held = FindHeld(Key);
    const std::uint16_t Pressed = Held != HeldKeys.end() ? Held->Code : Fresh;

    if (Event.isAutoRepeat()) {
        // The key is held already. Windows shows a repeat as a press and never as a release.
        if (!Release && Pressed != 0)
            CallHook(Pressed, HookRepeatCount | HookPreviousDownFlag);
        return;
    }
    if (!Release) {
        if (Fresh == 0)
            return;
        // A key typed into a window of ours, or one that a game dialog with the keyboard uses,
        // stays there (its release later finds nothing held); a capture still sees it.
        if (Held == HeldKeys.end() && (TypingWindowActive() || (GameDialogActive() && DialogUsesKey(Fresh)))) {
            CallHook(Fresh, HookRepeatCount);
            return;
        }
        if (Held != HeldKeys.end()) {
            // A second press without a release in between: the first one's code must not stick.
            if (Held->Code != Fresh)
                SetKeyDown(Held->Code, false);
            Held->Code = Fresh;
        } else {
            HeldKeys.push_back({Key, Fresh});
        }
        SetKeyDown(Fresh, true);
        CallHook(Fresh, HookRepeatCount);
        return;
    }
    if (Held != HeldKeys.end())
        HeldKeys.erase(Held);
    if (Pressed == 0)
        return;
    SetKeyDown(Pressed, false);
    CallHook(Pressed, HookRepeatCount | HookPreviousDownFlag | HookReleaseFlag);
}

void TKeyboardInput::ReleaseEverything()
{
    // LastSighting stays: a key event still on its way to a widget must not count twice.
    HeldKeys.clear();
    ReleaseAllKeys();
}

QPointer<TKeyboardInput> Filter;

} // namespace

void InstallKeyboardInput()
{
    QCoreApplication* App = QCoreApplication::instance();
    if (Filter || App == nullptr)
        return;
    Filter = new TKeyboardInput(App);
    App->installEventFilter(Filter);
}

THookHandle SetWindowsHookEx(THookProc Proc)
{
    if (!Filter || Proc == nullptr || Hook.Proc != nullptr)
        return 0;
    Hook = {Proc, ++LastHandle};
    return Hook.Handle;
}

bool UnhookWindowsHookEx(THookHandle Handle)
{
    if (Hook.Proc == nullptr || Handle != Hook.Handle)
        return false;
    Hook = {};
    return true;
}

void HookKeyPress(std::uint16_t Code)
{
    CallHook(Code, HookRepeatCount);
}

std::uint16_t VirtualKeyOf(const QKeyEvent& Event)
{
    return CodeOf(Event);
}
