#pragma once
// The keys beside the menu items. An item offers a shortcut only while no player's key, nor a
// modifier held with it, takes it: a key the players have plays, so a menu showing it would
// promise a command that never comes. When the keys change the items follow, and a key the
// players give up is offered again.

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <initializer_list>
#include <vector>

#include "core/settings/PlayerKeys.h"

class QAction;

class TMenuShortcuts {
public:
    // Takes the shortcuts the items have now as all they may ever offer, in their order.
    explicit TMenuShortcuts(std::initializer_list<QAction*> Items);

    // Gives each item those of its shortcuts that Keys leaves free.
    void Follow(const TPlayerKeys& Keys);

private:
    struct TItem {
        QPointer<QAction> Action;
        QList<QKeySequence> Shortcuts;
    };
    std::vector<TItem> FItems;
};

// Whether one of the keys of Shortcut (any of its combinations, modifiers included) is one of Keys.
bool PlayersTakeShortcut(const TPlayerKeys& Keys, const QKeySequence& Shortcut);
