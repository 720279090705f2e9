#include "core/platform/Bitmap.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

constexpr std::uint32_t StoredBlack = TBitmap::ToStored(0);

// The part of [Start, Start + Length) that lies in [0, Limit), as a start and a length (maybe 0).
struct TSpan {
    int Start;
    int Length;
};

// Wide arithmetic, so that positions and sizes near the int limits clip instead of overflowing.
TSpan ClipSpan(long long Start, long long Length, long long Limit)
{
    long long End = Start + std::max(Length, 0LL);
    Start = std::clamp(Start, 0LL, Limit);
    End = std::clamp(End, Start, Limit);
    return {static_cast<int>(Start), static_cast<int>(End - Start)};
}

std::size_t Index(int X, int Y, int Width)
{
    return static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(X);
}

// Clips the span [Pos, Pos + Length) to [0, Limit), moving the corner of the other picture
// along by Factor pixels for every pixel cut off at the start.
void ClipAxis(long long& Pos, long long& Other, long long& Length, long long Limit, long long Factor = 1)
{
    if (Pos < 0) {
        Length += Pos;
        Other -= Pos * Factor;
        Pos = 0;
    }
    Length = std::min(Length, Limit - Pos);
}

// Count pixels of From, each as Factor pixels in a row. The window's scales get a loop of their
// own, which the compiler unrolls: a frame enlarges millions of pixels.
template <int Factor>
void FillBlocksOf(std::uint32_t* To, const std::uint32_t* From, std::size_t Count)
{
    for (std::size_t I = 0; I < Count; ++I, To += Factor)
        for (int K = 0; K < Factor; ++K)
            To[K] = From[I];
}

template <std::size_t... Factors>
constexpr auto MakeBlockFillers(std::index_sequence<Factors...>)
{
    return std::array<void (*)(std::uint32_t*, const std::uint32_t*, std::size_t), sizeof...(Factors)>{
        FillBlocksOf<static_cast<int>(Factors) + 1>...};
}

constexpr auto BlockFillers = MakeBlockFillers(std::make_index_sequence<16>());

void FillBlocks(std::uint32_t* To, const std::uint32_t* From, std::size_t Count, int Factor)
{
    if (Factor <= static_cast<int>(BlockFillers.size())) {
        BlockFillers[static_cast<std::size_t>(Factor - 1)](To, From, Count);
        return;
    }
    for (std::size_t I = 0; I < Count; ++I, To += Factor)
        std::fill_n(To, Factor, From[I]);
}

} // namespace

void TBitmap::Resize(int Width, int Height)
{
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    if (Width == FWidth && Height == FHeight)
        return;
    std::vector<std::uint32_t> Resized(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height),
                                       StoredBlack);
    const int KeptWidth = std::min(Width, FWidth);
    const int KeptHeight = std::min(Height, FHeight);
    for (int Y = 0; Y < KeptHeight; ++Y)
        std::copy_n(FPixels.data() + Index(0, Y, FWidth), KeptWidth, Resized.data() + Index(0, Y, Width));
    FPixels = std::move(Resized);
    FWidth = Width;
    FHeight = Height;
}

void TBitmap::SetWidth(int Width) { Resize(Width, FHeight); }
void TBitmap::SetHeight(int Height) { Resize(FWidth, Height); }
void TBitmap::SetSize(int Width, int Height) { Resize(Width, Height); }

void TBitmap::FillRect(int Left, int Top, int Right, int Bottom, TColor Color)
{
    const TSpan Across = ClipSpan(Left, static_cast<long long>(Right) - Left, FWidth);
    const TSpan Down = ClipSpan(Top, static_cast<long long>(Bottom) - Top, FHeight);
    if (Across.Length == 0 || Down.Length == 0)
        return;
    const std::uint32_t Stored = ToStored(Color);
    for (int Y = Down.Start; Y < Down.Start + Down.Length; ++Y)
        std::fill_n(FPixels.data() + Index(Across.Start, Y, FWidth), Across.Length, Stored);
}

void TBitmap::CopyRect(int X, int Y, int Width, int Height, const TBitmap& Source, int SourceX, int SourceY)
{
    if (Width <= 0 || Height <= 0)
        return;
    // Clip the source block first, then the target, moving the other corner along each time.
    long long DX = X;
    long long DY = Y;
    long long SX = SourceX;
    long long SY = SourceY;
    long long W = Width;
    long long H = Height;
    ClipAxis(SX, DX, W, Source.FWidth);
    ClipAxis(SY, DY, H, Source.FHeight);
    ClipAxis(DX, SX, W, FWidth);
    ClipAxis(DY, SY, H, FHeight);
    if (W <= 0 || H <= 0)
        return;
    const auto Rows = static_cast<int>(H);
    const auto Count = static_cast<std::size_t>(W) * sizeof(std::uint32_t);
    // A copy within one picture may overlap: walk the rows away from the overlap.
    const bool Upwards = &Source == this && DY > SY;
    for (int R = 0; R < Rows; ++R) {
        const int Row = Upwards ? Rows - 1 - R : R;
        std::memmove(FPixels.data() + Index(static_cast<int>(DX), static_cast<int>(DY) + Row, FWidth),
                     Source.FPixels.data() + Index(static_cast<int>(SX), static_cast<int>(SY) + Row, Source.FWidth),
                     Count);
    }
}

