#include "desktop/Forms.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <exception>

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

void CentreOnScreen(QWidget* Window)
{
    QScreen* Screen = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
    if (!Screen)
        return;
    const QRect Area = Screen->availableGeometry();
    const QSize Size = Window->frameGeometry().size();
    Window->move(Area.left() + (Area.width() - Size.width()) / 2,
                 Area.top() + (Area.height() - Size.height()) / 2);
}

void CentreOnScreen(QWidget* Window, const QMargins& Frame)
{
    QScreen* Screen = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
    if (!Screen)
        return;
    const QRect Area = Screen->availableGeometry();
    const QSize Outer = Window->size().grownBy(Frame);
    Window->setGeometry(Area.left() + (Area.width() - Outer.width()) / 2 + Frame.left(),
                        Area.top() + (Area.height() - Outer.height()) / 2 + Frame.top(), Window->width(),
                        Window->height());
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

void ShowException(const QString& Message)
{
    QString Text = Message;
    if (!Text.endsWith(QLatin1Char('.')))
        Text += QLatin1Char('.');
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Frostvel"), Text);
}

void RunHandler(const std::function<void()>& Handler)
{
    try {
        Handler();
    } catch (const std::exception& Error) {
        ShowException(QString::fromLocal8Bit(Error.what()));
    }
}
