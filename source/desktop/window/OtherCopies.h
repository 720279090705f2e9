#pragma once
// A copy of the game that starts while others run opens a step down and to the right of them.
// Copies that share a settings file would otherwise open exactly on top of each other, where
// the file last put the window, and the player would see one window and wonder where the other
// went. Each running copy holds a numbered lock file beside the settings file; a copy that
// ends, or dies, frees its number for the next one.

#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>

class QLockFile;
class QWidget;

class TCopySlot {
public:
    // Takes the lowest free number in Folder; with no folder, or every number taken, the copy
    // counts as the last one.
    explicit TCopySlot(const QString& Folder);
    ~TCopySlot();
    TCopySlot(const TCopySlot&) = delete;
    TCopySlot& operator=(const TCopySlot&) = delete;

    static constexpr int MaxCopies = 8;
    // 0 for the first copy running, 1 for the second, up to MaxCopies - 1.
    int Number() const { return FNumber; }

private:
    std::unique_ptr<QLockFile> FLock;
    int FNumber = 0;
};

// Where the frame of the copy numbered Number goes: Number steps down and right of Frame, kept
// inside Available (a frame larger than Available keeps Available's top-left corner).
QPoint CopyPlace(int Number, const QRect& Frame, const QRect& Available);

// Moves the main window, placed for showing and neither maximised nor full screen, to this
// copy's place. The number is taken on the first call and kept until the game ends.
void PlaceBesideOtherCopies(QWidget& Window);
