#pragma once
// An off-screen picture of 32-bit pixels. Colours go in and come out as colour values
// (red in the low byte, then green, then blue); each pixel is stored as the word 0xFFRRGGBB,
// the screen's own format (QImage::Format_RGB32), so that showing the picture is a plain copy.
// Every operation clips to the pictures involved: nothing is read or written outside them.

#include <cstdint>
#include <vector>

using TColor = std::uint32_t;

constexpr TColor RGBColor(std::uint32_t Red, std::uint32_t Green, std::uint32_t Blue)
{
    return (Red & 0xFFu) | ((Green & 0xFFu) << 8) | ((Blue & 0xFFu) << 16);
}

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    TBitmap(TBitmap&&) noexcept = default;
    TBitmap& operator=(TBitmap&&) noexcept = default;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Resizing keeps the pixels of the overlapping top-left area; new pixels are black.
    // SetSize changes both in one step, without an intermediate picture.
    void SetWidth(int Width);
    void SetHeight(int Height);
    void SetSize(int Width, int Height);

    // Fills [Left, Right) x [Top, Bottom).
    void FillRect(int Left, int Top, int Right, int Bottom, TColor Color);
    void Fill(TColor Color) { FillRect(0, 0, FWidth, FHeight, Color); }
    // Plain block copy of Width x Height pixels from Source at (SourceX, SourceY) to (X, Y).
    void CopyRect(int X, int Y, int Width, int Height, const TBitmap& Source, int SourceX, int SourceY);
    // The whole of Source onto the whole of this picture, nearest pixel.
    void StretchDraw(const TBitmap& Source);
    // The Width x Height block of Source at (SourceX, SourceY) to (X, Y), every pixel as a
    // Factor x Factor block: an exact enlargement by a whole number.
    void EnlargeRect(int X, int Y, int Width, int Height, const TBitmap& Source, int SourceX, int SourceY,
                     int Factor);
    // Source at (X, Y); with Source.Transparent, pixels of Source's bottom-left colour are skipped.
    void Draw(int X, int Y, const TBitmap& Source);
    // Takes over Source's size and picture.
    void Assign(const TBitmap& Source);

    TColor Pixel(int X, int Y) const;   // 0 outside the picture

    bool Transparent = false;
    TColor TransparentColor() const;    // the bottom-left pixel

    // Raw access for showing the picture: Height rows of Width pixels, no padding.
    const std::uint32_t* Bits() const { return FPixels.data(); }
    std::uint32_t* Bits() { return FPixels.data(); }

    // A colour value as the stored word 0xFFRRGGBB, and back.
    static constexpr std::uint32_t ToStored(TColor Color)
    {
        return 0xFF000000u | ((Color & 0xFFu) << 16) | (Color & 0xFF00u) | ((Color >> 16) & 0xFFu);
    }
    static constexpr TColor FromStored(std::uint32_t Stored)
    {
        return ((Stored & 0xFFu) << 16) | (Stored & 0xFF00u) | ((Stored >> 16) & 0xFFu);
    }

private:
    void Resize(int Width, int Height);
    int FWidth = 0;
    int FHeight = 0;
    std::vector<std::uint32_t> FPixels;
};
