// How strong the computer player is: seeded matches played headless on the match unit at the
// default options, the computer against an idle player, against a player that holds random
// keys, and against itself. Prints one line per opponent: wins, losses and draws of the computer
// (of player 1 against itself) and the mean match length in ticks. The matches are shared out
// over a few processes of their own, as the game's random source is one for a process.
//
//   frostvel_strength [matches per opponent, 200 by default]

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

#include "core/ComputerPlayer.h"
#include "core/MatchUnit.h"
#include "core/Random.h"

namespace {

enum class TOpponent { Idle, RandomKeys, Itself };

// A match that runs this long is stopped and counted apart.
constexpr int MaxTicks = 200000;
// The random player holds a new choice of keys this often.
constexpr int RandomKeysTicks = 10;

// Processes per opponent.
constexpr int Parts = 4;

struct TTally {
    int Wins = 0;
    int Losses = 0;
    int Draws = 0;
    int Unfinished = 0;
    double Ticks = 0;   // in all
};

// Holds each of Player's six actions with even odds.
void HoldRandomKeys(int Player, std::mt19937_64& Generator, TTickCommands& State)
{
    for (int Action = ActionUp; Action <= ActionErase; ++Action)
        State[Player].Set(Action, (Generator() & 1) != 0);
}

// Plays the matches Part, Part + Parts, ... of Matches.
TTally Play(TOpponent Opponent, int Matches, int Part)
{
    TTally Tally;
    for (int N = Part; N < Matches; N += Parts) {
        const auto Seed = static_cast<std::uint64_t>(N) + 1;
        RandSeed(Seed);
        TMatch Match;
        TComputerSides Computers;
        Computers.Seed = Seed;
        // The computer takes either side in turn; against itself it plays both.
        const int Computer = N % 2 == 0 ? 1 : 2;
        const int Other = 3 - Computer;
        Computers.Set(Computer, true);
        if (Opponent == TOpponent::Itself)
            Computers.Set(Other, true);
        Match.NewGame();
        Computers.NewMatch();
        std::mt19937_64 Keys(Seed);
        TTickCommands State{};
        TMatchResult Result = TMatchResult::Running;
        int Ticks = 0;
        while (Result == TMatchResult::Running && Ticks < MaxTicks) {
            if (Opponent == TOpponent::RandomKeys && Ticks % RandomKeysTicks == 0)
                HoldRandomKeys(Other, Keys, State);
            TTickCommands Commands = State;
            Computers.Decide(Match, Commands);
            Result = Match.Tick(Commands);
            ++Ticks;
        }
        Tally.Ticks += Ticks;
        const int Seat = Opponent == TOpponent::Itself ? 1 : Computer;
        if (Result == TMatchResult::Running)
            ++Tally.Unfinished;
        else if (Result == TMatchResult::Draw)
            ++Tally.Draws;
        else if ((Result == TMatchResult::Player1Wins) == (Seat == 1))
            ++Tally.Wins;
        else
            ++Tally.Losses;
    }
    return Tally;
}

// A part played in a child process, its tally coming back through a pipe.
struct TChild {
    pid_t Process = -1;
    int Pipe = -1;
};

TChild Start(TOpponent Opponent, int Matches, int Part)
{
    int Ends[2];
    if (pipe(Ends) != 0)
        return {};
    const pid_t Process = fork();
    if (Process == 0) {
        close(Ends[0]);
        const TTally Tally = Play(Opponent, Matches, Part);
        const bool Written = write(Ends[1], &Tally, sizeof Tally) == static_cast<ssize_t>(sizeof Tally);
        _exit(Written ? 0 : 1);
    }
    close(Ends[1]);
    if (Process < 0) {
        close(Ends[0]);
        return {};
    }
    return {Process, Ends[0]};
}

// Adds the child's tally; false when it brought none.
bool Gather(const TChild& Child, TTally& Sum)
{
    TTally Tally;
    bool Read = false;
    if (Child.Pipe >= 0) {
        Read = read(Child.Pipe, &Tally, sizeof Tally) == static_cast<ssize_t>(sizeof Tally);
        close(Child.Pipe);
    }
    if (Child.Process > 0)
        waitpid(Child.Process, nullptr, 0);
    if (!Read)
        return false;
    Sum.Wins += Tally.Wins;
    Sum.Losses += Tally.Losses;
    Sum.Draws += Tally.Draws;
    Sum.Unfinished += Tally.Unfinished;
    Sum.Ticks += Tally.Ticks;
    return true;
}

} // namespace

int main(int Count, char** Arguments)
{
    const int Matches = Count > 1 ? std::max(1, std::atoi(Arguments[1])) : 200;
    struct TRow {
        const char* Name;
        TOpponent Opponent;
    };
    const TRow Rows[] = {
        {"idle player", TOpponent::Idle},
        {"random keys", TOpponent::RandomKeys},
        {"itself (as player 1)", TOpponent::Itself},
    };
    const auto Start = std::chrono::steady_clock::now();
    std::vector<std::array<TChild, Parts>> Children;
    for (const TRow& Row : Rows) {
        Children.emplace_back();
        for (int Part = 0; Part < Parts; ++Part)
            Children.back()[static_cast<std::size_t>(Part)] = ::Start(Row.Opponent, Matches, Part);
    }
    std::printf("The computer player, %d seeded matches per opponent at the default options\n\n", Matches);
    std::printf("| Opponent | Wins | Losses | Draws | Unfinished | Mean length (ticks) |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    int Status = 0;
    for (std::size_t I = 0; I < std::size(Rows); ++I) {
        TTally Sum;
        bool Whole = true;
        for (const TChild& Child : Children[I])
            Whole = Gather(Child, Sum) && Whole;
        if (!Whole) {
            std::printf("| %s | a part of the matches could not be played |\n", Rows[I].Name);
            Status = 1;
            continue;
        }
        std::printf("| %s | %d | %d | %d | %d | %.0f |\n", Rows[I].Name, Sum.Wins, Sum.Losses, Sum.Draws,
                    Sum.Unfinished, Sum.Ticks / Matches);
    }
    const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Start;
    std::printf("\n(%d matches in %.1f s, on %d processes)\n", 3 * Matches, Took.count(), 3 * Parts);
    return Status;
}
