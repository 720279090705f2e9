// The local network's question and answer: only the exact question is one, and an answer is
// taken only whole and within its limits.
#include <gtest/gtest.h>

#include "core/net/LanDiscovery.h"

namespace {

TEST(LanDiscovery, AnAnswerComesBackAsItWasAndNothingElseIsOne)
{
    const Lan::TAnswer Answer{0x030100, 1, 24650, "snowbox"};
    const auto Bytes = Lan::EncodeAnswer(Answer);
    EXPECT_EQ(Lan::DecodeAnswer(Bytes), Answer);

    // Names are cut to printable ASCII and at most MaxNameBytes.
    const auto Odd = Lan::DecodeAnswer(Lan::EncodeAnswer({1, 1, 5, std::string(100, 'x') + "\n\x7F"}));
    ASSERT_TRUE(Odd.has_value());
    EXPECT_EQ(Odd->Name, std::string(Lan::MaxNameBytes, 'x'));

    auto Longer = Bytes;
    Longer.push_back('!');
    auto Shorter = Bytes;
    Shorter.pop_back();
    auto NoPort = Lan::EncodeAnswer({1, 1, 1, "a"});
    NoPort[11] = 0;   // the port's low byte: port 0
    auto Control = Lan::EncodeAnswer({1, 1, 1, "ab"});
    Control.back() = '\t';
    for (const auto& Bad : {Longer, Shorter, NoPort, Control, Lan::Question(), std::vector<std::uint8_t>{}})
        EXPECT_FALSE(Lan::DecodeAnswer(Bad).has_value());

    EXPECT_TRUE(Lan::IsQuestion(Lan::Question()));
    auto Other = Lan::Question();
    Other.back() = 1;
    EXPECT_FALSE(Lan::IsQuestion(Other));
    EXPECT_FALSE(Lan::IsQuestion(Bytes));
}

} // namespace
