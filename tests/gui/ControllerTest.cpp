// Game controllers on the real windows: SDL's virtual joysticks of the game-controller kind are
// real SDL devices without hardware, plugged in and pulled out by the tests.
#include <SDL.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/dialogs/ControlsUnit.h"
#include "GuiSupport.h"
#include "desktop/dialogs/OptionsUnit.h"
#include "desktop/input/GameControllers.h"
#include "core/platform/Random.h"
#include "desktop/window/Timer.h"

namespace {

using TButtons = std::vector<SDL_GameControllerButton>;

constexpr SDL_GameControllerButton Up = SDL_CONTROLLER_BUTTON_DPAD_UP, Down = SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                   Left = SDL_CONTROLLER_BUTTON_DPAD_LEFT, Right = SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                                   A = SDL_CONTROLLER_BUTTON_A, B = SDL_CONTROLLER_BUTTON_B,
                                   X = SDL_CONTROLLER_BUTTON_X, Y = SDL_CONTROLLER_BUTTON_Y;

constexpr std::uint16_t P1Up = 68, P1Down = 67, P1Left = 88, P1Right = 86, P1Draw = 65, P1Erase = 90;
constexpr std::uint16_t P2Up = 38, P2Down = 40, P2Right = 39, P2Draw = 16, P2Erase = 17;

// The left stick a third of the way out, where a direction begins to count.
constexpr int Inside = 10922, Past = 10923;

struct TStick {
    int X = 0;
    int Y = 0;
};

// A controller plugged in for the lifetime of the object, unless pulled out before.
class TVirtualPad {
public:
    TVirtualPad()
    {
        SDL_VirtualJoystickDesc Desc{};
        Desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        Desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        Desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        Desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        Desc.name = "Virtual pad";
        const int Index = SDL_JoystickAttachVirtualEx(&Desc);
        if (Index < 0) {
            ADD_FAILURE() << "no virtual controller: " << SDL_GetError();
            return;
        }
        Joystick = SDL_JoystickOpen(Index);
        EXPECT_NE(Joystick, nullptr) << SDL_GetError();
        Id = SDL_JoystickInstanceID(Joystick);
        PumpGameControllers();
    }
    ~TVirtualPad() { PullOut(); }
    TVirtualPad(const TVirtualPad&) = delete;
    TVirtualPad& operator=(const TVirtualPad&) = delete;

    // Exactly these buttons down and the stick there, as SDL sees it from its next reading.
    void Hold(const TButtons& Buttons, TStick Stick = {})
    {
        if (Joystick == nullptr)
            return;
        for (int Button = 0; Button < SDL_CONTROLLER_BUTTON_MAX; ++Button) {
            const bool Pressed = std::find(Buttons.begin(), Buttons.end(), Button) != Buttons.end();
            SDL_JoystickSetVirtualButton(Joystick, Button, Pressed ? SDL_PRESSED : SDL_RELEASED);
        }
        SDL_JoystickSetVirtualAxis(Joystick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(Stick.X));
        SDL_JoystickSetVirtualAxis(Joystick, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(Stick.Y));
    }

    void PullOut()
    {
        if (Joystick == nullptr)
            return;
        SDL_JoystickClose(Joystick);
        Joystick = nullptr;
        for (int Index = 0; Index < SDL_NumJoysticks(); ++Index)
            if (SDL_JoystickGetDeviceInstanceID(Index) == Id) {
                SDL_JoystickDetachVirtual(Index);
                break;
            }
        PumpGameControllers();
    }

private:
    SDL_Joystick* Joystick = nullptr;
    SDL_JoystickID Id = -1;
};

class Controllers : public TGameTest {
protected:
    void SetUp() override { Start("NumSurfaces=0\n"); }
    void TearDown() override
    {
        Pads.clear();
        TGameTest::TearDown();
    }

    TVirtualPad& PlugIn()
    {
        Pads.push_back(std::make_unique<TVirtualPad>());
        return *Pads.back();
    }

    void NewMatch()
    {
        Form1->NewGame1Click();
        Form1->Timer1->SetEnabled(false);
        Form1->MoveSkip = {};
    }

    // Ticks with Buttons and Stick held on Pad until Done, at most Limit ticks; then lets go.
    bool TickUntil(TVirtualPad& Pad, const TButtons& Buttons, TStick Stick, const std::function<bool()>& Done,
                   int Limit = 400)
    {
        bool Reached = false;
        for (int T = 0; T < Limit && !Reached; ++T) {
            Pad.Hold(Buttons, Stick);
            Tick();
            Reached = Done();
        }
        Pad.Hold({});
        return Reached;
    }

