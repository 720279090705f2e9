#include "desktop/window/Forms.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <optional>

#include "core/platform/IniFile.h"

namespace {

// Faces with the widths of the game's design faces, for systems that lack those: the windows
// were laid out for them, and a wider face would run text into the controls beside it.
void InsertFontSubstitutes()
{
    static const bool Done = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("Arial"),
                                    QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Courier"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                                    QStringLiteral("Nimbus Mono PS"), QStringLiteral("Courier New"),
                                    QStringLiteral("DejaVu Sans Mono")});
        return true;
    }();
    (void)Done;
}

} // namespace

QFont GameFont(const QString& Family, int PixelHeight, bool FixedPitch)
{
    InsertFontSubstitutes();
    QFont Font(Family);
    // Where the named face is missing, the style hint picks a face of the same kind.
    Font.setStyleHint(FixedPitch ? QFont::TypeWriter : QFont::SansSerif);
    Font.setFixedPitch(FixedPitch);
    Font.setPixelSize(PixelHeight);
    return Font;
}

void Place(QWidget* Control, int Left, int Top, int Width, int Height)
{
    Control->setGeometry(Left, Top, Width, Height);
}

namespace {

// The work area of the screen a window is on; nothing when the screen reports one that no
// window can be placed in. A scale factor of 0 or NaN, or a screen of a size that makes no
// sense, gives an empty or an endless one, on which QRect's own width() and height() overflow.
std::optional<QRect> WorkArea(const QWidget* Window)
{
    const QScreen* Screen = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
    if (!Screen)
        return std::nullopt;
    const QRect Area = Screen->availableGeometry();
    constexpr qint64 Limit = qint64{1} << 24;   // beyond any screen, and far inside int
    const qint64 Width = qint64{Area.right()} - Area.left() + 1;
    const qint64 Height = qint64{Area.bottom()} - Area.top() + 1;
    if (Width < 1 || Height < 1 || Width > Limit || Height > Limit || std::abs(qint64{Area.left()}) > Limit
        || std::abs(qint64{Area.top()}) > Limit)
        return std::nullopt;
    return Area;
}

// Where the outer edge of a window of size Outer goes to be centred in Area. One larger than
// Area keeps its top-left corner in it, so that its title bar and menu can be reached.
QPoint CentredIn(const QRect& Area, QSize Outer)
{
    Outer = Outer.expandedTo(QSize(0, 0)).boundedTo(QSize(1 << 24, 1 << 24));
    return {Area.left() + std::max(0, (Area.width() - Outer.width()) / 2),
            Area.top() + std::max(0, (Area.height() - Outer.height()) / 2)};
}

// A window larger than Area gets the size that fits, frame and all, as far as its minimum size
// allows; gives the size of its frame.
QSize FitInto(QWidget* Window, const QRect& Area)
{
    const QSize Frame = (Window->frameGeometry().size() - Window->size()).expandedTo(QSize(0, 0));
    const QSize Fits = (Area.size() - Frame).expandedTo(QSize(1, 1));
    if (Window->width() > Fits.width() || Window->height() > Fits.height())
        Window->resize(Window->size().boundedTo(Fits).expandedTo(Window->minimumSize()));
    return Frame;
}

} // namespace

void CentreOnScreen(QWidget* Window)
{
    const std::optional<QRect> Area = WorkArea(Window);
    if (!Area)
        return;
    const QSize Frame = FitInto(Window, *Area);
    Window->move(CentredIn(*Area, Window->size() + Frame));
}

void KeepOnScreen(QWidget* Window)
{
    const std::optional<QRect> Area = WorkArea(Window);
    if (!Area)
        return;
    const QSize Frame = FitInto(Window, *Area);
    // Along one axis: the start of a span of Length that lies in [Start, Start + Span), as near
    // At as it can; Start for one longer than the span.
    const auto Inside = [](int At, int Length, int Start, int Span) {
        return Length >= Span ? Start : std::clamp(At, Start, Start + Span - Length);
    };
    const QSize Outer = Window->size() + Frame;
    const QPoint Corner(Inside(Window->x(), Outer.width(), Area->left(), Area->width()),
                        Inside(Window->y(), Outer.height(), Area->top(), Area->height()));
    if (Corner != Window->pos())
        Window->move(Corner);
}

void CentreOnScreen(QWidget* Window, const QMargins& Frame)
{
    const std::optional<QRect> Area = WorkArea(Window);
    if (!Area)
        return;
    const QPoint Outer = CentredIn(*Area, Window->size().grownBy(Frame));
    Window->setGeometry(Outer.x() + Frame.left(), Outer.y() + Frame.top(), Window->width(), Window->height());
}

