// Frostvel: two players, one keyboard, snow.
#include <QApplication>
#include <cstdio>

#include "GameWindows.h"
#include "platform/KeyboardInput.h"
#include "snowUnit.h"

namespace {

// Qt aborts when it finds no display to open; a player deserves one plain line instead.
bool HasDisplay()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (!HasDisplay()) {
        std::fputs("frostvel: no display to open a window on; start it from a desktop session, "
                   "or under a virtual one: xvfb-run -a frostvel\n", stderr);
        return 1;
    }
    QApplication App(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("frostvel"));
    InstallKeyboardInput();
    TGameWindows Windows;
    Form1->show();
    return QApplication::exec();
}
