// A hosting game answers a search on the local network (here on 127.0.0.1, on a port the test
// picked), and answers nothing that is not the question.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>

#include "desktop/LanDiscovery.h"

namespace {

TEST(LanSearch, AHostAnswersTheQuestionOnly)
{
    int Argc = 1;
    char Name[] = "lan";
    char* Argv[] = {Name, nullptr};
    QCoreApplication App(Argc, Argv);
    const Lan::TAnswer Answer{0x030100, 1, 4321, "host-a"};
    TLanAnnouncer Announcer(Answer, 0);
    ASSERT_TRUE(Announcer.Listening());

    // Garbage first: no answer to it.
    QUdpSocket Junk;
    Junk.bind(QHostAddress::LocalHost, 0);
    Junk.writeDatagram(QByteArray("FRSV?xyz"), QHostAddress::LocalHost, Announcer.Port());

    TLanSearch Search;
    std::vector<Lan::TAnswer> Found;
    QObject::connect(&Search, &TLanSearch::Found, [&](const QHostAddress&, const Lan::TAnswer& A) { Found.push_back(A); });
    Search.Ask(Announcer.Port(), {QHostAddress(QHostAddress::LocalHost)});
    QElapsedTimer Clock;
    Clock.start();
    while (Found.empty() && Clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_EQ(Found[0], Answer);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_FALSE(Junk.hasPendingDatagrams());
}

} // namespace
