// The real program with a settings file it cannot write, or can only reach through a link: the
// game starts and plays; closing the Options dialog saves, and where the save is refused the
// error box says so and the old file stays byte for byte as it was.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "E2ESupport.h"

namespace {

constexpr int Nobody = 65534;

// Two keys of seventeen: a save always has lines to add.
const QByteArray OldText = "[Frostvel.Settings]\nNumSurfaces=0\nGameSpeed=30\n";
const QByteArray SavedText = OldText
    + "ElevationRate=80\nSabotage=1\nMultiColor=0\n"
      "P1_UP=68\nP1_DOWN=67\nP1_LEFT=88\nP1_RIGHT=86\nP1_DRAW=65\nP1_ERASE=90\n"
      "P2_UP=38\nP2_DOWN=40\nP2_LEFT=37\nP2_RIGHT=39\nP2_DRAW=16\nP2_ERASE=17\nComputerPlayer=0\nComputerLevel=1\nShowScore=1\n";

// A shown top-level window of the game with this title, other than Except; empty if none.
QString ShownWindow(const TVirtualDisplay& Display, const QString& Title, const QString& Except = QString())
{
    const QRegularExpression Line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"%1\": \\(\"frostvel\"").arg(QRegularExpression::escape(Title)),
                                  QRegularExpression::MultilineOption);
    const QString Tree = Run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, Display.Environment());
    for (auto Match = Line.globalMatch(Tree); Match.hasNext();) {
        const QString Id = Match.next().captured(1);
        if (Id != Except
            && Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Id}, Display.Environment()).contains(QStringLiteral("IsViewable")))
            return Id;
    }
    return {};
}

QByteArray ReadAll(const QString& Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

bool WriteAll(const QString& Path, const QByteArray& Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size() && File.flush();
}

// What is at a path: its kind, a link's target, a file's bytes, a folder's names, the mode.
struct TSnapshot {
    QString Kind;
    QByteArray Bytes;
    mode_t Mode = 0;
    bool operator==(const TSnapshot&) const = default;
};

TSnapshot Snapshot(const QString& Path)
{
    TSnapshot Shot;
    struct stat Info {};
    if (lstat(QFile::encodeName(Path).constData(), &Info) != 0)
        return {QStringLiteral("nothing"), {}, 0};
    Shot.Mode = Info.st_mode;
    if (S_ISLNK(Info.st_mode)) {
        Shot.Kind = QStringLiteral("link");
        Shot.Bytes = QFile::encodeName(QFileInfo(Path).symLinkTarget());
    } else if (S_ISDIR(Info.st_mode)) {
        Shot.Kind = QStringLiteral("folder");
        Shot.Bytes = QDir(Path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join('/').toUtf8();
    } else {
        Shot.Kind = QStringLiteral("file");
        Shot.Bytes = ReadAll(Path);
    }
    return Shot;
}

std::ostream& operator<<(std::ostream& Out, const TSnapshot& Shot)
{
    return Out << Shot.Kind.toStdString() << " " << std::oct << Shot.Mode << std::dec << " \"" << Shot.Bytes.toStdString() << '"';
}

// The picture changes while the game runs: a flake falls every tick.
bool Plays(TGameProcess& Frostvel)
{
    const QImage First = Frostvel.Grab().Shot;
    return WaitFor([&] { return Frostvel.Grab().Shot != First; }, 5000);
}

// File > Options, then OK: the dialog hides, which saves the settings. A click or a key that a
// busy display loses is sent again, but only while nothing has come of it yet.
void SaveThroughOptions(const TVirtualDisplay& Display, TGameProcess& Frostvel)
{
    const int MenuHeight = Frostvel.Grab().MenuHeight;
    QString Options;
    for (int Attempt = 0; Attempt < 5 && Options.isEmpty(); ++Attempt) {
        if (ShownWindow(Display, QStringLiteral("frostvel")).isEmpty()) {
            Frostvel.Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), Frostvel.Window(), QStringLiteral("20"),
                              QString::number(MenuHeight / 2), QStringLiteral("click"), QStringLiteral("1")});
            if (!WaitFor([&] { return !ShownWindow(Display, QStringLiteral("frostvel")).isEmpty(); }, 3000))
                continue;
        }
        Frostvel.Xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        WaitFor([&] { return !(Options = ShownWindow(Display, QStringLiteral("Options"))).isEmpty(); }, 3000);
    }
    ASSERT_FALSE(Options.isEmpty()) << "no Options dialog";
    for (int Attempt = 0; Attempt < 5 && !ShownWindow(Display, QStringLiteral("Options")).isEmpty(); ++Attempt) {
        if (!ShownWindow(Display, QStringLiteral("Frostvel"), Frostvel.Window()).isEmpty())
            break;   // the error box is up: the Return arrived
        Frostvel.Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), Options});
        Frostvel.Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        WaitFor([&] { return ShownWindow(Display, QStringLiteral("Options")).isEmpty(); }, 3000);
    }
    // The error box may come up before the dialog's window is gone.
    ASSERT_TRUE(WaitFor([&] { return ShownWindow(Display, QStringLiteral("Options")).isEmpty()
                                     || !ShownWindow(Display, QStringLiteral("Frostvel"), Frostvel.Window()).isEmpty(); }, 10000))
        << "the Options dialog stays";
}

