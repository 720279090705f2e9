/*
 * Keeps one key table and a second table of marked presses. SetKeyDown writes the first and
 * MarkKeyPress the second; GetKeyboardState merges both into the caller's copy and then clears the
 * marks, so the table itself never holds a mark.
 */
#include "core/platform/KeyState.h"

#include "core/platform/VirtualKeys.h"

namespace {

// One GUI thread reads and writes them, so no lock.
TKeyboardState Table{};
std::array<bool, 256> Marked{};
bool AnyMarked = false;   // so that a read without controllers stays a plain copy
void (*RefreshBeforeRead)() = nullptr;

bool IsDown(std::uint16_t Code)
{
    return (Table[Code] & KeyDownBit) != 0;
}

void Put(std::uint16_t Code, bool Down)
{
    Table[Code] = Down ? KeyDownBit : 0;
}

} // namespace

void GetKeyboardState(TKeyboardState& State)
{
    // Runs before the copy, so that what the callback sets or marks is already part of this read.
    if (RefreshBeforeRead != nullptr)
        RefreshBeforeRead();
    State = Table;
    if (!AnyMarked)
        return;
    for (std::size_t Code = 0; Code < State.size(); ++Code)
        if (Marked[Code])
            State[Code] |= KeyDownBit;
    Marked.fill(false);
    AnyMarked = false;
}

bool KeyIsDown(const TKeyboardState& State, std::uint16_t Code)
{
    return Code < State.size() && (State[Code] & KeyDownBit) != 0;
}

void SetKeyDown(std::uint16_t Code, bool Down)
{
    if (Code >= Table.size())
        return;
    Put(Code, Down);
    const std::uint16_t Generic = GenericVirtualKey(Code);
    if (Generic == Code)
        return;
    // The sides come in pairs, left even, right odd.
    const std::uint16_t OtherSide = static_cast<std::uint16_t>(Code ^ 1);
    // With 160 and 161 both down, releasing 160 finds 161 (160 ^ 1) still held and keeps 16 down.
    Put(Generic, Down || IsDown(OtherSide));
}

void ReleaseAllKeys()
{
    Table.fill(0);
    Marked.fill(false);
    AnyMarked = false;
}

void MarkKeyPress(std::uint16_t Code)
{
    if (Code < Marked.size()) {
        Marked[Code] = true;
        AnyMarked = true;
    }
}

void ForgetKeyPress(std::uint16_t Code)
{
    // AnyMarked may stay true with no mark left; the next read then scans in vain and clears it.
    if (Code < Marked.size())
        Marked[Code] = false;
}

void SetKeyStateRefresh(void (*Refresh)())
{
    RefreshBeforeRead = Refresh;
}
