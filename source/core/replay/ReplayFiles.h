#pragma once
// Replays on disk: the folder where matches are kept, their names, writing one whole or not at
// all, keeping the newest, and reading any file back.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <string>

#include "core/replay/Replay.h"

inline constexpr const char* ReplaySuffix = ".frostvel-replay";
// How many kept matches the folder holds; older ones are removed as new ones come.
constexpr int KeptReplays = 100;

// $XDG_DATA_HOME/frostvel/replays, else $HOME/.local/share/frostvel/replays, each only when it
// is an absolute path; empty with neither.
QString ReplayFolder();

// The name a match kept at When gets: its local date and time, "2026-12-18 21-05-09", with the
// suffix; a second or third match in the same second gets " (2)", " (3)".
QString KeptReplayName(const QString& Folder, const QDateTime& When);

// Writes Bytes to FileName whole or not at all, making its folder; false with Why on failure.
bool WriteReplayFile(const QString& FileName, const QByteArray& Bytes, std::string& Why);

// Writes Bytes whole as a new kept match of When in Folder, making the folder: under the name
// KeptReplayName gives, or the next free one when another game takes that name first; never
// over a file that is there. The name written, or empty with Why.
QString WriteKeptReplay(const QString& Folder, const QDateTime& When, const QByteArray& Bytes, std::string& Why);

// The state dump of a network match whose two games disagreed at Tick, beside its replay.
QString DisagreementDumpName(const QString& ReplayName, std::uint32_t Tick);

// Removes the oldest kept matches (by their names) beyond Keep, and their disagreement dumps;
// other files are left alone.
void PruneKeptReplays(const QString& Folder, int Keep = KeptReplays);

// The newest kept match in Folder, or empty.
QString NewestKeptReplay(const QString& Folder);

// A replay from any path: the error says why not for a missing file, a folder, an unreadable or
// far too large file, and everything DecodeReplay finds.
TReplayReading ReadReplayFile(const QString& FileName);
