#include "desktop/dialogs/ControlsUnit.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <array>
#include <utility>

#include "desktop/window/Forms.h"
#include "desktop/input/KeyboardInput.h"
#include "core/settings/PadCodes.h"
#include "desktop/window/Timer.h"
#include "core/settings/Settings.h"

TLazyWindow<TControlsForm> ControlsForm;

namespace {

// The pending capture. BlinkOff is never reset, so a capture starts in the phase the last one
// left.
QString SavedCellText;
std::uint8_t CaptureCol = 0;
std::uint8_t CaptureRow = 0;
bool BlinkOff = false;
THookHandle HookHandle = 0;

constexpr int GridCols = 2;
constexpr int GridRows = 7;

const std::array<const char*, 7> RowLabels = {
    "Move Up    - ",  // every row outside 2..6 takes this one
    "Move Up    - ",
    "Move Down  - ",
    "Move Left  - ",
    "Move Right - ",
    "Draw       - ",
    "Erase      - ",
};

// The names of the first version's table, then the keys it left to a character of the code
// (the punctuation keys by what a US keyboard prints on them, the Windows and Menu keys, the
// media keys), so that every key a keyboard sends has a name a player can read.
constexpr std::pair<std::uint16_t, const char*> KeyNames[] = {
    {1, "Left Mouse"}, {2, "Right Mouse"}, {4, "Middle Mouse"}, {8, "Backspace"}, {9, "Tab"},
    {12, "Clear"}, {13, "Enter"}, {16, "Shift"}, {17, "Ctrl"}, {18, "Alt"}, {19, "Pause"},
    {20, "Caps Lock"}, {27, "Esc"}, {32, "Space"}, {33, "Page Up"}, {34, "Page Down"},
    {35, "End"}, {36, "Home"}, {37, "Left Arrow"}, {38, "Up Arrow"}, {39, "Right Arrow"},
    {40, "Down Arrow"}, {41, "Select"}, {42, "Print"}, {43, "Execute"}, {44, "Print Screen"},
    {45, "Insert"}, {46, "Delete"}, {47, "Help"}, {96, "Numpad 0"}, {97, "Numpad 1"},
    {98, "Numpad 2"}, {99, "Numpad 3"}, {100, "Numpad 4"}, {101, "Numpad 5"},
    {102, "Numpad 6"}, {103, "Numpad 7"}, {104, "Numpad 8"}, {105, "Numpad 9"},
    {106, "Multiply"}, {107, "Add"}, {108, "Separator"}, {109, "Subtract"}, {110, "Decimal"},
    {111, "Divide"}, {112, "F1"}, {113, "F2"}, {114, "F3"}, {115, "F4"}, {116, "F5"},
    {117, "F6"}, {118, "F7"}, {119, "F8"}, {120, "F9"}, {121, "F10"}, {122, "F11"},
    {123, "F12"}, {124, "F13"}, {125, "F14"}, {126, "F15"}, {127, "F16"}, {128, "F17"},
    {129, "F18"}, {130, "F19"}, {131, "F20"}, {132, "F21"}, {133, "F22"}, {134, "F23"},
    {135, "F24"}, {144, "Num Lock"}, {145, "Scroll Lock"},
    {3, "Break"}, {5, "Back Mouse"}, {6, "Forward Mouse"},
    {91, "Left Windows"}, {92, "Right Windows"}, {93, "Menu"}, {95, "Sleep"},
    {160, "Left Shift"}, {161, "Right Shift"}, {162, "Left Ctrl"}, {163, "Right Ctrl"},
    {164, "Left Alt"}, {165, "Right Alt"},
    {166, "Browser Back"}, {167, "Browser Forward"}, {168, "Browser Refresh"}, {169, "Browser Stop"},
    {170, "Browser Search"}, {171, "Browser Favorites"}, {172, "Browser Home"},
    {173, "Volume Mute"}, {174, "Volume Down"}, {175, "Volume Up"}, {176, "Next Track"},
    {177, "Previous Track"}, {178, "Stop Media"}, {179, "Play/Pause"}, {180, "Mail"},
    {181, "Media Select"}, {182, "Launch App 1"}, {183, "Launch App 2"},
    {186, ";"}, {187, "="}, {188, ","}, {189, "-"}, {190, "."}, {191, "/"}, {192, "`"},
    {219, "["}, {220, "\\"}, {221, "]"}, {222, "'"}, {226, "102nd Key"},
};

// A grid of text cells without the item views' type-to-search: a letter typed into it, often
// the key just captured, must not move the current cell to a cell that begins with it.
class TStringGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    void keyboardSearch(const QString& /*Search*/) override {}
};

QTableWidgetItem* Cell(QTableWidget* Grid, int Col, int Row)
{
    return Grid->item(Row, Col);
}

// Ends the pending capture without a key: the cell gets its text back and the hook goes.
void CancelCapture(TControlsForm& Form)
{
    if (!Form.Timer1->Enabled())
        return;
    Cell(Form.StringGrid1, CaptureCol, CaptureRow)->setText(SavedCellText);
    Form.Timer1->SetEnabled(false);
    UnhookWindowsHookEx(HookHandle);
}

}  // namespace

