// A hosting game answers a search on the local network (here on 127.0.0.1, on a port the test
// picked), answers nothing that is not the question, and the search lists only well-formed
// answers. Loopback keeps each socket's datagrams in order, so a well-formed datagram sent after
// the garbage shows when the garbage has been dealt with: no test waits for a time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

#include "desktop/net/LanDiscovery.h"
#include "desktop/net/UdpSocket.h"

namespace {

class LanSearch : public testing::Test {
protected:
    // Runs the event loop until Done (asked once a turn) or 5 s have passed.
    static bool Until(const std::function<bool()>& Done)
    {
        QElapsedTimer Clock;
        Clock.start();
        for (;;) {
            if (Done())
                return true;
            if (Clock.elapsed() >= 5000)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
    }

    static std::vector<std::uint8_t> Text(const std::string& S) { return {S.begin(), S.end()}; }

    int Argc = 1;
    char Name[4] = "lan";
    char* Argv[2] = {Name, nullptr};
    QCoreApplication App{Argc, Argv};
};

TEST_F(LanSearch, AHostAnswersTheQuestionOnly)
{
    const Lan::TAnswer Answer{0x030100, 1, 4321, "host-a"};
    TLanAnnouncer Announcer(Answer, 0);
    ASSERT_TRUE(Announcer.Listening());

    TUdpSocket Asker;
    ASSERT_TRUE(Asker.Bind(Ipv4Loopback, 0));
    auto Longer = Lan::Question();
    Longer.push_back(0);
    auto Shorter = Lan::Question();
    Shorter.pop_back();
    auto Huge = Lan::Question();   // the question at the head of far too much
    Huge.resize(4000, 0);
    for (const auto& Junk : {Text("FRSV?xyz"), Longer, Shorter, Huge, Lan::EncodeAnswer(Answer), Text("")})
        ASSERT_TRUE(Asker.Send(Junk, Ipv4Loopback, Announcer.Port()));
    ASSERT_TRUE(Asker.Send(Lan::Question(), Ipv4Loopback, Announcer.Port()));

    std::optional<TUdpSocket::TDatagram> Reply;
    ASSERT_TRUE(Until([&] { return (Reply = Asker.Receive(512)).has_value(); }));
    EXPECT_EQ(Lan::DecodeAnswer(Reply->Bytes), Answer);
    EXPECT_EQ(Reply->Port, Announcer.Port());
    EXPECT_FALSE(Asker.Receive(512).has_value()) << "one answer, to the one question";
}

TEST_F(LanSearch, TheSearchListsTheWellFormedAnswersWithTheirSender)
{
    // A host of our own making that answers with garbage first.
    TUdpSocket Host;
    ASSERT_TRUE(Host.Bind(Ipv4Loopback, 0));
    TLanSearch Search;
    std::vector<std::pair<QString, Lan::TAnswer>> Found;
    QObject::connect(&Search, &TLanSearch::Found,
                     [&](const QString& Address, const Lan::TAnswer& A) { Found.emplace_back(Address, A); });
    Search.Ask(Host.LocalPort(), {Ipv4Loopback});

    std::optional<TUdpSocket::TDatagram> Question;
    ASSERT_TRUE(Until([&] { return (Question = Host.Receive(512)).has_value(); }));
    EXPECT_TRUE(Lan::IsQuestion(Question->Bytes));
    const Lan::TAnswer Answer{0x030100, 1, 24650, "host-b"};
    auto NoPort = Lan::EncodeAnswer({1, 1, 1, "a"});
    NoPort[11] = 0;
    auto Huge = Lan::EncodeAnswer(Answer);
    Huge.resize(4000, 'x');
    for (const auto& Junk : {Text("FRSV!"), NoPort, Huge, Lan::Question(), Text("")})
        ASSERT_TRUE(Host.Send(Junk, Question->Address, Question->Port));
    ASSERT_TRUE(Host.Send(Lan::EncodeAnswer(Answer), Question->Address, Question->Port));

    ASSERT_TRUE(Until([&] { return !Found.empty(); }));
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_EQ(Found[0].first, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Found[0].second, Answer);
}

TEST_F(LanSearch, TwoGamesOnOneMachineCanBothHost)
{
    TLanAnnouncer First({1, 1, 5000, "a"}, 0);
    ASSERT_TRUE(First.Listening());
    TLanAnnouncer Second({1, 1, 5001, "a"}, First.Port());
    EXPECT_TRUE(Second.Listening());
    EXPECT_EQ(Second.Port(), First.Port());
}

} // namespace
