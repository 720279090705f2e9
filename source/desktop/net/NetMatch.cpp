/*
 * Drives a lockstep match from Qt's event loop. Host() or Join() opens the transport, makes the
 * session and has Wire() attach the callbacks that feed in commands and pass events on as signals.
 * Link events and a single-shot timer lead to Service(), which runs the session, sends its
 * datagrams and arms the timer again. When the session has an outcome, Service() sets FOver, keeps
 * the replay and emits Finished. If the link is kept, later datagrams go to HeardAfterMatch, and
 * StartRematch replaces the session once both sides have asked.
 */
#include "desktop/net/NetMatch.h"

#include "core/match/MatchDump.h"
#include "core/match/MatchState.h"
#include "core/replay/Replay.h"
#include "core/platform/Random.h"
#include "core/replay/ReplayFiles.h"
#include "desktop/replay/ReplayRecorder.h"
#include "desktop/net/PortMapping.h"

#include <QDateTime>
#include <QSysInfo>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <variant>

TMatchSetup NetSettingsOf(const TSettings& Settings)
{
    TMatchSetup Net = Settings.Setup;
    Net.GameSpeed = GameSpeedInRange(Net.GameSpeed);
    // Only a rate below the minimum is changed; higher ones pass as they are.
    Net.Rules.ElevationRate = std::max<std::int16_t>(Net.Rules.ElevationRate, MinElevationRate);
    return Net;
}

// The handshake, the answer on the local network and the dialog's list all take the version from
// here, so they compare the same pair.
Net::TVersion ThisGameVersion()
{
    return Net::TVersion{Net::PackVersion(FROSTVEL_VERSION_MAJOR, FROSTVEL_VERSION_MINOR, FROSTVEL_VERSION_PATCH),
                         RulesVersion};
}

TNetMatch::TNetMatch(TMatch& Match, TComputerSides& Computers, QObject* Parent)
    : QObject(Parent), FMatch(Match), FComputers(Computers)
{
    FClock.start();
    // Service() arms the timer anew at its end, so there is never more than one timeout pending.
    // Qt's default coarse timer may be off by some 5 percent, too much for pacing ticks.
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] { Service(); });
    connect(&FTransport, &TNetTransport::Connected, this, [this](qint64 RoundTripMs) {
        if (FSession)
            FSession->Connected(NowUs(), RoundTripMs);
        Service();
    });
    connect(&FTransport, &TNetTransport::Received, this, [this](const QByteArray& Datagram) {
        if (FOver) {
            HeardAfterMatch(Datagram);
            return;
        }
        // The span borrows the bytes of Datagram, which are only sure to last for this call.
        if (FSession)
            FSession->Received(std::span(reinterpret_cast<const std::uint8_t*>(Datagram.constData()),
                                         static_cast<std::size_t>(Datagram.size())),
                               NowUs());
        Service();
    });
    connect(&FTransport, &TNetTransport::Closed, this, [this] {
        if (FOver) {
            // With the link gone CanAskRematch() turns false, and listeners must hear of it to
            // withdraw the offer.
            emit RematchChanged();
            return;
        }
        if (FSession)
            FSession->LinkClosed();
        Service();
    });
}

// Sends the farewell by hand rather than through Service(), which would emit signals and arm the
// timer during destruction. KeepReplay() does nothing if the match was already kept.
TNetMatch::~TNetMatch()
{
    // Closing the window or quitting: the peer hears it at once.
    if (FSession && !FOver && FSession->Outcome() == Net::TOutcome::None) {
        FSession->Leave();
        for (const auto& Datagram : FSession->TakeOutgoing())
            FTransport.Send(Datagram.Bytes, Datagram.Channel);
        FTransport.Flush();
    }
    KeepReplay();
}

