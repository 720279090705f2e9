// The real program's command line, where no display is needed: --help and --version answer
// and end, an unknown option ends with status 2; none of them opens a window.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct TOutcome {
    int ExitCode = -1;
    QString Output;
    QString Error;
};

TOutcome RunGame(const QStringList& Arguments)
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        Environment.remove(QLatin1String(Name));
    QProcess Game;
    Game.setProcessEnvironment(Environment);
    Game.start(QStringLiteral(FROSTVEL_BINARY), Arguments);
    if (!Game.waitForFinished(30000)) {
        Game.kill();
        Game.waitForFinished();
        return {};
    }
    return {Game.exitStatus() == QProcess::NormalExit ? Game.exitCode() : -1,
            QString::fromLocal8Bit(Game.readAllStandardOutput()), QString::fromLocal8Bit(Game.readAllStandardError())};
}

} // namespace

TEST(CommandLine, HelpVersionAndAnUnknownOptionWithoutADisplay)
{
    const TOutcome Help = RunGame({QStringLiteral("--help")});
    EXPECT_EQ(Help.ExitCode, 0);
    EXPECT_TRUE(Help.Output.startsWith(QStringLiteral("Usage: frostvel [options]\n"))) << Help.Output.toStdString();
    EXPECT_TRUE(Help.Error.isEmpty()) << Help.Error.toStdString();

    const TOutcome Version = RunGame({QStringLiteral("--version")});
    EXPECT_EQ(Version.ExitCode, 0);
    EXPECT_TRUE(Version.Output.startsWith(QStringLiteral("frostvel 3."))) << Version.Output.toStdString();

    const TOutcome Unknown = RunGame({QStringLiteral("--fullscreen")});
    EXPECT_EQ(Unknown.ExitCode, 2);
    EXPECT_TRUE(Unknown.Output.isEmpty());
    EXPECT_TRUE(Unknown.Error.startsWith(QStringLiteral("frostvel: Unknown option 'fullscreen'.\n"))) << Unknown.Error.toStdString();

    // Without options the game wants a display, and says so.
    EXPECT_EQ(RunGame({}).ExitCode, 1);
}
