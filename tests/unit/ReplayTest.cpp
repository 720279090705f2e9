// Replays: what a match records plays back to the same states, seeks land on the same states,
// stored hashes catch a different match, and no file, however bad, gets further than a message.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/match/ColorConv.h"
#include "core/replay/MatchRecording.h"
#include "core/match/MatchState.h"
#include "core/replay/Replay.h"
#include "core/replay/ReplayCheck.h"
#include "core/replay/ReplayFiles.h"
#include "core/replay/ReplayRun.h"
#include "ReplaySupport.h"

namespace {

// The input changes the match's settings as Change edits them, when it changes any.
void ChangeSettings(TTickInput& Input, const TMatch& M, const std::function<void(TMatchSettings&)>& Change)
{
    TMatchSettings Settings = M.Rules();
    Change(Settings);
    if (Settings != M.Rules())
        Input.Settings = Settings;
}

// Sabotage with the options changed while the match runs, as from the Options dialog: the
// elevation rate, sabotage off and on, multi-colour on (which sets the hue back) and off.
TScriptedMatch ChangingOptions()
{
    TScriptedMatch Script;
    Script.Seed = 3;
    Script.Between = [](TTickInput& Input, const TMatch& M, std::uint32_t Tick) {
        ChangeSettings(Input, M, [Tick](TMatchSettings& S) {
            if (Tick == 700)
                S.ElevationRate = 20;
            S.Sabotage = Tick == 1500 ? false : Tick == 3100 ? true : S.Sabotage;
            S.MultiColor = Tick == 2600 ? true : Tick == 4000 ? false : S.MultiColor;
        });
    };
    return Script;
}

// Two pauses, with options changed while the match stands (multi-colour on and off again, so that
// only the hue it set back shows), with the pause itself and as it resumes.
TScriptedMatch PausingWithOptions()
{
    TScriptedMatch Script;
    Script.Seed = 5;
    Script.Between = [](TTickInput& Input, const TMatch& M, std::uint32_t Inputs) {
        Input.TogglePause = Inputs == 400 || Inputs == 420 || Inputs == 1500 || Inputs == 1510;
        ChangeSettings(Input, M, [Inputs](TMatchSettings& S) {
            if (Inputs == 410)
                S.ElevationRate = 25;
            S.Sabotage = Inputs == 1500 ? false : S.Sabotage;
            S.MultiColor = Inputs == 405 || Inputs == 1510 ? true : Inputs == 415 ? false : S.MultiColor;
        });
    };
    return Script;
}

std::string Hex(std::uint64_t Value)
{
    // Sixteen hex digits and the closing zero. The cast is needed because std::uint64_t is not
    // unsigned long long on every platform, while %llx expects exactly that.
    char Text[17];
    std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(Value));
    return Text;
}

// A file with the given head around Body, compressed as the game compresses it. The bodies the
// tests write out are of format 1 (no computers' seed at the end), which the game still reads.
QByteArray FileAround(const std::string& Body, std::uint16_t Format = 1,
                      std::uint16_t Rules = RulesVersion)
{
    const QByteArray Compressed = qCompress(QByteArray::fromStdString(Body));
    QByteArray File("FVREPLAY");
    char Numbers[8];
    qToLittleEndian(Format, Numbers);
    qToLittleEndian(Rules, Numbers + 2);
    qToLittleEndian(static_cast<std::uint32_t>(Compressed.size()), Numbers + 4);
    File.append(Numbers, 8);
    return File + Compressed;
}

// What a playback leaves behind. Mismatch is empty when the stored hashes agreed, otherwise it is
// the tick of the first one that did not.
struct TRunEnd {
    std::uint64_t Hash;
    TMatchResult Result;
    std::uint32_t Ticks;
    std::optional<std::uint32_t> Mismatch;
};

TRunEnd PlayThrough(const TReplay& Replay)
{
    // The run works on this match through a reference, so the match is declared first and outlives
    // it. The hash is taken from the match itself after the last step, independently of the run's
    // own comparison.
    auto Match = std::make_unique<TMatch>();
    TReplayRun Run(Replay, *Match);
    while (!Run.AtEnd())
        Run.Step();
    return {StateHash(*Match), Run.Result(), Run.Tick(), Run.Mismatch()};
}

using Replays = ::testing::Test;

} // namespace

