// Frostvel: two players, one keyboard, snow.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/replay/ReplayCheck.h"
#include "desktop/window/CommandLine.h"
#include "desktop/window/GameWindows.h"
#include "desktop/input/GameControllers.h"
#include "desktop/input/KeyboardInput.h"
#include "desktop/net/NetHeadless.h"
#include "desktop/replay/ReplayViewer.h"
#include "desktop/window/snowUnit.h"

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

// Qt takes any number for its scale, 0 and NaN too, and then has no size for a window.
void IgnoreUnusableScaleFactor()
{
    const QByteArray Text = qgetenv("QT_SCALE_FACTOR");
    bool Number = false;
    const double Factor = Text.toDouble(&Number);
    if (!Number || (std::isfinite(Factor) && Factor >= 0.01 && Factor <= 100))
        return;   // what is not a number at all, Qt leaves alone itself
    std::fprintf(stderr, "frostvel: QT_SCALE_FACTOR=%s is no scale for a window; the screen's own is used\n",
                 Text.constData());
    qunsetenv("QT_SCALE_FACTOR");
}

// Qt ends the program with abort() and a paragraph about reinstalling it when a display is
// named but does not answer (DISPLAY=:9999, a Wayland socket that is gone, -display :9999).
// While the application is made, Qt's messages wait here: if it cannot be made, the player
// gets one line and exit status 1 instead; once it is, they go out as usual.
std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv)
{
    struct TMessage {
        QtMsgType Type;
        std::string Category;
        QString Text;
    };
    static std::vector<TMessage> Held;
    static std::string Where;
    for (int I = 1; I + 1 < argc; ++I)
        if (std::string(argv[I]) == "-display" || std::string(argv[I]) == "--display")
            Where = std::string("-display ") + argv[I + 1];
    const bool Named = !Where.empty();
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(Name) && (!Named || std::string(Name) == "QT_QPA_PLATFORM"))
            Where += (Where.empty() ? "" : ", ") + std::string(Name) + "=" + qgetenv(Name).toStdString();
    const QtMessageHandler Previous = qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext& Context,
                                                                const QString& Text) {
        if (Type == QtFatalMsg) {
            // Qt's first word on it says why (no server, refused, no platform plugin), in brackets.
            std::string Why;
            if (!Held.empty())
                Why = " (" + Held.front().Text.section(QLatin1Char('\n'), 0, 0).toStdString() + ")";
            std::fprintf(stderr, "frostvel: no display answers at %s%s; start it from a desktop session, or under "
                                 "a virtual one: xvfb-run -a frostvel\n", Where.c_str(), Why.c_str());
            ::_exit(1);
        }
        Held.push_back({Type, Context.category != nullptr ? Context.category : "", Text});
    });
    auto App = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(Previous);
    for (const TMessage& Message : Held) {
        const QMessageLogContext Context(nullptr, 0, nullptr, Message.Category.c_str());
        qt_message_output(Message.Type, Context, Message.Text);
    }
    Held.clear();
    return App;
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
    IgnoreUnusableScaleFactor();
    const std::unique_ptr<QApplication> App = OpenApplication(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("frostvel"));
    InstallKeyboardInput();
    TGameWindows Windows;
    // The controllers and the window's icon come once the first frame is shown: starting SDL,
    // decoding the pictures and looking through the icon themes would hold the first frame
    // back. The icon built into the program first, then the installed theme's where there is one.
    QObject::connect(
        Form1->View, &TGameView::FirstFrameShown, Form1,
        [] {
            InstallGameControllers();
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
