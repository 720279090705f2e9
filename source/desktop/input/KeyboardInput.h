#pragma once
// The application-wide input filter that feeds the key-state table, and the keyboard hook.
//
// Every key and mouse-button event that reaches any of the game's windows is seen once, mapped
// to a Windows virtual-key code and recorded in the table (KeyState.h). A press and its release
// always give the same code; auto-repeats leave the table alone; when the application as a
// whole loses focus every key and button is released. The filter never consumes an event.
//
// A hook, while installed, is called once with the code of each key press or release before
// the event reaches its widget; the event then goes on unchanged. It may unhook itself, and
// change widgets, from inside the call.

#include <cstdint>

class QKeyEvent;

// Code: always 0 here. WParam: the virtual-key code, the generic one for Shift, Ctrl and Alt.
// LParam: HookRepeatCount, with HookPreviousDownFlag for an auto-repeat or a release and
// HookReleaseFlag for a release. The result is ignored.
using THookProc = std::int32_t (*)(std::int32_t Code, std::uintptr_t WParam, std::intptr_t LParam);
using THookHandle = std::intptr_t;

constexpr std::intptr_t HookRepeatCount = 1;
constexpr std::intptr_t HookPreviousDownFlag = std::intptr_t{1} << 30;
constexpr std::intptr_t HookReleaseFlag = static_cast<std::intptr_t>(std::uint32_t{1} << 31);

// Installs the filter on the running application; once, after the QApplication exists.
// Later calls, and calls without an application, do nothing.
void InstallKeyboardInput();

// Installs Proc; returns 0 when it cannot (the filter is not installed, Proc is null, or a hook
// is already in). Each hook gets a handle of its own, so a stale handle removes nothing.
THookHandle SetWindowsHookEx(THookProc Proc);
// Removes the hook; false when Handle is not the installed hook.
bool UnhookWindowsHookEx(THookHandle Handle);

// A press that comes from elsewhere than Qt's key events (a game controller's), handed to the
// installed hook as a fresh key press; nothing happens without a hook.
void HookKeyPress(std::uint16_t Code);

// The virtual-key code of a key event, as the key table records it (Shift, Ctrl and Alt by
// their side codes); 0 for a key without one.
std::uint16_t VirtualKeyOf(const QKeyEvent& Event);