    static int Lines(const TSnowScreen& S)
    {
        int Count = 0;
        for (int Column = 0; Column < TSnowScreen::GridWidth; ++Column)
            for (int Row = 0; Row < TSnowScreen::GridHeight; ++Row)
                Count += S.Pixels[Column][Row] == TPixelType::surface ? 1 : 0;
        return Count;
    }

    // Both cursors, what their players hold and the lines on both playfields.
    std::string Snapshot()
    {
        std::string Text;
        for (int P = 1; P <= 2; ++P) {
            const TSnowScreen& S = Screen(P);
            Text += "P" + std::to_string(P) + " (" + std::to_string(S.CursorX) + "," + std::to_string(S.CursorY) +
                    ")" + (S.Drawing ? " draw" : "") + (S.Erasing ? " erase" : "") + " lines " +
                    std::to_string(Lines(S)) + "; ";
        }
        return Text;
    }

    std::vector<std::unique_ptr<TVirtualPad>> Pads;
};

// What both pads hold in one tick, and the keys that mean the same.
struct TTick {
    TButtons Pad1 = {};
    TStick Stick1 = {};
    TButtons Pad2 = {};
    TStick Stick2 = {};
    std::vector<std::uint16_t> Keys = {};
};

struct TSameAsKeysCase {
    const char* Name;
    std::vector<TTick> Ticks;
};

std::vector<TTick> Repeat(const TTick& Tick, int Count)
{
    return std::vector<TTick>(static_cast<std::size_t>(Count), Tick);
}

std::vector<TTick> Then(std::vector<TTick> First, const std::vector<TTick>& Second)
{
    First.insert(First.end(), Second.begin(), Second.end());
    return First;
}

} // namespace

// Each script runs once with the keys and once with two controllers; every tick must leave both
// cursors, both pens and the lines alike, the step cadence included.
TEST_F(Controllers, PadsStepDrawAndEraseExactlyAsTheKeysDo)
{
    TVirtualPad& Pad1 = PlugIn();
    TVirtualPad& Pad2 = PlugIn();
    const TTick Rest{};
    const TTick DpadUp{.Pad1 = {Up}, .Keys = {P1Up}};
    const TTick StickRight{.Stick1 = {Past, 0}, .Keys = {P1Right}};
    const std::vector<TSameAsKeysCase> Cases = {
        {"d-pad held: one step, one pause, then every tick", Repeat(DpadUp, 4)},
        {"a one-tick d-pad tap is one step", {DpadUp, Rest, Rest}},
        {"a new press after a still tick pauses again", {DpadUp, DpadUp, Rest, DpadUp, DpadUp}},
        {"d-pad down, left and right",
         Then(Then(Repeat({.Pad1 = {Down}, .Keys = {P1Down}}, 3), Repeat({.Pad1 = {Left}, .Keys = {P1Left}}, 3)),
              Repeat({.Pad1 = {Right}, .Keys = {P1Right}}, 3))},
        {"d-pad left and right together move right", {{.Pad1 = {Left, Right}, .Keys = {P1Left, P1Right}}}},
        {"stick just past the dead zone, each way",
         Then(Then(Repeat(StickRight, 3), Repeat({.Stick1 = {-Past, 0}, .Keys = {P1Left}}, 3)),
              Then(Repeat({.Stick1 = {0, -32768}, .Keys = {P1Up}}, 3), Repeat({.Stick1 = {0, Past}, .Keys = {P1Down}}, 3)))},
        {"stick just inside the dead zone moves nothing",
         Then(Repeat({.Stick1 = {Inside, -Inside}}, 3), Repeat({.Stick1 = {-Inside, Inside}}, 3))},
        {"stick to a corner moves both ways", Repeat({.Stick1 = {32767, 32767}, .Keys = {P1Right, P1Down}}, 3)},
        {"turning from the d-pad to the stick does not pause", {DpadUp, DpadUp, StickRight, StickRight}},
        {"A draws with fine steps", Repeat({.Pad1 = {A, Right}, .Keys = {P1Draw, P1Right}}, 4)},
        {"B erases what A drew", {{.Pad1 = {A}, .Keys = {P1Draw}}, Rest, {.Pad1 = {B}, .Keys = {P1Erase}}}},
        {"X draws and Y erases",
         Then(Repeat({.Pad1 = {X, Down}, .Keys = {P1Draw, P1Down}}, 3),
              {{.Pad1 = {Y, Up}, .Keys = {P1Erase, P1Up}}, {.Pad1 = {Y}, .Keys = {P1Erase}}})},
        {"pressing A while the stick is held does not pause",
         {StickRight, StickRight, {.Pad1 = {A}, .Stick1 = {Past, 0}, .Keys = {P1Draw, P1Right}}}},
        {"the second pad drives player 2",
         {{.Pad2 = {Up, A}, .Keys = {P2Up, P2Draw}}, {.Pad2 = {Up, A}, .Keys = {P2Up, P2Draw}},
          {.Pad2 = {B}, .Stick2 = {Past, Past}, .Keys = {P2Erase, P2Right, P2Down}},
          {.Pad2 = {Y}, .Keys = {P2Erase}}}},
        {"both pads at once",
         Repeat({.Pad1 = {Left, X}, .Pad2 = {Y}, .Stick2 = {0, -Past}, .Keys = {P1Left, P1Draw, P2Up, P2Erase}}, 3)},
    };
    for (const TSameAsKeysCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::vector<std::string> WithKeys, WithPads;
        for (const bool WithPad : {false, true}) {
            Seeded = TSeededRandom(7);   // the same flakes in both runs
            NewMatch();
            for (const TTick& T : Case.Ticks) {
                if (WithPad) {
                    Pad1.Hold(T.Pad1, T.Stick1);
                    Pad2.Hold(T.Pad2, T.Stick2);
                } else {
                    HoldAll(T.Keys);
                }
                Tick();
                (WithPad ? WithPads : WithKeys).push_back(Snapshot());
            }
            ReleaseKeys();
            Pad1.Hold({});
            Pad2.Hold({});
            PumpGameControllers();
        }
        EXPECT_EQ(WithPads, WithKeys);
    }
}

