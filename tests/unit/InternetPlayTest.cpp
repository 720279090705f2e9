// Internet play without sockets: the game code a player reads aloud and types, the offer two
// games swap through the meeting server (anyone may write there, so the decoder is strict),
// and the relay's time-limited login.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "core/net/GameCode.h"
#include "core/net/IceOffer.h"
#include "core/net/RelayCredentials.h"

namespace {

TEST(GameCode, EveryCharacterIsOneOfTheAlphabetAndTheCodesDiffer)
{
    std::set<std::string> Seen;
    for (int I = 0; I < 200; ++I) {
        const auto Code = Net::NewGameCode();
        ASSERT_TRUE(Code.has_value());
        ASSERT_EQ(Code->size(), Net::GameCodeLength);
        EXPECT_EQ(Code->find_first_not_of(Net::GameCodeAlphabet), std::string::npos) << *Code;
        Seen.insert(*Code);
    }
    // 40 bits each: two alike among 200 would mean the source is broken.
    EXPECT_EQ(Seen.size(), 200u);
    const std::array<std::uint8_t, 8> Bytes = {0, 1, 31, 32, 255, 8, 9, 200};
    EXPECT_EQ(Net::GameCodeOfBytes(Bytes), "23Z2ZABA");   // five low bits of each
    for (const char LookAlike : {'0', 'O', '1', 'I'})
        EXPECT_EQ(Net::GameCodeAlphabet.find(LookAlike), std::string::npos) << LookAlike;
}

TEST(GameCode, AsAPlayerTypesIt)
{
    struct TCase {
        const char* Typed;
        const char* Code;   // nullptr: refused
    };
    const TCase Cases[] = {
        {"ABCD-EFGH", "ABCDEFGH"}, {"abcd-efgh", "ABCDEFGH"}, {"  ABCDEFGH ", "ABCDEFGH"},
        {"23456789", "23456789"},  {"ABCD-EFG", nullptr},     {"ABCDEFGHJ", nullptr},
        {"ABC-DEFGH", nullptr},    {"ABCD--EFGH", nullptr},   {"ABCD-EFG0", nullptr},
        {"OBCD-EFGH", nullptr},    {"", nullptr},             {"ABCD EFGH", nullptr},
        {"ABCD-EFGH/", nullptr},   {"+ABCDEFG", nullptr},
    };
    for (const TCase& C : Cases) {
        const auto Code = Net::ParseGameCode(C.Typed);
        if (C.Code == nullptr)
            EXPECT_FALSE(Code.has_value()) << C.Typed;
        else
            EXPECT_EQ(Code.value_or("(refused)"), C.Code) << C.Typed;
    }
    EXPECT_EQ(Net::ShowGameCode("ABCDEFGH"), "ABCD-EFGH");
}

Net::TIceOffer SampleOffer()
{
    Net::TIceOffer Offer;
    Offer.Ufrag = "yJbW";
    Offer.Password = "XM9hwpBw5z2bPMZ5XzEKzN";
    Offer.Candidates = {
        {"4", 503316735, "198.51.100.1", 60652, Net::TCandidateKind::Relayed},
        {"3", 1679819007, "198.51.100.11", 49002, Net::TCandidateKind::ServerReflexive},
        {"1", 2015363327, "10.0.1.2", 49002, Net::TCandidateKind::Host},
        {"2", 2015363071, "2001:db8::7", 1, Net::TCandidateKind::Host},
        {"a+/", 1, "127.0.0.1", 65535, Net::TCandidateKind::PeerReflexive},
    };
    return Offer;
}

TEST(IceOffer, WhatIsEncodedDecodesToTheSameOffer)
{
    const Net::TIceOffer Offer = SampleOffer();
    const std::string Text = Net::EncodeOffer(Offer);
    EXPECT_TRUE(Text.starts_with("frostvel-ice 1\nu yJbW\np XM9hwpBw5z2bPMZ5XzEKzN\nc ")) << Text;
    EXPECT_NE(Text.find("c 4 503316735 198.51.100.1 60652 relay\n"), std::string::npos) << Text;
    const auto Back = Net::DecodeOffer(Text);
    ASSERT_TRUE(Back.has_value()) << Text;
    EXPECT_EQ(*Back, Offer);
}

TEST(IceOffer, TooManyCandidatesAreLeftOutNotSent)
{
    Net::TIceOffer Offer = SampleOffer();
    Offer.Candidates.resize(Net::MaxOfferCandidates + 5, Offer.Candidates[0]);
    const auto Back = Net::DecodeOffer(Net::EncodeOffer(Offer));
    ASSERT_TRUE(Back.has_value());
    EXPECT_EQ(Back->Candidates.size(), Net::MaxOfferCandidates);
}

// Each case changes one line of a good offer (or the text around it): every one is refused.
TEST(IceOffer, AnythingElseIsRefused)
{
    const std::string Good = Net::EncodeOffer(SampleOffer());
    const std::string Head = "frostvel-ice 1\nu yJbW\np XM9hwpBw5z2bPMZ5XzEKzN\n";
    const std::string Cases[] = {
        "",
        Head,                                                          // no candidate
        "frostvel-ice 2\nu yJbW\np XM9hwpBw5z2bPMZ5XzEKzN\nc 1 1 10.0.0.1 1 host\n",
        "frostvel-ice 1\nu yJb\np XM9hwpBw5z2bPMZ5XzEKzN\nc 1 1 10.0.0.1 1 host\n",   // ufrag too short
        "frostvel-ice 1\nu yJbW\np XM9hwpBw5z2bPMZ5XzEKz\nc 1 1 10.0.0.1 1 host\n",   // password too short
        "frostvel-ice 1\np XM9hwpBw5z2bPMZ5XzEKzN\nu yJbW\nc 1 1 10.0.0.1 1 host\n",   // lines out of order
        "frostvel-ice 1\nu yJ-W\np XM9hwpBw5z2bPMZ5XzEKzN\nc 1 1 10.0.0.1 1 host\n",   // not an ICE character
        Head + "c 1 1 10.0.0.1 1 host",                                // no newline at the end
        Head + "c 1 1 10.0.0.1 1 host\n\n",
        Head + "c 1 1 10.0.0.1 1 host \n",
        Head + "c 1  1 10.0.0.1 1 host\n",
        Head + "c 1 0 10.0.0.1 1 host\n",                              // priority 0
        Head + "c 1 01 10.0.0.1 1 host\n",                             // leading zero
        Head + "c 1 4294967296 10.0.0.1 1 host\n",                     // past 32 bits
        Head + "c 1 1 10.0.0.1 0 host\n",                              // port 0
        Head + "c 1 1 10.0.0.1 65536 host\n",
        Head + "c 1 1 10.0.0.01 1 host\n",                             // not the usual form
        Head + "c 1 1 2001:DB8::7 1 host\n",
        Head + "c 1 1 example.org 1 host\n",                           // names are not candidates
        Head + "c 1 1 10.0.0.1 1 tcp\n",
        Head + "c 1 1 10.0.0.1 1\n",
        Head + "c 123456789012345678901234567890123 1 10.0.0.1 1 host\n",   // foundation too long
        Head + "x 1 1 10.0.0.1 1 host\n",
        Good + "u yJbW\n",
        std::string(Good).insert(20, 1, '\0'),
        Good + std::string(Net::MaxOfferBytes, 'c'),
    };
    for (const std::string& Text : Cases)
        EXPECT_FALSE(Net::DecodeOffer(Text).has_value()) << Text;
}

TEST(RelayCredentials, TheRelayChecksTheUserNameUnderTheSharedSecret)
{
    // As the relay computes it: Base64(HMAC-SHA1(secret, "expiry:name")).
    const Net::TRelayLogin Login = Net::TimeLimitedLogin("north-wind", "frostvel", 1800000000);
    EXPECT_EQ(Login.User, "1800000000:frostvel");
    EXPECT_EQ(Login.Password, "3z9Pw52r4htFWeDILa9gLUMHZzI=");
    EXPECT_EQ(Net::TimeLimitedLogin("north-wind", "", 7).User, "7");
}

} // namespace
