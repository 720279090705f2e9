#include "desktop/input/GameControllers.h"

#include <SDL.h>
#include <dlfcn.h>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/platform/KeyState.h"
#include "desktop/input/KeyboardInput.h"
#include "core/settings/PadCodes.h"
#include "desktop/input/DeviceWatch.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// SDL is loaded when the controllers are set up, after the first frame: linked, it and the
// libraries it pulls in would be loaded, and slow down, every start.
struct TSdl {
    decltype(&SDL_GameControllerClose) GameControllerClose = nullptr;
    decltype(&SDL_GameControllerGetAxis) GameControllerGetAxis = nullptr;
    decltype(&SDL_GameControllerGetButton) GameControllerGetButton = nullptr;
    decltype(&SDL_GameControllerGetJoystick) GameControllerGetJoystick = nullptr;
    decltype(&SDL_GameControllerOpen) GameControllerOpen = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_JoystickInstanceID) JoystickInstanceID = nullptr;
    decltype(&SDL_PeepEvents) PeepEvents = nullptr;
    decltype(&SDL_PumpEvents) PumpEvents = nullptr;
    decltype(&SDL_Quit) Quit = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_SetHintWithPriority) SetHintWithPriority = nullptr;
};

TSdl Sdl;

// Fills Sdl from the shared library; false (and nothing usable) when it is missing or lacks one.
bool LoadSdl(const char*& Error)
{
    void* Library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr) {
        Error = dlerror();
        return false;
    }
    bool Complete = true;
    const auto Load = [&](auto& Function, const char* Name) {
        using TFunction = std::remove_reference_t<decltype(Function)>;
        Function = reinterpret_cast<TFunction>(dlsym(Library, Name));
        Complete = Complete && Function != nullptr;
    };
    Load(Sdl.GameControllerClose, "SDL_GameControllerClose");
    Load(Sdl.GameControllerGetAxis, "SDL_GameControllerGetAxis");
    Load(Sdl.GameControllerGetButton, "SDL_GameControllerGetButton");
    Load(Sdl.GameControllerGetJoystick, "SDL_GameControllerGetJoystick");
    Load(Sdl.GameControllerOpen, "SDL_GameControllerOpen");
    Load(Sdl.GetError, "SDL_GetError");
    Load(Sdl.InitSubSystem, "SDL_InitSubSystem");
    Load(Sdl.JoystickInstanceID, "SDL_JoystickInstanceID");
    Load(Sdl.PeepEvents, "SDL_PeepEvents");
    Load(Sdl.PumpEvents, "SDL_PumpEvents");
    Load(Sdl.Quit, "SDL_Quit");
    Load(Sdl.QuitSubSystem, "SDL_QuitSubSystem");
    Load(Sdl.SetHint, "SDL_SetHint");
    Load(Sdl.SetHintWithPriority, "SDL_SetHintWithPriority");
    if (!Complete)
        Error = "libSDL2-2.0.so.0 lacks a function";
    return Complete;
}

// A stick resting a little off centre must not move the cursor: a direction is held only past a
// third of the stick's travel.
constexpr int StickDeadZone = 32767 / 3;
// With a controller connected SDL is read often, and also right before every read of the key
// table; with none, only when the system says that a device came or went.
constexpr int ConnectedInterval = 4;   // milliseconds
// Without a udev daemon SDL scans the device folder itself, at most this often unless it could
// watch the folder; a look once that much later finds what the first look was too early for.
constexpr int FolderScanInterval = 3100;
// Where no change of devices can be watched at all.
constexpr int PollInterval = 3000;

using TInputs = std::uint8_t;   // one bit per TPadInput

constexpr TInputs Bit(TPadInput Input)
{
    return static_cast<TInputs>(1u << static_cast<unsigned>(Input));
}

constexpr TInputs Bit(int Input)
{
    return Bit(static_cast<TPadInput>(Input));
}

