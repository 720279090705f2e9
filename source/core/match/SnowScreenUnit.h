#pragma once
// One player's playfield: the cell grid, its picture, the falling flakes and the settled snow.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/platform/Bitmap.h"
#include "core/platform/Random.h"
#include "core/match/ColorConv.h"

enum class TPixelType : std::uint8_t { surface, ground, snow, space, ice };

struct TFlake {
    std::int16_t X;
    std::int16_t Y;
    std::uint8_t Color;   // colour index: 1..254 ColorTable, 255 white
};

struct TPoint {
    std::int32_t X;
    std::int32_t Y;
};

// Colours of the flake indices 1..254 (entry 0 unused).
inline constexpr std::array<TColor, 255> ColorTable = MakeColorTable();

class TSnowScreen {
public:
    static constexpr int MaxFlakes = 40001;
    // The dimensions every playfield has (ScreenWidth, ScreenHeight, ExtraRows), and the rows of
    // its view and of its world that follow from them.
    static constexpr std::int16_t StandardWidth = 160;
    static constexpr std::int16_t StandardHeight = 200;
    static constexpr std::int16_t StandardExtraRows = 17;
    static constexpr int GridWidth = StandardWidth;
    static constexpr int ViewHeight = StandardHeight + StandardExtraRows + 1;      // 218
    static constexpr int GridHeight = 2 * StandardHeight + StandardExtraRows + 1;  // 418

    // The cell kinds, indexed [x][y]; column x is a pointer to its GridHeight cells.
    // Rows GridHeight and GridHeight + 1 of every column exist as well and are always ground:
    // whatever lies below the world is solid, so the snowfall never looks outside the grid.
    class TPixelGrid {
    public:
        TPixelType* operator[](int X) { return Cells.data() + X * ColumnStride; }
        const TPixelType* operator[](int X) const { return Cells.data() + X * ColumnStride; }
        // Reset makes every column at once: none before it, all after.
        int Columns() const { return Cells.empty() ? 0 : GridWidth; }
        static constexpr int ColumnStride = GridHeight + 2;
        std::vector<TPixelType> Cells;
    };

    // The settled colour of every world cell, indexed [x][y] with x from -1 to ScreenWidth + 1
    // and y from -1 to the world's last row; 0 where no snow has settled.
    // Stored row by row: releasing snow reads three neighbours in one row.
    class TSettledGrid {
    public:
        static constexpr int RowStride = GridWidth + 3;
        template <typename T>
        struct TColumn {
            T* Top;   // the cell of row 0
            T& operator[](int Y) const { return Top[Y * RowStride]; }
        };
        TColumn<std::uint8_t> operator[](int X) { return {Cells.data() + RowStride + X + 1}; }
        TColumn<const std::uint8_t> operator[](int X) const { return {Cells.data() + RowStride + X + 1}; }
        std::array<std::uint8_t, (GridHeight + 1) * RowStride> Cells{};
    };

    TSnowScreen();
    // A playfield is a value: the copy takes every field of ForEachField, of the flakes only the
    // live ones.
    TSnowScreen(const TSnowScreen& Other);
    TSnowScreen& operator=(const TSnowScreen& Other);

    // Rows of the view and of the world, from the fields.
    int ViewRows() const { return ScreenHeight + ExtraRows + 1; }
    int WorldRows() const { return 2 * ScreenHeight + ExtraRows + 1; }

    void Reset();
    void SetPixel(std::int16_t X, std::int16_t Y, TPixelType Kind, std::uint8_t ColorIndex);
    void DrawLine(TPoint P1, TPoint P2, TPixelType Kind);

    void AddFlake(TPoint Point, std::uint8_t ColorIndex);
    // Both draw their numbers from Random, the match's generator.
    void MoveFlakes(TRandom& Random);
    void ReleaseAbove(std::int32_t X, std::int32_t Y, TRandom& Random);
    bool TopReached() const;

    // The picture, one pixel per world cell, in the stored format of TBitmap. PaintRows paints
    // the first Columns cells of Rows world rows from FirstRow on (rows outside the world show
    // space), row K at Into + K * Stride; StoredPixel gives one cell's pixel, Picture the world's.
    void PaintRows(int FirstRow, int Rows, int Columns, std::uint32_t* Into, std::ptrdiff_t Stride) const;
    std::uint32_t StoredPixel(int X, int Y) const;
    TBitmap Picture() const;

