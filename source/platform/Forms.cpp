/*
 * Small helpers for Qt windows: a font sized in pixels, placing and centring widgets, an OK
 * button, and error reporting, where RunHandler passes the text of a caught exception to
 * ShowException.
 */
#include "Forms.h"

#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <exception>

QFont GameFont(const QString& Family, int PixelHeight, bool FixedPitch)
{
    QFont Font(Family);
    // Where the named face is missing, the style hint picks a face of the same kind.
    Font.setStyleHint(FixedPitch ? QFont::TypeWriter : QFont::SansSerif);
    Font.setFixedPitch(FixedPitch);
    // Pixels rather than points, so the text height does not follow the screen's DPI.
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
    // With no screen at all the window stays where it is.
    if (!Screen)
        return;
    const QRect Area = Screen->availableGeometry();
    // The frame counts the title bar and borders too: a 400 wide frame in a 1000 wide area starts
    // 300 from its left edge.
    const QSize Size = Window->frameGeometry().size();
    Window->move(Area.left() + (Area.width() - Size.width()) / 2,
                 Area.top() + (Area.height() - Size.height()) / 2);
}

QPushButton* MakeOkButton(QWidget* Parent)
{
    auto* Button = new QPushButton(QStringLiteral("OK"), Parent);
    Button->setIcon(Button->style()->standardIcon(QStyle::SP_DialogOkButton));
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
    // An exception must not escape into Qt's event loop; one not derived from std::exception still
    // passes through.
    try {
        Handler();
    } catch (const std::exception& Error) {
        ShowException(QString::fromLocal8Bit(Error.what()));
    }
}