// On failure no session is made and Session() stays null. No timer is armed on success: the link's
// first signal brings the first Service().
bool TNetMatch::Host(const QString& Address, std::uint16_t Port, const TMatchSetup& Settings,
                     std::uint32_t TickLimit, QString& Error)
{
    if (!FTransport.Host(Address, Port, Error))
        return false;
    FSession.emplace(Net::TNetSession::Host(FMatch, ThisGameVersion(), Settings, FMatch.Random.State(), TickLimit));
    Wire();
    // Only a game open to the network says so on it (one on 127.0.0.1, say, does not).
    if (Address.isEmpty()) {
        Lan::TAnswer Answer;
        Answer.GameVersion = ThisGameVersion().Game;
        Answer.RulesVersion = ThisGameVersion().Rules;
        Answer.GamePort = FTransport.LocalPort();
        Answer.Name = QSysInfo::machineHostName().toStdString();
        FAnnouncer = std::make_unique<TLanAnnouncer>(Answer);
    }
    FPortMapping = std::make_unique<TPortMapping>();
    // Connected before Open(), so that a change reported during that call is not missed.
    connect(FPortMapping.get(), &TPortMapping::Changed, this, &TNetMatch::PortMappingChanged);
    FPortMapping->Open(FTransport.LocalPort(), Address);
    return true;
}

bool TNetMatch::Join(const QString& HostName, std::uint16_t Port, QString& Error)
{
    if (!FTransport.Join(HostName, Port, Error))
        return false;
    FSession.emplace(Net::TNetSession::Join(FMatch, ThisGameVersion()));
    // Kept outside the session because a rematch replaces the session and needs the address again.
    FPeerAddress = QStringLiteral("%1:%2").arg(HostName).arg(Port).toStdString();
    FSession->PeerAddress = FPeerAddress;
    Wire();
    // The first Service() runs from the event loop, after the caller has had time to connect to
    // the signals.
    FTimer.start(0);
    return true;
}

// Must follow every FSession.emplace, since the callbacks live in the session and go with it.
void TNetMatch::Wire()
{
    Net::TNetSession& S = *FSession;
    S.LocalCommand = [this](const TMatch& Match) {
        const int Local = LocalPlayer();
        // The computer decides into a scratch set of commands, and only the local player's entry
        // is used; the peer's commands come over the link.
        if (FComputers.Plays(Local)) {
            TTickCommands Commands{};
            FComputers.Decide(Match, Commands);
            return Commands[Local];
        }
        return LocalKeys ? LocalKeys() : TPlayerCommand{};
    };
    S.StateHash = [](const TMatch& Match) { return StateHash(Match); };
    S.MatchStarted = [this] {
        FTransport.SetPlaying();
        FAnnouncer.reset();
        // One seed goes to both the computer players and the recording, so the replay holds the
        // seed that was played with.
        const std::uint64_t ComputerSeed = ComputerSeedOf(FMatch);
        FComputers.NewMatch(ComputerSeed);
        // Starting from the agreed settings, AskForSettings() sends only a wish that differs from
        // them.
        FLastAsked = FSession->Settings();
        FRecording.Start(FMatch, GameSpeedInRange(FSession->Settings().GameSpeed), FSession->StartRandom(), ComputerSeed);
        emit Started();
    };
    S.Loop().Watch(FRecording);
    S.SettingsChanged = [this](const TMatchSetup& Settings) { emit SettingsChanged(Settings); };
    S.PauseChanged = [this](bool Paused, int By) { emit PauseChanged(Paused, By); };
    S.TickRan = [this](std::uint32_t Tick, TMatchResult) {
        if (Tick % Net::HashEvery == 0) {
            // A ring of the last four hashed ticks: the fifth lands in slot 5 % 4 = 1 and
            // overwrites the first. FHashedTicks tells which tick a slot holds.
            const std::size_t Slot = Tick / Net::HashEvery % FHashedStates.size();
            FHashedStates[Slot] = FMatch;
            FHashedTicks[Slot] = Tick;
        }
        FLastTickUs = NowUs();
        if (FFirstTickUs < 0)
            FFirstTickUs = FLastTickUs;
    };
}

// Ends at the last tick, not at the present, so it stands still while the match waits. Ticks first
// run at 1.0 s and last at 3.5 s give 2.5.
double TNetMatch::PlayedSeconds() const
{
    return FFirstTickUs < 0 ? 0.0 : double(FLastTickUs - FFirstTickUs) / 1e6;
}

