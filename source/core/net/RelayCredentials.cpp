/*
 * Works only from its arguments, with no clock read and no state kept, so equal inputs give equal
 * credentials.
 */
#include "core/net/RelayCredentials.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace Net {

TRelayLogin TimeLimitedLogin(const std::string& Secret, const std::string& Name, std::int64_t ExpiresAt)
{
    TRelayLogin Login;
    // Expiry 1700000000 with name "ann" gives "1700000000:ann"; an empty name drops the colon too.
    Login.User = std::to_string(ExpiresAt) + (Name.empty() ? std::string() : ":" + Name);
    const QByteArray Mac = QMessageAuthenticationCode::hash(QByteArray::fromStdString(Login.User),
                                                            QByteArray::fromStdString(Secret), QCryptographicHash::Sha1);
    Login.Password = Mac.toBase64().toStdString();
    return Login;
}

} // namespace Net
