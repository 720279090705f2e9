#pragma once
// Which keys the window's own commands (F2, Pause, F11, F10, Alt+F, Enter after a result...)
// may take: none that a player has. A key, or a modifier held with it, that is one of the
// twelve player keys belongs to the players and plays; the command does not act.

#include <QKeyCombination>
#include <cstdint>

#include "core/settings/PlayerKeys.h"

class QKeyEvent;

// Whether Code, as the input layer reports a key (Shift, Ctrl and Alt by their side codes), is
// one of Keys: the same code, or the generic code of a side code.
bool PlayersHaveCode(const TPlayerKeys& Keys, std::uint16_t Code);

// Whether the key of Event, or one of the modifiers held with it, is one of Keys.
bool PlayersHaveKey(const TPlayerKeys& Keys, const QKeyEvent& Event);

// Whether the key of Combination, or one of its modifiers, is one of Keys: the same test for a
// shortcut before any key is pressed.
bool PlayersHaveCombination(const TPlayerKeys& Keys, QKeyCombination Combination);
