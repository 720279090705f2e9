/*
 * Turns text into integers in two stages: ParseDecimal reads signed decimal digits into 64 bits,
 * and TryStrToInt checks that result against the 32-bit range or, when the text is not decimal at
 * all, tries it as prefixed hex digits. Both assign the result only after the whole text has
 * passed.
 */
#include "core/platform/IntegerText.h"

#include <algorithm>
#include <limits>

namespace {

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

} // namespace

bool ParseDecimal(std::string_view Text, std::int64_t& Value)
{
    std::size_t I = 0;
    const bool Negative = I < Text.size() && Text[I] == '-';
    if (I < Text.size() && (Text[I] == '+' || Text[I] == '-'))
        ++I;
    if (I == Text.size())
        return false;
    // The cap is 2147483649, one past the magnitude of the lowest 32-bit value, so a capped number
    // fails the range test with either sign. It also keeps Magnitude * 10 + 9 far inside 64 bits.
    constexpr std::int64_t Limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;
    std::int64_t Magnitude = 0;
    for (; I < Text.size(); ++I) {
        if (Text[I] < '0' || Text[I] > '9')
            return false;
        Magnitude = std::min(Limit, Magnitude * 10 + (Text[I] - '0'));
    }
    Value = Negative ? -Magnitude : Magnitude;
    return true;
}

bool TryStrToInt(std::string_view Text, std::int32_t& Value)
{
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text.remove_prefix(1);

    std::int64_t Decimal = 0;
    if (ParseDecimal(Text, Decimal)) {
        if (Decimal < std::numeric_limits<std::int32_t>::min() || Decimal > std::numeric_limits<std::int32_t>::max())
            return false;
        Value = static_cast<std::int32_t>(Decimal);
        return true;
    }

    const std::size_t Length = Text.size();
    std::size_t I = 0;
    bool Negative = false;
    if (I < Length && (Text[I] == '+' || Text[I] == '-')) {
        Negative = Text[I] == '-';
        ++I;
    }
    if (I < Length && (Text[I] == '$' || Text[I] == 'x' || Text[I] == 'X'))
        I += 1;
    else if (I + 1 < Length && Text[I] == '0' && (Text[I + 1] == 'x' || Text[I + 1] == 'X'))
        I += 2;
    else
        return false;
    // Eight digits fill Pattern exactly, so the loop cannot push high bits out; a prefix without
    // digits is refused.
    if (I == Length || Length - I > 8)
        return false;
    std::uint32_t Pattern = 0;
    for (; I < Length; ++I) {
        const int Digit = HexDigit(Text[I]);
        if (Digit < 0)
            return false;
        Pattern = Pattern * 16u + static_cast<std::uint32_t>(Digit);
    }
    // Negated while unsigned, where even $80000000 wraps without overflow.
    Value = static_cast<std::int32_t>(Negative ? 0u - Pattern : Pattern);
    return true;
}