TEST_F(Replays, RecordedMatchesPlayBackToTheSameEnd)
{
    struct TCase {
        const char* Name;
        TScriptedMatch Script;
    };
    TScriptedMatch Left;
    Left.Seed = 8;
    Left.MaxTicks = 2345;
    TScriptedMatch Computers;
    Computers.Seed = 9;
    Computers.ComputerBoth = true;
    const std::vector<TCase> Cases = {{"options changed during the match", ChangingOptions()},
                                      {"paused, with options changed while paused", PausingWithOptions()},
                                      {"left before the end", Left},
                                      {"computer against itself", Computers}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TReplay Recorded = RecordScriptedMatch(Case.Script);
        ASSERT_FALSE(Recorded.Hashes.empty());
        EXPECT_EQ(Recorded.Hashes.back().Tick, Recorded.Ticks);
        const TReplayReading Read = DecodeReplay(EncodeReplay(Recorded));
        ASSERT_EQ(Read.Error, TReplayError::None) << Read.Message;
        EXPECT_TRUE(Read.Replay == Recorded);
        EXPECT_NE(Read.Replay.ComputerSeed, 0u);
        const TRunEnd End = PlayThrough(Read.Replay);
        EXPECT_EQ(End.Mismatch, std::nullopt);
        EXPECT_EQ(End.Ticks, Recorded.Ticks);
        EXPECT_EQ(End.Result, Recorded.Result);
        EXPECT_EQ(End.Hash, Recorded.Hashes.back().Hash);
    }
    const TReplay Changing = RecordScriptedMatch(ChangingOptions());
    EXPECT_EQ(Changing.Changes.size(), 7u);   // two of them the hue set back
    EXPECT_NE(Changing.Result, TMatchResult::Running);

    // A paused match takes no ticks: what changed while it stood acts before the tick it
    // resumed with, multi-colour on and off again with the hue it set back.
    const TReplay Paused = RecordScriptedMatch(PausingWithOptions());
    const std::vector<TOptionChange> Expected = {{400, TOptionKind::MultiColor, 1},
                                                 {400, TOptionKind::Hue, std::bit_cast<std::uint32_t>(128.0f)},
                                                 {400, TOptionKind::ElevationRate, 25},
                                                 {400, TOptionKind::MultiColor, 0},
                                                 {1480, TOptionKind::Sabotage, 0},
                                                 {1480, TOptionKind::MultiColor, 1},
                                                 {1480, TOptionKind::Hue, std::bit_cast<std::uint32_t>(128.0f)}};
    EXPECT_EQ(Paused.Changes, Expected);
}

// A default match of 15,000 ticks with presses every few ticks stays small.
TEST_F(Replays, AMatchOfFifteenThousandTicksIsSmall)
{
    TScriptedMatch Script;
    Script.Seed = 8;   // a match that lasts that long
    Script.MaxTicks = 15000;
    const TReplay Recorded = RecordScriptedMatch(Script);
    // Without this a match that ended early would pass the size limit for the wrong reason. The
    // limit allows about 0.68 bytes for each tick, so commands cannot be stored tick by tick.
    ASSERT_EQ(Recorded.Ticks, 15000u);
    EXPECT_LT(EncodeReplay(Recorded).size(), 10 * 1024);
}

// Wherever a seek goes, forwards, backwards, to the start or past the end, it lands on the
// state a straight run has after the same ticks, picture and all.
TEST_F(Replays, SeeksLandOnTheStatesOfAStraightRun)
{
    const TReplay Recorded = RecordScriptedMatch(ChangingOptions());
    ASSERT_GT(Recorded.Ticks, 4100u);
    const std::vector<std::uint32_t> Targets = {1234, 4100, 3999, 500, 0, 1, 2000, 2001, 4100, Recorded.Ticks, 999999, 17};

    auto Straight = std::make_unique<TMatch>();
    TReplayRun Reference(Recorded, *Straight);
    std::map<std::uint32_t, std::pair<std::uint64_t, std::vector<std::uint32_t>>> Expected;
    const auto Note = [&] {
        const TBitmap Picture = Straight->Screens[2]->Picture();
        Expected[Reference.Tick()] = {StateHash(*Straight),
                                      {Picture.Bits(), Picture.Bits() + Picture.Width() * Picture.Height()}};
    };
    Note();
    while (!Reference.AtEnd()) {
        Reference.Step();
        Note();
    }
    auto Seeking = std::make_unique<TMatch>();
    TReplayRun Run(Recorded, *Seeking);
    for (const std::uint32_t Target : Targets) {
        SCOPED_TRACE(Target);
        Run.Seek(Target);
        const std::uint32_t Landed = std::min(Target, Recorded.Ticks);
        ASSERT_EQ(Run.Tick(), Landed);
        EXPECT_EQ(StateHash(*Seeking), Expected[Landed].first);
        const TBitmap Picture = Seeking->Screens[2]->Picture();
        EXPECT_TRUE(std::equal(Picture.Bits(), Picture.Bits() + Picture.Width() * Picture.Height(),
                               Expected[Landed].second.begin()));
    }
    EXPECT_EQ(Run.Mismatch(), std::nullopt);
}

