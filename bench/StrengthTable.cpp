// How strong the computer player is at each level: seeded matches played headless on the match
// unit against each of the scripted players (ScriptedPlayers.h), against a family of quick tricks
// whose parameters are drawn afresh from the table's seed, and against the levels, at the default
// options and with one option changed at a time; then two Hard computers at high elevation rates.
// Each cell of a table gives the level's wins, losses and draws, the matches still running after
// 200,000 ticks, the mean match length, and the level's wins from the seat of player 1 and of
// player 2. The level takes either side in turn. The matches are shared out over a few processes,
// as the game's random source is one for a process; each match is the same for the same seed.
//
//   frostvel_strength [--matches N, 200] [--processes N, 6] [--only TEXT] [--rows TEXT] [--seed S] [--variants N, 2]
//                     [--levels ENH]
// --only keeps the tables whose name holds TEXT, --rows the opponents whose name holds TEXT,
// --levels the columns of the levels named, --seed gives the seed of a table made before (each
// table prints its own), --variants how many tricks of each kind are drawn.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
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

constexpr TScript Scripts[] = {TScript::Idle, TScript::RandomKeys, TScript::GuidesThenTop, TScript::Eraser,
                               TScript::LidTrick};
constexpr TScript LevelOpponents[] = {TScript::Easy, TScript::Normal, TScript::Hard};
constexpr TTrick::TKind TrickKinds[] = {TTrick::TKind::Lid, TTrick::TKind::Bar, TTrick::TKind::Cut,
                                        TTrick::TKind::Sweep, TTrick::TKind::Camp};
constexpr int Reactions[] = {0, 4, 8};

// A row of a table: a scripted player, or a trick of the family.
struct TOpponent {
    std::string Name;
    bool IsTrick = false;
    TScript Script = TScript::Idle;
    TTrick Trick;
};
constexpr std::int16_t HighRates[] = {1000, 1500, 5000, 32767};

// One cell of a table: a level against an opponent under a condition.
struct TCell {
    TCondition Condition;
    TScript Level;
    TOpponent Opponent;
};

struct TTally {
    int Wins = 0;
    int Losses = 0;
    int Draws = 0;
    int Unfinished = 0;
    double Ticks = 0;   // in all
    int WinsAs1 = 0;    // of the wins, those from the seat of player 1
};

// Plays match N of Cell and counts it from the level's seat.
void Play(const TCell& Cell, std::uint64_t TableSeed, int N, TTally& Tally)
{
    std::uint64_t Mix = TableSeed ^ (static_cast<std::uint64_t>(N) * 0xD1B54A32D192ED03ull);
    const std::uint64_t Seed = SplitMix64(Mix);
    TMatch Match;
    Match.Random.SetSeed(Seed);
    Match.Sabotage = Cell.Condition.Sabotage;
    Match.NumSurfaces = Cell.Condition.NumSurfaces;
    Match.ElevationRate = Cell.Condition.ElevationRate;
    const int Seat = N % 2 == 0 ? 1 : 2;
    std::array<std::unique_ptr<TScriptedPlayer>, 3> Players;
    Players[Seat] = MakeScriptedPlayer(Cell.Level, Seat, Seed);
    Players[3 - Seat] = Cell.Opponent.IsTrick
                            ? MakeTrickPlayer(Cell.Opponent.Trick, 3 - Seat)
                            : MakeScriptedPlayer(Cell.Opponent.Script, 3 - Seat, Seed * 0x9E3779B97F4A7C15ull + 7);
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
    else if ((Result == TMatchResult::Player1Wins) == (Seat == 1)) {
        ++Tally.Wins;
        Tally.WinsAs1 += Seat == 1 ? 1 : 0;
    }
    else
        ++Tally.Losses;
}

// A share of the matches played in a child process, its tallies coming back through a pipe.
struct TChild {
    pid_t Process = -1;
    int Pipe = -1;
};

TChild Start(const std::vector<TCell>& Cells, std::uint64_t TableSeed, int Matches, int Part, int Parts)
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
            Play(Cells[static_cast<std::size_t>(Job / Matches)], TableSeed, static_cast<int>(Job % Matches),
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
        Sums[I].WinsAs1 += Tallies[I].WinsAs1;
    }
    return true;
}

std::string Show(const TTally& Tally, int Matches)
{
    char Text[128];
    std::snprintf(Text, sizeof Text, "%d-%d-%d, %d, %.1fk, %d/%d", Tally.Wins, Tally.Losses, Tally.Draws,
                  Tally.Unfinished, Tally.Ticks / Matches / 1000, Tally.WinsAs1, Tally.Wins - Tally.WinsAs1);
    return Text;
}

} // namespace

