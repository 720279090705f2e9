#include "desktop/net/NetWindow.h"

#include <QEvent>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "core/platform/IniFile.h"
#include "core/platform/KeyState.h"
#include "core/net/LocalAddresses.h"
#include "desktop/input/Input.h"
#include "desktop/net/InternetPlay.h"
#include "desktop/dialogs/OptionsUnit.h"
#include "desktop/window/PauseControl.h"
#include "desktop/window/Timer.h"
#include "desktop/window/snowUnit.h"

TNetWindow::TNetWindow(TForm1& Form, QObject* Parent)
    : QObject(Parent), FForm(Form), FNet(Form.Match, Form.Computers, this)
{
    FWaiting = new QLabel(QStringLiteral("Waiting for the other player..."), Form.View);
    FWaiting->setFont(Form.Label1->font());
    FWaiting->setPalette(Form.Label1->palette());
    FWaiting->setAttribute(Qt::WA_TransparentForMouseEvents);
    FWaiting->hide();
    // The address is for typing or pasting elsewhere: it can be selected and copied, and it is
    // shown as the router sent it, as plain text.
    FReach = new QLabel(Form.View);
    FReach->setPalette(Form.Label1->palette());
    FReach->setTextFormat(Qt::PlainText);
    FReach->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FReach->setWordWrap(true);
    FReach->setAlignment(Qt::AlignHCenter);
    FReach->setObjectName(QStringLiteral("PortMapping"));
    FReach->hide();
    Form.View->installEventFilter(this);

    // Either key set and any pad play this machine's side.
    FNet.SetKeeper(FForm.Recorder);
    FNet.LocalKeys = [this] {
        TKeyboardState State;
        GetKeyboardState(State);
        const TPlayerKeys& Keys = FForm.Settings().Keys;
        return TPlayerCommand::FromBits(
            static_cast<std::uint8_t>(CommandFromKeys(State, Keys, 1).Bits | CommandFromKeys(State, Keys, 2).Bits));
    };
    FNet.RequestedSettings = [this] { return NetSettingsOf(FForm.Settings()); };
    FNet.KeepLinkAfterMatch = true;
    connect(&FNet, &TNetMatch::RematchChanged, this, [this] { ShowRematch(); });
    connect(&FNet, &TNetMatch::RematchBegun, this, [this] { RematchBegun(); });
    connect(&FNet, &TNetMatch::PortMappingChanged, this, [this] { ShowPortMapping(); });
    connect(&FNet, &TNetMatch::PauseChanged, this, [this](bool Paused, int By) {
        FForm.Pause->ShowAgreed(Paused, By == FNet.LocalPlayer() ? QStringLiteral("Paused")
                                                                 : QStringLiteral("Paused by the other player"));
    });
    connect(&FNet, &TNetMatch::Started, this, [this] {
        FForm.MatchSettingsHeld = true;
        FForm.Pause->Share([this] { FNet.AskPause(); });
        HideReach();
        FForm.Label1->hide();
        FForm.View->RequestFrame();
    });
    connect(&FNet, &TNetMatch::TickRan, this, [this] { FForm.View->RequestFrame(); });
    connect(&FNet, &TNetMatch::WaitingChanged, this, [this](bool Waiting) {
        if (Waiting)
            Show(FWaiting->text(), FWaiting);
        else
            FWaiting->hide();
    });
    connect(&FNet, &TNetMatch::SettingsChanged, this,
            [this](const TMatchSetup& Settings) { ShowOptions(Settings); });
    connect(&FNet, &TNetMatch::Finished, this, [this] { MatchFinished(); });
}

TNetWindow::~TNetWindow()
{
    FForm.Pause->StopSharing();
    LockOptions(false);
    RestoreOwnSettings();
    delete FWaiting;
    delete FReach;
}

bool TNetWindow::Start(const THeadlessNetOptions& Options, QString& Error)
{
    FForm.Timer1->SetEnabled(false);
    FForm.Label1->hide();
    FJoiner = !Options.Host;
    if (Options.Internet || !Options.Code.empty())
        return StartOverInternet(Options, Error);
    bool Linked = false;
    if (Options.Host) {
        const TSettings& Own = FForm.Settings();
        const TMatchSetup Settings = NetSettingsOf(Own);
        Linked = FNet.Host(Options.Address, Options.Port, Settings, Options.TickLimit, Error);
        if (Linked) {
            Show(QStringLiteral("Waiting for a player to join on port %1").arg(FNet.Transport().LocalPort()),
                 FForm.Label1);
            FJoinAt = QString::fromStdString(
                Net::JoinAtText(Net::LanAddresses(), Options.Address.toStdString(), FNet.Transport().LocalPort()));
            ShowPortMapping();
            std::printf("frostvel: hosting on port %u\n", unsigned{FNet.Transport().LocalPort()});
            std::fflush(stdout);
        }
    } else {
        FOwn = FForm.Settings();
        FRestored = false;
        LockOptions(true);
        Linked = FNet.Join(Options.Address, Options.Port, Error);
        if (Linked)
            Show(QStringLiteral("Joining %1...").arg(Options.Address), FForm.Label1);
    }
    return Linked;
}

