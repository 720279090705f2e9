#include "E2ESupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

QString Run(const QString& Program, const QStringList& Arguments, const QProcessEnvironment& Environment)
{
    QProcess Process;
    Process.setProcessEnvironment(Environment);
    Process.start(Program, Arguments);
    if (!Process.waitForFinished(30000)) {
        ADD_FAILURE() << Program.toStdString() << " did not finish";
        Process.kill();
        Process.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(Process.readAllStandardOutput()).trimmed();
}

namespace {

void Pause(int Milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(Milliseconds));
}

} // namespace

TVirtualDisplay::TVirtualDisplay()
{
    // The server picks a display number that no other server holds and writes it to its
    // standard output once it takes connections. Choosing a free number here instead raced
    // with tests side by side: a server that lost the race exited unnoticed, and its test went
    // on with the winner's display.
    FServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!FServer.waitForStarted(10000))
        return;
    QByteArray Output;
    QElapsedTimer Clock;
    Clock.start();
    while (!Output.contains('\n') && Clock.elapsed() < 30000 && FServer.state() == QProcess::Running) {
        FServer.waitForReadyRead(1000);
        Output += FServer.readAllStandardOutput();
    }
    bool Number = false;
    FNumber = Output.trimmed().toInt(&Number);
    FReady = Number && Output.contains('\n');
}

TVirtualDisplay::~TVirtualDisplay()
{
    Stop(FServer);
}

QProcessEnvironment TVirtualDisplay::Environment() const
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("DISPLAY"), Name());
    Environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    Environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    return Environment;
}

TGameProcess::TGameProcess(const TVirtualDisplay& Display, const QString& SettingsText) : FDisplay(Display)
{
    if (!SettingsText.isNull()) {
        QFile File(SettingsPath());
        if (File.open(QIODevice::WriteOnly))
            File.write(SettingsText.toLatin1());
    }
    QProcessEnvironment Environment = Display.Environment();
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), FConfig.path());
    FProcess.setProcessEnvironment(Environment);
    FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    FProcess.start(QStringLiteral(FROSTVEL_BINARY), {});
    if (!FProcess.waitForStarted(10000))
        return;

    // The game's top-level window: title "Frostvel", class "frostvel".
    static const QRegularExpression WindowLine(QStringLiteral("^\\s*(0x[0-9a-f]+) \"Frostvel\": \\(\"frostvel\""),
                                               QRegularExpression::MultilineOption);
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < 20000 && Running()) {
        const QString Tree = Run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")},
                                 Display.Environment());
        const QRegularExpressionMatch Match = WindowLine.match(Tree);
        if (Match.hasMatch()) {
            const QString Info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Match.captured(1)},
                                     Display.Environment());
            if (Info.contains(QStringLiteral("IsViewable"))) {
                FWindow = Match.captured(1);
                break;
            }
        }
        Pause(100);
    }
    if (FWindow.isEmpty())
        return;
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), FWindow});
    // The client area starts at 640 x 436; the rest of the window is the menu bar.
    const QString Info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), FWindow}, Display.Environment());
    const QRegularExpression HeightLine(QStringLiteral("Height: (\\d+)"));
    FMenuHeight = HeightLine.match(Info).captured(1).toInt() - 436;
}

TGameProcess::~TGameProcess()
{
    Close();
}

QString TGameProcess::SettingsPath() const
{
    return FConfig.filePath(QStringLiteral("Frostvel.INI"));
}

void TGameProcess::Xdotool(const QStringList& Arguments)
{
    Run(QStringLiteral("xdotool"), Arguments, FDisplay.Environment());
}

void TGameProcess::SetClientSize(int Width, int Height)
{
    Xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), FWindow, QString::number(Width),
             QString::number(Height + FMenuHeight)});
    Pause(300);
}

TPicture TGameProcess::Grab(const QString& SaveAs)
{
    TPicture Picture;
    const QString Info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), FWindow}, FDisplay.Environment());
    const auto Field = [&Info](const char* Name) {
        const QRegularExpression Line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(Name)));
        return Line.match(Info).captured(1).toInt();
    };
    Picture.Width = Field("Width");
    Picture.Height = Field("Height") - FMenuHeight;
    Picture.Left = Field("Absolute upper-left X");
    Picture.Top = Field("Absolute upper-left Y") + FMenuHeight;
    Picture.MenuHeight = FMenuHeight;

    const QString File = SaveAs.isEmpty() ? FConfig.filePath(QStringLiteral("shot.png")) : SaveAs;
    Run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), File}, FDisplay.Environment());
    Picture.Shot = QImage(File).convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(Picture.Shot.isNull()) << "no screenshot in " << File.toStdString();
    return Picture;
}

void TGameProcess::Close()
{
    Stop(FProcess);
}

bool WaitFor(const std::function<bool()>& Condition, int Milliseconds)
{
    QElapsedTimer Clock;
    Clock.start();
    while (!Condition()) {
        if (Clock.elapsed() > Milliseconds)
            return false;
        Pause(50);
    }
    return true;
}

void Stop(QProcess& Process)
{
    if (Process.state() == QProcess::NotRunning)
        return;
    Process.terminate();
    if (!Process.waitForFinished(5000)) {
        Process.kill();
        Process.waitForFinished();
    }
}
