// The game tick as the main window runs it: the keys come from the application's key table,
// a finished match stops the timer and shows its result. The rules themselves are the match's
// (MatchTest); here every tick is run by the test.
#include <QLabel>

#include "GuiSupport.h"
#include "desktop/window/Timer.h"

namespace {

constexpr std::uint16_t P1Up = 68, P1Left = 88, P1Draw = 65, P2Up = 38, P2Erase = 17;

class GameTick : public TGameTest {
protected:
    void SetUp() override { Start("NumSurfaces=0\n"); }
};

} // namespace

TEST_F(GameTick, TheKeysHeldInTheKeyTableSteerBothPlayers)
{
    Hold({P1Up, P1Left, P1Draw, P2Up, P2Erase});
    Tick();
    EXPECT_EQ(Screen(1).CursorX, 79);
    EXPECT_EQ(Screen(1).CursorY, 49);
    EXPECT_EQ(Screen(1).Pixels[80][50], TPixelType::surface) << "drawn before the step";
    EXPECT_EQ(Screen(2).CursorY, 49);
    EXPECT_TRUE(Screen(2).Erasing);
}

TEST_F(GameTick, MatchEndsWithTheRightResult)
{
    struct TCase {
        const char* Name;
        bool BlockLeft, BlockRight;
        const char* Result;
    };
    const TCase Cases[] = {
        {"both blocked", true, true, "Draw"},
        {"player 1 blocked", true, false, "Player 2 wins"},
        {"player 2 blocked", false, true, "Player 1 wins"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Form1->NewGame1Click();
        Hold({});
        if (Case.BlockLeft)
            Screen(1).SetPixel(30, 0, TPixelType::ice, 0);
        if (Case.BlockRight)
            Screen(2).SetPixel(30, 0, TPixelType::ice, 0);
        Tick();
        EXPECT_FALSE(Form1->Timer1->Enabled());
        ASSERT_TRUE(Form1->Label1->isVisible());
        EXPECT_EQ(Form1->Label1->text().toStdString(), Case.Result);
        EXPECT_EQ(Form1->Label1->x(), (Form1->ClientWidth() - Form1->Label1->width()) / 2);
        EXPECT_EQ(Form1->Label1->y(), Form1->ClientHeight() / 2);
    }
    // An unblocked tick changes nothing.
    Form1->NewGame1Click();
    Tick();
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_FALSE(Form1->Label1->isVisible());
}
