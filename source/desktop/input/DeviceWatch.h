#pragma once
// Tells when input devices may have come or gone, so that the controllers are looked for then
// and not on a timer. With a udev daemon, its device announcements (the ones SDL itself reads);
// without one, the device folder itself (SDL then scans that folder). Only where neither can be
// watched, a slow poll.

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QSocketNotifier;
struct udev;
struct udev_monitor;

class TDeviceWatch : public QObject {
    Q_OBJECT
public:
    enum class TMethod { Udev, Folder, Poll };

    // Udev when UseUdev and its monitor can be opened; else Folder on Folder (or on its parent
    // while it does not exist yet); else Poll every PollInterval milliseconds.
    TDeviceWatch(bool UseUdev, const QString& Folder, int PollInterval, QObject* Parent = nullptr);
    ~TDeviceWatch() override;
    TDeviceWatch(const TDeviceWatch&) = delete;
    TDeviceWatch& operator=(const TDeviceWatch&) = delete;

    TMethod Method() const { return FMethod; }

signals:
    void Changed();

private:
    bool WatchUdev();
    bool WatchFolder();
    void FolderEvents();
    TMethod FMethod = TMethod::Poll;
    QString FFolder;
    int FInotify = -1;
    int FFolderWatch = -1;    // on FFolder, or on its parent while FFolder is missing
    bool FWatchingParent = false;
    udev* FUdev = nullptr;
    udev_monitor* FMonitor = nullptr;
    std::unique_ptr<QSocketNotifier> FNotifier;
    QTimer FPoll;
};
