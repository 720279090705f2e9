// The real program on a Wayland desktop: a headless weston, the game started as a Wayland
// session starts it, and pictures from weston's screenshooter. Without Qt's Wayland platform
// the game could only reach a Wayland desktop through X11 emulation, which weston here has not.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "E2ESupport.h"

namespace {

constexpr int ViewWidth = 640;
constexpr int ViewHeight = 436;

// Weston on its headless back end with a runtime folder of its own, until the end of the scope.
// Its debug protocols are on, since the screenshooter needs one of them.
class TWaylandCompositor {
public:
    TWaylandCompositor()
    {
        FSocket = QStringLiteral("frostvel-e2e-%1").arg(QCoreApplication::applicationPid());
        FServer.setProcessEnvironment(Environment());
        FServer.setProcessChannelMode(QProcess::MergedChannels);
        FServer.setStandardOutputFile(FRuntime.filePath(QStringLiteral("weston.log")));
        FServer.start(QStringLiteral("weston"),
                      {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                       QStringLiteral("--width=1280"), QStringLiteral("--height=800"),
                       QStringLiteral("--socket=") + FSocket, QStringLiteral("--idle-time=0"),
                       QStringLiteral("--debug")});
        FReady = FServer.waitForStarted(10000) && WaitFor([this] {
            return !FServer.waitForFinished(0) && FServer.state() == QProcess::Running &&
                   QFileInfo::exists(FRuntime.filePath(FSocket));
        }, 20000);
    }
    ~TWaylandCompositor() { Stop(FServer); }
    TWaylandCompositor(const TWaylandCompositor&) = delete;
    TWaylandCompositor& operator=(const TWaylandCompositor&) = delete;

    bool Ready() const { return FReady; }
    QString Log() const
    {
        QFile File(FRuntime.filePath(QStringLiteral("weston.log")));
        return File.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(File.readAll()) : QString();
    }

    // What a client of this compositor sees: a Wayland session and no X display.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment Result = QProcessEnvironment::systemEnvironment();
        for (const char* Name : {"DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "XDG_CURRENT_DESKTOP",
                                 "XDG_SESSION_DESKTOP"})
            Result.remove(QLatin1String(Name));
        Result.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.path());
        Result.insert(QStringLiteral("WAYLAND_DISPLAY"), FSocket);
        Result.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        return Result;
    }

    // The whole output as it shows now; a null image when the screenshooter fails.
    QImage Screenshot() const
    {
        QTemporaryDir Folder;
        QProcess Shooter;
        Shooter.setProcessEnvironment(Environment());
        Shooter.setWorkingDirectory(Folder.path());
        Shooter.setProcessChannelMode(QProcess::ForwardedChannels);
        Shooter.start(QStringLiteral("weston-screenshooter"), {});
        if (!Shooter.waitForFinished(20000) || Shooter.exitCode() != 0) {
            Stop(Shooter);
            return {};
        }
        const QStringList Shots = QDir(Folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
        return Shots.isEmpty() ? QImage() : QImage(Folder.filePath(Shots.first())).convertToFormat(QImage::Format_RGB32);
    }

private:
    QTemporaryDir FRuntime;   // made private to its owner, as a runtime folder must be
    QString FSocket;
    QProcess FServer;
    bool FReady = false;
};

// The top-left pixel of the game's picture: the top of the first column that holds a run of
// red as tall as the picture (the left wall). The window manager places the window anywhere.
QPoint FindView(const QImage& Shot)
{
    for (int X = 0; X < Shot.width(); ++X) {
        int Run = 0;
        for (int Y = 0; Y < Shot.height(); ++Y) {
            Run = (Shot.pixel(X, Y) & 0xFFFFFF) == Red ? Run + 1 : 0;
            if (Run == ViewHeight)
                return {X, Y - ViewHeight + 1};
        }
    }
    return {-1, -1};
}

// Pixels in which two pictures of a new match differ, beyond the snow flakes that fall at
// random columns (white on black); at most a few, as "x,y" texts.
QStringList Differences(const QImage& Shot, QPoint Origin, const TPicture& Reference)
{
    QStringList Found;
    for (int Y = 0; Y < ViewHeight; ++Y)
        for (int X = 0; X < ViewWidth; ++X) {
            const QRgb Seen = Shot.pixel(Origin.x() + X, Origin.y() + Y) & 0xFFFFFF;
            const QRgb Expected = Reference.At(X, Y);
            const bool BothSky = (Seen == Black || Seen == White) && (Expected == Black || Expected == White);
            if (Seen != Expected && !BothSky && Found.size() < 8)
                Found << QStringLiteral("%1,%2").arg(X).arg(Y);
        }
    return Found;
}

} // namespace

TEST(Wayland, TheGameOpensItsOwnWindowOnAWaylandDesktopWithTheXWindowsPicture)
{
    for (const char* Program : {"weston", "weston-screenshooter"})
        if (QStandardPaths::findExecutable(QLatin1String(Program)).isEmpty())
            GTEST_SKIP() << Program << " is not installed (scripts/install-deps.sh installs weston)";
    const QString Settings = QStringLiteral("[Frostvel.Settings]\nNumSurfaces=0\n");

    // The picture of a new match as the X11 tests know it.
    TPicture Reference;
    {
        TVirtualDisplay Display;
        ASSERT_TRUE(Display.Ready()) << "Xvfb did not start";
        TGameProcess Frostvel(Display, Settings);
        ASSERT_TRUE(Frostvel.Started());
        Reference = Frostvel.Grab();
        ASSERT_EQ(Reference.Width, ViewWidth);
        ASSERT_EQ(Reference.Height, ViewHeight);
    }

    TWaylandCompositor Compositor;
    ASSERT_TRUE(Compositor.Ready()) << "weston did not start:\n" << Compositor.Log().toStdString();
    QTemporaryDir Config;
    QFile File(Config.filePath(QStringLiteral("Frostvel.INI")));
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Settings.toLatin1());
    File.close();
    QProcess Game;
    QProcessEnvironment Environment = Compositor.Environment();
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Config.path());
    Game.setProcessEnvironment(Environment);
    Game.setProcessChannelMode(QProcess::MergedChannels);
    Game.start(QStringLiteral(FROSTVEL_BINARY), {});
    ASSERT_TRUE(Game.waitForStarted(10000));

    QImage Shot;
    QPoint Origin(-1, -1);
    // waitForFinished(0) lets the process notice that the game has ended.
    const auto Ended = [&Game] { return Game.state() != QProcess::Running || Game.waitForFinished(0); };
    WaitFor([&] {
        if (Ended())
            return true;
        Shot = Compositor.Screenshot();
        Origin = Shot.isNull() ? QPoint(-1, -1) : FindView(Shot);
        return Origin.x() >= 0;
    }, 30000);
    const bool Ran = !Ended();
    Stop(Game);
    const std::string Output = QString::fromLocal8Bit(Game.readAll()).toStdString();
    ASSERT_TRUE(Ran) << "the game ended on the Wayland desktop; it said:\n" << Output;
    ASSERT_GE(Origin.x(), 0) << "no picture of the game on the Wayland desktop; the game said:\n" << Output;
    ASSERT_LE(Origin.x() + ViewWidth, Shot.width());
    EXPECT_EQ(Differences(Shot, Origin, Reference).join(QLatin1Char(' ')).toStdString(), "");
}