    // Fields, in the playfield's own order.
    std::array<TFlake, MaxFlakes> Flakes{};   // the first FlakeCount are the live ones
    std::int32_t FlakeCount = 0;
    TSettledGrid SettledColor;
    static constexpr TColor SpaceColor = 0;
    static constexpr TColor SnowColor = 16777215;
    static constexpr TColor IceColor = 16750862;
    static constexpr TColor SurfaceColor = 255;
    TPixelGrid Pixels;
    // The colour index every snow cell shows, indexed like Pixels (X * ColumnStride + Y).
    // The picture is painted from the kinds and these when it is shown (PaintRows), not by
    // every move: a step then writes one byte for a moved flake instead of two pixels.
    std::array<std::uint8_t, GridWidth * TPixelGrid::ColumnStride> ShownColor{};
    std::int32_t FallenCount = 0;
    bool Drawing = false;
    bool Erasing = false;
    std::int8_t DX = 0;
    std::int8_t DY = 0;
    std::int16_t ScreenWidth = 0;
    std::int16_t ScreenHeight = 0;
    std::int16_t ExtraRows = 0;
    std::int16_t XOffset = 0;
    std::uint8_t Elevation = 0;
    std::int32_t CursorX = 0;
    std::int32_t CursorY = 0;

    // What a field is for: Course fields decide how the match goes on (they are hashed and
    // compared between machines), Picture fields only what it shows, Shape fields are the
    // dimensions, the same in every match.
    enum class TFieldUse : std::uint8_t { Course, Picture, Shape };
    // A use as a type, so that a visitor can choose by it at compile time:
    // decltype(Use)::value.
    template <TFieldUse Use>
    using TFieldUseTag = std::integral_constant<TFieldUse, Use>;
    // Calls Visit(Name, &TSnowScreen::Field, TFieldUseTag<Use>) for every field, each once, Course fields in
    // the order of the state's hash. The copy, the hash, the dump and the comparison of two
    // playfields all go through here; a test holds it to the class's layout, so a field left
    // out fails.
    template <typename TVisit>
    static constexpr void ForEachField(TVisit&& Visit)
    {
        constexpr TFieldUseTag<TFieldUse::Course> Course{};
        constexpr TFieldUseTag<TFieldUse::Picture> Picture{};
        constexpr TFieldUseTag<TFieldUse::Shape> Shape{};
        // FlakeCount before Flakes: the copy takes as many flakes as it says.
        Visit("FlakeCount", &TSnowScreen::FlakeCount, Course);
        Visit("Flakes", &TSnowScreen::Flakes, Course);
        Visit("Pixels", &TSnowScreen::Pixels, Course);
        Visit("SettledColor", &TSnowScreen::SettledColor, Course);
        Visit("FallenCount", &TSnowScreen::FallenCount, Course);
        Visit("Drawing", &TSnowScreen::Drawing, Course);
        Visit("Erasing", &TSnowScreen::Erasing, Course);
        Visit("DX", &TSnowScreen::DX, Course);
        Visit("DY", &TSnowScreen::DY, Course);
        Visit("Elevation", &TSnowScreen::Elevation, Course);
        Visit("CursorX", &TSnowScreen::CursorX, Course);
        Visit("CursorY", &TSnowScreen::CursorY, Course);
        Visit("ShownColor", &TSnowScreen::ShownColor, Picture);
        Visit("ScreenWidth", &TSnowScreen::ScreenWidth, Shape);
        Visit("ScreenHeight", &TSnowScreen::ScreenHeight, Shape);
        Visit("ExtraRows", &TSnowScreen::ExtraRows, Shape);
        Visit("XOffset", &TSnowScreen::XOffset, Shape);
    }

private:
    template <typename T>
    static void CopyField(T& Into, const T& From, std::int32_t) { Into = From; }
    static void CopyField(std::array<TFlake, MaxFlakes>& Into, const std::array<TFlake, MaxFlakes>& From,
                          std::int32_t Count)
    {
        const auto Live = static_cast<std::size_t>(Count < 0 ? 0 : Count > MaxFlakes ? MaxFlakes : Count);
        std::copy_n(From.begin(), Live, Into.begin());
    }

    bool IsFlakeCell(std::int32_t X, std::int32_t Y) const;
    // ReleaseAbove for a cell of the world (0 <= X < ScreenWidth, 0 <= Y < GridHeight), with
    // the list's length in Count.
    void ReleaseAboveCell(int X, int Y, std::int32_t& Count, TRandom& Random);
    // The settled snow of the cells X - 1, X and X + 1 of row Row becomes falling flakes, in
    // release order for the number drawn (LeftFirst: Random(2) was 1), appended to a list of
    // Count flakes; gives the new length.
    std::int32_t ReleaseRow(int X, int Row, bool LeftFirst, std::int32_t Count);
    // MoveFlakes with its random numbers drawn through a TDraws (TRandomBits from the built-in
    // generator, or one Random(2) for each draw).
    template <typename TDraws>
    void StepFlakes(TRandom& Random);
    // The stored colour of a cell of this kind that keeps this colour index.
    std::uint32_t StoredColor(TPixelType Kind, std::uint8_t Index) const;
};
