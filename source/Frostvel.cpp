// Frostvel: two players, one keyboard, snow.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/NetAddress.h"
#include "desktop/NetHeadless.h"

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

// Network play from the command line: --host [[ADDRESS:]PORT], --join HOST[:PORT], with
// --headless to play without a window and --max-ticks N to end the host's match early.
struct TNetCommandLine {
    bool Wanted = false;
    bool Headless = false;
    THeadlessNetOptions Options;
    std::string Error;
};

TNetCommandLine ParseNetCommandLine(int argc, char** argv)
{
    TNetCommandLine Line;
    const auto Value = [&](int& I) -> const char* {
        return I + 1 < argc && std::strncmp(argv[I + 1], "--", 2) != 0 ? argv[++I] : nullptr;
    };
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (Arg == "--headless") {
            Line.Headless = true;
        } else if (Arg == "--host") {
            Line.Wanted = true;
            Line.Options.Host = true;
            if (const char* Text = Value(I)) {
                const std::string Given = Text;
                const auto Port = ParsePort(Given, true);
                const auto Both = Port ? std::nullopt : ParseHostPort(Given, Net::DefaultPort, true);
                if (!Port && !Both)
                    Line.Error = "--host takes a port or an address:port, not " + Given;
                else if (Port)
                    Line.Options.Port = *Port;
                else {
                    Line.Options.Address = QString::fromStdString(Both->Host);
                    Line.Options.Port = Both->Port;
                }
            }
        } else if (Arg == "--join") {
            Line.Wanted = true;
            Line.Options.Host = false;
            const char* Text = Value(I);
            const auto Target = Text != nullptr ? ParseHostPort(Text, Net::DefaultPort) : std::nullopt;
            if (!Target) {
                Line.Error = "--join takes HOST or HOST:PORT";
            } else {
                Line.Options.Address = QString::fromStdString(Target->Host);
                Line.Options.Port = Target->Port;
            }
        } else if (Arg == "--max-ticks") {
            const char* Text = Value(I);
            char* End = nullptr;
            const unsigned long Ticks = Text != nullptr ? std::strtoul(Text, &End, 10) : 0;
            if (Text == nullptr || *End != '\0' || Ticks == 0 || Ticks > 100'000'000)
                Line.Error = "--max-ticks takes a number of ticks";
            else
                Line.Options.TickLimit = static_cast<std::uint32_t>(Ticks);
        }
    }
    if (Line.Headless && !Line.Wanted && Line.Error.empty())
        Line.Error = "--headless plays a network match: add --host or --join";
    return Line;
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
    const TNetCommandLine NetLine = ParseNetCommandLine(argc, argv);
    if (!NetLine.Error.empty()) {
        std::fprintf(stderr, "frostvel: %s\n", NetLine.Error.c_str());
        return 2;
    }
    if (NetLine.Headless) {
        QCoreApplication App(argc, argv);
        return RunHeadlessNetMatch(NetLine.Options);
    }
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
    if (NetLine.Wanted)
        QTimer::singleShot(0, Form1, [Options = NetLine.Options] { Form1->StartNetPlay(Options); });
    if (WatchFile != nullptr)
        QTimer::singleShot(0, Form1, [Name = QFile::decodeName(WatchFile)] { Form1->Viewer->WatchFile(Name); });
    return QApplication::exec();
}
