// The Options dialog driven through its window: keys and clicks as the window system delivers
// them, the settings file in the test's own configuration folder.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/dialogs/ControlsUnit.h"
#include "GuiSupport.h"
#include "desktop/dialogs/OptionsUnit.h"
#include "core/platform/IniFile.h"
#include "core/platform/KeyState.h"
#include "core/platform/VirtualKeys.h"
#include "desktop/dialogs/SpinEdit.h"
#include "desktop/window/Timer.h"
#include "desktop/window/snowUnit.h"

namespace {

class OptionsDialog : public TGameTest {
protected:
    int StoredSetting(const char* Ident) const
    {
        return TIniFile(SettingsPath().toStdString()).ReadInteger("Frostvel.Settings", Ident, -1);
    }

    void Open()
    {
        ShowActive(OptionsForm, [] { Form1->Options1Click(); });
    }

    QWindow* Window() const { return OptionsForm->windowHandle(); }

    void Press(Qt::Key Key) { QTest::keyClick(Window(), Key); }
    void Type(const char* Text)
    {
        for (const char* C = Text; *C; ++C)
            QTest::keyClick(Window(), *C);
    }
    // Empties the focused spin edit as a user would: select all, then delete.
    void Clear()
    {
        QTest::keyClick(Window(), Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_Backspace);
    }
    void ClickAt(QWidget* Control)
    {
        QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier,
                          Control->mapTo(OptionsForm, Control->rect().center()));
    }
    void FocusOn(TSpinEdit* Box)
    {
        Box->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(Box->Editor()->hasFocus());
    }
};

TEST_F(OptionsDialog, ScrollBarEndsGiveSlowestAndFastestAndTheMiddleIsTheDefault)
{
    Start();
    Open();
    OptionsForm->ScrollBar1->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_End);
    EXPECT_EQ(OptionsForm->ScrollBar1->value(), 59);
    EXPECT_EQ(Form1->Timer1->Interval(), 1u);
    Press(Qt::Key_Home);
    EXPECT_EQ(Form1->Timer1->Interval(), 60u);
    for (int Step = 0; Step < 30; ++Step)
        Press(Qt::Key_Right);
    EXPECT_EQ(Form1->Timer1->Interval(), 30u);
}

TEST_F(OptionsDialog, TabOrderAndNoEscape)
{
    Start();
    Open();
    OptionsForm->ScrollBar1->setFocus(Qt::TabFocusReason);
    const QWidget* Expected[] = {OptionsForm->BitBtn1, OptionsForm->SpinEdit1->Editor(),
                                 OptionsForm->CheckBox1, OptionsForm->CheckBox2,
                                 OptionsForm->SpinEdit2->Editor(), OptionsForm->ControlsButton,
                                 OptionsForm->ScrollBar1};
    for (const QWidget* Next : Expected) {
        Press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Next);
    }
    Press(Qt::Key_Escape);
    EXPECT_TRUE(OptionsForm->isVisible());
}

TEST_F(OptionsDialog, ElevationRateFollowsEveryKeystrokeAndIsClampedOnFocusLoss)
{
    Start();
    Open();
    FocusOn(OptionsForm->SpinEdit1);
    Clear();
    EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, 80) << "an empty box keeps the last value";
    for (const auto& [Digit, Rate] : {std::pair{'1', 1}, {'2', 12}, {'0', 120}}) {
        QTest::keyClick(Window(), Digit);
        EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, Rate);
    }

    Clear();
    for (const auto& [Digit, Rate] : {std::pair{'4', 4}, {'0', 40}, {'0', 400}, {'0', 4000}, {'0', 4000}}) {
        QTest::keyClick(Window(), Digit);
        EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, Rate);
    }
    EXPECT_EQ(OptionsForm->SpinEdit1->Text(), "40000");
    Press(Qt::Key_Tab);
    EXPECT_EQ(OptionsForm->SpinEdit1->Text(), "32767");
    EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, 32767);

    FocusOn(OptionsForm->SpinEdit1);
    Clear();
    Type("0");
    EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, 32767) << "below the range is no change";
    Press(Qt::Key_Tab);
    EXPECT_EQ(OptionsForm->SpinEdit1->Text(), "1");
    EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, 1);

    FocusOn(OptionsForm->SpinEdit1);
    Clear();
    Type("x -");   // only the minus can be typed; alone it is no number and counts as 1
    EXPECT_EQ(OptionsForm->SpinEdit1->Text(), "-");
    EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, 1);
    Press(Qt::Key_Up);
    EXPECT_EQ(OptionsForm->SpinEdit1->Text(), "2");
    EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, 2);
}

