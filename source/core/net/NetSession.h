#pragma once
// One match over the network as this machine sees it, without sockets: datagrams in, datagrams
// out, the clock passed in. It does the handshake, paces the ticks at the game speed, runs a
// tick once both commands are here, sends the state hash every 100 ticks and at the end, and
// ends the match on a disagreement, a lost link or a peer that leaves. Both the window and the
// headless game drive it; the tests drive two of them over a simulated link.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/match/MatchLoop.h"
#include "core/match/MatchUnit.h"
#include "core/net/Lockstep.h"
#include "core/net/NetProtocol.h"

namespace Net {

// A joiner that hears nothing this long after the link came up gives up the handshake.
constexpr std::int64_t HandshakeLostAfterMs = 15000;
// A host drops a link that has not said a valid Hello this long after it came up, so that a
// connection that never speaks cannot hold the one place.
constexpr std::int64_t HelloDeadlineMs = 5000;
// The state hash is compared every this many ticks.
constexpr std::uint32_t HashEvery = 100;
// After its last tick a side waits this long at most for the peer's last hash and word, while
// the peer's datagrams keep coming: over a lossy link one reliable message may take seconds.
constexpr std::int64_t LastWordWaitMs = 30000;

enum class TOutcome : std::uint8_t {
    None,           // still connecting or playing
    MatchOver,      // played to the end, both hashes agree
    Disagree,       // the hashes differ at DisagreeTick()
    PeerDisagree,   // the peer stopped, reporting a disagreement at DisagreeTick() we did not see
    Lost,           // no datagram for LostAfterMs
    Left,           // the peer ended the match
    Refused,        // versions differ, or the host's welcome cannot be used
    NoAnswer,       // joiner: the link never came up
};

struct TVersion {
    std::uint32_t Game = 0;
    std::uint16_t Rules = 0;
};

class TNetSession {
public:
    struct TDatagram {
        std::vector<std::uint8_t> Bytes;
        std::uint8_t Channel = ReliableChannel;
    };

    // The host plays player 1 with Settings; the joiner plays player 2 with the host's.
    // TickLimit: the match ends after so many ticks (0: when a player loses).
    static TNetSession Host(TMatch& Match, TVersion Version, const TMatchSetup& Settings,
                            const TRandomState& RandomState, std::uint32_t TickLimit);
    static TNetSession Join(TMatch& Match, TVersion Version);

    // This machine's command for the tick after a tick ran (keys, pads or the computer).
    std::function<TPlayerCommand(const TMatch&)> LocalCommand;
    // The state hash of the match.
    std::function<std::uint64_t(const TMatch&)> StateHash;
    // The match starts: the settings are applied and NewGame has run.
    std::function<void()> MatchStarted;
    // The match starts, or its settings change: before the first tick, or before a tick.
    std::function<void(const TMatchSetup&)> SettingsChanged;
    // Joiner: where the host was looked for ("192.168.1.20:24650"), for the messages.
    std::string PeerAddress;
    // After every tick that ran.
    std::function<void(std::uint32_t Tick, TMatchResult Result)> TickRan;
    // The match paused or resumed at a tick, on both machines at the same one; By is the player
    // who asked.
    std::function<void(bool Paused, int By)> PauseChanged;

    // Joiner: the link is up after RoundTripMs; the Hello goes out.
    void Connected(std::int64_t NowUs, std::int64_t RoundTripMs);
    // A datagram from the peer (already known to come from the peer's address).
    void Received(std::span<const std::uint8_t> Datagram, std::int64_t NowUs);
    // Runs the ticks that are due and can run, checks the time-outs, queues what to send.
    void Service(std::int64_t NowUs);
    // When Service should run next at the latest, on the same clock.
    std::int64_t NextServiceUs(std::int64_t NowUs) const;
    // Host: the settings act at an agreed tick on both machines.
    void ChangeSettings(const TMatchSetup& Settings);
    // This machine's player asks to pause the match, or to resume it: the request rides on its
    // next command, so both machines pause at the tick it is for. While paused the ticks go on
    // between the machines (a request to resume needs them) but the match stands still.
    void AskPause() { FPauseAsked = true; }
    bool Paused() const { return FLoop.Paused(); }
    // The loop that ticks the match: what watches the match (a recording) watches it here.
    TMatchLoop& Loop() { return FLoop; }
    int PausedBy() const { return FPausedBy; }
    // This side leaves: the peer is told at once.
    void Leave();
    // The link closed under us (the peer is gone without a word, or could not be reached).
    void LinkClosed();