void TNetWindow::Show(const QString& Text, QLabel* Label)
{
    Label->setText(Text);
    Label->adjustSize();
    Label->move((FForm.ClientWidth() - Label->width()) / 2,
                Label == FWaiting ? FForm.ClientHeight() / 3 : FForm.ClientHeight() / 2);
    Label->show();
    Label->raise();
}

bool TNetWindow::eventFilter(QObject* Watched, QEvent* Event)
{
    // After the window has placed its own text anew, which it does when the view has the new size.
    if (Event->type() == QEvent::Resize && FReach->isVisible())
        QMetaObject::invokeMethod(this, [this] { ShowPortMapping(); }, Qt::QueuedConnection);
    return QObject::eventFilter(Watched, Event);
}

void TNetWindow::ShowPortMapping()
{
    const Net::TNetSession* S = FNet.Session();
    if (S == nullptr || S->Started() || FNet.Over() || (FNet.PortMappingText().isEmpty() && FJoinAt.isEmpty()))
        return;
    // The local network's way in first, then the way from outside, when the router has told it;
    // where the window is too low for both, the router's word alone.
    const int Width = std::max(1, FForm.ClientWidth() - 16);
    const int Top = FForm.Label1->geometry().bottom() + 8;
    FReach->setFixedWidth(Width);
    // The height fixed last time would hold the label's measure at it.
    FReach->setMinimumHeight(0);
    FReach->setMaximumHeight(QWIDGETSIZE_MAX);
    const QString Router = FNet.PortMappingText();
    const QString Both = FJoinAt.isEmpty() ? Router : Router.isEmpty() ? FJoinAt : FJoinAt + QLatin1Char('\n') + Router;
    for (const QString& Text : {Both, Router}) {
        if (Text.isEmpty())
            continue;
        FReach->setText(Text);
        // Smaller than the line above it, and smaller still where the window is too low for it.
        QFont Font = FForm.Label1->font();
        constexpr int Smallest = 9;
        const int Largest = std::max(Smallest, QFontInfo(Font).pixelSize() * 5 / 8);
        for (int Size = Largest; Size >= Smallest; --Size) {
            Font.setPixelSize(Size);
            FReach->setFont(Font);
            if (Top + FReach->heightForWidth(Width) <= FForm.ClientHeight())
                break;
        }
        if (Top + FReach->heightForWidth(Width) <= FForm.ClientHeight())
            break;
    }
    FReach->setFixedHeight(FReach->heightForWidth(Width));
    FReach->move((FForm.ClientWidth() - Width) / 2, Top);
    FReach->show();
    FReach->raise();
}

void TNetWindow::HideReach()
{
    // A click to select the address gave it the keyboard: the picture takes it back.
    if (FReach->hasFocus())
        FForm.View->setFocus();
    FReach->hide();
}

void TNetWindow::ShowOptions(const TMatchSetup& Settings)
{
    // The host's own settings are what it asks for; the agreed ones catch up with them a few
    // ticks later. Taking those back meanwhile would undo an option set just before.
    if (!FJoiner)
        return;
    // The joiner's settings follow the match's, so the Options show what both machines play by.
    TSettings Shown = FForm.Settings();
    Shown.Setup = Settings;
    if (!(Shown == FForm.Settings()))
        FForm.SetSettings(Shown);
    if (OptionsForm != nullptr)
        OptionsForm->FormCreate();
}

void TNetWindow::LockOptions(bool Locked)
{
    // The dialog is built here if it has not been yet, so that it opens locked.
    if (!FJoiner)
        return;
    OptionsForm->LockForHost(Locked);
}

