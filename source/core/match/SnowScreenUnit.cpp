#include "core/match/SnowScreenUnit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/platform/Determinism.h"
#include "core/platform/Random.h"

namespace {

bool IsGridCell(std::int64_t X, std::int64_t Y, int Columns)
{
    return static_cast<std::uint64_t>(X) < static_cast<std::uint64_t>(Columns) &&
           static_cast<std::uint64_t>(Y) < TSnowScreen::GridHeight;
}

// The value of the 128-bit number High * 2^64 + Low shifted right by From (0 < From < 128), cut
// to 64 bits.
std::uint64_t ShiftedRight(std::uint64_t High, std::uint64_t Low, int From)
{
    if (From >= 64)
        return High >> (From - 64);
    return (Low >> From) | (High << (64 - From));
}

// Whether any of the lowest Count bits (0 < Count < 128) of High * 2^64 + Low is set.
bool AnyLowBit(std::uint64_t High, std::uint64_t Low, int Count)
{
    if (Count < 64)
        return (Low & ((std::uint64_t{1} << Count) - 1)) != 0;
    return Low != 0 || (High & ((std::uint64_t{1} << (Count - 64)) - 1)) != 0;
}

// D * T rounded to the nearest integer, a tie going to the even one, with the product taken
// exactly, for 0 <= T <= 1 and |D| < 2^32. T is Mantissa * 2^-Shift with a 53-bit integer
// Mantissa, so |D| * Mantissa, below 2^85, held in two 64-bit words keeps every bit of the
// product; a double product would lose the bits that decide a near tie.
std::int64_t RoundProduct(std::int64_t D, double T)
{
    int Exponent = 0;
    const double Fraction = std::frexp(T, &Exponent);
    if (D == 0 || Fraction == 0.0)
        return 0;
    const auto Mantissa = static_cast<std::uint64_t>(std::ldexp(Fraction, 53));
    const int Shift = 53 - Exponent;
    // The product is below 2^85: shifted by 87 or more it is below a quarter.
    if (Shift >= 87)
        return 0;
    const std::uint64_t Magnitude = static_cast<std::uint64_t>(D < 0 ? -D : D);
    const std::uint64_t LowPart = Magnitude * (Mantissa & 0xFFFFFFFFu);
    const std::uint64_t HighPart = Magnitude * (Mantissa >> 32);
    const std::uint64_t Low = LowPart + (HighPart << 32);
    const std::uint64_t High = (HighPart >> 32) + (Low < LowPart ? 1u : 0u);

    const std::uint64_t Whole = ShiftedRight(High, Low, Shift);
    const bool HalfBit = (ShiftedRight(High, Low, Shift - 1) & 1u) != 0;
    const bool AboveHalf = AnyLowBit(High, Low, Shift - 1);
    const std::uint64_t Nearest = Whole + ((HalfBit && (AboveHalf || (Whole & 1u) != 0)) ? 1u : 0u);
    const auto Result = static_cast<std::int64_t>(Nearest);
    return D < 0 ? -Result : Result;
}

} // namespace

TSnowScreen::TSnowScreen()
{
    ExtraRows = StandardExtraRows;
    ScreenHeight = StandardHeight;
    ScreenWidth = StandardWidth;
}

TSnowScreen::TSnowScreen(const TSnowScreen& Other) { *this = Other; }

TSnowScreen& TSnowScreen::operator=(const TSnowScreen& Other)
{
    ForEachField([&](const char*, auto Member, auto) { CopyField(this->*Member, Other.*Member, Other.FlakeCount); });
    return *this;
}

void TSnowScreen::Reset()
{
    FlakeCount = 0;
    Elevation = 0;
    CursorY = ScreenHeight / 4;
    CursorX = XOffset + ScreenWidth / 2;
    DX = 0;
    DY = 0;
    Drawing = false;
    Erasing = false;
    FallenCount = 0;
    SettledColor.Cells.fill(0);
    ShownColor.fill(0);
    Pixels.Cells.assign(static_cast<std::size_t>(GridWidth) * TPixelGrid::ColumnStride, TPixelType::space);
    // Whatever lies below the world's last row is ground: the two extra rows of every column.
    for (int X = 0; X < GridWidth; ++X) {
        Pixels[X][GridHeight] = TPixelType::ground;
        Pixels[X][GridHeight + 1] = TPixelType::ground;
    }
}

