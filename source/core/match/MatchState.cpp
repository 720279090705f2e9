#include "core/match/MatchState.h"
#include "core/platform/Determinism.h"

#include <algorithm>
#include <bit>
#include <xxhash.h>

namespace {

// Values go into the hash as little-endian bytes of their own width: no padding, no byte order
// of the machine.
class THashInput {
public:
    THashInput() { XXH3_64bits_reset(FState); }
    ~THashInput() { XXH3_freeState(FState); }
    THashInput(const THashInput&) = delete;
    THashInput& operator=(const THashInput&) = delete;

    template <typename T>
    void Value(T Number)
    {
        using TUnsigned = std::make_unsigned_t<T>;
        auto Bits = static_cast<TUnsigned>(Number);
        std::uint8_t Bytes[sizeof(T)];
        for (std::size_t I = 0; I < sizeof(T); ++I) {
            Bytes[I] = static_cast<std::uint8_t>(Bits & 0xFFu);
            Bits = static_cast<TUnsigned>(Bits >> 8);
        }
        XXH3_64bits_update(FState, Bytes, sizeof Bytes);
    }
    void Value(bool Flag) { Value<std::uint8_t>(Flag ? 1 : 0); }
    void Value(float Number) { Value(std::bit_cast<std::uint32_t>(Number)); }
    // Single bytes need no order.
    void Bytes(const void* Data, std::size_t Size) { XXH3_64bits_update(FState, Data, Size); }
    std::uint64_t Digest() const { return XXH3_64bits_digest(FState); }

private:
    XXH3_state_t* FState = XXH3_createState();
};

void HashScreen(THashInput& In, const TSnowScreen& S)
{
    In.Value(S.FlakeCount);
    for (std::int32_t I = 0; I < std::clamp(S.FlakeCount, 0, TSnowScreen::MaxFlakes); ++I) {
        const TFlake& Flake = S.Flakes[static_cast<std::size_t>(I)];
        In.Value(Flake.X);
        In.Value(Flake.Y);
        In.Value(Flake.Color);
    }
    static_assert(sizeof(TPixelType) == 1);
    In.Value(static_cast<std::uint32_t>(S.Pixels.Cells.size()));
    In.Bytes(S.Pixels.Cells.data(), S.Pixels.Cells.size());
    In.Bytes(S.SettledColor.Cells.data(), S.SettledColor.Cells.size());
    In.Value(S.FallenCount);
    In.Value(S.Drawing);
    In.Value(S.Erasing);
    In.Value(S.DX);
    In.Value(S.DY);
    In.Value(S.Elevation);
    In.Value(S.CursorX);
    In.Value(S.CursorY);
}

} // namespace

TMatchState SaveMatch(const TMatch& Match)
{
    TMatchState State;
    SaveMatch(Match, State);
    return State;
}

void SaveMatch(const TMatch& Match, TMatchState& State)
{
    for (int I = 1; I <= 2; ++I) {
        const TSnowScreen& S = *Match.Screens[I];
        TScreenState& Out = State.Screens[I];
        const auto Count = static_cast<std::size_t>(std::clamp(S.FlakeCount, 0, TSnowScreen::MaxFlakes));
        Out.Flakes.assign(S.Flakes.begin(), S.Flakes.begin() + static_cast<std::ptrdiff_t>(Count));
        Out.Cells = S.Pixels.Cells;
        Out.Settled.assign(S.SettledColor.Cells.begin(), S.SettledColor.Cells.end());
        Out.Shown.assign(S.ShownColor.begin(), S.ShownColor.end());
        Out.FallenCount = S.FallenCount;
        Out.Drawing = S.Drawing;
        Out.Erasing = S.Erasing;
        Out.DX = S.DX;
        Out.DY = S.DY;
        Out.Elevation = S.Elevation;
        Out.CursorX = S.CursorX;
        Out.CursorY = S.CursorY;
        Out.SpaceColor = S.SpaceColor;
        Out.SnowColor = S.SnowColor;
        Out.IceColor = S.IceColor;
        Out.SurfaceColor = S.SurfaceColor;
    }
    State.MoveSkip = Match.MoveSkip;
    State.ElevationRate = Match.ElevationRate;
    State.NumSurfaces = Match.NumSurfaces;
    State.Sabotage = Match.Sabotage;
    State.MultiColor = Match.MultiColor;
    State.Hue = Match.Hue;
    State.RandomState = GetRandomState();
}

void RestoreMatch(TMatch& Match, const TMatchState& State)
{
    for (int I = 1; I <= 2; ++I) {
        TSnowScreen& S = *Match.Screens[I];
        const TScreenState& In = State.Screens[I];
        const std::size_t Count = std::min(In.Flakes.size(), static_cast<std::size_t>(TSnowScreen::MaxFlakes));
        std::copy_n(In.Flakes.begin(), Count, S.Flakes.begin());
        S.FlakeCount = static_cast<std::int32_t>(Count);
        // The grids have one size; a state from before the first Reset has none.
        if (In.Cells.empty() || In.Cells.size() == static_cast<std::size_t>(TSnowScreen::GridWidth) *
                                                       TSnowScreen::TPixelGrid::ColumnStride)
            S.Pixels.Cells = In.Cells;
        if (In.Settled.size() == S.SettledColor.Cells.size())
            std::copy(In.Settled.begin(), In.Settled.end(), S.SettledColor.Cells.begin());
        if (In.Shown.size() == S.ShownColor.size())
            std::copy(In.Shown.begin(), In.Shown.end(), S.ShownColor.begin());
        S.FallenCount = In.FallenCount;
        S.Drawing = In.Drawing;
        S.Erasing = In.Erasing;
        S.DX = In.DX;
        S.DY = In.DY;
        S.Elevation = In.Elevation;
        S.CursorX = In.CursorX;
        S.CursorY = In.CursorY;
        S.SpaceColor = In.SpaceColor;
        S.SnowColor = In.SnowColor;
        S.IceColor = In.IceColor;
        S.SurfaceColor = In.SurfaceColor;
    }
    Match.MoveSkip = State.MoveSkip;
    Match.ElevationRate = State.ElevationRate;
    Match.NumSurfaces = State.NumSurfaces;
    Match.Sabotage = State.Sabotage;
    Match.MultiColor = State.MultiColor;
    Match.Hue = State.Hue;
    SetRandomState(State.RandomState);
}

std::uint64_t StateHash(const TMatch& Match)
{
    THashInput In;
    for (int I = 1; I <= 2; ++I)
        HashScreen(In, *Match.Screens[I]);
    for (int I = 1; I <= 2; ++I)
        In.Value(Match.MoveSkip[I]);
    In.Value(Match.ElevationRate);
    In.Value(Match.NumSurfaces);
    In.Value(Match.Sabotage);
    In.Value(Match.MultiColor);
    In.Value(Match.Hue);
    for (const std::uint64_t Word : GetRandomState())
        In.Value(Word);
    return In.Digest();
}
