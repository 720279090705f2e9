#include "desktop/window/WindowPlacement.h"

#include <QByteArray>
#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "desktop/window/Forms.h"

namespace {

// Qt's geometry record: a magic number, its version, two rectangles, then the screen's index.
constexpr quint32 GeometryMagic = 0x1D9D0CB;
constexpr int ScreenNumberOffset = 4 + 2 + 2 + 16 + 16;
// Longer than any record Qt writes; a hand-edited file may hold anything.
constexpr std::size_t MostHexDigits = 1024;

bool IsHexDigit(char C)
{
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}

} // namespace

TWindowPlacement CaptureWindowPlacement(const QWidget& Window)
{
    TWindowPlacement Placement;
    Placement.Geometry = Window.saveGeometry().toHex().toStdString();
    if (const QScreen* Screen = Window.screen())
        Placement.Screen = Screen->name().toStdString();
    return Placement;
}

bool RestoreWindowPlacement(QWidget& Window, const TWindowPlacement& Placement)
{
    const std::string& Hex = Placement.Geometry;
    if (Hex.empty() || Hex.size() > MostHexDigits || Hex.size() % 2 != 0 ||
        !std::all_of(Hex.begin(), Hex.end(), IsHexDigit))
        return false;
    QByteArray Record = QByteArray::fromHex(QByteArray::fromStdString(Hex));
    if (Record.size() < ScreenNumberOffset + 4)
        return false;
    {
        QDataStream Stream(Record);
        Stream.setVersion(QDataStream::Qt_4_0);
        quint32 Magic = 0;
        quint16 Major = 0;
        Stream >> Magic >> Major;
        if (Magic != GeometryMagic || Major < 2)
            return false;
    }
    qint32 Recorded = -1;
    {
        QDataStream Stream(Record.mid(ScreenNumberOffset, 4));
        Stream.setVersion(QDataStream::Qt_4_0);
        Stream >> Recorded;
    }
    // Qt knows screens by their index, which changes when screens come and go: find the screen
    // by its name (the recorded index where several share it, as nameless ones do), and tell
    // Qt its index now.
    const QList<QScreen*> Screens = QGuiApplication::screens();
    const QString Name = QString::fromStdString(Placement.Screen);
    qsizetype Index = -1;
    for (qsizetype I = 0; I < Screens.size(); ++I)
        if (Screens[I]->name() == Name && (Index < 0 || I == Recorded))
            Index = I;
    if (Index < 0)
        return false;
    QByteArray Number;
    {
        QDataStream Stream(&Number, QIODevice::WriteOnly);
        Stream.setVersion(QDataStream::Qt_4_0);
        Stream << static_cast<qint32>(Index);
    }
    Record.replace(ScreenNumberOffset, 4, Number);
    if (!Window.restoreGeometry(Record))
        return false;
    // Qt brings back a window that would be lost entirely, but not one larger than the screen
    // or hanging over its edges; a maximised or full-screen one takes the screen's size anyway.
    if (!(Window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        KeepOnScreen(&Window);
    return true;
}