int main(int Count, char** Arguments)
{
    int Matches = 200;
    int Parts = 6;
    int Variants = 2;
    std::string Only;
    std::string Rows;
    std::string LevelLetters = "ENH";
    std::uint64_t TableSeed = (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    for (int I = 1; I + 1 < Count; I += 2) {
        const std::string Option = Arguments[I];
        const char* Value = Arguments[I + 1];
        if (Option == "--matches")
            Matches = std::clamp(std::atoi(Value), 1, 100000);
        else if (Option == "--processes")
            Parts = std::clamp(std::atoi(Value), 1, 64);
        else if (Option == "--variants")
            Variants = std::clamp(std::atoi(Value), 0, 20);
        else if (Option == "--only")
            Only = Value;
        else if (Option == "--rows")
            Rows = Value;
        else if (Option == "--levels")
            LevelLetters = Value;
        else if (Option == "--seed")
            TableSeed = std::strtoull(Value, nullptr, 0);
        else {
            std::fprintf(stderr, "unknown option %s\n", Option.c_str());
            return 2;
        }
    }
    std::vector<TScript> Levels;
    for (const auto& [Letter, Level] : {std::pair{'E', TScript::Easy}, {'N', TScript::Normal}, {'H', TScript::Hard}})
        if (LevelLetters.find(Letter) != std::string::npos)
            Levels.push_back(Level);

    std::vector<TOpponent> Opponents;
    for (const TScript Script : Scripts)
        Opponents.push_back({ScriptName(Script), false, Script, {}});
    std::uint64_t Draw = TableSeed;
    for (const TTrick::TKind Kind : TrickKinds)
        for (int Variant = 0; Variant < Variants; ++Variant) {
            const TTrick Drawn = DrawTrick(Kind, 0, Draw);
            for (const int Reaction : Reactions) {
                TTrick Trick = Drawn;
                Trick.ReactionTicks = Reaction;
                Opponents.push_back({TrickName(Trick), true, TScript::Idle, Trick});
            }
        }
    for (const TScript Script : LevelOpponents)
        Opponents.push_back({ScriptName(Script), false, Script, {}});

    std::erase_if(Opponents,
                  [&Rows](const TOpponent& Opponent) { return Opponent.Name.find(Rows) == std::string::npos; });
    std::vector<TCell> Cells;
    std::vector<const char*> Tables;
    for (const TCondition& Condition : Conditions) {
        if (std::string(Condition.Name).find(Only) == std::string::npos)
            continue;
        Tables.push_back(Condition.Name);
        for (const TOpponent& Opponent : Opponents)
            for (const TScript Level : Levels)
                Cells.push_back({Condition, Level, Opponent});
    }
    const char* HighName = "Hard against Hard at high elevation rates, Sabotage on";
    const bool High = std::string(HighName).find(Only) != std::string::npos;
    const std::size_t FirstHigh = Cells.size();
    if (High)
        for (const std::int16_t Rate : HighRates)
            Cells.push_back(
                {{"", true, 7, Rate}, TScript::Hard, {ScriptName(TScript::Hard), false, TScript::Hard, {}}});

    const auto Begin = std::chrono::steady_clock::now();
    std::vector<TChild> Children;
    for (int Part = 0; Part < Parts; ++Part)
        Children.push_back(Start(Cells, TableSeed, Matches, Part, Parts));
    std::vector<TTally> Sums(Cells.size());
    bool Whole = true;
    for (const TChild& Child : Children)
        Whole = Gather(Child, Sums) && Whole;
    if (!Whole) {
        std::printf("a part of the matches could not be played\n");
        return 1;
    }

    std::printf("The computer at each level, %d seeded matches per cell, taking either side in turn; the table's "
                "seed %#llx (--seed to make it again).\n",
                Matches, static_cast<unsigned long long>(TableSeed));
    std::printf("A cell: the level's wins-losses-draws, the matches unfinished after %d ticks, the mean length, "
                "the wins as player 1/as player 2.\n",
                MaxTicks);
    std::size_t Index = 0;
    for (const char* Table : Tables) {
        std::printf("\n%s\n\n| Opponent |", Table);
        for (const TScript Level : Levels)
            std::printf(" %s |", ScriptName(Level));
        std::printf("\n|---|");
        for (std::size_t Level = 0; Level < Levels.size(); ++Level)
            std::printf("---|");
        std::printf("\n");
        for (const TOpponent& Opponent : Opponents) {
            std::printf("| %s |", Opponent.Name.c_str());
            for (std::size_t Level = 0; Level < Levels.size(); ++Level)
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
