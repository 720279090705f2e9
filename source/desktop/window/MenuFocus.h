#pragma once
// A menu that closes, by Esc or by a choice, gives the keyboard straight back to the game: the
// menu bar would otherwise keep it, highlighted, and take the next letter as the mnemonic of a
// menu (V opening View) instead of a player's key.

class QMenuBar;
class QWidget;

// Watches the menus that Bar holds now; Game gets the keyboard back after each of them closes.
void ReturnKeyboardAfterMenus(QMenuBar& Bar, QWidget& Game);
