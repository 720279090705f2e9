// Long seeded snowfall over varied scenery, hashed tick by tick, against a table recorded from
// the plain step the snowfall started as. Everything a step decides goes into the hash: the
// cells, the settled colours, the flake list in its order, the counters, the picture and the
// random generator's state, so a faster step that visits flakes in another order, draws a number
// more or less or in another place, or paints one cell differently fails here. A rule change
// that is meant to change matches records the table again (the test prints the new values).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "core/platform/Random.h"
#include "core/match/SnowScreenUnit.h"

namespace {

enum class TScenery {
    Match,    // walls, the ledge with its funnel, random lines; flakes drop into the top row
    Slopes,   // lines, ground, ice and settled snow all over the world, stray settled colours
    Dense     // like Slopes, and hundreds of flakes a tick at random cells: the list fills up
};

struct TScenario {
    const char* Name;
    std::uint64_t Seed;
    TScenery Scenery;
    bool InstalledSource;      // a seeded source answers the draws instead of the built-in generator
    std::uint8_t Scale;
    int Ticks;
    int FlakesPerTick;
    std::uint8_t Elevation;    // at the start
    int RaiseEvery;            // ticks between raises of the view, up to 199; 0 for never
    int WholeStateEvery;       // ticks between hashes of the grids and the picture
    std::uint64_t Golden[4];   // the hash after each quarter of the ticks
};

const TScenario Scenarios[] = {
    {"a match at scale 2", 11, TScenery::Match, false, 2, 1600, 1, 0, 40, 1,
     {0x4C209764F90F2C7Dull, 0xB86CE7FBE729321Bull, 0x90B0FC81B9D8159Dull, 0x8F4EC3422F3613D8ull}},
    {"a match with an installed source at scale 3", 12, TScenery::Match, true, 3, 1200, 3, 0, 25, 5,
     {0x96FD59882BA59B26ull, 0x259C9ECA8CB7864Dull, 0x18ACC718DDBE4BACull, 0x8727CD8054C70963ull}},
    {"slopes at scale 4", 13, TScenery::Slopes, false, 4, 700, 6, 150, 10, 7,
     {0x4531169084D9E813ull, 0xD40C4AE882FB07D9ull, 0x1DC3DDBBED9C8D09ull, 0x82C7BD163E408739ull}},
    {"slopes with an installed source at scale 9", 14, TScenery::Slopes, true, 9, 500, 12, 190, 60, 3,
     {0x2F3FAA9C66A8E6D6ull, 0xF7A749EF9A7437FCull, 0x55FE03F7F4810BB0ull, 0xE5E9C83E5FB89136ull}},
    {"a full list at scale 9", 15, TScenery::Dense, false, 9, 60, 4000, 199, 0, 13,
     {0x20A59D6EC315677Aull, 0x40F2B27B3925A099ull, 0xAA5EE2A130ABEBDEull, 0xDA6291118765BBD0ull}},
    {"a full list at scale 1, the view sinking", 16, TScenery::Dense, false, 1, 80, 3000, 120, 2, 11,
     {0x659997F994AD6AD7ull, 0x8A0045F96D1F957Eull, 0x0F33321417894C99ull, 0x79D4515D7D3DE121ull}},
};

class THash {
public:
    void Add(std::uint64_t Word)
    {
        Value = (Value ^ Word) * 0x9E3779B97F4A7C15ull;
        Value ^= Value >> 29;
    }
    void AddBytes(const void* Data, std::size_t Size)
    {
        const auto* Bytes = static_cast<const unsigned char*>(Data);
        std::size_t I = 0;
        for (; I + 8 <= Size; I += 8) {
            std::uint64_t Word = 0;
            std::memcpy(&Word, Bytes + I, 8);
            Add(Word);
        }
        std::uint64_t Tail = Size;
        for (; I < Size; ++I)
            Tail = (Tail << 8) | Bytes[I];
        Add(Tail);
    }
    std::uint64_t Value = 0x243F6A8885A308D3ull;
};

// The test's own choices (where lines go, which cells are erased), apart from the game's draws.
class TChoices {
public:
    explicit TChoices(std::uint64_t Seed) : Engine(Seed) {}
    int Below(int N) { return static_cast<int>(Engine() % static_cast<std::uint64_t>(N)); }
    bool OneIn(int N) { return Below(N) == 0; }

private:
    std::mt19937_64 Engine;
};

void DrawScenery(TSnowScreen& Screen, TScenery Scenery, TChoices& Choose)
{
    using enum TPixelType;
    const int Last = TSnowScreen::GridHeight - 1;
    Screen.DrawLine({0, 0}, {0, Last}, ground);
    Screen.DrawLine({159, 0}, {159, Last}, ground);
    if (Scenery == TScenery::Match) {
        Screen.DrawLine({0, 199}, {78, 199}, ground);
        Screen.DrawLine({0, 200}, {79, 200}, ground);
        Screen.DrawLine({83, 199}, {159, 199}, ground);
        Screen.DrawLine({82, 200}, {159, 200}, ground);
        for (int N = 7 + Choose.Below(14); N > 0; --N)
            Screen.DrawLine({Choose.Below(159), 30 + Choose.Below(167)}, {Choose.Below(159), 30 + Choose.Below(167)},
                            surface);
        return;
    }
    for (int N = 0; N < 60; ++N) {
        const TPoint From{Choose.Below(160), Choose.Below(418)};
        const TPoint To{From.X + Choose.Below(41) - 20, From.Y + Choose.Below(21) - 10};
        Screen.DrawLine(From, To, N % 5 == 0 ? ground : surface);
    }
    for (int N = 0; N < 400; ++N) {
        const auto X = static_cast<std::int16_t>(Choose.Below(160));
        const auto Y = static_cast<std::int16_t>(Choose.Below(418));
        const auto Color = static_cast<std::uint8_t>(1 + Choose.Below(255));
        switch (Choose.Below(4)) {
        case 0: Screen.SetPixel(X, Y, ice, 0); break;
        case 1: Screen.SettledColor[X][Y] = Color; break;   // a colour left on a cell that is not snow
        default:
            Screen.SetPixel(X, Y, snow, Color);
            Screen.SettledColor[X][Y] = Color;
        }
    }
}

// A full list: a band of settled snow in rows 8 to 10, a flake under each of its cells, added
// last so that the step moves them first and their moves release the band into the full list,
// and the others in distinct cells below, the even rows first, so that most of them fall.
void FillTheList(TSnowScreen& Screen, TChoices& Choose)
{
    const auto Color = [&Choose] { return static_cast<std::uint8_t>(1 + Choose.Below(255)); };
    std::vector<int> Cells[2];
    for (int X = 1; X <= 158; ++X)
        for (int Y = 12; Y < TSnowScreen::GridHeight; ++Y)
            Cells[Y % 2].push_back(X * TSnowScreen::GridHeight + Y);
    std::vector<int> Order;
    for (auto& Group : Cells) {
        for (std::size_t I = Group.size(); I > 1; --I)
            std::swap(Group[I - 1], Group[static_cast<std::size_t>(Choose.Below(static_cast<int>(I)))]);
        Order.insert(Order.end(), Group.begin(), Group.end());
    }
    Order.resize(TSnowScreen::MaxFlakes - 158);
    for (std::size_t I = Order.size(); I > 1; --I)
        std::swap(Order[I - 1], Order[static_cast<std::size_t>(Choose.Below(static_cast<int>(I)))]);
    for (const int Cell : Order)
        Screen.AddFlake({Cell / TSnowScreen::GridHeight, Cell % TSnowScreen::GridHeight}, Color());
    for (int X = 1; X <= 158; ++X) {
        for (int Y = 8; Y <= 10; ++Y) {
            const std::uint8_t Settled = Color();
            Screen.SetPixel(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y), TPixelType::snow, Settled);
            Screen.SettledColor[X][Y] = Settled;
        }
        Screen.SetPixel(static_cast<std::int16_t>(X), 11, TPixelType::space, 0);
        Screen.SetPixel(static_cast<std::int16_t>(X), 12, TPixelType::space, 0);
    }
    for (int X = 1; X <= 158; ++X)
        Screen.AddFlake({X, 11}, Color());
}

