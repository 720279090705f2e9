/*
 * Creates the main window and tears all the windows down, with Form1 doubling as the parent that
 * lazily built dialogs ask for.
 */
#include "desktop/window/GameWindows.h"

#include "desktop/dialogs/AboutUnit.h"
#include "desktop/dialogs/ControlsUnit.h"
#include "desktop/dialogs/OptionsUnit.h"
#include "desktop/window/snowUnit.h"

QWidget* DialogParent()
{
    return Form1;
}

std::function<void()>& TGameWindows::AfterCreate()
{
    static std::function<void()> Hook;
    return Hook;
}

TGameWindows::TGameWindows()
{
    Form1 = new TForm1();
    if (AfterCreate())
        AfterCreate()();
}

TGameWindows::~TGameWindows()
{
    // IfMade gives null for a dialog never opened, so closing down builds none.
    for (QWidget* Dialog : {static_cast<QWidget*>(ControlsForm.IfMade()), static_cast<QWidget*>(OptionsForm.IfMade()),
                            static_cast<QWidget*>(Form2.IfMade())}) {
        if (Dialog && Dialog->isVisible())
            Dialog->hide();
    }
    // Deleted before Form1, their parent, the dialogs leave its child list and are not freed
    // twice.
    ControlsForm.Destroy();
    OptionsForm.Destroy();
    Form2.Destroy();
    delete Form1;
    Form1 = nullptr;
}