// A match starts with MoveSkip as the one before left it: a cursor that began to move in the
// last tick waits out its first step in the new match too.
TEST_F(Replays, MoveSkipCarriedIntoTheMatchIsKept)
{
    auto Match = std::make_unique<TMatch>();
    Match->Random.SetSeed(31);
    Match->MoveSkip = {false, true, false};
    const TRandomState Before = Match->Random.State();
    Match->NewGame();
    TMatchRecording Recording;
    Recording.Start(*Match, 30, Before);
    TMatchLoop Loop(*Match);
    Loop.Watch(Recording);
    // A tap to the right in the first tick: the cursor that waits out its step does not move.
    for (int T = 0; T < 1000; ++T) {
        TTickInput Input;
        Input.Commands[1].Set(ActionRight, T == 0);
        Loop.Run(Input);
    }
    Recording.Leave(*Match);
    const TReplayReading Read = DecodeReplay(EncodeReplay(Recording.Replay()));
    ASSERT_EQ(Read.Error, TReplayError::None) << Read.Message;
    EXPECT_EQ(Read.Replay.StartMoveSkip, (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(PlayThrough(Read.Replay).Mismatch, std::nullopt);
    TReplay Forgotten = Read.Replay;
    Forgotten.StartMoveSkip = {};
    EXPECT_EQ(PlayThrough(Forgotten).Mismatch, 1000u);
}

TEST_F(Replays, ADifferentMatchIsCaughtAtTheFirstHashAfterIt)
{
    TScriptedMatch Script;
    Script.Seed = 5;
    Script.MaxTicks = 3500;
    const TReplay Recorded = RecordScriptedMatch(Script);
    ASSERT_EQ(Recorded.Hashes.size(), 4u);

    TReplay WrongHash = Recorded;
    WrongHash.Hashes[1].Hash ^= 1;
    EXPECT_EQ(PlayThrough(WrongHash).Mismatch, 2000u);

    // Player 2 holding left from tick 2100 to 2900 instead of what the script did.
    TReplay OtherCommand = Recorded;
    std::uint32_t Tick = 0;
    for (TCommandRun& Run : OtherCommand.Runs[2]) {
        if (Tick >= 2100 && Tick + Run.Length <= 2900)
            Run.Command = TPlayerCommand::FromBits(1u << (ActionLeft - 1));
        Tick += Run.Length;
    }
    EXPECT_EQ(PlayThrough(OtherCommand).Mismatch, 3000u);

    // A rule's number changed: played as it stands, the stored states no longer agree.
    TReplay OtherStart = Recorded;
    OtherStart.Settings.Rules.ElevationRate = 81;
    EXPECT_EQ(PlayThrough(OtherStart).Mismatch, 1000u);
}

TEST_F(Replays, BadBytesGiveAMessageAndNothingElse)
{
    TScriptedMatch Script;
    Script.Seed = 6;
    Script.MaxTicks = 300;
    const QByteArray Good = EncodeReplay(RecordScriptedMatch(Script));
    ASSERT_EQ(DecodeReplay(Good).Error, TReplayError::None);

    const auto WithHead = [&](qsizetype At, std::uint32_t Value, int Bytes) {
        QByteArray File = Good;
        for (int I = 0; I < Bytes; ++I)
            File[At + I] = static_cast<char>(Value >> (8 * I));
        return File;
    };
    // A body of the right shape whose counts claim more than there is.
    std::string Start(32, '\x01');
    Start += std::string("\x1e\x00\x50\x00\x07\x01\x00\x00", 8);
    const auto Body = [&](const std::string& Rest) { return Start + Rest; };
    struct TCase {
        const char* Name;
        QByteArray File;
        TReplayError Error;
    };
    const std::vector<TCase> Cases = {
        {"empty", QByteArray(), TReplayError::NotAReplay},
        {"a text file", QByteArray("[Frostvel.Settings]\nGameSpeed=30\n"), TReplayError::NotAReplay},
        {"the head alone, cut", Good.left(11), TReplayError::Truncated},
        {"cut in the body", Good.left(Good.size() - 1), TReplayError::Truncated},
        {"bytes after the end", Good + "x", TReplayError::Corrupt},
        {"a newer format", WithHead(8, ReplayFormatVersion + 1, 2), TReplayError::NewerFormat},
        {"format 0", WithHead(8, 0, 2), TReplayError::Corrupt},
        {"other rules", WithHead(10, RulesVersion + 1, 2), TReplayError::OtherRules},
        {"a body length of 4 GiB", WithHead(12, 0xFFFFFFFFu, 4), TReplayError::Truncated},
        {"an inflated length of 4 GiB", WithHead(16, 0xFFFFFFFFu, 4), TReplayError::Corrupt},
        {"an inflated length one short", WithHead(16, qFromBigEndian<std::uint32_t>(Good.constData() + 16) - 1, 4),
         TReplayError::Corrupt},
        {"a flipped byte in the stream", WithHead(Good.size() - 6, static_cast<std::uint8_t>(Good[Good.size() - 6] ^ 0x40), 1),
         TReplayError::Corrupt},
        {"the body empty", FileAround(""), TReplayError::Truncated},
        {"a zero random state", FileAround(std::string(32, '\0') + Body("").substr(32) + std::string("\x00\x00\x00\x00\x00", 5)),
         TReplayError::Corrupt},
        {"a move skip beyond the two players", FileAround(Body("").substr(0, 39) + std::string("\x04\x00\x00\x00\x00\x00\x00", 7)),
         TReplayError::Corrupt},
        {"a run count of 4 billion", FileAround(Body(std::string("\x00\x00\xff\xff\xff\xff\x0f", 7))), TReplayError::Corrupt},
        {"a varint of six bytes", FileAround(Body(std::string("\x00\x00\xff\xff\xff\xff\xff\x01", 8))), TReplayError::Corrupt},
        {"runs that do not add up", FileAround(Body(std::string("\x05\x00\x01\x00\x04\x01\x00\x05\x00\x00", 10))),
         TReplayError::Corrupt},
        {"a command with bits beyond the six", FileAround(Body(std::string("\x01\x00\x01\x40\x01\x01\x00\x01\x00\x00", 10))),
         TReplayError::Corrupt},
        {"a change of an unknown kind", FileAround(Body(std::string("\x01\x00\x01\x00\x01\x01\x00\x01\x01\x00\x09\x01\x00", 13))),
         TReplayError::Corrupt},
        {"a hue that is not a number",
         FileAround(Body(std::string("\x01\x00\x01\x00\x01\x01\x00\x01\x01\x00\x04\x80\x80\x80\xfe\x07\x00", 17))),
         TReplayError::Corrupt},
        {"a hash after the last tick",
         FileAround(Body(std::string("\x01\x00\x01\x00\x01\x01\x00\x01\x00\x01\x02\x01\x02\x03\x04\x05\x06\x07\x08", 19))),
         TReplayError::Corrupt},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TReplayReading Read = DecodeReplay(Case.File);
        EXPECT_EQ(Read.Error, Case.Error) << Read.Message;
        EXPECT_FALSE(Read.Message.empty());
    }
    // The last body above with its hash moved onto the tick: one tick, one hash, a good replay.
    const TReplayReading OneTick =
        DecodeReplay(FileAround(Body(std::string("\x01\x00\x01\x00\x01\x01\x00\x01\x00\x01\x01\x01\x02\x03\x04\x05\x06\x07\x08", 19))));
    ASSERT_EQ(OneTick.Error, TReplayError::None) << OneTick.Message;
    EXPECT_EQ(OneTick.Replay.Ticks, 1u);
    // Format 2 ends with the computers' seed; without it the body is cut short.
    const std::string OneTickBody =
        Body(std::string("\x01\x00\x01\x00\x01\x01\x00\x01\x00\x01\x01\x01\x02\x03\x04\x05\x06\x07\x08", 19));
    const TReplayReading WithSeed = DecodeReplay(FileAround(OneTickBody + std::string("\x2a\0\0\0\0\0\0\x01", 8), 2));
    ASSERT_EQ(WithSeed.Error, TReplayError::None) << WithSeed.Message;
    EXPECT_EQ(WithSeed.Replay.ComputerSeed, 0x010000000000002Aull);
    EXPECT_EQ(DecodeReplay(FileAround(OneTickBody, 2)).Error, TReplayError::Corrupt);

    // Every cut and every flipped bit: an error or a replay whose runs add up, never more.
    for (qsizetype Length = 0; Length < Good.size(); ++Length)
        ASSERT_NE(DecodeReplay(Good.left(Length)).Error, TReplayError::None) << Length;
    for (qsizetype Bit = 0; Bit < Good.size() * 8; ++Bit) {
        QByteArray Flipped = Good;
        Flipped[Bit / 8] = static_cast<char>(Flipped[Bit / 8] ^ (1 << (Bit % 8)));
        const TReplayReading Read = DecodeReplay(Flipped);
        if (Read.Error == TReplayError::None)
            for (int I = 1; I <= 2; ++I) {
                std::uint64_t Total = 0;
                for (const TCommandRun& Run : Read.Replay.Runs[I])
                    Total += Run.Length;
                ASSERT_EQ(Total, Read.Replay.Ticks) << Bit;
            }
    }
}

TEST_F(Replays, FilesAreKeptNamedPrunedAndReadBack)
{
    QTemporaryDir Temporary;
    ASSERT_TRUE(Temporary.isValid());
    const QString Folder = Temporary.path() + "/frostvel/replays";
    TScriptedMatch Script;
    Script.MaxTicks = 150;
    const QByteArray Bytes = EncodeReplay(RecordScriptedMatch(Script));

    const QDateTime When(QDate(2026, 12, 18), QTime(21, 5, 9));
    std::string Why;
    QStringList Written;
    for (int I = 0; I < 3; ++I) {
        Written.push_back(KeptReplayName(Folder, When));
        ASSERT_TRUE(WriteReplayFile(Written.back(), Bytes, Why)) << Why;
    }
    EXPECT_EQ(QFileInfo(Written[0]).fileName(), "2026-12-18 21-05-09.frostvel-replay");
    EXPECT_EQ(QFileInfo(Written[2]).fileName(), "2026-12-18 21-05-09 (3).frostvel-replay");
    EXPECT_EQ(NewestKeptReplay(Folder), Written[2]);
    for (int Second = 0; Second < KeptReplays; ++Second)
        ASSERT_TRUE(WriteReplayFile(KeptReplayName(Folder, When.addSecs(60 + Second)), Bytes, Why)) << Why;
    ASSERT_TRUE(WriteReplayFile(Folder + "/my best match.frostvel-replay", Bytes, Why)) << Why;
    // A disagreement's dumps go with their replay; other files stay.
    for (const char* Dump : {"2026-12-18 21-05-09 (3).frostvel-replay.tick-100.txt",
                             "2026-12-18 21-06-09.frostvel-replay.tick-200.txt", "my best match.frostvel-replay.tick-300.txt",
                             "2026-12-18 21-05-09 (3).frostvel-replay.tick-notes.txt"})
        ASSERT_TRUE(WriteReplayFile(Folder + "/" + Dump, "dump", Why)) << Why;
    PruneKeptReplays(Folder);
    const QStringList Left = QDir(Folder).entryList(QDir::Files);
    EXPECT_EQ(Left.size(), KeptReplays + 1 + 3);
    EXPECT_TRUE(Left.contains("my best match.frostvel-replay"));
    EXPECT_FALSE(Left.contains("2026-12-18 21-05-09 (3).frostvel-replay"));
    EXPECT_FALSE(Left.contains("2026-12-18 21-05-09 (3).frostvel-replay.tick-100.txt"));
    EXPECT_TRUE(Left.contains("2026-12-18 21-05-09 (3).frostvel-replay.tick-notes.txt"));
    EXPECT_TRUE(Left.contains("2026-12-18 21-06-09.frostvel-replay"));
    EXPECT_TRUE(Left.contains("2026-12-18 21-06-09.frostvel-replay.tick-200.txt"));
    EXPECT_TRUE(Left.contains("my best match.frostvel-replay.tick-300.txt"));

    EXPECT_EQ(ReadReplayFile(NewestKeptReplay(Folder)).Error, TReplayError::None);
    for (const QString& Bad : {Folder, Folder + "/missing.frostvel-replay", QString()}) {
        const TReplayReading Read = ReadReplayFile(Bad);
        EXPECT_NE(Read.Error, TReplayError::None) << Bad.toStdString();
        EXPECT_FALSE(Read.Message.empty());
    }
    // A file in a place that cannot be made is not written, and says why.
    EXPECT_FALSE(WriteReplayFile(Folder + "/my best match.frostvel-replay/under a file.frostvel-replay", Bytes, Why));
    EXPECT_FALSE(Why.empty());
}

// Games that keep matches in the same second never take one name, nor write over a file there:
// each gets a name of its own, whole. Threads stand for the games; whatever their order, every
// file is there once and holds its own bytes.
TEST_F(Replays, MatchesKeptInTheSameSecondEachGetANameOfTheirOwn)
{
    QTemporaryDir Temporary;
    ASSERT_TRUE(Temporary.isValid());
    const QString Folder = Temporary.path() + "/frostvel/replays";
    const QDateTime When(QDate(2026, 12, 18), QTime(21, 5, 9));
    std::string Why;
    ASSERT_TRUE(WriteReplayFile(Folder + "/2026-12-18 21-05-09.frostvel-replay", "someone else's", Why)) << Why;

    constexpr int Games = 4, Matches = 10;
    std::vector<std::vector<QString>> Names(Games);
    std::vector<std::thread> Threads;
    for (int Game = 0; Game < Games; ++Game)
        Threads.emplace_back([&, Game] {
            std::string Failure;
            for (int Match = 0; Match < Matches; ++Match)
                Names[static_cast<std::size_t>(Game)].push_back(
                    WriteKeptReplay(Folder, When, QByteArray::number(Game * 100 + Match), Failure));
        });
    for (std::thread& Thread : Threads)
        Thread.join();
    QStringList All;
    for (int Game = 0; Game < Games; ++Game)
        for (int Match = 0; Match < Matches; ++Match) {
            const QString& Name = Names[static_cast<std::size_t>(Game)][static_cast<std::size_t>(Match)];
            ASSERT_FALSE(Name.isEmpty());
            QFile File(Name);
            ASSERT_TRUE(File.open(QIODevice::ReadOnly));
            EXPECT_EQ(File.readAll(), QByteArray::number(Game * 100 + Match)) << Name.toStdString();
            All.push_back(QFileInfo(Name).fileName());
        }
    All.removeDuplicates();
    EXPECT_EQ(All.size(), Games * Matches);
    EXPECT_FALSE(All.contains("2026-12-18 21-05-09.frostvel-replay"));
    QFile Other(Folder + "/2026-12-18 21-05-09.frostvel-replay");
    ASSERT_TRUE(Other.open(QIODevice::ReadOnly));
    EXPECT_EQ(Other.readAll(), "someone else's");
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files | QDir::Hidden).size(), Games * Matches + 1);

    // A file where the folder should be: nothing is written, and the reason is given.
    QFile Blocker(Temporary.path() + "/blocked");
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    Why.clear();
    EXPECT_TRUE(WriteKeptReplay(Temporary.path() + "/blocked/replays", When, "x", Why).isEmpty());
    EXPECT_FALSE(Why.empty());
}

