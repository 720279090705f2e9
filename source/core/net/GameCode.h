#pragma once
// The code by which a player finds a game hosted on the internet: eight characters from an
// alphabet without look-alikes (no 0/O, no 1/I), easy to read aloud, shown as XXXX-XXXX. It
// names the game's topics on the meeting server, so it must be hard to guess: 40 bits from the
// system's secure source.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Net {

inline constexpr std::string_view GameCodeAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
static_assert(GameCodeAlphabet.size() == 32, "five bits a character");
inline constexpr std::size_t GameCodeLength = 8;

// A new code (eight characters, no dash); nothing when the system's source cannot give bytes.
std::optional<std::string> NewGameCode();
// The code made of these bytes, five low bits each: for the tests and for NewGameCode.
std::string GameCodeOfBytes(std::span<const std::uint8_t, GameCodeLength> Bytes);
// "ABCD-EFGH" for "ABCDEFGH".
std::string ShowGameCode(std::string_view Code);
// A code as a player types it: spaces around it, lower case and one dash in the middle are
// taken; nothing for anything else.
std::optional<std::string> ParseGameCode(std::string_view Text);

} // namespace Net
