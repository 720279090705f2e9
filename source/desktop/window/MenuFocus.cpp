#include "desktop/window/MenuFocus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWindow>

void ReturnKeyboardAfterMenus(QMenuBar& Bar, QWidget& Game)
{
    const QPointer<QMenuBar> Watched(&Bar);
    for (QAction* Item : Bar.actions()) {
        QMenu* Menu = Item->menu();
        if (Menu == nullptr)
            continue;
        QObject::connect(Menu, &QMenu::aboutToHide, &Game, [Watched, &Game] {
            // The bar takes the keyboard only once the menu has gone; a move to the next menu
            // opens that one first, and then the keyboard stays with it.
            QTimer::singleShot(0, &Game, [Watched, &Game] {
                if (!Watched || QApplication::activePopupWidget() != nullptr)
                    return;
                // Where the platform made the menu the active window, the game's comes back;
                // a window that the choice opened keeps the keyboard.
                QWidget* Window = Game.window();
                const QWidget* Active = QApplication::activeWindow();
                if (Active == nullptr || !Active->isVisible() || qobject_cast<const QMenu*>(Active) != nullptr)
                    if (QWindow* Handle = Window->windowHandle())
                        Handle->requestActivate();
                if (Window->focusWidget() == Watched || Watched->activeAction() != nullptr) {
                    Watched->setActiveAction(nullptr);
                    Game.setFocus(Qt::OtherFocusReason);
                }
            });
        });
    }
}
