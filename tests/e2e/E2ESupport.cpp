#include "E2ESupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
    // A display number no other server holds; the lock file is how X servers claim one. Tests
    // run side by side, so a number can be taken between the look and the start: then the
    // server exits at once and the next number is tried.
    FServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int First = 90 + static_cast<int>(QCoreApplication::applicationPid() % 200);
    for (FNumber = First; FNumber < First + 40 && !FReady; ++FNumber) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(FNumber)) ||
            QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(FNumber)))
            continue;
        FServer.start(QStringLiteral("Xvfb"), {Name(), QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!FServer.waitForStarted(10000))
            return;
        QElapsedTimer Clock;
        Clock.start();
        while (!FReady && Clock.elapsed() < 15000 && FServer.state() == QProcess::Running) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(FNumber))) {
                QProcess Probe;
                Probe.setProcessEnvironment(Environment());
                Probe.start(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
                FReady = Probe.waitForFinished(5000) && Probe.exitCode() == 0;
            }
            if (!FReady)
                Pause(50);
        }
        if (FReady)
            return;
        FServer.kill();
        FServer.waitForFinished();
    }
}

TVirtualDisplay::~TVirtualDisplay()
{
    FServer.terminate();
    if (!FServer.waitForFinished(5000)) {
        FServer.kill();
        FServer.waitForFinished();
    }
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

TGameProcess::TGameProcess(const TVirtualDisplay& Display, const TLaunch& Launch) : FDisplay(Display)
{
    if (!Launch.SettingsText.isNull()) {
        QFile File(SettingsPath());
        if (File.open(QIODevice::WriteOnly))
            File.write(Launch.SettingsText.toLatin1());
    }
    QProcessEnvironment Environment = Display.Environment();
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Launch.ConfigHome.isEmpty() ? FConfig.path() : Launch.ConfigHome);
    for (const QString& Name : Launch.Unset)
        Environment.remove(Name);
    FProcess.setProcessEnvironment(Environment);
    FProcess.setProcessChannelMode(Launch.StandardErrorFile.isEmpty() ? QProcess::ForwardedChannels
                                                                       : QProcess::ForwardedOutputChannel);
    if (!Launch.StandardErrorFile.isEmpty())
        FProcess.setStandardErrorFile(Launch.StandardErrorFile);
    FProcess.setWorkingDirectory(Launch.WorkingDirectory);
    QStringList Command = Launch.Wrapper;
    Command << (Launch.Program.isEmpty() ? QStringLiteral(FROSTVEL_BINARY) : Launch.Program);
    FProcess.start(Command.takeFirst(), Command);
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
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) {
        FProcess.kill();
        FProcess.waitForFinished();
    }
}

TGameProcess::TGameProcess(const TVirtualDisplay& Display, const QString& SettingsText)
    : TGameProcess(Display, TLaunch{.SettingsText = SettingsText})
{
}
