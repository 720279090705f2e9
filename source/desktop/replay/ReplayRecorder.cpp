/*
 * Turns the ticks of the window's match into a replay and puts finished ones on disk. A recording
 * begins with BeforeNewGame and then AfterNewGame, grows through Took and Ticked, and ends either
 * inside Ticked or through Leave. Both ends go through Keep, which remembers the replay and then
 * tries to write it.
 */
#include "desktop/replay/ReplayRecorder.h"

#include <QDateTime>
#include <QMessageBox>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "core/replay/ReplayFiles.h"

TReplayRecorder::TReplayRecorder(QWidget* Window) : QObject(Window), FWindow(Window) {}

void TReplayRecorder::BeforeNewGame(const TMatch& Match)
{
    // The earlier match is closed first, while Match still holds it. The random state is taken
    // before NewGame draws from it, since the replay has to start from the same numbers.
    Leave(Match);
    FBefore = Match.Random.State();
}

void TReplayRecorder::AfterNewGame(const TMatch& Match, std::uint32_t GameSpeed, std::uint64_t ComputerSeed)
{
    // A source in place of the match's generator (a test's) cannot be replayed.
    if (Match.Random.Source() != nullptr)
        return;
    FRecording.Start(Match, GameSpeedInRange(GameSpeed), FBefore, ComputerSeed);
}

void TReplayRecorder::Took(const TMatch& Match, const TMatchSettings& Before, float HueBefore)
{
    FRecording.Took(Match, Before, HueBefore);
}

void TReplayRecorder::Ticked(const TMatch& Match, const TTickCommands& Commands, TMatchResult Result)
{
    if (!FRecording.Recording())
        return;
    FRecording.Ticked(Match, Commands, Result);
    // Recording was on a few lines above, so finding it off here means that this tick ended the
    // match.
    if (!FRecording.Recording())
        Keep(FRecording.Replay());
}

void TReplayRecorder::Leave(const TMatch& Match)
{
    if (!FRecording.Recording())
        return;
    FRecording.Leave(Match);
    Keep(FRecording.Replay());
}

QString TReplayRecorder::Keep(const TReplay& Replay)
{
    // A match left at tick 99 is dropped and the previous last match stays; one left at tick 100
    // is kept. A match with a result is kept at any length.
    if (Replay.Result == TMatchResult::Running && Replay.Ticks < MinimumTicks)
        return {};
    // Remembered before the write, so a match that could not be written can still be watched or
    // saved elsewhere.
    FLast = Replay;
    FLastFile.clear();
    const QString Folder = ReplayFolder();
    std::string Why = "neither XDG_DATA_HOME nor HOME is an absolute path";
    if (!Folder.isEmpty()) {
        FLastFile = WriteKeptReplay(Folder, QDateTime::currentDateTime(), EncodeReplay(Replay), Why);
        if (!FLastFile.isEmpty()) {
            PruneKeptReplays(Folder);
            return FLastFile;
        }
    }
    if (FToldFailure)
        return {};
    // Never cleared again, so later failures in the same run stay silent.
    FToldFailure = true;
    const QString Text = QStringLiteral("Unable to write to %1: %2. Matches are not kept.")
                             .arg(Folder.isEmpty() ? QStringLiteral("the replays folder") : Folder,
                                  QString::fromStdString(Why));
    std::fprintf(stderr, "frostvel: %s\n", Text.toLocal8Bit().constData());
    // Without taking the keyboard from the players, and without waiting for an answer.
    if (FWindow != nullptr && FWindow->isVisible()) {
        auto* Box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Frostvel"), Text, QMessageBox::Ok, FWindow);
        Box->setAttribute(Qt::WA_DeleteOnClose);
        Box->setAttribute(Qt::WA_ShowWithoutActivating);
        Box->setModal(false);
        Box->setObjectName(QStringLiteral("ReplayWriteFailure"));
        Box->show();
    }
    return {};
}

bool TReplayRecorder::SaveLastAs(const QString& FileName, std::string& Why) const
{
    if (!FLast) {
        Why = "no match has been kept yet";
        return false;
    }
    return WriteReplayFile(FileName, EncodeReplay(*FLast), Why);
}
