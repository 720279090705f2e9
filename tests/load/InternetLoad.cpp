// Many games meeting by code at once, on one broker and one relay: the load test's driver.
//   frostvel_internet_load host N BROKER RELAY   hosts N games, prints "code XXXX-XXXX" for each
//   frostvel_internet_load join FILE BROKER RELAY joins every code of FILE at once
// Each side ends once all its games have a link, or after DeadlineMs, and prints how long
// each took from its start to its link ("linked MS"), then "setup N games, L linked, median M
// ms, p99 P ms". No match is played: what is measured is the meeting and ICE. libmosquitto's
// loop waits with select(), which takes no descriptor past 1023: one process drives a few
// dozen games at most, and the script starts as many as it needs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/net/GameCode.h"
#include "desktop/net/InternetPlay.h"

namespace {

constexpr int DeadlineMs = 120000;
// Where a host's link would hand datagrams to ENet; none come in this test.
constexpr std::uint16_t NoEnetPort = 9;

void Summary(const char* Side, std::vector<qint64> Ms, std::size_t Games, int Failed)
{
    std::sort(Ms.begin(), Ms.end());
    const auto At = [&](double Share) {
        return Ms.empty() ? -1 : Ms[std::min(Ms.size() - 1, static_cast<std::size_t>(Share * double(Ms.size())))];
    };
    std::printf("%s: setup %zu games, %zu linked, %d failed, median %lld ms, p99 %lld ms, slowest %lld ms\n", Side,
                Games, Ms.size(), Failed, static_cast<long long>(At(0.5)), static_cast<long long>(At(0.99)),
                static_cast<long long>(Ms.empty() ? -1 : Ms.back()));
    std::fflush(stdout);
}

} // namespace

int main(int Argc, char** Argv)
{
    QCoreApplication App(Argc, Argv);
    if (Argc != 5) {
        std::fprintf(stderr, "usage: %s host N BROKER RELAY | join FILE BROKER RELAY\n", Argv[0]);
        return 2;
    }
    const std::string Mode = Argv[1];
    TInternetServers Servers;
    Servers.Broker = QString::fromLocal8Bit(Argv[3]);
    Servers.Relay.Host = QString::fromLocal8Bit(Argv[4]);
    Servers.Relay.User = QStringLiteral("frostvel");
    Servers.Relay.Password = QStringLiteral("frostvel");

    std::vector<std::string> Codes;
    std::size_t Games = 0;
    if (Mode == "host") {
        Games = std::stoul(Argv[2]);
    } else {
        QFile File(QString::fromLocal8Bit(Argv[2]));
        if (!File.open(QIODevice::ReadOnly))
            return 2;
        // The hosts' lines: "code XXXX-XXXX".
        for (const QByteArray& Line : File.readAll().split('\n'))
            if (const auto Code = Net::ParseGameCode(Line.startsWith("code ") ? Line.mid(5).toStdString() : ""))
                Codes.push_back(*Code);
        Games = Codes.size();
    }
    if (Games == 0)
        return 2;

    std::vector<std::unique_ptr<TInternetPlay>> Plays;
    std::vector<qint64> Ms;
    int Failed = 0;
    QElapsedTimer Clock;
    Clock.start();
    const auto Settled = [&] {
        if (Ms.size() + static_cast<std::size_t>(Failed) == Games) {
            Summary(Argv[1], Ms, Games, Failed);
            QCoreApplication::quit();
        }
    };
    for (std::size_t I = 0; I < Games; ++I) {
        auto Play = std::make_unique<TInternetPlay>();
        QObject::connect(Play.get(), &TInternetPlay::CodeReady, [](const QString& Code) {
            std::printf("code %s\n", qPrintable(Code));
            std::fflush(stdout);
        });
        QObject::connect(Play.get(), &TInternetPlay::Linked, [&](std::uint16_t) {
            Ms.push_back(Clock.elapsed());
            std::printf("linked %lld\n", static_cast<long long>(Ms.back()));
            Settled();
        });
        QObject::connect(Play.get(), &TInternetPlay::Failed, [&](const QString& Why) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(Why));
            ++Failed;
            Settled();
        });
        if (Mode == "host")
            Play->Host(Servers, NoEnetPort);
        else
            Play->Join(Servers, Codes[I]);
        Plays.push_back(std::move(Play));
    }
    QTimer::singleShot(DeadlineMs, [&] {
        Summary(Argv[1], Ms, Games, Failed);
        QCoreApplication::exit(1);
    });
    return QCoreApplication::exec();
}