TEST_F(Replays, TheFolderFollowsTheDataHomeOnlyWhenItIsAbsolute)
{
    const QByteArray OldData = qgetenv("XDG_DATA_HOME"), OldHome = qgetenv("HOME");
    struct TCase {
        const char* Data;
        const char* Home;
        const char* Folder;
    };
    // A relative data home is passed over in favour of the home directory, and a closing slash is
    // not doubled. When the home is relative too, the answer is empty rather than a path that
    // depends on the working directory.
    for (const TCase& Case : std::vector<TCase>{{"/data", "/home/a", "/data/frostvel/replays"},
                                                {"/data/", "/home/a", "/data/frostvel/replays"},
                                                {"data", "/home/a", "/home/a/.local/share/frostvel/replays"},
                                                {"", "/home/a/", "/home/a/.local/share/frostvel/replays"},
                                                {"", "home", ""}}) {
        qputenv("XDG_DATA_HOME", Case.Data);
        qputenv("HOME", Case.Home);
        EXPECT_EQ(ReplayFolder().toStdString(), Case.Folder) << Case.Data << " " << Case.Home;
    }
    qputenv("XDG_DATA_HOME", OldData);
    qputenv("HOME", OldHome);
}

TEST_F(Replays, TheCheckSaysWhatItFoundAndExitsAccordingly)
{
    QTemporaryDir Temporary;
    TScriptedMatch Script;
    Script.Seed = 4;
    Script.MaxTicks = 2500;
    TReplay Recorded = RecordScriptedMatch(Script);
    std::string Why;
    const QString Good = Temporary.path() + "/good.frostvel-replay";
    ASSERT_TRUE(WriteReplayFile(Good, EncodeReplay(Recorded), Why));
    // The good file is already written, so this affects the second one alone. With 2500 ticks
    // index 1 is the hash at 2000, and the last hash, used for the expected line below, stays as
    // it was.
    Recorded.Hashes[1].Hash ^= 0x10;
    const QString Wrong = Temporary.path() + "/wrong.frostvel-replay";
    ASSERT_TRUE(WriteReplayFile(Wrong, EncodeReplay(Recorded), Why));

    const TReplayCheck Passed = CheckReplay(Good);
    EXPECT_EQ(Passed.ExitCode, 0);
    EXPECT_EQ(Passed.Line, "Left after 2500 ticks, state " + Hex(Recorded.Hashes.back().Hash));
    const TReplayCheck Failed = CheckReplay(Wrong);
    EXPECT_EQ(Failed.ExitCode, 1);
    // Searching backwards from position 0 can match at the very start only, so this tests for a
    // prefix.
    EXPECT_EQ(Failed.Line.rfind("Mismatch at tick 2000: ", 0), 0u) << Failed.Line;
    const TReplayCheck Unreadable = CheckReplay(Temporary.path());
    EXPECT_EQ(Unreadable.ExitCode, 2);
    EXPECT_NE(Unreadable.Line.find("folder"), std::string::npos) << Unreadable.Line;
}

