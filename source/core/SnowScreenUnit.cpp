#include "core/SnowScreenUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Determinism.h"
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
    for (const int Offset : {-1, 0, 1}) {
        const int Column = LeftFirst ? X + Offset : X - Offset;
        const std::uint8_t Color = SettledColor[Column][Row];
        if (Color == 0 || !IsFlakeCell(Column, Row))
            continue;
        // With the list full the snow stays settled, to be released by a later vacancy.
        if (Count >= MaxFlakes)
            return;
        Flakes[static_cast<std::size_t>(Count)] =
            TFlake{static_cast<std::int16_t>(Column), static_cast<std::int16_t>(Row), Color};
        ++Count;
        SettledColor[Column][Row] = 0;
    }
}

void TSnowScreen::MoveFlakes()
{
    using enum TPixelType;
    if (Pixels.Columns() != GridWidth)
        return;
    // The step keeps what it reads of the object in locals: a byte stored into the grids may
    // alias any field, and the compiler would reload every field after every store.
    const int FallOutRow = ViewRows() + Elevation;
    const int LastInner = ScreenWidth - 2;
    TPixelType* const Cells = Pixels.Cells.data();
    std::uint32_t* const Picture = Bitmap.Bits();
    TFlake* const List = Flakes.data();
    const std::uint32_t StoredSpace = TBitmap::ToStored(SpaceColor);
    const std::uint32_t StoredSnow = TBitmap::ToStored(SnowColor);
    const std::uint32_t StoredIce = TBitmap::ToStored(IceColor);
    std::int32_t Count = FlakeCount;
    std::int32_t Fallen = FallenCount;
    const auto Cell = [Cells](int X, int Y) -> TPixelType& { return Cells[X * TPixelGrid::ColumnStride + Y]; };
    const auto Paint = [Picture](int X, int Y, std::uint32_t Stored) { Picture[Y * GridWidth + X] = Stored; };
    const auto Remove = [List, &Count](std::int32_t Index) { List[Index] = List[--Count]; };

    // Flakes appended during the step lie above the walk and wait for the next step.
    for (std::int32_t I = Count - 1; I >= 0; --I) {
        const TFlake Flake = List[I];
        const int X = Flake.X;
        const int Y = Flake.Y;
        const TPixelType* Column = &Cell(X, 0);
        int NewX = X;
        int NewY = Y;
        if (Column[Y + 1] == space) {
            NewY = Y + 1 + (Column[Y + 2] == space ? 1 : 0);
        } else {
            // No flake ever slides into a wall column, whatever it holds, so the side
            // neighbours of every flake exist.
            const TPixelType* Left = Column - TPixelGrid::ColumnStride;
            const TPixelType* Right = Column + TPixelGrid::ColumnStride;
            const bool RightOpen = Right[Y + 1] == space && Right[Y] != surface && X + 1 <= LastInner;
            const bool LeftOpen = Left[Y + 1] == space && Left[Y] != surface && X - 1 > 0;
            if (RightOpen && LeftOpen) {
                if (Right[Y] != space)
                    NewX = X - 1;
                else if (Left[Y] != space)
                    NewX = X + 1;
                else
                    NewX = X + 2 * Random(2) - 1;
                NewY = Y + 1;
            } else if (RightOpen) {
                NewX = X + 1;
                NewY = Y + 1;
            } else if (LeftOpen) {
                NewX = X - 1;
                NewY = Y + 1;
            }
        }
        if (NewY != Y) {
            // What SetPixel does for the two cells, minus the tests that a flake always passes.
            Paint(X, Y, StoredSpace);
            Cell(X, Y) = space;
            Paint(NewX, NewY, Flake.Color == 255 ? StoredSnow : TBitmap::ToStored(ColorTable[Flake.Color]));
            Cell(NewX, NewY) = snow;
            ReleaseAboveCell(X, Y, Count);
            List[I].X = static_cast<std::int16_t>(NewX);
            List[I].Y = static_cast<std::int16_t>(NewY);
        } else {
            const TPixelType* Left = Column - TPixelGrid::ColumnStride;
            const TPixelType* Right = Column + TPixelGrid::ColumnStride;
            const auto Solid = [](TPixelType Kind) { return Kind == ground || Kind == ice; };
            const auto Holds = [](TPixelType Kind) { return Kind == surface || Kind == snow; };
            if (Solid(Column[Y + 1]) && !Holds(Left[Y + 1]) && !Holds(Right[Y + 1]) && Left[Y] != surface &&
                Right[Y] != surface) {
                Paint(X, Y, StoredIce);
                Cell(X, Y) = ice;
                ReleaseAboveCell(X, Y, Count);
            } else {
                // SettledColor has rows for the whole world, also below row 400.
                SettledColor[X][Y] = Flake.Color;
            }
            Remove(I);
        }
        if (I < Count && List[I].Y > FallOutRow) {
            const TFlake Out = List[I];
            Paint(Out.X, Out.Y, StoredSpace);
            Cell(Out.X, Out.Y) = space;
            Remove(I);
            ++Fallen;
        }
    }
    FlakeCount = Count;
    FallenCount = Fallen;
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
