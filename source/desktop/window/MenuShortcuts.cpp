/*
 * Filters each item's shortcuts from the copy made at construction, not from what the item shows
 * now, so one withheld earlier can come back.
 */
#include "desktop/window/MenuShortcuts.h"

#include <QAction>

#include "desktop/window/ShortcutGate.h"

TMenuShortcuts::TMenuShortcuts(std::initializer_list<QAction*> Items)
{
    for (QAction* Action : Items)
        if (Action != nullptr)
            FItems.push_back({Action, Action->shortcuts()});
}

void TMenuShortcuts::Follow(const TPlayerKeys& Keys)
{
    for (const TItem& Item : FItems) {
        // The pointer turns null when its item is deleted, and the entry is then passed over.
        if (!Item.Action)
            continue;
        QList<QKeySequence> Free;
        for (const QKeySequence& Shortcut : Item.Shortcuts)
            if (!PlayersTakeShortcut(Keys, Shortcut))
                Free.append(Shortcut);
        if (Free != Item.Action->shortcuts())
            Item.Action->setShortcuts(Free);
    }
}

bool PlayersTakeShortcut(const TPlayerKeys& Keys, const QKeySequence& Shortcut)
{
    for (int I = 0; I < Shortcut.count(); ++I)
        if (PlayersHaveCombination(Keys, Shortcut[I]))
            return true;
    return false;
}
