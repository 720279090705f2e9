/*
 * Plays one network match inside the application's event loop and turns the way it ended into an
 * exit status. RunHeadlessNetMatch reads the settings file, opens the link directly or through
 * StartInternetMatch, connects its reports and then blocks in exec(). The Finished handler works
 * out the status, prints the results and arranges the quit. Here stdout gets only the port line
 * and the check line, while errors and measurements go to stderr.
 */
#include "desktop/net/NetHeadless.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/platform/IniFile.h"
#include "core/platform/Random.h"
#include "core/settings/Settings.h"
#include "desktop/window/Randomize.h"
#include "desktop/net/NetMatch.h"
#include "desktop/replay/ReplayRecorder.h"
#include "desktop/net/InternetHeadless.h"
#include "desktop/net/InternetPlay.h"

TMatchSetup MatchSettingsFromFile(int& ComputerSides)
{
    TSettings Read;
    Read.Load(TIniFile(SettingsFileName()));
    const TMatchSetup S = NetSettingsOf(Read);
    // Only the two low bits name sides, 1 for player 1 and 2 for player 2: a stored 6 becomes 2,
    // the right side alone.
    ComputerSides = Read.ComputerPlayer & 3;
    return S;
}

namespace {

// Rates over less than a second of play say more about the handshake than the link: the totals
// instead.
std::string WireText(std::uint64_t BytesOut, std::uint64_t BytesIn, std::uint64_t DatagramsOut, double Seconds)
{
    char Text[160];
    // PlayedSeconds() is 0 when no tick ran, so this branch also keeps the divisions below away
    // from zero. Over 4 s, 6000 bytes out read as 1500 B/s.
    if (Seconds < 1.0)
        std::snprintf(Text, sizeof Text, "wire %llu B out %llu B in, %llu datagrams out",
                      static_cast<unsigned long long>(BytesOut), static_cast<unsigned long long>(BytesIn),
                      static_cast<unsigned long long>(DatagramsOut));
    else
        std::snprintf(Text, sizeof Text, "wire %.0f B/s out %.0f B/s in, %.1f datagrams/s out",
                      double(BytesOut) / Seconds, double(BytesIn) / Seconds, double(DatagramsOut) / Seconds);
    return Text;
}

} // namespace