// Files that lie about how their match went: each is caught, and none costs more than the
// match it could really have held (a few thousand ticks), whatever length it claims.
TEST_F(Replays, ReplaysThatLieAboutTheirMatchAreCaught)
{
    TScriptedMatch Script;
    Script.Seed = 3;
    const TReplay Decided = RecordScriptedMatch(Script);
    ASSERT_NE(Decided.Result, TMatchResult::Running);
    const TMatchResult Loser =
        Decided.Result == TMatchResult::Player1Wins ? TMatchResult::Player2Wins : TMatchResult::Player1Wins;
    const auto IdleFor = [](TReplay& Replay, std::uint32_t Ticks) {
        for (int I = 1; I <= 2; ++I)
            Replay.Runs[I].push_back({TPlayerCommand{}, Ticks});
        Replay.Ticks += Ticks;
    };
    struct TCase {
        const char* Name;
        std::function<void(TReplay&)> Lie;
        int ExitCode;
        const char* Says;
    };
    const TCase Cases[] = {
        {"the other player wins", [&](TReplay& R) { R.Result = Loser; }, 1, "The replay says "},
        {"left, though a player lost", [](TReplay& R) { R.Result = TMatchResult::Running; }, 1, "The replay says Left, "},
        {"200000 idle ticks after the loss, a draw",
         [&](TReplay& R) {
             IdleFor(R, 200000);
             R.Result = TMatchResult::Draw;
         },
         2, "corrupt: the match was decided after "},
        {"won, though cut before the loss",
         [](TReplay& R) {
             R = RecordScriptedMatch(TScriptedMatch{3, [](TMatch&) {}, [](TTickInput&, const TMatch&, std::uint32_t) {}, false, 1000});
             R.Result = TMatchResult::Player1Wins;
         },
         1, "The replay says Player 1 wins, the match came out as Left after 1000 ticks"},
        {"a hundred million idle ticks",
         [&](TReplay& R) {
             R.Ticks = 0;
             R.Runs = {};
             R.Changes.clear();
             R.Hashes.clear();
             IdleFor(R, MaxReplayTicks);
             R.Result = TMatchResult::Draw;
         },
         2, "corrupt: the match was decided after "},
    };
    QTemporaryDir Temporary;
    for (const TCase& Case : Cases) {
        TReplay Lying = Decided;
        Case.Lie(Lying);
        const QString File = Temporary.path() + "/lying.frostvel-replay";
        std::string Why;
        ASSERT_TRUE(WriteReplayFile(File, EncodeReplay(Lying), Why)) << Why;
        const TReplayCheck Check = CheckReplay(File);
        EXPECT_EQ(Check.ExitCode, Case.ExitCode) << Case.Name << ": " << Check.Line;
        EXPECT_NE(Check.Line.find(Case.Says), std::string::npos) << Case.Name << ": " << Check.Line;

        // Played or sought to its claimed end, it stops where the match was decided.
        auto Match = std::make_unique<TMatch>();
        TReplayRun Run(Lying, *Match);
        EXPECT_TRUE(Run.Seek(Lying.Ticks)) << Case.Name;
        EXPECT_LE(Run.Tick(), Decided.Ticks) << Case.Name;
    }
}

