// The yardstick for the tick-rate probe: a bare QMainWindow with the game's menu that shows a
// picture of the game's size, centred, as the game would at the window's size, on a
// Qt::PreciseTimer.
//   bare_window startup        shows a 640 x 436 picture once (start-up to the first frame)
//   bare_window tick INTERVAL  on every timeout counts a tick and repaints the picture
// It reports through the probe's counters (Probe.h).
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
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
    QMenu* File = Window.menuBar()->addMenu(QStringLiteral("File"));
    for (const char* Item : {"New Game", "Options", "Computer Plays Player 1", "Computer Plays Player 2"})
        File->addAction(QString::fromLatin1(Item))->setCheckable(Item[0] == 'C');
    File->addSeparator();
    File->addAction(QStringLiteral("Exit"));
    Window.menuBar()->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("About"));
    Window.resize(640, 436);
    QTimer Timer;
    if (argc >= 3 && QString::fromLatin1(argv[1]) == QStringLiteral("tick")) {
        Timer.setTimerType(Qt::PreciseTimer);
        Timer.setInterval(std::max(1, std::atoi(argv[2])));
        QObject::connect(&Timer, &QTimer::timeout, View, [View] {
            Probe::CountTick();
            View->update(View->PictureRect());
        });
        Timer.start();
    }
    Window.show();
    return QApplication::exec();
}