// SDL sees each press and release on readings of its own, all before the next tick.
TEST_F(Controllers, APressReleasedBeforeTheTickStillCountsOnce)
{
    TVirtualPad& Pad = PlugIn();
    const auto Tap = [&Pad](const TButtons& Buttons, int Times) {
        for (int I = 0; I < Times; ++I) {
            Pad.Hold(Buttons);
            PumpGameControllers();
            Pad.Hold({});
            PumpGameControllers();
        }
    };
    for (const int Times : {1, 2}) {
        SCOPED_TRACE(testing::Message() << Times << " taps");
        NewMatch();
        Tap({Up}, Times);
        Tick();
        EXPECT_EQ(Screen(1).CursorY, 47);
        Tick(3);
        EXPECT_EQ(Screen(1).CursorY, 47) << "one step only";
    }

    NewMatch();
    Tap({A}, 1);
    Tick();
    EXPECT_TRUE(Screen(1).Drawing);
    EXPECT_EQ(Screen(1).Pixels[80][50], TPixelType::surface);
    Tick();
    EXPECT_FALSE(Screen(1).Drawing);
}

TEST_F(Controllers, APadPulledOutHoldsNothingAndDrivesItsPlayerWhenBack)
{
    TVirtualPad& Pad = PlugIn();
    Pad.Hold({A, Right});
    Tick();
    ASSERT_TRUE(Screen(1).Drawing);
    // In a running match, pulling it out neither pauses the game nor opens a window.
    Form1->Timer1->SetEnabled(true);
    Pad.PullOut();
    EXPECT_TRUE(Form1->Timer1->Enabled());
    const QWidgetList TopLevel = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(TopLevel.begin(), TopLevel.end(), [](const QWidget* W) { return W->isVisible(); }), 1);
    Form1->Timer1->SetEnabled(false);
    Tick();
    EXPECT_FALSE(Screen(1).Drawing);
    EXPECT_EQ(Screen(1).DX, 0);
    const int X = Screen(1).CursorX;
    Tick(3);
    EXPECT_EQ(Screen(1).CursorX, X);

    TVirtualPad& Again = PlugIn();
    Again.Hold({B});
    Tick();
    EXPECT_TRUE(Screen(1).Erasing);
    EXPECT_FALSE(Screen(2).Erasing);
}

