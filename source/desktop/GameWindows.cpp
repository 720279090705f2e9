/*
 * Builds Form1 and then the three windows that take it as their parent, and takes them down in
 * reverse order.
 */
#include "desktop/GameWindows.h"

#include "desktop/AboutUnit.h"
#include "desktop/ControlsUnit.h"
#include "desktop/OptionsUnit.h"
#include "desktop/snowUnit.h"

TGameWindows::TGameWindows()
{
    Form1 = new TForm1();
    Form2 = new TForm2(Form1);
    OptionsForm = new TOptionsForm(Form1);
    ControlsForm = new TControlsForm(Form1);
}

TGameWindows::~TGameWindows()
{
    for (QWidget* Dialog : {static_cast<QWidget*>(ControlsForm), static_cast<QWidget*>(OptionsForm),
                            static_cast<QWidget*>(Form2)}) {
        if (Dialog && Dialog->isVisible())
            Dialog->hide();
    }
    delete ControlsForm;
    ControlsForm = nullptr;
    delete OptionsForm;
    OptionsForm = nullptr;
    delete Form2;
    Form2 = nullptr;
    // A parent widget deletes the children it still has, so Form1 goes last, after they have been
    // deleted one by one.
    delete Form1;
    Form1 = nullptr;
}
