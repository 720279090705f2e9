#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

#include <QTemporaryDir>

#include "platform/IniFile.h"

namespace {

const std::string Section = "Frostvel.Settings";

struct TKey {
    const char* Name;
    std::int32_t Value;
};

const std::array<TKey, 17> Keys{{
    {"GameSpeed", 30}, {"ElevationRate", 80}, {"NumSurfaces", 7}, {"Sabotage", 1}, {"MultiColor", 0},
    {"P1_UP", 68}, {"P1_DOWN", 67}, {"P1_LEFT", 88}, {"P1_RIGHT", 86}, {"P1_DRAW", 65}, {"P1_ERASE", 90},
    {"P2_UP", 38}, {"P2_DOWN", 40}, {"P2_LEFT", 37}, {"P2_RIGHT", 39}, {"P2_DRAW", 16}, {"P2_ERASE", 17},
}};

// The game's section as the game writes it, after a section of some other program.
std::string TypicalFile()
{
    std::string Text = "[Other.Program]\nWindowLeft=120\nWindowTop=80\nRecent=C:\\games\\level3.dat\n\n";
    Text += "[" + Section + "]\n";
    for (const TKey& Key : Keys)
        Text += std::string(Key.Name) + "=" + std::to_string(Key.Value) + "\n";
    return Text;
}

std::string MakeFile(const QTemporaryDir& Dir)
{
    const std::string Path = (Dir.path() + "/Frostvel.INI").toStdString();
    std::ofstream(Path, std::ios::binary) << TypicalFile();
    return Path;
}

void BM_ReadSeventeenKeys(benchmark::State& State)
{
    const QTemporaryDir Dir;
    const std::string Path = MakeFile(Dir);
    for (auto _ : State) {
        const TIniFile Ini(Path);
        std::int32_t Sum = 0;
        for (const TKey& Key : Keys)
            Sum += Ini.ReadInteger(Section, Key.Name, 0);
        benchmark::DoNotOptimize(Sum);
    }
}
BENCHMARK(BM_ReadSeventeenKeys);

// Start-up's read, then the Options dialog's write of all seventeen keys and the atomic replace.
void BM_ReadEditWriteCycle(benchmark::State& State)
{
    const QTemporaryDir Dir;
    const std::string Path = MakeFile(Dir);
    for (auto _ : State) {
        TIniFile Ini(Path);
        for (const TKey& Key : Keys)
            Ini.WriteInteger(Section, Key.Name, Ini.ReadInteger(Section, Key.Name, 0));
        Ini.UpdateFile();
    }
}
BENCHMARK(BM_ReadEditWriteCycle)->UseRealTime();

} // namespace
