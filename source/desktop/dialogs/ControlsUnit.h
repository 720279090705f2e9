#pragma once
// The Customize Controls dialog and the key capture: double-clicking a key's cell makes it
// blink, and the next key press or release of the program becomes that key. It edits the keys
// it is given and hands every change back as the new keys.

#include "desktop/window/LazyWindow.h"
#include "desktop/dialogs/GameDialog.h"
#include "core/settings/PlayerKeys.h"
#include <QString>
#include <cstdint>

class QPushButton;
class QTableWidget;
class TTimer;

class TControlsForm : public TGameDialog {
    Q_OBJECT
public:
    explicit TControlsForm(QWidget* Parent = nullptr);
    ~TControlsForm() override;
    TControlsForm(const TControlsForm&) = delete;
    TControlsForm& operator=(const TControlsForm&) = delete;

    // The keys the grid shows and a capture edits; the grid takes them.
    void Load(const TPlayerKeys& Keys);
    // The keys as they now stand elsewhere, for the next capture; the grid stays as it is.
    void Keep(const TPlayerKeys& Keys) { FKeys = Keys; }
    // The key a capture took for a cell of the grid.
    void KeyCaptured(std::uint8_t Col, std::uint8_t Row, std::uint16_t Key);

    void FormCreate();
    void StringGrid1DblClick();
    void Timer1Timer();
    void BitBtn1Click();
    void FormHide();
    // The cell gets the row's label and the key's name; a cell outside the grid is left alone.
    void WriteCell(std::uint8_t Col, std::uint8_t Row, std::uint16_t Code);

    QTableWidget* StringGrid1;
    QPushButton* BitBtn1;
    TTimer* Timer1;

signals:
    void KeysEdited(const TPlayerKeys& Keys);

private:
    TPlayerKeys FKeys;
};

// The display text of a virtual-key code: a game controller's input ("Pad 1 A"), else by the
// code's low 8 bits the key's name ("Enter", ",", "Left Windows"), the digit or letter itself,
// "None" for 0, and "Key 146" for a code that no key names.
QString KeyName(std::uint16_t Code);

// The keyboard hook of a pending capture: takes the code from WParam, stores it and removes
// itself. Returns 0; the key event goes on to its widget.
std::int32_t KeyboardHookProc(std::int32_t Code, std::uintptr_t WParam, std::intptr_t LParam);

extern TLazyWindow<TControlsForm> ControlsForm;
