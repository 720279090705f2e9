#pragma once
// The main window's size, place, maximised and full-screen state, kept across runs as the
// settings file stores them: Qt's own geometry record as hex digits, and the name of the screen
// the window was on.

#include <string>

class QWidget;

struct TWindowPlacement {
    std::string Geometry;   // hex digits of QWidget::saveGeometry(); empty: none kept
    std::string Screen;     // QScreen::name() of the window's screen
};

// The window's placement as it is now.
TWindowPlacement CaptureWindowPlacement(const QWidget& Window);

// Puts a window that is not shown yet where Placement says, on the screen of that name. False,
// and the window untouched, when there is nothing usable to restore: no record, a record that
// is not one of Qt's, a screen that no longer exists, or one whose size has changed too much.
bool RestoreWindowPlacement(QWidget& Window, const TWindowPlacement& Placement);