QMargins FrameMargins(const QWidget* Window)
{
    // The platform window asks the window system again after every change of the frame. The
    // widget's frame geometry can keep margins read before the window manager framed the
    // window, but it still knows them while the window is hidden and unframed.
    if (const QWindow* Handle = Window->windowHandle(); Handle && !Handle->frameMargins().isNull())
        return Handle->frameMargins();
    const QRect Client = Window->geometry();
    const QRect Frame = Window->frameGeometry();
    return {Client.left() - Frame.left(), Client.top() - Frame.top(), Frame.right() - Client.right(),
            Frame.bottom() - Client.bottom()};
}

namespace {

// Gives a button the OK glyph when it is first shown. The glyph comes from the icon theme, and
// the first look into a theme reads its whole index: not something for start-up, where the
// dialogs are built hidden.
class TOkGlyph : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show) {
            auto* Button = static_cast<QPushButton*>(Watched);
            Button->setIcon(Button->style()->standardIcon(QStyle::SP_DialogOkButton));
            Button->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

QPushButton* MakeOkButton(QWidget* Parent)
{
    auto* Button = new QPushButton(QStringLiteral("OK"), Parent);
    Button->installEventFilter(new TOkGlyph(Button));
    Button->setDefault(true);
    return Button;
}

namespace {

// The standard error box, which fits the screen it shows on.
class TErrorBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* Event) override
    {
        // The box sets its own fixed size as it shows and on each new layout; then a small
        // screen gets what fits of it, with its top-left corner on the screen. Enter and
        // Escape close it all the same.
        const bool Handled = QMessageBox::event(Event);
        if (Event->type() == QEvent::Show || Event->type() == QEvent::LayoutRequest)
            FitScreen();
        return Handled;
    }

private:
    void FitScreen()
    {
        const std::optional<QRect> Area = WorkArea(this);
        if (!Area) {
            // Qt centres the box on such a screen where its right edge wraps around; the
            // origin is the one place sure to make sense. And the box sizes itself by the
            // screen: on an empty one it would have no size, and a window without one never
            // shows, while its loop waits for a click.
            move(0, 0);
            if (width() < 1 || height() < 1)
                setFixedSize(layout() != nullptr ? layout()->totalSizeHint().expandedTo(QSize(1, 1)) : QSize(320, 120));
            return;
        }
        // The frame is part of what must fit; before the window manager has framed the box,
        // the main window's frame is the best guess.
        QMargins Margins = FrameMargins(this);
        if (Margins.isNull() && parentWidget() != nullptr)
            Margins = FrameMargins(parentWidget()->window());
        const QSize Frame = QSize(Margins.left() + Margins.right(), Margins.top() + Margins.bottom()).expandedTo(QSize(0, 0));
        const QSize Fits = (Area->size() - Frame).expandedTo(QSize(1, 1));
        if (width() > Fits.width() || height() > Fits.height())
            setFixedSize(size().boundedTo(Fits));
        move(CentredIn(*Area, size() + Frame));
    }
};

// Text this long is a path that no one reads whole; its middle gives way, so that the box
// stays a box.
QString Shortened(const QString& Text)
{
    constexpr qsizetype Keep = 160;
    if (Text.size() <= 2 * Keep + 1)
        return Text;
    return Text.left(Keep) + QChar(0x2026) + Text.right(Keep);
}

} // namespace

void ShowException(const QString& Message, const QString& Reason)
{
    QString Text = Shortened(Message);
    if (!Text.endsWith(QLatin1Char('.')))
        Text += QLatin1Char('.');
    TErrorBox Box(QMessageBox::Critical, QStringLiteral("Frostvel"), Text, QMessageBox::Ok, QApplication::activeWindow());
    // A message names a file, and a file's name may hold anything, markup too: it shows as
    // it is, never as rich text.
    Box.setTextFormat(Qt::PlainText);
    if (!Reason.isEmpty()) {
        QString Why = Shortened(Reason);
        Why[0] = Why[0].toUpper();
        Box.setInformativeText(Why.endsWith(QLatin1Char('.')) ? Why : Why + QLatin1Char('.'));
        if (auto* Label = Box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            Label->setTextFormat(Qt::PlainText);
    }
    Box.exec();
}

void RunHandler(const std::function<void()>& Handler)
{
    try {
        Handler();
    } catch (const EIniFileException& Error) {
        ShowException(QString::fromLocal8Bit(Error.what()), QString::fromLocal8Bit(Error.Reason()));
    } catch (const std::exception& Error) {
        ShowException(QString::fromLocal8Bit(Error.what()));
    }
}
