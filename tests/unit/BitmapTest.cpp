/*
 * Checks TBitmap by drawing on tiny pictures and comparing the whole result with rows of letters.
 * Make builds a picture from such rows and Show turns it back into rows, so a failed comparison
 * prints as two readable pictures. Make draws through FillRect and Show reads through Pixel, so a
 * fault in either of these shows up in tests of other operations as well. The drawing tests run
 * tables of cases for clipping, with coordinates up to INT_MIN and INT_MAX, and then try empty
 * pictures or a picture drawn onto itself.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/platform/Bitmap.h"

namespace {

// Small pictures as rows of characters: '.' is black, 'a'..'z' the colour values 1..26.
TBitmap Make(const std::vector<std::string>& Rows)
{
    // The first row alone sets the width, so later rows must be at least as long, or the indexing
    // below reads past their end. An empty list gives a 0 by 0 picture.
    TBitmap Bitmap;
    Bitmap.SetSize(Rows.empty() ? 0 : static_cast<int>(Rows[0].size()), static_cast<int>(Rows.size()));
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
        for (int X = 0; X < Bitmap.Width(); ++X) {
            // One-pixel rectangles work because the right and bottom edges are exclusive. 'c'
            // becomes 'c' - 'a' + 1 = 3, which leaves 0 free for black.
            const char C = Rows[static_cast<std::size_t>(Y)][static_cast<std::size_t>(X)];
            Bitmap.FillRect(X, Y, X + 1, Y + 1, C == '.' ? 0u : static_cast<TColor>(C - 'a' + 1));
        }
    return Bitmap;
}

// The inverse of Make: 0 gives '.', 3 gives 'c'. A value above 26 gives '?', so a damaged colour
// cannot pass for a letter.
std::vector<std::string> Show(const TBitmap& Bitmap)
{
    std::vector<std::string> Rows;
    for (int Y = 0; Y < Bitmap.Height(); ++Y) {
        std::string Row;
        for (int X = 0; X < Bitmap.Width(); ++X) {
            const TColor Color = Bitmap.Pixel(X, Y);
            Row += Color == 0 ? '.' : Color <= 26 ? static_cast<char>('a' + Color - 1) : '?';
        }
        Rows.push_back(Row);
    }
    return Rows;
}

} // namespace

TEST(Bitmap, PixelsAreStoredInTheScreensFormatAndReadBackAsColourValues)
{
    TBitmap Bitmap;
    Bitmap.SetSize(2, 1);
    Bitmap.FillRect(0, 0, 1, 1, RGBColor(0x11, 0x22, 0x33));
    Bitmap.FillRect(1, 0, 2, 1, 0xAB000000u | RGBColor(1, 2, 3));   // the top byte is not a colour
    // 0xFFRRGGBB, as QImage::Format_RGB32 holds a pixel.
    EXPECT_EQ(Bitmap.Bits()[0], 0xFF112233u);
    // The 0xAB passed in is gone: the stored top byte is 0xFF whatever the caller had there.
    EXPECT_EQ(Bitmap.Bits()[1], 0xFF010203u);
    EXPECT_EQ(Bitmap.Pixel(0, 0), RGBColor(0x11, 0x22, 0x33));
    EXPECT_EQ(Bitmap.Pixel(1, 0), RGBColor(1, 2, 3));
    // The round trip must also drop the 0xFF that storing adds, or colours read back would never
    // equal the values drawn.
    EXPECT_EQ(TBitmap::FromStored(TBitmap::ToStored(0xFF990E)), 0xFF990Eu);
    // The picture is 2 by 1, so {2, 0} and {0, 1} lie just past its edges. Reading outside yields
    // 0, the same as black, so a caller cannot tell the two apart.
    for (const auto& [X, Y] : std::vector<std::pair<int, int>>{{-1, 0}, {2, 0}, {0, 1}, {0, -1}, {INT_MIN, INT_MAX}})
        EXPECT_EQ(Bitmap.Pixel(X, Y), 0u);
}

TEST(Bitmap, ResizingKeepsTheOverlapAndBlackensNewPixels)
{
    TBitmap Bitmap = Make({"abc", "def"});
    Bitmap.SetWidth(4);
    EXPECT_EQ(Show(Bitmap), (std::vector<std::string>{"abc.", "def."}));
    Bitmap.SetHeight(3);
    EXPECT_EQ(Show(Bitmap), (std::vector<std::string>{"abc.", "def.", "...."}));
    // Shrinking cuts from the right and the bottom; the top-left corner stays where it is.
    Bitmap.SetSize(2, 1);
    EXPECT_EQ(Show(Bitmap), (std::vector<std::string>{"ab"}));
    // A negative width counts as 0 while the height is still taken. No pixel survives a width of
    // 0, so growing again below gives black and not the old "ab".
    Bitmap.SetSize(-5, 3);
    EXPECT_EQ(Bitmap.Width(), 0);
    EXPECT_EQ(Bitmap.Height(), 3);
    Bitmap.SetSize(2, 2);
    EXPECT_EQ(Show(Bitmap), (std::vector<std::string>{"..", ".."}));
}

TEST(Bitmap, FillRectClipsToThePicture)
{
    // Right and Bottom are exclusive: {1, 1, 3, 2} fills columns 1 and 2 of row 1 only. With
    // INT_MIN to INT_MAX, Right - Left does not fit an int, so edges have to be clipped before a
    // width is computed from them.
    const struct {
        int Left, Top, Right, Bottom;
        std::vector<std::string> After;
    } Cases[] = {
        {0, 0, 4, 3, {"zzzz", "zzzz", "zzzz"}},
        {1, 1, 3, 2, {"....", ".zz.", "...."}},
        {-2, -2, 1, 1, {"z...", "....", "...."}},
        {3, 2, 10, 10, {"....", "....", "...z"}},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {"zzzz", "zzzz", "zzzz"}},
        {2, 0, 2, 3, {"....", "....", "...."}},     // no width
        {3, 2, 1, 0, {"....", "....", "...."}},     // right of right, below bottom
        {4, 0, 9, 3, {"....", "....", "...."}},
        {-9, -9, 0, 0, {"....", "....", "...."}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Left << "," << Case.Top << "," << Case.Right << "," << Case.Bottom);
        TBitmap Bitmap = Make({"....", "....", "...."});
        Bitmap.FillRect(Case.Left, Case.Top, Case.Right, Case.Bottom, 26);
        EXPECT_EQ(Show(Bitmap), Case.After);
    }
    // Filling a picture without pixels must neither write anything nor give it a size.
    TBitmap Empty;
    Empty.FillRect(0, 0, 5, 5, 1);
    Empty.Fill(1);
    EXPECT_EQ(Empty.Width(), 0);
}

TEST(Bitmap, CopyRectClipsToBothPictures)
{
    // Clipping one side has to shift the other by the same amount. With the target corner at -1,-1
    // the first visible pixel is source 1,1, the 'e'; with the source corner at -1,-2, source 0,0
    // lands on target 1,2. In the INT_MAX rows, X + Width overflows an int, and a source block
    // starting at INT_MIN with width INT_MAX still ends left of column 0.
    const TBitmap Source = Make({"abc", "def", "ghi"});
    const struct {
        int X, Y, Width, Height, SourceX, SourceY;
        std::vector<std::string> After;
    } Cases[] = {
        {0, 0, 3, 3, 0, 0, {"abc.", "def.", "ghi."}},
        {1, 1, 2, 1, 1, 1, {"....", ".ef.", "...."}},
        {-1, -1, 3, 3, 0, 0, {"ef..", "hi..", "...."}},     // target corner off the picture
        {0, 0, 3, 3, -1, -2, {"....", "....", ".ab."}},     // source corner off the picture
        {2, 1, 9, 9, 0, 0, {"....", "..ab", "..de"}},       // larger than both
        {0, 0, 3, 3, 3, 0, {"....", "....", "...."}},       // source block entirely outside
        {0, 0, -3, 3, 0, 0, {"....", "....", "...."}},
        {0, 0, 3, 0, 0, 0, {"....", "....", "...."}},
        {INT_MAX, 0, INT_MAX, 3, 0, 0, {"....", "....", "...."}},
        {0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN, {"....", "....", "...."}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.X << "," << Case.Y << " " << Case.Width << "x" << Case.Height
                                        << " from " << Case.SourceX << "," << Case.SourceY);
        TBitmap Target = Make({"....", "....", "...."});
        Target.CopyRect(Case.X, Case.Y, Case.Width, Case.Height, Source, Case.SourceX, Case.SourceY);
        EXPECT_EQ(Show(Target), Case.After);
    }
    // An empty picture is tried as source and then as target; the target picture keeps its black
    // pixels in both cases.
    TBitmap Empty;
    TBitmap Target = Make({".."});
    Target.CopyRect(0, 0, 2, 1, Empty, 0, 0);
    Empty.CopyRect(0, 0, 2, 1, Target, 0, 0);
    EXPECT_EQ(Show(Target), std::vector<std::string>{".."});
}

TEST(Bitmap, CopyRectWithinOnePictureReadsItAsItWas)
{
    TBitmap Down = Make({"abc", "def", "ghi"});
    // The target overlaps the source further down. Copying rows from the top would overwrite row 1
    // with "dab" before it is read, and the last row would become "gda" instead of "gde".
    Down.CopyRect(1, 1, 2, 2, Down, 0, 0);
    EXPECT_EQ(Show(Down), (std::vector<std::string>{"abc", "dab", "gde"}));
    TBitmap Up = Make({"abc", "def", "ghi"});
    // The opposite overlap, which breaks when rows are copied from the bottom: row 1 would already
    // be "hif" when row 0 reads it, giving "ifc" instead of "efc".
    Up.CopyRect(0, 0, 2, 2, Up, 1, 1);
    EXPECT_EQ(Show(Up), (std::vector<std::string>{"ef" "c", "hi" "f", "ghi"}));
}

TEST(Bitmap, StretchDrawTurnsEveryBlockIntoABlock)
{
    // Three by two cells of distinct colours, at every pair of whole scales 1..5.
    for (int From = 1; From <= 5; ++From)
        for (int To = 1; To <= 5; ++To) {
            SCOPED_TRACE(testing::Message() << From << " -> " << To);
            // Cell numbers run 0 to 5 by rows, and each cell is filled with its number plus 1. For
            // From = 2, cell 5 covers columns 4 and 5 of rows 2 and 3.
            TBitmap Source;
            Source.SetSize(3 * From, 2 * From);
            for (int Cell = 0; Cell < 6; ++Cell)
                Source.FillRect(Cell % 3 * From, Cell / 3 * From, (Cell % 3 + 1) * From, (Cell / 3 + 1) * From,
                                static_cast<TColor>(Cell + 1));
            TBitmap Target;
            Target.SetSize(3 * To, 2 * To);
            // Dividing a target position by To gives its cell back: with To = 3, pixel 7,4 is in
            // column 2, row 1, so its colour is 2 + 3 + 1 = 6. Scales that do not divide each
            // other, such as 2 -> 3, must still give blocks of equal size.
            Target.StretchDraw(Source);
            for (int Y = 0; Y < Target.Height(); ++Y)
                for (int X = 0; X < Target.Width(); ++X)
                    ASSERT_EQ(Target.Pixel(X, Y), static_cast<TColor>(X / To + 3 * (Y / To) + 1)) << X << "," << Y;
        }
}

TEST(Bitmap, StretchDrawNearestPixelAndEmptyPictures)
{
    TBitmap Target = Make({".....", "....."});
    // Two columns spread over five, sampled at pixel centres: target column 2 has its centre at
    // 2.5, and 2.5 * 2 / 5 = 1, so it takes 'b'. Sampling at left edges would give "aaabb".
    Target.StretchDraw(Make({"ab", "cd"}));
    EXPECT_EQ(Show(Target), (std::vector<std::string>{"aabbb", "ccddd"}));

    TBitmap Small = Make({"z"});
    // By the same rule a single target pixel takes the middle of the source, not its top-left
    // corner.
    Small.StretchDraw(Make({"abc", "def", "ghi"}));
    EXPECT_EQ(Show(Small), std::vector<std::string>{"e"});

    TBitmap Kept = Make({"ab"});
    // An empty source leaves the target as it was instead of blackening it, and drawing a picture
    // onto itself changes nothing.
    Kept.StretchDraw(TBitmap{});
    Kept.StretchDraw(Kept);
    EXPECT_EQ(Show(Kept), std::vector<std::string>{"ab"});
    TBitmap Empty;
    Empty.StretchDraw(Kept);
    EXPECT_EQ(Empty.Width(), 0);
}

TEST(Bitmap, EnlargeRectMakesEveryPixelABlockAndClipsToBothPictures)
{
    // Width and Height count source pixels, while X and Y are target pixels: two source pixels at
    // factor 3 cover six columns. With the target at -1 and factor 2, only half of the 'a' block
    // is lost; with the source at -1, 'a' starts at column 2. A factor of 0 or a negative width
    // draws nothing, and the last row makes Width * Factor far too large for an int.
    const TBitmap Source = Make({"abc", "def"});
    const struct {
        int X, Y, Width, Height, SourceX, SourceY, Factor;
        std::vector<std::string> After;
    } Cases[] = {
        {0, 0, 3, 2, 0, 0, 2, {"aabbcc.", "aabbcc.", "ddeeff.", "ddeeff.", "......."}},
        {1, 1, 2, 1, 1, 1, 3, {".......", ".eeefff", ".eeefff", ".eeefff", "......."}},
        {0, 0, 3, 2, 0, 0, 1, {"abc....", "def....", ".......", ".......", "......."}},
        // A target corner off the picture cuts blocks; a source corner off the picture moves
        // the target by whole blocks.
        {-1, -1, 3, 2, 0, 0, 2, {"abbcc..", "deeff..", "deeff..", ".......", "......."}},
        {0, 0, 3, 3, -1, -1, 2, {".......", ".......", "..aabb.", "..aabb.", "..ddee."}},
        {4, 3, 9, 9, 0, 0, 2, {".......", ".......", ".......", "....aab", "....aab"}},
        {0, 0, 3, 2, 3, 0, 2, {".......", ".......", ".......", ".......", "......."}},
        {0, 0, 3, 2, 0, 0, 0, {".......", ".......", ".......", ".......", "......."}},
        {0, 0, -3, 2, 0, 0, 2, {".......", ".......", ".......", ".......", "......."}},
        {INT_MAX, INT_MIN, 3, 2, 0, 0, 255, {".......", ".......", ".......", ".......", "......."}},
        {0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MAX, {".......", ".......", ".......", ".......", "......."}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.X << "," << Case.Y << " " << Case.Width << "x" << Case.Height
                                        << " from " << Case.SourceX << "," << Case.SourceY << " by " << Case.Factor);
        TBitmap Target = Make({".......", ".......", ".......", ".......", "......."});
        Target.EnlargeRect(Case.X, Case.Y, Case.Width, Case.Height, Source, Case.SourceX, Case.SourceY, Case.Factor);
        EXPECT_EQ(Show(Target), Case.After);
    }
}

TEST(Bitmap, DrawSkipsTheBottomLeftColourOfATransparentSource)
{
    // The bottom-left pixel is black, so with transparency on the four black corners let the
    // target show through, and with it off they are drawn as black.
    TBitmap Cursor = Make({".a.", "aba", ".a."});
    const struct {
        bool Transparent;
        int X, Y;
        std::vector<std::string> After;
    } Cases[] = {
        {true, 0, 0, {"zazz", "aba.", "zazz"}},
        {true, -1, 1, {"zzzz", "azz.", "bazz"}},
        {true, 2, 2, {"zzzz", "zzz.", "zzza"}},
        {false, 2, 2, {"zzzz", "zzz.", "zz.a"}},
        {false, 0, 0, {".a.z", "aba.", ".a.z"}},
        {true, INT_MAX, INT_MIN, {"zzzz", "zzz.", "zzzz"}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Transparent << " at " << Case.X << "," << Case.Y);
        TBitmap Target = Make({"zzzz", "zzz.", "zzzz"});
        // The flag belongs to the source picture, and Cursor is shared by all cases, so it is set
        // anew on every pass.
        Cursor.Transparent = Case.Transparent;
        Target.Draw(Case.X, Case.Y, Cursor);
        EXPECT_EQ(Show(Target), Case.After);
    }
    // The see-through colour is whatever the bottom-left pixel holds.
    TBitmap Framed = Make({"ab", "ba"});
    Framed.Transparent = true;
    EXPECT_EQ(Framed.TransparentColor(), 2u);
    TBitmap Target = Make({"zz", "zz"});
    Target.Draw(0, 0, Framed);
    EXPECT_EQ(Show(Target), (std::vector<std::string>{"az", "za"}));
    // Source and target are the same picture here: the 'a' at 0,0 moves to 1,0, while the 'b'
    // below it is the see-through colour and leaves 1,1 alone.
    Framed.Draw(1, 0, Framed);
    EXPECT_EQ(Show(Framed), (std::vector<std::string>{"aa", "ba"}));
    EXPECT_EQ(TBitmap{}.TransparentColor(), 0u);
}

TEST(Bitmap, AssignTakesOverSizeAndPicture)
{
    TBitmap Target = Make({"zzzz"});
    TBitmap Source = Make({"ab", "cd"});
    Target.Assign(Source);
    // Changing the source afterwards shows that Target holds its own pixels and does not share
    // them.
    Source.Fill(5);
    EXPECT_EQ(Show(Target), (std::vector<std::string>{"ab", "cd"}));
    // Assigning a picture to itself must not free or clear the pixels before they are copied.
    Target.Assign(Target);
    EXPECT_EQ(Show(Target), (std::vector<std::string>{"ab", "cd"}));
    Target.Assign(TBitmap{});
    EXPECT_EQ(Target.Width(), 0);
    EXPECT_EQ(Target.Height(), 0);
}
