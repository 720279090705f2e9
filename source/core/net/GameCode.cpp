/*
 * Draws random bytes, maps each to one character, and converts between the bare code and its
 * dashed form. NewGameCode relies on GameCodeOfBytes for the mapping; ParseGameCode undoes what
 * ShowGameCode adds.
 */
#include "core/net/GameCode.h"

#include <array>
#include <cerrno>
#include <sys/random.h>

namespace Net {

std::optional<std::string> NewGameCode()
{
    std::array<std::uint8_t, GameCodeLength> Bytes{};
    std::size_t Have = 0;
    while (Have < Bytes.size()) {
        const ssize_t Got = getrandom(Bytes.data() + Have, Bytes.size() - Have, 0);
        // A signal can interrupt the wait for bytes, so that case tries again; other failures end
        // without a code.
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0)
            return std::nullopt;
        Have += static_cast<std::size_t>(Got);
    }
    return GameCodeOfBytes(Bytes);
}

std::string GameCodeOfBytes(std::span<const std::uint8_t, GameCodeLength> Bytes)
{
    std::string Code;
    // 256 is a multiple of 32, so the low five bits favour no character: 0x25 gives index 5, '7'.
    for (const std::uint8_t Byte : Bytes)
        Code += GameCodeAlphabet[Byte & 31u];
    return Code;
}

std::string ShowGameCode(std::string_view Code)
{
    if (Code.size() != GameCodeLength)
        return std::string(Code);
    return std::string(Code.substr(0, 4)) + "-" + std::string(Code.substr(4));
}

std::optional<std::string> ParseGameCode(std::string_view Text)
{
    while (!Text.empty() && Text.front() == ' ')
        Text.remove_prefix(1);
    while (!Text.empty() && Text.back() == ' ')
        Text.remove_suffix(1);
    std::string Code;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        char C = Text[I];
        // A dash anywhere else reaches the alphabet test below and fails there.
        if (C == '-' && I == 4 && Text.size() == GameCodeLength + 1)
            continue;
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
        if (GameCodeAlphabet.find(C) == std::string_view::npos)
            return std::nullopt;
        Code += C;
    }
    if (Code.size() != GameCodeLength)
        return std::nullopt;
    return Code;
}

} // namespace Net
