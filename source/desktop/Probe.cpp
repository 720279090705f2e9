/*
 * Counts ticks and frames in two atomics and, on SIGUSR1, writes both totals to the log that
 * Install opened. The first frame counted also puts the wall-clock time into a second file.
 * Install has to run before that frame, or its time is not written.
 */
#include "desktop/Probe.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<std::uint64_t> Ticks{0};
std::atomic<std::uint64_t> Frames{0};
int TickLog = -1;
const char* FirstFrameLog = nullptr;

// Async-signal-safe: formats by hand and writes with one pwrite.
char* PutNumber(char* At, std::uint64_t Value)
{
    // A 64-bit value has at most 20 digits. They come out lowest first, so 120 is stored as 0, 2,
    // 1 and copied out backwards.
    char Digits[24];
    int Count = 0;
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
    char Line[64];
    char* End = PutNumber(Line, Ticks.load());
    *End++ = ' ';
    End = PutNumber(End, Frames.load());
    *End++ = '\n';
    if (pwrite(TickLog, Line, static_cast<std::size_t>(End - Line), 0) > 0)
        (void)ftruncate(TickLog, End - Line);
}

} // namespace

namespace Probe {

void Install()
{
    if (const char* Path = std::getenv("FROSTVEL_TICK_LOG")) {
        // The descriptor is set before the handler is installed, so WriteCounts does not run with
        // -1.
        TickLog = open(Path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (TickLog >= 0)
            std::signal(SIGUSR1, WriteCounts);
    }
    FirstFrameLog = std::getenv("FROSTVEL_FIRST_FRAME_LOG");
}

void CountTick() { Ticks.fetch_add(1, std::memory_order_relaxed); }

void CountFrame()
{
    // fetch_add returns the count before the addition, so exactly one call sees 0.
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
