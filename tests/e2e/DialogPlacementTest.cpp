// Where the dialogs open on a desktop whose window manager frames them: centred, frame
// included, and in the same place every time. A window manager tells a program its frame only
// after the window is first on the screen, so the first show is the one that goes wrong.
#include <QFile>
#include <QMargins>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

#include "E2ESupport.h"

namespace {

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

// Openbox on the display, with a configuration folder of its own, until the end of the scope.
class TWindowManager {
public:
    explicit TWindowManager(const TVirtualDisplay& Display) : FDisplay(Display)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return;
        QProcessEnvironment Environment = Display.Environment();
        for (const char* Folder : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            Environment.insert(QLatin1String(Folder), FHome.path());
        FProcess.setProcessEnvironment(Environment);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.setStandardOutputFile(QProcess::nullDevice());
        FProcess.start(QStringLiteral("openbox"), {});
        if (!FProcess.waitForStarted(10000))
            return;
        // A window manager announces itself on the root window once it manages the screen.
        FReady = WaitFor([this] {
            // waitForFinished(0) lets the process notice that openbox has ended.
            return !FProcess.waitForFinished(0) && FProcess.state() == QProcess::Running &&
                   Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                       FDisplay.Environment())
                       .contains(QStringLiteral("window id"));
        }, 30000);
    }
    ~TWindowManager() { Stop(FProcess); }
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    bool Installed() const { return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(); }
    bool Ready() const { return FReady; }
    // Openbox keeps its messages in its cache folder.
    QString Log() const
    {
        QFile File(FHome.filePath(QStringLiteral("openbox/openbox.log")));
        return File.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(File.readAll()) : QString();
    }

private:
    const TVirtualDisplay& FDisplay;
    QTemporaryDir FHome;
    QProcess FProcess;
    bool FReady = false;
};

// A dialog's place: its client area on the screen and its frame's margins around it.
struct TPlace {
    QRect Client;
    QMargins Frame;
    QRect Outer() const { return Client.marginsAdded(Frame); }
    bool Centred() const
    {
        const QRect Box = Outer();
        return std::abs(2 * Box.left() + Box.width() - ScreenWidth) <= 1 &&
               std::abs(2 * Box.top() + Box.height() - ScreenHeight) <= 1;
    }
    bool operator==(const TPlace& Other) const { return Client == Other.Client && Frame == Other.Frame; }
};

void PrintTo(const TPlace& Place, std::ostream* Out)
{
    const QRect Box = Place.Outer();
    *Out << "client " << Place.Client.x() << "," << Place.Client.y() << " " << Place.Client.width() << "x"
         << Place.Client.height() << ", frame " << Box.x() << "," << Box.y() << " " << Box.width() << "x" << Box.height();
}

class DialogPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ready()) << "Xvfb did not start";
        if (!Manager.Installed())
            GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(Manager.Ready()) << "openbox did not start:\n" << Manager.Log().toStdString();
    }

    QString Query(const QString& Program, const QStringList& Arguments) const
    {
        return ::Run(Program, Arguments, Display.Environment());
    }

    // The game's top-level window with this title, shown or not; empty when there is none.
    QString WindowId(const QString& Title) const
    {
        const QRegularExpression Line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"%1\": \\(\"frostvel\"")
                                          .arg(QRegularExpression::escape(Title)),
                                      QRegularExpression::MultilineOption);
        return Line.match(Query(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}))
            .captured(1);
    }
    bool Viewable(const QString& Id) const
    {
        return !Id.isEmpty() &&
               Query(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Id}).contains(QStringLiteral("IsViewable"));
    }
    TPlace Place(const QString& Id) const
    {
        const QString Info = Query(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Id});
        const auto Field = [&Info](const char* Name) {
            return QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(Name)))
                .match(Info)
                .captured(1)
                .toInt();
        };
        TPlace Result;
        Result.Client = QRect(Field("Absolute upper-left X"), Field("Absolute upper-left Y"), Field("Width"),
                              Field("Height"));
        // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
        const QRegularExpressionMatch Extents =
            QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
                .match(Query(QStringLiteral("xprop"), {QStringLiteral("-id"), Id, QStringLiteral("_NET_FRAME_EXTENTS")}));
        if (Extents.hasMatch())
            Result.Frame = QMargins(Extents.captured(1).toInt(), Extents.captured(3).toInt(),
                                    Extents.captured(2).toInt(), Extents.captured(4).toInt());
        return Result;
    }
    void ClickAt(TGameProcess& Frostvel, QPoint Point)
    {
        Frostvel.Xdotool({QStringLiteral("mousemove"), QString::number(Point.x()), QString::number(Point.y()),
                          QStringLiteral("click"), QStringLiteral("1")});
    }
    // Waits for the dialog to be shown and framed, and for its place to settle on the centre.
    TPlace Shown(const QString& Title)
    {
        QString Id;
        TPlace Result;
        const bool Settled = WaitFor([&] {
            Id = WindowId(Title);
            if (!Viewable(Id))
                return false;
            Result = Place(Id);
            return !Result.Frame.isNull() && Result.Centred();
        }, 10000);
        EXPECT_TRUE(Viewable(Id)) << Title.toStdString() << " did not open";
        EXPECT_TRUE(Settled) << Title.toStdString() << " is not centred: " << testing::PrintToString(Result);
        return Result;
    }
    void WaitHidden(const QString& Title)
    {
        EXPECT_TRUE(WaitFor([&] { return !Viewable(WindowId(Title)); }, 10000)) << Title.toStdString() << " stayed open";
    }

    TVirtualDisplay Display;
    TWindowManager Manager{Display};
};

} // namespace

TEST_F(DialogPlacement, BothDialogsOpenCentredFrameIncludedAndInTheSamePlaceEveryTime)
{
    TGameProcess Frostvel(Display);
    ASSERT_TRUE(Frostvel.Started());
    const TPicture Main = Frostvel.Grab();
    const QString Options = QStringLiteral("Options");
    const QString Controls = QStringLiteral("Customize Controls (double click)");
    const auto OpenOptions = [&] {
        // "File" at the left of the menu bar, then its second command.
        ClickAt(Frostvel, {Main.ScreenX + 15, Main.ScreenY - Main.MenuHeight / 2});
        ASSERT_TRUE(WaitFor([&] { return Viewable(WindowId(QStringLiteral("frostvel"))); }, 10000)) << "no File menu";
        Frostvel.Xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    };

    OpenOptions();
    const TPlace FirstOptions = Shown(Options);
    EXPECT_EQ(FirstOptions.Client.size(), QSize(320, 275));
    ClickAt(Frostvel, FirstOptions.Client.topLeft() + QPoint(165, 252));   // OK
    WaitHidden(Options);
    OpenOptions();
    EXPECT_EQ(Shown(Options), FirstOptions);

    ClickAt(Frostvel, FirstOptions.Client.topLeft() + QPoint(160, 204));   // Customize Controls
    const TPlace FirstControls = Shown(Controls);
    EXPECT_EQ(FirstControls.Client.size(), QSize(422, 235));
    ClickAt(Frostvel, FirstControls.Client.topLeft() + QPoint(213, 212));  // OK
    WaitHidden(Controls);
    ClickAt(Frostvel, FirstOptions.Client.topLeft() + QPoint(160, 204));
    EXPECT_EQ(Shown(Controls), FirstControls);
}
