/*
 * Collects benchmark results while the usual console output is printed, and turns them into lines
 * of text. ReportRuns fills a map keyed by benchmark name and the lookups read it, so they have
 * figures only once the runs are reported. A missing result is -1, which Figure shows as a dash.
 * Finished lines go to standard output and, on request, are appended to a summary file.
 */
#include "BenchTable.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void TTableReporter::ReportRuns(const std::vector<Run>& Runs)
{
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& Result : Runs) {
        const bool Median = Result.run_type == Run::RT_Aggregate && Result.aggregate_name == "median";
        // Other aggregates, such as the mean and standard deviation, carry the same run name and
        // would overwrite the figure kept.
        if (Result.run_type == Run::RT_Aggregate && !Median)
            continue;
        std::string Name = Result.run_name.function_name;
        if (!Result.run_name.args.empty())
            Name += "/" + Result.run_name.args;
        TResult& Kept = FResults[Name];
        // A median wins over the single repetitions it sums up.
        if (Kept.FromMedian && !Median)
            continue;
        Kept.FromMedian = Median;
        // The adjusted time is in the run's own unit: 2.5 in microseconds becomes 2.5 / 1e6 * 1e9
        // = 2500 ns.
        Kept.Nanoseconds = Result.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(Result.time_unit) * 1e9;
        for (const auto& [Key, Value] : Result.counters)
            Kept.Counters[Key] = Value.value;
    }
}

double TTableReporter::Nanoseconds(const std::string& Name) const
{
    const auto Found = FResults.find(Name);
    return Found == FResults.end() ? -1 : Found->second.Nanoseconds;
}

double TTableReporter::Counter(const std::string& Name, const std::string& Key) const
{
    const auto Found = FResults.find(Name);
    if (Found == FResults.end())
        return -1;
    const auto Value = Found->second.Counters.find(Key);
    return Value == Found->second.Counters.end() ? -1 : Value->second;
}

void PrintTable(const std::vector<std::string>& Lines)
{
    std::string Text;
    for (const std::string& Line : Lines)
        Text += Line + "\n";
    std::fputs(("\n" + Text).c_str(), stdout);
    if (const char* Summary = std::getenv("FROSTVEL_BENCH_SUMMARY")) {
        if (std::FILE* File = std::fopen(Summary, "a")) {
            std::fputs((Text + "\n").c_str(), File);
            std::fclose(File);
        }
    }
}

std::string Format(const char* Pattern, ...)
{
    char Buffer[512];
    va_list Arguments;
    va_start(Arguments, Pattern);
    std::vsnprintf(Buffer, sizeof Buffer, Pattern, Arguments);
    va_end(Arguments);
    return Buffer;
}

std::string Figure(double Value, const char* Pattern, int Width, double Scale)
{
    char Buffer[64];
    // The sign is tested before scaling; 2500 with "%.1f" and Scale 0.001 becomes 2.5, padded to
    // Width.
    if (Value < 0)
        std::snprintf(Buffer, sizeof Buffer, "%*s", Width, "-");
    else
        std::snprintf(Buffer, sizeof Buffer, "%*s", Width, Format(Pattern, Value * Scale).c_str());
    return Buffer;
}