std::optional<TPadInput> InputOfButton(int Button)
{
    switch (Button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return TPadInput::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return TPadInput::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return TPadInput::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return TPadInput::Right;
    case SDL_CONTROLLER_BUTTON_A: return TPadInput::A;
    case SDL_CONTROLLER_BUTTON_B: return TPadInput::B;
    case SDL_CONTROLLER_BUTTON_X: return TPadInput::X;
    case SDL_CONTROLLER_BUTTON_Y: return TPadInput::Y;
    default: return std::nullopt;
    }
}

// Stick with the two directions of one axis of the left stick set from its Value.
TInputs WithStickAxis(TInputs Stick, int Axis, int Value)
{
    TInputs Negative = 0;
    TInputs Positive = 0;
    if (Axis == SDL_CONTROLLER_AXIS_LEFTX) {
        Negative = Bit(TPadInput::Left);
        Positive = Bit(TPadInput::Right);
    } else if (Axis == SDL_CONTROLLER_AXIS_LEFTY) {
        // SDL's y grows downwards.
        Negative = Bit(TPadInput::Up);
        Positive = Bit(TPadInput::Down);
    } else {
        return Stick;
    }
    Stick = static_cast<TInputs>(Stick & ~(Negative | Positive));
    if (Value < -StickDeadZone)
        Stick |= Negative;
    if (Value > StickDeadZone)
        Stick |= Positive;
    return Stick;
}

struct TController {
    SDL_GameController* Handle = nullptr;
    SDL_JoystickID Id = -1;
    int Pad = 0;            // 1 or 2; 0 while both places are taken
    TInputs Buttons = 0;    // held on the d-pad and the face buttons
    TInputs Stick = 0;      // held on the left stick

    TInputs Held() const { return Buttons | Stick; }
};

// The pad's inputs as the controller holds them; nothing for a controller without a place.
void WriteHeld(const TController& Controller)
{
    if (Controller.Pad == 0)
        return;
    for (int Input = 0; Input < PadInputCount; ++Input)
        SetKeyDown(PadCode(Controller.Pad, static_cast<TPadInput>(Input)),
                   (Controller.Held() & Bit(Input)) != 0);
}

void ReleasePad(int Pad)
{
    for (int Input = 0; Input < PadInputCount; ++Input) {
        const std::uint16_t Code = PadCode(Pad, static_cast<TPadInput>(Input));
        SetKeyDown(Code, false);
        ForgetKeyPress(Code);
    }
}

class TGameControllers final : public QObject {
public:
    TGameControllers(QObject* Parent, bool UseUdev);
    ~TGameControllers() override;
    TGameControllers(const TGameControllers&) = delete;
    TGameControllers& operator=(const TGameControllers&) = delete;

    void Pump();
    bool AnyConnected() const { return !Controllers.empty(); }

private:
    void Handle(const SDL_Event& Event);
    void Open(int DeviceIndex);
    void Close(SDL_JoystickID Id);
    void Change(TController& Controller, TInputs Buttons, TInputs Stick);
    TController* Find(SDL_JoystickID Id);
    int FreePad() const;

    QTimer Timer;                           // runs only while a controller is connected
    QTimer LookAgain;
    TDeviceWatch Watch;
    std::vector<TController> Controllers;   // in the order they were connected
};

TGameControllers::TGameControllers(QObject* Parent, bool UseUdev)
    : QObject(Parent), Watch(UseUdev, QStringLiteral("/dev/input"), PollInterval, this)
{
    Timer.setTimerType(Qt::PreciseTimer);
    Timer.setInterval(ConnectedInterval);
    connect(&Timer, &QTimer::timeout, this, [this] { Pump(); });
    LookAgain.setSingleShot(true);
    LookAgain.setInterval(FolderScanInterval);
    connect(&LookAgain, &QTimer::timeout, this, [this] { Pump(); });
    connect(&Watch, &TDeviceWatch::Changed, this, [this] {
        Pump();
        if (Watch.Method() == TDeviceWatch::TMethod::Folder)
            LookAgain.start();
    });
    // The controllers plugged in at start are there before the first tick.
    Pump();
}

