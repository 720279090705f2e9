// A match played by the bytes: they hold the keys, answer the game's random draws and change
// the options, start new games and change the scale; after every tick the match's invariants
// hold, and every 64 ticks (and at the end) every cell's picture shows its kind's colour.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "MatchInvariants.h"
#include "core/match/MatchUnit.h"
#include "TestSupport.h"

namespace {

class TByteStream {
public:
    TByteStream(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
    bool Done() const { return FAt >= FSize; }
    std::uint8_t Next() { return FAt < FSize ? FData[FAt++] : 0; }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FAt = 0;
};

// The game's random numbers, from the same bytes as everything else.
class TByteRandom : public TRandomSource {
public:
    explicit TByteRandom(TByteStream& Stream) : FStream(Stream) {}
    std::int32_t Next(std::int32_t n) override
    {
        const auto Value = static_cast<std::uint32_t>(FStream.Next()) << 8 | FStream.Next();
        return static_cast<std::int32_t>(Value % static_cast<std::uint32_t>(n));
    }

private:
    TByteStream& FStream;
};

void Check(const TMatch& Match, bool Pictures, int Tick)
{
    const std::string Failure = MatchInvariantFailure(Match, Pictures);
    if (Failure.empty())
        return;
    std::fprintf(stderr, "after tick %d:\n%s", Tick, Failure.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TByteStream Stream(Data, Size);
    TByteRandom Source(Stream);
    // One match for every input, brought back to the state of a new program each time: making
    // its playfields anew would cost more than playing.
    static TMatch Match;
    TRandomGuard Guard(Match.Random, Source);
    TMatchSettings Settings = DefaultMatchSettings();
    Settings.NumSurfaces = Stream.Next();
    Match.MoveSkip = {};
    Match.Apply(Settings);
    Match.NewGame();
    TTickCommands Commands{};
    int Ticks = 0;
    constexpr int MaxTicks = 256;
    while (!Stream.Done() && Ticks < MaxTicks) {
        const std::uint8_t Command = Stream.Next();
        if (Command < 192) {
            // One of the twelve actions changes, and time passes: 1 to 4 ticks.
            const int Key = Command % 12;
            TPlayerCommand& Player = Commands[1 + Key / 6];
            Player.Set(1 + Key % 6, !Player.Holds(1 + Key % 6));
            for (int T = Command / 48; T >= 0 && Ticks < MaxTicks; --T) {
                ++Ticks;
                const TMatchResult Result = Match.Tick(Commands);
                Check(Match, Ticks % 64 == 0, Ticks);
                if (Result != TMatchResult::Running)
                    Match.NewGame();
            }
            continue;
        }
        switch (Command) {
        case 192: Match.NewGame(); break;
        case 193:
            Settings.Sabotage = !Settings.Sabotage;
            Match.Apply(Settings);
            break;
        case 194:
            Settings.MultiColor = !Settings.MultiColor;
            Match.Apply(Settings);
            break;
        case 195:
            Settings.ElevationRate = static_cast<std::int16_t>(1 + Stream.Next());
            Match.Apply(Settings);
            break;
        case 196:
            // Once a change of the window's scale, which the match no longer has: the byte is
            // still taken, so the corpus plays as before.
            Stream.Next();
            break;
        case 197:
            Settings.NumSurfaces = Stream.Next();
            Match.Apply(Settings);
            break;
        case 198: Commands = {}; break;
        case 199:
            // Any byte as a command: bits beyond the six actions are dropped.
            Commands[1 + (Stream.Next() & 1)] = TPlayerCommand::FromBits(Stream.Next());
            break;
        default: {
            // A cursor put anywhere near the views, as an option change cannot but a long game can.
            TSnowScreen& S = *Match.Screens[1 + (Command & 1)];
            S.CursorX = Stream.Next() * 320 / 256;
            S.CursorY = Stream.Next() * 218 / 256;
            break;
        }
        }
    }
    Check(Match, true, Ticks);
    return 0;
}
