#pragma once
// Keeps every match the game plays, the window's own and those over the network: records the
// window's own tick by tick, and writes every match that ends with a result, or is left after at
// least 100 ticks, to the replays folder (the newest KeptReplays stay). A write that fails says
// so once and the game goes on.

#include <QObject>
#include <QString>
#include <optional>

#include "core/replay/MatchRecording.h"

class QWidget;

class TReplayRecorder : public QObject, public TMatchWatcher {
    Q_OBJECT
public:
    // Matches shorter than this are not kept.
    static constexpr std::uint32_t MinimumTicks = 100;

    explicit TReplayRecorder(QWidget* Window);

    // Around the match's NewGame: the match before is left, and the new one is recorded from
    // the random state it starts with.
    void BeforeNewGame(const TMatch& Match);
    void AfterNewGame(const TMatch& Match, std::uint32_t GameSpeed, std::uint64_t ComputerSeed);
    // As a watcher of the window's loop: what the match took, and every tick.
    void Took(const TMatch& Match, const TMatchSettings& Before, float HueBefore) override;
    void Ticked(const TMatch& Match, const TTickCommands& Commands, TMatchResult Result) override;
    // The match ends without a result (the game quits, a replay is watched).
    void Leave(const TMatch& Match);

    // Keeps a match that has ended, of any kind, as by the rules above; it becomes the last
    // match. The file written, or empty.
    QString Keep(const TReplay& Replay);

    // The match kept last in this run, if any.
    const std::optional<TReplay>& LastMatch() const { return FLast; }
    // Where the last match was written, empty when it was not.
    const QString& LastFile() const { return FLastFile; }
    // Writes the last match to FileName; false with Why on failure.
    bool SaveLastAs(const QString& FileName, std::string& Why) const;

private:
    QWidget* FWindow;
    TMatchRecording FRecording;
    TRandomState FBefore{};
    std::optional<TReplay> FLast;
    QString FLastFile;
    bool FToldFailure = false;
};
