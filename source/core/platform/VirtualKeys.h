#pragma once
// Windows virtual-key codes for the keys Qt reports, so that player keys stay the codes the
// settings file stores. Every code returned here is 1..255, or 0 for "no such key".

#include <cstdint>

// Codes the input layer treats specially.
constexpr std::uint16_t VkLButton = 1;
constexpr std::uint16_t VkRButton = 2;
constexpr std::uint16_t VkMButton = 4;
constexpr std::uint16_t VkXButton1 = 5;
constexpr std::uint16_t VkXButton2 = 6;
constexpr std::uint16_t VkShift = 16;
constexpr std::uint16_t VkControl = 17;
constexpr std::uint16_t VkMenu = 18; // Alt
constexpr std::uint16_t VkLShift = 160;
constexpr std::uint16_t VkRShift = 161;
constexpr std::uint16_t VkLControl = 162;
constexpr std::uint16_t VkRControl = 163;
constexpr std::uint16_t VkLMenu = 164;
constexpr std::uint16_t VkRMenu = 165;

// The code of a key from its native scan code (X11 and Wayland: the X keycode, evdev + 8),
// by its place on a US keyboard; 0 when the scan code is unknown. Shift, Ctrl and Alt give
// their side codes (160-165); the keypad gives its NumLock-on codes (Numpad 0-9, Decimal).
std::uint16_t VirtualKeyFromScanCode(std::uint32_t ScanCode);

// The code of a key from Qt's key value (Qt::Key) as a US keyboard produces it: a shifted
// symbol gives the code of its key ('!' gives '1'), Shift, Ctrl and Alt give their generic
// codes (16-18); 0 when it has none. Keypad keys are not told apart here.
std::uint16_t VirtualKeyFromQtKey(int QtKey);

// The code Windows reports for one key event on an X11, Wayland or offscreen platform.
//  - Letter keys by the letter the layout puts on them (QtKey A..Z).
//  - Every other key by its place (ScanCode), where the scan code is known; a keypad digit or
//    point that the layout turned into a movement key (NumLock off) gives that movement key.
//  - Without a known scan code, by QtKey; Keypad (Qt::KeypadModifier) picks the keypad codes.
//  - Shift, Ctrl and Alt always give a side code: from the scan code, else from NativeKeySym
//    (the X keysym Shift_L, Shift_R, ...), else the left one.
std::uint16_t VirtualKeyFromKey(std::uint32_t ScanCode, std::uint32_t NativeKeySym, int QtKey,
                                bool Keypad);

// The code on Windows, where Qt's native virtual key is the code itself: Shift, Ctrl and Alt
// get their side from the scan code (bit 8 the extended-key flag); 0 for codes above 255.
std::uint16_t VirtualKeyFromWindowsKey(std::uint32_t NativeVirtualKey, std::uint32_t ScanCode);

// The generic code of a side code (160/161 give 16, 162/163 give 17, 164/165 give 18);
// every other code is returned as it is.
std::uint16_t GenericVirtualKey(std::uint16_t Code);
