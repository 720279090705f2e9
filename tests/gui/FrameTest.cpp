// Frames: what the window's backing store holds after each frame, the picture the screen gets,
// is the whole picture of the match, although a frame repaints only the rows that changed.
// And once a match has ended, nothing in the game keeps a timer running.
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <algorithm>
#include <gtest/gtest.h>

#include "GuiSupport.h"
#include "desktop/window/FramePicture.h"
#include "desktop/window/ScoreBar.h"
#include "desktop/window/Timer.h"

namespace {

class Frames : public TGameTest {
protected:
    void SetUp() override
    {
        Start("NumSurfaces=5\n");
        QObject::connect(Form1->View, &TGameView::FrameShown, [this] { ++Shown; });
    }

    void SetDeviceClientSize(int Width, int Height)
    {
        const qreal Ratio = Form1->devicePixelRatioF();
        Form1->SetClientSize(static_cast<int>(std::lround(Width / Ratio)), static_cast<int>(std::lround(Height / Ratio)));
        QApplication::processEvents();
    }

    // One tick, then its frame on the screen.
    void TickAndShow()
    {
        const int Before = Shown;
        Tick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Shown > Before; }, 5000));
    }

    // The view's part of what the window system is given, in device pixels.
    QImage OnScreen() const
    {
        // The window's backing store, which the window system copies from: an image in memory here.
        QPaintDevice* Store = Form1->backingStore()->paintDevice();
        if (Store->devType() != QInternal::Image)
            return {};
        const QImage Window = static_cast<QImage*>(Store)->convertToFormat(QImage::Format_RGB32);
        const qreal Ratio = Form1->devicePixelRatioF();
        const QPoint At = Form1->View->mapTo(Form1, QPoint(0, 0));
        return Window.copy(QRect(QPoint(qRound(At.x() * Ratio), qRound(At.y() * Ratio)),
                                 QSize(Form1->DeviceClientWidth(), Form1->DeviceClientHeight())));
    }

    int Shown = 0;
};

} // namespace

TEST_F(Frames, TheScreenShowsTheWholePictureAfterEveryFrame)
{
    const struct {
        int Width, Height;
    } Sizes[] = {{640, 436}, {1001, 703}, {2900, 1970}};
    for (const auto& Size : Sizes) {
        SetDeviceClientSize(Size.Width, Size.Height);
        SCOPED_TRACE(testing::Message() << Size.Width << " x " << Size.Height << " at scale " << int(Form1->Scale));
        // Player 1 draws a line downwards, player 2 walks right; snow falls on both sides.
        for (int Step = 0; Step < 24; ++Step) {
            constexpr std::uint16_t Draw1 = 'A', Down1 = 'C', Right1 = 'V', Right2 = 39;
            Hold({Draw1, Step % 8 < 4 ? Down1 : Right1, Right2});
            TickAndShow();
            if (Step % 6 != 5)
                continue;
            const QImage Screen = OnScreen();
            const QImage Whole = GrabView();
            ASSERT_EQ(Screen.size(), Whole.size());
            int Differ = 0;
            QPoint First;
            for (int Y = 0; Y < Whole.height(); ++Y)
                for (int X = 0; X < Whole.width(); ++X)
                    if (Screen.pixel(X, Y) != Whole.pixel(X, Y) && Differ++ == 0)
                        First = QPoint(X, Y);
            EXPECT_EQ(Differ, 0) << "after tick " << Step << ", first at " << First.x() << "," << First.y();
        }
        ReleaseKeys();
    }
}

TEST_F(Frames, AFrameRepaintsOnlyTheRowsThatChangedAcrossTheWholeWidth)
{
    SetDeviceClientSize(1000, 700);
    Tick();   // the first tick's frame after the last full paint
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown > 0; }, 5000));
    QRegion Painted;
    struct TPaintSpy : QObject {
        QRegion* Into;
        bool eventFilter(QObject*, QEvent* Event) override
        {
            if (Event->type() == QEvent::Paint)
                *Into += static_cast<QPaintEvent*>(Event)->region();
            return false;
        }
    } Spy;
    Spy.Into = &Painted;
    Form1->View->installEventFilter(&Spy);
    // Only player 2's cursor moves: rows 1 to 8 of the view, nothing else.
    Screen(2).CursorY = 5;
    const int Before = Shown;
    Form1->View->RequestFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown > Before; }, 5000));
    Form1->View->removeEventFilter(&Spy);
    const QRect Bounds = Painted.boundingRect();
    EXPECT_EQ(Bounds.left(), 0);
    EXPECT_EQ(Bounds.width(), Form1->View->width());
    const QRect Picture = Form1->PictureRect();
    EXPECT_GT(Bounds.top(), Picture.top());
    EXPECT_LT(Bounds.bottom(), Picture.top() + Picture.height() / 2) << "the cursor's rows, not the picture";
}

