#pragma once
// Small helpers for the game's windows: fonts, fixed layouts, the standard error box.

#include <QFont>
#include <QMargins>
#include <QString>
#include <functional>

class QWidget;
class QPushButton;

// The named face at a pixel height (Windows' negative font height), or a face of the same kind
// at that height where the named one is not installed.
QFont GameFont(const QString& Family, int PixelHeight, bool FixedPitch = false);

// Places a child at (Left, Top) with the given size.
void Place(QWidget* Control, int Left, int Top, int Width, int Height);

// Moves a top-level window to the centre of the screen it is on; one larger than the screen
// is first made as small as fits it (as far as its minimum size allows). A window that cannot
// be centred keeps its top-left corner on the screen, and a screen of no sensible size moves
// nothing.
void CentreOnScreen(QWidget* Window);
// The same for a window whose frame has these margins: the frame is centred, and the client
// area is placed inside it, so the place does not hang on how the window system reads a move.
void CentreOnScreen(QWidget* Window, const QMargins& Frame);
// Fits a top-level window into the work area of the screen it is on: one larger is first made
// as small as fits it (as far as its minimum size allows), then the window is moved the least
// that brings it inside; one that fits stays where it is. A window larger than the screen even
// so keeps its top-left corner on it, and a screen of no sensible size moves nothing.
void KeepOnScreen(QWidget* Window);
// The margins of a top-level window's frame as far as the window system has told them; none
// before a window manager has framed the window for the first time.
QMargins FrameMargins(const QWidget* Window);

// The toolkit's standard OK button: caption "OK" with a check-mark glyph.
QPushButton* MakeOkButton(QWidget* Parent);

// Runs an event handler; an exception escaping it is shown in the standard error box
// (the application's title, the message with a full stop appended), as the toolkit does; a
// settings file's refusal says why below it.
void RunHandler(const std::function<void()>& Handler);
// The box shows its texts as plain text, and fits the screen.
void ShowException(const QString& Message, const QString& Reason = QString());
