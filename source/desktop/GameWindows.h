#pragma once
// The game's four windows, created in the program's order and kept for the whole run.

class TGameWindows {
public:
    // Form1 (which starts the first match), Form2, OptionsForm, ControlsForm.
    TGameWindows();
    // Hides the shown dialogs first, so that their hide handlers run (the Options dialog saves
    // the settings), then frees the windows.
    ~TGameWindows();
    TGameWindows(const TGameWindows&) = delete;
    TGameWindows& operator=(const TGameWindows&) = delete;
};
