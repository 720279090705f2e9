#pragma once
// The game's four windows, kept for the whole run: the main window at once, the dialogs when
// they are first opened.

#include <functional>

class TGameWindows {
public:
    // Form1, which starts the first match; Form2, OptionsForm and ControlsForm are built on
    // first use. Then AfterCreate, when one is set.
    TGameWindows();
    // Hides the shown dialogs first, so that their hide handlers run (the Options dialog saves
    // the settings), then frees the windows.
    ~TGameWindows();
    TGameWindows(const TGameWindows&) = delete;
    TGameWindows& operator=(const TGameWindows&) = delete;

    // Runs once the main window exists and before it is shown: where a build that watches the
    // game (the benchmarks' probe) attaches to it.
    static std::function<void()>& AfterCreate();
};
