/*
 * Keeps tick and frame counters in atomics and lets another process read them by signal while the
 * program runs. Install opens the logs named in the environment and sets the handlers; after that
 * the counting calls only update memory, apart from the first frame's log, and the handlers write
 * the files. With no variables set, counting goes on but nothing is written.
 */
#include "Probe.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

std::atomic<std::uint64_t> Ticks{0};
std::atomic<std::uint64_t> Frames{0};
std::atomic<std::uint64_t> WorstTick{0};
std::atomic<std::uint64_t> WorstTickCpu{0};
int TickLog = -1;
int TickTimesLog = -1;
const char* FirstFrameLog = nullptr;
constexpr std::uint64_t MaxTickTimes = 1 << 20;
std::unique_ptr<std::int64_t[]> TickTimes;

// Async-signal-safe: formats by hand.
char* PutNumber(char* At, std::uint64_t Value)
{
    char Digits[24];
    int Count = 0;
    // Runs at least once so that 0 gives a digit. Digits come out lowest first: 305 is stored as
    // 5, 0, 3 and copied backwards.
    do {
        Digits[Count++] = static_cast<char>('0' + Value % 10);
        Value /= 10;
    } while (Value != 0);
    while (Count > 0)
        *At++ = Digits[--Count];
    return At;
}

void WriteCounts(int)
{
    // Four numbers of at most 20 digits, each with a separator, take 84 bytes.
    char Line[96];
    char* End = PutNumber(Line, Ticks.load());
    *End++ = ' ';
    End = PutNumber(End, Frames.load());
    *End++ = ' ';
    // Reading also resets the worst tick, so each signal starts a new interval; ticks and frames
    // stay running totals.
    End = PutNumber(End, WorstTick.exchange(0));
    *End++ = ' ';
    End = PutNumber(End, WorstTickCpu.exchange(0));
    *End++ = '\n';
    // Overwrites from offset 0, then cuts off what a longer earlier line left behind.
    if (pwrite(TickLog, Line, static_cast<std::size_t>(End - Line), 0) > 0)
        (void)ftruncate(TickLog, End - Line);
}

void WriteTickTimes(int)
{
    const std::uint64_t Count = std::min(Ticks.load(), MaxTickTimes);
    char Block[4096];
    char* End = Block;
    off_t At = 0;
    for (std::uint64_t I = 0; I < Count; ++I) {
        End = PutNumber(End, static_cast<std::uint64_t>(TickTimes[I]));
        *End++ = '\n';
        // A number and its newline add at most 21 bytes to the 4000 allowed here, so the block
        // cannot overflow.
        if (End - Block > 4000 || I + 1 == Count) {
            if (pwrite(TickTimesLog, Block, static_cast<std::size_t>(End - Block), At) < 0)
                return;
            At += End - Block;
            End = Block;
        }
    }
    (void)ftruncate(TickTimesLog, At);
}

std::int64_t SteadyNow()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<std::int64_t>(Now.tv_sec) * 1000000000LL + Now.tv_nsec;
}

} // namespace

namespace Probe {

void Install()
{
    if (const char* Path = std::getenv("FROSTVEL_TICK_LOG")) {
        TickLog = open(Path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (TickLog >= 0)
            std::signal(SIGUSR1, WriteCounts);
    }
    if (const char* Path = std::getenv("FROSTVEL_TICK_TIMES")) {
        TickTimesLog = open(Path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (TickTimesLog >= 0) {
            // Allocated before the handler is set, because the handler reads it and must not
            // allocate.
            TickTimes = std::make_unique<std::int64_t[]>(MaxTickTimes);
            std::signal(SIGUSR2, WriteTickTimes);
        }
    }
    FirstFrameLog = std::getenv("FROSTVEL_FIRST_FRAME_LOG");
}

void CountTick()
{
    const std::uint64_t Index = Ticks.load(std::memory_order_relaxed);
    if (TickTimes && Index < MaxTickTimes)
        TickTimes[Index] = SteadyNow();
    // Published after the time is stored, so a handler never counts an entry not yet written. The
    // separate load and store need a single counting thread.
    Ticks.store(Index + 1, std::memory_order_release);
}

namespace {

long long Now(clockid_t Clock)
{
    timespec Time{};
    clock_gettime(Clock, &Time);
    return static_cast<long long>(Time.tv_sec) * 1000000000LL + Time.tv_nsec;
}

void KeepWorst(std::atomic<std::uint64_t>& Worst, long long Nanoseconds)
{
    const auto Taken = static_cast<std::uint64_t>(Nanoseconds > 0 ? Nanoseconds : 0);
    std::uint64_t Was = Worst.load(std::memory_order_relaxed);
    // A failed exchange reloads Was, so the loop ends once the stored worst is no smaller.
    while (Taken > Was && !Worst.compare_exchange_weak(Was, Taken, std::memory_order_relaxed)) {
    }
}

} // namespace

TTickTime StartTick()
{
    return {Now(CLOCK_MONOTONIC), Now(CLOCK_THREAD_CPUTIME_ID)};
}

void StopTick(const TTickTime& Start)
{
    KeepWorst(WorstTick, Now(CLOCK_MONOTONIC) - Start.Wall);
    KeepWorst(WorstTickCpu, Now(CLOCK_THREAD_CPUTIME_ID) - Start.Cpu);
}

void CountFrame()
{
    if (Frames.fetch_add(1, std::memory_order_relaxed) == 0 && FirstFrameLog != nullptr) {
        timespec Now{};
        clock_gettime(CLOCK_REALTIME, &Now);
        if (std::FILE* File = std::fopen(FirstFrameLog, "w")) {
            std::fprintf(File, "%lld\n", static_cast<long long>(Now.tv_sec) * 1000000000LL + Now.tv_nsec);
            std::fclose(File);
        }
    }
}

} // namespace Probe
