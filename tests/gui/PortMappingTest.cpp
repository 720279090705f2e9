// Hosting from the window: while the router is asked the window says so, then it shows where a
// friend outside joins, or why no friend outside can; the port is closed when hosting ends.
#include <QLabel>
#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

#include "GuiSupport.h"
#include "desktop/net/NetWindow.h"
#include "desktop/net/PortMapping.h"

namespace {

// A router that answers when the test lets it, or gives up when hosting ends first.
struct TGate {
    // Guards Released and Answer. Open keeps this lock from its first look at Released until it
    // returns, except while it waits on Wake.
    std::mutex Lock;
    std::condition_variable Wake;
    bool Released = false;
    PortMap::TStatus Answer = PortMap::TStatus::Mapped;
    // The counters are atomic because the tests poll them without taking Lock while a router may
    // still be counting.
    std::atomic<int> Asked{0};
    std::atomic<int> Opened{0};
    std::atomic<int> Closed{0};
    std::atomic<int> GaveUp{0};

    // Released stays true once set, so a call made before hosting starts also works: the later
    // Open finds the gate open and doesn't wait.
    void Release()
    {
        const std::lock_guard Held(Lock);
        Released = true;
        Wake.notify_all();
    }
};

// Each router shares the test's gate through a shared pointer, so the gate lasts as long as the
// longest-lived of its holders.
class TGatedRouter : public PortMap::TPortMapper {
public:
    explicit TGatedRouter(std::shared_ptr<TGate> Gate) : FGate(std::move(Gate)) {}
    // Counts the request, then blocks until the gate is released or Stop is set. Stop is looked at
    // only while the gate is shut: once released, the router gives its answer whatever Stop says.
    PortMap::TResult Open(std::uint16_t Port, std::uint32_t, const std::atomic<bool>& Stop) override
    {
        ++FGate->Asked;
        std::unique_lock Held(FGate->Lock);
        while (!FGate->Released) {
            if (Stop) {
                ++FGate->GaveUp;
                return PortMap::WithStatus(PortMap::TStatus::NoRouter);
            }
            // Setting Stop doesn't notify Wake, so the wait is cut into 10 ms slices. Without the
            // time limit, hosting that ends with the gate shut would leave this call waiting.
            FGate->Wake.wait_for(Held, std::chrono::milliseconds(10));
        }
        PortMap::TResult R = PortMap::WithStatus(FGate->Answer, "UPnP");
        R.Address = "203.0.113.7";
        // Handing back the asked port as the outside one lets a test expect the same number in
        // both lines of the label.
        R.ExternalPort = Port;
        if (PortMap::Opened(R))
            ++FGate->Opened;
        return R;
    }
    void Close() override { ++FGate->Closed; }

private:
    std::shared_ptr<TGate> FGate;
};

class PortMappingWindow : public TGameTest {
protected:
    void SetUp() override
    {
        // The lambda copies the shared pointer rather than capturing the fixture, so it stays
        // valid on its own. Every call makes a new router on the same gate.
        UsePortMappers([Gate = Gate] {
            std::vector<std::unique_ptr<PortMap::TPortMapper>> Mappers;
            Mappers.push_back(std::make_unique<TGatedRouter>(Gate));
            return Mappers;
        });
        Start();
    }
    void TearDown() override
    {
        // Takes the factory out again so that it doesn't carry over into later tests.
        UsePortMappers(nullptr);
        TGameTest::TearDown();
    }

    void Host()
    {
        THeadlessNetOptions Options;
        Options.Host = true;
        Options.Address = QStringLiteral("127.0.0.1");
        // Port 0 lets the system pick a free port, so the tests read the real number through
        // PortText.
        Options.Port = 0;
        Form1->StartNetPlay(Options);
        ASSERT_NE(Form1->NetPlay, nullptr);
    }
    // Looked up afresh at each call, because the label comes and goes with hosting; null means
    // there is none at the moment.
    QLabel* Shown() const { return Form1->View->findChild<QLabel*>(QStringLiteral("PortMapping")); }
    bool Shows(const QString& Text) const { return Shown() != nullptr && Shown()->isVisible() && Shown()->text() == Text; }
    // Needs a running NetPlay, so call it only after Host has succeeded.
    QString PortText() const { return QString::number(Form1->NetPlay->Net().Transport().LocalPort()); }
    // The line before the router's: where a game on the network (here, on this machine) joins.
    QString JoinsHere() const { return QStringLiteral("A game on this machine joins at 127.0.0.1:%1\n").arg(PortText()); }