TEST_F(OptionsDialog, EmptiedElevationBoxStaysEmptyAndTheLastValueIsSaved)
{
    Start();
    Open();
    FocusOn(OptionsForm->SpinEdit1);
    Clear();
    Type("55");
    Clear();
    Press(Qt::Key_Tab);
    EXPECT_EQ(OptionsForm->SpinEdit1->Text(), "");
    EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, 55);

    OptionsForm->BitBtn1->click();
    EXPECT_EQ(StoredSetting("ElevationRate"), 55);
    Open();
    EXPECT_EQ(OptionsForm->SpinEdit1->Text(), "");
}

struct TSurfacesCase {
    const char* Name;
    bool ByMouse;
    int NumSurfaces;
    const char* BoxAfter;
};

void PrintTo(const TSurfacesCase& Case, std::ostream* Out) { *Out << Case.Name; }

class OptionsSurfaces : public OptionsDialog, public ::testing::WithParamInterface<TSurfacesCase> {};

// Enter presses OK with the focus still in the box, a mouse click moves the focus to OK first:
// either way OK takes the box's number brought into its range (300 was once cut to 44).
TEST_P(OptionsSurfaces, OkTakesTheBoxAsItStandsWhenPressed)
{
    const TSurfacesCase& Case = GetParam();
    Start();
    Open();
    FocusOn(OptionsForm->SpinEdit2);
    Clear();
    Type("300");
    if (Case.ByMouse)
        ClickAt(OptionsForm->BitBtn1);
    else
        Press(Qt::Key_Return);
    EXPECT_FALSE(OptionsForm->isVisible());
    EXPECT_EQ(Form1->Settings().Setup.Rules.NumSurfaces, Case.NumSurfaces);
    EXPECT_EQ(StoredSetting("NumSurfaces"), Case.NumSurfaces);
    EXPECT_EQ(OptionsForm->SpinEdit2->Text(), Case.BoxAfter);
}

