/*
 * Turns the program's arguments into one TCommandLine: either what to play, or an exit code with a
 * text to show. A table of the game's options feeds Qt's parser, and once parsing succeeds the
 * Store function of each option that was given writes into the shared result, in table order and
 * not in the order typed. A Store that ends the program replaces the whole result with Play false,
 * which stops the walk. Errors come back as exit code 2 with a message, so nothing here prints or
 * exits.
 */
#include "desktop/window/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <vector>

#include "core/net/GameCode.h"
#include "core/net/NetAddress.h"

#ifndef FROSTVEL_VERSION
// The version is joined to its neighbouring string literals at compile time, so a definition from
// the build must be a quoted string too.
#define FROSTVEL_VERSION "unknown"
#endif

namespace {

// One option of the game: its names, its help line, the name of its value (empty: a plain
// switch), and what it does to the result. An option is one entry here.
struct TOptionEntry {
    QStringList Names;
    const char* Description;
    const char* ValueName;
    // A plain function pointer, so the lambdas in the table cannot capture; what they need comes
    // in as arguments. Value is empty for a plain switch.
    void (*Store)(TCommandLine& Result, const QString& Value, const QString& HelpText);
};

const std::vector<TOptionEntry>& GameOptions()
{
    // The order of entries matters: a Store may rely on what an earlier entry has left in Result,
    // and ParseCommandLine pairs these entries with its own options by index.
    static const std::vector<TOptionEntry> Options = {
        {{QStringLiteral("h"), QStringLiteral("help")}, "Shows this help and ends.", "",
         [](TCommandLine& Result, const QString&, const QString& HelpText) {
             Result = {false, 0, HelpText, {}};
         }},
        {{QStringLiteral("v"), QStringLiteral("version")}, "Shows the game's version and ends.", "",
         [](TCommandLine& Result, const QString&, const QString&) {
             Result = {false, 0, QStringLiteral("frostvel " FROSTVEL_VERSION "\n"), {}};
         }},
        {{QStringLiteral("replay")}, "Opens the window and plays the replay in <file>.", "file",
         [](TCommandLine& Result, const QString& Value, const QString&) {
             Result.ReplayFile = Value;
             // A missing value is already refused by the parser; this catches an empty one, as in
             // "--replay=".
             if (Value.isEmpty())
                 Result = {false, 2, {}, QStringLiteral("frostvel: --replay needs a file\n")};
         }},
        {{QStringLiteral("check-replay")},
         "Plays the replay in <file> without a window as fast as it can and prints how it ended and its "
         "final state; exits with 0 when it came out as recorded, 1 when not, 2 when it cannot be played.",
         "file", [](TCommandLine& Result, const QString& Value, const QString&) {
             Result.CheckReplayFile = Value;
             if (Value.isEmpty())
                 Result = {false, 2, {}, QStringLiteral("frostvel: --check-replay needs a file\n")};
         }},
        {{QStringLiteral("host")},
         "Hosts a match over the network on <port> (24650 when none is given), on every address of "
         "this machine or on the one given as address:port; the host plays the left side.",
         "port", [](TCommandLine& Result, const QString& Value, const QString&) {
             Result.Network = true;
             Result.Net.Host = true;
             Result.Net.Address.clear();
             Result.Net.Port = Net::DefaultPort;
             // An empty value is valid here, unlike for the replay options: it is how a bare
             // --host arrives, and it keeps the default port and the empty address set above.
             if (Value.isEmpty())
                 return;
             const std::string Text = Value.toStdString();
             // A bare port is tried first, so "5000" is taken as a port and not as the name of a
             // host; only what fails as a port is read as address:port.
             if (const auto Port = ParsePort(Text, true)) {
                 Result.Net.Port = *Port;
             } else if (const auto Both = ParseHostPort(Text, Net::DefaultPort, true)) {
                 Result.Net.Address = QString::fromStdString(Both->Host);
                 Result.Net.Port = Both->Port;
             } else {
                 Result = {false, 2, {}, QStringLiteral("frostvel: --host takes a port or address:port\n")};
             }
         }},
        {{QStringLiteral("internet")},
         "With --host: hosts on the internet and prints the game code for the other player "
         "(the settings name the meeting server and the relay).",
         "", [](TCommandLine& Result, const QString&, const QString&) {
             // This works because --host stands earlier in the table: "--internet --host" passes
             // just as "--host --internet" does, since Host is already set by now in both.
             if (!Result.Net.Host)
                 Result = {false, 2, {}, QStringLiteral("frostvel: --internet goes with --host\n")};
             else
                 Result.Net.Internet = true;
         }},
        {{QStringLiteral("join")},
         "Joins the match hosted at <host>, with :port when it is not 24650, or the game on the internet "
         "whose code is <host> (XXXX-XXXX).",
         "host", [](TCommandLine& Result, const QString& Value, const QString&) {
             // The dash tells a code from a host's name.
             if (Value.size() == 9 && Value[4] == u'-') {
                 // Nine characters with a dash at index 4 can also be a host's name, such as
                 // "game-host". When the text does not parse as a code, control falls through to
                 // the host parsing below instead of failing.
                 if (const auto Code = Net::ParseGameCode(Value.toStdString())) {
                     Result.Network = true;
                     Result.Net.Host = false;
                     Result.Net.Code = *Code;
                     return;
                 }
             }
             const auto Target = ParseHostPort(Value.toStdString(), Net::DefaultPort);
             if (!Target) {
                 Result = {false, 2, {}, QStringLiteral("frostvel: --join takes host or host:port\n")};
                 return;
             }
             Result.Network = true;
             Result.Net.Host = false;
             Result.Net.Address = QString::fromStdString(Target->Host);
             Result.Net.Port = Target->Port;
         }},
        {{QStringLiteral("headless")},
         "Plays the match over the network without a window (the computer plays this side when the "
         "settings say so) and prints how it ended; exits with 0, 1 when the two games disagreed, 2 "
         "when they cannot play together, 3 when the connection was lost, 4 when the other game "
         "stopped on a disagreement this one did not see.",
         "", [](TCommandLine& Result, const QString&, const QString&) { Result.Headless = true; }},
        {{QStringLiteral("max-ticks")}, "Ends the hosted match after <ticks> ticks.", "ticks",
         [](TCommandLine& Result, const QString& Value, const QString&) {
             bool Ok = false;
             const qulonglong Ticks = Value.toULongLong(&Ok);
             // Text that is no number, or an empty value, leaves Ok false. The upper bound also
             // keeps the count well within 32 bits, so the cast below loses nothing.
             if (!Ok || Ticks == 0 || Ticks > 100'000'000)
                 Result = {false, 2, {}, QStringLiteral("frostvel: --max-ticks takes a number of ticks\n")};
             else
                 Result.Net.TickLimit = static_cast<std::uint32_t>(Ticks);
         }},
    };
    return Options;
}

// Qt's own options, read by the application itself (QGuiApplication and QApplication); not
// shown in the help. The bool says whether the option takes a value.
const std::vector<std::pair<const char*, bool>>& ToolkitOptions()
{
    // These are declared only so that the parser accepts them; their values are not used here. The
    // bool has to be right: if "platform" were marked as a switch, the xcb in "-platform xcb"
    // would be left over as a stray argument and refused.
    static const std::vector<std::pair<const char*, bool>> Options = {
        {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
        {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"reverse", false},
        {"session", true}, {"display", true}, {"geometry", true}, {"style", true}, {"stylesheet", true},
        {"widgetcount", false}, {"qmljsdebugger", true}, {"nograb", false}, {"dograb", false},
        {"sync", false}, {"visual", true}, {"ncols", true}, {"cmap", false}, {"name", true},
        {"title", true}, {"graphicssystem", true},
    };
    return Options;
}

// The name without its folders, for messages and the usage line: "/opt/games/frostvel" gives
// "frostvel". An empty list or an empty file name falls back to the fixed name.
QString ProgramName(const QStringList& Arguments)
{
    const QString Name = Arguments.isEmpty() ? QString() : QFileInfo(Arguments.first()).fileName();
    return Name.isEmpty() ? QStringLiteral("frostvel") : Name;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& Arguments)
{
    QCommandLineParser Parser;
    // Qt's options are single-dash words (-platform xcb), so every single-dash word is one option.
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    Parser.setApplicationDescription(QStringLiteral("Frostvel: a two-player snow game for one keyboard."));

    // Holds the game's options only, so that Options[I] belongs to GameOptions()[I] in the loop at
    // the end. The toolkit's options go to the parser but must stay out of this list.
    std::vector<QCommandLineOption> Options;
    for (const TOptionEntry& Entry : GameOptions()) {
        QCommandLineOption Option(Entry.Names, QString::fromLatin1(Entry.Description));
        // A value name is what makes the parser expect a value; without one the option is a
        // switch.
        if (*Entry.ValueName != '\0')
            Option.setValueName(QString::fromLatin1(Entry.ValueName));
        Options.push_back(Option);
        Parser.addOption(Option);
    }
    for (const auto& [Name, TakesValue] : ToolkitOptions()) {
        QCommandLineOption Option(QString::fromLatin1(Name));
        if (TakesValue)
            Option.setValueName(QStringLiteral("value"));
        Option.setFlags(QCommandLineOption::HiddenFromHelp);
        Parser.addOption(Option);
    }

    // --host takes its port only when one follows: the parser knows no optional values.
    QStringList Given = Arguments;
    // Starts at 1 to pass over the program's name. "--host 5000" becomes the single word
    // "--host=5000", while "--host --headless" becomes "--host=" and leaves --headless alone.
    // Taking the port out shortens the list, so the size is read afresh on each round. A word
    // already written as "--host=5000" does not match and stays as it is.
    for (qsizetype I = 1; I < Given.size(); ++I)
        if (Given[I] == QStringLiteral("--host")) {
            const bool PortFollows = I + 1 < Given.size() && !Given[I + 1].startsWith(u'-');
            Given[I] = QStringLiteral("--host=") + (PortFollows ? Given.takeAt(I + 1) : QString());
        }

    const QString Program = ProgramName(Arguments);
    const QString TryHelp = QStringLiteral("Try '%1 --help' for more information.\n").arg(Program);
    // parse() reports a failure through its return value, where process() would end the program
    // itself. It expects the program's name as the first element, so an empty list is given one.
    if (!Parser.parse(Given.isEmpty() ? QStringList{Program} : Given))
        return {false, 2, {}, QStringLiteral("%1: %2\n").arg(Program, Parser.errorText()) + TryHelp};
    // The game takes no positional arguments, so a leftover word is an error and not silently
    // ignored.
    if (const QStringList Stray = Parser.positionalArguments(); !Stray.isEmpty())
        return {false, 2, {}, QStringLiteral("%1: unexpected argument '%2'.\n").arg(Program, Stray.first()) + TryHelp};

    // The parser takes the program's name from the application, which the game creates only
    // after this: the usage line names the program as it was started.
    QString HelpText = Parser.helpText();
    // Only the first line, up to its line break, is replaced; the description and the option list
    // after it stay.
    HelpText.replace(0, HelpText.indexOf(u'\n'), QStringLiteral("Usage: %1 [options]").arg(Program));

    TCommandLine Result;
    // In the table's order; the first that ends the program (--help before --version) stands.
    for (std::size_t I = 0; I < Options.size() && Result.Play; ++I)
        if (Parser.isSet(Options[I]))
            GameOptions()[I].Store(Result, Parser.value(Options[I]), HelpText);
    // Checked after the loop, when --host and --join have had their turn. Play is tested first so
    // that an earlier error or the help text is not overwritten by this message.
    if (Result.Play && Result.Headless && !Result.Network)
        return {false, 2, {}, QStringLiteral("%1: --headless plays a match over the network: add --host or --join\n").arg(Program) + TryHelp};
    return Result;
}
