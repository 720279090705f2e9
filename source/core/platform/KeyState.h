#pragma once
// The keyboard as a table of 256 entries indexed by Windows virtual-key code, bit 0x80 set
// while the key (or mouse button 1, 2 or 4) is held. Fed by the window layer's input filter.

#include <array>
#include <cstdint>

using TKeyboardState = std::array<std::uint8_t, 256>;

constexpr std::uint8_t KeyDownBit = 0x80;

// A copy of the table as it stands, with the presses marked since the last copy held.
void GetKeyboardState(TKeyboardState& State);
// True when the code is held in State; codes above 255 are never held.
bool KeyIsDown(const TKeyboardState& State, std::uint16_t Code);

// Writers, used by the input filter and by tests. Codes above 255 are ignored. A side code of
// Shift, Ctrl or Alt (160-165) also sets its generic code (16-18), and its release releases
// the generic code only once the other side is up too.
void SetKeyDown(std::uint16_t Code, bool Down);
// Every key and button up, marked presses too.
void ReleaseAllKeys();

// Controller inputs are sampled between reads, so a press may come and go before the next
// one: a marked press makes the next GetKeyboardState see its code held once, even when it was
// released before. ForgetKeyPress drops the mark. Codes above 255 are ignored.
void MarkKeyPress(std::uint16_t Code);
void ForgetKeyPress(std::uint16_t Code);
// Called at the start of every GetKeyboardState, so that sampled inputs are fresh for the read;
// null for none.
void SetKeyStateRefresh(void (*Refresh)());
