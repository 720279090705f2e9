// Frostvel: two players, one keyboard, snow.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>

#include "core/ReplayCheck.h"
#include "desktop/CommandLine.h"
#include "desktop/GameWindows.h"
#include "desktop/GameControllers.h"
#include "desktop/KeyboardInput.h"
#include "desktop/NetHeadless.h"
#ifdef FROSTVEL_PROBE
#include "desktop/Probe.h"
#endif
#include "desktop/ReplayViewer.h"
#include "desktop/snowUnit.h"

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
    QStringList Arguments;
    for (int I = 0; I < argc; ++I)
        Arguments << QString::fromLocal8Bit(argv[I]);
    const TCommandLine Command = ParseCommandLine(Arguments);
    if (!Command.Play) {
        std::fputs(Command.Output.toLocal8Bit().constData(), stdout);
        std::fputs(Command.Error.toLocal8Bit().constData(), stderr);
        return Command.ExitCode;
    }
    // Needs no display.
    if (!Command.CheckReplayFile.isEmpty()) {
        const TReplayCheck Check = CheckReplay(Command.CheckReplayFile);
        std::fprintf(Check.ExitCode == 2 ? stderr : stdout, "%s%s\n", Check.ExitCode == 2 ? "frostvel: " : "",
                     Check.Line.c_str());
        return Check.ExitCode;
    }
    // A match over the network without a window needs no display either.
    if (Command.Headless) {
        QCoreApplication App(argc, argv);
        return RunHeadlessNetMatch(Command.Net);
    }
    if (!HasDisplay()) {
        std::fputs("frostvel: no display to open a window on; start it from a desktop session, "
                   "or under a virtual one: xvfb-run -a frostvel\n", stderr);
        return 1;
    }
#ifdef FROSTVEL_PROBE
    Probe::Install();
#endif
    QApplication App(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("frostvel"));
    InstallKeyboardInput();
    InstallGameControllers();
    TGameWindows Windows;
    // The window gets its icon once the first frame is shown: decoding the pictures and looking
    // through the icon themes would hold the first frame back. The copy built into the program
    // first, then the installed theme's icon where there is one.
    QObject::connect(
        Form1->View, &TGameView::FirstFrameShown, Form1,
        [] {
            QIcon Builtin;
            for (const int Size : {16, 32, 48, 64, 128, 256})
                Builtin.addFile(QStringLiteral(":/icons/%1.png").arg(Size), QSize(Size, Size));
            QApplication::setWindowIcon(Builtin);
            QTimer::singleShot(0, [Builtin] {
                if (QIcon::hasThemeIcon(QStringLiteral("frostvel")))
                    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("frostvel"), Builtin));
            });
        },
        Qt::QueuedConnection);
    Form1->show();
    if (Command.Network)
        QTimer::singleShot(0, Form1, [Options = Command.Net] { Form1->StartNetPlay(Options); });
    if (!Command.ReplayFile.isEmpty())
        QTimer::singleShot(0, Form1, [Name = Command.ReplayFile] { Form1->Viewer->WatchFile(Name); });
    return QApplication::exec();
}
