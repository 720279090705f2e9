/*
 * Collects how the player wants to play over a network and closes once that is settled; no match
 * link is opened here. The join handlers parse what was typed, store the parsed result, set
 * FChoice and only then call accept(), so a caller reads Choice() first and then the getters that
 * belong to it. Input that does not parse leaves the dialog open with a hint in ErrorLabel.
 * Meanwhile a TLanSearch owned by the dialog feeds ListGame, whose rows carry the address:port
 * text that a click copies into the address field.
 */
#include "desktop/net/NetDialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <QListWidget>
#include <QTimer>

#include "core/net/GameCode.h"
#include "core/net/NetAddress.h"
#include "desktop/net/LanDiscovery.h"
#include "desktop/net/NetMatch.h"
#include "core/net/NetProtocol.h"

TNetDialog::TNetDialog(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Play Over Network"));

    auto* HostBox = new QGroupBox(QStringLiteral("Host a game (you play the left side)"), this);
    PortEdit = new QSpinBox(HostBox);
    // Port 0 is left out, and the upper end is what lets HostPort() narrow the value to 16 bits
    // without loss.
    PortEdit->setRange(1, 65535);
    PortEdit->setValue(Net::DefaultPort);
    HostButton = new QPushButton(QStringLiteral("Host"), HostBox);
    auto* HostRow = new QHBoxLayout(HostBox);
    HostRow->addWidget(new QLabel(QStringLiteral("Port:"), HostBox));
    HostRow->addWidget(PortEdit, 1);
    HostRow->addWidget(HostButton);

    auto* JoinBox = new QGroupBox(QStringLiteral("Join a game (you play the right side)"), this);
    AddressEdit = new QLineEdit(JoinBox);
    AddressEdit->setPlaceholderText(QStringLiteral("address or address:port"));
    JoinButton = new QPushButton(QStringLiteral("Join"), JoinBox);
    GameList = new QListWidget(JoinBox);
    SearchButton = new QPushButton(QStringLiteral("Search Again"), JoinBox);
    auto* JoinLayout = new QVBoxLayout(JoinBox);
    auto* JoinRow = new QHBoxLayout;
    JoinRow->addWidget(new QLabel(QStringLiteral("Address:"), JoinBox));
    JoinRow->addWidget(AddressEdit, 1);
    JoinRow->addWidget(JoinButton);
    JoinLayout->addLayout(JoinRow);
    JoinLayout->addWidget(new QLabel(QStringLiteral("Games on the local network:"), JoinBox));
    JoinLayout->addWidget(GameList);
    JoinLayout->addWidget(SearchButton, 0, Qt::AlignRight);

    // Both games meet on the meeting server of the settings; nothing is asked before a click.
    auto* InternetBox = new QGroupBox(QStringLiteral("On the internet"), this);
    HostInternetButton = new QPushButton(QStringLiteral("Host on the internet"), InternetBox);
    CodeEdit = new QLineEdit(InternetBox);
    CodeEdit->setPlaceholderText(QStringLiteral("XXXX-XXXX"));
    // Looser than the nine characters of XXXX-XXXX: ParseGameCode, not the field, decides what
    // counts as a code.
    CodeEdit->setMaxLength(32);
    JoinCodeButton = new QPushButton(QStringLiteral("Join with a code"), InternetBox);
    auto* InternetRow = new QHBoxLayout(InternetBox);
    InternetRow->addWidget(HostInternetButton);
    InternetRow->addWidget(new QLabel(QStringLiteral("Code:"), InternetBox));
    InternetRow->addWidget(CodeEdit, 1);
    InternetRow->addWidget(JoinCodeButton);
    connect(HostInternetButton, &QPushButton::clicked, this, [this] {
        FChoice = TChoice::HostInternet;
        accept();
    });
    connect(JoinCodeButton, &QPushButton::clicked, this, [this] { JoinCodeClick(); });
    connect(CodeEdit, &QLineEdit::returnPressed, this, [this] { JoinCodeClick(); });

    ErrorLabel = new QLabel(this);
    ErrorLabel->setWordWrap(true);
    auto* Cancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(HostBox);
    Layout->addWidget(JoinBox);
    Layout->addWidget(InternetBox);
    Layout->addWidget(ErrorLabel);
    Layout->addWidget(Cancel, 0, Qt::AlignRight);

    connect(HostButton, &QPushButton::clicked, this, [this] { HostClick(); });
    connect(JoinButton, &QPushButton::clicked, this, [this] { JoinClick(); });
    connect(AddressEdit, &QLineEdit::returnPressed, this, [this] { JoinClick(); });
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    FSearch = new TLanSearch(this);
    connect(FSearch, &TLanSearch::Found, this, &TNetDialog::ListGame);
    // A click only fills in the address. A double click also goes through JoinClick, so a listed
    // game passes the same parsing as a typed one.
    connect(GameList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* Item) { AddressEdit->setText(Item->data(Qt::UserRole).toString()); });
    connect(GameList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* Item) {
        AddressEdit->setText(Item->data(Qt::UserRole).toString());
        JoinClick();
    });
    connect(SearchButton, &QPushButton::clicked, this, [this] { Search(); });
    // The first search waits for the event loop, after the constructor has returned. With this as
    // context, the call is dropped if the dialog is destroyed before then.
    QTimer::singleShot(0, this, [this] { Search(); });
}

