// The Customize Controls dialog: the grid, the key names and the capture, driven through the
// dialog's window so that the application's input filter sees every key as a real event.
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "desktop/dialogs/ControlsUnit.h"
#include "GuiSupport.h"
#include "desktop/input/KeyboardInput.h"
#include "desktop/window/Timer.h"
#include "desktop/window/snowUnit.h"

namespace {

class ControlsDialog : public TGameTest {
protected:
    void Open()
    {
        ShowActive(ControlsForm, [] { ControlsForm->show(); });
        ControlsForm->StringGrid1->setFocus(Qt::OtherFocusReason);
    }

    QWindow* Window() const { return ControlsForm->windowHandle(); }
    QString CellText(int Col, int Row) const { return ControlsForm->StringGrid1->item(Row, Col)->text(); }

    void DoubleClickCell(int Col, int Row)
    {
        QTableWidget* Grid = ControlsForm->StringGrid1;
        const QPoint Centre = Grid->visualItemRect(Grid->item(Row, Col)).center();
        QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier,
                           Grid->viewport()->mapTo(ControlsForm, Centre));
    }
    void Press(Qt::Key Key) { QTest::keyClick(Window(), Key); }
};

TEST_F(ControlsDialog, GridAtFirstStartShowsTheDefaultKeys)
{
    Start();
    const char* Expected[7][2] = {
        {"Player 1 (Left Screen)", "Player 2 (Right Screen)"},
        {"Move Up    - D", "Move Up    - Up Arrow"},
        {"Move Down  - C", "Move Down  - Down Arrow"},
        {"Move Left  - X", "Move Left  - Left Arrow"},
        {"Move Right - V", "Move Right - Right Arrow"},
        {"Draw       - A", "Draw       - Shift"},
        {"Erase      - Z", "Erase      - Ctrl"},
    };
    for (int Row = 0; Row < 7; ++Row)
        for (int Col = 0; Col < 2; ++Col)
            EXPECT_EQ(CellText(Col, Row), Expected[Row][Col]) << "column " << Col << ", row " << Row;
}

TEST(KeyName, NamedCodesAndTheLow8BitsOfOthers)
{
    const std::pair<std::uint16_t, QString> Cases[] = {
        {1, "Left Mouse"}, {9, "Tab"}, {13, "Enter"}, {27, "Esc"}, {47, "Help"},
        {96, "Numpad 0"}, {111, "Divide"}, {135, "F24"}, {144, "Num Lock"}, {145, "Scroll Lock"},
        {48, "0"}, {57, "9"}, {65, "A"}, {90, "Z"}, {321, "A"}, {256 + 188, ","},
        // Codes without a label of their own.
        {0, "None"}, {7, "Key 7"}, {146, "Key 146"}, {255, "Key 255"}, {65535, "Key 255"},
    };
    for (const auto& [Code, Name] : Cases)
        EXPECT_EQ(KeyName(Code), Name) << "code " << Code;
}

// Once named by the Latin-1 character of their code ("¼" for the comma, "[" for the Windows
// key); the codes stay as files store them, only the names are the keys' own.
TEST(KeyName, PunctuationAndSystemKeysAsPrintedOnTheKey)
{
    const std::pair<std::uint16_t, QString> Cases[] = {
        {186, ";"}, {187, "="}, {188, ","}, {189, "-"}, {190, "."}, {191, "/"}, {192, "`"},
        {219, "["}, {220, "\\"}, {221, "]"}, {222, "'"}, {226, "102nd Key"},
        {91, "Left Windows"}, {92, "Right Windows"}, {93, "Menu"}, {3, "Break"},
        {160, "Left Shift"}, {161, "Right Shift"}, {162, "Left Ctrl"}, {163, "Right Ctrl"},
        {164, "Left Alt"}, {165, "Right Alt"}, {173, "Volume Mute"}, {179, "Play/Pause"},
        {5, "Back Mouse"}, {6, "Forward Mouse"},
    };
    for (const auto& [Code, Name] : Cases)
        EXPECT_EQ(KeyName(Code), Name) << "code " << Code;
    // Every code the keyboard layer can report has a name of its own, never a lone odd character.
    for (int Code = 1; Code < 256; ++Code) {
        const QString Name = KeyName(static_cast<std::uint16_t>(Code));
        EXPECT_TRUE(Name.size() > 1 || (Name[0] >= u'0' && Name[0] <= u'9') || (Name[0] >= u'A' && Name[0] <= u'Z') ||
                    QStringLiteral(";=,-./`[]\\'").contains(Name))
            << "code " << Code << " shows as " << Name.toStdString();
    }
}

