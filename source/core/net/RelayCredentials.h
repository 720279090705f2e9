#pragma once
// Credentials for the relay in its time-limited shared-secret scheme: the user name is the
// moment they expire (seconds since 1970) and a name, the password the HMAC-SHA1 of the user
// name under the secret the relay shares, in Base64. The relay checks them without a list of
// users; the secret itself never leaves this machine.

#include <cstdint>
#include <string>

namespace Net {

struct TRelayLogin {
    std::string User;
    std::string Password;
};

TRelayLogin TimeLimitedLogin(const std::string& Secret, const std::string& Name, std::int64_t ExpiresAt);

} // namespace Net
