// The key-state table and the mapping of Qt's key events to Windows virtual-key codes.
#include <QtCore/qnamespace.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/platform/KeyState.h"
#include "core/platform/VirtualKeys.h"

namespace {

// Checks two halves of the keyboard input: a table of held keys, and functions that turn scan
// codes, keysyms and Qt keys into virtual-key codes. The table is reached through free functions
// and outlives a test, so the fixture releases every key before and after each one. SetKeyDown and
// MarkKeyPress write to it, GetKeyboardState copies it out, and KeyIsDown looks only at such a
// copy. The mapping tests need no fixture: they call the functions with tables of input and
// expected code, where 0 means no key.
class KeyStateTest : public ::testing::Test {
protected:
    void SetUp() override { ReleaseAllKeys(); }
    void TearDown() override { ReleaseAllKeys(); }

    // Takes a fresh copy at each call, so every call counts as a read: it runs the refresh and
    // uses up marked presses. Two calls in a row may therefore differ, and the tests below rely on
    // that.
    static bool Held(std::uint16_t Code)
    {
        TKeyboardState State;
        GetKeyboardState(State);
        return KeyIsDown(State, Code);
    }
};

TEST_F(KeyStateTest, HeldKeyHasTheHighBitAndACopyDoesNotFollowLaterChanges)
{
    SetKeyDown('D', true);
    TKeyboardState Before;
    GetKeyboardState(Before);
    // Compares the whole entry, not just the one bit, so a held key must carry nothing besides
    // KeyDownBit.
    EXPECT_EQ(Before['D'], KeyDownBit);
    EXPECT_EQ(Before['C'], 0);

    SetKeyDown('D', false);
    EXPECT_TRUE(KeyIsDown(Before, 'D'));
    EXPECT_FALSE(Held('D'));
}

// A code from a hand-edited settings file must neither read past the table nor alias the key
// of its low 8 bits (321 is 'A' + 256).
TEST_F(KeyStateTest, CodesAbove255AreNeverHeld)
{
    // With 'A' down, 321 cut to 8 bits would give 65 and wrongly read as held. The other codes
    // would cut to 0 or 255, which are up, so they can't show such a cut.
    SetKeyDown('A', true);
    for (const int Code : {256, 321, 4096, 65535}) {
        SCOPED_TRACE(Code);
        EXPECT_FALSE(Held(static_cast<std::uint16_t>(Code)));
    }
    ReleaseAllKeys();
    // The writing side of the same rule: the press must be dropped, not stored under 65. Comparing
    // with an empty state covers every entry, wherever a stray write might land.
    SetKeyDown(321, true);
    TKeyboardState State;
    GetKeyboardState(State);
    EXPECT_EQ(State, TKeyboardState{});
}

// A controller's press can come and go between two reads: the next read still sees it, once.
TEST_F(KeyStateTest, AMarkedPressIsSeenByTheNextReadOnly)
{
    // The key is up again before anything reads it, so only the mark can make the first Held true;
    // that read uses the mark up, and the second gives false.
    SetKeyDown(140, true);
    MarkKeyPress(140);
    SetKeyDown(140, false);
    EXPECT_TRUE(Held(140));
    EXPECT_FALSE(Held(140));

    SetKeyDown(140, true);
    MarkKeyPress(140);
    EXPECT_TRUE(Held(140));
    EXPECT_TRUE(Held(140)) << "still held after its mark was read";
    SetKeyDown(140, false);

    // A mark also goes unread when it is forgotten or when all keys are released, as 141 and 142
    // show.
    MarkKeyPress(141);
    ForgetKeyPress(141);
    EXPECT_FALSE(Held(141));
    MarkKeyPress(142);
    ReleaseAllKeys();
    EXPECT_FALSE(Held(142));
    // 398 has 142 as its low 8 bits, so a mark stored without a range check would show up in the
    // Held below.
    MarkKeyPress(256 + 142);
    ForgetKeyPress(65535);
    EXPECT_FALSE(Held(142));

    // Keys go unmarked: one released before the read is not seen.
    SetKeyDown('D', true);
    SetKeyDown('D', false);
    EXPECT_FALSE(Held('D'));
}

TEST_F(KeyStateTest, TheRefreshRunsRightBeforeEachRead)
{
    // Static so that the lambda can count without a capture; set to 0 separately because a static
    // keeps its value if the test is repeated in one process.
    static int Calls;
    Calls = 0;
    SetKeyStateRefresh([] {
        ++Calls;
        // Down on the first call, up on the second. Held gives true and then false only if the
        // refresh ran before the copy was made, both times.
        SetKeyDown(136, Calls == 1);
    });
    EXPECT_TRUE(Held(136));
    EXPECT_FALSE(Held(136));
    // Takes the refresh out so that reads in later tests don't run it. Calls staying at 2 shows
    // that each earlier Held ran it exactly once and that this last one did not.
    SetKeyStateRefresh(nullptr);
    EXPECT_FALSE(Held(136));
    EXPECT_EQ(Calls, 2);
}

// Name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores, as gtest requires.
struct TModifier {
    const char* Name;
    std::uint16_t Left, Right, Generic;
};

// The parameter as gtest prints it (and CTest's test names show it): its name, not its bytes.
void PrintTo(const TModifier& Modifier, std::ostream* Out)
{
    *Out << Modifier.Name;
}

// Joins the fixture to the parameter, so each modifier also starts with every key up.
class ModifierTest : public KeyStateTest, public ::testing::WithParamInterface<TModifier> {};

// The generic code stays held until both sides are up, whichever side goes first.
TEST_P(ModifierTest, GenericCodeIsHeldWhileEitherSideIs)
{
    const TModifier M = GetParam();
    SetKeyDown(M.Left, true);
    EXPECT_TRUE(Held(M.Generic));
    SetKeyDown(M.Right, true);
    // For Shift: 160 and 161 are down, then 160 goes up, and 16 must stay held because 161 still
    // is. Clearing the generic code at any release would fail here.
    SetKeyDown(M.Left, false);
    EXPECT_FALSE(Held(M.Left));
    EXPECT_TRUE(Held(M.Right));
    EXPECT_TRUE(Held(M.Generic));
    SetKeyDown(M.Right, false);
    EXPECT_FALSE(Held(M.Generic));

    // The same with the right side released first, so neither side can be the only one that
    // counts.
    SetKeyDown(M.Right, true);
    SetKeyDown(M.Left, true);
    SetKeyDown(M.Right, false);
    EXPECT_TRUE(Held(M.Generic));
    SetKeyDown(M.Left, false);
    EXPECT_FALSE(Held(M.Generic));
}

INSTANTIATE_TEST_SUITE_P(KeyState, ModifierTest,
                         ::testing::Values(TModifier{"Shift", 160, 161, 16},
                                           TModifier{"Ctrl", 162, 163, 17},
                                           TModifier{"Alt", 164, 165, 18}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(VirtualKeys, GenericCodeOfEachSide)
{
    EXPECT_EQ(GenericVirtualKey(160), 16);
    EXPECT_EQ(GenericVirtualKey(161), 16);
    EXPECT_EQ(GenericVirtualKey(162), 17);
    EXPECT_EQ(GenericVirtualKey(163), 17);
    EXPECT_EQ(GenericVirtualKey(164), 18);
    EXPECT_EQ(GenericVirtualKey(165), 18);
    // 159 and 166 lie just outside the run of sided codes, 160 to 165; codes outside it come back
    // unchanged.
    EXPECT_EQ(GenericVirtualKey(159), 159);
    EXPECT_EQ(GenericVirtualKey(166), 166);
    EXPECT_EQ(GenericVirtualKey('A'), 'A');
}

struct TScanCase {
    std::uint32_t ScanCode;
    std::uint16_t Code;
};

// X keycodes (evdev + 8) of a US keyboard; the ends of each run and the keys that sit apart.
TEST(VirtualKeys, ScanCodesAsAUsKeyboardPlacesThem)
{
    // Where codes run in step, the two ends stand for the rest: 67 to 76 give 112 to 121, both
    // nine apart. F11 and F12 don't follow on from there but sit at 95 and 96, so they are listed
    // singly. 0xFFFFFFFF cut to fewer bits could hit a table entry; it must give 0.
    const TScanCase Cases[] = {
        {9, 27},   {10, '1'}, {19, '0'}, {20, 0xBD}, {21, 0xBB}, {22, 8},   {23, 9},
        {24, 'Q'}, {33, 'P'}, {34, 0xDB}, {35, 0xDD}, {36, 13},  {38, 'A'}, {46, 'L'},
        {47, 0xBA}, {48, 0xDE}, {49, 0xC0}, {51, 0xDC}, {52, 'Z'}, {58, 'M'}, {59, 0xBC},
        {60, 0xBE}, {61, 0xBF}, {94, 0xE2}, {65, 32}, {66, 20},  {77, 144}, {78, 145},
        {67, 112}, {76, 121}, {95, 122}, {96, 123}, {191, 124}, {202, 135},
        {107, 44}, {127, 19}, {110, 36}, {115, 35}, {112, 33}, {117, 34}, {118, 45},
        {119, 46}, {111, 38}, {113, 37}, {114, 39}, {116, 40},
        // The keypad, NumLock on.
        {90, 96},  {87, 97},  {84, 101}, {81, 105}, {91, 110}, {63, 106}, {86, 107},
        {82, 109}, {106, 111}, {104, 13},
        // Shift, Ctrl and Alt by side.
        {50, 160}, {62, 161}, {37, 162}, {105, 163}, {64, 164}, {108, 165},
        // No key there, or no keycode at all.
        {0, 0}, {8, 0}, {92, 0}, {255, 0}, {256, 0}, {0xFFFFFFFF, 0},
    };
    for (const TScanCase& Case : Cases) {
        SCOPED_TRACE(Case.ScanCode);
        EXPECT_EQ(VirtualKeyFromScanCode(Case.ScanCode), Case.Code);
    }
}

struct TQtKeyCase {
    // An int rather than Qt::Key, so that the cases can include 0 and -1, which name no key.
    int QtKey;
    std::uint16_t Code;
};

// Qt's key value changes with Shift; each symbol must give the key it is on.
TEST(VirtualKeys, QtKeysGiveTheKeyTheyAreOnWithAUsLayout)
{
    // Pairs such as semicolon and colon share one key, 0xBA. F1 to F24 fill 112 to 135, and F25
    // gives 0 instead of running on to 136. Shift, Control and Alt give generic codes here, as
    // Qt's value doesn't tell the side.
    const TQtKeyCase Cases[] = {
        {Qt::Key_A, 'A'}, {Qt::Key_Z, 'Z'}, {Qt::Key_0, '0'}, {Qt::Key_9, '9'},
        {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'}, {Qt::Key_AsciiCircum, '6'},
        {Qt::Key_Asterisk, '8'}, {Qt::Key_ParenLeft, '9'}, {Qt::Key_ParenRight, '0'},
        {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Colon, 0xBA}, {Qt::Key_Equal, 0xBB},
        {Qt::Key_Plus, 0xBB}, {Qt::Key_Less, 0xBC}, {Qt::Key_Underscore, 0xBD},
        {Qt::Key_Greater, 0xBE}, {Qt::Key_Question, 0xBF}, {Qt::Key_AsciiTilde, 0xC0},
        {Qt::Key_BraceLeft, 0xDB}, {Qt::Key_Bar, 0xDC}, {Qt::Key_BraceRight, 0xDD},
        {Qt::Key_QuoteDbl, 0xDE},
        {Qt::Key_F1, 112}, {Qt::Key_F24, 135}, {Qt::Key_F25, 0},
        {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Backtab, 9}, {Qt::Key_Escape, 27},
        {Qt::Key_Print, 44}, {Qt::Key_Pause, 19}, {Qt::Key_Clear, 12},
        {Qt::Key_PageUp, 33}, {Qt::Key_Down, 40}, {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},
        {Qt::Key_Shift, 16}, {Qt::Key_Control, 17}, {Qt::Key_Alt, 18}, {Qt::Key_AltGr, 165},
        {Qt::Key_CapsLock, 20}, {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
        {Qt::Key_unknown, 0}, {0, 0}, {-1, 0}, {Qt::Key_Adiaeresis, 0},
    };
    for (const TQtKeyCase& Case : Cases) {
        SCOPED_TRACE(Case.QtKey);
        EXPECT_EQ(VirtualKeyFromQtKey(Case.QtKey), Case.Code);
    }
}

// What one key event carries. A ScanCode or KeySym of 0 means that the event has none; What names
// the case when it fails.
struct TEventCase {
    const char* What;
    std::uint32_t ScanCode;
    std::uint32_t KeySym;
    int QtKey;
    bool Keypad;
    std::uint16_t Code;
};

TEST(VirtualKeys, KeyEventsAsWindowsReportsThem)
{
    // The cases fix which input wins. A Latin letter from Qt beats the place: scan code 24 with
    // Key_A gives 'A', not 'Q'. Other characters go by place: 10 with Key_Ampersand gives '1'. On
    // the keypad Qt's key tells NumLock's state: 87 gives 97 with Key_1 but 35 with Key_End.
    // Without a usable scan code Qt's key decides, and a modifier takes its side from the keysym,
    // or else the left.
    const TEventCase Cases[] = {
        {"letter by the layout (AZERTY A on the US Q place)", 24, 0, Qt::Key_A, false, 'A'},
        {"letter by place when the layout has no Latin letter", 38, 0, 0x0424, false, 'A'},
        {"punctuation by place, whatever the layout prints", 10, 0, Qt::Key_Ampersand, false, '1'},
        {"keypad digit, NumLock on", 87, 0, Qt::Key_1, true, 97},
        {"keypad digit, NumLock off", 87, 0, Qt::Key_End, true, 35},
        {"keypad 5, NumLock off", 84, 0, Qt::Key_Clear, true, 12},
        {"keypad point, NumLock off", 91, 0, Qt::Key_Delete, true, 46},
        {"keypad point in a comma locale", 91, 0, Qt::Key_Comma, true, 110},
        {"keypad minus never moves", 82, 0, Qt::Key_Minus, true, 109},
        {"grey arrow stays an arrow", 111, 0, Qt::Key_Up, false, 38},
        {"right Shift by scan code", 62, 0, Qt::Key_Shift, false, 161},
        {"AltGr by scan code", 108, 0, Qt::Key_AltGr, false, 165},
        {"unknown scan code falls back to Qt's key", 250, 0, Qt::Key_F5, false, 116},
        {"no scan code: shifted digit", 0, 0, Qt::Key_Exclam, false, '1'},
        {"no scan code: keypad digit", 0, 0, Qt::Key_7, true, 103},
        {"no scan code: keypad point", 0, 0, Qt::Key_Period, true, 110},
        {"no scan code: keypad star", 0, 0, Qt::Key_Asterisk, true, 106},
        {"no scan code: keypad Enter", 0, 0, Qt::Key_Enter, true, 13},
        {"no scan code: keypad Home", 0, 0, Qt::Key_Home, true, 36},
        {"no scan code: star off the keypad", 0, 0, Qt::Key_Asterisk, false, '8'},
        {"no scan code: Shift_R keysym", 0, 0xFFE2, Qt::Key_Shift, false, 161},
        {"no scan code: Control_R keysym", 0, 0xFFE4, Qt::Key_Control, false, 163},
        {"no scan code: Alt_R keysym", 0, 0xFFEA, Qt::Key_Alt, false, 165},
        {"no scan code: Shift_L keysym", 0, 0xFFE1, Qt::Key_Shift, false, 160},
        {"no scan code, no keysym: Shift is left", 0, 0, Qt::Key_Shift, false, 160},
        {"no scan code, no keysym: Ctrl is left", 0, 0, Qt::Key_Control, false, 162},
        {"no scan code, no keysym: Alt is left", 0, 0, Qt::Key_Alt, false, 164},
        {"a keysym says nothing about other keys", 0, 0xFFE2, Qt::Key_Space, false, 32},
        {"nothing known", 0, 0, Qt::Key_unknown, false, 0},
    };
    for (const TEventCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(VirtualKeyFromKey(Case.ScanCode, Case.KeySym, Case.QtKey, Case.Keypad),
                  Case.Code);
    }
}

TEST(VirtualKeys, WindowsNativeKeyWithTheSideFromTheScanCode)
{
    // Shift's sides have scan codes of their own, 0x2A and 0x36. Ctrl and Alt use one for both
    // sides and add 0x100 for the right: 0x1D gives 162, 0x11D gives 163.
    EXPECT_EQ(VirtualKeyFromWindowsKey(16, 0x2A), 160);
    EXPECT_EQ(VirtualKeyFromWindowsKey(16, 0x36), 161);
    EXPECT_EQ(VirtualKeyFromWindowsKey(17, 0x1D), 162);
    EXPECT_EQ(VirtualKeyFromWindowsKey(17, 0x11D), 163);
    EXPECT_EQ(VirtualKeyFromWindowsKey(18, 0x38), 164);
    EXPECT_EQ(VirtualKeyFromWindowsKey(18, 0x138), 165);
    EXPECT_EQ(VirtualKeyFromWindowsKey('D', 0x20), 'D');
    // 256 is the first value past the 8-bit codes and must give 0, no key, rather than pass
    // through.
    EXPECT_EQ(VirtualKeyFromWindowsKey(256, 0), 0);
}

} // namespace
