#pragma once
// File > Play Over Network...: host a game on a port, or join one at an address; or, on the
// internet, host and get a code, or join with one.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

#include "core/net/LanDiscovery.h"

class QLabel;
class QListWidget;
class TLanSearch;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TNetDialog : public QDialog {
    Q_OBJECT
public:
    explicit TNetDialog(QWidget* Parent = nullptr);

    enum class TChoice { None, Host, Join, HostInternet, JoinCode };
    TChoice Choice() const { return FChoice; }
    std::uint16_t HostPort() const;
    // What was typed to join, checked: host and port.
    QString JoinHost() const { return FJoinHost; }
    std::uint16_t JoinPort() const { return FJoinPort; }
    // The code typed to join a game on the internet, checked ("ABCDEFGH").
    const std::string& JoinCode() const { return FJoinCode; }

    QSpinBox* PortEdit;
    QPushButton* HostButton;
    QLineEdit* AddressEdit;
    QPushButton* JoinButton;
    QLabel* ErrorLabel;
    QListWidget* GameList;            // games hosted on the local network
    QPushButton* SearchButton;
    QPushButton* HostInternetButton;
    QLineEdit* CodeEdit;
    QPushButton* JoinCodeButton;

    // Lists a game the search found (once per address and port, at most MaxListedGames).
    void ListGame(const QString& Address, const Lan::TAnswer& Answer);
    static constexpr int MaxListedGames = 64;

private:
    void HostClick();
    void JoinClick();
    void Search();
    void JoinCodeClick();
    TLanSearch* FSearch;
    TChoice FChoice = TChoice::None;
    QString FJoinHost;
    std::uint16_t FJoinPort = 0;
    std::string FJoinCode;
};
