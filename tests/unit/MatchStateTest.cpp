// A match's state saved (a copy) and restored (an assignment): it plays on exactly as before; the
// field lists cover every field, and the hash sees every field that decides how it goes on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/match/ColorConv.h"
#include "core/computer/ComputerPlayer.h"
#include "core/match/MatchDump.h"
#include "core/match/MatchState.h"
#include "core/platform/Random.h"
#include "ReplaySupport.h"

namespace {

struct TSyncCase {
    const char* Name;
    std::uint64_t Seed;
    std::function<void(TMatch&)> Setup;
    bool ComputerBoth = false;
    int Ticks = 20000;
};

bool SamePictures(const TMatch& A, const TMatch& B)
{
    for (int I = 1; I <= 2; ++I) {
        const TBitmap P = A.Screens[I]->Picture();
        const TBitmap Q = B.Screens[I]->Picture();
        if (P.Width() != Q.Width() || P.Height() != Q.Height() ||
            std::memcmp(P.Bits(), Q.Bits(), static_cast<std::size_t>(P.Width()) * P.Height() * 4) != 0)
            return false;
    }
    return true;
}

} // namespace

// At every tick: save, play 8 ticks, restore, play them again; the hashes of both runs agree
// tick for tick, and at the end of the 8 the two matches agree in every field, the shown colours
// and the pictures too. The random generator is part of the copy, so no tick may read anything
// that the match does not hold.
TEST(MatchState, RestoredMatchesReplayTheSameTicks)
{
    const std::vector<TSyncCase> Cases = {
        {"default", 11, [](TMatch&) {}},
        {"multi-colour, no sabotage", 12, [](TMatch& M) { M.MultiColor = true; M.Sabotage = false; }},
        {"255 surfaces, elevation rate 3", 13, [](TMatch& M) { M.NumSurfaces = 255; M.ElevationRate = 3; }},
        // A low rate keeps the computers' match short.
        {"computer against itself", 14, [](TMatch& M) { M.ElevationRate = 2; }, true},
    };
    constexpr int Ahead = 8;
    for (const TSyncCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Match = std::make_unique<TMatch>();
        auto Shadow = std::make_unique<TMatch>();   // where the second run is replayed
        Match->Random.SetSeed(Case.Seed);
        Case.Setup(*Match);
        Match->NewGame();
        TComputerSides Computers;
        Computers.Seed = Case.Seed;
        Computers.Set(1, Case.ComputerBoth);
        Computers.Set(2, Case.ComputerBoth);
        Computers.NewMatch();
        const std::vector<TTickCommands> Script = ScriptedCommands(Case.Seed, Case.Ticks + Ahead);
        const auto Play = [&](TMatch& M, int From, std::vector<std::uint64_t>& Hashes) {
            Hashes.clear();
            for (int T = From; T < From + Ahead; ++T) {
                TTickCommands Commands = Script[static_cast<std::size_t>(T)];
                Computers.Decide(M, Commands);
                const TMatchResult Result = M.Tick(Commands);
                Hashes.push_back(StateHash(M));
                if (Result != TMatchResult::Running)
                    break;
            }
        };
        std::vector<std::uint64_t> First, Second;
        int Tick = 0;
        bool Ended = false;
        auto Saved = std::make_unique<TMatch>();
        for (; Tick < Case.Ticks && !Ended; ++Tick) {
            *Saved = *Match;
            const TComputerSides::TState SavedComputers = Computers.SaveState();
            const std::uint64_t Before = StateHash(*Match);
            Play(*Match, Tick, First);
            // Into another match object, as a seek or a peer would.
            *Shadow = *Saved;
            Computers.RestoreState(SavedComputers);
            ASSERT_EQ(StateHash(*Shadow), Before) << "tick " << Tick;
            Play(*Shadow, Tick, Second);
            ASSERT_EQ(First, Second) << "tick " << Tick;
            ASSERT_EQ(FirstDifference(*Match, *Shadow), "") << "tick " << Tick;
            ASSERT_TRUE(SamePictures(*Match, *Shadow)) << "tick " << Tick;
            // Back to the saved tick and one step on.
            *Match = *Saved;
            Computers.RestoreState(SavedComputers);
            TTickCommands Commands = Script[static_cast<std::size_t>(Tick)];
            Computers.Decide(*Match, Commands);
            Ended = Match->Tick(Commands) != TMatchResult::Running;
        }
        EXPECT_TRUE(Ended) << "after " << Tick << " ticks";
    }
}