// A row is known by its address and game port, so one machine hosting on two ports gets two rows.
// Once the list is full, new answers are dropped until Search() empties it.
void TNetDialog::ListGame(const QString& Address, const Lan::TAnswer& Answer)
{
    // Every answer names a port of its own choosing: the list must not grow with what a peer sends.
    if (GameList->count() >= MaxListedGames)
        return;
    const QString Where = QStringLiteral("%1:%2").arg(Address).arg(Answer.GamePort);
    for (int I = 0; I < GameList->count(); ++I)
        if (GameList->item(I)->data(Qt::UserRole).toString() == Where)
            return;
    // Both versions must be equal, not merely close. A game that does not fit is still listed, so
    // the player sees that it exists and why it cannot be joined.
    const bool Fits = Answer.GameVersion == ThisGameVersion().Game && Answer.RulesVersion == ThisGameVersion().Rules;
    auto* Item = new QListWidgetItem(QStringLiteral("%1 (%2)%3")
                                         .arg(QString::fromStdString(Answer.Name), Where,
                                              Fits ? QString()
                                                   : QStringLiteral(", version %1: cannot join")
                                                         .arg(QString::fromStdString(
                                                             Net::VersionText(Answer.GameVersion)))),
                                     GameList);
    Item->setData(Qt::UserRole, Where);
    // Only the enabled flag is taken away, which greys the row; its other flags stay as they were.
    Item->setFlags(Fits ? Item->flags() : Item->flags() & ~Qt::ItemIsEnabled);
}

// Clearing first drops games that no longer answer and makes room again under MaxListedGames. The
// answers come in later, one by one, through Found.
void TNetDialog::Search()
{
    GameList->clear();
    FSearch->Ask();
}

std::uint16_t TNetDialog::HostPort() const
{
    return static_cast<std::uint16_t>(PortEdit->value());
}

void TNetDialog::HostClick()
{
    FChoice = TChoice::Host;
    accept();
}

// Blanks around the address are cut before parsing, and a missing port becomes Net::DefaultPort.
// On failure FChoice, FJoinHost and FJoinPort keep their earlier values.
void TNetDialog::JoinClick()
{
    const auto Target = ParseHostPort(AddressEdit->text().trimmed().toStdString(), Net::DefaultPort);
    if (!Target) {
        ErrorLabel->setText(QStringLiteral("Type the host's address, with its port after a colon if it is not %1.")
                                .arg(Net::DefaultPort));
        return;
    }
    FJoinHost = QString::fromStdString(Target->Host);
    FJoinPort = Target->Port;
    FChoice = TChoice::Join;
    accept();
}

// FJoinCode takes the parser's form rather than the typed text, so callers need not deal with the
// dash: ABCD-EFGH is handed on as ABCDEFGH.
void TNetDialog::JoinCodeClick()
{
    const auto Code = Net::ParseGameCode(CodeEdit->text().toStdString());
    if (!Code) {
        ErrorLabel->setText(QStringLiteral("Type the code the host sees: eight letters and digits, XXXX-XXXX."));
        return;
    }
    FJoinCode = *Code;
    FChoice = TChoice::JoinCode;
    accept();
}