// Places follow the order of connection; a pad pulled out frees its place for the next one,
// and the others keep theirs.
TEST_F(Controllers, TheFirstTwoPadsConnectedArePlayers1And2)
{
    TVirtualPad& First = PlugIn();
    TVirtualPad& Second = PlugIn();
    TVirtualPad& Third = PlugIn();
    const auto Drawing = [this] { return std::pair{Screen(1).Drawing, Screen(2).Drawing}; };
    const auto Press = [this](TVirtualPad& Pad) {
        Pad.Hold({A});
        Tick();
        Pad.Hold({});
        PumpGameControllers();
    };
    Press(First);
    EXPECT_EQ(Drawing(), std::pair(true, false));
    Press(Second);
    EXPECT_EQ(Drawing(), std::pair(false, true));
    Press(Third);
    EXPECT_EQ(Drawing(), std::pair(false, false)) << "a third pad waits";

    First.PullOut();
    Press(Second);
    EXPECT_EQ(Drawing(), std::pair(false, true)) << "the second pad keeps its place";
    Press(Third);
    EXPECT_EQ(Drawing(), std::pair(true, false)) << "the waiting pad takes the free place";

    Third.PullOut();
    TVirtualPad& Fourth = PlugIn();
    Press(Fourth);
    EXPECT_EQ(Drawing(), std::pair(true, false));
}

TEST(KeyName, PadInputsByPadAndInput)
{
    const std::pair<std::uint16_t, QString> Cases[] = {
        {136, "Pad 1 Up"}, {137, "Pad 1 Down"}, {138, "Pad 1 Left"}, {139, "Pad 1 Right"},
        {140, "Pad 1 A"}, {141, "Pad 1 B"}, {142, "Pad 1 X"}, {143, "Pad 1 Y"},
        {151, "Pad 2 Up"}, {152, "Pad 2 Down"}, {153, "Pad 2 Left"}, {154, "Pad 2 Right"},
        {155, "Pad 2 A"}, {156, "Pad 2 B"}, {157, "Pad 2 X"}, {158, "Pad 2 Y"},
        // The neighbours, and a code whose low 8 bits are a pad's, are no pad's.
        {135, "F24"}, {144, "Num Lock"}, {150, "Key 150"}, {159, "Key 159"}, {256 + 140, "Key 140"},
    };
    for (const auto& [Code, Name] : Cases)
        EXPECT_EQ(KeyName(Code), Name) << "code " << Code;
}

class ControllerCapture : public Controllers {
protected:
    QString CellText(int Col, int Row) const { return ControlsForm->StringGrid1->item(Row, Col)->text(); }

    void OpenControls()
    {
        ShowActive(OptionsForm, [] { Form1->Options1Click(); });
        ShowActive(ControlsForm, [] { OptionsForm->ControlsButton->click(); });
        ControlsForm->StringGrid1->setFocus(Qt::OtherFocusReason);
    }

    void DoubleClickCell(int Col, int Row)
    {
        QTableWidget* Grid = ControlsForm->StringGrid1;
        const QPoint Centre = Grid->visualItemRect(Grid->item(Row, Col)).center();
        QTest::mouseDClick(ControlsForm->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           Grid->viewport()->mapTo(ControlsForm, Centre));
        ASSERT_TRUE(ControlsForm->Timer1->Enabled());
    }
};

