/*
 * Wires a headless match to internet play through signals and returns before the two games are
 * linked. The host opens its match first and hands the port it got to the link; the joiner's match
 * joins only when Linked brings a port. Net and Internet stay the caller's and must outlive this
 * call, since the handlers run later.
 */
#include "desktop/net/InternetHeadless.h"

#include <QCoreApplication>
#include <cstdio>

#include "core/platform/IniFile.h"
#include "core/settings/Settings.h"
#include "desktop/net/InternetPlay.h"
#include "desktop/net/NetMatch.h"

bool StartInternetMatch(const THeadlessNetOptions& Options, const TMatchSetup& Settings, TNetMatch& Net,
                        TInternetPlay& Internet, QString& Error)
{
    TSettings Read;
    Read.Load(TIniFile(SettingsFileName()));
    const auto Servers = InternetServersOf(Read, Error);
    if (!Servers)
        return false;
    // Status and failure handlers go in before Host or Join is called, as both emit status, and
    // can emit Failed, before they return.
    QObject::connect(&Internet, &TInternetPlay::StatusChanged, [](const QString& Text) {
        std::fprintf(stderr, "frostvel: %s\n", qPrintable(Text));
        std::fflush(stderr);
    });
    QObject::connect(&Internet, &TInternetPlay::Failed, [](const QString& Why) {
        std::fprintf(stderr, "frostvel: %s\n", qPrintable(Why));
        std::fflush(stderr);
        QCoreApplication::exit(2);
    });
    if (Options.Host) {
        // ENet listens on this machine alone: the link carries its datagrams.
        if (!Net.Host(QStringLiteral("127.0.0.1"), 0, Settings, Options.TickLimit, Error))
            return false;
        QObject::connect(&Internet, &TInternetPlay::CodeReady, [](const QString& Code) {
            std::printf("code %s\n", qPrintable(Code));
            std::fflush(stdout);
        });
        Internet.Host(*Servers, Net.Transport().LocalPort());
        return true;
    }
    // With &Net as context the connection ends when Net is destroyed, so the captured reference is
    // not used after that.
    QObject::connect(&Internet, &TInternetPlay::Linked, &Net, [&Net](std::uint16_t Port) {
        QString Why;
        if (!Net.Join(QStringLiteral("127.0.0.1"), Port, Why)) {
            std::fprintf(stderr, "frostvel: %s\n", qPrintable(Why));
            QCoreApplication::exit(2);
        }
    });
    Internet.Join(*Servers, Options.Code);
    return true;
}
