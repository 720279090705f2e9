// How strong the computer player is: seeded matches played headless on the match unit at the
// default options, the computer against an idle player, against a player that holds random
// keys, and against itself. Prints one line per opponent: wins, losses and draws of the computer
// (of player 1 against itself) and the mean match length in ticks.
//
//   frostvel_strength [matches per opponent, 200 by default]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "MatchUnit.h"
#include "platform/KeyState.h"
#include "platform/Random.h"

namespace {

enum class TOpponent { Idle, RandomKeys, Itself };

// A match that runs this long is stopped and counted apart.
constexpr int MaxTicks = 200000;
// The random player holds a new choice of keys this often.
constexpr int RandomKeysTicks = 10;

struct TTally {
    int Wins = 0;
    int Losses = 0;
    int Draws = 0;
    int Unfinished = 0;
    double Ticks = 0;
};

// Holds each of Player's six keys with even odds.
void HoldRandomKeys(const TMatch& Match, int Player, std::mt19937_64& Generator, TKeyboardState& State)
{
    for (int Action = ActionUp; Action <= ActionErase; ++Action) {
        const std::uint16_t Code = Match.Keys[Player][Action];
        if (Code < State.size())
            State[Code] = (Generator() & 1) != 0 ? KeyDownBit : 0;
    }
}

TTally Play(TOpponent Opponent, int Matches)
{
    TTally Tally;
    for (int N = 0; N < Matches; ++N) {
        const auto Seed = static_cast<std::uint64_t>(N) + 1;
        RandSeed(Seed);
        TMatch Match;
        Match.ComputerSeed = Seed;
        // The computer takes either side in turn; against itself it plays both.
        const int Computer = N % 2 == 0 ? 1 : 2;
        const int Other = 3 - Computer;
        Match.SetComputerPlayer(Computer, true);
        if (Opponent == TOpponent::Itself)
            Match.SetComputerPlayer(Other, true);
        Match.NewGame();
        std::mt19937_64 Keys(Seed);
        TKeyboardState State{};
        TMatchResult Result = TMatchResult::Running;
        int Ticks = 0;
        while (Result == TMatchResult::Running && Ticks < MaxTicks) {
            if (Opponent == TOpponent::RandomKeys && Ticks % RandomKeysTicks == 0)
                HoldRandomKeys(Match, Other, Keys, State);
            Result = Match.Tick(State);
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
    Tally.Ticks /= Matches;
    return Tally;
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
    std::printf("The computer player, %d seeded matches per opponent at the default options\n\n", Matches);
    std::printf("| Opponent | Wins | Losses | Draws | Unfinished | Mean length (ticks) | Run time (s) |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const TRow& Row : Rows) {
        const auto Start = std::chrono::steady_clock::now();
        const TTally Tally = Play(Row.Opponent, Matches);
        const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Start;
        std::printf("| %s | %d | %d | %d | %d | %.0f | %.1f |\n", Row.Name, Tally.Wins, Tally.Losses, Tally.Draws,
                    Tally.Unfinished, Tally.Ticks, Took.count());
        std::fflush(stdout);
    }
    return 0;
}
