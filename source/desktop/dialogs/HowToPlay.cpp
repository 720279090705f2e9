/*
 * Writes the How to Play help from the current settings and shows it in a window that leaves the
 * game usable. HowToPlayText builds the text only from the settings and command keys passed to it.
 * THowToPlay takes both from the main form, reading the keys from its menu actions. Refresh runs
 * at construction, when the form reports changed settings and at every show, so the help follows
 * the keys and rules in force.
 */
#include "desktop/dialogs/HowToPlay.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/dialogs/ControlsUnit.h"
#include "desktop/window/Forms.h"
#include "desktop/window/snowUnit.h"

namespace {

// The keys of an item as a menu shows them; a note when the players have taken all of them.
QString KeysOf(const QAction* Item)
{
    QStringList Names;
    if (Item != nullptr)
        for (const QKeySequence& Shortcut : Item->shortcuts())
            Names.append(Shortcut.toString(QKeySequence::NativeText));
    // An empty string means that no shortcut is left, or no item was given; CommandLine then puts
    // the note in its place.
    return Names.isEmpty() ? QString() : Names.join(QStringLiteral(" or "));
}

// Pads the name to 14 characters and the keys to 16, so that the columns line up in a fixed-pitch
// font. Longer text is not cut; it pushes the rest of its line to the right.
QString CommandLine(const QString& What, const QString& Keys, const QString& Where)
{
    const QString Key = Keys.isEmpty() ? QStringLiteral("(its keys are players' keys now)") : Keys;
    // All three texts go in with one arg call, so a percent sign and digit inside a key's name is
    // not taken for a marker.
    return QStringLiteral("  %1 %2  %3\n").arg(What.leftJustified(14), Key.leftJustified(16), Where);
}

} // namespace

QString HowToPlayText(const TSettings& Settings, const TGameCommandKeys& Commands)
{
    QString Text;
    Text += QStringLiteral(
        "Snow falls into both playfields, slides off slopes, settles and freezes to ice.\n"
        "Draw red lines to guide it out through the bottom of your playfield, and erase\n"
        "the lines that hold it up. Every flake that falls out of your playfield is a point:\n"
        "each time your points pass the elevation rate, your opponent's view moves one row\n"
        "down, so their snow climbs towards their top. Whoever's top row is blocked first\n"
        "loses; both in the same moment is a draw.\n");
    if (Settings.Setup.Rules.Sabotage)
        Text += QStringLiteral("Sabotage is on: your cursor draws and erases on whichever playfield it is over.\n");

    // In the order of the action numbers in the key table, which start at 1: action 5 is Draw and
    // is read here at index 4.
    static const char* const Actions[] = {"Move up", "Move down", "Move left", "Move right", "Draw", "Erase"};
    Text += QStringLiteral("\nKeys                Player 1 (left)     Player 2 (right)\n");
    for (int Action = 1; Action <= 6; ++Action)
        Text += QStringLiteral("  %1%2%3\n")
                    .arg(QString::fromLatin1(Actions[Action - 1]).leftJustified(18),
                         KeyName(Settings.Keys[1][static_cast<std::size_t>(Action)]).leftJustified(20),
                         KeyName(Settings.Keys[2][static_cast<std::size_t>(Action)]));
    Text += QStringLiteral("A cursor moves 3 cells a step, 1 while draw or erase is held. Options >\n"
                           "Customize Controls changes the keys.\n");

    Text += QStringLiteral(
        "\nControllers: the first one plugged in plays player 1, the second player 2. The\n"
        "d-pad or the left stick moves, A draws, B erases, X and Y draw and erase as well.\n"
        "An input given to a key in Customize Controls does only that.\n");

    // The points 12 and 35 are fixed samples; only the rate is real. Each arg call fills the
    // lowest marker left, so 12 goes to %1, the rate to both %2 and 35 to %3. With a rate of 50
    // the line reads 12/50   2 : 1   35/50.
    Text += QStringLiteral(
        "\nThe score, at the right of the menu bar (View > Show Score), reads for example\n"
        "  %1/%2   2 : 1   %3/%2\n"
        "player 1's points towards moving player 2's view, the matches won since the game\n"
        "was started (player 1, then player 2; a draw counts for nobody), and player 2's\n"
        "points towards moving player 1's view.\n")
                .arg(12)
                .arg(Settings.Setup.Rules.ElevationRate)
                .arg(35);

    Text += QStringLiteral("\nThe game's keys\n");
    Text += CommandLine(QStringLiteral("Pause"), Commands.Pause, QStringLiteral("File > Pause"));
    Text += CommandLine(QStringLiteral("New game"), Commands.NewGame, QStringLiteral("File > New Game; after a result also Enter or Space"));
    Text += CommandLine(QStringLiteral("Full screen"), Commands.FullScreen, QStringLiteral("View > Full Screen"));
    Text += CommandLine(QStringLiteral("Menu"), Commands.Menu, QStringLiteral("opens File"));
    Text += CommandLine(QStringLiteral("This help"), Commands.Help, QStringLiteral("Help > How to Play"));
    Text += QStringLiteral("A key that a player has plays, and is no command while it is.\n");
    return Text;
}

// The form is both the parent and the source of the settings, kept by reference, so it must
// outlive this window.
THowToPlay::THowToPlay(TForm1& Form) : QDialog(&Form), FForm(Form)
{
    setWindowTitle(QStringLiteral("How to Play"));
    setModal(false);
    Text = new QPlainTextEdit(this);
    Text->setReadOnly(true);
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The text is laid out in columns with spaces, which line up only in a fixed-pitch font and
    // without wrapping.
    Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(Text);
    Layout->addWidget(Buttons);
    connect(&Form, &TForm1::SettingsChanged, this, [this] { Refresh(); });
    Refresh();
}

void THowToPlay::Refresh()
{
    // The values go in by position, so their order must match the members of TGameCommandKeys.
    const TGameCommandKeys Commands{KeysOf(FForm.Pause1), KeysOf(FForm.NewGame1), KeysOf(FForm.FullScreen1),
                                    KeysOf(FForm.OpenMenu1), KeysOf(FForm.HowToPlay1)};
    const QString Wanted = HowToPlayText(FForm.Settings(), Commands);
    // Setting the text again would put the reader back at the start, so unchanged text is left
    // alone.
    if (Text->toPlainText() != Wanted)
        Text->setPlainText(Wanted);
}

void THowToPlay::showEvent(QShowEvent* Event)
{
    // The text must be current before it is measured below.
    Refresh();
    // Wide and tall enough for the whole text where the screen allows; else it scrolls.
    const QFontMetrics Metrics(Text->font());
    const QStringList Lines = Text->toPlainText().split(QLatin1Char('\n'));
    int Widest = 0;
    for (const QString& Line : Lines)
        Widest = std::max(Widest, Metrics.horizontalAdvance(Line));
    // The extra 60 and 90 pixels leave room around the text for the margins and the button. A
    // widest line of 600 and 50 lines of 16 give 660 by 890.
    resize(Widest + 60, Metrics.lineSpacing() * static_cast<int>(Lines.size()) + 90);
    CentreOnScreen(this);
    QDialog::showEvent(Event);
}
