#pragma once
// The keys a game dialog uses (moving between and within its controls, typing numbers,
// pressing buttons). While a dialog has the keyboard they act there only: they do not reach
// the key table, so they do not move the cursors of the match running behind it.

#include <cstdint>

// Whether Code is one of the keys a dialog uses.
bool DialogUsesKey(std::uint16_t Code);

// Whether one of the game's dialogs is the active window.
bool GameDialogActive();
