#pragma once
// Where a key goes while a window other than the picture has the keyboard.
//
// The game's own dialogs (About, Options, Customize Controls) leave the match playing behind
// them: the keys they use (moving between and within their controls, typing numbers, pressing
// buttons) act there only, every other key still reaches the key table. Every other window of
// ours (a file dialog, a message box, a dialog with text fields) is where the player types:
// no key at all reaches the key table then, so nothing typed there moves a cursor.

#include <cstdint>

// Whether Code is one of the keys a game dialog uses.
bool DialogUsesKey(std::uint16_t Code);

// Whether one of the game's own dialogs is the active window.
bool GameDialogActive();

// Whether a window where the player types is the active window: a dialog of ours (a file
// dialog, a message box, a dialog with text fields) that is not one of the game's own.
bool TypingWindowActive();