namespace {

// The fields a list names that do not lie where the class's layout puts them: each field's
// offset must follow the one before it with no more than its alignment's padding, and the class
// must end after the last. A member left out of the list shows as a gap before the next.
template <typename TClass, typename TList>
std::vector<std::string> FieldsAfterGaps(const TClass& Object, TList&& List)
{
    struct TSpan {
        std::size_t Offset, Size, Align;
        std::string Name;
    };
    std::vector<TSpan> Spans;
    List([&](const char* Name, auto Member, auto...) {
        using TField = std::remove_cvref_t<decltype(Object.*Member)>;
        const auto Offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(Object.*Member)) -
                                                     reinterpret_cast<const char*>(&Object));
        Spans.push_back({Offset, sizeof(TField), alignof(TField), Name});
    });
    std::sort(Spans.begin(), Spans.end(), [](const TSpan& A, const TSpan& B) { return A.Offset < B.Offset; });
    const auto AlignUp = [](std::size_t At, std::size_t Align) { return (At + Align - 1) / Align * Align; };
    std::vector<std::string> Gaps;
    std::size_t End = 0;
    for (const TSpan& Span : Spans) {
        if (Span.Offset != AlignUp(End, Span.Align))
            Gaps.push_back(Span.Name);
        End = Span.Offset + Span.Size;
    }
    if (AlignUp(End, alignof(TClass)) != sizeof(TClass))
        Gaps.push_back("(the end)");
    return Gaps;
}

struct TFixture {
    std::int32_t A = 0;
    std::int32_t Forgotten = 0;
    std::uint8_t B = 0;
    std::int64_t C = 0;
};

} // namespace

// Every member of a playfield and of a match is in its list of fields, so the copy, the hash, the
// dump and the comparison see it; the check itself finds a member left out.
TEST(MatchState, TheFieldListsCoverEveryMember)
{
    const TFixture Fixture;
    EXPECT_EQ(FieldsAfterGaps(Fixture,
                              [](auto&& Visit) {
                                  Visit("A", &TFixture::A);
                                  Visit("B", &TFixture::B);
                                  Visit("C", &TFixture::C);
                              }),
              std::vector<std::string>{"B"});
    EXPECT_EQ(FieldsAfterGaps(Fixture,
                              [](auto&& Visit) {
                                  Visit("A", &TFixture::A);
                                  Visit("Forgotten", &TFixture::Forgotten);
                                  Visit("B", &TFixture::B);
                              }),
              std::vector<std::string>{"(the end)"});

    const auto Screen = std::make_unique<TSnowScreen>();
    EXPECT_EQ(FieldsAfterGaps(*Screen, [](auto&& Visit) { TSnowScreen::ForEachField(Visit); }), std::vector<std::string>{});
    const TMatch Match;
    EXPECT_EQ(FieldsAfterGaps(Match, [](auto&& Visit) { TMatch::ForEachField(Visit); }), std::vector<std::string>{});
}

