#include "core/SnowScreenUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Random.h"

std::array<TColor, 255> ColorTable{};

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
    SpaceColor = 0;
    SnowColor = 16777215;
    SurfaceColor = 255;
    IceColor = 16750862;
    ExtraRows = StandardExtraRows;
    ScreenHeight = StandardHeight;
    ScreenWidth = StandardWidth;
    // One pixel per cell at every scale: the window enlarges the picture only when it shows
    // it, so painting a cell costs the same at every window size.
    Bitmap.SetSize(ScreenWidth, WorldRows());
    Scale = 2;
    SetScale(2);
}

void TSnowScreen::SetScale(std::uint8_t NewScale)
{
    // The cells keep their pixels; the scale only says how large the window shows them.
    Scale = NewScale;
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
    Pixels.Cells.assign(static_cast<std::size_t>(GridWidth) * TPixelGrid::ColumnStride, TPixelType::space);
    // Whatever lies below the world's last row is ground: the two extra rows of every column.
    for (int X = 0; X < GridWidth; ++X) {
        Pixels[X][GridHeight] = TPixelType::ground;
        Pixels[X][GridHeight + 1] = TPixelType::ground;
    }
}

inline void TSnowScreen::PaintCell(int X, int Y, std::uint32_t Stored)
{
    // The picture has one pixel for every world cell.
    Bitmap.Bits()[static_cast<std::ptrdiff_t>(Y) * GridWidth + X] = Stored;
}

void TSnowScreen::SetPixel(std::int16_t X, std::int16_t Y, TPixelType Kind, std::uint8_t ColorIndex)
{
    // Only world cells are set: the rows below the world stay ground, and nothing is written
    // outside the grid, also before the first Reset.
    if (!IsGridCell(X, Y, Pixels.Columns()))
        return;
    TColor Color = SpaceColor;
    switch (Kind) {
    case TPixelType::surface:
    case TPixelType::ground:
        Color = SurfaceColor;
        break;
    case TPixelType::snow:
        Color = ColorIndex == 255 ? SnowColor : ColorTable[ColorIndex];
        break;
    case TPixelType::ice:
        Color = IceColor;
        break;
    case TPixelType::space:
        Color = SpaceColor;
        break;
    }
    PaintCell(X, Y, TBitmap::ToStored(Color));
    Pixels[X][Y] = Kind;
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

inline void TSnowScreen::ReleaseAboveCell(int X, int Y, std::int32_t& Count)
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

// Random(2) through the installed source, which answers (and records) every draw itself.
struct TSourceDraws {
    std::uint32_t Next(bool Draw) { return Draw ? static_cast<std::uint32_t>(Random(2)) : 0u; }
    void Commit() const {}
};

} // namespace