void TSnowScreen::SetPixel(std::int16_t X, std::int16_t Y, TPixelType Kind, std::uint8_t ColorIndex)
{
    // Only world cells are set: the rows below the world stay ground, and nothing is written
    // outside the grid, also before the first Reset.
    if (!IsGridCell(X, Y, Pixels.Columns()))
        return;
    // The other kinds show colours of their own, whatever index a cell keeps.
    if (Kind == TPixelType::snow)
        ShownColor[static_cast<std::size_t>(X) * TPixelGrid::ColumnStride + static_cast<std::size_t>(Y)] = ColorIndex;
    Pixels[X][Y] = Kind;
}

namespace {

// The stored colours of the colour indices 0..254, made at compile time.
constexpr std::array<std::uint32_t, 255> StoredColorTable = [] {
    std::array<std::uint32_t, 255> Table{};
    for (std::size_t Index = 0; Index < Table.size(); ++Index)
        Table[Index] = TBitmap::ToStored(ColorTable[Index]);
    return Table;
}();

} // namespace

inline std::uint32_t TSnowScreen::StoredColor(TPixelType Kind, std::uint8_t Index) const
{
    switch (Kind) {
    case TPixelType::surface:
    case TPixelType::ground:
        return TBitmap::ToStored(SurfaceColor);
    case TPixelType::snow:
        return Index == 255 ? TBitmap::ToStored(SnowColor) : StoredColorTable[Index];
    case TPixelType::ice:
        return TBitmap::ToStored(IceColor);
    case TPixelType::space:
        break;
    }
    return TBitmap::ToStored(SpaceColor);
}

std::uint32_t TSnowScreen::StoredPixel(int X, int Y) const
{
    if (!IsGridCell(X, Y, Pixels.Columns()))
        return TBitmap::ToStored(SpaceColor);
    const std::size_t At = static_cast<std::size_t>(X) * TPixelGrid::ColumnStride + static_cast<std::size_t>(Y);
    return StoredColor(Pixels.Cells[At], ShownColor[At]);
}

void TSnowScreen::PaintRows(int FirstRow, int Rows, int Columns, std::uint32_t* Into, std::ptrdiff_t Stride) const
{
    Columns = std::clamp(Columns, 0, static_cast<int>(GridWidth));
    const std::uint32_t Space = TBitmap::ToStored(SpaceColor);
    // StoredColor as two tables, by kind byte (a byte that is no kind shows as space) and by
    // the index of a snow cell: a frame paints every cell of both views.
    std::array<std::uint32_t, 256> OfKind;
    std::array<std::uint32_t, 256> OfIndex;
    for (std::size_t Byte = 0; Byte < 256; ++Byte) {
        OfKind[Byte] = StoredColor(static_cast<TPixelType>(Byte), 0);
        OfIndex[Byte] = StoredColor(TPixelType::snow, static_cast<std::uint8_t>(Byte));
    }
    const auto Paint = [&](std::ptrdiff_t At, std::uint32_t* Pixel) {
        const auto Kind = static_cast<std::uint8_t>(Pixels.Cells[static_cast<std::size_t>(At)]);
        *Pixel = Kind == static_cast<std::uint8_t>(TPixelType::snow) ? OfIndex[ShownColor[static_cast<std::size_t>(At)]]
                                                                      : OfKind[Kind];
    };
    // Bands of eight rows, column by column: a column's eight kinds are one load, and eight
    // cells of space, the most of any view, are painted without looking at each.
    constexpr int Band = 8;
    std::uint64_t AllSpace;
    std::memset(&AllSpace, static_cast<int>(TPixelType::space), sizeof AllSpace);
    for (int K = 0; K < Rows;) {
        const long long Row = static_cast<long long>(FirstRow) + K;
        std::uint32_t* const Line = Into + static_cast<std::ptrdiff_t>(K) * Stride;
        if (!IsGridCell(0, Row, Pixels.Columns())) {
            std::fill_n(Line, Columns, Space);
            ++K;
            continue;
        }
        const int BandRows = static_cast<int>(std::min<long long>({Band, Rows - K, GridHeight - Row}));
        for (int X = 0; X < Columns; ++X) {
            const std::ptrdiff_t At = static_cast<std::ptrdiff_t>(X) * TPixelGrid::ColumnStride + static_cast<std::ptrdiff_t>(Row);
            std::uint64_t Kinds = 0;
            if (BandRows == Band)
                std::memcpy(&Kinds, Pixels.Cells.data() + At, sizeof Kinds);
            if (Kinds == AllSpace) {
                for (int R = 0; R < Band; ++R)
                    Line[R * Stride + X] = Space;
            } else {
                for (int R = 0; R < BandRows; ++R)
                    Paint(At + R, Line + R * Stride + X);
            }
        }
        K += BandRows;
    }
}