enum class TFault { FullDisk, ReadOnlyFolder, ReadOnlyFile, FileIsAFolder, LinkToNothing, LinkElsewhere, NoHome };

// One fault, made on disk: how to start the game, what must stay as it is, what the save does.
struct TScene {
    TLaunch Launch;
    QString Watched;        // the path whose thing must not change
    QString Named;          // the file the error names; empty: the save succeeds
    QString SavedTo;        // where a successful save lands
    std::function<void()> Undo;
};

class SettingsFault : public ::testing::TestWithParam<TFault> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ready()) << "Xvfb did not start";
        for (QTemporaryDir* Folder : {&Config, &Elsewhere, &Binary})
            chmod(QFile::encodeName(Folder->path()).constData(), 0755);
        Scene.Launch.StandardErrorFile = Elsewhere.filePath(QStringLiteral("stderr.txt"));
    }
    void TearDown() override
    {
        if (Scene.Undo)
            Scene.Undo();
    }

    QString SettingsPath() const { return Config.filePath(QStringLiteral("Frostvel.INI")); }

    // The game as Nobody: a test run by root is stopped by no permission. The binary is copied
    // where that user can reach it.
    void AsNobody()
    {
        if (geteuid() != 0)
            return;
        Scene.Launch.Program = Binary.filePath(QStringLiteral("frostvel"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FROSTVEL_BINARY), Scene.Launch.Program));
        Scene.Launch.Wrapper = {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(Nobody),
                                QStringLiteral("--regid=%1").arg(Nobody), QStringLiteral("--clear-groups")};
    }

    void Give(const QString& Path)
    {
        if (geteuid() == 0) {
            ASSERT_EQ(chown(QFile::encodeName(Path).constData(), Nobody, Nobody), 0) << Path.toStdString();
        }
    }

    void Prepare(TFault Fault);

    TVirtualDisplay Display;
    QTemporaryDir Config;
    QTemporaryDir Elsewhere;
    QTemporaryDir Binary;
    TScene Scene;
};

void SettingsFault::Prepare(TFault Fault)
{
    const QString Path = SettingsPath();
    Scene.Launch.ConfigHome = Config.path();
    Scene.Watched = Path;
    Scene.Named = Path;
    switch (Fault) {
    case TFault::FullDisk: {
        // A small file system filled to the last block; without mount, a limit on file sizes.
        const QString Mount = Config.filePath(QStringLiteral("disk"));
        QDir().mkpath(Mount);
        const bool Mounted = geteuid() == 0
            && QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                          QStringLiteral("size=64k"), QStringLiteral("tmpfs"), Mount}) == 0;
        if (Mounted) {
            Scene.Undo = [Mount] { QProcess::execute(QStringLiteral("umount"), {Mount}); };
            Scene.Launch.ConfigHome = Mount;
            Scene.Watched = Scene.Named = Mount + QStringLiteral("/Frostvel.INI");
            ASSERT_TRUE(WriteAll(Scene.Watched, OldText));
            const int Filler = open(QFile::encodeName(Mount + QStringLiteral("/filler")).constData(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(Filler, 0);
            const QByteArray Block(4096, 'x');
            while (write(Filler, Block.constData(), static_cast<size_t>(Block.size())) > 0) {
            }
            close(Filler);
        } else {
            // The limit holds the old file and standard error, not the saved file.
            const QByteArray Padded = "; " + QByteArray(8000, 'x') + "\n" + OldText;
            ASSERT_TRUE(WriteAll(Path, Padded));
            const QString Limit = QStringLiteral("--fsize=%1").arg(Padded.size() + 16);
            Scene.Launch.Wrapper = {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; exec \"$@\""),
                                    QStringLiteral("sh"), QStringLiteral("prlimit"), Limit, QStringLiteral("--")};
        }
        break;
    }
    case TFault::ReadOnlyFolder:
        // The file is the player's to write, but no file can be made beside it to replace it.
        ASSERT_TRUE(WriteAll(Path, OldText));
        Give(Path);
        chmod(QFile::encodeName(Config.path()).constData(), 0555);
        Scene.Undo = [this] { chmod(QFile::encodeName(Config.path()).constData(), 0755); };
        AsNobody();
        break;
    case TFault::ReadOnlyFile:
        ASSERT_TRUE(WriteAll(Path, OldText));
        chmod(QFile::encodeName(Path).constData(), 0444);
        Give(Path);
        Give(Config.path());
        AsNobody();
        break;
    case TFault::FileIsAFolder:
        ASSERT_TRUE(QDir().mkpath(Path));
        ASSERT_TRUE(WriteAll(Path + QStringLiteral("/keep"), OldText));
        break;
    case TFault::LinkToNothing:
        ASSERT_EQ(symlink(QFile::encodeName(Elsewhere.filePath(QStringLiteral("gone/Frostvel.INI"))).constData(),
                          QFile::encodeName(Path).constData()), 0);
        break;
    case TFault::LinkElsewhere:
        Scene.SavedTo = Elsewhere.filePath(QStringLiteral("real.INI"));
        ASSERT_TRUE(WriteAll(Scene.SavedTo, OldText));
        ASSERT_EQ(symlink(QFile::encodeName(Scene.SavedTo).constData(), QFile::encodeName(Path).constData()), 0);
        Scene.Named.clear();
        break;
    case TFault::NoHome:
        // No folder at all: nothing may land in the working folder.
        Scene.Launch.Unset = {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME")};
        Scene.Launch.WorkingDirectory = Config.path();
        Scene.Watched = Config.path();
        Scene.Named = QStringLiteral("Frostvel.INI");
        break;
    }
}