INSTANTIATE_TEST_SUITE_P(, OptionsSurfaces,
                         ::testing::Values(TSurfacesCase{"Enter", false, 255, "255"},
                                           TSurfacesCase{"MouseOnOk", true, 255, "255"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(OptionsDialog, CloseButtonKeepsTheOldSurfacesAndSavesThem)
{
    Start();
    Open();
    FocusOn(OptionsForm->SpinEdit2);
    Clear();
    Type("12");
    Window()->close();
    EXPECT_FALSE(OptionsForm->isVisible());
    EXPECT_EQ(Form1->Settings().Setup.Rules.NumSurfaces, 7);
    EXPECT_EQ(StoredSetting("NumSurfaces"), 7);

    Open();
    EXPECT_EQ(OptionsForm->SpinEdit2->Text(), "12") << "the next showing still presents it";
    OptionsForm->BitBtn1->click();
    EXPECT_EQ(Form1->Settings().Setup.Rules.NumSurfaces, 12);
}

TEST_F(OptionsDialog, MultiColourEitherWayRestartsHueAt128)
{
    Start();
    Open();
    Form1->Hue = 200.0f;
    ClickAt(OptionsForm->CheckBox2);
    EXPECT_TRUE(Form1->Settings().Setup.Rules.MultiColor);
    EXPECT_EQ(Form1->Hue, 128.0f);
    Form1->Hue = 50.0f;
    ClickAt(OptionsForm->CheckBox2);
    EXPECT_FALSE(Form1->Settings().Setup.Rules.MultiColor);
    EXPECT_EQ(Form1->Hue, 128.0f);

    ClickAt(OptionsForm->CheckBox1);
    EXPECT_FALSE(Form1->Settings().Setup.Rules.Sabotage);
}

// The dialog edits the set-up it was handed: a change made elsewhere while it is open (the
// network's host, a key, the computer menu) must stand after the dialog's next edit.
TEST_F(OptionsDialog, AChangeMadeElsewhereWhileItIsOpenOutlivesItsNextEdit)
{
    Start();
    Open();
    TSettings Elsewhere = Form1->Settings();
    Elsewhere.Setup.GameSpeed = 7;
    Elsewhere.Setup.Rules.NumSurfaces = 3;
    Elsewhere.Keys[1][ActionDraw] = 'Q';
    Elsewhere.ComputerPlayer = 2;
    Form1->SetSettings(Elsewhere);

    ClickAt(OptionsForm->CheckBox1);
    TSettings Expected = Elsewhere;
    Expected.Setup.Rules.Sabotage = !Elsewhere.Setup.Rules.Sabotage;
    EXPECT_EQ(Form1->Settings(), Expected);
}

TEST_F(OptionsDialog, CustomizeControlsOpensTheControlsDialogBesideIt)
{
    Start();
    Open();
    ClickAt(OptionsForm->ControlsButton);
    EXPECT_TRUE(ControlsForm->isVisible());
    EXPECT_TRUE(OptionsForm->isVisible());
}

struct TStoredCase {
    const char* Name;
    const char* Lines;
    std::uint32_t Interval;
    std::int16_t ElevationRate;
};

void PrintTo(const TStoredCase& Case, std::ostream* Out) { *Out << Case.Name; }

class OptionsStartup : public OptionsDialog, public ::testing::WithParamInterface<TStoredCase> {};

// The start brings stored values into range before the first tick.
TEST_P(OptionsStartup, OutOfRangeStoredValuesAreNormalised)
{
    Start(GetParam().Lines);
    EXPECT_EQ(Form1->Timer1->Interval(), GetParam().Interval);
    EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, GetParam().ElevationRate);
}

INSTANTIATE_TEST_SUITE_P(, OptionsStartup,
                         ::testing::Values(TStoredCase{"Speed100", "GameSpeed=100\n", 60, 80},
                                           TStoredCase{"Speed0", "GameSpeed=0\n", 1, 80},
                                           TStoredCase{"SpeedMinus5", "GameSpeed=-5\n", 1, 80},
                                           TStoredCase{"InRange", "GameSpeed=45\nElevationRate=7\n", 45, 7},
                                           TStoredCase{"Elevation0", "ElevationRate=0\n", 30, 1},
                                           TStoredCase{"Elevation40000", "ElevationRate=40000\n", 30, 1},
                                           TStoredCase{"ElevationMinus25536", "ElevationRate=-25536\n", 30, 1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(OptionsDialog, StoredFlagsShowInTheBoxesAndMultiColourRestartsHue)
{
    Start("Sabotage=0\nMultiColor=1\nNumSurfaces=300\n");
    EXPECT_FALSE(OptionsForm->CheckBox1->isChecked());
    EXPECT_FALSE(Form1->Settings().Setup.Rules.Sabotage);
    EXPECT_TRUE(OptionsForm->CheckBox2->isChecked());
    EXPECT_TRUE(Form1->Settings().Setup.Rules.MultiColor);
    EXPECT_EQ(Form1->Hue, 128.0f);
    EXPECT_EQ(OptionsForm->SpinEdit2->Text(), "44");
}

// A refused write is shown in the error box; the dialog hides anyway and nothing is undone.
TEST_F(OptionsDialog, RefusedWriteShowsTheErrorBoxAndKeepsTheSettings)
{
    Start();
    const QString Path = SettingsPath();
    ASSERT_TRUE(QDir().mkpath(Path));   // a folder where the file should be: no write can succeed
    Open();
    OptionsForm->ScrollBar1->setValue(50);

    QString Shown;
    QTimer Closer;
    QObject::connect(&Closer, &QTimer::timeout, [&] {
        if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Shown = Box->text();
            Box->done(QMessageBox::Ok);
        }
    });
    Closer.start(20);
    OptionsForm->BitBtn1->click();
    Closer.stop();
    QDir(Path).removeRecursively();

    EXPECT_EQ(Shown, QString("Unable to write to %1.").arg(Path));
    EXPECT_FALSE(OptionsForm->isVisible());
    EXPECT_EQ(Form1->Timer1->Interval(), 10u);
    EXPECT_FALSE(QFileInfo::exists(Path));
}

// The pixels of text as they show: the box round every pixel in Area that stands out from
// Background by more than a faint edge of antialiasing.
QRect InkBox(const QImage& Image, const QRect& Area, QRgb Background)
{
    QRect Box;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X) {
            const QRgb Pixel = Image.pixel(X, Y);
            const int Difference = std::max({std::abs(qRed(Pixel) - qRed(Background)),
                                             std::abs(qGreen(Pixel) - qGreen(Background)),
                                             std::abs(qBlue(Pixel) - qBlue(Background))});
            if (Difference > 96)
                Box |= QRect(X, Y, 1, 1);
        }
    return Box;
}

// The ink of Text drawn whole, with room all round, in the font, colours and pixel ratio of a
// control.
QSize WholeInk(const QWidget* Control, const QString& Text, QColor Pen, QColor Background)
{
    const QFontMetrics Metrics(Control->font());
    const qreal Ratio = Control->devicePixelRatioF();
    QImage Image((QSizeF(Metrics.horizontalAdvance(Text) + 40, Metrics.height() + 20) * Ratio).toSize(),
                 QImage::Format_RGB32);
    Image.setDevicePixelRatio(Ratio);
    Image.fill(Background);
    QPainter Painter(&Image);
    Painter.setFont(Control->font());
    Painter.setPen(Pen);
    Painter.drawText(QPointF(20, 10 + Metrics.ascent()), Text);
    Painter.end();
    return InkBox(Image, Image.rect(), Background.rgb()).size();
}

QImage Grab(QWidget* Control)
{
    return Control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect ToDevice(const QRect& Logical, qreal Ratio)
{
    return QRectF(QPointF(Logical.topLeft()) * Ratio, QSizeF(Logical.size()) * Ratio).toAlignedRect();
}

// Whether the shown ink is the whole text: as large as the text drawn alone, give or take a
// pixel of antialiasing, and inside the area the control draws it in.
testing::AssertionResult ShowsWhole(const QRect& Ink, const QSize& Whole, const QRect& Area)
{
    if (Ink.isEmpty())
        return testing::AssertionFailure() << "no text shows";
    if (std::abs(Ink.width() - Whole.width()) > 1 || std::abs(Ink.height() - Whole.height()) > 1)
        return testing::AssertionFailure() << "the text shows " << Ink.width() << "x" << Ink.height()
                                           << " pixels of its " << Whole.width() << "x" << Whole.height();
    if (!Area.contains(Ink))
        return testing::AssertionFailure() << "the text runs out of its area";
    return testing::AssertionSuccess();
}

// Run at several QT_SCALE_FACTORs too (tests/CMakeLists.txt): the faces at hand are wider than
// the ones the dialog was laid out for, and hinting changes widths with the pixel size.
using OptionsText = OptionsDialog;

TEST_F(OptionsText, SpinEditsShowTheirLongestValuesWhole)
{
    Start();
    Open();
    OptionsForm->BitBtn1->setFocus(Qt::OtherFocusReason);   // no cursor in the boxes
    for (TSpinEdit* Box : {OptionsForm->SpinEdit1, OptionsForm->SpinEdit2}) {
        QLineEdit* Edit = Box->Editor();
        const QString Widest = QString::number(Box->MaxValue());
        std::vector<QString> Texts{Widest};
        for (char Digit = '0'; Digit <= '9'; ++Digit)
            Texts.push_back(QString(Widest.size(), QLatin1Char(Digit)));

        QStyleOptionFrame Frame;
        Frame.initFrom(Edit);
        Frame.rect = Edit->contentsRect();
        Frame.lineWidth = Edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &Frame, Edit);
        Frame.state |= QStyle::State_Sunken;
        const QRect Contents = ToDevice(
            Edit->style()->subElementRect(QStyle::SE_LineEditContents, &Frame, Edit).marginsRemoved(Edit->textMargins()),
            Edit->devicePixelRatioF());
        // A text that does not fit is scrolled and cut at an edge: keep a pixel clear of both.
        const QRect Inside = Contents.adjusted(1, 0, -1, 0);
        for (const QString& Text : Texts) {
            SCOPED_TRACE(Text.toStdString());
            Box->SetText(Text);
            const QImage Shot = Grab(Edit);
            const QColor Base = Edit->palette().color(QPalette::Base);
            EXPECT_TRUE(ShowsWhole(InkBox(Shot, Contents, Base.rgb()),
                                   WholeInk(Edit, Text, Edit->palette().color(QPalette::Text), Base), Inside));
        }
    }
}

TEST_F(OptionsText, LabelsAndCheckBoxesShowTheirTextWholeAndUncovered)
{
    Start();
    Open();
    struct TText {
        QWidget* Control;
        QString Text;
        QRect Area;   // where the control draws its text, in its own coordinates
    };
    std::vector<TText> Texts;
    for (QLabel* Label : {OptionsForm->Label1, OptionsForm->Label2, OptionsForm->Label3, OptionsForm->Label4})
        Texts.push_back({Label, Label->text(), Label->contentsRect()});
    for (QCheckBox* Box : {OptionsForm->CheckBox1, OptionsForm->CheckBox2}) {
        QStyleOptionButton Option;
        Option.initFrom(Box);
        Option.text = Box->text();
        Texts.push_back({Box, Box->text(), Box->style()->subElementRect(QStyle::SE_CheckBoxContents, &Option, Box)});
    }
    for (const TText& Text : Texts) {
        SCOPED_TRACE(Text.Text.toStdString());
        const qreal Ratio = Text.Control->devicePixelRatioF();
        const QColor Back = Text.Control->palette().color(QPalette::Window);
        const QRect Area = ToDevice(Text.Area, Ratio);
        const QRect Ink = InkBox(Grab(Text.Control), Area, Back.rgb());
        EXPECT_TRUE(ShowsWhole(Ink, WholeInk(Text.Control, Text.Text, Text.Control->palette().color(QPalette::WindowText), Back),
                               Area));
        // No other control lies over the text.
        const QRect OnDialog = QRectF(QPointF(Ink.topLeft()) / Ratio, QSizeF(Ink.size()) / Ratio)
                                   .toAlignedRect()
                                   .translated(Text.Control->pos());
        for (QWidget* Other : OptionsForm->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (Other != Text.Control && Other->isVisible()) {
                EXPECT_FALSE(Other->geometry().intersects(OnDialog)) << "under " << Other->metaObject()->className();
            }
        }
    }
}

}  // namespace

// A typed number outside a box's range acts only as the range allows: below 1 in the
// elevation box is no change (it once moved a view every tick), and OK takes 255 for any
// number of surfaces above it (once its low 8 bits).
TEST_F(OptionsDialog, TypedValuesActOnlyInsideTheBoxesRanges)
{
    const struct {
        const char* Typed;
        int WhileTyped;   // ElevationRate with the text in the box, from 80
        const char* AfterTab;
        int AfterFocusLeaves;
    } Rates[] = {
        {"0", 80, "1", 1},
        {"00", 80, "1", 1},
        {"-1", 1, "1", 1},            // the lone "-" before the digit counts as 1
        {"-32768", 1, "1", 1},
        {"1", 1, "1", 1},
        {"+7", 7, "+7", 7},
        {"32767", 32767, "32767", 32767},
        {"32768", 3276, "32767", 32767},   // above the range: the last number in it stands
        {"-", 1, "-", 1},
    };
    Start();
    Open();
    for (const auto& Case : Rates) {
        SCOPED_TRACE(Case.Typed);
        ChangeSettings([](TSettings& S) { S.Setup.Rules.ElevationRate = 80; });
        FocusOn(OptionsForm->SpinEdit1);
        Clear();
        ChangeSettings([](TSettings& S) { S.Setup.Rules.ElevationRate = 80; });
        Type(Case.Typed);
        EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, Case.WhileTyped);
        Press(Qt::Key_Tab);
        EXPECT_EQ(OptionsForm->SpinEdit1->Text(), Case.AfterTab);
        EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, Case.AfterFocusLeaves);
    }

    const struct {
        const char* Typed;
        int NumSurfaces;
    } Surfaces[] = {{"300", 255}, {"256", 255}, {"99999999999", 255}, {"255", 255}, {"12", 12},
                    {"0", 0}, {"-5", 0}};
    for (const auto& Case : Surfaces) {
        SCOPED_TRACE(Case.Typed);
        Open();
        FocusOn(OptionsForm->SpinEdit2);
        Clear();
        Type(Case.Typed);
        Press(Qt::Key_Return);
        ASSERT_FALSE(OptionsForm->isVisible());
        EXPECT_EQ(Form1->Settings().Setup.Rules.NumSurfaces, Case.NumSurfaces);
        EXPECT_EQ(OptionsForm->SpinEdit2->Text(), QString::number(Case.NumSurfaces)) << "the box shows what was taken";
    }
}

