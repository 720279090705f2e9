#pragma once
// A dialog of the main window that is built when it is first used: building the dialogs costs
// more than showing the main window's first frame, and most runs open few of them or none.
// Reads like the pointer it stands for (Dialog->show(), a QWidget* argument); the first use
// makes the window, a child of the main window, which deletes it.

#include <QPointer>
#include <cstddef>
#include <functional>

class QWidget;

// The parent of the dialogs: the main window.
QWidget* DialogParent();

template <typename T>
class TLazyWindow {
public:
    T* Get()
    {
        if (!FWindow) {
            FWindow = new T(DialogParent());
            if (OnMade)
                OnMade(*FWindow);
        }
        return FWindow;
    }
    T* operator->() { return Get(); }
    operator T*() { return Get(); }
    // The window if it has been built, without building it.
    T* IfMade() const { return FWindow; }
    // Compared with nullptr: whether it has been built (and builds nothing).
    bool operator==(std::nullptr_t) const { return FWindow.isNull(); }
    void Destroy()
    {
        delete FWindow.data();
        FWindow = nullptr;
    }

    // Called once the window is built, before its first use: how its owner hands it what it
    // shows and hears what it hands back.
    std::function<void(T&)> OnMade;

private:
    QPointer<T> FWindow;
};
