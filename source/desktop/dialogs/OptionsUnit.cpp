#include "desktop/dialogs/OptionsUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <initializer_list>

#include "core/settings/Settings.h"
#include "desktop/dialogs/ControlsUnit.h"
#include "desktop/window/Forms.h"
#include "desktop/dialogs/SpinEdit.h"

TLazyWindow<TOptionsForm> OptionsForm;

namespace {

// The dialog offers the settings' own ranges. The scroll bar runs from the slowest speed at the
// left to the fastest at the right.
constexpr const TSettingRow& Speed = SettingRow("GameSpeed");
constexpr const TSettingRow& Rate = SettingRow("ElevationRate");
constexpr const TSettingRow& Surfaces = SettingRow("NumSurfaces");

QLabel* MakeLabel(QWidget* Parent, const QString& Caption, int Left, int Top, int Width, int Height)
{
    auto* Label = new QLabel(Caption, Parent);
    // Labels grow to their text, so a wider fallback face is not cut off.
    const QSize Text = Label->sizeHint();
    Place(Label, Left, Top, std::max(Width, Text.width()), std::max(Height, Text.height()));
    return Label;
}

// Spin edits grow about their design place to show their longest value whole in the face at
// hand.
void PlaceSpinEdit(TSpinEdit* Box, int Left, int Top, int Width, int Height)
{
    const int Wider = std::max(Width, Box->WidthForLongestValue());
    Place(Box, Left - (Wider - Width + 1) / 2, Top, Wider, Height);
}

}  // namespace

TOptionsForm::TOptionsForm(QWidget* Parent)
    : TGameDialog(Parent, 320, 275)
{
    setWindowTitle("Options");

    Label1 = MakeLabel(this, "Game Speed", 16, 24, 62, 13);

    ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    Place(ScrollBar1, 88, 24, 209, 17);
    ScrollBar1->setRange(0, Speed.Max - Speed.Min);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(1);
    ScrollBar1->setFocusPolicy(Qt::StrongFocus);
    // Qt's scroll bars invert the arrow keys by default; here Right must move the thumb right.
    ScrollBar1->setInvertedControls(false);

    Label2 = MakeLabel(this, "Screen Elevation Rate       Move up every ", 16, 72, 202, 13);

    SpinEdit1 = new TSpinEdit(this);
    SpinEdit1->SetMinValue(Rate.Min);
    SpinEdit1->SetMaxValue(Rate.Max);
    PlaceSpinEdit(SpinEdit1, 224, 70, 49, 22);

    Label3 = MakeLabel(this, "points", 280, 72, 28, 13);
    Label4 = MakeLabel(this, "Number of Random Surfaces", 48, 120, 137, 13);

    SpinEdit2 = new TSpinEdit(this);
    SpinEdit2->SetMinValue(Surfaces.Min);
    SpinEdit2->SetMaxValue(Surfaces.Max);
    PlaceSpinEdit(SpinEdit2, 208, 116, 49, 22);
    SpinEdit2->SetValue(0);

    CheckBox1 = new QCheckBox("Sabotage", this);
    Place(CheckBox1, 64, 160, 73, 17);

    CheckBox2 = new QCheckBox("Multi-coloured", this);
    Place(CheckBox2, 176, 160, 97, 17);

    ControlsButton = new QPushButton("Customize Controls", this);
    Place(ControlsButton, 88, 192, 145, 25);

    HostSetsThem = MakeLabel(this, "The host of the match over the network sets these options.", 16, 221, 288, 13);
    HostSetsThem->setAlignment(Qt::AlignHCenter);
    HostSetsThem->hide();

    BitBtn1 = MakeOkButton(this);
    Place(BitBtn1, 128, 240, 75, 25);
    BitBtn1->setDefault(true);

    setTabOrder(ScrollBar1, BitBtn1);
    setTabOrder(BitBtn1, SpinEdit1);
    setTabOrder(SpinEdit1, CheckBox1);
    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, SpinEdit2);
    setTabOrder(SpinEdit2, ControlsButton);

    // The handlers hang on the signals that also fire on a change by the program, and only on
    // an actual change.
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1Change(); });
    SpinEdit1->OnChange = [this] { SpinEdit1Change(); };
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    connect(ControlsButton, &QPushButton::clicked, this, [this] { ControlsButtonClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    OnHide = [this] { FormHide(); };
    FormCreate();
}

void TOptionsForm::Load(const TMatchSetup& Setup)
{
    FSetup = Setup;
    FormCreate();
}

void TOptionsForm::LockForHost(bool Locked)
{
    for (QWidget* Control : std::initializer_list<QWidget*>{ScrollBar1, SpinEdit1, SpinEdit2, CheckBox1, CheckBox2})
        Control->setEnabled(!Locked);
    HostSetsThem->setVisible(Locked);
}

void TOptionsForm::FormCreate()
{
    // The settings were brought into range when they were read, so loading the controls changes
    // none of them.
    ScrollBar1->setValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(Speed.Max) - FSetup.GameSpeed));
    SpinEdit1->SetValue(FSetup.Rules.ElevationRate);
    SpinEdit2->SetValue(FSetup.Rules.NumSurfaces);
    CheckBox1->setChecked(FSetup.Rules.Sabotage);
    CheckBox2->setChecked(FSetup.Rules.MultiColor);
}

void TOptionsForm::ScrollBar1Change()
{
    TMatchSetup Edited = FSetup;
    Edited.GameSpeed = static_cast<std::uint32_t>(Speed.Max - ScrollBar1->value());
    emit SetupEdited(Edited);
}

void TOptionsForm::SpinEdit1Change()
{
    // A number below the box's range is no change, like an empty box: 0 or less would move a
    // view every tick. Leaving the box shows the lowest, which then acts.
    if (SpinEdit1->Text().isEmpty() || SpinEdit1->Value() < Rate.Min || SpinEdit1->Value() > Rate.Max)
        return;
    TMatchSetup Edited = FSetup;
    Edited.Rules.ElevationRate = static_cast<std::int16_t>(SpinEdit1->Value());
    emit SetupEdited(Edited);
}

void TOptionsForm::CheckBox1Click()
{
    TMatchSetup Edited = FSetup;
    Edited.Rules.Sabotage = CheckBox1->isChecked();
    emit SetupEdited(Edited);
}

void TOptionsForm::CheckBox2Click()
{
    // The match restarts its colours at the switch.
    TMatchSetup Edited = FSetup;
    Edited.Rules.MultiColor = CheckBox2->isChecked();
    emit SetupEdited(Edited);
}

void TOptionsForm::ControlsButtonClick()
{
    ControlsForm->show();
    ControlsForm->raise();
    ControlsForm->activateWindow();
}

void TOptionsForm::BitBtn1Click()
{
    // Whether Enter pressed OK with the focus still in the box or the mouse did, after the box
    // has brought its text into range: the number of the box's range, never its low 8 bits.
    TMatchSetup Edited = FSetup;
    Edited.Rules.NumSurfaces = static_cast<std::uint8_t>(SpinEdit2->ValueInRange());
    emit SetupEdited(Edited);
    if (SpinEdit2->Value() != SpinEdit2->ValueInRange())
        SpinEdit2->SetValue(SpinEdit2->ValueInRange());
    hide();
}

void TOptionsForm::FormHide()
{
    RunHandler([this] { emit Closed(); });
}