void TNetMatch::ChangeSettings(const TMatchSetup& Settings)
{
    if (FSession)
        FSession->ChangeSettings(Settings);
}

// Servicing at once sends what the session queued on leaving, without waiting for the timer.
void TNetMatch::Leave()
{
    if (!FSession)
        return;
    FSession->Leave();
    Service();
}

void TNetMatch::Service()
{
    if (!FSession || FOver)
        return;
    Net::TNetSession& S = *FSession;
    const std::uint32_t Before = S.TicksRun();
    // Before the session is serviced, so that a new wish can go out in this same pass.
    AskForSettings();
    S.Service(NowUs());
    for (const auto& Datagram : S.TakeOutgoing())
        FTransport.Send(Datagram.Bytes, Datagram.Channel);
    // Flushed before the peer may be dropped, so that the last messages are handed to the network
    // first.
    FTransport.Flush();
    if (S.TakeDropPeer())
        FTransport.DropPeer();
    // One signal for the whole pass, however many ticks it ran.
    if (S.TicksRun() != Before)
        emit TickRan();
    const bool Waiting = S.LinkStatus(NowUs()) == Net::TLinkStatus::Waiting;
    if (Waiting != FWaiting) {
        FWaiting = Waiting;
        emit WaitingChanged(Waiting);
    }
    if (S.Outcome() != Net::TOutcome::None) {
        // Set first, so that a nested Service() returns at the top and a Closed caused by the
        // disconnect below is not taken for a lost link.
        FOver = true;
        FAnnouncer.reset();
        if (FPortMapping)
            FPortMapping->Close();
        FTimer.stop();
        if (!KeepLinkAfterMatch || S.Outcome() != Net::TOutcome::MatchOver)
            FTransport.Disconnect();
        // Before Finished, whose handlers read ReplayFile() and DumpFile().
        KeepReplay();
        emit Finished();
        return;
    }
    const std::int64_t Now = NowUs();
    const std::int64_t Wait = S.NextServiceUs(Now) - Now;
    // Rounded up to whole milliseconds: 1500 us wait 2 ms. Rounding down would wake too early and
    // then spin on zero waits. A time already past gives 0.
    FTimer.start(static_cast<int>(std::max<std::int64_t>(0, (Wait + 999) / 1000)));
}

// Called at the end of a match and again by the destructor. FKept is set before writing, so a
// failed attempt is not repeated.
void TNetMatch::KeepReplay()
{
    if (FKept || !FSession || !FSession->Started() || FKeeper == nullptr)
        return;
    FKept = true;
    if (FRecording.Recording())
        FRecording.Leave(FMatch);
    FReplayFile = FKeeper->Keep(FRecording.Replay());
    const QString Name = FReplayFile;
    // The dump takes its name from the replay, so without a replay there is none.
    if (Name.isEmpty() || FSession->Outcome() != Net::TOutcome::Disagree)
        return;
    std::string Why;
    const std::uint32_t Tick = FSession->DisagreeTick();
    // If the tick has already left the ring of four, no slot matches and FDumpFile stays empty, as
    // it does when writing fails.
    for (std::size_t Slot = 0; Slot < FHashedStates.size(); ++Slot) {
        if (FHashedTicks[Slot] != Tick)
            continue;
        const std::string Text = DumpMatch(FHashedStates[Slot], Tick);
        const QString DumpName = DisagreementDumpName(Name, Tick);
        if (WriteReplayFile(DumpName, QByteArray::fromStdString(Text), Why))
            FDumpFile = DumpName;
    }
}

bool TNetMatch::CanAskRematch() const
{
    return FOver && FSession && FSession->Outcome() == Net::TOutcome::MatchOver && KeepLinkAfterMatch &&
           FTransport.IsConnected();
}

