#pragma once
// The real game in a real X window: a private Xvfb display, the frostvel binary started on it
// with its settings in a folder of its own, key presses and window sizes from xdotool, and
// pictures of the screen.

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Runs a command to its end; its standard output, trimmed. Fails the test when it cannot run.
QString Run(const QString& Program, const QStringList& Arguments, const QProcessEnvironment& Environment);

class TVirtualDisplay {
public:
    // Screen: width x height x depth of its one screen.
    explicit TVirtualDisplay(const QString& Screen = QStringLiteral("1920x1080x24"));
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    // A client has had its answer from the display.
    bool Ready() const { return FReady; }
    QString Name() const { return QStringLiteral(":%1").arg(FNumber); }
    QProcessEnvironment Environment() const;

private:
    // One server started and asked; empty when it answers, else what went wrong.
    QString Start(const QString& Screen);

    int FNumber = 0;
    bool FReady = false;
    QProcess FServer;
};

// Openbox on the display, with a configuration folder of its own, until the end of the scope.
class TWindowManager {
public:
    explicit TWindowManager(const TVirtualDisplay& Display);
    ~TWindowManager();
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    bool Installed() const;
    bool Ready() const { return FReady; }
    // Openbox keeps its messages in its cache folder.
    QString Log() const;

private:
    const TVirtualDisplay& FDisplay;
    QTemporaryDir FHome;
    QProcess FProcess;
    bool FReady = false;
};

// The picture area of the game's client area within a picture of its window.
struct TPicture {
    QImage Shot;    // the whole window, menu bar included
    int ScreenX = 0; // the client area's top-left pixel on the screen
    int ScreenY = 0;
    int Left = 0;   // position of the client area's top-left pixel in Shot
    int Top = 0;
    int Width = 0;  // the client area
    int Height = 0;
    int MenuHeight = 0; // the menu bar above the client area
    QRgb At(int X, int Y) const { return Shot.pixel(Left + X, Top + Y) & 0xFFFFFF; }
};

struct TLaunch;

class TGameProcess {
public:
    // Starts the game with the given settings file text (none when empty).
    TGameProcess(const TVirtualDisplay& Display, const QString& SettingsText = QString());
    TGameProcess(const TVirtualDisplay& Display, const TLaunch& Launch);
    ~TGameProcess();
    TGameProcess(const TGameProcess&) = delete;
    TGameProcess& operator=(const TGameProcess&) = delete;

    bool Started() const { return !FWindow.isEmpty(); }
    QString Window() const { return FWindow; }
    QString SettingsPath() const;

    void Xdotool(const QStringList& Arguments);
    void KeyDown(const QString& Key) { Xdotool({QStringLiteral("keydown"), Key}); }
    void KeyUp(const QString& Key) { Xdotool({QStringLiteral("keyup"), Key}); }
    // Sets the client area (below the menu bar) to Width x Height, and waits until the window has it.
    void SetClientSize(int Width, int Height);
    // The client area on screen now.
    TPicture Grab(const QString& SaveAs = QString());
    // Grabs the screen until Holds is true of a picture or Milliseconds have passed; the last
    // picture taken goes to Last. Nothing here sleeps for a fixed time: each grab is the wait.
    bool WaitFor(const std::function<bool(const TPicture&)>& Holds, int Milliseconds, TPicture* Last = nullptr);
    // Holds Keys down (pressed in order) until Holds is true of the picture, then releases them
    // (in reverse order); false when the deadline passed first.
    bool HoldUntil(const QStringList& Keys, const std::function<bool(const TPicture&)>& Holds,
                   int Milliseconds = 20000);
    bool Running() const { return FProcess.state() == QProcess::Running; }
    // Waits for the game to end by itself; whether it did within Milliseconds.
    bool WaitForExit(int Milliseconds) { return FProcess.waitForFinished(Milliseconds); }
    void Close();

private:
    const TVirtualDisplay& FDisplay;
    QTemporaryDir FConfig;
    QProcess FProcess;
    QString FWindow;
    int FMenuHeight = 0;
};

// Colours of the picture.
constexpr QRgb Red = 0xFF0000;
constexpr QRgb Lime = 0x00FF00;
constexpr QRgb Black = 0x000000;
constexpr QRgb White = 0xFFFFFF;
constexpr QRgb Yellow = 0xFFFF00;

// Polls Condition every 50 milliseconds until it holds or Milliseconds have passed; whether it
// held.
bool WaitFor(const std::function<bool()>& Condition, int Milliseconds);

// Ends a process that the test started: asks it to stop, and kills it after five seconds.
void Stop(QProcess& Process);

// How to start the game where the plain way does not fit: as another user, without parts of the
// environment, with its settings elsewhere, its standard error kept.
struct TLaunch {
    QString SettingsText = {};        // written to SettingsPath() first, unless null
    QStringList Wrapper = {};         // a program and its arguments that start the game (setpriv, say)
    QString Program = {};             // the game's binary; empty: the one built here
    QString ConfigHome = {};          // XDG_CONFIG_HOME; empty: a temporary folder of the process's own
    QStringList Unset = {};           // variables taken out of the game's environment
    QString WorkingDirectory = {};
    QString StandardErrorFile = {};   // where the game's standard error goes; empty: the test's own
    QStringList Arguments = {};       // the game's command line
    QString DataHome = {};            // XDG_DATA_HOME (kept matches); empty: the configuration folder
};
