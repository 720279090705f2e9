#pragma once
// A match kept as a file: how it started (the random state and the settings), what each player
// did in each tick, the options changed while it ran, and state hashes along the way. Played
// back on a TMatch it gives the same match, tick for tick.
//
// The file: a 16-byte head (magic, format version, rules version, body length), then the body
// compressed by zlib. Every number is little-endian; counts and lengths in the body are
// LEB128 varints.

#include <QByteArray>
#include <array>
#include <span>
#include <cstdint>
#include <string>
#include <vector>

#include "core/match/MatchSetup.h"
#include "core/match/MatchUnit.h"
#include "core/match/PlayerCommand.h"
#include "core/match/TickInput.h"
#include "core/platform/Random.h"

// Bumped whenever the layout of the file changes; every older one still reads. Version 2 ends
// the body with the computers' seed.
constexpr std::uint16_t ReplayFormatVersion = 2;
// Bumped whenever a rule changes how a match goes on from the same commands: a replay made by
// other rules cannot be played.
constexpr std::uint16_t RulesVersion = 1;
// A hash of the whole state is kept after every so many ticks, and after the last.
constexpr std::uint32_t ReplayHashInterval = 1000;
// Longer matches are not kept: 28 hours at the fastest speed.
constexpr std::uint32_t MaxReplayTicks = 100'000'000;

// An option changed during the match; it acts from the tick after Tick ticks have been played.
enum class TOptionKind : std::uint8_t { ElevationRate = 1, Sabotage, MultiColor, Hue };
struct TOptionChange {
    std::uint32_t Tick = 0;
    TOptionKind Kind = TOptionKind::ElevationRate;
    std::uint32_t Value = 0;          // the rate, 0 or 1, or the hue's bits
    friend bool operator==(const TOptionChange&, const TOptionChange&) = default;
};

// StateHash after Tick ticks.
struct TReplayHash {
    std::uint32_t Tick = 0;
    std::uint64_t Hash = 0;
    friend bool operator==(const TReplayHash&, const TReplayHash&) = default;
};

// Length ticks of the same command.
struct TCommandRun {
    TPlayerCommand Command;
    std::uint32_t Length = 0;
    friend bool operator==(const TCommandRun&, const TCommandRun&) = default;
};

struct TReplay {
    TRandomState StartRandom{};       // the random state just before the match's NewGame
    TMatchSetup Settings;             // as the match started
    // MoveSkip as the match started: NewGame keeps it from the match before.
    std::array<bool, 3> StartMoveSkip{};
    std::uint32_t Ticks = 0;
    TMatchResult Result = TMatchResult::Running;   // Running: left before anyone lost
    std::array<std::vector<TCommandRun>, 3> Runs;  // [player 1..2]; each adds up to Ticks
    std::vector<TOptionChange> Changes;            // in tick order
    std::vector<TReplayHash> Hashes;               // in tick order
    // The seed the computers started the match with (ComputerSeedOf); 0 in a file of format 1.
    // The ticks' commands already hold what they did, so a replay plays without it.
    std::uint64_t ComputerSeed = 0;

    // Recording: the commands of the next tick, an option changed before it, a hash after it.
    void AddTick(const TTickCommands& Commands);
    void AddChange(TOptionKind Kind, std::uint32_t Value);
    void AddHash(std::uint64_t Hash);
    friend bool operator==(const TReplay&, const TReplay&) = default;
};

// The settings of a match as it stands (GameSpeed is the window's).
TMatchSetup MatchSettings(const TMatch& Match, std::uint16_t GameSpeed);

// The option changes recorded before one tick, as the input Match takes: the settings as they
// stand after them, and the hue as the file left it (unchanged without a hue change, whatever
// multi-colour does, so that every file plays as it was recorded).
TTickInput ChangesAsInput(std::span<const TOptionChange> Changes, const TMatch& Match);

// The words a player sees: "Player 1 wins", "Player 2 wins", "Draw", or "Left".
const char* ResultText(TMatchResult Result);

QByteArray EncodeReplay(const TReplay& Replay);

enum class TReplayError : std::uint8_t { None, NotAReplay, NewerFormat, OtherRules, Truncated, Corrupt };

struct TReplayReading {
    TReplayError Error = TReplayError::None;
    std::string Message;              // why it cannot be played, in a few words; empty when it can
    TReplay Replay;
};

// Any bytes: a replay that can be played, or why not. Memory grows only with what the bytes
// really hold, never with a length they claim.
TReplayReading DecodeReplay(const QByteArray& Bytes);
