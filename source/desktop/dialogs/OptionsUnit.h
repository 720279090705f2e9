#pragma once
// The Options dialog: game speed, elevation rate, number of random surfaces, sabotage and
// multi-colour. It edits the match set-up it is given and hands every change back as a new
// set-up, which acts at once; hiding it asks for the settings to be saved.

#include "desktop/window/LazyWindow.h"
#include "desktop/dialogs/GameDialog.h"
#include "core/match/MatchSetup.h"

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

    // The set-up the controls show and the handlers edit; the controls take it.
    void Load(const TMatchSetup& Setup);
    // The set-up as it now stands elsewhere, for the next edit; the controls stay as they are.
    void Keep(const TMatchSetup& Setup) { FSetup = Setup; }
    // While a match over the network takes its options from the host, they cannot be changed.
    void LockForHost(bool Locked);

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

signals:
    void SetupEdited(const TMatchSetup& Setup);
    void Closed();

private:
    TMatchSetup FSetup;
};

extern TLazyWindow<TOptionsForm> OptionsForm;