void TNetMatch::AskRematch()
{
    if (!CanAskRematch() || FWeAsked)
        return;
    FWeAsked = true;
    // The ask names the match it wants: after match 1 both sides send 2 and accept only 2. The
    // side that asks second starts at once, the other on hearing it.
    FTransport.Send(Net::Encode(Net::TRematch{static_cast<std::uint16_t>(FMatchNumber + 1)}), Net::ReliableChannel);
    FTransport.Flush();
    emit RematchChanged();
    if (FPeerAsked)
        StartRematch();
}

void TNetMatch::HeardAfterMatch(const QByteArray& Datagram)
{
    const auto Message = Net::Decode(
        std::span(reinterpret_cast<const std::uint8_t*>(Datagram.constData()), static_cast<std::size_t>(Datagram.size())));
    // Only the ask for the next match counts now; the last one's late words are let go.
    if (!Message || !std::holds_alternative<Net::TRematch>(*Message) || !CanAskRematch() ||
        std::get<Net::TRematch>(*Message).Match != FMatchNumber + 1 || FPeerAsked)
        return;
    // Remembered even if this side has not asked yet; AskRematch() then starts the match. A
    // repeated ask is dropped above.
    FPeerAsked = true;
    emit RematchChanged();
    if (FWeAsked)
        StartRematch();
}

void TNetMatch::StartRematch()
{
    // The peer's ask comes before its Hello on the ordered channel, so the host's new session
    // is there for the Hello.
    const bool IsHost = FSession->IsHost();
    // Everything needed from the old session is copied out here, because emplace destroys it.
    const TMatchSetup Settings = FSession->Settings();
    const std::uint32_t TickLimit = FSession->TickLimit();
    const std::int64_t RoundTripMs =
        FSession->Lockstep() != nullptr ? std::max<std::int64_t>(FSession->Lockstep()->RoundTripMs(), 0) : 0;
    ++FMatchNumber;
    FWeAsked = false;
    FPeerAsked = false;
    // From here on, datagrams go to the session again instead of HeardAfterMatch.
    FOver = false;
    FWaiting = false;
    FFirstTickUs = -1;
    FLastTickUs = -1;
    FHashedTicks = {};
    FKept = false;
    FReplayFile.clear();
    FDumpFile.clear();
    if (IsHost) {
        FSession.emplace(Net::TNetSession::Host(FMatch, ThisGameVersion(), Settings, FMatch.Random.State(), TickLimit));
    } else {
        FSession.emplace(Net::TNetSession::Join(FMatch, ThisGameVersion()));
        FSession->PeerAddress = FPeerAddress;
    }
    Wire();
    // The link is already up and will not report Connected again, so the new session is told by
    // hand, with the last known round trip.
    FSession->Connected(NowUs(), RoundTripMs);
    // Before Service(), so that listeners hear of the rematch ahead of any signal that call emits.
    emit RematchBegun();
    Service();
}

QString TNetMatch::PortMappingText() const
{
    return FPortMapping ? FPortMapping->Text() : QString();
}

// Without a port mapping, as for a joiner, this is false and the text is empty.
bool TNetMatch::PortMappingSettled() const
{
    return FPortMapping && FPortMapping->Settled();
}

std::string TNetMatch::CheckLine() const
{
    if (!FSession)
        return {};
    // Sixteen hex digits and the closing zero; a hash of 255 prints as 00000000000000ff.
    char Hash[17];
    std::snprintf(Hash, sizeof Hash, "%016llx", static_cast<unsigned long long>(StateHash(FMatch)));
    return std::string(ResultText(FSession->Result())) + " after " + std::to_string(FSession->MatchTicks()) +
           " ticks, state " + Hash;
}

// Called only from Service(), which has made sure that there is a session.
void TNetMatch::AskForSettings()
{
    if (!RequestedSettings || !FSession->Started() || FSession->Outcome() != Net::TOutcome::None)
        return;
    // The wish is read from the window's settings, never from the match, which only the session
    // sets: a value set back before its change acted is a wish too.
    const TMatchSetup Asked = RequestedSettings();
    if (!(Asked == FLastAsked)) {
        // Noted on both sides, so one wish is handled once rather than at each pass; only the host
        // passes it on.
        FLastAsked = Asked;
        if (FSession->IsHost())
            FSession->ChangeSettings(Asked);
    }
}