// A tick every millisecond gets a frame once a refresh, and the score beside the menus no more
// often: the frame clock, not the tick, paces both.
TEST_F(Frames, TicksEveryMillisecondGetAFrameAndAScoreOnceARefresh)
{
    struct TPaintCount : QObject {
        int Paints = 0;
        bool eventFilter(QObject*, QEvent* Event) override
        {
            Paints += Event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } ScorePaints;
    int Composed = 0;
    QObject::connect(Form1->View, &TGameView::FrameComposed, [&Composed] { ++Composed; });
    ChangeSettings([](TSettings& S) { S.Setup.GameSpeed = 1; });
    const QRect ScorePlace = Form1->ScoreBar->geometry();
    Form1->ScoreBar->installEventFilter(&ScorePaints);
    const int ShownBefore = Shown;
    QElapsedTimer Clock;
    Clock.start();
    Form1->Timer1->SetEnabled(true);
    const std::uint64_t TicksBefore = Form1->Timer1->Ticks();
    QTest::qWait(400);
    Form1->Timer1->SetEnabled(false);
    const qint64 Elapsed = Clock.nsecsElapsed();
    Form1->ScoreBar->removeEventFilter(&ScorePaints);
    ASSERT_TRUE(Form1->Label1->isHidden()) << "the match ran throughout";
    ASSERT_GT(Form1->Timer1->Ticks(), TicksBefore);
    const qint64 Refreshes = Elapsed / Form1->View->FrameNanoseconds() + 1;
    EXPECT_GT(Shown, ShownBefore);
    EXPECT_LE(Shown - ShownBefore, Refreshes);
    EXPECT_LE(Composed, Refreshes);
    EXPECT_LE(ScorePaints.Paints, Composed);
    EXPECT_EQ(Form1->ScoreBar->geometry(), ScorePlace) << "the menu bar was laid out anew";
}

// Once nothing moves the frames stop, whatever sizes the window went through meanwhile (rows
// asked for at an old size, a window too small for the picture).
TEST_F(Frames, FramesStopWhenNothingMovesAfterAnySizes)
{
    int Composed = 0;
    QObject::connect(Form1->View, &TGameView::FrameComposed, [&Composed] { ++Composed; });
    const struct {
        int Width, Height;
    } Sizes[] = {{1400, 900}, {700, 500}, {100, 80}, {641, 437}};
    for (const auto& Size : Sizes) {
        SCOPED_TRACE(testing::Message() << Size.Width << " x " << Size.Height);
        // A grab composes rows that only the screen's next frame shows.
        Tick();
        GrabView();
        SetDeviceClientSize(Size.Width, Size.Height);
        Tick();
        int Before = -1;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const bool Still = Before == Composed;
            Before = Composed;
            QTest::qWait(100);
            return Still && Before == Composed;
        }, 5000));
    }
}

TEST_F(Frames, AnEndedMatchKeepsNoTimerRunning)
{
    for (int X = 1; X <= 158; ++X)
        Screen(1).SetPixel(static_cast<std::int16_t>(X), Screen(1).Elevation, TPixelType::ground, 0);
    Form1->Timer1->SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([] { return !Form1->Timer1->Enabled(); }, 5000));
    ASSERT_TRUE(Form1->Label1->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QApplication::processEvents();
        QList<QTimer*> Timers = Form1->findChildren<QTimer*>();
        Timers += QCoreApplication::instance()->findChildren<QTimer*>();
        return std::none_of(Timers.begin(), Timers.end(), [](const QTimer* Timer) { return Timer->isActive(); });
    }, 5000));
}

// Any rectangle of the enlarged picture, at any scale, cut anywhere through the cells: each
// pixel is its cell's.
TEST(FramePicture, EnlargesEveryRectangleCellByCell)
{
    TSnowScreen Left;
    TSnowScreen Right;
    Right.XOffset = TSnowScreen::StandardWidth;
    for (TSnowScreen* Screen : {&Left, &Right}) {
        Screen->Reset();
        for (int X = 0; X < 160; ++X)
            for (int Y = 0; Y < 418; Y += 1 + X % 3)
                Screen->SetPixel(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y),
                                 (X + Y) % 2 ? TPixelType::surface : TPixelType::snow,
                                 static_cast<std::uint8_t>(1 + (X * 7 + Y) % 254));
    }
    Right.Elevation = 3;
    Right.CursorX = 200;
    Right.CursorY = 9;
    TBitmap Cursor;
    Cursor.SetSize(7, 7);
    Cursor.FillRect(3, 0, 4, 7, RGBColor(0, 255, 0));
    Cursor.Transparent = true;
    TFramePicture Picture;
    Picture.Compose(Left, Right, Cursor);
    for (const int Scale : {1, 2, 3, 5, 9, 10, 13}) {
        const int Width = Picture.Width() * Scale;
        const int Height = Picture.Height() * Scale;
        const struct {
            int Left, Top, Right, Bottom;
        } Rects[] = {{0, 0, Width, Height}, {1, 1, 2, 3}, {Scale - 1, 0, Scale + 1, 1}, {5, 7, Width - 3, 40},
                     {Width - 1, Height - 1, Width, Height}, {Scale, Scale, 3 * Scale, 2 * Scale}, {2, 2, 2, 9}};
        for (const auto& Rect : Rects) {
            SCOPED_TRACE(testing::Message() << "scale " << Scale << ", " << Rect.Left << "," << Rect.Top << " to "
                                            << Rect.Right << "," << Rect.Bottom);
            const int W = Rect.Right - Rect.Left;
            const int H = Rect.Bottom - Rect.Top;
            // One pixel of margin all round must stay untouched.
            std::vector<std::uint32_t> Target(static_cast<std::size_t>((W + 2) * (H + 2)), 0x12345678u);
            Picture.Enlarge(Scale, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, Target.data() + (W + 2) + 1, W + 2);
            int Wrong = 0;
            for (int Y = -1; Y <= H; ++Y)
                for (int X = -1; X <= W; ++X) {
                    const std::uint32_t Got = Target[static_cast<std::size_t>((Y + 1) * (W + 2) + X + 1)];
                    const bool Inside = X >= 0 && X < W && Y >= 0 && Y < H;
                    const std::uint32_t Expected =
                        Inside ? Picture.Row((Rect.Top + Y) / Scale)[(Rect.Left + X) / Scale] : 0x12345678u;
                    Wrong += Got != Expected ? 1 : 0;
                }
            EXPECT_EQ(Wrong, 0);
        }
    }
}
