#pragma once
// The main window's side of a match over the network: this machine's keys for its side, the
// picture after every tick, "Waiting for the other player..." over it, the outcome in the
// result label. On the joiner the Options show the host's values and cannot change them; its
// own settings come back when the match is over.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "core/settings/Settings.h"
#include "desktop/net/NetHeadless.h"
#include "desktop/net/NetMatch.h"

class QLabel;
class TInternetPlay;
class TForm1;

class TNetWindow : public QObject {
    Q_OBJECT
public:
    TNetWindow(TForm1& Form, QObject* Parent = nullptr);
    ~TNetWindow() override;

    // Hosts or joins as Options say; false, with a reason in Error, when no link can be made.
    bool Start(const THeadlessNetOptions& Options, QString& Error);
    TNetMatch& Net() { return FNet; }
    // After a match played out with the peer still there, a new game asks for a rematch: true
    // when it did, false when there is none to ask for (or this side asked already).
    bool AskRematch();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Show(const QString& Text, QLabel* Label);
    void ShowOptions(const TMatchSetup& Settings);
    void LockOptions(bool Locked);
    void MatchFinished();
    void RestoreOwnSettings();
    void ShowPortMapping();
    void HideReach();
    void ShowRematch();
    void RematchBegun();
    // Hosts or joins by code on the internet: the window shows the code and what is happening.
    bool StartOverInternet(const THeadlessNetOptions& Options, QString& Error);

    TForm1& FForm;
    TNetMatch FNet;
    QLabel* FWaiting;
    QLabel* FReach;                   // host: where a friend joins, until one has joined
    QString FJoinAt;                  // host: where a friend on the local network joins
    bool FJoiner = false;
    bool FRestored = true;
    TSettings FOwn;                   // the joiner's own settings, for after the match
    std::unique_ptr<TInternetPlay> FInternet;
};