// What a player's pen and a match do to a playfield between steps.
void Meddle(TSnowScreen& Screen, TChoices& Choose, TRandom& Random)
{
    if (Choose.OneIn(6)) {
        const int X = Choose.Below(160);
        const int Y = Choose.Below(418);
        Screen.SetPixel(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y), TPixelType::space, 0);
        Screen.ReleaseAbove(X, Y, Random);
        Screen.ReleaseAbove(X, Y + 1, Random);
    }
    if (Choose.OneIn(15)) {
        const TPoint From{1 + Choose.Below(158), Choose.Below(418)};
        Screen.DrawLine(From, {From.X + Choose.Below(13) - 6, From.Y + Choose.Below(7) - 3}, TPixelType::surface);
    }
    // These draws once chose the window's scale; the recorded states were made with them.
    if (Choose.OneIn(300))
        Choose.Below(9);
}

void AddState(THash& Hash, const TSnowScreen& Screen, const std::uint64_t GeneratorWords[4], std::size_t SourceDraws)
{
    Hash.Add(static_cast<std::uint64_t>(Screen.FlakeCount));
    Hash.Add(static_cast<std::uint64_t>(Screen.FallenCount));
    Hash.Add(Screen.Elevation);
    Hash.Add(Screen.TopReached() ? 1 : 0);
    for (std::int32_t I = 0; I < Screen.FlakeCount; ++I) {
        const TFlake& Flake = Screen.Flakes[static_cast<std::size_t>(I)];
        Hash.Add(static_cast<std::uint64_t>(static_cast<std::uint16_t>(Flake.X)) |
                 static_cast<std::uint64_t>(static_cast<std::uint16_t>(Flake.Y)) << 16 |
                 static_cast<std::uint64_t>(Flake.Color) << 32);
    }
    for (int W = 0; W < 4; ++W)
        Hash.Add(GeneratorWords[W]);
    Hash.Add(SourceDraws);
}