    std::shared_ptr<TGate> Gate = std::make_shared<TGate>();
};

}  // namespace

TEST_F(PortMappingWindow, ShowsTheAddressAFriendJoinsAtAndClosesThePortAtANewGame)
{
    Host();
    // The gate is still shut, so this text stands until Release and the wait can't miss it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shows(JoinsHere() + QStringLiteral("Opening the port on your router...")); },
                                10000));
    EXPECT_TRUE(Form1->Label1->isVisible());
    Gate->Release();
    const QString Joins = JoinsHere() + QStringLiteral("Your friend joins at 203.0.113.7:") + PortText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shows(Joins); }, 10000)) << Shown()->text().toStdString();
    // For copying into a message to the friend, and never read as markup.
    EXPECT_EQ(Shown()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(Shown()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_GE(Shown()->geometry().top(), Form1->Label1->geometry().bottom());
    EXPECT_LE(Shown()->geometry().right(), Form1->ClientWidth());
    EXPECT_EQ(Gate->Closed, 0);

    Form1->NewGame1Click();
    // Closing is waited for rather than checked at once, as it need not be done when the click
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Gate->Closed == 1; }, 10000));
    EXPECT_EQ(Form1->View->findChild<QLabel*>(QStringLiteral("PortMapping")), nullptr);
}

TEST_F(PortMappingWindow, SaysPlainlyWhenNoRouterOpensThePort)
{
    // Answer is set before Release and before Host, so no router can read the old value.
    Gate->Answer = PortMap::TStatus::NoRouter;
    Gate->Release();
    Host();
    const QString Text = JoinsHere() + QStringLiteral("No router here opens ports for games (UPnP and NAT-PMP did "
                                                      "not answer): a friend outside your network cannot join unless "
                                                      "port %1 (UDP) is forwarded by hand.")
                                           .arg(PortText());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shows(Text); }, 10000)) << Shown()->text().toStdString();
    // Wrapped to the window, under the line above it and not cut off at its edges, also after
    // the window has changed its size (one too low for both lines keeps the router's).
    const auto Fits = [&] {
        const QRect At = Shown()->geometry();
        return At.left() >= 0 && At.right() < Form1->ClientWidth() && At.bottom() < Form1->ClientHeight() &&
               At.top() > Form1->Label1->geometry().bottom();
    };
    EXPECT_TRUE(Fits());
    // More than two lines high: one is the line for this machine, so the router's sentence must
    // have wrapped.
    EXPECT_GT(Shown()->height(), 2 * Shown()->fontMetrics().height());
    for (const QSize Size : {QSize(1000, 700), QSize(420, 300)}) {
        Form1->SetClientSize(Size.width(), Size.height());
        EXPECT_TRUE(QTest::qWaitFor(Fits, 10000)) << Size.width() << " x " << Size.height();
    }
}

TEST_F(PortMappingWindow, HostingThatEndsWhileTheRouterIsAskedStopsAsking)
{
    Host();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shows(JoinsHere() + QStringLiteral("Opening the port on your router...")); },
                                10000));
    // Hosting may end only after Open has begun; otherwise there would be no request to give up
    // and GaveUp could stay 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Gate->Asked == 1; }, 10000));
    Form1->NewGame1Click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Gate->GaveUp == 1; }, 10000));
    EXPECT_EQ(Gate->Opened, 0);
    // Nothing was opened, so there is nothing to close.
    EXPECT_EQ(Gate->Closed, 0);
}

TEST_F(PortMappingWindow, AGameForThisMachineAloneAsksNoRouter)
{
    // Replaces the factory from SetUp before hosting starts. The gate remains, and its Asked count
    // shows that no router was reached.
    UsePortMappers(nullptr);
    Host();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Shows(JoinsHere() + QStringLiteral("Hosting for this machine only: no port is opened on the router."));
        },
        10000));
    EXPECT_EQ(Gate->Asked, 0);
}