int RunHeadlessNetMatch(const THeadlessNetOptions& Options)
{
    int Sides = 0;
    const TMatchSetup Settings = MatchSettingsFromFile(Sides);

    TMatch Match;
    // Must come before the link is opened: TNetMatch::Host takes the state of this generator as
    // the session's random start.
    Randomize(Match.Random);
    TComputerSides Computers;
    // Before the match, so that it outlives it: the match is kept as it ends.
    TReplayRecorder Keeper(nullptr);
    TNetMatch Net(Match, Computers);
    Net.SetKeeper(&Keeper);
    const int Local = Options.Host ? 1 : 2;
    // Local is both the player's number and its bit in Sides. With Sides 2 the host gets 1 & 2 =
    // 0, no computer, and the joiner 2 & 2, a computer.
    Computers.Set(Local, (Sides & Local) != 0);

    QString Error;
    TInternetPlay Internet;
    // A game code is enough to mean the internet, even when the Internet option is not set.
    const bool OverInternet = Options.Internet || !Options.Code.empty();
    const bool Linked = OverInternet ? StartInternetMatch(Options, Settings, Net, Internet, Error)
                        : Options.Host ? Net.Host(Options.Address, Options.Port, Settings, Options.TickLimit, Error)
                                       : Net.Join(Options.Address, Options.Port, Error);
    if (!Linked) {
        std::fprintf(stderr, "frostvel: %s\n", qPrintable(Error));
        return 2;
    }
    if (Options.Host && !OverInternet) {
        std::printf("frostvel: hosting on port %u\n", unsigned{Net.Transport().LocalPort()});
        // A piped stdout is buffered in blocks, so without the flush a script waiting for the port
        // might not see it until the match ends.
        std::fflush(stdout);
    }

    // One line when the router has answered: the address a friend outside joins at, or why none
    // (over the internet ENet listens on this machine alone, and no router is asked).
    if (!OverInternet)
        QObject::connect(&Net, &TNetMatch::PortMappingChanged, [&] {
            if (Net.PortMappingSettled())
                std::fprintf(stderr, "frostvel: %s\n", qPrintable(Net.PortMappingText()));
        });
    // The handlers hold this function's locals by reference. That works because exec() runs within
    // this function and Net, which sends the signals, is destroyed when it returns.
    QObject::connect(&Net, &TNetMatch::Started, [&] {
        std::fprintf(stderr, "frostvel: match started, player %d, input delay %u\n", Net.LocalPlayer(),
                     unsigned{Net.Session()->Lockstep()->InputDelay()});
    });
    int Status = 0;
    QObject::connect(&Net, &TNetMatch::Finished, [&] {
        // Finished comes only from TNetMatch::Service, which returns early without a session, so
        // the pointer is not null here.
        Net::TNetSession& S = *Net.Session();
        switch (S.Outcome()) {
        case Net::TOutcome::MatchOver: Status = 0; break;
        case Net::TOutcome::Disagree: Status = 1; break;
        case Net::TOutcome::PeerDisagree: Status = 4; break;
        case Net::TOutcome::Refused: Status = 2; break;
        // Any other end counts as a lost connection (3) if the match had started, and as no link
        // made (2) if it had not.
        default: Status = S.Started() ? 3 : 2; break;
        }
        if (S.Started())
            std::printf("%s\n", Net.CheckLine().c_str());
        if (!S.OutcomeText().empty())
            std::fprintf(stderr, "frostvel: %s\n", S.OutcomeText().c_str());
        if (const Net::TLockstep* L = S.Lockstep()) {
            const double Seconds = Net.PlayedSeconds();
            const TNetTransport& T = Net.Transport();
            // The time runs from the first tick to the last, so n ticks span n - 1 gaps: 101 ticks
            // in 5 s are 50 ms a tick. A single tick has no gap and prints 0.
            std::fprintf(stderr,
                         "frostvel: %u ticks in %.3f s (%.3f ms a tick at %u ms), input delay %u, round trip %lld ms "
                         "(jitter %lld), %u ticks waited, %s\n",
                         S.TicksRun(), Seconds, S.TicksRun() > 1 ? Seconds * 1000 / (S.TicksRun() - 1) : 0.0,
                         unsigned{S.Settings().GameSpeed}, unsigned{L->InputDelay()},
                         static_cast<long long>(L->RoundTripMs()), static_cast<long long>(L->JitterMs()),
                         L->StallCount(),
                         WireText(T.WireBytesSent(), T.WireBytesReceived(), T.DatagramsSent(), Seconds).c_str());
        }
        if (!Net.ReplayFile().isEmpty())
            std::fprintf(stderr, "frostvel: replay kept in %s\n", qPrintable(Net.ReplayFile()));
        if (!Net.DumpFile().isEmpty())
            std::fprintf(stderr, "frostvel: state of the disagreeing tick in %s\n", qPrintable(Net.DumpFile()));
        std::fflush(stdout);
        std::fflush(stderr);
        // A moment for the last reliable messages and the farewell to go out.
        QObject::connect(&Net.Transport(), &TNetTransport::Closed, qApp, &QCoreApplication::quit);
        // Whichever comes first ends the loop, so a peer that has gone silent holds the process
        // for a second at most.
        QTimer::singleShot(1000, qApp, &QCoreApplication::quit);
    });
    // Internet play ends the loop with its own status when no link could be made.
    const int LoopStatus = QCoreApplication::exec();
    // quit() ends the loop with 0, so after a finished match the handler's Status is what gets
    // returned.
    return LoopStatus != 0 ? LoopStatus : Status;
}