// What the visits decide, and every number drawn, is exactly what the plain sequence of tests
// gives; only the way there is tuned. A fall reads its own column alone (reading the side
// columns for every flake as well cost more than the branch saves); a slide picks its way by
// sums of tests; whether a vacated cell is high enough to release snow, the test that a walk
// over a mixed list mispredicts most, takes no branch.
template <typename TDraws>
void TSnowScreen::StepFlakes()
{
    using enum TPixelType;
    // The step keeps what it reads of the object in locals: a byte stored into the grids may
    // alias any field, and the compiler would reload every field after every store.
    constexpr int Stride = TPixelGrid::ColumnStride;
    constexpr int SettledStride = TSettledGrid::RowStride;
    const int FallOutRow = ViewRows() + Elevation;
    const int LastInner = ScreenWidth - 2;
    const int LowestRelease = ScreenHeight;
    TPixelType* const Cells = Pixels.Cells.data();
    std::uint32_t* const Picture = Bitmap.Bits();
    std::uint8_t* const Settled = SettledColor[0].Top;   // cell (X, Y) at Y * SettledStride + X
    TFlake* const List = Flakes.data();
    const std::uint32_t StoredSpace = TBitmap::ToStored(SpaceColor);
    const std::uint32_t StoredIce = TBitmap::ToStored(IceColor);
    std::array<std::uint32_t, 256> Palette;   // the stored colour of every colour index
    for (std::size_t Index = 0; Index < ColorTable.size(); ++Index)
        Palette[Index] = TBitmap::ToStored(ColorTable[Index]);
    Palette[255] = TBitmap::ToStored(SnowColor);
    std::int32_t Count = FlakeCount;
    std::int32_t Fallen = FallenCount;
    TDraws Draws;
    const auto Remove = [List, &Count](std::ptrdiff_t Index) { List[Index] = List[--Count]; };
    // ReleaseAbove for the cell of a flake: a number is drawn for every cell down to row
    // ScreenHeight, and the rare row above that holds settled snow takes the slow way.
    const auto Release = [&](std::ptrdiff_t X, std::ptrdiff_t Y) {
        const std::uint32_t HighEnough = Y <= LowestRelease ? ~0u : 0u;
        const bool LeftFirst = Draws.Next(HighEnough != 0) == 1;
        const std::uint8_t* const Above = Settled + (Y - 1) * SettledStride + X;   // row -1 exists
        if (((Above[-1] | Above[0] | Above[1]) & HighEnough) != 0)
            Count = ReleaseRow(static_cast<int>(X), static_cast<int>(Y - 1), LeftFirst, Count);
    };

    // Flakes appended during the step lie above the walk and wait for the next step.
    for (std::ptrdiff_t I = Count - 1; I >= 0; --I) {
        TFlake& Entry = List[I];
        const TFlake Flake = Entry;
        const std::ptrdiff_t X = Flake.X;
        const std::ptrdiff_t Y = Flake.Y;
        // The two rows below the world are ground, so the cells below every flake exist.
        TPixelType* const Cell = Cells + X * Stride + Y;
        std::uint32_t* const Pixel = Picture + Y * GridWidth + X;
        if (Cell[1] == space) {
            // A fall, the common visit, needs no other neighbour: what SetPixel does for the two
            // cells, minus the tests that a flake always passes.
            const std::ptrdiff_t Drop = 1 + static_cast<std::ptrdiff_t>(Cell[2] == space);
            Pixel[0] = StoredSpace;
            Cell[0] = space;
            Pixel[Drop * GridWidth] = Palette[Flake.Color];
            Cell[Drop] = snow;
            Entry.Y = static_cast<std::int16_t>(Y + Drop);
            Release(X, Y);
            if (Y + Drop > FallOutRow) {
                Pixel[Drop * GridWidth] = StoredSpace;
                Cell[Drop] = space;
                Remove(I);
                ++Fallen;
            }
            continue;
        }
        // No flake ever slides into a wall column, whatever it holds, so the side neighbours of
        // every flake exist.
        const TPixelType Below = Cell[1];
        const TPixelType Left = Cell[-Stride];
        const TPixelType LeftBelow = Cell[1 - Stride];
        const TPixelType Right = Cell[Stride];
        const TPixelType RightBelow = Cell[1 + Stride];
        // Each test is 0 or 1 and the way a flake slides is a sum of them, so that no branch
        // depends on which way it takes.
        const int RightOpen = (RightBelow == space) & (Right != surface) & (X + 1 <= LastInner);
        const int LeftOpen = (LeftBelow == space) & (Left != surface) & (X - 1 > 0);
        const int BothOpen = RightOpen & LeftOpen;
        const int RightSpace = Right == space;
        const int LeftSpace = Left == space;
        // Only a flake with both ways open and space on both sides tosses.
        int Toss = 0;
        if ((BothOpen & RightSpace & LeftSpace) != 0)
            Toss = static_cast<int>(Draws.Next(true));
        if ((RightOpen | LeftOpen) != 0) {
            // Both ways open: left if right is not space, else right if left is not space, else
            // the toss (0 left, 1 right).
            const int BothWays = RightSpace * (2 + LeftSpace * (2 * Toss - 2)) - 1;
            const std::ptrdiff_t Slide = RightOpen - LeftOpen + BothOpen * BothWays;
            Pixel[0] = StoredSpace;
            Cell[0] = space;
            Pixel[GridWidth + Slide] = Palette[Flake.Color];
            Cell[Slide * Stride + 1] = snow;
            Entry.X = static_cast<std::int16_t>(X + Slide);
            Entry.Y = static_cast<std::int16_t>(Y + 1);
            Release(X, Y);
            if (Y + 1 > FallOutRow) {
                Pixel[GridWidth + Slide] = StoredSpace;
                Cell[Slide * Stride + 1] = space;
                Remove(I);
                ++Fallen;
            }
            continue;
        }
        const auto Solid = [](TPixelType Kind) { return Kind == ground || Kind == ice; };
        const auto Holds = [](TPixelType Kind) { return Kind == surface || Kind == snow; };
        if (Solid(Below) && !Holds(LeftBelow) && !Holds(RightBelow) && Left != surface && Right != surface) {
            Pixel[0] = StoredIce;
            Cell[0] = ice;
            Release(X, Y);
        } else {
            // SettledColor has rows for the whole world, also below row 400.
            Settled[Y * SettledStride + X] = Flake.Color;
        }
        Remove(I);
        // The entry moved into place was visited before, or released in this step, far above
        // the fall-out row; the test is kept all the same.
        if (I < Count && List[I].Y > FallOutRow) {
            const TFlake Out = List[I];
            Picture[Out.Y * GridWidth + Out.X] = StoredSpace;
            Cells[Out.X * Stride + Out.Y] = space;
            Remove(I);
            ++Fallen;
        }
    }
    FlakeCount = Count;
    FallenCount = Fallen;
    Draws.Commit();
}

void TSnowScreen::MoveFlakes()
{
    if (Pixels.Columns() != GridWidth)
        return;
    if (CurrentRandomSource() != nullptr)
        StepFlakes<TSourceDraws>();
    else
        StepFlakes<TRandomBits>();
}

void TSnowScreen::ReleaseAbove(std::int32_t X, std::int32_t Y)
{
    // Outside the world nothing is settled above a cell, and no number is drawn for it.
    if (X < 0 || X >= ScreenWidth || Y < 0)
        return;
    ReleaseAboveCell(X, Y, FlakeCount);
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