// A long seek goes a slice at a time and lands where a seek in one go does.
TEST_F(Replays, ASeekInSlicesLandsWhereOneInOneGoDoes)
{
    TScriptedMatch Script;
    Script.Seed = 3;
    const TReplay Recorded = RecordScriptedMatch(Script);
    ASSERT_GT(Recorded.Ticks, 1500u);
    auto Whole = std::make_unique<TMatch>();
    TReplayRun WholeRun(Recorded, *Whole);
    ASSERT_TRUE(WholeRun.Seek(1500));
    auto Sliced = std::make_unique<TMatch>();
    TReplayRun SlicedRun(Recorded, *Sliced);
    int Calls = 1;
    while (!SlicedRun.Seek(1500, 400))
        ++Calls;
    EXPECT_EQ(Calls, 4);
    EXPECT_EQ(SlicedRun.Tick(), 1500u);
    EXPECT_EQ(StateHash(*Sliced), StateHash(*Whole));
}

// Stored replays of this build's rules. A change of a rule that changes an outcome fails here:
// bump RulesVersion and record them again (FROSTVEL_WRITE_GOLDEN_REPLAYS=1 writes them and
// prints their hashes for the table).
namespace {

// One stored replay and the end it must have. Script is used when the files are written; a normal
// run needs just the name and the last three fields.
struct TGolden {
    const char* File;
    TScriptedMatch Script;
    const char* Result;
    std::uint32_t Ticks;
    std::uint64_t Hash;
};

std::vector<TGolden> Goldens()
{
    TScriptedMatch Default;
    Default.Seed = 101;
    TScriptedMatch Rainbow;
    Rainbow.Seed = 102;
    Rainbow.Setup = [](TMatch& M) { M.MultiColor = true; };
    TScriptedMatch Sabotage = ChangingOptions();
    Sabotage.Seed = 103;
    TScriptedMatch Surfaces;
    Surfaces.Seed = 104;
    Surfaces.Setup = [](TMatch& M) { M.NumSurfaces = 255; };
    TScriptedMatch Computers;
    Computers.Seed = 105;
    Computers.ComputerBoth = true;
    return {
        {"default", Default, "Player 2 wins", 7940, 0x1ffee608713d66a5ull},
        {"multi-colour", Rainbow, "Player 2 wins", 11373, 0xa21e4e4074651717ull},
        {"sabotage-with-changes", Sabotage, "Player 2 wins", 5917, 0xc85606eb478177b4ull},
        {"255-surfaces", Surfaces, "Player 1 wins", 4304, 0xcb8eeea1990b1551ull},
        {"computer-against-itself", Computers, "Player 2 wins", 9891, 0x9611c7b8c2835106ull},
    };
}

QString GoldenPath(const char* Name)
{
    return QStringLiteral(FROSTVEL_REPLAYS_DIR "/%1.frostvel-replay").arg(QLatin1String(Name));
}

} // namespace

