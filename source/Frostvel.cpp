// Frostvel: two players, one keyboard, snow.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "core/ReplayCheck.h"

#include "desktop/GameWindows.h"
#include "desktop/GameControllers.h"
#include "desktop/KeyboardInput.h"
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

// The file after a replay option (--replay FILE or --replay=FILE); null without the option,
// and the option itself when the file is missing.
const char* ReplayOption(int argc, char** argv, const char* Name)
{
    const std::size_t Length = std::strlen(Name);
    for (int I = 1; I < argc; ++I) {
        if (std::strcmp(argv[I], Name) == 0)
            return I + 1 < argc ? argv[I + 1] : Name;
        if (std::strncmp(argv[I], Name, Length) == 0 && argv[I][Length] == '=')
            return argv[I] + Length + 1;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // The replay options: --check-replay needs no display, --replay plays once the window is up.
    const char* CheckFile = ReplayOption(argc, argv, "--check-replay");
    const char* WatchFile = ReplayOption(argc, argv, "--replay");
    for (const char* Name : {"--check-replay", "--replay"})
        if (CheckFile == Name || WatchFile == Name) {
            std::fprintf(stderr, "frostvel: %s needs a replay file\n", Name);
            return 2;
        }
    if (CheckFile != nullptr) {
        const TReplayCheck Check = CheckReplay(QFile::decodeName(CheckFile));
        std::fprintf(Check.ExitCode == 2 ? stderr : stdout, "%s%s\n", Check.ExitCode == 2 ? "frostvel: " : "",
                     Check.Line.c_str());
        return Check.ExitCode;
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
    if (WatchFile != nullptr)
        QTimer::singleShot(0, Form1, [Name = QFile::decodeName(WatchFile)] { Form1->Viewer->WatchFile(Name); });
    return QApplication::exec();
}
