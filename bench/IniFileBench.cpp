#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "core/platform/IniFile.h"
#include "core/settings/Settings.h"

namespace {

const std::string Section = TSettings::Section;

// The game's keys with their defaults.
using TKey = TSettingRow;
constexpr std::span<const TKey> Keys{SettingRows};

std::string GameSection()
{
    std::string Text = "[" + Section + "]\n";
    for (const TKey& Key : Keys)
        Text += std::string(Key.Name) + "=" + std::to_string(Key.Default) + "\n";
    return Text;
}

// The game's section as the game writes it, after a section of some other program.
std::string TypicalFile()
{
    return "[Other.Program]\nWindowLeft=120\nWindowTop=80\nRecent=C:\\games\\level3.dat\n\n" + GameSection();
}

// A file at the size bound made of short lines of another section, the game's section first or
// last: the most lines a lookup or an edit can have to pass.
std::string LargeFile(bool SectionFirst)
{
    std::string Other = "[Other.Program]\n";
    const std::size_t Room = TIniFile::MaxFileSize - GameSection().size() - Other.size();
    for (int I = 0; Other.size() + 8 < Room; ++I)
        Other += "k" + std::to_string(I % 100000) + "=1\n";
    return SectionFirst ? GameSection() + Other : Other + GameSection();
}

std::string MakeFile(const QTemporaryDir& Dir, const std::string& Text)
{
    const std::string Path = (Dir.path() + "/Frostvel.INI").toStdString();
    std::ofstream(Path, std::ios::binary) << Text;
    return Path;
}

void ReadAll(const TIniFile& Ini)
{
    std::int32_t Sum = 0;
    for (const TKey& Key : Keys)
        Sum += Ini.ReadInteger(Section, Key.Name, 0);
    benchmark::DoNotOptimize(Sum);
}

void BM_ReadSeventeenKeys(benchmark::State& State)
{
    const QTemporaryDir Dir;
    const std::string Path = MakeFile(Dir, TypicalFile());
    for (auto _ : State)
        ReadAll(TIniFile(Path));
}
BENCHMARK(BM_ReadSeventeenKeys);

// The entry point of the fuzz targets: the same reading without the file system.
void BM_ReadSeventeenKeysInMemory(benchmark::State& State)
{
    const std::string Text = TypicalFile();
    for (auto _ : State)
        ReadAll(TIniFile("/nowhere/Frostvel.INI", Text));
}
BENCHMARK(BM_ReadSeventeenKeysInMemory);

// Start-up's read, then the Options dialog's write of all seventeen keys: with one value
// changed the file is replaced atomically, with none nothing is written.
void BM_ReadEditWriteCycle(benchmark::State& State)
{
    const bool Change = State.range(0) != 0;
    const QTemporaryDir Dir;
    const std::string Path = MakeFile(Dir, TypicalFile());
    std::int32_t Speed = 30;
    for (auto _ : State) {
        TIniFile Ini(Path);
        for (const TKey& Key : Keys)
            Ini.WriteInteger(Section, Key.Name, Ini.ReadInteger(Section, Key.Name, 0));
        if (Change)
            Ini.WriteInteger(Section, "GameSpeed", Speed = 90 - Speed);
        Ini.UpdateFile();
    }
}
BENCHMARK(BM_ReadEditWriteCycle)->ArgName("changed")->Arg(0)->Arg(1)->UseRealTime();

// A file at the bound: start-up's read, and a save that changes every key.
void BM_LargeFileRead(benchmark::State& State)
{
    const QTemporaryDir Dir;
    const std::string Path = MakeFile(Dir, LargeFile(State.range(0) != 0));
    for (auto _ : State)
        ReadAll(TIniFile(Path));
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * TIniFile::MaxFileSize));
}
BENCHMARK(BM_LargeFileRead)->ArgName("section_first")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LargeFileSave(benchmark::State& State)
{
    const QTemporaryDir Dir;
    const std::string Path = MakeFile(Dir, LargeFile(State.range(0) != 0));
    std::int32_t Offset = 0;
    for (auto _ : State) {
        TIniFile Ini(Path);
        Offset = 1 - Offset;
        for (const TKey& Key : Keys)
            Ini.WriteInteger(Section, Key.Name, Key.Default + Offset);
        Ini.UpdateFile();
    }
}
BENCHMARK(BM_LargeFileSave)->ArgName("section_first")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sparse file of 100 GB: refused after reading past the bound, whatever its size.
void BM_OversizedFileRefused(benchmark::State& State)
{
    const QTemporaryDir Dir;
    const std::string Path = MakeFile(Dir, GameSection());
    if (truncate(Path.c_str(), std::int64_t{100} << 30) != 0) {
        State.SkipWithError("no sparse file of 100 GB here");
        return;
    }
    // Each refusal says so on standard error: not here, a thousand times over.
    const int Saved = dup(2);
    const int Null = open("/dev/null", O_WRONLY);
    dup2(Null, 2);
    for (auto _ : State)
        ReadAll(TIniFile(Path));
    dup2(Saved, 2);
    close(Null);
    close(Saved);
}
BENCHMARK(BM_OversizedFileRefused)->Unit(benchmark::kMillisecond);

} // namespace