    std::vector<TDatagram> TakeOutgoing();
    // Host: true once when the link to the present peer must be closed (it said no valid Hello
    // in time, or it is another version); hosting goes on for the next one. Send what
    // TakeOutgoing gave first: a refusal may be among it.
    bool TakeDropPeer() { return std::exchange(FDropPeer, false); }

    bool IsHost() const { return FHost; }
    bool Started() const { return FLock.has_value(); }
    const TLockstep* Lockstep() const { return FLock ? &*FLock : nullptr; }
    TLinkStatus LinkStatus(std::int64_t NowUs) const;
    TOutcome Outcome() const { return FOutcome; }
    std::uint32_t DisagreeTick() const { return FDisagreeTick; }
    std::uint32_t TicksRun() const { return FLock ? FLock->NextTick() - 1 : 0; }
    // The ticks the match itself has run: TicksRun less those it stood paused.
    std::uint32_t MatchTicks() const { return FMatchTicks; }
    std::uint64_t FinalHash() const { return FFinalHash; }
    TMatchResult Result() const { return FResult; }
    const TMatchSetup& Settings() const { return FSettings; }
    std::uint32_t TickLimit() const { return FTickLimit; }
    // The random state the match started from, before its NewGame.
    const TRandomState& StartRandom() const { return FRandomState; }
    // What a player is told about the outcome ("Connection lost", ...); empty while playing.
    std::string OutcomeText() const;
    // Bytes of payload sent and received so far.
    std::uint64_t BytesSent() const { return FBytesSent; }
    std::uint64_t BytesReceived() const { return FBytesReceived; }

private:
    TNetSession(TMatch& Match, TVersion Version, bool Host);
    void Queue(const TMessage& Message, std::uint8_t Channel);
    void Start(const TWelcome& Welcome, std::int64_t NowUs, std::int64_t FirstTickUs);
    void Refuse(std::uint32_t PeerGame, std::uint16_t PeerRules);
    void RunDueTicks(std::int64_t NowUs);
    void RunTick(std::int64_t NowUs);
    void Finish(TOutcome Outcome);
    void ApplySettings(const TMatchSetup& Settings, std::int64_t NowUs);
    std::int64_t TickUs() const { return std::int64_t{FSettings.GameSpeed} * 1000; }
    int MaxBacklog() const;

    TMatch* FMatch;
    TMatchLoop FLoop{*FMatch};
    TVersion FVersion;
    bool FHost;
    TMatchSetup FSettings;
    TRandomState FRandomState{};
    std::uint32_t FTickLimit = 0;
    std::optional<TLockstep> FLock;
    bool FPauseAsked = false;        // to go out with the next local command
    int FPausedBy = 0;
    std::uint32_t FMatchTicks = 0;
    THashCheck FHashes;
    std::optional<TMatchSetup> FWantedSettings;   // host: to issue at the next tick
    TMatchSetup FIssuedSettings;                  // host: of the last change issued, acted or not
    std::uint16_t FIssuedDelay = 0;                  // and its input delay
    std::vector<TDatagram> FOutgoing;

    // The tick clock: ticks credited since FPaceStart.
    std::int64_t FPaceStart = 0;
    std::int64_t FCredited = 0;
    std::int64_t FStallMark = 0;

    TMatchResult FResult = TMatchResult::Running;
    bool FOver = false;               // our last tick ran; waiting for the peer's last hash
    std::int64_t FOverSince = 0;
    std::uint32_t FFinalTick = 0;
    std::uint64_t FFinalHash = 0;
    TOutcome FOutcome = TOutcome::None;
    std::uint32_t FDisagreeTick = 0;
    TRefuse FPeerVersion;
    std::uint64_t FBytesSent = 0;
    std::uint64_t FBytesReceived = 0;
    std::int64_t FLastHeardUs = 0;
    std::int64_t FConnectedUs = 0;
    bool FConnected = false;
    bool FDropPeer = false;
    std::string FRefusedWhy;          // joiner: why the host cannot take it
    bool FWeLeft = false;
    bool FAgreed = false;             // both hashes of the last tick are here and agree
    bool FPeerDone = false;           // the peer has agreed too
};

// A version for people: "3.1.0".
std::string VersionText(std::uint32_t GameVersion);

} // namespace Net
