/*
 * Builds and checks the two datagrams of the local search. The question is a fixed byte string
 * compared whole; the answer is a magic, a version, two 16-bit numbers and a name with its length
 * in front. EncodeAnswer and DecodeAnswer must keep the same field order, with the low byte first.
 */
#include "core/net/LanDiscovery.h"

#include <algorithm>
#include <array>

namespace Lan {

namespace {

constexpr std::array<std::uint8_t, 8> QuestionBytes = {'F', 'R', 'S', 'V', '?', 1, 0, 0};
constexpr std::array<std::uint8_t, 5> AnswerMagic = {'F', 'R', 'S', 'V', '!'};
// 5 + 4 + 2 + 2 + 1 = 14 bytes, the last being the name's length; DecodeAnswer reads this far
// without further size checks.
constexpr std::size_t AnswerHead = AnswerMagic.size() + 4 + 2 + 2 + 1;

} // namespace

std::vector<std::uint8_t> Question()
{
    return {QuestionBytes.begin(), QuestionBytes.end()};
}

bool IsQuestion(std::span<const std::uint8_t> Datagram)
{
    return std::ranges::equal(Datagram, QuestionBytes);
}

std::vector<std::uint8_t> EncodeAnswer(const TAnswer& Answer)
{
    std::vector<std::uint8_t> Bytes(AnswerMagic.begin(), AnswerMagic.end());
    for (int I = 0; I < 4; ++I)
        Bytes.push_back(static_cast<std::uint8_t>(Answer.GameVersion >> (8 * I)));
    for (const std::uint16_t Value : {Answer.RulesVersion, Answer.GamePort}) {
        Bytes.push_back(static_cast<std::uint8_t>(Value));
        Bytes.push_back(static_cast<std::uint8_t>(Value >> 8));
    }
    std::string Name;
    // Other characters are dropped, not replaced, and the cap keeps the length within its single
    // byte.
    for (const char C : Answer.Name)
        if (C >= 0x20 && C < 0x7F && Name.size() < MaxNameBytes)
            Name += C;
    Bytes.push_back(static_cast<std::uint8_t>(Name.size()));
    Bytes.insert(Bytes.end(), Name.begin(), Name.end());
    return Bytes;
}

std::optional<TAnswer> DecodeAnswer(std::span<const std::uint8_t> D)
{
    if (D.size() < AnswerHead || !std::equal(AnswerMagic.begin(), AnswerMagic.end(), D.begin()))
        return std::nullopt;
    TAnswer Answer;
    std::size_t At = AnswerMagic.size();
    for (int I = 0; I < 4; ++I)
        Answer.GameVersion |= static_cast<std::uint32_t>(D[At++]) << (8 * I);
    Answer.RulesVersion = static_cast<std::uint16_t>(D[At] | D[At + 1] << 8);
    At += 2;
    // Bytes 0x4A 0x60 give 0x604A, port 24650.
    Answer.GamePort = static_cast<std::uint16_t>(D[At] | D[At + 1] << 8);
    At += 2;
    const std::size_t Length = D[At++];
    // The size must match exactly, so neither a cut name nor trailing bytes pass.
    if (Answer.GamePort == 0 || Length > MaxNameBytes || D.size() != At + Length)
        return std::nullopt;
    for (std::size_t I = 0; I < Length; ++I) {
        const auto C = static_cast<char>(D[At + I]);
        if (C < 0x20 || C >= 0x7F)
            return std::nullopt;
        Answer.Name += C;
    }
    return Answer;
}

} // namespace Lan
