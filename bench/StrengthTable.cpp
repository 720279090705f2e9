// How strong the computer player is at each level: seeded matches played headless on the match
// unit against each of the scripted players (ScriptedPlayers.h) and against the levels, at the
// default options and with one option changed at a time; then two Hard computers at high
// elevation rates. Each cell of a table gives the level's wins, losses and draws, the matches
// still running after 200,000 ticks, and the mean match length. The level takes either side in
// turn. The matches are shared out over a few processes, as the game's random source is one for
// a process.
//
//   frostvel_strength [matches per cell, 200] [processes, 6] [only the tables whose name holds this]

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ScriptedPlayers.h"
#include "core/match/MatchUnit.h"
#include "core/platform/Random.h"

namespace {

// A match that runs this long is stopped and counted apart.
constexpr int MaxTicks = 200000;

struct TCondition {
    const char* Name;
    bool Sabotage;
    std::uint8_t NumSurfaces;
    std::int16_t ElevationRate;
};

constexpr TCondition Conditions[] = {
    {"the default options (Sabotage on, 7 surfaces, elevation rate 80)", true, 7, 80},
    {"Sabotage off", false, 7, 80},
    {"no surfaces", true, 0, 80},
    {"40 surfaces", true, 40, 80},
    {"elevation rate 20", true, 7, 20},
    {"elevation rate 400", true, 7, 400},
};

constexpr TScript Levels[] = {TScript::Easy, TScript::Normal, TScript::Hard};
constexpr TScript Opponents[] = {TScript::Idle,   TScript::RandomKeys, TScript::GuidesThenTop, TScript::Eraser,
                                 TScript::LidTrick, TScript::Easy,     TScript::Normal,        TScript::Hard};
constexpr std::int16_t HighRates[] = {1000, 1500, 5000, 32767};

// One cell of a table: a level against an opponent under a condition.
struct TCell {
    TCondition Condition;
    TScript Level;
    TScript Opponent;
};

struct TTally {
    int Wins = 0;
    int Losses = 0;
    int Draws = 0;
    int Unfinished = 0;
    double Ticks = 0;   // in all
};

// Plays match N of Cell and counts it from the level's seat.
void Play(const TCell& Cell, int N, TTally& Tally)
{
    const auto Seed = static_cast<std::uint64_t>(N) + 1;
    TMatch Match;
    Match.Random.SetSeed(Seed);
    Match.Sabotage = Cell.Condition.Sabotage;
    Match.NumSurfaces = Cell.Condition.NumSurfaces;
    Match.ElevationRate = Cell.Condition.ElevationRate;
    const int Seat = N % 2 == 0 ? 1 : 2;
    std::array<std::unique_ptr<TScriptedPlayer>, 3> Players;
    Players[Seat] = MakeScriptedPlayer(Cell.Level, Seat, Seed);
    Players[3 - Seat] = MakeScriptedPlayer(Cell.Opponent, 3 - Seat, Seed * 0x9E3779B97F4A7C15ull + 7);
    Match.NewGame();
    TMatchResult Result = TMatchResult::Running;
    int Ticks = 0;
    while (Result == TMatchResult::Running && Ticks < MaxTicks) {
        TTickCommands Commands{};
        for (int I = 1; I <= 2; ++I)
            Commands[I] = Players[I]->Decide(Match);
        Result = Match.Tick(Commands);
        ++Ticks;
    }
    Tally.Ticks += Ticks;
    if (Result == TMatchResult::Running)
        ++Tally.Unfinished;
    else if (Result == TMatchResult::Draw)
        ++Tally.Draws;
    else if ((Result == TMatchResult::Player1Wins) == (Seat == 1))
        ++Tally.Wins;
    else
        ++Tally.Losses;
}

// A share of the matches played in a child process, its tallies coming back through a pipe.
struct TChild {
    pid_t Process = -1;
    int Pipe = -1;
};

TChild Start(const std::vector<TCell>& Cells, int Matches, int Part, int Parts)
{
    int Ends[2];
    if (pipe(Ends) != 0)
        return {};
    const pid_t Process = fork();
    if (Process == 0) {
        close(Ends[0]);
        std::vector<TTally> Tallies(Cells.size());
        const long Jobs = static_cast<long>(Cells.size()) * Matches;
        for (long Job = Part; Job < Jobs; Job += Parts)
            Play(Cells[static_cast<std::size_t>(Job / Matches)], static_cast<int>(Job % Matches),
                 Tallies[static_cast<std::size_t>(Job / Matches)]);
        const auto* Bytes = reinterpret_cast<const char*>(Tallies.data());
        std::size_t Left = Tallies.size() * sizeof(TTally);
        while (Left > 0) {
            const ssize_t Written = write(Ends[1], Bytes, Left);
            if (Written <= 0)
                _exit(1);
            Bytes += Written;
            Left -= static_cast<std::size_t>(Written);
        }
        _exit(0);
    }
    close(Ends[1]);
    if (Process < 0) {
        close(Ends[0]);
        return {};
    }
    return {Process, Ends[0]};
}

// Adds the child's tallies; false when it brought none.
bool Gather(const TChild& Child, std::vector<TTally>& Sums)
{
    std::vector<TTally> Tallies(Sums.size());
    auto* Bytes = reinterpret_cast<char*>(Tallies.data());
    std::size_t Left = Tallies.size() * sizeof(TTally);
    if (Child.Pipe >= 0) {
        while (Left > 0) {
            const ssize_t Read = read(Child.Pipe, Bytes, Left);
            if (Read <= 0)
                break;
            Bytes += Read;
            Left -= static_cast<std::size_t>(Read);
        }
        close(Child.Pipe);
    }
    int Status = 0;
    if (Child.Process > 0)
        waitpid(Child.Process, &Status, 0);
    if (Left > 0 || Child.Pipe < 0)
        return false;
    for (std::size_t I = 0; I < Sums.size(); ++I) {
        Sums[I].Wins += Tallies[I].Wins;
        Sums[I].Losses += Tallies[I].Losses;
        Sums[I].Draws += Tallies[I].Draws;
        Sums[I].Unfinished += Tallies[I].Unfinished;
        Sums[I].Ticks += Tallies[I].Ticks;
    }
    return true;
}

std::string Show(const TTally& Tally, int Matches)
{
    char Text[96];
    std::snprintf(Text, sizeof Text, "%d-%d-%d, %d, %.1fk", Tally.Wins, Tally.Losses, Tally.Draws, Tally.Unfinished,
                  Tally.Ticks / Matches / 1000);
    return Text;
}

} // namespace

