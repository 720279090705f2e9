#include "core/net/NetSession.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "core/platform/ByteFields.h"

namespace Net {

namespace {

// The joiner's first guess of the jitter, before play measures it.
std::int64_t FirstJitterMs(std::int64_t RoundTripMs)
{
    return std::max<std::int64_t>(2, RoundTripMs / 16);
}

bool IsWelcomeOfThisGame(std::span<const std::uint8_t> Datagram)
{
    if (Datagram.size() < 5 || Datagram[0] != static_cast<std::uint8_t>(TKind::Welcome))
        return false;
    TByteReader Reader(Datagram.subspan(1, 4));
    return Reader.U32() == Magic;
}

} // namespace

std::string VersionText(std::uint32_t GameVersion)
{
    return std::to_string(GameVersion >> 16) + "." + std::to_string(GameVersion >> 8 & 0xFF) + "." +
           std::to_string(GameVersion & 0xFF);
}

TNetSession::TNetSession(TMatch& Match, TVersion Version, bool Host) : FMatch(&Match), FVersion(Version), FHost(Host)
{
}

TNetSession TNetSession::Host(TMatch& Match, TVersion Version, const TMatchSetup& Settings,
                              const TRandomState& RandomState, std::uint32_t TickLimit)
{
    TNetSession Session(Match, Version, true);
    Session.FSettings = Settings;
    Session.FRandomState = RandomState;
    Session.FTickLimit = TickLimit;
    return Session;
}

TNetSession TNetSession::Join(TMatch& Match, TVersion Version)
{
    return TNetSession(Match, Version, false);
}

void TNetSession::Queue(const TMessage& Message, std::uint8_t Channel)
{
    TDatagram Datagram{Encode(Message), Channel};
    FBytesSent += Datagram.Bytes.size();
    FOutgoing.push_back(std::move(Datagram));
}

std::vector<TNetSession::TDatagram> TNetSession::TakeOutgoing()
{
    return std::exchange(FOutgoing, {});
}

void TNetSession::Connected(std::int64_t NowUs, std::int64_t RoundTripMs)
{
    FConnected = true;
    FLastHeardUs = NowUs;
    FConnectedUs = NowUs;
    if (FHost)
        return;
    THello Hello;
    Hello.GameVersion = FVersion.Game;
    Hello.RulesVersion = FVersion.Rules;
    Hello.RoundTripMs = static_cast<std::uint16_t>(std::clamp<std::int64_t>(RoundTripMs, 0, 0xFFFF));
    Queue(Hello, ReliableChannel);
}

void TNetSession::Refuse(std::uint32_t PeerGame, std::uint16_t PeerRules)
{
    Queue(TRefuse{FVersion.Game, FVersion.Rules}, ReliableChannel);
    FPeerVersion = TRefuse{PeerGame, PeerRules};
    Finish(TOutcome::Refused);
}

void TNetSession::Start(const TWelcome& Welcome, std::int64_t NowUs, std::int64_t FirstTickUs)
{
    FSettings = Welcome.Settings;
    FIssuedSettings = FSettings;
    FIssuedDelay = Welcome.InputDelay;
    FTickLimit = Welcome.TickLimit;
    FRandomState = Welcome.RandomState;
    // The same scenery and the same snowfall on both machines: the random state first, then the
    // settings, then the new match; MoveSkip is the one field a new match leaves alone.
    FMatch->Random.SetState(Welcome.RandomState);
    FMatch->Apply(FSettings.Rules);
    FMatch->NewGame();
    FMatch->MoveSkip = {};
    FLoop.Restart();
    FLock.emplace(FHost ? 1 : 2, Welcome.InputDelay, FSettings.GameSpeed, NowUs / 1000);
    FPaceStart = FirstTickUs;
    FCredited = 0;
    FStallMark = 0;
    if (MatchStarted)
        MatchStarted();
    if (SettingsChanged)
        SettingsChanged(FSettings);
}

void TNetSession::Received(std::span<const std::uint8_t> Datagram, std::int64_t NowUs)
{
    FBytesReceived += Datagram.size();
    FLastHeardUs = NowUs;
    if (FOutcome != TOutcome::None)
        return;
    std::string Why;
    const std::optional<TMessage> Message = Decode(Datagram, Why);
    if (!Message) {
        // A welcome we cannot take would leave the handshake hanging until it times out; one
        // without the magic is noise, not the host's word.
        if (!FHost && !FLock && IsWelcomeOfThisGame(Datagram)) {
            FRefusedWhy = "The host's game sent a match this game cannot take: " + Why;
            Finish(TOutcome::Refused);
        }
        return;
    }
    if (FLock)
        FLock->Heard(NowUs / 1000);
    std::visit(
        [this, NowUs](const auto& M) {
            using T = std::decay_t<decltype(M)>;
            if constexpr (std::is_same_v<T, THello>) {
                if (!FHost || FLock)
                    return;
                if (M.GameVersion != FVersion.Game || M.RulesVersion != FVersion.Rules) {
                    // Told why, that game goes; this one goes on hosting.
                    Queue(TRefuse{FVersion.Game, FVersion.Rules}, ReliableChannel);
                    FDropPeer = true;
                    FConnected = false;
                    return;
                }
                TWelcome Welcome;
                Welcome.GameVersion = FVersion.Game;
                Welcome.RulesVersion = FVersion.Rules;
                Welcome.Settings = FSettings;
                Welcome.RandomState = FRandomState;
                // A link slower than this counts as lost, so no joiner can claim more.
                const std::int64_t RoundTripMs = std::min<std::int64_t>(M.RoundTripMs, LostAfterMs);
                Welcome.InputDelay = InputDelayFor(RoundTripMs, FirstJitterMs(RoundTripMs), FSettings.GameSpeed);
                Welcome.TickLimit = FTickLimit;
                Queue(Welcome, ReliableChannel);
                // The joiner starts when the welcome reaches it, half a round trip from now:
                // both clocks then tick together and the input delay covers the way across.
                Start(Welcome, NowUs, NowUs + RoundTripMs * 500);
            } else if constexpr (std::is_same_v<T, TWelcome>) {
                if (FHost || FLock)
                    return;
                if (M.GameVersion != FVersion.Game || M.RulesVersion != FVersion.Rules) {
                    Refuse(M.GameVersion, M.RulesVersion);
                    return;
                }
                Start(M, NowUs, NowUs);
            } else if constexpr (std::is_same_v<T, TBusy>) {
                if (FHost || FLock)
                    return;
                FRefusedWhy = M.Reason == TBusyReason::Playing
                                  ? "That game has already started"
                                  : "That game is busy with another player joining: try again in a few seconds";
                Finish(TOutcome::Refused);
            } else if constexpr (std::is_same_v<T, TRefuse>) {
                if (FLock)
                    return;
                FPeerVersion = M;
                Finish(TOutcome::Refused);
            } else if constexpr (std::is_same_v<T, TCommands>) {
                if (FLock)
                    FLock->Receive(M, NowUs / 1000);
            } else if constexpr (std::is_same_v<T, TChange>) {
                if (FLock)
                    FLock->Receive(M);
            } else if constexpr (std::is_same_v<T, THash>) {
                if (!FLock)
                    return;
                if (const auto Bad = FHashes.Peer(M.Tick, M.Hash, FLock->NextTick())) {
                    FDisagreeTick = *Bad;
                    Queue(TEnd{TEndReason::Disagree, *Bad}, ReliableChannel);
                    Finish(TOutcome::Disagree);
                }
            } else if constexpr (std::is_same_v<T, TEnd>) {
                if (M.Reason == TEndReason::MatchOver) {
                    FPeerDone = true;
                } else if (M.Reason == TEndReason::Left) {
                    Finish(TOutcome::Left);
                } else if (M.Reason == TEndReason::Disagree && FLock) {
                    // The peer's word, not our finding: a real difference of hashes would have
                    // been seen here, as the peer's hash comes before its end. Only a tick both
                    // can have hashed is taken.
                    const bool Hashed = M.Tick >= 1 && M.Tick < FLock->NextTick() + TickWindow &&
                                        (M.Tick % HashEvery == 0 || (FOver && M.Tick == FFinalTick));
                    if (Hashed) {
                        FDisagreeTick = M.Tick;
                        Finish(TOutcome::PeerDisagree);
                    }
                }
            }
        },
        *Message);
}

void TNetSession::ApplySettings(const TMatchSetup& Settings, std::int64_t NowUs)
{
    const TMatchSetup Old = FSettings;
    FSettings = Settings;
    if (Settings.GameSpeed != Old.GameSpeed) {
        FPaceStart = NowUs;
        FCredited = 0;
        FStallMark = 0;
    }
    if (SettingsChanged)
        SettingsChanged(FSettings);
}

int TNetSession::MaxBacklog() const
{
    return FSettings.GameSpeed >= 10 ? 5 : 50 / FSettings.GameSpeed;
}

void TNetSession::RunTick(std::int64_t NowUs)
{
    const std::int64_t NowMs = NowUs / 1000;
    // Nothing but the session sets the match's settings while it runs: the agreed ones reach it
    // with the tick's input.
    TTickInput Input;
    while (const auto Change = FLock->TakeDueChange()) {
        ApplySettings(Change->Settings, NowUs);
        Input.Settings = Change->Settings.Rules;
    }
    if (FHost) {
        const std::optional<std::uint16_t> Delay = FLock->ProposedDelay(NowMs);
        if (FWantedSettings || Delay) {
            // A new delay alone keeps the settings of the change before it, and new settings
            // alone its delay: that change may not have acted yet.
            const TMatchSetup Settings = FWantedSettings.value_or(FIssuedSettings);
            const TChange Change = FLock->IssueChange(Settings, Delay.value_or(FIssuedDelay));
            FIssuedSettings = Change.Settings;
            FIssuedDelay = Change.InputDelay;
            Queue(Change, ReliableChannel);
            FWantedSettings.reset();
        }
    }
    Input.Commands = FLock->Commands();
    const std::uint32_t Tick = FLock->NextTick();
    // A request to pause or resume is the tick's, not a player's action: taken off the commands,
    // it acts before the tick on both machines. Asked by both at once, it acts once.
    int AskedBy = 0;
    for (int Player = 2; Player >= 1; --Player)
        if ((Input.Commands[static_cast<std::size_t>(Player)].Bits & TPlayerCommand::PauseRequest) != 0) {
            AskedBy = Player;
            Input.Commands[static_cast<std::size_t>(Player)].Bits &= TPlayerCommand::AllActions;
        }
    Input.TogglePause = AskedBy != 0;
    const std::optional<TMatchResult> Ran = FLoop.Run(Input);
    if (AskedBy != 0) {
        FPausedBy = FLoop.Paused() ? AskedBy : 0;
        if (PauseChanged)
            PauseChanged(FLoop.Paused(), AskedBy);
    }
    const TMatchResult Result = Ran.value_or(TMatchResult::Running);
    if (Ran)
        ++FMatchTicks;
    TPlayerCommand Local = LocalCommand ? LocalCommand(*FMatch) : TPlayerCommand{};
    if (FPauseAsked) {
        Local.Bits |= TPlayerCommand::PauseRequest;
        FPauseAsked = false;
    }
    FLock->Ran(Local, NowMs);
    if (TickRan && Ran)
        TickRan(Tick, Result);

    const bool Last = Result != TMatchResult::Running || (FTickLimit != 0 && FMatchTicks >= FTickLimit);
    if (Tick % HashEvery == 0 || Last) {
        const std::uint64_t Hash = StateHash ? StateHash(*FMatch) : 0;
        Queue(THash{Tick, Hash}, ReliableChannel);
        if (Last) {
            FFinalHash = Hash;
            FFinalTick = Tick;
        }
        if (const auto Bad = FHashes.Local(Tick, Hash)) {
            FDisagreeTick = *Bad;
            Queue(TEnd{TEndReason::Disagree, *Bad}, ReliableChannel);
            Finish(TOutcome::Disagree);
            return;
        }
    }
    if (Last) {
        FResult = Result;
        FOver = true;
        FOverSince = NowUs;
    }
}

void TNetSession::RunDueTicks(std::int64_t NowUs)
{
    if (FOver)
        return;
    const std::int64_t Expected = NowUs < FPaceStart ? 0 : (NowUs - FPaceStart) / TickUs();
    if (Expected - FCredited > MaxBacklog())
        FCredited = Expected - MaxBacklog();   // after a long wait, only a few are made up
    const std::int64_t Speed = FSettings.GameSpeed;
    while (FCredited < Expected && FLock->CanRun() && !FOver && FOutcome == TOutcome::None) {
        RunTick(NowUs);
        if (FSettings.GameSpeed != Speed)
            return;   // a new speed starts its clock now
        ++FCredited;
    }
    if (FCredited < Expected && !FOver && FOutcome == TOutcome::None) {
        const std::int64_t From = std::max(FStallMark, FCredited);
        for (std::int64_t T = From; T < Expected && T < From + 1000; ++T)
            FLock->Stalled();
        FStallMark = Expected;
    }
}

void TNetSession::Service(std::int64_t NowUs)
{
    if (FOutcome != TOutcome::None)
        return;
    if (!FLock) {
        // The handshake's reliable messages may take several resends over a poor link.
        if (FConnected && !FHost && NowUs - FLastHeardUs >= HandshakeLostAfterMs * 1000)
            Finish(TOutcome::Lost);
        if (FConnected && FHost && NowUs - FConnectedUs >= HelloDeadlineMs * 1000) {
            FDropPeer = true;
            FConnected = false;
        }
        return;
    }
    const std::int64_t NowMs = NowUs / 1000;
    if (FLock->Status(NowMs) == TLinkStatus::Lost) {
        // Agreed on the last state, the peer has only left without its last word.
        Finish(FAgreed ? TOutcome::MatchOver : TOutcome::Lost);
        return;
    }
    RunDueTicks(NowUs);
    if (FOutcome != TOutcome::None)
        return;
    if (FOver) {
        // Agreed on the last state: say so, and leave once the peer has said so too, so that
        // neither leaves while the other still waits for its last hash.
        if (FHashes.LastAgreed() >= FFinalTick) {
            if (!FAgreed) {
                FAgreed = true;
                Queue(TEnd{TEndReason::MatchOver, FFinalTick}, ReliableChannel);
            }
            if (FPeerDone) {
                Finish(TOutcome::MatchOver);
                return;
            }
        }
        // The last hash, or the peer's word that it has agreed, may take several resends over a
        // poor link: the wait lasts while the peer is heard (it sends on after its last tick),
        // up to a bound. Leaving earlier closed the link on a peer that had not agreed yet.
        if (NowUs - FOverSince >= LastWordWaitMs * 1000) {
            Finish(FAgreed ? TOutcome::MatchOver : TOutcome::Lost);
            return;
        }
    }
    // Also after our last tick: the peer may still wait for our commands.
    if (FLock->ShouldSend(NowMs))
        Queue(FLock->Outgoing(NowMs), CommandChannel);
}

std::int64_t TNetSession::NextServiceUs(std::int64_t NowUs) const
{
    if (FHost && !FLock && FConnected)
        return std::min(NowUs + 50'000, std::max(NowUs, FConnectedUs + HelloDeadlineMs * 1000));
    if (!FLock || FOutcome != TOutcome::None)
        return NowUs + 50'000;
    const std::int64_t NextTick = FPaceStart + (FCredited + 1) * TickUs();
    return std::max(NowUs + 500, std::min(NextTick, NowUs + MinSendGapMs * 1000));
}

void TNetSession::ChangeSettings(const TMatchSetup& Settings)
{
    if (FHost && FLock && FOutcome == TOutcome::None && !FOver)
        FWantedSettings = Settings;
}

void TNetSession::Leave()
{
    if (FOutcome != TOutcome::None)
        return;
    Queue(TEnd{TEndReason::Left, TicksRun()}, ReliableChannel);
    FWeLeft = true;
    Finish(TOutcome::Left);
}

void TNetSession::LinkClosed()
{
    // A host whose joiner went away before the match began waits for the next one.
    if (FHost && !FLock) {
        FConnected = false;
        return;
    }
    if (!FHost && !FConnected) {
        Finish(TOutcome::NoAnswer);
        return;
    }
    Finish(FAgreed ? TOutcome::MatchOver : TOutcome::Lost);
}

void TNetSession::Finish(TOutcome Outcome)
{
    if (FOutcome == TOutcome::None)
        FOutcome = Outcome;
}

TLinkStatus TNetSession::LinkStatus(std::int64_t NowUs) const
{
    if (!FLock || FOver || FOutcome != TOutcome::None)
        return TLinkStatus::Playing;
    return FLock->Status(NowUs / 1000);
}

std::string TNetSession::OutcomeText() const
{
    switch (FOutcome) {
    case TOutcome::None:
    case TOutcome::MatchOver: return {};
    case TOutcome::Disagree: return "The two games disagree at tick " + std::to_string(FDisagreeTick);
    case TOutcome::PeerDisagree:
        return "The other game stopped: it reports that the two games disagree at tick " + std::to_string(FDisagreeTick);
    case TOutcome::Lost: return "Connection lost";
    case TOutcome::NoAnswer: return PeerAddress.empty() ? std::string("No game answers") : "No game answers at " + PeerAddress;
    case TOutcome::Left: return FWeLeft ? std::string("You left the match") : std::string("The other player left");
    case TOutcome::Refused:
        if (!FRefusedWhy.empty())
            return FRefusedWhy;
        return "The games cannot play together: this one is version " + VersionText(FVersion.Game) + " (rules " +
               std::to_string(FVersion.Rules) + "), the other " + VersionText(FPeerVersion.GameVersion) + " (rules " +
               std::to_string(FPeerVersion.RulesVersion) + ")";
    }
    return {};
}

} // namespace Net
