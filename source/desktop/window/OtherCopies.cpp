#include "desktop/window/OtherCopies.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>

#include "core/platform/IniFile.h"

namespace {

// About a title bar's height: each window's caption shows below the one before.
constexpr int Step = 32;

// Beside the settings file: the copies that share it are the ones that open in one place.
QString LockFolder()
{
    const QFileInfo Settings(QString::fromLocal8Bit(SettingsFileName().c_str()));
    if (Settings.isAbsolute() && Settings.dir().exists())
        return Settings.absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

} // namespace

TCopySlot::TCopySlot(const QString& Folder)
{
    FNumber = MaxCopies - 1;
    if (Folder.isEmpty() || !QDir(Folder).exists())
        return;
    for (int Number = 0; Number < MaxCopies; ++Number) {
        auto Lock = std::make_unique<QLockFile>(QDir(Folder).filePath(QStringLiteral(".frostvel-copy-%1.lock").arg(Number)));
        // Only a lock whose process is gone is stale, however old it is.
        Lock->setStaleLockTime(0);
        if (Lock->tryLock(0)) {
            FLock = std::move(Lock);
            FNumber = Number;
            return;
        }
    }
}

TCopySlot::~TCopySlot() = default;

QPoint CopyPlace(int Number, const QRect& Frame, const QRect& Available)
{
    const QPoint Wanted = Frame.topLeft() + QPoint(Step, Step) * std::clamp(Number, 0, TCopySlot::MaxCopies);
    const int Right = std::max(Available.left(), Available.left() + Available.width() - Frame.width());
    const int Bottom = std::max(Available.top(), Available.top() + Available.height() - Frame.height());
    return {std::clamp(Wanted.x(), Available.left(), Right), std::clamp(Wanted.y(), Available.top(), Bottom)};
}

void PlaceBesideOtherCopies(QWidget& Window)
{
    static const TCopySlot Slot(LockFolder());
    if (Slot.Number() == 0 || (Window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QScreen* Shown = Window.screen();
    if (Shown == nullptr)
        return;
    Window.move(CopyPlace(Slot.Number(), Window.frameGeometry(), Shown->availableGeometry()));
}
