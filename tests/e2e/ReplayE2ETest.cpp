// Replays through the real program: a match it played is kept, `--check-replay` agrees with it
// without a display, and `--replay` shows the same end in a window.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "E2ESupport.h"

namespace {

bool ShowsResult(const TPicture& Picture)
{
    for (int Y = Picture.Height / 2; Y < Picture.Height / 2 + 40; ++Y)
        for (int X = 0; X < Picture.Width; ++X)
            if (Picture.At(X, Y) == Yellow)
                return true;
    return false;
}

QString ShotPath(const char* Name)
{
    const QString Folder = qEnvironmentVariable("FROSTVEL_SHOTS");
    if (Folder.isEmpty())
        return {};
    QDir().mkpath(Folder);
    return Folder + QLatin1Char('/') + QLatin1String(Name) + QStringLiteral(".png");
}

} // namespace

TEST(Replay, AKeptMatchChecksAndPlaysBackToTheSameEnd)
{
    TVirtualDisplay Display;
    ASSERT_TRUE(Display.Ready()) << "Xvfb did not start";
    QTemporaryDir Data;
    TLaunch Launch;
    Launch.SettingsText = QStringLiteral("[Frostvel.Settings]\nGameSpeed=1\nElevationRate=1\nNumSurfaces=5\n");
    Launch.DataHome = Data.path();
    TGameProcess Frostvel(Display, Launch);
    ASSERT_TRUE(Frostvel.Started());
    TPicture Played;
    ASSERT_TRUE(Frostvel.WaitFor(ShowsResult, 90000, &Played)) << "no result";
    // The frame after the result is the last tick's picture.
    Frostvel.WaitFor([](const TPicture&) { return false; }, 300, &Played);
    Frostvel.Grab(ShotPath("replay-played"));

    const QString Folder = Data.path() + "/frostvel/replays";
    QStringList Kept;
    ASSERT_TRUE(WaitFor([&] { return !(Kept = QDir(Folder).entryList({"*.frostvel-replay"}, QDir::Files)).isEmpty(); }, 10000));
    ASSERT_EQ(Kept.size(), 1);
    const QString File = Folder + "/" + Kept[0];

    QProcess Check;
    QProcessEnvironment Bare = QProcessEnvironment::systemEnvironment();
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        Bare.remove(QString::fromLatin1(Name));
    Check.setProcessEnvironment(Bare);
    Check.start(QStringLiteral(FROSTVEL_BINARY), {QStringLiteral("--check-replay"), File});
    ASSERT_TRUE(Check.waitForFinished(30000));
    const QString Line = QString::fromUtf8(Check.readAllStandardOutput());
    EXPECT_EQ(Check.exitCode(), 0) << Line.toStdString() << Check.readAllStandardError().toStdString();
    EXPECT_TRUE(Line.contains(QRegularExpression(
        QStringLiteral("^(Player [12] wins|Draw) after [0-9]+ ticks, state [0-9a-f]{16}\n$"))))
        << Line.toStdString();

    // File > Watch Last Match, the sixth item that can be chosen once a match has ended (Pause
    // cannot): the label goes, and comes back at the end. A click or a key that a busy display
    // loses is sent again while nothing has come of it.
    const int MenuHeight = Played.MenuHeight;
    bool Watching = false;
    for (int Attempt = 0; Attempt < 5 && !Watching; ++Attempt) {
        Frostvel.Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), Frostvel.Window(), QStringLiteral("20"),
                          QString::number(MenuHeight / 2), QStringLiteral("click"), QStringLiteral("1")});
        Frostvel.Xdotool({QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"), QStringLiteral("Down"),
                          QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                          QStringLiteral("Down"), QStringLiteral("Return")});
        Watching = Frostvel.WaitFor([](const TPicture& Picture) { return !ShowsResult(Picture); }, 3000);
    }
    ASSERT_TRUE(Watching) << "the replay did not start";
    Frostvel.Grab(ShotPath("replay-watching"));
    TPicture End;
    ASSERT_TRUE(Frostvel.WaitFor(ShowsResult, 90000, &End)) << "the replay shows no result";
    Frostvel.WaitFor([](const TPicture&) { return false; }, 300, &End);
    Frostvel.Grab(ShotPath("replay-watched"));
    // Both playfields, the cursors and the label, pixel for pixel.
    int Differ = 0;
    for (int Y = 0; Y < 436; ++Y)
        for (int X = 0; X < 640; ++X)
            Differ += Played.At(X, Y) != End.At(X, Y) ? 1 : 0;
    EXPECT_EQ(Differ, 0);
    // Watching kept nothing new.
    EXPECT_EQ(QDir(Folder).entryList({"*.frostvel-replay"}, QDir::Files).size(), 1);
}
