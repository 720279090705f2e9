/*
 * Turns system notices about devices into a Changed signal that says only that a fresh look is
 * due, not what changed. The constructor settles on one of three sources for the object's
 * lifetime. The two event-driven ones hang a socket notifier on a descriptor, and each wake-up
 * empties the queue before it emits at most once.
 */
#include "desktop/input/DeviceWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <array>
#include <libudev.h>
#include <sys/inotify.h>
#include <unistd.h>

TDeviceWatch::TDeviceWatch(bool UseUdev, const QString& Folder, int PollInterval, QObject* Parent)
    : QObject(Parent), FFolder(Folder)
{
    if (UseUdev && WatchUdev())
        FMethod = TMethod::Udev;
    else if (WatchFolder())
        FMethod = TMethod::Folder;
    else {
        FMethod = TMethod::Poll;
        FPoll.setInterval(PollInterval);
        connect(&FPoll, &QTimer::timeout, this, &TDeviceWatch::Changed);
        FPoll.start();
    }
}

TDeviceWatch::~TDeviceWatch()
{
    // The notifier goes first because it watches a descriptor that the lines below close.
    FNotifier.reset();
    if (FMonitor)
        udev_monitor_unref(FMonitor);
    if (FUdev)
        udev_unref(FUdev);
    if (FInotify >= 0)
        close(FInotify);
}

bool TDeviceWatch::WatchUdev()
{
    FUdev = udev_new();
    if (!FUdev)
        return false;
    FMonitor = udev_monitor_new_from_netlink(FUdev, "udev");
    // Joysticks and the raw HID devices that SDL reads some controllers through.
    if (!FMonitor || udev_monitor_filter_add_match_subsystem_devtype(FMonitor, "input", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(FMonitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(FMonitor) < 0) {
        // Both pointers go back to null, so the destructor does not release them a second time
        // when the folder or the poll takes over.
        if (FMonitor)
            udev_monitor_unref(FMonitor);
        udev_unref(FUdev);
        FMonitor = nullptr;
        FUdev = nullptr;
        return false;
    }
    FNotifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(FMonitor), QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] {
        while (udev_device* Device = udev_monitor_receive_device(FMonitor))
            udev_device_unref(Device);
        emit Changed();
    });
    return true;
}

bool TDeviceWatch::WatchFolder()
{
    // Non-blocking, so that the read loop in FolderEvents ends when the queue is empty instead of
    // freezing the program.
    FInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FInotify < 0)
        return false;
    const QByteArray Path = QFile::encodeName(FFolder);
    // IN_ATTRIB matters because a device node may be made before its permissions let it be opened.
    FFolderWatch = inotify_add_watch(FInotify, Path.constData(),
                                     IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO);
    if (FFolderWatch < 0) {
        // No such folder yet (no input device since the system started): its parent tells
        // when it is made.
        const QByteArray Parent = QFile::encodeName(QFileInfo(FFolder).absolutePath());
        FFolderWatch = inotify_add_watch(FInotify, Parent.constData(), IN_CREATE | IN_MOVED_TO);
        FWatchingParent = true;
    }
    if (FFolderWatch < 0) {
        close(FInotify);
        FInotify = -1;
        return false;
    }
    FNotifier = std::make_unique<QSocketNotifier>(FInotify, QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] { FolderEvents(); });
    return true;
}

void TDeviceWatch::FolderEvents()
{
    alignas(inotify_event) std::array<char, 4096> Buffer;
    bool Relevant = false;
    for (;;) {
        const ssize_t Length = read(FInotify, Buffer.data(), Buffer.size());
        if (Length <= 0)
            break;
        for (ssize_t At = 0; At < Length;) {
            const auto* Event = reinterpret_cast<const inotify_event*>(Buffer.data() + At);
            // The name's length varies and includes its padding: a 16-byte header with 16 bytes of
            // name puts the next event at 32.
            At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
            // While the parent is watched, other entries made beside the folder do not count: for
            // /dev/input, only the name "input" in /dev does.
            if (!FWatchingParent)
                Relevant = true;
            else if (Event->len > 0 && QFile::decodeName(Event->name) == QFileInfo(FFolder).fileName())
                Relevant = true;
        }
    }
    if (FWatchingParent && Relevant) {
        // The folder is there now: watch it instead of its parent.
        const QByteArray Path = QFile::encodeName(FFolder);
        // The new watch is added before the old one is dropped, so if it fails the parent is still
        // watched.
        const int Watch = inotify_add_watch(FInotify, Path.constData(),
                                            IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO);
        if (Watch >= 0) {
            inotify_rm_watch(FInotify, FFolderWatch);
            FFolderWatch = Watch;
            FWatchingParent = false;
        }
    }
    if (Relevant)
        emit Changed();
}