TGameControllers::~TGameControllers()
{
    SetKeyStateRefresh(nullptr);
    for (const TController& Controller : Controllers) {
        if (Controller.Pad != 0)
            ReleasePad(Controller.Pad);
        Sdl.GameControllerClose(Controller.Handle);
    }
    Sdl.QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    Sdl.Quit();
}

void TGameControllers::Pump()
{
    Sdl.PumpEvents();
    std::array<SDL_Event, 32> Events;
    int Count = 0;
    while ((Count = Sdl.PeepEvents(Events.data(), static_cast<int>(Events.size()), SDL_GETEVENT,
                                   SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
        for (int I = 0; I < Count; ++I)
            Handle(Events[static_cast<std::size_t>(I)]);
    // Losing the focus releases every key of the table; a button still held is held again.
    for (const TController& Controller : Controllers)
        WriteHeld(Controller);
    if (Controllers.empty())
        Timer.stop();
    else if (!Timer.isActive())
        Timer.start();
}

void TGameControllers::Handle(const SDL_Event& Event)
{
    switch (Event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        Open(Event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        Close(Event.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (TController* Controller = Find(Event.cbutton.which))
            if (const std::optional<TPadInput> Input = InputOfButton(Event.cbutton.button)) {
                const TInputs Buttons = Event.cbutton.state == SDL_PRESSED
                                            ? Controller->Buttons | Bit(*Input)
                                            : Controller->Buttons & ~Bit(*Input);
                Change(*Controller, static_cast<TInputs>(Buttons), Controller->Stick);
            }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (TController* Controller = Find(Event.caxis.which))
            Change(*Controller, Controller->Buttons,
                   WithStickAxis(Controller->Stick, Event.caxis.axis, Event.caxis.value));
        break;
    default:
        break;
    }
}

void TGameControllers::Open(int DeviceIndex)
{
    SDL_GameController* Handle = Sdl.GameControllerOpen(DeviceIndex);
    if (Handle == nullptr)
        return;
    const SDL_JoystickID Id = Sdl.JoystickInstanceID(Sdl.GameControllerGetJoystick(Handle));
    if (Find(Id) != nullptr) {
        // Announced again (a new mapping, say): SDL counts the opens, so give back this one.
        Sdl.GameControllerClose(Handle);
        return;
    }
    TController Controller{Handle, Id, FreePad()};
    // What is held while it is plugged in counts as held, but is no press.
    for (int Button = 0; Button < SDL_CONTROLLER_BUTTON_MAX; ++Button)
        if (const std::optional<TPadInput> Input = InputOfButton(Button))
            if (Sdl.GameControllerGetButton(Handle, static_cast<SDL_GameControllerButton>(Button)) != 0)
                Controller.Buttons |= Bit(*Input);
    for (const SDL_GameControllerAxis Axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY})
        Controller.Stick = WithStickAxis(Controller.Stick, Axis, Sdl.GameControllerGetAxis(Handle, Axis));
    Controllers.push_back(Controller);
    WriteHeld(Controller);
}

void TGameControllers::Close(SDL_JoystickID Id)
{
    const auto Gone = std::find_if(Controllers.begin(), Controllers.end(),
                                   [Id](const TController& Controller) { return Controller.Id == Id; });
    if (Gone == Controllers.end())
        return;
    const int Pad = Gone->Pad;
    if (Pad != 0)
        ReleasePad(Pad);
    Sdl.GameControllerClose(Gone->Handle);
    Controllers.erase(Gone);
    if (Pad == 0)
        return;
    // The freed place goes to the controller that has waited longest.
    const auto Waiting = std::find_if(Controllers.begin(), Controllers.end(),
                                      [](const TController& Controller) { return Controller.Pad == 0; });
    if (Waiting != Controllers.end()) {
        Waiting->Pad = Pad;
        WriteHeld(*Waiting);
    }
}

void TGameControllers::Change(TController& Controller, TInputs Buttons, TInputs Stick)
{
    const TInputs Before = Controller.Held();
    Controller.Buttons = Buttons;
    Controller.Stick = Stick;
    if (Controller.Pad == 0)
        return;
    const TInputs After = Controller.Held();
    for (int Input = 0; Input < PadInputCount; ++Input) {
        const bool Was = (Before & Bit(Input)) != 0;
        const bool Is = (After & Bit(Input)) != 0;
        const std::uint16_t Code = PadCode(Controller.Pad, static_cast<TPadInput>(Input));
        if (Is && !Was) {
            SetKeyDown(Code, true);
            MarkKeyPress(Code);
            HookKeyPress(Code);
        } else if (Was && !Is) {
            SetKeyDown(Code, false);
        }
    }
}

TController* TGameControllers::Find(SDL_JoystickID Id)
{
    for (TController& Controller : Controllers)
        if (Controller.Id == Id)
            return &Controller;
    return nullptr;
}

int TGameControllers::FreePad() const
{
    for (int Pad = 1; Pad <= PadCount; ++Pad)
        if (std::none_of(Controllers.begin(), Controllers.end(),
                         [Pad](const TController& Controller) { return Controller.Pad == Pad; }))
            return Pad;
    return 0;
}

QPointer<TGameControllers> Instance;

bool UdevRunning()
{
    // What libudev itself asks: the daemon's control socket.
    return access("/run/udev/control", F_OK) == 0;
}

// SDL reads a file of controller mappings named in the environment while it starts, and blocks
// on one that never ends (a FIFO, a device): only a plain file is read.
void SkipUnreadableMappings()
{
    const QByteArray Path = qgetenv(SDL_HINT_GAMECONTROLLERCONFIG_FILE);
    if (Path.isEmpty())
        return;
    struct stat Info {};
    if (stat(Path.constData(), &Info) == 0 && !S_ISREG(Info.st_mode)) {
        std::fprintf(stderr, "frostvel: %s is not a plain file; its controller mappings are not read\n",
                     Path.constData());
        Sdl.SetHintWithPriority(SDL_HINT_GAMECONTROLLERCONFIG_FILE, "", SDL_HINT_OVERRIDE);
    }
}

void PumpBeforeRead()
{
    // Costs nothing while no controller is connected; the timer looks for new ones.
    if (Instance && Instance->AnyConnected())
        Instance->Pump();
}

} // namespace

void InstallGameControllers()
{
    static bool Tried = false;
    QCoreApplication* App = QCoreApplication::instance();
    if (Tried || App == nullptr)
        return;
    Tried = true;
    const char* Missing = nullptr;
    if (!LoadSdl(Missing)) {
        std::fprintf(stderr, "frostvel: game controllers are off, the keyboard still plays: %s\n", Missing);
        return;
    }
    // Ctrl+C and SIGTERM stay with Qt and the system.
    Sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL has no window of ours that could have the focus.
    Sdl.SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A is the bottom button on every controller, whatever its maker prints on it.
    Sdl.SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    SkipUnreadableMappings();
    // Without a udev daemon nothing announces devices: SDL scans the device folder itself.
    const bool UseUdev = UdevRunning();
    if (!UseUdev) {
        for (const char* Variable : {"SDL_JOYSTICK_DISABLE_UDEV", "SDL_HIDAPI_JOYSTICK_DISABLE_UDEV"})
            if (!qEnvironmentVariableIsSet(Variable))
                qputenv(Variable, "1");
    }
    if (Sdl.InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "frostvel: game controllers are off, the keyboard still plays: %s\n",
                     Sdl.GetError());
        Sdl.Quit();
        return;
    }
    Instance = new TGameControllers(App, UseUdev);
    SetKeyStateRefresh(PumpBeforeRead);
}

void PumpGameControllers()
{
    if (Instance)
        Instance->Pump();
}
