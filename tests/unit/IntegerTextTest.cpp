// The decimal rule that the settings file and the spin edits share (the file's own rules around
// it are in IniFileTest).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/platform/IntegerText.h"

// Runs ParseDecimal over a table of texts and checks both the result and the output argument,
// which a refused text must leave untouched.
TEST(ParseDecimal, ASignAndDigitsOnlyAndALongNumberStaysBeyondTheRange)
{
    // Shift binds before |, so 2147483648 | 1 = 2147483649; both Beyond and -Beyond lie outside
    // the 32-bit range.
    constexpr std::int64_t Beyond = std::int64_t{1} << 31 | 1;   // 2^31 + 1
    // The explicit length 3 keeps the NUL inside the last text; without it the string would be
    // just "4", a valid number.
    const std::pair<std::string, std::optional<std::int64_t>> Cases[] = {
        {"0", 0}, {"+7", 7}, {"-7", -7}, {"007", 7}, {"2147483647", 2147483647}, {"-2147483648", -2147483648LL},
        {"2147483648", 2147483648LL}, {"2147483649", Beyond}, {"99999999999999999999999999", Beyond},
        {"-99999999999999999999999999", -Beyond},
        {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {" 7", std::nullopt}, {"7 ", std::nullopt},
        {"+-7", std::nullopt}, {"$41", std::nullopt}, {"0x41", std::nullopt}, {std::string("4\0" "2", 3), std::nullopt},
    };
    for (const auto& [Text, Expected] : Cases) {
        // No row expects 12345, so a number accepted but never stored fails too.
        std::int64_t Value = 12345;
        EXPECT_EQ(ParseDecimal(Text, Value), Expected.has_value()) << '"' << Text << '"';
        EXPECT_EQ(Value, Expected.value_or(12345)) << '"' << Text << '"';
    }
}
