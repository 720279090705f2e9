#pragma once
// A match over the network on this machine: the link (ENet), the session that runs the
// match in lockstep with the peer, and the clock that services them from Qt's event loop.
// The window and the headless game both play through it.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/computer/ComputerPlayer.h"
#include "core/replay/MatchRecording.h"
#include "core/match/MatchState.h"
#include "core/match/MatchUnit.h"
#include "core/net/NetSession.h"
#include "core/settings/Settings.h"
#include "desktop/net/LanDiscovery.h"
#include "desktop/net/NetTransport.h"

class TPortMapping;

// This build's version as the handshake carries it.
Net::TVersion ThisGameVersion();

// The part of this machine's settings that a host offers for a match; brought into the ranges the
// handshake takes, whatever the settings file held.
TMatchSetup NetSettingsOf(const TSettings& Settings);

class TReplayRecorder;

class TNetMatch : public QObject {
    Q_OBJECT
public:
    // Match and Computers stay the caller's; the computer plays the local side when Computers
    // says it plays it.
    TNetMatch(TMatch& Match, TComputerSides& Computers, QObject* Parent = nullptr);
    ~TNetMatch() override;

    bool Host(const QString& Address, std::uint16_t Port, const TMatchSetup& Settings,
              std::uint32_t TickLimit, QString& Error);
    bool Join(const QString& HostName, std::uint16_t Port, QString& Error);

    // The link stays up after a match played out, so that both sides can ask for a rematch; a
    // headless game leaves at the end instead.
    bool KeepLinkAfterMatch = false;

    // This machine's keys and pads for the local side; without it the side holds nothing.
    std::function<TPlayerCommand()> LocalKeys;
    // The match settings this machine's window asks for now (its Options dialog sets them);
    // the host sends a new wish to the joiner. A host's window keeps its wishes while they are
    // under way: one that took the agreed settings back would undo them.
    std::function<TMatchSetup()> RequestedSettings;

    int LocalPlayer() const { return FSession && FSession->IsHost() ? 1 : 2; }
    Net::TNetSession* Session() { return FSession ? &*FSession : nullptr; }
    TNetTransport& Transport() { return FTransport; }
    bool Waiting() const { return FWaiting; }
    bool Over() const { return FOver; }
    // The seconds since the first tick.
    double PlayedSeconds() const;
    // Host: new settings, acting at an agreed tick on both machines.
    void ChangeSettings(const TMatchSetup& Settings);
    // Leaves the match and tells the peer at once.
    void Leave();
    // This machine's player asks to pause or to resume; both machines do it at one tick.
    void AskPause()
    {
        if (FSession && !FOver)
            FSession->AskPause();
    }
    // Where the match is kept when it ends, however it ends (left, closed, lost, refused): the
    // game's one keeper, the caller's. Without one nothing is kept.
    void SetKeeper(TReplayRecorder* Keeper) { FKeeper = Keeper; }
    // After a match played out, while the peer is still there: this side wants the next one.
    // It starts once both want it, with the settings and the tick limit of the last.
    bool CanAskRematch() const;
    void AskRematch();
    bool RematchAsked() const { return FWeAsked; }
    bool PeerAskedRematch() const { return FPeerAsked; }
    // Where the match was kept as a replay once it is over; empty when it could not be.
    const QString& ReplayFile() const { return FReplayFile; }
    // Beside it when the games disagreed: the state of the tick they disagree at.
    const QString& DumpFile() const { return FDumpFile; }
    // What the replay check prints for this match: "Player 1 wins after 1500 ticks, state ...".
    std::string CheckLine() const;
    // Host: what the player reads about the port on the router ("Your friend joins at ..."),
    // empty before there is anything to say; settled once the router has answered.
    QString PortMappingText() const;
    bool PortMappingSettled() const;

signals:
    void Started();
    void TickRan();
    // Both machines paused, or resumed, at the same tick; By is the player who asked.
    void PauseChanged(bool Paused, int By);
    void SettingsChanged(const TMatchSetup& Settings);
    // "Waiting for the other player..." starts or ends.
    void WaitingChanged(bool Waiting);
    // The match is over: played out, disagreed, lost, left or refused.
    void Finished();
    void PortMappingChanged();
    // The peer asked for a rematch, this side did, or the link for one went away.
    void RematchChanged();
    // A rematch begins: its handshake is under way, Started follows.
    void RematchBegun();

private:
    void Wire();
    void Service();
    void KeepReplay();
    // Options act only at an agreed tick: the host asks for what its window asks for.
    void AskForSettings();
    void HeardAfterMatch(const QByteArray& Datagram);
    void StartRematch();
    std::int64_t NowUs() const { return FClock.nsecsElapsed() / 1000; }

    TMatch& FMatch;
    TComputerSides& FComputers;
    TNetTransport FTransport;
    std::optional<Net::TNetSession> FSession;
    QElapsedTimer FClock;
    QTimer FTimer;
    bool FWaiting = false;
    bool FOver = false;
    std::int64_t FFirstTickUs = -1;
    std::int64_t FLastTickUs = -1;
    TMatchRecording FRecording;
    TMatchSetup FLastAsked;   // what the window asked for last
    // The states of the last hashed ticks, for a dump when the games disagree at one.
    std::array<TMatch, 4> FHashedStates;
    std::array<std::uint32_t, 4> FHashedTicks{};
    TReplayRecorder* FKeeper = nullptr;
    bool FKept = false;
    QString FReplayFile;
    QString FDumpFile;
    std::string FPeerAddress;         // joiner: where the host is
    std::uint16_t FMatchNumber = 1;   // of the matches played on this link
    bool FWeAsked = false;
    bool FPeerAsked = false;
    // Answers games on the local network that look for one, until a player has joined.
    std::unique_ptr<TLanAnnouncer> FAnnouncer;
    // The port opened on the router, for a friend outside the local network, while hosting.
    std::unique_ptr<TPortMapping> FPortMapping;
};
