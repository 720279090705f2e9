// The start shows the main window first: the dialogs (and the replay bar) are built when they are
// first opened, and building one in the middle of a match changes nothing of the match.
#include <QCheckBox>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "GuiSupport.h"
#include "desktop/dialogs/AboutUnit.h"
#include "desktop/dialogs/ControlsUnit.h"
#include "desktop/dialogs/OptionsUnit.h"
#include "desktop/replay/ReplayViewer.h"
#include "desktop/window/Timer.h"

namespace {

class Startup : public TGameTest {};

} // namespace

TEST_F(Startup, NoDialogIsBuiltBeforeItIsOpened)
{
    Start("GameSpeed=0\nElevationRate=-3\n");
    EXPECT_EQ(Form2.IfMade(), nullptr);
    EXPECT_EQ(OptionsForm.IfMade(), nullptr);
    EXPECT_EQ(ControlsForm.IfMade(), nullptr);
    EXPECT_EQ(Form1->Viewer->Bar, nullptr) << "the replay bar is made when a replay is first watched";
    // In range all the same.
    EXPECT_EQ(Form1->Timer1->Interval(), 1u);
    EXPECT_EQ(Form1->Settings().Setup.Rules.ElevationRate, 1);
}

TEST_F(Startup, TheOptionsDialogBuiltInTheMiddleOfAMatchLeavesItAsItIs)
{
    Start("MultiColor=1\nSabotage=0\nGameSpeed=45\n");
    Tick(40);   // the hue has moved on from 128
    const float Hue = Form1->Hue;
    ASSERT_NE(Hue, 128.0f);
    Form1->Options1Click();
    ASSERT_NE(OptionsForm.IfMade(), nullptr);
    EXPECT_TRUE(OptionsForm->CheckBox2->isChecked());
    EXPECT_FALSE(OptionsForm->CheckBox1->isChecked());
    EXPECT_EQ(OptionsForm->ScrollBar1->value(), 15);
    EXPECT_EQ(Form1->Hue, Hue) << "showing the stored flag is no click on it";
    EXPECT_TRUE(Form1->Settings().Setup.Rules.MultiColor);
    EXPECT_FALSE(Form1->Settings().Setup.Rules.Sabotage);
    EXPECT_EQ(Form1->Timer1->Interval(), 45u);
    // A click still restarts the hue.
    OptionsForm->CheckBox2->click();
    EXPECT_EQ(Form1->Hue, 128.0f);
}
