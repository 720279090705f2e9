// Internet play in a build without libnice or libmosquitto: every attempt says so.
#include "desktop/net/InternetPlay.h"

#include <QTimer>

bool InternetPlayBuilt()
{
    return false;
}

// Empty, but it must be defined: the unique_ptr member needs a complete type in the constructor
// and destructor.
struct TInternetPlay::TParts {};

TInternetPlay::TInternetPlay(QObject* Parent) : QObject(Parent) {}

TInternetPlay::~TInternetPlay() = default;

void TInternetPlay::Host(const TInternetServers&, std::uint16_t)
{
    Fail(QStringLiteral("This build of the game cannot play over the internet."));
}

void TInternetPlay::Join(const TInternetServers&, const std::string&)
{
    Fail(QStringLiteral("This build of the game cannot play over the internet."));
}

void TInternetPlay::Fail(const QString& Why)
{
    FFailed = true;
    FStatus = Why;
    // Emitted from the event loop, after Host or Join has returned; with this as context, nothing
    // is emitted if the object is destroyed first.
    QTimer::singleShot(0, this, [this, Why] { emit Failed(Why); });
}