void TNetWindow::RestoreOwnSettings()
{
    if (FRestored)
        return;
    FRestored = true;
    FForm.MatchSettingsHeld = false;
    // Only the match's part goes back: a key or a computer side changed meanwhile stays.
    TSettings Own = FForm.Settings();
    Own.Setup = FOwn.Setup;
    FForm.SetSettings(Own);
    if (OptionsForm != nullptr)
        OptionsForm->FormCreate();   // the controls show this machine's own values again
    // A save during the match wrote the host's values: the file gets this machine's back. A
    // file that is not there yet stays so (the game creates it only when Options closes).
    if (QFile::exists(QString::fromStdString(SettingsFileName())))
        FForm.WriteIniFile();
}

bool TNetWindow::AskRematch()
{
    if (!FNet.CanAskRematch() || FNet.RematchAsked())
        return false;
    FNet.AskRematch();
    return true;
}

void TNetWindow::ShowRematch()
{
    const int Other = 3 - FNet.LocalPlayer();
    if (!FNet.CanAskRematch())
        FWaiting->hide();
    else if (FNet.RematchAsked())
        Show(QStringLiteral("Waiting for Player %1 to want a rematch").arg(Other), FWaiting);
    else if (FNet.PeerAskedRematch())
        Show(QStringLiteral("Player %1 wants a rematch").arg(Other), FWaiting);
    else
        Show(QStringLiteral("Enter, Space or F2 for a rematch"), FWaiting);
}

void TNetWindow::RematchBegun()
{
    FWaiting->hide();
    FForm.Label1->hide();
    FForm.Timer1->SetEnabled(false);
    if (FJoiner) {
        FOwn = FForm.Settings();
        FRestored = false;
        LockOptions(true);
    }
    FForm.View->RequestFrame();
}

void TNetWindow::MatchFinished()
{
    FWaiting->hide();
    HideReach();
    const Net::TNetSession& S = *FNet.Session();
    FForm.View->RequestFrame();
    FForm.Pause->StopSharing();
    LockOptions(false);
    if (S.Outcome() == Net::TOutcome::MatchOver && S.Result() != TMatchResult::Running)
        FForm.ShowResult(S.Result());
    else if (!S.OutcomeText().empty())
        Show(QString::fromStdString(S.OutcomeText()), FForm.Label1);
    else
        FForm.Label1->hide();
    RestoreOwnSettings();
    ShowRematch();
}

bool TNetWindow::StartOverInternet(const THeadlessNetOptions& Options, QString& Error)
{
    const auto Servers = InternetServersOf(FForm.Settings(), Error);
    if (!Servers)
        return false;
    FInternet = std::make_unique<TInternetPlay>();
    connect(FInternet.get(), &TInternetPlay::StatusChanged, this, [this](const QString& Text) {
        std::fprintf(stderr, "frostvel: %s\n", qPrintable(Text));
        // A sentence a line: the window is narrower than the longer texts.
        if (!FNet.Session() || !FNet.Session()->Started())
            Show(QString(Text).replace(QStringLiteral(". "), QStringLiteral(".\n")), FForm.Label1);
    });
    // In a box as when a game cannot host or join at all: most reasons are longer than the
    // window is wide. File > New Game plays on this machine again.
    connect(FInternet.get(), &TInternetPlay::Failed, this, [this](const QString& Why) {
        std::fprintf(stderr, "frostvel: %s\n", qPrintable(Why));
        FForm.Label1->hide();
        QTimer::singleShot(0, &FForm, [Form = &FForm, Why] {
            QMessageBox::warning(Form, QStringLiteral("Play Over Network"), Why);
        });
    });
    if (Options.Host) {
        // ENet listens on this machine alone: the internet link carries its datagrams.
        if (!FNet.Host(QStringLiteral("127.0.0.1"), 0, NetSettingsOf(FForm.Settings()), Options.TickLimit, Error))
            return false;
        // No router is asked for a port on 127.0.0.1: its "this machine only" does not apply.
        connect(&FNet, &TNetMatch::PortMappingChanged, this, [this] { HideReach(); });
        // On standard output too, as the port of a game hosted by address.
        connect(FInternet.get(), &TInternetPlay::CodeReady, this, [](const QString& Code) {
            std::printf("code %s\n", qPrintable(Code));
            std::fflush(stdout);
        });
        FInternet->Host(*Servers, FNet.Transport().LocalPort());
        return true;
    }
    FOwn = FForm.Settings();
    FRestored = false;
    LockOptions(true);
    connect(FInternet.get(), &TInternetPlay::Linked, this, [this](std::uint16_t Port) {
        QString Why;
        if (!FNet.Join(QStringLiteral("127.0.0.1"), Port, Why))
            Show(Why, FForm.Label1);
    });
    FInternet->Join(*Servers, Options.Code);
    return true;
}
