#pragma once
// The Options dialog: game speed, elevation rate, number of random surfaces, sabotage and
// multi-colour, written straight into the main window's fields. Hiding it saves the settings.

#include "desktop/window/LazyWindow.h"
#include "desktop/dialogs/GameDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class TSpinEdit;

class TOptionsForm : public TGameDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* Parent = nullptr);
    TOptionsForm(const TOptionsForm&) = delete;
    TOptionsForm& operator=(const TOptionsForm&) = delete;

    void FormCreate();
    void FormHide();
    void ScrollBar1Change();
    void SpinEdit1Change();
    void CheckBox1Click();
    void CheckBox2Click();
    void ControlsButtonClick();
    void BitBtn1Click();

    QLabel* Label1;
    QScrollBar* ScrollBar1;
    QLabel* Label2;
    TSpinEdit* SpinEdit1;
    QLabel* Label3;
    QLabel* Label4;
    TSpinEdit* SpinEdit2;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QPushButton* ControlsButton;
    QPushButton* BitBtn1;
    // Shown while a match over the network takes its options from the host.
    QLabel* HostSetsThem;

};

extern TLazyWindow<TOptionsForm> OptionsForm;
