#include "ReplaySupport.h"

#include <memory>
#include <random>

#include "core/computer/ComputerPlayer.h"
#include "core/match/MatchLoop.h"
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
    TMatchLoop Loop(*Match);
    Loop.Watch(Recording);
    const std::vector<TTickCommands> Commands = ScriptedCommands(Script.Seed, static_cast<int>(Script.MaxTicks));
    // A tick the match stands paused takes no command of the script: it plays on where it stopped.
    // T counts the inputs, paused ones too; a script that never resumes ends at twice MaxTicks.
    for (std::uint32_t T = 0, Taken = 0; Taken < Script.MaxTicks && T < 2 * Script.MaxTicks && Recording.Recording(); ++T) {
        TTickInput Input;
        Script.Between(Input, *Match, T);
        Input.Commands = Commands[Taken];
        if (Loop.Paused() == Input.TogglePause)
            Computers.Decide(*Match, Input.Commands);
        if (Loop.Run(Input))
            ++Taken;
    }
    Recording.Leave(*Match);
    return Recording.Replay();
}
