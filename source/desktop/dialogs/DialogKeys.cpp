#include "desktop/dialogs/DialogKeys.h"

#include <QApplication>
#include <QDialog>

#include "desktop/dialogs/AboutUnit.h"
#include "desktop/dialogs/GameDialog.h"

bool DialogUsesKey(std::uint16_t Code)
{
    switch (Code) {
    case 8:                 // Backspace
    case 9:                 // Tab
    case 13:                // Enter
    case 32:                // Space
    case 33: case 34:       // Page Up, Page Down
    case 35: case 36:       // End, Home
    case 37: case 38: case 39: case 40:   // the arrows
    case 46:                // Delete
    case 107: case 109:     // the keypad's + and -
    case 187: case 189:     // = (+) and -
        return true;
    default:
        return (Code >= '0' && Code <= '9') || (Code >= 96 && Code <= 105);   // digits, keypad digits
    }
}

bool GameDialogActive()
{
    const QWidget* Active = QApplication::activeWindow();
    return qobject_cast<const TGameDialog*>(Active) != nullptr || qobject_cast<const TForm2*>(Active) != nullptr;
}

bool TypingWindowActive()
{
    return qobject_cast<const QDialog*>(QApplication::activeWindow()) != nullptr && !GameDialogActive();
}
