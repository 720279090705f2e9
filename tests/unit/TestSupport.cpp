/*
 * Implements two predictable random sources and a text notation for setting up and checking a snow
 * playfield. Both sources log n before answering, and the length of that log is the scripted
 * source's position in its answer list. A picture is drawn into a screen cell by cell, and a block
 * can later be read back as text or checked against the rendered bitmap. Text rows run by Y first
 * while the screen's arrays are indexed [X][Y]. Bad scripts and bad pictures are reported as
 * non-fatal test failures, so the run goes on with a 0 or an untouched cell.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

// n must be positive, since it is the divisor of the final remainder.
std::int32_t TSeededRandom::Next(std::int32_t n)
{
    Asked.push_back(n);
    // splitmix64: every seed gives a well-spread sequence.
    State += 0x9E3779B97F4A7C15ull;
    // The mixing works on a copy, so State itself only moves on by the fixed step from call to
    // call.
    std::uint64_t Z = State;
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    Z ^= Z >> 31;
    // The remainder is taken unsigned; a signed Z could be negative and give a result below 0.
    return static_cast<std::int32_t>(Z % static_cast<std::uint64_t>(n));
}

std::int32_t TScriptedRandom::Next(std::int32_t n)
{
    // Taken before the push, so it is the zero-based index of this call: after two calls it is 2
    // and picks the third answer.
    const std::size_t Call = Asked.size();
    Asked.push_back(n);
    if (Call >= Answers.size()) {
        ADD_FAILURE() << "the scripted random source ran out: call " << Call + 1 << " asked Random(" << n
                      << ") after all " << Answers.size() << " answers were used";
        return 0;
    }
    const std::int32_t Answer = Answers[Call];
    if (Answer < 0 || Answer >= n) {
        ADD_FAILURE() << "scripted answer " << Answer << " of call " << Call + 1 << " is outside Random(" << n
                      << ")'s range 0.." << n - 1;
        return 0;
    }
    return Answer;
}

namespace Picture {

namespace {

// The colour of the newest flake in each cell, for the cells that hold one.
std::map<std::pair<int, int>, std::uint8_t> FlakeColors(const TSnowScreen& Screen)
{
    std::map<std::pair<int, int>, std::uint8_t> Colors;
    for (std::int32_t I = 0; I < Screen.FlakeCount; ++I) {
        const TFlake& Flake = Screen.Flakes[static_cast<std::size_t>(I)];
        // Assignment lets a higher index replace a lower one: if flakes 2 and 7 share a cell, the
        // colour of 7 stays.
        Colors[{Flake.X, Flake.Y}] = Flake.Color;
    }
    return Colors;
}

// Guards the direct array indexing in the functions below, which must call it before touching a
// cell.
bool InWorld(int X, int Y)
{
    return X >= 0 && X < TSnowScreen::GridWidth && Y >= 0 && Y < TSnowScreen::GridHeight;
}

} // namespace

std::unique_ptr<TSnowScreen> MakeScreen()
{
    auto Screen = std::make_unique<TSnowScreen>();
    Screen->Reset();
    return Screen;
}

void Draw(TSnowScreen& Screen, int Left, int Top, const std::vector<std::string>& Rows)
{
    for (std::size_t Row = 0; Row < Rows.size(); ++Row) {
        for (std::size_t Col = 0; Col < Rows[Row].size(); ++Col) {
            const int X = Left + static_cast<int>(Col);
            const int Y = Top + static_cast<int>(Row);
            // Checked while the coordinates are still int, before they are narrowed to 16 bits or
            // used as indexes.
            if (!InWorld(X, Y)) {
                ADD_FAILURE() << "picture cell (" << X << "," << Y << ") lies outside the world";
                continue;
            }
            const auto CellX = static_cast<std::int16_t>(X);
            const auto CellY = static_cast<std::int16_t>(Y);
            switch (Rows[Row][Col]) {
            case '#': Screen.SetPixel(CellX, CellY, TPixelType::ground, 0); break;
            case '=': Screen.SetPixel(CellX, CellY, TPixelType::surface, 0); break;
            case '.': Screen.SetPixel(CellX, CellY, TPixelType::space, 0); break;
            case '~': Screen.SetPixel(CellX, CellY, TPixelType::ice, 0); break;
            case '*': Screen.AddFlake({X, Y}, 255); break;
            case 'o':
                Screen.SetPixel(CellX, CellY, TPixelType::snow, 255);
                // Read recognises settled snow by a nonzero colour here, not by the pixel kind
                // alone.
                Screen.SettledColor[X][Y] = 255;
                break;
            default:
                // This also refuses the blank, '?', '@' and '!' that Read can produce, so not
                // every picture read back can be drawn again.
                ADD_FAILURE() << "unknown picture character '" << Rows[Row][Col] << "'";
            }
        }
    }
}

std::vector<std::string> Read(const TSnowScreen& Screen, int Left, int Top, int Width, int Height)
{
    const auto Flakes = FlakeColors(Screen);
    std::vector<std::string> Rows;
    for (int Y = Top; Y < Top + Height; ++Y) {
        std::string Line;
        for (int X = Left; X < Left + Width; ++X) {
            if (!InWorld(X, Y)) {
                // A blank keeps the columns aligned: with Left at -1 and Width 3, the row is a
                // blank followed by cells 0 and 1.
                Line += ' ';
                continue;
            }
            switch (Screen.Pixels[X][Y]) {
            case TPixelType::ground: Line += '#'; break;
            case TPixelType::surface: Line += '='; break;
            case TPixelType::space: Line += '.'; break;
            case TPixelType::ice: Line += '~'; break;
            case TPixelType::snow: {
                const bool Falling = Flakes.count({X, Y}) != 0;
                const bool Settled = Screen.SettledColor[X][Y] != 0;
                Line += Falling ? (Settled ? '@' : '*') : (Settled ? 'o' : '?');
                break;
            }
            default: Line += '!';
            }
        }
        Rows.push_back(Line);
    }
    return Rows;
}

std::vector<std::string> ReadLike(const TSnowScreen& Screen, int Left, int Top, const std::vector<std::string>& Rows)
{
    // The first row sets the width for all, so rows should be equally long: {"..", "..."} reads
    // back two columns in both rows.
    const int Width = Rows.empty() ? 0 : static_cast<int>(Rows.front().size());
    return Read(Screen, Left, Top, Width, static_cast<int>(Rows.size()));
}

std::vector<std::string> MispaintedCells(const TSnowScreen& Screen, int Left, int Top, int Width, int Height)
{
    const auto Flakes = FlakeColors(Screen);
    const TBitmap Shown = Screen.Picture();
    // Index 255 stands for the screen's own snow colour; other indexes are looked up in the table.
    const auto IndexColor = [&](std::uint8_t Index) { return Index == 255 ? Screen.SnowColor : ColorTable[Index]; };
    std::vector<std::string> Wrong;
    for (int Y = Top; Y < Top + Height; ++Y) {
        for (int X = Left; X < Left + Width; ++X) {
            if (!InWorld(X, Y))
                continue;
            TColor Expected = Screen.SpaceColor;
            switch (Screen.Pixels[X][Y]) {
            case TPixelType::ground:
            case TPixelType::surface: Expected = Screen.SurfaceColor; break;
            case TPixelType::ice: Expected = Screen.IceColor; break;
            case TPixelType::space: Expected = Screen.SpaceColor; break;
            case TPixelType::snow: {
                const auto Flake = Flakes.find({X, Y});
                // A flake hides settled snow beneath it, so its colour is the expected one when a
                // cell holds both.
                Expected = IndexColor(Flake != Flakes.end() ? Flake->second : Screen.SettledColor[X][Y]);
                break;
            }
            }
            if (Shown.Pixel(X, Y) != Expected)
                Wrong.push_back("(" + std::to_string(X) + "," + std::to_string(Y) + ")");
        }
    }
    return Wrong;
}

// The break comes before each row, so the first row also starts on a fresh line below the message;
// no rows give an empty text.
std::string Join(const std::vector<std::string>& Rows)
{
    std::string Text;
    for (const auto& Row : Rows)
        Text += "\n" + Row;
    return Text;
}

} // namespace Picture