namespace {

// A change to one field of any type the lists hold.
void Change(std::int32_t& Value) { ++Value; }
void Change(std::int16_t& Value) { ++Value; }
void Change(std::int8_t& Value) { Value = static_cast<std::int8_t>(Value + 1); }
void Change(std::uint8_t& Value) { Value = static_cast<std::uint8_t>(Value + 1); }
void Change(bool& Value) { Value = !Value; }
void Change(float& Value) { Value += 0.075f; }
void Change(std::array<bool, 3>& MoveSkip) { MoveSkip[2] = !MoveSkip[2]; }
void Change(TRandom& Random) { Random(10); }
void Change(std::array<TFlake, TSnowScreen::MaxFlakes>& Flakes) { Flakes[1].Color = static_cast<std::uint8_t>(Flakes[1].Color ^ 3); }
void Change(TSnowScreen::TPixelGrid& Pixels) { Pixels[40][300] = TPixelType::ice; }
void Change(TSnowScreen::TSettledGrid& Settled) { Settled[5][100] = static_cast<std::uint8_t>(Settled[5][100] ^ 7); }
void Change(std::array<std::uint8_t, TSnowScreen::GridWidth * TSnowScreen::TPixelGrid::ColumnStride>& Shown)
{
    Shown[100] ^= 0xFFu;
}

} // namespace

// Each field that decides the match's course changes the hash and is the one the comparison
// names; the shown colours, which decide only the picture, and the dimensions do not change the
// hash; nor does a flake beyond the count.
TEST(MatchState, HashSeesEveryFieldThatDecidesTheMatch)
{
    auto Match = std::make_unique<TMatch>();
    Match->Random.SetSeed(5);
    Match->NewGame();
    for (int T = 0; T < 400; ++T)
        Match->Tick(TTickCommands{});
    ASSERT_GT(Match->Screens[1]->FlakeCount, 1);
    const auto Base = std::make_unique<TMatch>(*Match);
    const std::uint64_t BaseHash = StateHash(*Match);

    TMatch::ForEachField([&](const char* Name, auto Member) {
        using TField = std::remove_cvref_t<decltype((*Match).*Member)>;
        if constexpr (!std::is_same_v<TField, std::array<TScreenBox, 3>>) {
            SCOPED_TRACE(Name);
            *Match = *Base;
            Change((*Match).*Member);
            EXPECT_NE(StateHash(*Match), BaseHash);
            EXPECT_EQ(FirstDifference(*Match, *Base), Name);
        }
    });
    for (int P = 1; P <= 2; ++P)
        TSnowScreen::ForEachField([&](const char* Name, auto Member, auto Use) {
            if constexpr (decltype(Use)::value != TSnowScreen::TFieldUse::Shape) {
                const bool Course = decltype(Use)::value == TSnowScreen::TFieldUse::Course;
                const std::string Named = "Screens[" + std::to_string(P) + "]." + Name;
                SCOPED_TRACE(Named);
                *Match = *Base;
                Change((*Match->Screens[P]).*Member);
                EXPECT_EQ(StateHash(*Match) != BaseHash, Course);
                EXPECT_EQ(FirstDifference(*Match, *Base), Named);
                EXPECT_EQ(FirstDifference(*Match, *Base, false), Course ? Named : "");
                }
        });

    *Match = *Base;
    Match->Screens[1]->Flakes[39000].X = 9;
    EXPECT_EQ(StateHash(*Match), BaseHash) << "a flake beyond the count";
    EXPECT_EQ(FirstDifference(*Match, *Base), "");
}

// The dump names every value that decides the match, the settled snow's colours among them.
TEST(MatchState, TheDumpShowsEveryFieldThatDecidesTheMatch)
{
    auto Match = std::make_unique<TMatch>();
    Match->NewGame();
    Match->Screens[2]->SettledColor[5][100] = 7;
    const std::string Text = DumpMatch(*Match, 12);
    EXPECT_EQ(Text.rfind("tick 12, state ", 0), 0u);
    TMatch::ForEachField([&](const char* Name, auto) {
        if (std::string(Name) != "Screens") {
            EXPECT_NE(Text.find(std::string(Name) + " "), std::string::npos) << Name;
        }
    });
    EXPECT_NE(Text.find("player 1: FlakeCount "), std::string::npos);
    for (const char* Name : {"FallenCount", "Drawing", "Erasing", "DX", "DY", "Elevation", "CursorX", "CursorY"})
        EXPECT_NE(Text.find(std::string(", ") + Name + " "), std::string::npos) << Name;
    EXPECT_NE(Text.find("\nsettled 5,100:7\n"), std::string::npos);
}
