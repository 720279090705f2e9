#include "desktop/window/FramePicture.h"

#include <algorithm>
#include <cstring>

#include "core/match/SnowScreenUnit.h"

TFramePicture::TFramePicture()
    : FWidth(2 * TSnowScreen::GridWidth), FHeight(TSnowScreen::ViewHeight),
      FPixels(static_cast<std::size_t>(FWidth) * FHeight, TBitmap::ToStored(0)), FNext(FPixels.size()),
      FChanged(static_cast<std::size_t>(FHeight), true)
{
}

void TFramePicture::ComposeView(const TSnowScreen& Screen, std::uint32_t* Into) const
{
    // A row beyond the world (only a view lowered past its limit reaches one) shows as space.
    const int Columns = std::clamp<int>(Screen.ScreenWidth, 0, std::min(TSnowScreen::GridWidth, FWidth));
    const int Left = std::clamp<int>(Screen.XOffset, 0, FWidth - Columns);
    Screen.PaintRows(Screen.Elevation, FHeight, Columns, Into + Left, FWidth);
}

void TFramePicture::ComposeCursor(const TSnowScreen& Screen, const TBitmap& Cursor, std::uint32_t* Into) const
{
    // The cross is cut off at the picture's edges. Wide arithmetic: a cursor far outside the
    // views (a test, a stray value) must not wrap round onto the picture.
    // The cross's empty centre covers the cursor's cell.
    const long long Left = static_cast<long long>(Screen.CursorX) - 3;
    const long long Top = static_cast<long long>(Screen.CursorY) - 3;
    const TColor SeeThrough = Cursor.TransparentColor();
    for (int Y = 0; Y < Cursor.Height(); ++Y) {
        const long long Row = Top + Y;
        if (Row < 0 || Row >= FHeight)
            continue;
        for (int X = 0; X < Cursor.Width(); ++X) {
            const long long Column = Left + X;
            const TColor Color = Cursor.Pixel(X, Y);
            if (Column >= 0 && Column < FWidth && (!Cursor.Transparent || Color != SeeThrough))
                Into[Row * FWidth + Column] = TBitmap::ToStored(Color);
        }
    }
}

const std::vector<bool>& TFramePicture::Compose(const TSnowScreen& Left, const TSnowScreen& Right,
                                                const TBitmap& Cursor)
{
    ComposeView(Left, FNext.data());
    ComposeView(Right, FNext.data());
    ComposeCursor(Left, Cursor, FNext.data());
    ComposeCursor(Right, Cursor, FNext.data());
    const auto RowBytes = static_cast<std::size_t>(FWidth) * sizeof(std::uint32_t);
    for (int Y = 0; Y < FHeight; ++Y) {
        const std::ptrdiff_t At = static_cast<std::ptrdiff_t>(Y) * FWidth;
        FChanged[static_cast<std::size_t>(Y)] =
            !FComposed || std::memcmp(FNext.data() + At, FPixels.data() + At, RowBytes) != 0;
    }
    FComposed = true;
    FPixels.swap(FNext);
    return FChanged;
}

namespace {

// Count whole cells from Cells, each as Scale pixels, into Out; Scale a constant where it can be,
// so that the compiler writes each cell's pixels without a loop of its own.
template <int Scale>
void EnlargeCells(const std::uint32_t* Cells, int Count, std::uint32_t* Out)
{
    for (int Cell = 0; Cell < Count; ++Cell, Out += Scale)
        std::fill_n(Out, Scale, Cells[Cell]);
}

void EnlargeCells(const std::uint32_t* Cells, int Count, int Scale, std::uint32_t* Out)
{
    switch (Scale) {
    case 1: std::copy_n(Cells, Count, Out); return;
    case 2: EnlargeCells<2>(Cells, Count, Out); return;
    case 3: EnlargeCells<3>(Cells, Count, Out); return;
    case 4: EnlargeCells<4>(Cells, Count, Out); return;
    case 5: EnlargeCells<5>(Cells, Count, Out); return;
    case 6: EnlargeCells<6>(Cells, Count, Out); return;
    case 7: EnlargeCells<7>(Cells, Count, Out); return;
    case 8: EnlargeCells<8>(Cells, Count, Out); return;
    case 9: EnlargeCells<9>(Cells, Count, Out); return;
    default:
        for (int Cell = 0; Cell < Count; ++Cell, Out += Scale)
            std::fill_n(Out, Scale, Cells[Cell]);
    }
}

} // namespace

void TFramePicture::Enlarge(int Scale, int Left, int Top, int Right, int Bottom, std::uint32_t* TargetTop,
                            std::ptrdiff_t Stride) const
{
    if (Left >= Right || Top >= Bottom)
        return;
    const int Width = Right - Left;
    const auto RowBytes = static_cast<std::size_t>(Width) * sizeof(std::uint32_t);
    // A cell cut by the left edge, whole cells, then one cut by the right edge.
    const int FirstWhole = (Left + Scale - 1) / Scale;
    const int EndWhole = std::max(Right / Scale, FirstWhole);
    const int LeadPixels = std::min(FirstWhole * Scale, Right) - Left;
    const int TailPixels = std::max(Right - std::max(EndWhole * Scale, Left + LeadPixels), 0);
    const std::uint32_t* Enlarged = nullptr;   // the last row written, for the rows of the same cells
    int EnlargedCellRow = -1;
    for (int Y = Top; Y < Bottom; ++Y) {
        std::uint32_t* Line = TargetTop + static_cast<std::ptrdiff_t>(Y - Top) * Stride;
        const int CellRow = Y / Scale;
        if (CellRow == EnlargedCellRow) {
            std::memcpy(Line, Enlarged, RowBytes);
            continue;
        }
        const std::uint32_t* Cells = Row(CellRow);
        std::fill_n(Line, LeadPixels, Cells[Left / Scale]);
        EnlargeCells(Cells + FirstWhole, EndWhole - FirstWhole, Scale, Line + LeadPixels);
        std::fill_n(Line + (Width - TailPixels), TailPixels, Cells[(Right - 1) / Scale]);
        Enlarged = Line;
        EnlargedCellRow = CellRow;
    }
}
