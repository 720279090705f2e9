// The yardstick for the tick-rate probe: a bare QMainWindow with the game's menu bar that shows a
// picture of the game's size, centred, as the game would at the window's size, on a
// Qt::PreciseTimer.
//   bare_window startup        shows a 640 x 436 picture once (start-up to the first frame)
//   bare_window tick INTERVAL  on every timeout counts a tick and asks for a repaint of the
//                              picture, at most one per screen refresh (60 a second where the
//                              screen reports no rate), as a simple correct program would
// It reports through the probe's counters (Probe.h).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Probe.h"

namespace {

class TBareView : public QWidget {
public:
    TBareView()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        Resize();
        Pacer.setSingleShot(true);
        Pacer.setTimerType(Qt::PreciseTimer);
        connect(&Pacer, &QTimer::timeout, this, [this] {
            LastFrame.start();
            update(PictureRect());
        });
    }

    // A repaint of the picture once a refresh has passed since the last was asked for.
    void RequestFrame()
    {
        if (Pacer.isActive())
            return;
        const qreal Rate = screen() && screen()->refreshRate() >= 30 ? screen()->refreshRate() : 60.0;
        const auto FrameTime = static_cast<qint64>(1e9 / Rate);
        const qint64 Since = LastFrame.isValid() ? LastFrame.nsecsElapsed() : FrameTime;
        Pacer.start(Since >= FrameTime ? 0 : static_cast<int>((FrameTime - Since + 999'999) / 1'000'000));
    }

    QRect PictureRect() const
    {
        return {(width() - Picture.width()) / 2, (height() - Picture.height()) / 2, Picture.width(), Picture.height()};
    }

protected:
    void resizeEvent(QResizeEvent*) override { Resize(); }

    void paintEvent(QPaintEvent* Event) override
    {
        {
            QPainter Painter(this);
            if (!PictureRect().contains(Event->rect()))
                Painter.fillRect(rect(), palette().color(QPalette::Button));
            Painter.drawImage(PictureRect().topLeft(), Picture);
        }
        Probe::CountFrame();
    }

private:
    // The game's picture size for this client area: 320 x 218 cells at a whole scale.
    void Resize()
    {
        const int Scale = std::max(1, static_cast<int>(std::min(width() / 320.0, height() / 218.0)));
        if (Picture.width() == 320 * Scale)
            return;
        Picture = QImage(320 * Scale, 218 * Scale, QImage::Format_RGB32);
        Picture.fill(Qt::black);
        for (int Y = 0; Y < Picture.height(); Y += 7 * Scale)
            for (int X = 0; X < Picture.width(); X += 5 * Scale)
                Picture.setPixel(X, Y, 0xFFFFFFFFu);
    }

    QImage Picture;
    QTimer Pacer;
    QElapsedTimer LastFrame;
};

} // namespace

int main(int argc, char** argv)
{
    Probe::Install();
    QApplication App(argc, argv);
    QMainWindow Window;
    Window.setWindowTitle(QStringLiteral("Bare"));
    auto* View = new TBareView;
    Window.setCentralWidget(View);
    // The game's menu bar: its menus, items, keys and the score in the corner.
    QMenuBar* Bar = Window.menuBar();
    QMenu* File = Bar->addMenu(QStringLiteral("&File"));
    File->addAction(QStringLiteral("New Game"))->setShortcuts({QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_N)});
    File->addAction(QStringLiteral("Options"));
    File->addAction(QStringLiteral("Pause"))->setShortcuts({QKeySequence(Qt::Key_Pause), QKeySequence(Qt::Key_Escape)});
    for (const char* Item : {"Computer Plays Player 1", "Computer Plays Player 2"})
        File->addAction(QString::fromLatin1(Item))->setCheckable(true);
    QMenu* Level = File->addMenu(QStringLiteral("Computer Level"));
    for (const char* Item : {"Easy", "Normal", "Hard"})
        Level->addAction(QString::fromLatin1(Item))->setCheckable(true);
    File->addSeparator();
    for (const char* Item : {"Watch Last Match", "Watch Replay...", "Save Replay As..."})
        File->addAction(QString::fromLatin1(Item));
    File->addSeparator();
    File->addAction(QStringLiteral("Play Over Network..."));
    File->addSeparator();
    File->addAction(QStringLiteral("Exit"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* ViewMenu = Bar->addMenu(QStringLiteral("&View"));
    ViewMenu->addAction(QStringLiteral("Show Score"))->setCheckable(true);
    QAction* FullScreen = ViewMenu->addAction(QStringLiteral("Full Screen"));
    FullScreen->setCheckable(true);
    FullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    Bar->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("About"));
    Bar->setCornerWidget(new QLabel(QStringLiteral("0/80     0 : 0     0/80")), Qt::TopRightCorner);
    Window.resize(640, 436);
    QTimer Timer;
    if (argc >= 3 && QString::fromLatin1(argv[1]) == QStringLiteral("tick")) {
        Timer.setTimerType(Qt::PreciseTimer);
        Timer.setInterval(std::max(1, std::atoi(argv[2])));
        QObject::connect(&Timer, &QTimer::timeout, View, [View] {
            const Probe::TTickTime Start = Probe::StartTick();
            Probe::CountTick();
            View->RequestFrame();
            Probe::StopTick(Start);
        });
        Timer.start();
    }
    Window.show();
    return QApplication::exec();
}