std::string FaultName(const ::testing::TestParamInfo<TFault>& Info)
{
    static const char* const Names[] = {"FullDisk",      "ReadOnlyFolder", "ReadOnlyFile", "FileIsAFolder",
                                        "LinkToNothing", "LinkElsewhere",  "NoHome"};
    return Names[static_cast<int>(Info.param)];
}

// The parameter as gtest prints it (and CTest's test names show it): its name, not its bytes.
void PrintTo(TFault Fault, std::ostream* Out)
{
    *Out << FaultName({Fault, 0});
}

} // namespace

TEST_P(SettingsFault, TheGamePlaysAndARefusedSaveLeavesTheFileAsItWas)
{
    Prepare(GetParam());
    if (HasFatalFailure())
        return;
    const TSnapshot Before = Snapshot(Scene.Watched);
    TGameProcess Frostvel(Display, Scene.Launch);
    ASSERT_TRUE(Frostvel.Started()) << "no window; standard error: " << ReadAll(Scene.Launch.StandardErrorFile).toStdString();
    EXPECT_TRUE(Plays(Frostvel)) << "the picture stands still";

    SaveThroughOptions(Display, Frostvel);
    if (HasFatalFailure())
        return;
    const QString Errors = Scene.Launch.StandardErrorFile;
    if (Scene.Named.isEmpty()) {
        EXPECT_TRUE(WaitFor([&] { return ReadAll(Scene.SavedTo) == SavedText; }, 10000))
            << "the link's target holds \"" << ReadAll(Scene.SavedTo).toStdString() << '"';
        EXPECT_TRUE(ShownWindow(Display, QStringLiteral("Frostvel"), Frostvel.Window()).isEmpty()) << "an error box";
        EXPECT_EQ(Snapshot(Scene.Watched), Before) << "the link is kept";
    } else {
        QString Box;
        ASSERT_TRUE(WaitFor([&] { return !(Box = ShownWindow(Display, QStringLiteral("Frostvel"), Frostvel.Window())).isEmpty(); }, 10000))
            << "no error box";
        // Standard error carries the box's message with the reason.
        const QByteArray Message = "Unable to write to " + QFile::encodeName(Scene.Named) + ": ";
        EXPECT_TRUE(WaitFor([&] { return ReadAll(Errors).contains(Message); }, 10000))
            << "standard error: " << ReadAll(Errors).toStdString();
        const QString Shots = qEnvironmentVariable("FROSTVEL_SHOTS");
        if (!Shots.isEmpty() && QDir().mkpath(Shots))
            Frostvel.Grab(Shots + QStringLiteral("/fault-%1.png").arg(FaultName({GetParam(), 0}).c_str()));
        Frostvel.Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), Box});
        Frostvel.Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        EXPECT_TRUE(WaitFor([&] { return ShownWindow(Display, QStringLiteral("Frostvel"), Frostvel.Window()).isEmpty(); }, 10000))
            << "the error box stays";
        EXPECT_TRUE(WaitFor([&] { return ShownWindow(Display, QStringLiteral("Options")).isEmpty(); }, 10000))
            << "the Options dialog stays";
        EXPECT_EQ(Snapshot(Scene.Watched), Before);
    }
    EXPECT_TRUE(Frostvel.Running());
    EXPECT_TRUE(Plays(Frostvel)) << "the picture stands still after the save";
}

