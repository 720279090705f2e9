// The standard layout of the pads in the key poll: which action each pad input holds.
#include <gtest/gtest.h>

#include "core/MatchUnit.h"
#include "core/PadCodes.h"

namespace {

TKeyboardState With(std::initializer_list<std::uint16_t> Codes)
{
    TKeyboardState State{};
    for (const std::uint16_t Code : Codes)
        State[Code] = KeyDownBit;
    return State;
}

} // namespace

// Each input of each pad holds exactly its action, and only for its own player.
TEST(PadCodes, StandardLayoutOfEachPad)
{
    const struct {
        TPadInput Input;
        int Action;
    } Layout[] = {
        {TPadInput::Up, ActionUp},     {TPadInput::Down, ActionDown}, {TPadInput::Left, ActionLeft},
        {TPadInput::Right, ActionRight}, {TPadInput::A, ActionDraw},  {TPadInput::B, ActionErase},
        {TPadInput::X, ActionDraw},    {TPadInput::Y, ActionErase},
    };
    for (int Pad = 1; Pad <= 2; ++Pad)
        for (const auto& [Input, Expected] : Layout) {
            const TKeyboardState State = With({PadCode(Pad, Input)});
            for (int Player = 1; Player <= 2; ++Player)
                for (int Action = ActionUp; Action <= ActionErase; ++Action)
                    EXPECT_EQ(PadHoldsAction(State, Player, Action, DefaultKeys), Player == Pad && Action == Expected)
                        << "pad " << Pad << " input " << static_cast<int>(Input) << " player " << Player
                        << " action " << Action;
        }
    EXPECT_EQ(PadCode(0, TPadInput::A), 0);
    EXPECT_EQ(PadCode(3, TPadInput::A), 0);
    EXPECT_FALSE(PadHoldsAction(With({PadCode(1, TPadInput::A)}), 3, ActionDraw, DefaultKeys));
}

// Otherwise swapping draw and erase onto B and A would make each button do both.
TEST(PadCodes, AnInputGivenToAKeyLosesItsStandardAction)
{
    TPlayerKeys Keys = DefaultKeys;
    Keys[1][ActionDraw] = PadCode(1, TPadInput::B);
    Keys[1][ActionErase] = PadCode(1, TPadInput::A);
    Keys[2][ActionUp] = PadCode(1, TPadInput::Y);   // a button of pad 1 given to player 2
    const std::uint16_t B = PadCode(1, TPadInput::B), Y = PadCode(1, TPadInput::Y), X = PadCode(1, TPadInput::X);
    EXPECT_FALSE(PadHoldsAction(With({B}), 1, ActionErase, Keys));
    EXPECT_FALSE(PadHoldsAction(With({Y}), 1, ActionErase, Keys));
    EXPECT_TRUE(PadHoldsAction(With({X}), 1, ActionDraw, Keys)) << "X was not given away";

    TMatch Match;
    Match.Keys = Keys;
    const TActions Held = Match.HeldActions(With({B}), 1);
    EXPECT_TRUE(Held[ActionDraw]);
    EXPECT_FALSE(Held[ActionErase]);
    EXPECT_TRUE(Match.HeldActions(With({Y}), 2)[ActionUp]);
    EXPECT_FALSE(Match.HeldActions(With({Y}), 1)[ActionErase]);
}
