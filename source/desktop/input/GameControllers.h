#pragma once
// Game controllers through SDL's game-controller subsystem, read on the GUI thread; SDL opens
// no window and no video.
//
// Every controller that is plugged in, at start or later, is opened. The first two, in the order
// they were connected, are pads 1 and 2: their inputs are written into the key-state table under
// the pad codes (PadCodes.h), each press marked so that the next read sees it even when it was
// already released, and handed to an installed keyboard hook like a key press. A controller
// that is pulled out releases its inputs at once and frees its place for the next one.

// Starts SDL's game-controller subsystem and the reading of controllers; once, after the
// QApplication exists. When SDL cannot start, says so once on standard error, and the game goes
// on with the keyboard alone. Later calls, and calls without an application, do nothing.
void InstallGameControllers();

// Reads what SDL has seen since the last reading: controllers plugged in and pulled out, presses
// and releases. Runs by itself every few milliseconds while a controller is connected (and
// before every read of the key-state table), and while none is, only when the system reports a
// device plugged in or pulled out.
void PumpGameControllers();
