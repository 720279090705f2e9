#pragma once
// The window picture at one pixel per cell: both views side by side with both cursors over
// them. At every scale the window shows exactly this picture with each pixel a Scale x Scale
// block, so a frame composes it (a few hundred kilobytes, whatever the window's size), learns
// from it which rows changed since the last frame, and enlarges only those onto the screen.

#include <cstdint>
#include <vector>

#include "core/platform/Bitmap.h"

class TSnowScreen;

class TFramePicture {
public:
    TFramePicture();

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    const std::uint32_t* Row(int Y) const { return FPixels.data() + static_cast<std::ptrdiff_t>(Y) * FWidth; }

    // Composes the picture of the two playfields (left, right) and the cursor picture (its
    // see-through pixels left out), player 2's cursor last. Returns one flag per row: whether
    // that row differs from the picture composed before (every row the first time).
    const std::vector<bool>& Compose(const TSnowScreen& Left, const TSnowScreen& Right, const TBitmap& Cursor);

    // The device pixels [Left, Right) x [Top, Bottom) of the enlarged picture, Scale pixels a
    // cell, written to Target, whose row Top starts at TargetTop and whose rows lie Stride
    // pixels apart. The rectangle must lie inside the enlarged picture.
    void Enlarge(int Scale, int Left, int Top, int Right, int Bottom, std::uint32_t* TargetTop,
                 std::ptrdiff_t Stride) const;

private:
    void ComposeView(const TSnowScreen& Screen, std::uint32_t* Into) const;
    void ComposeCursor(const TSnowScreen& Screen, const TBitmap& Cursor, std::uint32_t* Into) const;
    int FWidth;
    int FHeight;
    std::vector<std::uint32_t> FPixels;    // the picture the window shows
    std::vector<std::uint32_t> FNext;      // the one being composed
    std::vector<bool> FChanged;
    bool FComposed = false;
};
