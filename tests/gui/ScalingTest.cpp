// Window scaling: the scale chosen for a client area, and where the picture lands in it.
// These tests also run with QT_SCALE_FACTOR 1.5 and 2: every cell must stay a square of whole
// device pixels.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <cmath>
#include <cstdlib>

#include "GuiSupport.h"
#include "desktop/window/PauseControl.h"
#include "desktop/window/PictureLabel.h"
#include "desktop/window/Timer.h"

namespace {

// Resizes the real window, grabs what it shows and compares the pixels with positions worked out
// from the cells. The picture is 320 by 218 cells, two views of 160 columns side by side, drawn at
// one whole scale and centred, with the button colour around it. Sizes are asked for in device
// pixels, but the window takes logical ones, so a test must go on with the size that
// SetDeviceClientSize returns, not the one it asked for. The later tests use the same window for
// the result and "Paused" labels, whose size and place follow the picture.
class Scaling : public TGameTest {
protected:
    void SetUp() override { Start("NumSurfaces=0\n"); }

    // Gives the client area this size in device pixels (as near as the ratio allows).
    QSize SetDeviceClientSize(int Width, int Height)
    {
        const qreal Ratio = Form1->devicePixelRatioF();
        // Rounding to logical pixels can miss the size asked for: at a ratio of 2, a width of 319
        // becomes 160 logical pixels, which is 320 device pixels.
        Form1->SetClientSize(static_cast<int>(std::lround(Width / Ratio)), static_cast<int>(std::lround(Height / Ratio)));
        // Lets the resize and what follows from it happen before the size is read back.
        QApplication::processEvents();
        return {Form1->DeviceClientWidth(), Form1->DeviceClientHeight()};
    }

    // Checks that the picture sits at (Left, Top) of the grab with cells of Scale pixels.
    void ExpectPictureAt(const QImage& Shot, int Left, int Top, int Scale)
    {
        // The mask drops the alpha byte, so only the colour is compared.
        const auto At = [&](int X, int Y) { return Shot.pixel(X, Y) & 0xFFFFFF; };
        const QRgb Face = QApplication::palette().color(QPalette::Button).rgb() & 0xFFFFFF;
        // The second view starts 160 cells to the right of the first and must show the same walls
        // and ledge.
        for (int Half = 0; Half < 2; ++Half) {
            const int X0 = Left + Half * 160 * Scale;
            // Walks across the whole thickness of a cell, so a wall or ledge that is one device
            // pixel too thin or shifted fails.
            for (int D = 0; D < Scale; ++D) {
                EXPECT_EQ(At(X0 + D, Top + 100 * Scale), 0xFF0000u) << "left wall pixel " << D;
                EXPECT_EQ(At(X0 + 159 * Scale + D, Top + 100 * Scale), 0xFF0000u) << "right wall pixel " << D;
                EXPECT_EQ(At(X0 + 40 * Scale, Top + 199 * Scale + D), 0xFF0000u) << "ledge pixel " << D;
            }
            EXPECT_EQ(At(X0 + Scale, Top + 100 * Scale), 0u) << "one pixel past the wall";
            EXPECT_EQ(At(X0 + 40 * Scale, Top + 199 * Scale - 1), 0u);
            EXPECT_EQ(At(X0 + 40 * Scale, Top + 201 * Scale), 0u);
        }
        // A margin is checked only where there is one; with Left at 0 the pixel beside the picture
        // would lie outside the grab.
        if (Left > 0) {
            EXPECT_EQ(At(Left - 1, Top + 100 * Scale), Face);
        }
        if (Top > 0) {
            EXPECT_EQ(At(Left + 10, Top - 1), Face);
        }
        const int Right = Left + 320 * Scale;
        if (Right < Shot.width()) {
            EXPECT_EQ(At(Right, Top + 100 * Scale), Face);
        }
    }
};

} // namespace