TBitmap TSnowScreen::Picture() const
{
    TBitmap Result;
    Result.SetSize(GridWidth, GridHeight);
    PaintRows(0, GridHeight, GridWidth, Result.Bits(), GridWidth);
    return Result;
}

void TSnowScreen::DrawLine(TPoint P1, TPoint P2, TPixelType Kind)
{
    const int Columns = Pixels.Columns();
    // Points outside the grid are skipped before they are cut to the 16-bit cell coordinates,
    // so a far-off point never wraps round onto a cell of the world.
    const auto Plot = [&](std::int64_t X, std::int64_t Y) {
        if (IsGridCell(X, Y, Columns))
            SetPixel(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y), Kind, 0);
    };
    const std::int64_t DiffX = static_cast<std::int64_t>(P2.X) - P1.X;
    const std::int64_t DiffY = static_cast<std::int64_t>(P2.Y) - P1.Y;
    const std::int64_t Steps = std::max(std::llabs(DiffX), std::llabs(DiffY));
    if (Steps == 0) {
        Plot(P1.X, P1.Y);
        return;
    }
    for (std::int64_t K = 0; K <= Steps; ++K) {
        const double T = static_cast<double>(K) / static_cast<double>(Steps);
        Plot(P1.X + RoundProduct(DiffX, T), P1.Y + RoundProduct(DiffY, T));
    }
}

bool TSnowScreen::IsFlakeCell(std::int32_t X, std::int32_t Y) const
{
    // Flakes keep to columns 1..ScreenWidth-2 of the world's rows, so every neighbour that a
    // step reads (one column aside, two rows down) lies in the grid.
    return Pixels.Columns() == GridWidth && X >= 1 && X <= ScreenWidth - 2 && Y >= 0 && Y < GridHeight;
}

void TSnowScreen::AddFlake(TPoint Point, std::uint8_t ColorIndex)
{
    // A full list takes no new flake, and the cell is left as it was.
    if (FlakeCount >= MaxFlakes || !IsFlakeCell(Point.X, Point.Y))
        return;
    const auto X = static_cast<std::int16_t>(Point.X);
    const auto Y = static_cast<std::int16_t>(Point.Y);
    ++FlakeCount;
    SetPixel(X, Y, TPixelType::snow, ColorIndex);
    Flakes[static_cast<std::size_t>(FlakeCount - 1)] = TFlake{X, Y, ColorIndex};
}

inline void TSnowScreen::ReleaseAboveCell(int X, int Y, std::int32_t& Count, TRandom& Random)
{
    if (Y > ScreenHeight)
        return;
    // Row -1 of SettledColor is always 0, so releasing above row 0 only draws the number.
    const bool LeftFirst = Random(2) == 1;
    const int Row = Y - 1;
    if ((SettledColor[X - 1][Row] | SettledColor[X][Row] | SettledColor[X + 1][Row]) == 0)
        return;
    Count = ReleaseRow(X, Row, LeftFirst, Count);
}

std::int32_t TSnowScreen::ReleaseRow(int X, int Row, bool LeftFirst, std::int32_t Count)
{
    for (const int Offset : {-1, 0, 1}) {
        const int Column = LeftFirst ? X + Offset : X - Offset;
        const std::uint8_t Color = SettledColor[Column][Row];
        if (Color == 0 || !IsFlakeCell(Column, Row))
            continue;
        // With the list full the snow stays settled, to be released by a later vacancy.
        if (Count >= MaxFlakes)
            return Count;
        Flakes[static_cast<std::size_t>(Count)] =
            TFlake{static_cast<std::int16_t>(Column), static_cast<std::int16_t>(Row), Color};
        ++Count;
        SettledColor[Column][Row] = 0;
    }
    return Count;
}

namespace {

// Random(2) for each draw: through the generator's source, which answers (and records) every draw
// itself, or for a short list, where a batch of 64 would cost more than it saves.
struct TDrawEach {
    explicit TDrawEach(TRandom& Random) : FRandom(Random) {}
    std::uint32_t Next(bool Draw) { return Draw ? static_cast<std::uint32_t>(FRandom(2)) : 0u; }
    void Commit() const {}
    TRandom& FRandom;
};

} // namespace

