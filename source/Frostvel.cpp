// Frostvel: two players, one keyboard, snow.
#include <QApplication>

#include "GameWindows.h"
#include "platform/KeyboardInput.h"
#include "snowUnit.h"

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("frostvel"));
    InstallKeyboardInput();
    TGameWindows Windows;
    Form1->show();
    return QApplication::exec();
}
