#pragma once
// A short table at the end of a benchmark program: the console output as usual, and the
// figures a reader wants side by side (medians when the run has repetitions), printed and,
// when FROSTVEL_BENCH_SUMMARY names a file, appended to it (make bench prints that file last).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TTableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override;

    // The result of one benchmark, by its name and arguments ("BM_Frame/640/436"): real time
    // per iteration in ns, or a counter; negative when the run has no such result.
    double Nanoseconds(const std::string& Name) const;
    double Counter(const std::string& Name, const std::string& Counter) const;

private:
    struct TResult {
        double Nanoseconds = -1;
        std::map<std::string, double> Counters;
        bool FromMedian = false;
    };
    std::map<std::string, TResult> FResults;
};

// Prints the table.
void PrintTable(const std::vector<std::string>& Lines);

// printf into a string.
std::string Format(const char* Pattern, ...) __attribute__((format(printf, 1, 2)));
// Value with Pattern (one double), Scale times, right-aligned in Width; "-" for a missing (negative) value.
std::string Figure(double Value, const char* Pattern, int Width, double Scale = 1);