namespace {

// Entry's X and Y in one store of the two 16-bit words that lead TFlake, where the byte order
// allows it: two stores cost a step over a long list a few per cent.
void SetPlace(TFlake& Entry, std::ptrdiff_t X, std::ptrdiff_t Y)
{
    static_assert(offsetof(TFlake, X) == 0 && offsetof(TFlake, Y) == 2);
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint32_t Place =
            static_cast<std::uint16_t>(X) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(Y)) << 16;
        std::memcpy(&Entry, &Place, sizeof Place);
    } else {
        Entry.X = static_cast<std::int16_t>(X);
        Entry.Y = static_cast<std::int16_t>(Y);
    }
}

// What a flake that cannot fall does, from its neighbours: the way it slides, or that it rests.
enum TBlocked : int { SlideLeft = -1, Rest = 0, SlideRight = 1, Toss = 2 };

// Cell points at the flake's cell, whose column X is one of the inner columns up to LastInner.
// Each test is 0 or 1 and the way is a sum of them: no branch depends on which way it is.
[[gnu::noinline]] TBlocked WayOfBlocked(const TPixelType* Cell, std::ptrdiff_t X, std::ptrdiff_t LastInner)
{
    using enum TPixelType;
    constexpr std::ptrdiff_t Stride = TSnowScreen::TPixelGrid::ColumnStride;
    const TPixelType Left = Cell[-Stride];
    const TPixelType Right = Cell[Stride];
    const int RightOpen = (Cell[1 + Stride] == space) & (Right != surface) & (X + 1 <= LastInner);
    const int LeftOpen = (Cell[1 - Stride] == space) & (Left != surface) & (X - 1 > 0);
    const int BothOpen = RightOpen & LeftOpen;
    const int RightSpace = Right == space;
    const int LeftSpace = Left == space;
    // Both open: left if right is not space, else right if left is not space, else the toss.
    const int BothWays = RightSpace * (2 + LeftSpace) - 1;
    return static_cast<TBlocked>(RightOpen - LeftOpen + BothOpen * BothWays);
}

} // namespace

