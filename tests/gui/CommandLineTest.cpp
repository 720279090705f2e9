// The command line: --help and --version answer and end, anything unknown ends with status 2
// and says what, Qt's own options pass to the toolkit.
#include <QStringList>
#include <gtest/gtest.h>

#include "desktop/window/CommandLine.h"

// Runs each command line through the parser and compares whether to play, the exit status and a
// piece of each text. The first argument is the program's name, with or without a path; the last
// case lacks even that and still plays. With --version and --help together, help wins. A toolkit
// option passes with its value, but -platform with nothing after it is refused like an unknown
// one.
TEST(CommandLine, AnswersHelpAndVersionAndRefusesTheUnknown)
{
    const struct {
        QStringList Arguments;
        bool Play;
        int ExitCode;
        const char* Output;   // contained in standard output
        const char* Error;    // contained in standard error
    } Cases[] = {
        {{"frostvel"}, true, 0, "", ""},
        {{"/usr/bin/frostvel", "--help"}, false, 0, "Usage: frostvel [options]", ""},
        {{"frostvel", "-h"}, false, 0, "--version", ""},
        {{"frostvel", "--version"}, false, 0, "frostvel 3.1", ""},
        {{"frostvel", "-v"}, false, 0, "frostvel 3.1", ""},
        {{"frostvel", "--version", "--help"}, false, 0, "Usage:", ""},
        {{"frostvel", "--bogus"}, false, 2, "", "frostvel: Unknown option 'bogus'."},
        {{"frostvel", "-x"}, false, 2, "", "Unknown option 'x'"},
        {{"frostvel", "--help=yes"}, false, 2, "", "frostvel:"},
        {{"frostvel", "level1"}, false, 2, "", "unexpected argument 'level1'"},
        {{"frostvel", "-platform", "offscreen"}, true, 0, "", ""},
        {{"frostvel", "--platform=xcb", "-style", "Fusion", "-reverse"}, true, 0, "", ""},
        {{"frostvel", "-platform"}, false, 2, "", "frostvel:"},
        {{}, true, 0, "", ""},
    };
    for (const auto& Case : Cases) {
        // Names the failing command line in the report, since the cases share the same checks.
        SCOPED_TRACE(Case.Arguments.join(' ').toStdString());
        const TCommandLine Result = ParseCommandLine(Case.Arguments);
        EXPECT_EQ(Result.Play, Case.Play);
        EXPECT_EQ(Result.ExitCode, Case.ExitCode);
        EXPECT_TRUE(Result.Output.contains(QLatin1String(Case.Output))) << Result.Output.toStdString();
        EXPECT_TRUE(Result.Error.contains(QLatin1String(Case.Error))) << Result.Error.toStdString();
        // Status 2 marks a refusal, and its message has to mention --help whatever the reason was.
        if (Case.ExitCode == 2) {
            EXPECT_TRUE(Result.Error.contains(QLatin1String("--help"))) << "says where to look";
        }
    }
}

// The toolkit's options are accepted, as the cases above show with -platform, yet the help must
// keep quiet about them. The name in angle brackets is a placeholder that must not reach the
// player in place of the program's name.
TEST(CommandLine, HelpListsTheGamesOptionsButNotTheToolkits)
{
    const QString Help = ParseCommandLine({"frostvel", "--help"}).Output;
    EXPECT_TRUE(Help.contains(QLatin1String("-h, --help")));
    EXPECT_TRUE(Help.contains(QLatin1String("-v, --version")));
    EXPECT_FALSE(Help.contains(QLatin1String("platform")));
    EXPECT_FALSE(Help.contains(QLatin1String("<executable_name>")));
}

// What follows --join ends up in one of two fields: Code if it reads as a game code, otherwise
// Address.
TEST(CommandLine, HostsOnTheInternetAndJoinsByCodeOrAddress)
{
    const TCommandLine Host = ParseCommandLine({"frostvel", "--headless", "--internet", "--host"});
    EXPECT_TRUE(Host.Play && Host.Net.Host && Host.Net.Internet);
    const TCommandLine ByCode = ParseCommandLine({"frostvel", "--headless", "--join", "k7qm-4wzp"});
    EXPECT_TRUE(ByCode.Play && !ByCode.Net.Host);
    // The code is kept in one form, in capitals and without the hyphen, so k7qm-4wzp becomes
    // K7QM4WZP.
    EXPECT_EQ(ByCode.Net.Code, "K7QM4WZP");
    // Not a code (the alphabet has no 0): a host's name, as before.
    const TCommandLine ByName = ParseCommandLine({"frostvel", "--join", "ABCD-EFG0"});
    EXPECT_TRUE(ByName.Play && ByName.Net.Code.empty());
    // An address stays as typed, hyphen included; a single character outside the alphabet is
    // enough to make it one.
    EXPECT_EQ(ByName.Net.Address.toStdString(), "ABCD-EFG0");
    const TCommandLine Alone = ParseCommandLine({"frostvel", "--internet"});
    EXPECT_EQ(Alone.ExitCode, 2);
    EXPECT_TRUE(Alone.Error.contains(QLatin1String("--internet goes with --host")));
    // Joining does not stand in for hosting: even beside a valid code, --internet is refused.
    EXPECT_EQ(ParseCommandLine({"frostvel", "--join", "K7QM-4WZP", "--internet"}).ExitCode, 2);
}