void AddWholeState(THash& Hash, TSnowScreen& Screen)
{
    Hash.AddBytes(Screen.Pixels.Cells.data(), Screen.Pixels.Cells.size());
    Hash.AddBytes(Screen.SettledColor.Cells.data(), Screen.SettledColor.Cells.size());
    const TBitmap Picture = Screen.Picture();
    Hash.AddBytes(Picture.Bits(), static_cast<std::size_t>(Picture.Width()) * Picture.Height() * 4);
}

std::string Hex(std::uint64_t Value)
{
    char Text[24];
    std::snprintf(Text, sizeof Text, "0x%016llXull", static_cast<unsigned long long>(Value));
    return Text;
}

} // namespace

TEST(SnowfallGolden, LongSnowfallGivesTheRecordedStatesTickByTick)
{
    for (const TScenario& Case : Scenarios) {
        SCOPED_TRACE(Case.Name);
        TChoices Choose(Case.Seed);
        TSeededRandom Source(Case.Seed * 1000003);
        TRandom Random(Case.Seed);
        std::unique_ptr<TRandomGuard> Guard;
        if (Case.InstalledSource)
            Guard = std::make_unique<TRandomGuard>(Random, Source);

        auto Screen = std::make_unique<TSnowScreen>();
        Screen->Reset();
        DrawScenery(*Screen, Case.Scenery, Choose);
        Screen->Elevation = Case.Elevation;
        if (Case.Scenery == TScenery::Dense)
            FillTheList(*Screen, Choose);

        THash Hash;
        std::uint64_t Got[4] = {};
        for (int Tick = 1; Tick <= Case.Ticks; ++Tick) {
            for (int N = 0; N < Case.FlakesPerTick; ++N) {
                const auto Color = static_cast<std::uint8_t>(1 + Choose.Below(255));
                if (Case.Scenery == TScenery::Dense) {
                    // Tops the list up with flakes that fall, and now and then drops one on anything.
                    const int X = Choose.Below(160);
                    const int Y = Choose.Below(418);
                    if (Screen->Pixels[X][Y] == TPixelType::space || Choose.OneIn(20))
                        Screen->AddFlake({X, Y}, Color);
                } else
                    Screen->AddFlake({1 + Random(158), Screen->Elevation}, Color);
            }
            for (int N = Case.Scenery == TScenery::Dense ? 40 : 1; N > 0; --N)
                Meddle(*Screen, Choose, Random);
            if (Case.RaiseEvery != 0 && Tick % Case.RaiseEvery == 0 && Screen->Elevation < 199)
                ++Screen->Elevation;
            Screen->MoveFlakes(Random);

            AddState(Hash, *Screen, Random.State().data(), Source.Asked.size());
            if (Tick % Case.WholeStateEvery == 0 || Tick == Case.Ticks)
                AddWholeState(Hash, *Screen);
            for (int Quarter = 0; Quarter < 4; ++Quarter)
                if (Tick == Case.Ticks * (Quarter + 1) / 4)
                    Got[Quarter] = Hash.Value;
        }
        for (int Quarter = 0; Quarter < 4; ++Quarter)
            EXPECT_EQ(Hex(Got[Quarter]), Hex(Case.Golden[Quarter]))
                << "after tick " << Case.Ticks * (Quarter + 1) / 4 << "; all four: {" << Hex(Got[0]) << ", "
                << Hex(Got[1]) << ", " << Hex(Got[2]) << ", " << Hex(Got[3]) << "}";
    }
}
