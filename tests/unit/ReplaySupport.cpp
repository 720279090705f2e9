#include "ReplaySupport.h"

#include <memory>
#include <random>

#include "core/computer/ComputerPlayer.h"
#include "core/replay/MatchRecording.h"
#include "core/platform/Random.h"

std::vector<TTickCommands> ScriptedCommands(std::uint64_t Seed, int Ticks)
{
    std::mt19937_64 Generator(Seed);
    std::vector<TTickCommands> Script(static_cast<std::size_t>(Ticks));
    TTickCommands Held{};
    for (TTickCommands& Tick : Script) {
        for (int I = 1; I <= 2; ++I)
            if (Generator() % 6 == 0) {
                // Moves often, the pen now and then, so that snow still finds the funnel.
                const std::uint64_t Draw = Generator();
                Held[I] = TPlayerCommand::FromBits(static_cast<std::uint8_t>(Draw & 0x0F));
                Held[I].Set(ActionDraw, Draw % 7 == 0);
                Held[I].Set(ActionErase, Draw % 5 == 0);
            }
        Tick = Held;
    }
    return Script;
}

TReplay RecordScriptedMatch(const TScriptedMatch& Script)
{
    auto Match = std::make_unique<TMatch>();
    Match->Random.SetSeed(Script.Seed);
    Script.Setup(*Match);
    TComputerSides Computers;
    Computers.Seed = Script.Seed;
    Computers.Set(1, Script.ComputerBoth);
    Computers.Set(2, Script.ComputerBoth);
    const TRandomState Before = Match->Random.State();
    Match->NewGame();
    const std::uint64_t ComputerSeed = ComputerSeedOf(*Match);
    Computers.NewMatch(ComputerSeed);
    TMatchRecording Recording;
    Recording.Start(*Match, 30, Before, ComputerSeed);
    const std::vector<TTickCommands> Commands = ScriptedCommands(Script.Seed, static_cast<int>(Script.MaxTicks));
    for (std::uint32_t T = 0; T < Script.MaxTicks && Recording.Recording(); ++T) {
        Script.Between(*Match, T);
        TTickCommands Tick = Commands[T];
        Computers.Decide(*Match, Tick);
        Recording.Tick(*Match, Tick);
        Recording.Ticked(*Match, Match->Tick(Tick));
    }
    Recording.Leave(*Match);
    return Recording.Replay();
}