TEST_F(Replays, GoldenReplaysEndInTheirStates)
{
    const bool Write = std::getenv("FROSTVEL_WRITE_GOLDEN_REPLAYS") != nullptr;
    for (const TGolden& Golden : Goldens()) {
        SCOPED_TRACE(Golden.File);
        if (Write) {
            const TReplay Recorded = RecordScriptedMatch(Golden.Script);
            std::string Why;
            ASSERT_TRUE(WriteReplayFile(GoldenPath(Golden.File), EncodeReplay(Recorded), Why)) << Why;
            std::printf("{\"%s\", \"%s\", %u, 0x%sull},\n", Golden.File, ResultText(Recorded.Result), Recorded.Ticks,
                        Hex(Recorded.Hashes.back().Hash).c_str());
        }
        const TReplayReading Read = ReadReplayFile(GoldenPath(Golden.File));
        ASSERT_EQ(Read.Error, TReplayError::None) << Read.Message;
        if (!Write) {
            EXPECT_EQ(Read.Replay.ComputerSeed, 0u) << "a file of format 1 has no computers' seed";
        }
        const TRunEnd End = PlayThrough(Read.Replay);
        EXPECT_EQ(End.Mismatch, std::nullopt);
        EXPECT_EQ(ResultText(End.Result), std::string(Golden.Result));
        EXPECT_EQ(End.Ticks, Golden.Ticks);
        EXPECT_EQ(Hex(End.Hash), Hex(Golden.Hash));
    }
}