int main(int Count, char** Arguments)
{
    const int Matches = Count > 1 ? std::max(1, std::atoi(Arguments[1])) : 200;
    const int Parts = Count > 2 ? std::clamp(std::atoi(Arguments[2]), 1, 64) : 6;
    const char* Only = Count > 3 ? Arguments[3] : "";

    std::vector<TCell> Cells;
    std::vector<const char*> Tables;
    for (const TCondition& Condition : Conditions) {
        if (std::strstr(Condition.Name, Only) == nullptr)
            continue;
        Tables.push_back(Condition.Name);
        for (const TScript Opponent : Opponents)
            for (const TScript Level : Levels)
                Cells.push_back({Condition, Level, Opponent});
    }
    const char* HighName = "Hard against Hard at high elevation rates, Sabotage on";
    const bool High = std::strstr(HighName, Only) != nullptr;
    const std::size_t FirstHigh = Cells.size();
    if (High)
        for (const std::int16_t Rate : HighRates)
            Cells.push_back({{"", true, 7, Rate}, TScript::Hard, TScript::Hard});

    const auto Begin = std::chrono::steady_clock::now();
    std::vector<TChild> Children;
    for (int Part = 0; Part < Parts; ++Part)
        Children.push_back(Start(Cells, Matches, Part, Parts));
    std::vector<TTally> Sums(Cells.size());
    bool Whole = true;
    for (const TChild& Child : Children)
        Whole = Gather(Child, Sums) && Whole;
    if (!Whole) {
        std::printf("a part of the matches could not be played\n");
        return 1;
    }

    std::printf("The computer at each level, %d seeded matches per cell, taking either side in turn.\n", Matches);
    std::printf("A cell: the level's wins-losses-draws, the matches unfinished after %d ticks, the mean length.\n",
                MaxTicks);
    std::size_t Index = 0;
    for (const char* Table : Tables) {
        std::printf("\n%s\n\n| Opponent | Easy | Normal | Hard |\n|---|---|---|---|\n", Table);
        for (const TScript Opponent : Opponents) {
            std::printf("| %s |", ScriptName(Opponent));
            for (std::size_t Level = 0; Level < std::size(Levels); ++Level)
                std::printf(" %s |", Show(Sums[Index++], Matches).c_str());
            std::printf("\n");
        }
    }
    if (High) {
        std::printf("\n%s (the seat of player 1 in odd matches, player 2 in even ones)\n\n", HighName);
        std::printf("| Elevation rate | Hard |\n|---:|---|\n");
        for (std::size_t I = 0; I < std::size(HighRates); ++I)
            std::printf("| %d | %s |\n", HighRates[I], Show(Sums[FirstHigh + I], Matches).c_str());
    }
    const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Begin;
    std::printf("\n(%zu matches in %.0f s, on %d processes)\n", Cells.size() * static_cast<std::size_t>(Matches),
                Took.count(), Parts);
    return 0;
}
