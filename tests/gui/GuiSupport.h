#pragma once
// The game's windows for a test: created in the program's order with a settings file of the
// test's choosing, in a configuration folder of the test's own.

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "desktop/window/GameWindows.h"
#include "TestSupport.h"
#include "desktop/window/snowUnit.h"

// Hands the game window's match a source of numbers; reset() gives the match its own generator
// back. The source goes with the window: once the window is gone there is nothing to give back.
class TWindowRandom {
public:
    void Use(TRandomSource& Source)
    {
        if (Form1 != nullptr)
            Form1->Match.Random.UseSource(&Source);
    }
    void reset()
    {
        if (Form1 != nullptr)
            Form1->Match.Random.UseSource(nullptr);
    }
};

class TGameTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Creates the four windows and shows the main one; Settings, when given, is the settings
    // file's text beforehand. The game timer is stopped so that the test drives every tick.
    void StartGame(const QString& Settings = QString());
    // The same with these lines in the game's section of the settings file (none when empty).
    void Start(const std::string& Lines = {});
    QString SettingsPath() const;
    QString ReadSettingsFile() const;

    // Runs whole ticks with exactly these keys held.
    void Tick(int Count = 1);
    void Hold(std::initializer_list<std::uint16_t> Codes);
    void HoldAll(const std::vector<std::uint16_t>& Codes);
    void ReleaseKeys();

    // Changes the game's settings the way the dialogs do: a copy, edited and handed back.
    void ChangeSettings(const std::function<void(TSettings&)>& Change);

    // Shows a dialog the way a player opens it (Show) and waits until it has the keyboard.
    void ShowActive(QWidget* Dialog, const std::function<void()>& Show);

    // The client area as it shows now, in device pixels.
    QImage GrabView();

    TSnowScreen& Screen(int Player) { return *Form1->Screens[Player]; }

    QTemporaryDir Config;
    // Every match of a test after the first draws from this fixed sequence, never from the clock:
    // a new flake cannot land by chance on a cell that the test set up.
    TSeededRandom Seeded{20081207};
    TWindowRandom SeededGuard;
    std::unique_ptr<TGameWindows> Windows;
};
