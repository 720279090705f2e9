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

// A dialog's place: its client area on the screen and its frame's margins around it.
struct TPlace {
    QRect Client;
    QMargins Frame;
    bool Framed = false;   // the window manager has told the frame (none for a full screen)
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
        Result.Framed = Extents.hasMatch();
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

// The main window comes back where and as it was when the game ended: moved and resized, full
// screen, maximised by the window manager; and at the default size, centred, when the screen
// it was on is gone. Each run ends as a player ends it, by the keyboard: F10, Up to Exit, Enter.
TEST_F(DialogPlacement, TheMainWindowComesBackAsTheGameEnded)
{
    QTemporaryDir Config;
    ASSERT_TRUE(Config.isValid());
    const QString Frostvel = QStringLiteral("Frostvel");
    QProcess Game;
    const auto Quit = [&](const QString& Id) {
        Query(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), Id});
        Query(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F10")});
        EXPECT_TRUE(WaitFor([&] { return Viewable(WindowId(QStringLiteral("frostvel"))); }, 10000)) << "F10 opened no menu";
        Query(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
        EXPECT_TRUE(Game.waitForFinished(10000)) << "the game did not end";
    };
    // Starts the game and waits until its window is shown and its place has settled.
    const auto Launch = [&](TPlace& Settled) {
        QProcessEnvironment Environment = Display.Environment();
        Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Config.path());
        Game.setProcessEnvironment(Environment);
        Game.setProcessChannelMode(QProcess::ForwardedChannels);
        Game.start(QStringLiteral(FROSTVEL_BINARY), {});
        QString Id;
        TPlace Last;
        int Same = 0;
        // Settled: framed, and the same place on five looks in a row.
        EXPECT_TRUE(WaitFor([&] {
            Id = WindowId(Frostvel);
            if (!Viewable(Id))
                return false;
            const TPlace Now = Place(Id);
            Same = Now == Last && Now.Framed ? Same + 1 : 0;
            Last = Now;
            return Same >= 5;
        }, 20000)) << "the window did not settle: " << testing::PrintToString(Last);
        Settled = Last;
        return Id;
    };
    const auto Key = [&](const QString& Id, const QString& Name) {
        Query(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), Id});
        Query(QStringLiteral("xdotool"), {QStringLiteral("key"), Name});
    };

    // First start: the default size, centred. Then moved and resized by the player.
    TPlace Place1;
    QString Id = Launch(Place1);
    EXPECT_EQ(Place1.Client.width(), 640);
    // The main window centres its client area: it is placed before the window manager frames it.
    EXPECT_LE(std::abs(2 * Place1.Client.left() + Place1.Client.width() - ScreenWidth), 1);
    EXPECT_LE(std::abs(2 * Place1.Client.top() + Place1.Client.height() - ScreenHeight), 1);
    Query(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QStringLiteral("--sync"), Id, QStringLiteral("1000"),
                                      QStringLiteral("700")});
    Query(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QStringLiteral("--sync"), Id, QStringLiteral("200"),
                                      QStringLiteral("150")});
    TPlace Moved;
    ASSERT_TRUE(WaitFor([&] {
        Moved = Place(Id);
        return Moved.Client.size() == QSize(1000, 700);
    }, 10000));
    Quit(Id);

    // Back where it was, twice (no creeping by the frame), then full screen across a restart.
    for (int Run = 0; Run < 2; ++Run) {
        TPlace Again;
        Id = Launch(Again);
        EXPECT_EQ(Again, Moved) << "run " << Run << ": " << testing::PrintToString(Again) << " instead of "
                                << testing::PrintToString(Moved);
        if (Run == 1)
            Key(Id, QStringLiteral("F11"));
        Quit(Id);
    }
    TPlace Full;
    Id = Launch(Full);
    EXPECT_EQ(Full.Client, QRect(0, 0, ScreenWidth, ScreenHeight));
    Key(Id, QStringLiteral("F11"));
    EXPECT_TRUE(WaitFor([&] { return Place(Id) == Moved; }, 10000)) << "F11 gave back another window";

    // Maximised by the window manager (a double click on the title bar), kept across a restart.
    const QRect Frame = Moved.Outer();
    Query(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(Frame.center().x()),
                                      QString::number(Frame.top() + Moved.Frame.top() / 2), QStringLiteral("click"),
                                      QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                                      QStringLiteral("80"), QStringLiteral("1")});
    const auto Maximised = [&](const QString& Window) {
        return Query(QStringLiteral("xprop"), {QStringLiteral("-id"), Window, QStringLiteral("_NET_WM_STATE")})
            .contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"));
    };
    ASSERT_TRUE(WaitFor([&] { return Maximised(Id); }, 10000)) << "openbox did not maximise the window";
    Quit(Id);
    TPlace Big;
    Id = Launch(Big);
    EXPECT_TRUE(Maximised(Id));
    EXPECT_GT(Big.Client.width(), 1900);
    Quit(Id);

    // The screen it was on is gone: the default size, centred on the screen there is.
    QFile File(Config.filePath(QStringLiteral("Frostvel.INI")));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    QByteArray Text = File.readAll();
    File.close();
    ASSERT_TRUE(Text.contains("WindowScreen="));
    Text.replace("WindowScreen=", "WindowScreen=gone-");
    ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
    File.write(Text);
    File.close();
    TPlace Default;
    Id = Launch(Default);
    EXPECT_EQ(Default, Place1) << testing::PrintToString(Default);
    EXPECT_FALSE(Maximised(Id));
    Stop(Game);
}