QString KeyName(std::uint16_t Code)
{
    if (const char* Pad = PadCodeName(Code))
        return QString::fromLatin1(Pad);
    // A code above 255 (a hand-edited file) goes by its low 8 bits, as it always has.
    const auto Key = static_cast<std::uint16_t>(Code & 0xFF);
    for (const auto& [KeyCode, Name] : KeyNames)
        if (KeyCode == Key)
            return QString::fromLatin1(Name);
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z'))
        return QString(QChar(Key));
    // A code no key of a keyboard sends, or one whose label differs from keyboard to keyboard.
    return Key == 0 ? QStringLiteral("None") : QStringLiteral("Key %1").arg(Key);
}

std::int32_t KeyboardHookProc(std::int32_t /*Code*/, std::uintptr_t WParam, std::intptr_t /*LParam*/)
{
    const auto Key = static_cast<std::uint16_t>(WParam);
    ControlsForm->KeyCaptured(CaptureCol, CaptureRow, Key);
    UnhookWindowsHookEx(HookHandle);
    return 0;
}

TControlsForm::TControlsForm(QWidget* Parent)
    : TGameDialog(Parent, 422, 235), FKeys(TSettings{}.Keys)
{
    setWindowTitle("Customize Controls (double click)");

    StringGrid1 = new TStringGrid(GridRows, GridCols, this);
    Place(StringGrid1, 8, 8, 405, 178);
    StringGrid1->setFont(GameFont("Courier", 11, true));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setDefaultSectionSize(200);
    // 24-pixel rows, so all seven rows fit the grid's height without a scroll bar.
    StringGrid1->verticalHeader()->setMinimumSectionSize(1);
    StringGrid1->verticalHeader()->setDefaultSectionSize(24);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->setShowGrid(true);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setTabKeyNavigation(false);
    StringGrid1->setWordWrap(false);
    for (int Row = 0; Row < GridRows; ++Row)
        for (int Col = 0; Col < GridCols; ++Col) {
            auto* Item = new QTableWidgetItem;
            Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            StringGrid1->setItem(Row, Col, Item);
        }
    StringGrid1->setCurrentCell(0, 0);

    BitBtn1 = MakeOkButton(this);
    Place(BitBtn1, 176, 200, 75, 25);
    BitBtn1->setDefault(true);

    Timer1 = new TTimer(this);
    Timer1->SetInterval(500);
    Timer1->SetEnabled(false);
    Timer1->OnTimer = [this] { Timer1Timer(); };

    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { StringGrid1DblClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    OnHide = [this] { FormHide(); };
    FormCreate();
}

// A capture still pending here (started while the dialog was hidden) must not leave a hook
// that writes into a destroyed grid.
TControlsForm::~TControlsForm()
{
    CancelCapture(*this);
}

void TControlsForm::Load(const TPlayerKeys& Keys)
{
    FKeys = Keys;
    FormCreate();
}

void TControlsForm::KeyCaptured(std::uint8_t Col, std::uint8_t Row, std::uint16_t Key)
{
    WriteCell(Col, Row, Key);
    Timer1->SetEnabled(false);
    TPlayerKeys Edited = FKeys;
    Edited[Col + 1u][Row] = Key;
    emit KeysEdited(Edited);
}

void TControlsForm::FormCreate()
{
    Cell(StringGrid1, 0, 0)->setText("Player 1 (Left Screen)");
    Cell(StringGrid1, 1, 0)->setText("Player 2 (Right Screen)");
    for (std::uint8_t Player = 1; Player <= 2; ++Player)
        for (std::uint8_t Action = 1; Action <= 6; ++Action)
            WriteCell(static_cast<std::uint8_t>(Player - 1), Action, FKeys[Player][Action]);
}

void TControlsForm::WriteCell(std::uint8_t Col, std::uint8_t Row, std::uint16_t Code)
{
    if (Col >= GridCols || Row >= GridRows)
        return;
    const char* Label = Row >= 2 && Row <= 6 ? RowLabels[Row] : RowLabels[1];
    Cell(StringGrid1, Col, Row)->setText(QString::fromLatin1(Label) + KeyName(Code));
}

void TControlsForm::StringGrid1DblClick()
{
    const QList<QTableWidgetSelectionRange> Ranges = StringGrid1->selectedRanges();
    const int Top = Ranges.isEmpty() ? StringGrid1->currentRow() : Ranges.first().topRow();
    const int Left = Ranges.isEmpty() ? StringGrid1->currentColumn() : Ranges.first().leftColumn();
    if (Top <= 0 || Left < 0)
        return;
    // A second double-click while a key is awaited ends that capture as hiding does.
    CancelCapture(*this);
    CaptureCol = static_cast<std::uint8_t>(Left);
    CaptureRow = static_cast<std::uint8_t>(Top);
    SavedCellText = Cell(StringGrid1, Left, Top)->text();
    HookHandle = SetWindowsHookEx(KeyboardHookProc);
    Timer1->SetEnabled(true);
}

void TControlsForm::Timer1Timer()
{
    BlinkOff = !BlinkOff;
    Cell(StringGrid1, CaptureCol, CaptureRow)->setText(BlinkOff ? QString() : SavedCellText);
}

void TControlsForm::BitBtn1Click()
{
    hide();
}

void TControlsForm::FormHide()
{
    CancelCapture(*this);
}