// The capture waits for the pump that runs on its own, as it does while a player sits in the
// dialog; the game's timer is stopped in these tests.
TEST_F(ControllerCapture, APadInputCapturedIsStoredAndActsAsThatKeyAfterARestart)
{
    TVirtualPad& Pad1 = PlugIn();
    TVirtualPad& Pad2 = PlugIn();
    OpenControls();
    struct TCase {
        TVirtualPad* Pad;
        TButtons Buttons;
        TStick Stick;
        int Col, Row;
        std::uint16_t Code;
        const char* Text;
    };
    const TCase Cases[] = {
        {&Pad1, {Y}, {}, 0, 5, 143, "Draw       - Pad 1 Y"},
        {&Pad1, {}, {-32768, 0}, 0, 4, 138, "Move Right - Pad 1 Left"},
        {&Pad2, {Down}, {}, 1, 1, 152, "Move Up    - Pad 2 Down"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        DoubleClickCell(Case.Col, Case.Row);
        Case.Pad->Hold(Case.Buttons, Case.Stick);
        EXPECT_TRUE(QTest::qWaitFor([] { return !ControlsForm->Timer1->Enabled(); }));
        EXPECT_EQ(CellText(Case.Col, Case.Row), Case.Text);
        EXPECT_EQ(Form1->Settings().Keys[Case.Col + 1][Case.Row], Case.Code);
        Case.Pad->Hold({});
        PumpGameControllers();
    }
    ControlsForm->BitBtn1->click();
    OptionsForm->BitBtn1->click();
    const QString File = ReadSettingsFile();
    EXPECT_TRUE(File.contains("P1_DRAW=143\n")) << File.toStdString();
    EXPECT_TRUE(File.contains("P1_RIGHT=138\n")) << File.toStdString();
    EXPECT_TRUE(File.contains("P2_UP=152\n")) << File.toStdString();

    Windows.reset();
    StartGame();
    EXPECT_EQ(Form1->Settings().Keys[1][5], 143);
    EXPECT_EQ(CellText(0, 5), "Draw       - Pad 1 Y");
    EXPECT_EQ(CellText(1, 1), "Move Up    - Pad 2 Down");
    NewMatch();
    // Y draws now and no longer erases; the keyboard's A no longer draws.
    Pad1.Hold({Y});
    Tick();
    EXPECT_TRUE(Screen(1).Drawing);
    EXPECT_FALSE(Screen(1).Erasing);
    Pad1.Hold({});
    HoldAll({P1Draw});
    Tick();
    EXPECT_FALSE(Screen(1).Drawing);
    ReleaseKeys();
    // Pad 1's stick to the left moves player 1 right; pad 2's d-pad down moves player 2 up.
    Pad1.Hold({}, {-32768, 0});
    Pad2.Hold({Down});
    Tick();
    EXPECT_EQ(Screen(1).DX, 3);
    EXPECT_EQ(Screen(2).DY, -3);
}

TEST_F(ControllerCapture, APadPressWithoutACaptureChangesNothingInTheDialog)
{
    TVirtualPad& Pad = PlugIn();
    OpenControls();
    ControlsForm->StringGrid1->setCurrentCell(2, 0);
    QStringList Before;
    for (int Row = 0; Row < 7; ++Row)
        for (int Col = 0; Col < 2; ++Col)
            Before << CellText(Col, Row);
    const TPlayerKeys Keys = Form1->Settings().Keys;
    for (const TButtons& Buttons : {TButtons{A}, TButtons{Down}, TButtons{B, Right}}) {
        Pad.Hold(Buttons);
        PumpGameControllers();
        Pad.Hold({});
        PumpGameControllers();
    }
    QStringList After;
    for (int Row = 0; Row < 7; ++Row)
        for (int Col = 0; Col < 2; ++Col)
            After << CellText(Col, Row);
    EXPECT_EQ(After, Before);
    EXPECT_EQ(Form1->Settings().Keys, Keys);
    EXPECT_TRUE(ControlsForm->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), ControlsForm->StringGrid1);
    EXPECT_EQ(ControlsForm->StringGrid1->currentRow(), 2);
}

// Player 1 steers over to the right playfield with the stick and, with sabotage, draws a lid
// over it with A and the d-pad: player 2's snow piles up on it, none falls through, and
// player 2 loses. Player 2 meanwhile draws a line of its own with X.
TEST_F(Controllers, TwoPadsPlayAMatchToItsResult)
{
    TVirtualPad& Pad1 = PlugIn();
    TVirtualPad& Pad2 = PlugIn();
    Seeded = TSeededRandom(11);
    NewMatch();
    TSnowScreen& P1 = Screen(1);
    TSnowScreen& P2 = Screen(2);

    ASSERT_TRUE(TickUntil(Pad2, {}, {0, 32767}, [&] { return P2.CursorY >= 101; }));
    ASSERT_TRUE(TickUntil(Pad2, {X}, {32767, 0}, [&] { return P2.CursorX >= 250; }));
    EXPECT_EQ(Lines(P2), 10);

    ASSERT_TRUE(TickUntil(Pad1, {}, {32767, 0}, [&] { return P1.CursorX >= 161; }));
    ASSERT_TRUE(TickUntil(Pad1, {Up}, {}, [&] { return P1.CursorY <= 14; }));
    ASSERT_EQ(P1.CursorX, 161);
    ASSERT_EQ(P1.CursorY, 14);
    // Over and back, so that a cell a flake happened to pass through the first time is drawn.
    ASSERT_TRUE(TickUntil(Pad1, {A, Right}, {}, [&] { return P1.CursorX >= 318; }));
    ASSERT_TRUE(TickUntil(Pad1, {A, Left}, {}, [&] { return P1.CursorX <= 161; }));
    const int LidRow = P1.CursorY + P2.Elevation;
    for (int Column = 1; Column <= 158; ++Column)
        ASSERT_EQ(P2.Pixels[Column][LidRow], TPixelType::surface) << "column " << Column;

    int Ticks = 0;
    for (; Ticks < 20000 && !Form1->Label1->isVisible(); ++Ticks)
        Tick();
    ASSERT_TRUE(Form1->Label1->isVisible()) << "no result after " << Ticks << " ticks";
    EXPECT_EQ(Form1->Label1->text(), QStringLiteral("Player 1 wins"));
}
