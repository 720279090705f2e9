// Controllers are set up after the first frame, and a file of controller mappings that cannot
// be read at once (a FIFO nobody writes to) is skipped: the window shows and the match runs.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "E2ESupport.h"

TEST(ControllerStart, AFifoOfMappingsBlocksNothing)
{
    TVirtualDisplay Display;
    ASSERT_TRUE(Display.Ready()) << "Xvfb did not start";
    QTemporaryDir Folder;
    const QString Fifo = Folder.filePath(QStringLiteral("mappings.txt"));
    ASSERT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    TLaunch Launch;
    Launch.Wrapper = {QStringLiteral("env"), QStringLiteral("SDL_GAMECONTROLLERCONFIG_FILE=") + Fifo};
    Launch.StandardErrorFile = Folder.filePath(QStringLiteral("stderr.txt"));
    TGameProcess Game(Display, Launch);
    ASSERT_TRUE(Game.Started());
    // Snow falls: the picture changes from one grab to a later one.
    const QImage First = Game.Grab().Shot;
    EXPECT_TRUE(Game.WaitFor([&](const TPicture& Now) { return Now.Shot != First; }, 10000));
    EXPECT_TRUE(WaitFor(
        [&] {
            QFile Errors(Launch.StandardErrorFile);
            return Errors.open(QIODevice::ReadOnly) && Errors.readAll().contains("is not a plain file");
        },
        10000));
    Game.Close();
}