TEST_F(ControlsDialog, StoredCodeAbove255ShowsByItsLow8Bits)
{
    Start("P1_UP=321\n");
    EXPECT_EQ(CellText(0, 1), "Move Up    - A");
    EXPECT_EQ(Form1->Settings().Keys[1][1], 321);
}

TEST_F(ControlsDialog, WriteCellLabelsOtherRowsAsMoveUpAndLeavesCellsOutsideAlone)
{
    Start();
    ControlsForm->WriteCell(1, 0, 65);
    EXPECT_EQ(CellText(1, 0), "Move Up    - A");
    ControlsForm->WriteCell(0, 6, 66);
    EXPECT_EQ(CellText(0, 6), "Erase      - B");
    ControlsForm->WriteCell(0, 7, 65);
    ControlsForm->WriteCell(2, 1, 65);
    ControlsForm->WriteCell(255, 255, 65);
    EXPECT_EQ(ControlsForm->StringGrid1->rowCount(), 7);
    EXPECT_EQ(ControlsForm->StringGrid1->columnCount(), 2);
}

struct TCaptureCase {
    const char* Name;
    Qt::Key Key;
    std::uint16_t Code;
    const char* KeyText;
};

void PrintTo(const TCaptureCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ControlsCapture : public ControlsDialog, public ::testing::WithParamInterface<TCaptureCase> {};

// The captured press still goes on to the dialog: Tab moves the focus, Enter presses OK,
// an arrow moves the grid's selection, and a letter leaves it where it was (the grid has no
// type-to-search).
TEST_P(ControlsCapture, FirstKeyBecomesPlayer2DrawAndStillActs)
{
    const TCaptureCase& Case = GetParam();
    Start();
    Open();
    DoubleClickCell(1, 5);
    ASSERT_TRUE(ControlsForm->Timer1->Enabled());
    Press(Case.Key);

    EXPECT_EQ(Form1->Settings().Keys[2][5], Case.Code);
    EXPECT_EQ(CellText(1, 5), QString("Draw       - ") + Case.KeyText);
    EXPECT_FALSE(ControlsForm->Timer1->Enabled());
    switch (Case.Key) {
    case Qt::Key_Tab:
        EXPECT_EQ(QApplication::focusWidget(), ControlsForm->BitBtn1);
        break;
    case Qt::Key_Return:
        EXPECT_FALSE(ControlsForm->isVisible());
        break;
    case Qt::Key_Down:
        EXPECT_EQ(ControlsForm->StringGrid1->currentRow(), 6);
        EXPECT_EQ(ControlsForm->StringGrid1->currentColumn(), 1);
        break;
    default:
        EXPECT_EQ(ControlsForm->StringGrid1->currentRow(), 5);
        EXPECT_EQ(ControlsForm->StringGrid1->currentColumn(), 1);
        break;
    }
    // The hook is gone: a later key leaves the keys alone.
    ChangeSettings([](TSettings& S) { S.Keys[2][5] = 16; });
    Press(Qt::Key_Z);
    EXPECT_EQ(Form1->Settings().Keys[2][5], 16);
}

INSTANTIATE_TEST_SUITE_P(, ControlsCapture,
                         ::testing::Values(TCaptureCase{"Tab", Qt::Key_Tab, 9, "Tab"},
                                           TCaptureCase{"Enter", Qt::Key_Return, 13, "Enter"},
                                           TCaptureCase{"Down", Qt::Key_Down, 40, "Down Arrow"},
                                           TCaptureCase{"Letter", Qt::Key_M, 77, "M"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ControlsDialog, DoubleClickOnTheHeaderRowCapturesNothing)
{
    Start();
    Open();
    DoubleClickCell(0, 0);
    EXPECT_FALSE(ControlsForm->Timer1->Enabled());
    Press(Qt::Key_Q);
    EXPECT_EQ(CellText(0, 0), "Player 1 (Left Screen)");
    EXPECT_EQ(Form1->Settings().Keys[1][1], 68);
}

TEST_F(ControlsDialog, HidingWhileTheCellBlinksRestoresItAndKeepsTheKey)
{
    Start();
    Open();
    DoubleClickCell(0, 3);
    const QString Saved = "Move Left  - X";
    ControlsForm->Timer1Timer();
    const QString First = CellText(0, 3);
    ControlsForm->Timer1Timer();
    const QString Second = CellText(0, 3);
    EXPECT_NE(First, Second);
    EXPECT_TRUE((First.isEmpty() && Second == Saved) || (First == Saved && Second.isEmpty()));
    if (!Second.isEmpty())
        ControlsForm->Timer1Timer();   // hide while it shows blank
    ASSERT_EQ(CellText(0, 3), "");

    ControlsForm->BitBtn1->click();
    EXPECT_EQ(CellText(0, 3), Saved);
    EXPECT_FALSE(ControlsForm->Timer1->Enabled());
    Open();
    Press(Qt::Key_Q);
    EXPECT_EQ(Form1->Settings().Keys[1][3], 88) << "hiding removed the hook";
    EXPECT_EQ(CellText(0, 3), Saved);
}

// A second double-click ends the pending capture as hiding does, then captures the new cell.
TEST_F(ControlsDialog, SecondDoubleClickMovesTheCapture)
{
    Start();
    Open();
    DoubleClickCell(0, 1);
    ControlsForm->Timer1Timer();
    ControlsForm->Timer1Timer();
    DoubleClickCell(1, 2);
    EXPECT_EQ(CellText(0, 1), "Move Up    - D");
    Press(Qt::Key_Q);
    EXPECT_EQ(Form1->Settings().Keys[1][1], 68);
    EXPECT_EQ(Form1->Settings().Keys[2][2], 81);
    EXPECT_EQ(CellText(1, 2), "Move Down  - Q");
}

// With the hook refused the cell blinks until the dialog hides, and nothing is captured.
TEST_F(ControlsDialog, RefusedHookBlinksCapturesNothingAndHidingRestores)
{
    Start();
    Open();
    static int OtherHookCalls = 0;
    OtherHookCalls = 0;
    struct TOtherHook {
        THookHandle Handle = SetWindowsHookEx([](std::int32_t, std::uintptr_t, std::intptr_t) {
            ++OtherHookCalls;
            return std::int32_t{0};
        });
        ~TOtherHook() { UnhookWindowsHookEx(Handle); }
    } Other;
    ASSERT_NE(Other.Handle, 0);
    DoubleClickCell(1, 6);
    EXPECT_TRUE(ControlsForm->Timer1->Enabled());
    Press(Qt::Key_Q);
    EXPECT_EQ(Form1->Settings().Keys[2][6], 17);
    EXPECT_TRUE(ControlsForm->Timer1->Enabled());
    ControlsForm->hide();
    EXPECT_FALSE(ControlsForm->Timer1->Enabled());
    EXPECT_EQ(CellText(1, 6), "Erase      - Ctrl");
    EXPECT_TRUE(UnhookWindowsHookEx(Other.Handle)) << "the failed capture left the other hook in place";
    EXPECT_GT(OtherHookCalls, 0);
}

}  // namespace