INSTANTIATE_TEST_SUITE_P(, SettingsFault,
                         ::testing::Values(TFault::FullDisk, TFault::ReadOnlyFolder, TFault::ReadOnlyFile,
                                           TFault::FileIsAFolder, TFault::LinkToNothing, TFault::LinkElsewhere,
                                           TFault::NoHome),
                         FaultName);

namespace {

// File menu of this game, then its Item-th entry (1: New Game, 2: Options, 3: Pause, 4: Computer Plays
// Player 1) by the keyboard, until Done holds; a click or a key that a busy display loses is
// sent again, but only while nothing has come of it yet.
bool ChooseFromFileMenu(const TVirtualDisplay& Display, TGameProcess& Game, int Item, const std::function<bool()>& Done)
{
    const int MenuHeight = Game.Grab().MenuHeight;
    for (int Attempt = 0; Attempt < 5; ++Attempt) {
        if (ShownWindow(Display, QStringLiteral("frostvel")).isEmpty()) {
            Game.Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), Game.Window(), QStringLiteral("20"),
                          QString::number(MenuHeight / 2), QStringLiteral("click"), QStringLiteral("1")});
            if (!WaitFor([&] { return !ShownWindow(Display, QStringLiteral("frostvel")).isEmpty(); }, 3000))
                continue;
        }
        QStringList Keys = {QStringLiteral("key")};
        for (int I = 0; I < Item; ++I)
            Keys << QStringLiteral("Down");
        Game.Xdotool(Keys << QStringLiteral("Return"));
        if (WaitFor(Done, 3000))
            return true;
    }
    return false;
}

} // namespace

// Two copies of the game on one folder: the last to save undid the other's changes, because
// every save wrote every key with the saver's values.
TEST(TwoGamesOnOneFolder, ASaveKeepsWhatTheOtherChanged)
{
    TVirtualDisplay Display;
    ASSERT_TRUE(Display.Ready());
    QTemporaryDir Shared;
    const QString Path = Shared.filePath(QStringLiteral("Frostvel.INI"));
    ASSERT_TRUE(WriteAll(Path, SavedText));
    TLaunch Launch;
    Launch.ConfigHome = Shared.path();
    TGameProcess First(Display, Launch);
    TGameProcess Second(Display, Launch);
    ASSERT_TRUE(First.Started() && Second.Started());
    // Side by side, so that a click lands on the game it is meant for.
    First.Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), First.Window(), QStringLiteral("0"), QStringLiteral("0")});
    Second.Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), Second.Window(), QStringLiteral("1000"), QStringLiteral("0")});

    // The first lets the computer play player 1, which saves at once.
    QByteArray Expected = SavedText;
    Expected.replace("ComputerPlayer=0", "ComputerPlayer=1");
    ASSERT_TRUE(ChooseFromFileMenu(Display, First, 4, [&] { return ReadAll(Path) == Expected; }))
        << "the file holds \"" << ReadAll(Path).toStdString() << '"';

    // The second, which read the file before that, saves through its Options dialog. It changed
    // nothing, so its save writes nothing; that the save ran shows in the temporary file of a
    // killed save, which every save removes.
    const QString Stale = Shared.filePath(QStringLiteral("Frostvel.INI.save-e2e000"));
    ASSERT_TRUE(WriteAll(Stale, "x"));
    QString Options;
    ASSERT_TRUE(ChooseFromFileMenu(Display, Second, 2, [&] { return !(Options = ShownWindow(Display, QStringLiteral("Options"))).isEmpty(); }))
        << "no Options dialog";
    for (int Attempt = 0; Attempt < 5 && !ShownWindow(Display, QStringLiteral("Options")).isEmpty(); ++Attempt) {
        Second.Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), Options});
        Second.Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        WaitFor([&] { return ShownWindow(Display, QStringLiteral("Options")).isEmpty(); }, 3000);
    }
    ASSERT_TRUE(ShownWindow(Display, QStringLiteral("Options")).isEmpty()) << "the Options dialog stays";
    EXPECT_TRUE(WaitFor([&] { return !QFileInfo::exists(Stale); }, 10000)) << "the second game did not save";
    // The first game's change stands.
    EXPECT_EQ(ReadAll(Path).toStdString(), Expected.toStdString());
    EXPECT_TRUE(First.Running() && Second.Running());
}
