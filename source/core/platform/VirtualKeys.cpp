/*
 * Translates key events into Windows virtual-key codes, with 0 for a key it does not know.
 * VirtualKeyFromKey takes an X keycode, a keysym and a Qt key: letters follow the Qt key, then the
 * keycode's place on a US keyboard decides, and the Qt key is used again when the place is
 * unknown. VirtualKeyFromWindowsKey starts from a native Windows code and only has to split Shift,
 * Ctrl and Alt into sides; GenericVirtualKey undoes that split. The tables are constant and the
 * functions keep no state, so calls may come in any order.
 */
#include "core/platform/VirtualKeys.h"

#include <QtCore/qnamespace.h>

#include <array>
#include <utility>

namespace {

// Windows codes without a constant of their own in the header.
constexpr std::uint16_t VkBack = 8, VkTab = 9, VkClear = 12, VkReturn = 13, VkPause = 19,
                        VkCapital = 20, VkEscape = 27, VkSpace = 32, VkPrior = 33, VkNext = 34,
                        VkEnd = 35, VkHome = 36, VkLeft = 37, VkUp = 38, VkRight = 39,
                        VkDown = 40, VkSelect = 41, VkExecute = 43, VkSnapshot = 44,
                        VkInsert = 45, VkDelete = 46, VkHelp = 47, VkLWin = 91, VkRWin = 92,
                        VkApps = 93, VkNumpad0 = 96, VkMultiply = 106, VkAdd = 107,
                        VkSubtract = 109, VkDecimal = 110, VkDivide = 111, VkF1 = 112,
                        VkNumLock = 144, VkScroll = 145, VkVolumeMute = 0xAD,
                        VkVolumeDown = 0xAE, VkVolumeUp = 0xAF, VkMediaNext = 0xB0,
                        VkMediaPrev = 0xB1, VkMediaStop = 0xB2, VkMediaPlayPause = 0xB3,
                        VkOem1 = 0xBA, VkOemPlus = 0xBB, VkOemComma = 0xBC, VkOemMinus = 0xBD,
                        VkOemPeriod = 0xBE, VkOem2 = 0xBF, VkOem3 = 0xC0, VkOem4 = 0xDB,
                        VkOem5 = 0xDC, VkOem6 = 0xDD, VkOem7 = 0xDE, VkOem102 = 0xE2;

// X keycodes (evdev + 8) of a US keyboard. Keys whose place a US layout does not name
// (VK_OEM_8 has none) are left out.
constexpr std::pair<std::uint8_t, std::uint16_t> ScanCodeList[] = {
    {9, VkEscape},
    {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'},
    {15, '6'}, {16, '7'}, {17, '8'}, {18, '9'}, {19, '0'},
    {20, VkOemMinus}, {21, VkOemPlus}, {22, VkBack}, {23, VkTab},
    {24, 'Q'}, {25, 'W'}, {26, 'E'}, {27, 'R'}, {28, 'T'},
    {29, 'Y'}, {30, 'U'}, {31, 'I'}, {32, 'O'}, {33, 'P'},
    {34, VkOem4}, {35, VkOem6}, {36, VkReturn}, {37, VkLControl},
    {38, 'A'}, {39, 'S'}, {40, 'D'}, {41, 'F'}, {42, 'G'},
    {43, 'H'}, {44, 'J'}, {45, 'K'}, {46, 'L'},
    {47, VkOem1}, {48, VkOem7}, {49, VkOem3}, {50, VkLShift}, {51, VkOem5},
    {52, 'Z'}, {53, 'X'}, {54, 'C'}, {55, 'V'}, {56, 'B'}, {57, 'N'}, {58, 'M'},
    {59, VkOemComma}, {60, VkOemPeriod}, {61, VkOem2}, {62, VkRShift},
    {63, VkMultiply}, {64, VkLMenu}, {65, VkSpace}, {66, VkCapital},
    {67, VkF1}, {68, VkF1 + 1}, {69, VkF1 + 2}, {70, VkF1 + 3}, {71, VkF1 + 4},
    {72, VkF1 + 5}, {73, VkF1 + 6}, {74, VkF1 + 7}, {75, VkF1 + 8}, {76, VkF1 + 9},
    {77, VkNumLock}, {78, VkScroll},
    {79, VkNumpad0 + 7}, {80, VkNumpad0 + 8}, {81, VkNumpad0 + 9}, {82, VkSubtract},
    {83, VkNumpad0 + 4}, {84, VkNumpad0 + 5}, {85, VkNumpad0 + 6}, {86, VkAdd},
    {87, VkNumpad0 + 1}, {88, VkNumpad0 + 2}, {89, VkNumpad0 + 3},
    {90, VkNumpad0}, {91, VkDecimal},
    {94, VkOem102}, {95, VkF1 + 10}, {96, VkF1 + 11},
    {104, VkReturn}, {105, VkRControl}, {106, VkDivide}, {107, VkSnapshot}, {108, VkRMenu},
    {110, VkHome}, {111, VkUp}, {112, VkPrior}, {113, VkLeft}, {114, VkRight},
    {115, VkEnd}, {116, VkDown}, {117, VkNext}, {118, VkInsert}, {119, VkDelete},
    {121, VkVolumeMute}, {122, VkVolumeDown}, {123, VkVolumeUp}, {127, VkPause},
    {133, VkLWin}, {134, VkRWin}, {135, VkApps},
    {171, VkMediaNext}, {172, VkMediaPlayPause}, {173, VkMediaPrev}, {174, VkMediaStop},
    {191, VkF1 + 12}, {192, VkF1 + 13}, {193, VkF1 + 14}, {194, VkF1 + 15},
    {195, VkF1 + 16}, {196, VkF1 + 17}, {197, VkF1 + 18}, {198, VkF1 + 19},
    {199, VkF1 + 20}, {200, VkF1 + 21}, {201, VkF1 + 22}, {202, VkF1 + 23},
};

// Spreads the pair list at compile time into an array indexed by keycode, so that a lookup is a
// single access. Places the list does not name stay 0, which VirtualKeyFromKey takes as unknown.
// If a keycode were listed twice, the later pair would win.
constexpr std::array<std::uint16_t, 256> ScanCodeTable = [] {
    std::array<std::uint16_t, 256> Table{};
    for (const auto& [ScanCode, Code] : ScanCodeList)
        Table[ScanCode] = Code;
    return Table;
}();

// Qt's keys outside the ranges handled by arithmetic, with the key a US keyboard has them on.
constexpr std::pair<int, std::uint16_t> QtKeyList[] = {
    {Qt::Key_Escape, VkEscape}, {Qt::Key_Tab, VkTab}, {Qt::Key_Backtab, VkTab},
    {Qt::Key_Backspace, VkBack}, {Qt::Key_Return, VkReturn}, {Qt::Key_Enter, VkReturn},
    {Qt::Key_Insert, VkInsert}, {Qt::Key_Delete, VkDelete}, {Qt::Key_Pause, VkPause},
    {Qt::Key_Print, VkSnapshot}, {Qt::Key_SysReq, VkSnapshot}, {Qt::Key_Clear, VkClear},
    {Qt::Key_Home, VkHome}, {Qt::Key_End, VkEnd}, {Qt::Key_Left, VkLeft}, {Qt::Key_Up, VkUp},
    {Qt::Key_Right, VkRight}, {Qt::Key_Down, VkDown}, {Qt::Key_PageUp, VkPrior},
    {Qt::Key_PageDown, VkNext}, {Qt::Key_Shift, VkShift}, {Qt::Key_Control, VkControl},
    {Qt::Key_Alt, VkMenu}, {Qt::Key_AltGr, VkRMenu}, {Qt::Key_Meta, VkLWin},
    {Qt::Key_Super_L, VkLWin}, {Qt::Key_Super_R, VkRWin}, {Qt::Key_Menu, VkApps},
    {Qt::Key_CapsLock, VkCapital}, {Qt::Key_NumLock, VkNumLock},
    {Qt::Key_ScrollLock, VkScroll}, {Qt::Key_Select, VkSelect}, {Qt::Key_Execute, VkExecute},
    {Qt::Key_Help, VkHelp}, {Qt::Key_Space, VkSpace},
    {Qt::Key_VolumeMute, VkVolumeMute}, {Qt::Key_VolumeDown, VkVolumeDown},
    {Qt::Key_VolumeUp, VkVolumeUp}, {Qt::Key_MediaNext, VkMediaNext},
    {Qt::Key_MediaPrevious, VkMediaPrev}, {Qt::Key_MediaStop, VkMediaStop},
    {Qt::Key_MediaTogglePlayPause, VkMediaPlayPause}, {Qt::Key_MediaPlay, VkMediaPlayPause},
    // The symbols of the digit row, shifted.
    {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'}, {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'}, {Qt::Key_Percent, '5'}, {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'}, {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
    // The punctuation keys, plain and shifted.
    {Qt::Key_Semicolon, VkOem1}, {Qt::Key_Colon, VkOem1},
    {Qt::Key_Equal, VkOemPlus}, {Qt::Key_Plus, VkOemPlus},
    {Qt::Key_Comma, VkOemComma}, {Qt::Key_Less, VkOemComma},
    {Qt::Key_Minus, VkOemMinus}, {Qt::Key_Underscore, VkOemMinus},
    {Qt::Key_Period, VkOemPeriod}, {Qt::Key_Greater, VkOemPeriod},
    {Qt::Key_Slash, VkOem2}, {Qt::Key_Question, VkOem2},
    {Qt::Key_QuoteLeft, VkOem3}, {Qt::Key_AsciiTilde, VkOem3},
    {Qt::Key_BracketLeft, VkOem4}, {Qt::Key_BraceLeft, VkOem4},
    {Qt::Key_Backslash, VkOem5}, {Qt::Key_Bar, VkOem5},
    {Qt::Key_BracketRight, VkOem6}, {Qt::Key_BraceRight, VkOem6},
    {Qt::Key_Apostrophe, VkOem7}, {Qt::Key_QuoteDbl, VkOem7},
};

// The keypad's own codes by Qt's key value; 0 for a key it shares with the main block.
std::uint16_t KeypadKeyFromQtKey(int QtKey)
{
    // Digits run in step in both sets: Key_7 gives 96 + 7 = 103, while the main block's 7 is 55.
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
        return static_cast<std::uint16_t>(VkNumpad0 + (QtKey - Qt::Key_0));
    switch (QtKey) {
    case Qt::Key_Asterisk: return VkMultiply;
    case Qt::Key_Plus: return VkAdd;
    case Qt::Key_Minus: return VkSubtract;
    case Qt::Key_Slash: return VkDivide;
    case Qt::Key_Period:
    case Qt::Key_Comma: return VkDecimal; // the point key, whatever the locale prints on it
    // Enter, for one, ends here and then gets its code from QtKeyList.
    default: return 0;
    }
}

// The keypad keys whose code depends on NumLock: the digits and the point.
bool IsNumLockKey(std::uint16_t Code)
{
    return (Code >= VkNumpad0 && Code <= VkNumpad0 + 9) || Code == VkDecimal;
}

// The codes a keypad key takes with NumLock off.
bool IsMovementKey(std::uint16_t Code)
{
    // The range 33 to 40 takes in Page Up, Page Down, End, Home and the four arrows. Clear is what
    // the 5 in the middle gives.
    return Code == VkClear || (Code >= VkPrior && Code <= VkDown) || Code == VkInsert ||
           Code == VkDelete;
}

// The side of a modifier from its X keysym; the left side when the keysym does not say.
std::uint16_t SideFromKeySym(std::uint16_t Generic, std::uint32_t KeySym)
{
    // Codes that already name a right side, such as VkRWin for Key_Super_R and VkRMenu for
    // Key_AltGr, pass through the default unchanged, and so does 0.
    switch (Generic) {
    case VkShift: return KeySym == 0xFFE2 ? VkRShift : VkLShift;     // Shift_R
    case VkControl: return KeySym == 0xFFE4 ? VkRControl : VkLControl; // Control_R
    case VkMenu: return KeySym == 0xFFEA ? VkRMenu : VkLMenu;         // Alt_R
    case VkLWin: return (KeySym == 0xFFE8 || KeySym == 0xFFEC) ? VkRWin : VkLWin; // Meta_R, Super_R
    default: return Generic;
    }
}

} // namespace

std::uint16_t VirtualKeyFromScanCode(std::uint32_t ScanCode)
{
    // The bound keeps a larger keycode from reading past the table; it counts as an unknown place.
    return ScanCode < ScanCodeTable.size() ? ScanCodeTable[ScanCode] : 0;
}

std::uint16_t VirtualKeyFromQtKey(int QtKey)
{
    if ((QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) || (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z))
        return static_cast<std::uint16_t>(QtKey); // Qt and Windows both use the ASCII codes
    // The function keys are consecutive in both sets, so F5 gives 112 + 4 = 116.
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return static_cast<std::uint16_t>(VkF1 + (QtKey - Qt::Key_F1));
    // Several Qt keys may share one code, as Key_Semicolon and Key_Colon do, so this mapping
    // cannot be reversed.
    for (const auto& [Key, Code] : QtKeyList)
        if (Key == QtKey)
            return Code;
    return 0;
}

std::uint16_t VirtualKeyFromKey(std::uint32_t ScanCode, std::uint32_t NativeKeySym, int QtKey,
                                bool Keypad)
{
    // Letters must come before the place lookup, so that they follow the user's layout. On a
    // French layout the key at keycode 24 types A and gives 'A' here; its place alone would give
    // 'Q'.
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return static_cast<std::uint16_t>(QtKey);
    // Other keys go by place, so neither Shift nor the layout changes them: keycode 10 gives '1'
    // even when Qt reports Key_Exclam or Key_Ampersand.
    if (const std::uint16_t ByPlace = VirtualKeyFromScanCode(ScanCode); ByPlace != 0) {
        if (IsNumLockKey(ByPlace)) {
            // The place cannot tell the state of NumLock, but the Qt key can. Keycode 79 with
            // Key_Home returns 36; with Key_7 the lookup gives 55, which is no movement key, so
            // the place's own 103 is returned.
            const std::uint16_t Moved = VirtualKeyFromQtKey(QtKey);
            if (IsMovementKey(Moved))
                return Moved;
        }
        return ByPlace;
    }
    // Only reached when the place is unknown. The flag is then all that tells the keypad's digits
    // and signs from those of the main block, so this has to precede the general lookup.
    if (Keypad)
        if (const std::uint16_t Code = KeypadKeyFromQtKey(QtKey); Code != 0)
            return Code;
    // QtKeyList gives Shift, Ctrl and Alt without a side, so the keysym adds it: Key_Shift with
    // 0xFFE2 becomes VkRShift.
    return SideFromKeySym(VirtualKeyFromQtKey(QtKey), NativeKeySym);
}

std::uint16_t VirtualKeyFromWindowsKey(std::uint32_t NativeVirtualKey, std::uint32_t ScanCode)
{
    // Virtual-key codes end at 255; the test also makes the narrowing cast below lossless.
    if (NativeVirtualKey > 255)
        return 0;
    // Both Shift keys lack the extended-key bit 0x100, so the right one is known by its scan code
    // 0x36. Ctrl and Alt share one scan code per pair, and the bit marks the right key: 0x1D is
    // left Ctrl, 0x11D right Ctrl.
    const bool Right = (NativeVirtualKey == VkShift) ? (ScanCode & 0xFF) == 0x36
                                                     : (ScanCode & 0x100) != 0;
    switch (NativeVirtualKey) {
    case VkShift: return Right ? VkRShift : VkLShift;
    case VkControl: return Right ? VkRControl : VkLControl;
    case VkMenu: return Right ? VkRMenu : VkLMenu;
    default: return static_cast<std::uint16_t>(NativeVirtualKey);
    }
}

std::uint16_t GenericVirtualKey(std::uint16_t Code)
{
    // Each pair of side codes halves to one offset: 160 and 161 give 16, 162 and 163 give 17, 164
    // and 165 give 18. SetKeyDown relies on other codes coming back unchanged to see that they
    // have no sides.
    if (Code >= VkLShift && Code <= VkRMenu)
        return static_cast<std::uint16_t>(VkShift + (Code - VkLShift) / 2);
    return Code;
}