// With Options open mid-match, the keys the dialog uses act in it only: Down in the elevation
// box once also moved player 2's cursor, Right on the speed bar too. Other keys still play.
TEST_F(OptionsDialog, KeysTheDialogUsesDoNotReachThePlayers)
{
    Start("NumSurfaces=0\n");
    Open();
    const std::int32_t Player2Y = Screen(2).CursorY;
    const std::int32_t Player2X = Screen(2).CursorX;
    FocusOn(OptionsForm->SpinEdit1);
    QTest::keyPress(Window(), Qt::Key_Down);
    Tick();
    QTest::keyRelease(Window(), Qt::Key_Down);
    EXPECT_EQ(OptionsForm->SpinEdit1->Text(), "79") << "the box takes the key";
    EXPECT_EQ(Screen(2).CursorY, Player2Y) << "the cursor does not";

    OptionsForm->ScrollBar1->setFocus(Qt::OtherFocusReason);
    QTest::keyPress(Window(), Qt::Key_Right);
    Tick();
    QTest::keyRelease(Window(), Qt::Key_Right);
    EXPECT_EQ(OptionsForm->ScrollBar1->value(), 31);
    EXPECT_EQ(Screen(2).CursorX, Player2X);

    for (const Qt::Key Key : {Qt::Key_Tab, Qt::Key_Space, Qt::Key_5, Qt::Key_Return, Qt::Key_Up}) {
        SCOPED_TRACE(Key);
        if (!OptionsForm->isVisible())
            Open();
        OptionsForm->CheckBox1->setFocus(Qt::OtherFocusReason);
        QTest::keyPress(Window(), Key);
        TKeyboardState State{};
        GetKeyboardState(State);
        EXPECT_FALSE(State[VirtualKeyFromQtKey(Key)] & KeyDownBit);
        QTest::keyRelease(Window(), Key);
    }

    // A letter is no key of the dialog's: player 1's up key plays through it.
    if (!OptionsForm->isVisible())
        Open();
    const std::int32_t Player1Y = Screen(1).CursorY;
    OptionsForm->CheckBox1->setFocus(Qt::OtherFocusReason);
    QTest::keyPress(Window(), Qt::Key_D);
    Tick();
    QTest::keyRelease(Window(), Qt::Key_D);
    EXPECT_LT(Screen(1).CursorY, Player1Y);
}
