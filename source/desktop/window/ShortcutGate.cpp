/*
 * Reduces a key event or a shortcut's combination to virtual-key codes and looks these up in the
 * players' bindings. The key itself is tested first, then the modifiers held with it, and one
 * match is enough.
 */
#include "desktop/window/ShortcutGate.h"

#include <QKeyEvent>
#include <initializer_list>

#include "core/platform/VirtualKeys.h"
#include "desktop/input/KeyboardInput.h"

namespace {

constexpr std::uint16_t VkLWin = 91, VkRWin = 92;

bool AnyOf(const TPlayerKeys& Keys, std::initializer_list<std::uint16_t> Codes)
{
    for (const std::uint16_t Code : Codes)
        if (PlayersHaveCode(Keys, Code))
            return true;
    return false;
}

} // namespace

bool PlayersHaveCode(const TPlayerKeys& Keys, std::uint16_t Code)
{
    // Without this a code of 0 would match a binding that holds 0.
    if (Code == 0)
        return false;
    const std::uint16_t Generic = GenericVirtualKey(Code);
    for (int Player = 1; Player <= 2; ++Player)
        for (int Action = 1; Action <= 6; ++Action) {
            const std::uint16_t Key = Keys[Player][Action];
            // A binding to the generic Shift matches either side's code, while one to left Shift
            // does not match right Shift.
            if (Key == Code || Key == Generic)
                return true;
        }
    return false;
}

namespace {

bool PlayersHaveModifier(const TPlayerKeys& Keys, Qt::KeyboardModifiers Held)
{
    // Qt's modifier flags do not tell left from right, so a binding on either side counts: with
    // left Ctrl bound, right Ctrl+F is taken too.
    return (Held.testFlag(Qt::ShiftModifier) && AnyOf(Keys, {VkLShift, VkRShift})) ||
           (Held.testFlag(Qt::ControlModifier) && AnyOf(Keys, {VkLControl, VkRControl})) ||
           (Held.testFlag(Qt::AltModifier) && AnyOf(Keys, {VkLMenu, VkRMenu})) ||
           (Held.testFlag(Qt::MetaModifier) && AnyOf(Keys, {VkLWin, VkRWin}));
}

} // namespace

bool PlayersHaveKey(const TPlayerKeys& Keys, const QKeyEvent& Event)
{
    return PlayersHaveCode(Keys, VirtualKeyOf(Event)) || PlayersHaveModifier(Keys, Event.modifiers());
}

bool PlayersHaveCombination(const TPlayerKeys& Keys, QKeyCombination Combination)
{
    return PlayersHaveCode(Keys, VirtualKeyFromQtKey(Combination.key())) ||
           PlayersHaveModifier(Keys, Combination.keyboardModifiers());
}