// What the visits decide, and every number drawn, is exactly what the plain sequence of tests
// gives; only the way there is tuned. A fall reads its own column alone (reading the side
// columns for every flake as well cost more than the branch saves); a flake that cannot fall
// finds its way out of line, by sums of tests; whether a vacated cell is high enough to release
// snow, the test that a walk over a mixed list mispredicts most, takes no branch.
template <typename TDraws>
void TSnowScreen::StepFlakes(TRandom& Random)
{
    using enum TPixelType;
    // The step keeps what it reads of the object in locals: a byte stored into the grids may
    // alias any field, and the compiler would reload every field after every store. The few
    // values a fall needs stay in registers; what only a flake that cannot fall needs is read
    // where it is needed.
    constexpr std::ptrdiff_t Stride = TPixelGrid::ColumnStride;
    constexpr std::ptrdiff_t SettledStride = TSettledGrid::RowStride;
    const std::ptrdiff_t FallOutRow = ViewRows() + Elevation;
    const std::ptrdiff_t LowestRelease = ScreenHeight;
    constexpr std::uint32_t FirstThreeBytes = std::endian::native == std::endian::little ? 0x00FFFFFFu : 0xFFFFFF00u;
    TPixelType* const Cells = Pixels.Cells.data();
    std::uint8_t* const Shown = ShownColor.data();
    std::int32_t Count = FlakeCount;
    std::int32_t Fallen = FallenCount;
    TDraws Draws(Random);
    const auto Remove = [this, &Count](std::ptrdiff_t Index) {
        Flakes[static_cast<std::size_t>(Index)] = Flakes[static_cast<std::size_t>(--Count)];
    };
    // ReleaseAbove for the cell of a flake: a number is drawn for every cell down to row
    // ScreenHeight, and the rare row above that holds settled snow takes the slow way.
    const auto Release = [&](std::ptrdiff_t X, std::ptrdiff_t Y) {
        const std::uint32_t HighEnough = Y <= LowestRelease ? ~0u : 0u;
        const bool LeftFirst = Draws.Next(HighEnough != 0) == 1;
        // The cells X - 1 to X + 1 of row Y - 1 (row -1 exists and is all 0) in one load of
        // four bytes, the fourth masked off: three loads cost the step a few per cent.
        std::uint32_t Above;
        std::memcpy(&Above, &SettledColor.Cells[static_cast<std::size_t>(Y * SettledStride + X)], sizeof Above);
        if ((Above & FirstThreeBytes & HighEnough) != 0)
            Count = ReleaseRow(static_cast<int>(X), static_cast<int>(Y - 1), LeftFirst, Count);
    };

    // Flakes appended during the step lie above the walk and wait for the next step.
    for (std::ptrdiff_t I = Count - 1; I >= 0; --I) {
        TFlake& Entry = Flakes[static_cast<std::size_t>(I)];
        const TFlake Flake = Entry;
        const std::ptrdiff_t X = Flake.X;
        const std::ptrdiff_t Y = Flake.Y;
        // The two rows below the world are ground, so the cells below every flake exist.
        const std::ptrdiff_t At = X * Stride + Y;   // the flake's cell in Pixels and ShownColor
        TPixelType* const Cell = Cells + At;
        std::ptrdiff_t Slide = 0;
        std::ptrdiff_t Drop = 1;
        if (Cell[1] == space) {
            // A fall, the common visit, needs no other neighbour.
            Drop += static_cast<std::ptrdiff_t>(Cell[2] == space);
        } else {
            // No flake ever slides into a wall column, whatever it holds, so the side
            // neighbours of every flake exist.
            const TBlocked Way = WayOfBlocked(Cell, X, ScreenWidth - 2);
            if (Way == Rest) {
                const TPixelType Below = Cell[1];
                const TPixelType Left = Cell[-Stride];
                const TPixelType Right = Cell[Stride];
                const auto Solid = [](TPixelType Kind) { return Kind == ground || Kind == ice; };
                const auto Holds = [](TPixelType Kind) { return Kind == surface || Kind == snow; };
                if (Solid(Below) && !Holds(Cell[1 - Stride]) && !Holds(Cell[1 + Stride]) && Left != surface &&
                    Right != surface) {
                    Cell[0] = ice;
                    Release(X, Y);
                } else {
                    // SettledColor has rows for the whole world, also below row 400.
                    SettledColor.Cells[static_cast<std::size_t>((Y + 1) * SettledStride + X + 1)] = Flake.Color;
                }
                Remove(I);
                // The entry moved into place was visited before, or released in this step, far
                // above the fall-out row; the test is kept all the same.
                if (I < Count && Flakes[static_cast<std::size_t>(I)].Y > FallOutRow) {
                    const TFlake Out = Flakes[static_cast<std::size_t>(I)];
                    Cells[Out.X * Stride + Out.Y] = space;
                    Remove(I);
                    ++Fallen;
                }
                continue;
            }
            Slide = Way == Toss ? 2 * static_cast<std::ptrdiff_t>(Draws.Next(true)) - 1 : static_cast<std::ptrdiff_t>(Way);
        }
        // What SetPixel does for the two cells, minus the tests that a flake always passes.
        const std::ptrdiff_t To = Slide * Stride + Drop;
        Cell[0] = space;
        Cell[To] = snow;
        Shown[At + To] = Flake.Color;
        SetPlace(Entry, X + Slide, Y + Drop);
        Release(X, Y);
        if (Y + Drop > FallOutRow) {
            Cell[To] = space;
            Remove(I);
            ++Fallen;
        }
    }
    FlakeCount = Count;
    FallenCount = Fallen;
    Draws.Commit();
}

void TSnowScreen::MoveFlakes(TRandom& Random)
{
    if (Pixels.Columns() != GridWidth)
        return;
    if (Random.Source() != nullptr || FlakeCount < 256)
        StepFlakes<TDrawEach>(Random);
    else
        StepFlakes<TRandomBits>(Random);
}

void TSnowScreen::ReleaseAbove(std::int32_t X, std::int32_t Y, TRandom& Random)
{
    // Outside the world nothing is settled above a cell, and no number is drawn for it.
    if (X < 0 || X >= ScreenWidth || Y < 0)
        return;
    ReleaseAboveCell(X, Y, FlakeCount, Random);
}

bool TSnowScreen::TopReached() const
{
    if (Pixels.Columns() != GridWidth)
        return false;
    const int Row = Elevation;
    for (int X = 1; X <= ScreenWidth - 2; ++X) {
        const TPixelType Kind = Pixels[X][Row];
        if (SettledColor[X][Row] != 0 || Kind == TPixelType::ground || Kind == TPixelType::ice)
            return true;
    }
    return false;
}
