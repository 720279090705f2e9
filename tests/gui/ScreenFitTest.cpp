// The windows on screens of any size, and the error box with any text: ctest runs these on
// Qt's offscreen screen and again on small and nonsensical ones (gui/screens/).
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "GuiSupport.h"
#include "core/platform/IniFile.h"
#include "desktop/window/Forms.h"
#include "desktop/dialogs/HowToPlay.h"
#include "desktop/dialogs/OptionsUnit.h"

namespace {

// The screen's work area where it is one a window can fit, else nothing: on an empty or an
// endless screen a window only has to come up without a fault.
std::optional<QRect> SaneArea(const QWidget* Window)
{
    const QRect Area = Window->screen()->availableGeometry();
    const qint64 Width = qint64{Area.right()} - Area.left() + 1;
    const qint64 Height = qint64{Area.bottom()} - Area.top() + 1;
    if (Width < 1 || Height < 1 || Width > (1 << 24) || Height > (1 << 24) || std::abs(qint64{Area.left()}) > (1 << 24)
        || std::abs(qint64{Area.top()}) > (1 << 24))
        return std::nullopt;
    return Area;
}

struct TShownBox {
    QString Text;
    QString Reason;
    Qt::TextFormat Format = Qt::AutoText;
    Qt::TextFormat ReasonFormat = Qt::AutoText;
    QRect Frame;
    QRect Area;
    bool Sane = false;
};

// Runs Show, which brings up the error box, and takes what the box shows before closing it.
TShownBox Capture(const std::function<void()>& Show)
{
    TShownBox Shown;
    QTimer Closer;
    QObject::connect(&Closer, &QTimer::timeout, [&] {
        // Not by the active modal widget: a screen of no size has none.
        QMessageBox* Box = nullptr;
        for (QWidget* Window : QApplication::topLevelWidgets())
            if (auto* Candidate = qobject_cast<QMessageBox*>(Window); Candidate != nullptr && Candidate->isVisible())
                Box = Candidate;
        if (Box == nullptr)
            return;
        Shown.Text = Box->text();
        Shown.Format = Box->textFormat();
        Shown.Reason = Box->informativeText();
        if (const auto* Label = Box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            Shown.ReasonFormat = Label->textFormat();
        Shown.Frame = Box->frameGeometry();
        const std::optional<QRect> Area = SaneArea(Box);
        Shown.Sane = Area.has_value();
        Shown.Area = Area.value_or(QRect());
        Box->done(QMessageBox::Ok);
    });
    Closer.start(10);
    Show();
    return Shown;
}

class ScreenFit : public TGameTest {};

} // namespace

// On screens smaller than the window's default size the window hung over the screen's edges,
// its menu bar out of reach; a screen of no sensible size overflowed the centring.
TEST_F(ScreenFit, TheMainWindowAndTheDialogsStartOnTheScreen)
{
    StartGame();
    const std::optional<QRect> Area = SaneArea(Form1);
    if (Area) {
        EXPECT_TRUE(Area->contains(Form1->frameGeometry())) << Form1->frameGeometry().width() << " x "
                                                            << Form1->frameGeometry().height();
        EXPECT_TRUE(Form1->MainMenu1->isVisible());
    }
    ShowActive(OptionsForm, [] { Form1->Options1Click(); });
    if (Area) {
        EXPECT_TRUE(Area->contains(OptionsForm->frameGeometry().topLeft()));
    }
    OptionsForm->hide();
    // How to Play fits the screen where it can, and scrolls its text.
    Form1->HowToPlay1Click();
    ASSERT_TRUE(Form1->HowToPlay->isVisible());
    if (Area) {
        const QRect Help = Form1->HowToPlay->frameGeometry();
        EXPECT_TRUE(Area->contains(Help.topLeft()));
        if (Area->width() >= 640 && Area->height() >= 480) {
            EXPECT_TRUE(Area->contains(Help)) << Help.width() << " x " << Help.height();
        }
    }
    Form1->HowToPlay->hide();
}

// The box read the file's name as rich text: a path with an <img> of 60000 x 60000 pixels
// made a box 32767 pixels high, and <b> showed bold. Nor may a long path make it wider than
// the screen.
TEST_F(ScreenFit, TheErrorBoxShowsPlainTextAndFitsTheScreen)
{
    StartGame();
    const QString Markup = QStringLiteral("Unable to write to /proc/<img width=60000 height=60000 src=x><b>x</b>/Frostvel.INI");
    const QString Long = QStringLiteral("Unable to write to /") + QString(5000, QLatin1Char('d')) + QStringLiteral("/Frostvel.INI");
    for (const QString& Message : {Markup, Long}) {
        const TShownBox Shown = Capture([&] { ShowException(Message); });
        EXPECT_EQ(Shown.Format, Qt::PlainText);
        if (Message == Markup) {
            EXPECT_EQ(Shown.Text, Markup + QLatin1Char('.'));
        } else {
            EXPECT_TRUE(Shown.Text.endsWith(QStringLiteral("ddd/Frostvel.INI."))) << Shown.Text.toStdString();
        }
        if (Shown.Sane) {
            EXPECT_TRUE(Shown.Area.contains(Shown.Frame))
                << Shown.Frame.width() << " x " << Shown.Frame.height() << " on " << Shown.Area.width() << " x "
                << Shown.Area.height();
        }
    }

    // A refused save says why under its message, as plain text too.
    const TShownBox Refused = Capture([] {
        RunHandler([] { throw EIniFileException("Unable to write to /x/Frostvel.INI", "larger than <b>1088</b> KiB"); });
    });
    EXPECT_EQ(Refused.Text, QStringLiteral("Unable to write to /x/Frostvel.INI."));
    EXPECT_EQ(Refused.Reason, QStringLiteral("Larger than <b>1088</b> KiB."));
    EXPECT_EQ(Refused.ReasonFormat, Qt::PlainText);
}
