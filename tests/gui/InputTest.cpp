// The input side: the keys and the pads' standard layout turned into each player's command.
#include <gtest/gtest.h>

#include "core/settings/PadCodes.h"
#include "core/settings/Settings.h"
#include "desktop/input/Input.h"

namespace {

const TPlayerKeys DefaultKeys = TSettings().Keys;

TKeyboardState With(std::initializer_list<std::uint16_t> Codes)
{
    TKeyboardState State{};
    for (const std::uint16_t Code : Codes)
        State[Code] = KeyDownBit;
    return State;
}

} // namespace

// Each input of each pad holds exactly its action, and only for its own player.
TEST(Input, StandardLayoutOfEachPad)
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
    EXPECT_FALSE(PadHoldsAction(With({PadCode(1, TPadInput::A)}), 3, ActionDraw, DefaultKeys));
}

// Otherwise swapping draw and erase onto B and A would make each button do both.
TEST(Input, AnInputGivenToAKeyLosesItsStandardAction)
{
    TPlayerKeys Keys = DefaultKeys;
    Keys[1][ActionDraw] = PadCode(1, TPadInput::B);
    Keys[1][ActionErase] = PadCode(1, TPadInput::A);
    Keys[2][ActionUp] = PadCode(1, TPadInput::Y);   // a button of pad 1 given to player 2
    const std::uint16_t B = PadCode(1, TPadInput::B), Y = PadCode(1, TPadInput::Y), X = PadCode(1, TPadInput::X);
    EXPECT_FALSE(PadHoldsAction(With({B}), 1, ActionErase, Keys));
    EXPECT_FALSE(PadHoldsAction(With({Y}), 1, ActionErase, Keys));
    EXPECT_TRUE(PadHoldsAction(With({X}), 1, ActionDraw, Keys)) << "X was not given away";

    const TPlayerCommand Held = CommandFromKeys(With({B}), Keys, 1);
    EXPECT_TRUE(Held.Holds(ActionDraw));
    EXPECT_FALSE(Held.Holds(ActionErase));
    EXPECT_TRUE(CommandFromKeys(With({Y}), Keys, 2).Holds(ActionUp));
    EXPECT_FALSE(CommandFromKeys(With({Y}), Keys, 1).Holds(ActionErase));
}

TEST(Input, KeyCodesAboveTheTableAreNeverHeld)
{
    TPlayerKeys Keys = DefaultKeys;
    Keys[1][ActionUp] = 256 + 68;   // the low byte is D's code
    EXPECT_FALSE(CommandFromKeys(With({68}), Keys, 1).Holds(ActionUp));
    EXPECT_TRUE(CommandFromKeys(With({68}), DefaultKeys, 1).Holds(ActionUp));
}

TEST(Input, EachPlayerHasOnlyTheirOwnKeys)
{
    const TKeyboardState All = With({68, 67, 88, 86, 65, 90});
    EXPECT_EQ(CommandFromKeys(All, DefaultKeys, 1).Bits, TPlayerCommand::AllActions);
    EXPECT_EQ(CommandFromKeys(All, DefaultKeys, 2).Bits, 0);
    EXPECT_EQ(CommandFromKeys(All, DefaultKeys, 0).Bits, 0);
    EXPECT_EQ(CommandFromKeys(All, DefaultKeys, 3).Bits, 0);
}