TEST(ScaleForClient, TakesTheSmallerWholeQuotient)
{
    // The scale is the smaller of Width / 320 and Height / 218, rounded down and capped at 255. So
    // 639 by 436 gives 1 from quotients 1 and 2, 319 by 600 gives 0, meaning that no picture fits,
    // and 300 times the base size still gives 255.
    const struct {
        int Width, Height, Scale;
    } Cases[] = {
        {640, 436, 2}, {639, 436, 1}, {1000, 436, 2}, {960, 654, 3}, {319, 600, 0}, {600, 217, 0},
        {320, 218, 1}, {3200, 2180, 10}, {320 * 255, 218 * 255, 255}, {320 * 300, 218 * 300, 255},
        {1 << 30, 1 << 30, 255}, {0, 0, 0},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(TForm1::ScaleForClient(Case.Width, Case.Height), Case.Scale)
            << Case.Width << " x " << Case.Height;
}

TEST_F(Scaling, PictureIsCentredAtTheLargestScaleThatFits)
{
    const struct {
        int Width, Height;
    } Sizes[] = {{640, 436}, {960, 654}, {1000, 436}, {639, 436}, {1300, 900}, {2000, 700}};
    for (const auto& Size : Sizes) {
        const QSize Client = SetDeviceClientSize(Size.Width, Size.Height);
        SCOPED_TRACE(testing::Message() << Client.width() << " x " << Client.height() << " device pixels");
        // Worked out from the size really reached. For 2000 by 700 the quotients are 6 and 3, so
        // the picture is 960 by 654 at scale 3, with margins of 520 at the left and 23 at the top.
        const int Scale = TForm1::ScaleForClient(Client.width(), Client.height());
        ASSERT_GE(Scale, 1);
        EXPECT_EQ(Form1->Scale, Scale);
        EXPECT_EQ(Form1->BackBuffer.Width(), 320 * Scale);
        // The cursor is a cross with arms of three cells around a centre, seven cells across.
        EXPECT_EQ(Form1->CursorBitmap.Width(), 7 * Scale);
        const QImage Shot = GrabView();
        ASSERT_EQ(Shot.size(), Client);
        ExpectPictureAt(Shot, (Client.width() - 320 * Scale) / 2, (Client.height() - 218 * Scale) / 2, Scale);
    }
}

TEST_F(Scaling, TooSmallAWindowShowsNothingUntilItGrowsAgain)
{
    SetDeviceClientSize(960, 654);
    const int Before = Form1->Scale;
    for (const QSize Small : {QSize(319, 600), QSize(600, 217)}) {
        const QSize Client = SetDeviceClientSize(Small.width(), Small.height());
        // At a ratio of 2 both sizes round up to one that holds the picture at scale 1, so there
        // is nothing to test here.
        if (TForm1::ScaleForClient(Client.width(), Client.height()) != 0)
            continue;   // a ratio that cannot make this size exactly
        // Scale reads 1 although ScaleForClient gives 0, while the bitmaps keep the size they had
        // before.
        EXPECT_EQ(Form1->Scale, 1);
        EXPECT_EQ(Form1->BackBuffer.Width(), 320 * Before) << "nothing else changes";
        EXPECT_EQ(Form1->CursorBitmap.Width(), 7 * Before);
        const QImage Shot = GrabView();
        const QRgb Face = QApplication::palette().color(QPalette::Button).rgb();
        // Every seventh pixel each way is enough to notice a picture or a part of one left behind.
        for (int Y = 0; Y < Shot.height(); Y += 7)
            for (int X = 0; X < Shot.width(); X += 7)
                ASSERT_EQ(Shot.pixel(X, Y), Face) << X << "," << Y;
    }
    // The match goes on meanwhile, and the picture comes back whole.
    Form1->Timer1Timer();
    // Growing again must choose the scale anew and redraw from the cells, as the buffer still had
    // the old size.
    const QSize Client = SetDeviceClientSize(640, 436);
    const int Scale = TForm1::ScaleForClient(Client.width(), Client.height());
    EXPECT_EQ(Form1->Scale, Scale);
    ExpectPictureAt(GrabView(), (Client.width() - 320 * Scale) / 2, (Client.height() - 218 * Scale) / 2, Scale);
}

// Works out the colour of every device pixel from the cells, the elevations and the cursors, apart
// from the window's drawing code, and compares it with the grab.
TEST_F(Scaling, EveryDevicePixelShowsItsCellTheCursorsOrTheMargin)
{
    // Both worlds full of every kind and many colours, the views lowered by different amounts,
    // the cursors at the picture's corners and over each other.
    for (int P = 1; P <= 2; ++P)
        for (int X = 0; X < 160; ++X)
            for (int Y = 0; Y < 418; ++Y) {
                // Spreads the kinds unevenly over 11 values: 0 is ice, 1 surface, 2 to 4 snow and
                // the rest space. The term with P makes the two worlds differ: cell 1,0 gives 12 %
                // 11 = 1, surface, in the first and 17 % 11 = 6, space, in the second.
                const int Pick = (X * 7 + Y * 13 + P * 5) % 11;
                const auto CX = static_cast<std::int16_t>(X);
                const auto CY = static_cast<std::int16_t>(Y);
                if (Pick == 0)
                    Screen(P).SetPixel(CX, CY, TPixelType::ice, 0);
                else if (Pick == 1)
                    Screen(P).SetPixel(CX, CY, TPixelType::surface, 0);
                else if (Pick <= 4)
                    Screen(P).SetPixel(CX, CY, TPixelType::snow, static_cast<std::uint8_t>(1 + (X + Y) % 255));
                else
                    Screen(P).SetPixel(CX, CY, TPixelType::space, 0);
            }
    Screen(1).Elevation = 5;
    // The view then shows world rows 200 to 417, and 417 is the last row filled above. A greater
    // elevation would need more rows filled.
    Screen(2).Elevation = 200;
    // The first pair has arms cut off by the picture's edges. In the second the arms cross column
    // 160, where the views meet, so each cursor reaches into the other player's half. In the third
    // the two crosses overlap.
    const struct {
        int X1, Y1, X2, Y2;
    } Cursors[] = {{0, 0, 319, 217}, {158, 100, 161, 101}, {100, 50, 102, 50}};
    const struct {
        int Width, Height;
    } Sizes[] = {{640, 436}, {639, 436}, {1000, 700}, {2000, 700}, {2900, 1970}};
    for (const auto& Size : Sizes) {
        const QSize Client = SetDeviceClientSize(Size.Width, Size.Height);
        const int S = Form1->Scale;
        const int Left = (Client.width() - 320 * S) / 2;
        const int Top = (Client.height() - 218 * S) / 2;
        const QRgb Face = QApplication::palette().color(QPalette::Button).rgb() & 0xFFFFFF;
        for (const auto& Cursor : Cursors) {
            SCOPED_TRACE(testing::Message() << Client.width() << " x " << Client.height() << " at scale " << S
                                            << ", cursors at " << Cursor.X1 << "," << Cursor.Y1);
            Screen(1).CursorX = Cursor.X1;
            Screen(1).CursorY = Cursor.Y1;
            Screen(2).CursorX = Cursor.X2;
            Screen(2).CursorY = Cursor.Y2;
            const auto OnCross = [](int CX, int CY, const TSnowScreen& P) {
                const int DX = std::abs(CX - P.CursorX);
                const int DY = std::abs(CY - P.CursorY);
                // The centre cell is not part of the cross, so what lies under it shows through.
                return (DX == 0 && DY >= 1 && DY <= 3) || (DY == 0 && DX >= 1 && DX <= 3);
            };
            const QImage Shot = GrabView();
            ASSERT_EQ(Shot.size(), Client);
            int Wrong = 0;
            for (int Y = 0; Y < Shot.height(); ++Y) {
                // Reading whole lines as QRgb keeps this loop over millions of pixels quick; it
                // relies on the grab having 32 bits a pixel.
                const auto* Line = reinterpret_cast<const QRgb*>(Shot.constScanLine(Y));
                for (int X = 0; X < Shot.width(); ++X) {
                    QRgb Expected = Face;
                    const bool Inside = X >= Left && X < Left + 320 * S && Y >= Top && Y < Top + 218 * S;
                    if (Inside) {
                        // Whole division gives all S pixels of a cell the same column. At 1000 by
                        // 700 the scale is 3 and Left is 20, so X = 500 gives 480 / 3 = 160, the
                        // first column of the second view.
                        const int CX = (X - Left) / S;
                        const int CY = (Y - Top) / S;
                        const TSnowScreen& View = Screen(CX < 160 ? 1 : 2);
                        // Either cross covers a cell in either view, so both are asked before the
                        // world's own colour. The view's row is moved down by its elevation to
                        // find the world's row.
                        const std::uint32_t Cell = OnCross(CX, CY, Screen(1)) || OnCross(CX, CY, Screen(2))
                                                       ? TBitmap::ToStored(RGBColor(0, 255, 0))
                                                       : View.StoredPixel(CX % 160, CY + View.Elevation);
                        Expected = Cell & 0xFFFFFF;
                    }
                    // Only the first wrong pixel is described, so a shifted picture doesn't print
                    // a message for each of its pixels; the count is checked after the loops.
                    if ((Line[X] & 0xFFFFFF) != Expected && Wrong++ == 0)
                        ADD_FAILURE() << "device pixel " << X << "," << Y << " shows " << std::hex
                                      << (Line[X] & 0xFFFFFF) << " instead of " << Expected;
                }
            }
            EXPECT_EQ(Wrong, 0);
        }
    }
}

TEST_F(Scaling, SnowAndLinesSurviveAChangeOfScale)
{
    // Set before the resize, so the picture at the new scale must be made from the cells and not
    // start out empty.
    Screen(1).SetPixel(50, 60, TPixelType::surface, 0);
    Screen(2).SetPixel(70, 80, TPixelType::ice, 0);
    const QSize Client = SetDeviceClientSize(1300, 900);
    const int Scale = Form1->Scale;
    const QImage Shot = GrabView();
    const int Left = (Client.width() - 320 * Scale) / 2;
    const int Top = (Client.height() - 218 * Scale) / 2;
    // Going down the cell's diagonal touches each of its rows and columns once.
    for (int D = 0; D < Scale; ++D) {
        EXPECT_EQ(Shot.pixel(Left + 50 * Scale + D, Top + 60 * Scale + D) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(Shot.pixel(Left + (160 + 70) * Scale + D, Top + 80 * Scale + D) & 0xFFFFFF, 0x0E99FFu);
    }
}

TEST_F(Scaling, TheResultStaysCentredAfterAResize)
{
    // Two blocked cells: the tick's new flake may land on one of them, and it replaces what it lands on.
    Screen(1).SetPixel(20, 0, TPixelType::ground, 0);
    Screen(1).SetPixel(21, 0, TPixelType::ground, 0);
    // With those two cells blocked, this one tick brings up the result.
    Form1->Timer1Timer();
    ASSERT_TRUE(Form1->Label1->isVisible());
    for (const QSize Size : {QSize(1000, 700), QSize(700, 500)}) {
        SetDeviceClientSize(Size.width(), Size.height());
        EXPECT_EQ(Form1->Label1->x(), (Form1->ClientWidth() - Form1->Label1->width()) / 2);
        // Only the width is centred; the label's top edge lies at half the client height.
        EXPECT_EQ(Form1->Label1->y(), Form1->ClientHeight() / 2);
    }
}

// The result's face grows with the picture: 32 pixels up to scale 2 as it always was, then in
// proportion (once 32 pixels at every size, a thin line over a 4K picture). "Paused" alike.
TEST_F(Scaling, TheResultAndPausedGrowWithThePictureAndStayCentred)
{
    Screen(1).SetPixel(20, 0, TPixelType::ground, 0);
    Screen(1).SetPixel(21, 0, TPixelType::ground, 0);
    Form1->Timer1Timer();
    ASSERT_TRUE(Form1->Label1->isVisible());
    const qreal Ratio = Form1->devicePixelRatioF();
    const struct {
        int Scale;
        int DeviceHeight;   // at one device pixel a pixel
    } Cases[] = {{1, 32}, {2, 32}, {5, 80}, {9, 144}, {2, 32}};
    int LastHeight = 0;
    for (const auto& Case : Cases) {
        // The extra 30 and 10 pixels are slack for rounding to logical pixels, which could
        // otherwise lose a pixel and with it a whole scale. They are too few to reach the next
        // scale.
        SetDeviceClientSize(320 * Case.Scale + 30, 218 * Case.Scale + 10);
        ASSERT_EQ(Form1->Scale, Case.Scale);
        SCOPED_TRACE(testing::Message() << "scale " << Case.Scale);
        EXPECT_EQ(PictureLabelDeviceHeight(static_cast<std::uint8_t>(Case.Scale), 1.0), Case.DeviceHeight);
        // The face is 16 device pixels for each step of scale, but at least 32 logical ones: at a
        // ratio of 2, scale 2 gives 64 and scale 5 gives 80. The font size is a whole number of
        // logical pixels, so one of them, Ratio device pixels, is allowed as error.
        EXPECT_NEAR(Form1->Label1->font().pixelSize() * Ratio, std::max(32 * Ratio, 16.0 * Case.Scale), Ratio);
        EXPECT_EQ(Form1->Label1->x(), (Form1->ClientWidth() - Form1->Label1->width()) / 2);
        EXPECT_EQ(Form1->Label1->y(), Form1->ClientHeight() / 2);
        EXPECT_GE(Form1->Label1->height(), Form1->Label1->font().pixelSize()) << "the label holds its text";
        // Scales 1 and 2 share the smallest face, so growth is asked for only above them.
        if (Case.Scale > 2) {
            EXPECT_GT(Form1->Label1->height(), LastHeight);
        }
        LastHeight = Form1->Label1->height();
    }

    // "Paused" by the same rule.
    Form1->NewGame1Click();
    Form1->Pause->SetPaused(true);
    // Resized while already paused, so the label must take its new size from the resize and not
    // just when it is first shown.
    SetDeviceClientSize(320 * 5, 218 * 5);
    ASSERT_TRUE(Form1->PausedLabel->isVisible());
    EXPECT_NEAR(Form1->PausedLabel->font().pixelSize() * Ratio, std::max(32 * Ratio, 80.0), Ratio);
    EXPECT_EQ(Form1->PausedLabel->x(), (Form1->ClientWidth() - Form1->PausedLabel->width()) / 2);
    EXPECT_EQ(Form1->PausedLabel->y(), Form1->ClientHeight() / 2);
}
