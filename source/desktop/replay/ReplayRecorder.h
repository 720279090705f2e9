#pragma once
// Keeps every match the window plays: records it tick by tick, and when it ends with a result,
// or is left for a new match or the end of the game after at least 100 ticks, writes it to the
// replays folder (the newest KeptReplays stay). A write that fails says so once and the game
// goes on.

#include <QObject>
#include <QString>
#include <optional>

#include "core/replay/MatchRecording.h"

class QWidget;

class TReplayRecorder : public QObject {
    Q_OBJECT
public:
    // Matches shorter than this are not kept.
    static constexpr std::uint32_t MinimumTicks = 100;

    explicit TReplayRecorder(QWidget* Window);

    // Around the match's NewGame: the match before is left, and the new one is recorded from
    // the random state it starts with.
    void BeforeNewGame(const TMatch& Match);
    void AfterNewGame(const TMatch& Match, std::uint32_t GameSpeed, std::uint64_t ComputerSeed);
    // Around every tick of the match.
    void Tick(const TMatch& Match, const TTickCommands& Commands);
    void Ticked(const TMatch& Match, TMatchResult Result);
    // The match ends without a result (the game quits, a replay is watched).
    void Leave(const TMatch& Match);

    // The match kept last in this run, if any.
    const std::optional<TReplay>& LastMatch() const { return FLast; }
    // Where the last match was written, empty when it was not.
    const QString& LastFile() const { return FLastFile; }
    // Writes the last match to FileName; false with Why on failure.
    bool SaveLastAs(const QString& FileName, std::string& Why) const;

private:
    void Keep();
    QWidget* FWindow;
    TMatchRecording FRecording;
    TRandomState FBefore{};
    std::optional<TReplay> FLast;
    QString FLastFile;
    bool FToldFailure = false;
};