void TBitmap::StretchDraw(const TBitmap& Source)
{
    if (&Source == this || Source.FWidth == 0 || Source.FHeight == 0 || FWidth == 0 || FHeight == 0)
        return;
    // Each target pixel takes the source pixel under its centre; with whole-number scales a
    // source block of n x n becomes a block of m x m exactly.
    std::vector<int> Columns(static_cast<std::size_t>(FWidth));
    for (int X = 0; X < FWidth; ++X)
        Columns[static_cast<std::size_t>(X)] =
            static_cast<int>((2LL * X + 1) * Source.FWidth / (2LL * FWidth));
    for (int Y = 0; Y < FHeight; ++Y) {
        const auto SourceY = static_cast<int>((2LL * Y + 1) * Source.FHeight / (2LL * FHeight));
        const std::uint32_t* From = Source.FPixels.data() + Index(0, SourceY, Source.FWidth);
        std::uint32_t* To = FPixels.data() + Index(0, Y, FWidth);
        for (int X = 0; X < FWidth; ++X)
            To[X] = From[Columns[static_cast<std::size_t>(X)]];
    }
}

void TBitmap::EnlargeRect(int X, int Y, int Width, int Height, const TBitmap& Source, int SourceX, int SourceY,
                          int Factor)
{
    if (Factor < 1 || Width <= 0 || Height <= 0 || &Source == this)
        return;
    // Clip the source block, moving the target corner a whole block per source pixel; then
    // clip the target, which may cut blocks at its edges.
    const long long F = Factor;
    long long SX = SourceX;
    long long SY = SourceY;
    long long W = Width;
    long long H = Height;
    long long DX = X;
    long long DY = Y;
    ClipAxis(SX, DX, W, Source.FWidth, F);
    ClipAxis(SY, DY, H, Source.FHeight, F);
    if (W <= 0 || H <= 0)
        return;
    const long long Left = std::max(DX, 0LL);
    const long long Right = std::min(DX + W * F, static_cast<long long>(FWidth));
    const long long Top = std::max(DY, 0LL);
    const long long Bottom = std::min(DY + H * F, static_cast<long long>(FHeight));
    if (Left >= Right || Top >= Bottom)
        return;
    const auto Span = static_cast<std::size_t>(Right - Left) * sizeof(std::uint32_t);
    for (long long Row = (Top - DY) / F; DY + Row * F < Bottom; ++Row) {
        const long long First = std::max(DY + Row * F, Top);
        const long long End = std::min(DY + (Row + 1) * F, Bottom);
        const std::uint32_t* From = Source.FPixels.data() + Index(static_cast<int>(SX), static_cast<int>(SY + Row), Source.FWidth);
        std::uint32_t* Line = FPixels.data() + Index(0, static_cast<int>(First), FWidth);
        // The block row's first pixel row: a block cut at the left edge, the whole blocks, a
        // block cut at the right edge; then copies of it.
        long long Column = (Left - DX) / F;
        long long TX = Left;
        const long long FirstWhole = std::min(DX + (Left - DX + F - 1) / F * F, Right);
        if (TX < FirstWhole) {
            std::fill(Line + TX, Line + FirstWhole, From[Column++]);
            TX = FirstWhole;
        }
        const long long Whole = (Right - TX) / F;
        FillBlocks(Line + TX, From + Column, static_cast<std::size_t>(Whole), Factor);
        TX += Whole * F;
        Column += Whole;
        if (TX < Right)
            std::fill(Line + TX, Line + Right, From[Column]);
        for (long long Copy = First + 1; Copy < End; ++Copy)
            std::memcpy(FPixels.data() + Index(static_cast<int>(Left), static_cast<int>(Copy), FWidth), Line + Left, Span);
    }
}

void TBitmap::Draw(int X, int Y, const TBitmap& Source)
{
    if (!Source.Transparent) {
        CopyRect(X, Y, Source.FWidth, Source.FHeight, Source, 0, 0);
        return;
    }
    if (&Source == this) {
        // Drawing a picture onto itself reads the picture as it was before the draw.
        TBitmap Copy;
        Copy.Assign(Source);
        Copy.Transparent = true;
        Draw(X, Y, Copy);
        return;
    }
    const TSpan Across = ClipSpan(X, Source.FWidth, FWidth);
    const TSpan Down = ClipSpan(Y, Source.FHeight, FHeight);
    const std::uint32_t SeeThrough = ToStored(Source.TransparentColor());
    // The clipped block starts this far into the source; both offsets are at least 0.
    const auto SourceX = static_cast<int>(Across.Start - static_cast<long long>(X));
    const auto SourceY = static_cast<int>(Down.Start - static_cast<long long>(Y));
    for (int Row = 0; Row < Down.Length; ++Row) {
        const std::uint32_t* From = Source.FPixels.data() + Index(SourceX, SourceY + Row, Source.FWidth);
        std::uint32_t* To = FPixels.data() + Index(Across.Start, Down.Start + Row, FWidth);
        for (int I = 0; I < Across.Length; ++I) {
            // Compare colour values, so that the unused fourth byte cannot tell two colours apart.
            if (FromStored(From[I]) != FromStored(SeeThrough))
                To[I] = From[I];
        }
    }
}

void TBitmap::Assign(const TBitmap& Source)
{
    if (&Source == this)
        return;
    FPixels = Source.FPixels;
    FWidth = Source.FWidth;
    FHeight = Source.FHeight;
}

TColor TBitmap::Pixel(int X, int Y) const
{
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return 0;
    return FromStored(FPixels[Index(X, Y, FWidth)]);
}

TColor TBitmap::TransparentColor() const { return Pixel(0, FHeight - 1); }
