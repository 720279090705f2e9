/*
 * Pins down how TIniFile reads, edits and saves an INI file, together with the number parser
 * TryStrToInt and the path chosen by SettingsFileName. Most tests put exact bytes into a temporary
 * folder, run a reader or an editor over them, and compare the bytes left on disk. WriteString and
 * WriteInteger change only the text in memory; UpdateFile carries it to the disk or throws
 * EIniFileException. Tests of a refused save therefore check both the exception and that what was
 * on disk is still there. Some tests change state of the whole process, such as environment
 * variables, the working folder or the file size limit, and put it back themselves.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QTemporaryDir>

#include "core/platform/IniFile.h"
#include "core/platform/IntegerText.h"

namespace {

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
const std::string Bom = "\xEF\xBB\xBF";

// ASSERT_TRUE leaves only this helper when it fails, not the calling test, which goes on with
// whatever is on disk.
void WriteBytes(const std::string& Path, const std::string& Bytes)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Bytes;
    ASSERT_TRUE(Out.good()) << Path;
}

// A file that cannot be opened gives nullopt and an empty file gives "". Callers that write
// value_or("<no file>") keep the two apart in the failure message.
std::optional<std::string> ReadBytes(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Escapes line breaks so that a failing file comparison shows where they differ.
std::string Visible(const std::string& Text)
{
    std::string Out;
    for (char C : Text)
        Out += C == '\r' ? std::string("\\r") : C == '\n' ? std::string("\\n\n") : std::string(1, C);
    return Out;
}

// A rough model of how names are matched, for finding writes that hit the same key: " S " and "s"
// both become "s". It drops inner spaces as well, so "a b" and "ab" would wrongly count as one
// name; the tables must not rely on that difference.
std::string Folded(const std::string& Text)
{
    std::string Out;
    for (char C : Text)
        if (C != ' ')
            Out += static_cast<char>(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
    return Out;
}

// Each test gets an empty folder that disappears with the fixture. Dir has to stay declared before
// Path, because members are initialised in that order and PathOf already needs the folder.
class IniFileTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& Name) const { return (Dir.path() + "/" + QString::fromStdString(Name)).toStdString(); }
    QTemporaryDir Dir;
    std::string Path = PathOf("Frostvel.INI");
};

} // namespace

TEST(TryStrToInt, ReadingRules)
{
    struct TCase {
        std::string Text;
        std::optional<std::int32_t> Value;   // nullopt: the text is not an integer
    };
    // Leading blanks are skipped, but anything behind the digits spoils the text. A decimal number
    // is limited by its value, so a long run of leading zeros is fine; a hexadecimal one is
    // limited by its digits, so "$00000041" is 65 while "$000000041" with nine digits fails.
    // "$FFFFFFFF" is the bit pattern of -1, hence "-$FFFFFFFF" is 1, and the negated "$80000000"
    // wraps back to itself. The literal "4\0" "2" is split because "\02" would be one octal
    // escape.
    const TCase Cases[] = {
        {"0", 0}, {"42", 42}, {"+42", 42}, {"-42", -42}, {"  7", 7}, {"\t7", 7}, {"007", 7},
        {"2147483647", Int32Max}, {"-2147483648", Int32Min}, {"00000000000000000000042", 42},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"99999999999999999999999", std::nullopt},
        {"", std::nullopt}, {"  ", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
        {"7 ", std::nullopt}, {"- 7", std::nullopt}, {"+-7", std::nullopt}, {"1e3", std::nullopt},
        {"12a", std::nullopt}, {"1.0", std::nullopt}, {std::string("4\0" "2", 3), std::nullopt},
        // Hexadecimal: up to eight digits, a 32-bit pattern.
        {"$41", 65}, {"x41", 65}, {"X41", 65}, {"0x41", 65}, {"0X41", 65}, {"$ff", 255}, {"  $10", 16},
        {"$7FFFFFFF", Int32Max}, {"$80000000", Int32Min}, {"$FFFFFFFF", -1}, {"$00000041", 65},
        {"$100000000", std::nullopt}, {"$000000041", std::nullopt}, {"$", std::nullopt}, {"0x", std::nullopt},
        {"x", std::nullopt}, {"$G", std::nullopt}, {"$ 1", std::nullopt}, {"0x0x1", std::nullopt},
        {"$-10", std::nullopt}, {"$+10", std::nullopt}, {"#41", std::nullopt}, {"41h", std::nullopt},
        // A sign before the prefix negates the pattern, wrapping at 32 bits.
        {"-$10", -16}, {"+$10", 16}, {"-0x10", -16}, {"-$FFFFFFFF", 1}, {"-$80000000", Int32Min},
    };
    for (const TCase& Case : Cases) {
        // No row expects 12345, so finding it afterwards proves that a failed call left the
        // caller's variable alone.
        std::int32_t Value = 12345;
        const bool Ok = TryStrToInt(Case.Text, Value);
        EXPECT_EQ(Ok, Case.Value.has_value()) << '"' << Case.Text << '"';
        EXPECT_EQ(Value, Case.Value.value_or(12345)) << '"' << Case.Text << "\" (unchanged on failure)";
    }
}

TEST_F(IniFileTest, IntegerValuesAsStored)
{
    struct TCase {
        std::string Line;     // the key's line in section [S]; empty: no such line
        std::int32_t Integer; // ReadInteger with default 30
    };
    // The value is first read as text, trimmed and freed of one pair of quotes, and then has to be
    // an integer as a whole. Inside quotes blanks survive: " 12" still parses, as leading blanks
    // are allowed, but "12 " falls back to 30. There are no comments behind a value, so "12 ;
    // comment" is not a number either. The ^Z character, \x1A, is trimmed like a blank.
    const TCase Cases[] = {
        {"k=45", 45}, {"k = -5 ", -5}, {"k=70000", 70000}, {"k=0", 0},
        {"k=2", 2}, {"k=0x41", 65}, {"k=0X41", 65}, {"k=$41", 65},
        {"k=\"0x41\"", 65}, {"k='12'", 12}, {"k=\" 12\"", 12}, {"k=\"12 \"", 30},
        {"k=", 30}, {"k=word", 30}, {"k=0x", 30}, {"k=0x-5", 30},
        {"k=12 ; comment", 30}, {"k", 30}, {"", 30}, {"k=45\x1A", 45},
        {"k=\x1A 0 \x1A", 0},
    };
    for (const TCase& Case : Cases) {
        WriteBytes(Path, "[S]\n" + Case.Line + "\n");
        const TIniFile Ini(Path);
        EXPECT_EQ(Ini.ReadInteger("S", "k", 30), Case.Integer) << Case.Line;
    }
}

TEST_F(IniFileTest, ReadsThePlatformsWay)
{
    struct TCase {
        const char* What;
        std::string File;
        std::string Section, Key;
        std::string Expected;   // "<default>" when the default comes back
    };
    // Only the first section of a name is searched, and in it the first line for the key, even if
    // a later one has more to say. A line holding just the key counts as that key with an empty
    // value and so hides a later "k=1". An empty value is an answer; the default comes back only
    // when the key is not found. Quotes come off only as a matching pair around the whole value.
    // The long value shows that the limit of 2047 characters applies to the text without its
    // quotes.
    const TCase Cases[] = {
        {"plain", "[S]\nk=v\n", "S", "k", "v"},
        {"case of names", "[frostvel.SETTINGS]\ngAmEsPeEd=v\n", "Frostvel.Settings", "GameSpeed", "v"},
        {"blanks trimmed", "  [  S  ]  \n\t  k   =   v w  \t\n", "S", "k", "v w"},
        {"names trimmed", "[S]\nk=v\n", " S ", " k ", "v"},
        {"text after ]", "[S] ; about S\nk=v\n", "S", "k", "v"},
        {"value holds =", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"empty value", "[S]\nk=\n", "S", "k", ""},
        {"blank value", "[S]\nk=   \n", "S", "k", ""},
        {"^Z is a blank", "[S]\x1A\n\x1Ak\x1A=\x1Av\x1A\n\x1A", "S", "k", "v"},
        {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"first section wins", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "1"},
        {"only the first section", "[S]\na=1\n[S]\nk=2\n", "S", "k", "<default>"},
        {"other sections", "[T]\nk=1\n[S]\nj=2\nk=3\n[U]\nk=4\n", "S", "k", "3"},
        {"key in the next section", "[S]\n[T]\nk=1\n", "S", "k", "<default>"},
        {"key before any section", "k=1\n[S]\n", "S", "k", "<default>"},
        {"a line without = is the key's, empty", "[S]\nk\nk=1\n", "S", "k", ""},
        {"a line of more than the key", "[S]\nk v\nk=1\n", "S", "k", "1"},
        {"commented key", "[S]\n;k=1\n# k=2\nk=3\n", "S", "k", "3"},
        {"header without ]", "[S\nk=1\n", "S", "k", "<default>"},
        {"missing section", "[T]\nk=1\n", "S", "k", "<default>"},
        {"empty file", "", "S", "k", "<default>"},
        {"double quotes", "[S]\nk=\"a b\"\n", "S", "k", "a b"},
        {"single quotes", "[S]\nk=' a '\n", "S", "k", " a "},
        {"quotes left inside", "[S]\nk=a \"b\"\n", "S", "k", "a \"b\""},
        {"unmatched quotes", "[S]\nk=\"a'\n", "S", "k", "\"a'"},
        {"lone quote", "[S]\nk=\"\n", "S", "k", "\""},
        {"empty quotes", "[S]\nk=''\n", "S", "k", ""},
        {"CRLF", "[S]\r\nj=0\r\nk=v\r\n", "S", "k", "v"},
        {"CR", "[S]\rj=0\rk=v\r", "S", "k", "v"},
        {"mixed line endings", "[T]\r\nk=1\n[S]\rk=v\r\n", "S", "k", "v"},
        {"no final line break", "[S]\nk=v", "S", "k", "v"},
        {"BOM", Bom + "[S]\nk=v\n", "S", "k", "v"},
        {"long value", "[S]\nk=\"" + std::string(3000, 'a') + "\"\n", "S", "k", std::string(2047, 'a')},
    };
    for (const TCase& Case : Cases) {
        WriteBytes(Path, Case.File);
        const TIniFile Ini(Path);
        EXPECT_EQ(Ini.ReadString(Case.Section, Case.Key, "<default>"), Case.Expected) << Case.What;
    }
}

// Reading must leave no trace on disk: neither the file nor one of its folders may appear. The
// default passes through the same 2047-character limit as a stored value, so 3000 characters come
// back shortened.
TEST_F(IniFileTest, MissingFileGivesDefaultsAndCreatesNothing)
{
    const std::string Nested = PathOf("no/such/folder/Frostvel.INI");
    const TIniFile Ini(Nested);
    EXPECT_EQ(Ini.ReadString("S", "k", "d"), "d");
    EXPECT_EQ(Ini.ReadString("S", "k", std::string(3000, 'd')), std::string(2047, 'd'));
    EXPECT_EQ(Ini.ReadInteger("S", "k", -7), -7);
    EXPECT_FALSE(QFileInfo::exists(Dir.path() + "/no"));
}

TEST_F(IniFileTest, WritesEditTheFileInPlace)
{
    struct TWrite {
        std::string Section, Key, Value;
    };
    struct TCase {
        const char* What;
        std::optional<std::string> Before;   // nullopt: no file
        std::vector<TWrite> Writes;
        std::string After;
    };
    // A changed line is written anew as key=value: it keeps the file's spelling of the key but
    // loses blanks and quotes around it and the value. A new key goes behind the last non-blank
    // line of its section, so "[S]\na=1\n\n\n[T]" keeps its two empty lines in front of [T]; a
    // comment counts as non-blank. A new section goes to the very end. All other lines must
    // survive byte for byte. In the ^Z row the literal is split because "\x1A1" would be read as
    // one escape.
    const TCase Cases[] = {
        {"new file", std::nullopt, {{"Frostvel.Settings", "GameSpeed", "30"}, {"Frostvel.Settings", "Sabotage", "1"}},
         "[Frostvel.Settings]\nGameSpeed=30\nSabotage=1\n"},
        {"empty file", "", {{"S", "k", "1"}}, "[S]\nk=1\n"},
        {"present key keeps its line and spelling", "[s]\n  gamespeed =  30  \n", {{"S", "GameSpeed", "45"}},
         "[s]\ngamespeed=45\n"},
        {"a rewritten value is plain", "[S]\nP2_DRAW= 0x20\n", {{"S", "P2_DRAW", "32"}}, "[S]\nP2_DRAW=32\n"},
        {"a key's line without =", "[S]\na=1\n k \nk=2\n", {{"S", "K", "3"}}, "[S]\na=1\nk=3\nk=2\n"},
        {"blanks and ^Z around the value", "[S]\nk =\x1A" "1\x1A\n", {{"S", "k", "2"}}, "[S]\nk=2\n"},
        {"keys in another order", "[S]\nb=1\na=2\n", {{"S", "a", "3"}, {"S", "b", "4"}, {"S", "c", "5"}},
         "[S]\nb=4\na=3\nc=5\n"},
        {"appended after the section's last non-blank line", "[S]\na=1\n\n\n[T]\nb=1\n", {{"S", "b", "2"}},
         "[S]\na=1\nb=2\n\n\n[T]\nb=1\n"},
        {"after a comment at the section's end", "[S]\na=1\n; end of S\n\n[T]\n", {{"S", "b", "2"}},
         "[S]\na=1\n; end of S\nb=2\n\n[T]\n"},
        {"section holding only its header", "[S]\n[T]\n", {{"S", "k", "1"}}, "[S]\nk=1\n[T]\n"},
        {"header at the end without line break", "[S]", {{"S", "k", "1"}}, "[S]\nk=1\n"},
        {"last key without line break", "[S]\na=1", {{"S", "b", "2"}}, "[S]\na=1\nb=2\n"},
        {"value replaced without line break", "[S]\na=1", {{"S", "a", "22"}}, "[S]\na=22"},
        {"missing section at the end", "; c\n[T]\nx=1\n\n", {{"S", "k", "1"}}, "; c\n[T]\nx=1\n\n[S]\nk=1\n"},
        {"missing section, no final line break", "[T]\nx=1", {{"S", "k", "1"}}, "[T]\nx=1\n[S]\nk=1\n"},
        {"the first of duplicate sections", "[S]\na=1\n[S]\nk=2\n", {{"S", "k", "3"}}, "[S]\na=1\nk=3\n[S]\nk=2\n"},
        {"the first of duplicate keys", "[S]\nk=1\nk=2\n", {{"S", "K", "3"}}, "[S]\nk=3\nk=2\n"},
        {"same key in other sections", "[T]\nk=1\n[S]\nk=2\n[U]\nk=3\n", {{"S", "k", "4"}},
         "[T]\nk=1\n[S]\nk=4\n[U]\nk=3\n"},
        {"quoted value replaced", "[S]\nk=\"a\"\n", {{"S", "k", "5"}}, "[S]\nk=5\n"},
        {"empty value", "[S]\nk=1\n", {{"S", "k", ""}}, "[S]\nk=\n"},
        {"unknown keys, comments, spacing survive",
         "; top\n\n  [ S ]  \n;c\n  a  =  1\nzz = ?\n\n[T]\n  t=1\n", {{"S", "a", "2"}, {"S", "b", "3"}},
         "; top\n\n  [ S ]  \n;c\na=2\nzz = ?\nb=3\n\n[T]\n  t=1\n"},
        {"CRLF", "[S]\r\na=1\r\n", {{"S", "b", "2"}, {"T", "c", "3"}}, "[S]\r\na=1\r\nb=2\r\n[T]\r\nc=3\r\n"},
        {"CR", "[S]\ra=1", {{"S", "b", "2"}, {"T", "c", "3"}}, "[S]\ra=1\rb=2\r[T]\rc=3\r"},
        {"BOM kept", Bom + "[S]\r\na=1\r\n", {{"S", "a", "2"}, {"S", "b", "3"}}, Bom + "[S]\r\na=2\r\nb=3\r\n"},
        {"BOM only", Bom, {{"S", "k", "1"}}, Bom + "[S]\nk=1\n"},
        {"names written without blanks", "", {{" S ", " k ", "1"}, {"S", "k", "2"}}, "[S]\nk=2\n"},
    };
    for (const TCase& Case : Cases) {
        // A file of its own for each case: this program's history of one file would make a
        // write of the value it last read there no change.
        const std::string CasePath = PathOf("case-" + std::to_string(&Case - Cases) + ".INI");
        if (Case.Before)
            WriteBytes(CasePath, *Case.Before);
        {
            TIniFile Ini(CasePath);
            for (const TWrite& W : Case.Writes)
                Ini.WriteString(W.Section, W.Key, W.Value);
            Ini.UpdateFile();
        }
        // Both sides go through Visible, since a CR in the wrong place could hardly be seen in the
        // failure message.
        EXPECT_EQ(Visible(ReadBytes(CasePath).value_or("<no file>")), Visible(Case.After)) << Case.What;
        // Read back from the file, each key gives the last value written to it.
        const TIniFile Reread(CasePath);
        // A key may be written more than once in a case, and then the last write counts. In the
        // final row the first write is " S "/" k " with 1; the inner loop finds the later "S"/"k"
        // and expects 2 for both.
        for (std::size_t I = 0; I < Case.Writes.size(); ++I) {
            std::string Expected = Case.Writes[I].Value;
            for (std::size_t J = I + 1; J < Case.Writes.size(); ++J)
                if (Folded(Case.Writes[J].Section) == Folded(Case.Writes[I].Section)
                    && Folded(Case.Writes[J].Key) == Folded(Case.Writes[I].Key))
                    Expected = Case.Writes[J].Value;
            EXPECT_EQ(Reread.ReadString(Case.Writes[I].Section, Case.Writes[I].Key, "<default>"), Expected) << Case.What;
        }
    }
}

// The smallest 32-bit integer is included because its magnitude does not fit the same type: code
// that negates the number and then prints the digits would go wrong here.
TEST_F(IniFileTest, IntegersAreWrittenAsDecimal)
{
    TIniFile Ini(Path);
    Ini.WriteInteger("S", "a", -25536);
    Ini.WriteInteger("S", "b", Int32Min);
    Ini.UpdateFile();
    EXPECT_EQ(ReadBytes(Path).value_or(""), "[S]\na=-25536\nb=-2147483648\n");
}

TEST_F(IniFileTest, TextThatWouldBreakTheLineStructureIsRefused)
{
    WriteBytes(Path, "[S]\nk=1\n");
    TIniFile Ini(Path);
    // Each of these names would be lost or change its meaning when read back. "a=b" would become
    // key a, a key in brackets would look like a header, and a line break would start a line of
    // its own. A name of blanks trims to nothing.
    const std::pair<std::string, std::string> BadNames[] = {
        {"S", ""}, {"S", "  "}, {"S", "a=b"}, {"S", "[k]"}, {"S", "k\n[T]"}, {"S\nx", "k"}, {"S]\r[T", "k"},
    };
    for (const auto& [Section, Key] : BadNames)
        EXPECT_THROW(Ini.WriteString(Section, Key, "1"), std::invalid_argument) << Section << "/" << Key;
    // Written as it stands, this value would end the line and open a section [T] with a key of its
    // own. A lone CR is refused too, because the reader takes it for a line break.
    EXPECT_THROW(Ini.WriteString("S", "k", "2\n[T]\nk=3"), std::invalid_argument);
    EXPECT_THROW(Ini.WriteString("S", "k", "2\r"), std::invalid_argument);
    // The refused writes must not have touched the text in memory either, so saving now has to
    // leave the file at k=1.
    Ini.UpdateFile();
    EXPECT_EQ(ReadBytes(Path).value_or(""), "[S]\nk=1\n");
}

TEST_F(IniFileTest, WriteThroughARegularFileFailsAndLeavesItWhole)
{
    // As root, permissions stop nothing; a folder path that passes through a regular file does.
    const std::string NotADir = PathOf("file-not-dir");
    WriteBytes(NotADir, "[S]\nk=1\n");
    const QByteArray OldConfig = qgetenv("XDG_CONFIG_HOME");
    const bool HadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    // The variable is changed only around the one call that reads it and is restored before the
    // first ASSERT, which could leave the test early and pass the wrong folder on to later tests.
    // HadConfig is needed because qgetenv returns an empty array both for an unset variable and
    // for an empty one.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(NotADir));
    const std::string FileName = SettingsFileName();
    if (HadConfig)
        qputenv("XDG_CONFIG_HOME", OldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");

    ASSERT_EQ(FileName, NotADir + "/Frostvel.INI");
    TIniFile Ini(FileName);
    // A path that leads through a regular file cannot be opened, and reading treats that like a
    // missing file: the default comes back without an exception. Only the save reports it.
    EXPECT_EQ(Ini.ReadInteger("S", "k", 7), 7);
    Ini.WriteInteger("S", "k", 2);
    try {
        Ini.UpdateFile();
        ADD_FAILURE() << "UpdateFile did not throw";
    } catch (const EIniFileException& E) {
        EXPECT_STREQ(E.what(), ("Unable to write to " + NotADir + "/Frostvel.INI").c_str());
    }
    EXPECT_EQ(ReadBytes(NotADir).value_or(""), "[S]\nk=1\n");
    EXPECT_EQ(Ini.ReadInteger("S", "k", 7), 2);   // the edit stays in memory
}

// A rename could put a regular file in the pipe's place without any error, so an exception alone
// would not prove enough. The checks after the loop make sure that the folder is still a folder
// and the pipe still a pipe. Opening a pipe for reading normally waits for a writer, so a mistake
// there would show as a test that hangs.
TEST_F(IniFileTest, SomethingOtherThanAFileAtThePathIsNeitherReadNorReplaced)
{
    ASSERT_TRUE(QDir(Dir.path()).mkdir("Frostvel.INI"));
    const std::string Fifo = PathOf("pipe.INI");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);

    for (const std::string& Name : {Path, Fifo}) {
        TIniFile Ini(Name);   // must not block on the pipe
        EXPECT_EQ(Ini.ReadString("S", "k", "d"), "d") << Name;
        Ini.WriteString("S", "k", "1");
        EXPECT_THROW(Ini.UpdateFile(), EIniFileException) << Name;
    }
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Path)).isDir());
    struct stat Info {};
    ASSERT_EQ(stat(Fifo.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISFIFO(Info.st_mode));
}

TEST_F(IniFileTest, ShortWriteLeavesTheOldFileAndNoTemporary)
{
    const std::string Old = "[S]\nk=1\n";
    WriteBytes(Path, Old);
    TIniFile Ini(Path);
    // 64 KiB is far above the 1000 bytes allowed below, so the write is certain to come up short.
    Ini.WriteString("S", "k", std::string(64 * 1024, 'x'));

    {
        // A file size limit makes the write come up short (EFBIG) instead of raising SIGXFSZ.
        struct TSmallFileLimit {
            rlimit Old {};
            // The order matters: this initialiser runs before the constructor body lowers the
            // limit, and the destructor lifts the limit before it restores the handler. At no time
            // does the low limit meet the default handler, which would end the process.
            void (*OldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
            TSmallFileLimit()
            {
                getrlimit(RLIMIT_FSIZE, &Old);
                rlimit Small = Old;
                // Only the soft limit goes down. It can be raised again without privileges, which
                // a lowered hard limit could not.
                Small.rlim_cur = 1000;
                setrlimit(RLIMIT_FSIZE, &Small);
            }
            ~TSmallFileLimit()
            {
                setrlimit(RLIMIT_FSIZE, &Old);
                std::signal(SIGXFSZ, OldHandler);
            }
        } Limit;
        EXPECT_THROW(Ini.UpdateFile(), EIniFileException);
    }
    EXPECT_EQ(ReadBytes(Path).value_or(""), Old);
    // Hidden and System are included so that a leftover temporary shows up even if its name starts
    // with a dot or it is something other than a regular file.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Frostvel.INI"});
}

// The first save has to create both a and a/b, the second has to replace a file that is already
// there. The folder listing at the end proves that neither left a temporary behind.
TEST_F(IniFileTest, UpdateFileCreatesTheFolderAndReplacesTheFile)
{
    const std::string Nested = PathOf("a/b/Frostvel.INI");
    {
        TIniFile Ini(Nested);
        Ini.WriteInteger("S", "k", 1);
        Ini.UpdateFile();
    }
    {
        TIniFile Ini(Nested);
        EXPECT_EQ(Ini.ReadInteger("S", "k", 0), 1);
        Ini.WriteInteger("S", "k", 2);
        Ini.UpdateFile();
    }
    EXPECT_EQ(ReadBytes(Nested).value_or(""), "[S]\nk=2\n");
    EXPECT_EQ(QDir(Dir.path() + "/a/b").entryList(QDir::Files | QDir::Hidden), QStringList{"Frostvel.INI"});
}

TEST_F(IniFileTest, AddedLinesEndLikeTheLineBeforeThemAndNoBreakChanges)
{
    struct TCase {
        const char* What;
        std::string Before;
        std::string After;   // after writing k=1 into [S]
    };
    // An added line copies the break of the line it follows, not that of the header or of the
    // majority. In the first row k=1 follows "j=30\n" and so ends with LF although the header ends
    // with CR. If the last line has no break, the one before it is the model: "[S]\r\nj=0" gets
    // CRLF both to finish j=0 and after k=1. LF followed by CR is two breaks, an ending and an
    // empty line, so the section added behind it uses CR.
    const TCase Cases[] = {
        {"CR header, LF lines, LF blank line", "[S]\rj=30\n\n[T]\na=1\n", "[S]\rj=30\nk=1\n\n[T]\na=1\n"},
        {"CRLF header, LF line, CRLF blank line", "[S]\r\nj=0\n\r\n[T]\r\n", "[S]\r\nj=0\nk=1\n\r\n[T]\r\n"},
        {"LF header, CR blank line", "[S]\n\r[T]\r", "[S]\nk=1\n\r[T]\r"},
        {"CR line, CRLF blank line", "[S]\nj=0\r\r\n[T]\n", "[S]\nj=0\rk=1\r\r\n[T]\n"},
        {"last line without a break, CRLF before", "[S]\r\nj=0", "[S]\r\nj=0\r\nk=1\r\n"},
        {"new section after a final CR", "[T]\nx=1\r", "[T]\nx=1\r[S]\rk=1\r"},
        {"new section, no final break, CRLF before", "[T]\r\nx=1", "[T]\r\nx=1\r\n[S]\r\nk=1\r\n"},
        {"new section after LF CR", "[T]\n\r", "[T]\n\r[S]\rk=1\r"},
    };
    for (const TCase& Case : Cases) {
        WriteBytes(Path, Case.Before);
        TIniFile Ini(Path);
        Ini.WriteString("S", "k", "1");
        Ini.UpdateFile();
        EXPECT_EQ(Visible(ReadBytes(Path).value_or("<no file>")), Visible(Case.After)) << Case.What;
    }

    // The seventeen keys written into the section of a file of mixed breaks.
    WriteBytes(Path, "[Frostvel.Settings]\rGameSpeed=30\n\n[Other]\nA=1\n");
    {
        TIniFile Ini(Path);
        // GameSpeed already holds 30, so its line stays as it is. P1_UP goes behind it and takes
        // its LF, not the CR of the header, and P1_DOWN follows P1_UP in the same way; the empty
        // line stays in front of [Other].
        for (const char* Key : {"GameSpeed", "P1_UP", "P1_DOWN"})
            Ini.WriteInteger("Frostvel.Settings", Key, 30);
        Ini.UpdateFile();
    }
    EXPECT_EQ(Visible(ReadBytes(Path).value_or("")),
              Visible("[Frostvel.Settings]\rGameSpeed=30\nP1_UP=30\nP1_DOWN=30\n\n[Other]\nA=1\n"));
}

namespace {

// The text in UTF-16 of the given byte order, behind its byte-order mark.
std::string Utf16(const std::string& Utf8, bool BigEndian)
{
    // With WriteBom the encoder puts the mark in front itself, so the result is a complete file
    // and not a piece to append to another.
    QStringEncoder Encoder(BigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           QStringConverter::Flag::WriteBom);
    return QByteArray(Encoder(QString::fromStdString(Utf8))).toStdString();
}

} // namespace

TEST_F(IniFileTest, Utf16IsReadAsTextAndWrittenBackInItsOwnEncoding)
{
    // The comment line holds characters of one to four bytes in UTF-8, and the last of them needs
    // a surrogate pair in UTF-16. It must come through the save unchanged even though only other
    // lines are edited.
    const std::string Before = "; Grüße, ☃ and 𝄞\r\n[Frostvel.Settings]\r\nGameSpeed=45\r\nNäme=ö\r\n";
    const std::string After = "; Grüße, ☃ and 𝄞\r\n[Frostvel.Settings]\r\nGameSpeed=20\r\nNäme=ö\r\nP1_UP=68\r\n";
    for (const bool BigEndian : {false, true}) {
        SCOPED_TRACE(BigEndian ? "big-endian" : "little-endian");
        WriteBytes(Path, Utf16(Before, BigEndian));
        TIniFile Ini(Path);
        EXPECT_EQ(Ini.ReadInteger("Frostvel.Settings", "GameSpeed", 30), 45);
        EXPECT_EQ(Ini.ReadString("Frostvel.Settings", "Näme", ""), "ö");
        Ini.WriteInteger("Frostvel.Settings", "GameSpeed", 20);
        Ini.WriteInteger("Frostvel.Settings", "P1_UP", 68);
        Ini.UpdateFile();
        EXPECT_EQ(ReadBytes(Path).value_or(""), Utf16(After, BigEndian));
        // Bytes in memory read as the same bytes in the file do.
        const TIniFile InMemory("/nowhere/Frostvel.INI", Utf16(After, BigEndian));
        EXPECT_EQ(InMemory.ReadInteger("Frostvel.Settings", "GameSpeed", 30), 20);
        EXPECT_EQ(InMemory.Contents(), Utf16(After, BigEndian));
    }

    // Text that cannot be read is neither read nor replaced.
    const std::string Unreadable[] = {
        std::string("\xFF\xFE[\0S\0]\0\n", 9),                      // an odd number of bytes
        std::string("\xFF\xFE\x00\xD8[\0S\0]\0", 10),               // a lone high surrogate
        std::string("\xFE\xFF\xDC\x00\0[\0S\0]", 10),               // a lone low surrogate
        std::string("\xFF\xFE\0\0[\0\0\0S\0\0\0]\0\0\0\n\0\0\0", 20), // UTF-32
        std::string("\0\0\xFE\xFF\0\0\0[\0\0\0S\0\0\0]\0\0\0\n", 20),
    };
    for (const std::string& Bytes : Unreadable) {
        // The four bytes added here keep an odd length odd, so the first row still tests what it
        // says. They also put a plain "k=1" into the file, which must not be found by reading the
        // bytes as 8-bit text.
        WriteBytes(Path, Bytes + std::string("k=1\n"));
        TIniFile Ini(Path);
        EXPECT_EQ(Ini.ReadString("S", "k", "d"), "d") << Visible(Bytes);
        Ini.WriteString("S", "k", "2");
        EXPECT_THROW(Ini.UpdateFile(), EIniFileException) << Visible(Bytes);
        EXPECT_EQ(ReadBytes(Path).value_or(""), Bytes + "k=1\n") << Visible(Bytes);
    }
}

TEST_F(IniFileTest, AFileAboveTheBoundIsNeitherReadNorReplaced)
{
    const std::string Section = "[S]\nk=5\n";
    // The line breaks fill the file up to exactly MaxReadSize, the largest size that is still
    // read. The ";" put in front further down makes it one byte too long without changing anything
    // else.
    const std::string Filler(TIniFile::MaxReadSize - Section.size(), '\n');
    WriteBytes(Path, Filler + Section);
    EXPECT_EQ(TIniFile(Path).ReadInteger("S", "k", 7), 5) << "a file of exactly the bound is read";

    WriteBytes(Path, ";" + Filler + Section);
    {
        TIniFile Ini(Path);
        // A file that is too large reads like a missing one. The save must then be refused, since
        // it would otherwise replace contents the program has never seen with just the keys it
        // wrote.
        EXPECT_EQ(Ini.ReadInteger("S", "k", 7), 7);
        Ini.WriteInteger("S", "k", 6);
        try {
            Ini.UpdateFile();
            ADD_FAILURE() << "UpdateFile did not throw";
        } catch (const EIniFileException& E) {
            EXPECT_EQ(E.Reason(), "larger than 1088 KiB");
        }
        // Bytes handed over in memory are held to the same bound as a file.
        EXPECT_THROW(TIniFile(Path, ";" + Filler + Section).Contents(), EIniFileException);
    }
    // A bare comparison instead of EXPECT_EQ, so that a failure does not print more than a
    // megabyte of text twice.
    EXPECT_TRUE(ReadBytes(Path).value_or("") == ";" + Filler + Section);

    // A sparse file of 100 GB: read without taking it into memory.
    const std::string Huge = PathOf("huge.INI");
    WriteBytes(Huge, Section);
    // truncate extends the file with a hole that takes next to no disk space. The section written
    // before is still at its start, so a reader that took in only the first part would find 5; the
    // expected 7 shows that the size alone decides.
    if (truncate(Huge.c_str(), std::int64_t{100} << 30) != 0)
        GTEST_SKIP() << "no sparse file of 100 GB here";
    TIniFile Ini(Huge);
    EXPECT_EQ(Ini.ReadInteger("S", "k", 7), 7);
    Ini.WriteInteger("S", "k", 6);
    EXPECT_THROW(Ini.UpdateFile(), EIniFileException);
    EXPECT_EQ(QFileInfo(QString::fromStdString(Huge)).size(), std::int64_t{100} << 30);
}

// A save once grew an exactly 1 MiB file past the bound, and from the next start on the game
// read only defaults and refused every save.
TEST_F(IniFileTest, TheGameNeverWritesAFileItThenRefuses)
{
    const char* const Keys[] = {"GameSpeed", "ElevationRate", "NumSurfaces", "Sabotage", "MultiColor", "P1_UP",
                                "P1_DOWN", "P1_LEFT", "P1_RIGHT", "P1_DRAW", "P1_ERASE", "P2_UP", "P2_DOWN",
                                "P2_LEFT", "P2_RIGHT", "P2_DRAW", "P2_ERASE", "ComputerPlayer"};
    const std::string Section = "[Frostvel.Settings]\r\n";
    for (const bool Wide : {false, true}) {
        SCOPED_TRACE(Wide ? "UTF-16" : "8-bit");
        // Exactly MaxFileSize bytes, without one of the game's keys: every key grows the file
        // by its longest line.
        std::string Bytes = Section + std::string(TIniFile::MaxFileSize - Section.size(), ';');
        if (Wide) {
            // Each unit takes two bytes and the mark takes two more: 2 * (MaxFileSize / 2 - 1) + 2
            // is MaxFileSize again, which the ASSERT below confirms.
            const std::string Narrow = Section + std::string(TIniFile::MaxFileSize / 2 - 1 - Section.size(), ';');
            Bytes = std::string("\xFF\xFE");
            for (const char C : Narrow)
                Bytes += std::string{C, '\0'};
        }
        ASSERT_EQ(Bytes.size(), TIniFile::MaxFileSize);
        WriteBytes(Path, Bytes);
        {
            TIniFile Ini(Path);
            ASSERT_EQ(Ini.ReadInteger("Frostvel.Settings", "GameSpeed", 30), 30);
            // The smallest integer has the longest decimal form, eleven characters with its sign,
            // so no other value could make these lines longer. In the UTF-16 pass each of the
            // characters costs two bytes, which makes that pass the tighter one.
            for (const char* Key : Keys)
                Ini.WriteInteger("Frostvel.Settings", Key, std::numeric_limits<std::int32_t>::min());
            Ini.UpdateFile();
        }
        const std::size_t Saved = ReadBytes(Path).value_or("").size();
        // The first check proves that the case is a real one, with the file grown past
        // MaxFileSize. The second is the rule itself: the distance between MaxFileSize and
        // MaxReadSize must hold all the lines the game can add. Longer or additional keys use up
        // that room.
        EXPECT_GT(Saved, TIniFile::MaxFileSize);
        EXPECT_LE(Saved, TIniFile::MaxReadSize);
        const TIniFile Next(Path);
        for (const char* Key : Keys)
            EXPECT_EQ(Next.ReadInteger("Frostvel.Settings", Key, 1), Int32Min) << Key;
    }

    // Only a file that was already near the reader's bound can be grown past it: that save is
    // refused with the reason, and the file stays as it was.
    const std::string Near = Section + std::string(TIniFile::MaxReadSize - 10 - Section.size(), ';');
    WriteBytes(Path, Near);
    TIniFile Ini(Path);
    // The file ends ten bytes below the bound, and "GameSpeed=45" alone is twelve characters, so
    // this one key is enough to cross it.
    Ini.WriteInteger("Frostvel.Settings", "GameSpeed", 45);
    try {
        Ini.UpdateFile();
        ADD_FAILURE() << "UpdateFile did not throw";
    } catch (const EIniFileException& E) {
        // The reason differs from that of a file which was too large from the start: here the
        // contents were read, and it is the new text that would not be read back.
        EXPECT_EQ(E.Reason(), "it would grow larger than 1088 KiB, more than the game reads back");
    }
    EXPECT_TRUE(ReadBytes(Path).value_or("") == Near);
}

namespace {

// The text in UTF-16 of the given byte order without a mark; Mark adds one.
std::string Utf16Units(const std::u16string& Text, bool BigEndian)
{
    std::string Bytes;
    for (const char16_t Unit : Text) {
        const char High = static_cast<char>(Unit >> 8);
        const char Low = static_cast<char>(Unit & 0xFF);
        // "[" is the unit 0x005B, so it becomes 00 5B in big-endian order and 5B 00 in
        // little-endian order. Characters that need two units arrive here already split and are
        // written one unit after the other.
        Bytes += BigEndian ? std::string{High, Low} : std::string{Low, High};
    }
    return Bytes;
}

} // namespace

// Only the first bytes of a file can be a byte-order mark; a U+FEFF after them is text. The
// reader once took a UTF-16 file's first U+FEFF for a UTF-8 mark, so the writer and the reader
// disagreed about what the file's first line was.
TEST_F(IniFileTest, OnlyTheFirstBytesAreAByteOrderMark)
{
    const std::string Le = "\xFF\xFE";
    const std::string Be = "\xFE\xFF";
    const auto LE = [](const std::u16string& Text) { return Utf16Units(Text, false); };
    const auto BE = [](const std::u16string& Text) { return Utf16Units(Text, true); };
    struct TCase {
        const char* What;
        std::string Before;
        std::int32_t Read;     // k in [S], 7 when missing
        std::string After;     // after writing k=1 into [S]
    };
    // In the rows with a mark and then U+FEFF, the second one belongs to the first line, which is
    // then no header. k=0 therefore stands before any section, 7 comes back, and the write appends
    // a new [S] at the end. In the rows of nothing but marks the remaining two U+FEFF form a line
    // without a break; it gets one before the section is added, an LF as there is no other break
    // to copy. In the last row the U+FEFF is part of the value, which is therefore no number.
    const TCase Cases[] = {
        {"UTF-8 mark", Bom + "[S]\nk=0\n", 0, Bom + "[S]\nk=1\n"},
        {"UTF-8 mark, then U+FEFF", Bom + Bom + "[S]\nk=0\n", 7, Bom + Bom + "[S]\nk=0\n[S]\nk=1\n"},
        {"UTF-8 mark alone", Bom, 7, Bom + "[S]\nk=1\n"},
        {"UTF-16 LE mark", Le + LE(u"[S]\nk=0\n"), 0, Le + LE(u"[S]\nk=1\n")},
        {"UTF-16 BE mark", Be + BE(u"[S]\nk=0\n"), 0, Be + BE(u"[S]\nk=1\n")},
        {"UTF-16 LE mark, then U+FEFF", Le + LE(u"\uFEFF[S]\nk=0\n"), 7, Le + LE(u"\uFEFF[S]\nk=0\n[S]\nk=1\n")},
        {"UTF-16 BE mark, then U+FEFF", Be + BE(u"\uFEFF[S]\nk=0\n"), 7, Be + BE(u"\uFEFF[S]\nk=0\n[S]\nk=1\n")},
        {"UTF-16 LE mark alone", Le, 7, Le + LE(u"[S]\nk=1\n")},
        {"UTF-16 BE mark alone", Be, 7, Be + BE(u"[S]\nk=1\n")},
        // What a fuzzer found: a mark and two U+FEFF, a line of text without a break.
        {"FE FF FE FF FE FF", "\xFE\xFF\xFE\xFF\xFE\xFF", 7, Be + BE(u"\uFEFF\uFEFF\n[S]\nk=1\n")},
        {"FF FE FF FE FF FE", "\xFF\xFE\xFF\xFE\xFF\xFE", 7, Le + LE(u"\uFEFF\uFEFF\n[S]\nk=1\n")},
        {"U+FEFF inside a line", "[S]\nk=0\xEF\xBB\xBF\n", 7, "[S]\nk=1\n"},
    };
    for (const TCase& Case : Cases) {
        const std::string CasePath = PathOf("bom-" + std::to_string(&Case - Cases) + ".INI");
        WriteBytes(CasePath, Case.Before);
        {
            TIniFile Ini(CasePath);
            EXPECT_EQ(Ini.ReadInteger("S", "k", 7), Case.Read) << Case.What;
            // Asked before any write, Contents() must return the bytes as they were, the mark
            // included. A reader and a writer that disagree about the mark would show up here
            // first.
            EXPECT_EQ(Ini.Contents(), Case.Before) << Case.What;
            Ini.WriteInteger("S", "k", 1);
            Ini.UpdateFile();
        }
        EXPECT_EQ(Visible(ReadBytes(CasePath).value_or("<none>")), Visible(Case.After)) << Case.What;
        // What was written reads as written, and writing it again changes nothing.
        TIniFile Again(CasePath);
        EXPECT_EQ(Again.ReadInteger("S", "k", 7), 1) << Case.What;
        Again.WriteInteger("S", "k", 1);
        // Writing the value just read must not count as a change. If the writer looked at another
        // line than the reader, it would add a second key at this point.
        EXPECT_FALSE(Again.Changed()) << Case.What;
    }
}

// A folder whose name is not UTF-8 once lost every save: the path went through a Qt string,
// which replaced the byte, and the file was written elsewhere or not at all.
TEST_F(IniFileTest, APathIsTheSameBytesFromEndToEnd)
{
    const std::string Folder = PathOf("nof\xFF\xFE-\xC3");
    const QByteArray OldConfig = qgetenv("XDG_CONFIG_HOME");
    const bool HadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Folder + "/sub"));
    const std::string FileName = SettingsFileName();
    if (HadConfig)
        qputenv("XDG_CONFIG_HOME", OldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(FileName, Folder + "/sub/Frostvel.INI");

    // The first pass finds nothing and gets the default 0, the second reads the 1 left by the
    // first, so Value - 1 is expected in both. The second pass would also fail if the first save
    // had gone to another place than the one being read.
    for (const int Value : {1, 2}) {   // a new file in a new folder, then a file already there
        TIniFile Ini(FileName);
        EXPECT_EQ(Ini.ReadInteger("S", "k", 0), Value - 1);
        Ini.WriteInteger("S", "k", Value);
        ASSERT_NO_THROW(Ini.UpdateFile());
        EXPECT_EQ(ReadBytes(FileName).value_or("<none>"), "[S]\nk=" + std::to_string(Value) + "\n");
    }
    // Nothing went to a folder of a similar name.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
}

// Two copies of the game on one folder: the last to save undid the other's changes, since
// every save wrote every key with the saver's values.
TEST_F(IniFileTest, TwoProgramsSavingInTurnKeepEachOthersChanges)
{
    // Stands for one running program. A TIniFile lives only for one read or save, while the
    // history outlives it and remembers what this program last saw in the file. A save writes all
    // three keys each time; the history is what separates a value the program changed from one it
    // merely still holds.
    struct TGame {
        TIniHistory History;   // each program's own
        std::int32_t Sabotage = 1;
        std::int32_t MultiColor = 0;
        std::int32_t GameSpeed = 30;
        void Read(const std::string& Path)
        {
            const TIniFile Ini(Path, History);
            // The current value serves as the default, so a key missing from the file leaves the
            // field as it was.
            Sabotage = Ini.ReadInteger("Frostvel.Settings", "Sabotage", Sabotage);
            MultiColor = Ini.ReadInteger("Frostvel.Settings", "MultiColor", MultiColor);
            GameSpeed = Ini.ReadInteger("Frostvel.Settings", "GameSpeed", GameSpeed);
        }
        void Save(const std::string& Path)
        {
            TIniFile Ini(Path, History);
            Ini.WriteInteger("Frostvel.Settings", "Sabotage", Sabotage);
            Ini.WriteInteger("Frostvel.Settings", "MultiColor", MultiColor);
            Ini.WriteInteger("Frostvel.Settings", "GameSpeed", GameSpeed);
            Ini.UpdateFile();
        }
    };
    for (const bool FileAtStart : {true, false}) {
        SCOPED_TRACE(FileAtStart ? "a file at start" : "no file at start");
        const std::string CasePath = PathOf(FileAtStart ? "with.INI" : "without.INI");
        if (FileAtStart)
            WriteBytes(CasePath, "[Frostvel.Settings]\nSabotage=1\nMultiColor=0\nGameSpeed=0x1E\n");
        TGame A;
        TGame B;
        A.Read(CasePath);
        B.Read(CasePath);
        // A turns Sabotage off and saves. B still holds 1, the value it read, so writing 1 is no
        // change of B's and the file keeps A's 0. B's MultiColor differs from what B read and does
        // go in.
        A.Sabotage = 0;
        A.Save(CasePath);
        B.MultiColor = 1;
        B.Save(CasePath);
        // 0x1E is 30, the value both programs read and write back. As neither changed it, the
        // hexadecimal text has to stay; only the file made from nothing gets the decimal form.
        const std::string Speed = FileAtStart ? "0x1E" : "30";   // unchanged by both: the file's own text
        EXPECT_EQ(ReadBytes(CasePath).value_or(""),
                  "[Frostvel.Settings]\nSabotage=0\nMultiColor=1\nGameSpeed=" + Speed + "\n");
        // A saves again without a change: B's stays. Then a change of A's own wins.
        A.Save(CasePath);
        A.GameSpeed = 20;
        A.Save(CasePath);
        // B still holds 30 for GameSpeed, which is also what it last read, so A's 20 survives this
        // save.
        B.Save(CasePath);
        EXPECT_EQ(ReadBytes(CasePath).value_or(""), "[Frostvel.Settings]\nSabotage=0\nMultiColor=1\nGameSpeed=20\n");
        // A change that the file already holds is one the program shares with it: a later
        // change by the other stands.
        B.GameSpeed = 20;
        B.Save(CasePath);
        A.GameSpeed = 25;
        A.Save(CasePath);
        // B writes 20 again, the value it shared with the file at its previous save, so it changes
        // nothing and A's 25 stays.
        B.Save(CasePath);
        EXPECT_EQ(ReadBytes(CasePath).value_or(""), "[Frostvel.Settings]\nSabotage=0\nMultiColor=1\nGameSpeed=25\n");
        // A key the file lost meanwhile comes back with the saver's value.
        WriteBytes(CasePath, "[Frostvel.Settings]\nSabotage=0\n");
        // MultiColor and GameSpeed are gone from the file, so B's 1 and 20 are added although B
        // did not change them. Sabotage is still there, and for that key B's unchanged 1 again
        // gives way to the file's 0.
        B.Save(CasePath);
        EXPECT_EQ(ReadBytes(CasePath).value_or(""), "[Frostvel.Settings]\nSabotage=0\nMultiColor=1\nGameSpeed=20\n");
    }
}

// A save killed between making its temporary file and renaming it left the temporary behind
// for good; the next save removes such leftovers, and nothing else.
TEST_F(IniFileTest, ASaveRemovesTheTemporariesOfAKilledSave)
{
    const QStringList Stale = {"Frostvel.INI.save-Ab12Cd", "Frostvel.INI.save-zzzzzz"};
    // Each of these misses the pattern of a temporary, the file's name followed by ".save-" and
    // six characters, by one detail: five characters, one too many, another word, no "save-",
    // another file, or another case of letters. They may belong to someone else and have to stay.
    const QStringList Others = {"Frostvel.INI.save-Ab12C", "Frostvel.INI.save-Ab12Cd~", "Frostvel.INI.backup",
                                "Frostvel.INI.Ab12Cd", "Other.INI.save-abcdef", "frostvel.ini.save-abcdef"};
    for (const QString& Name : Stale + Others)
        WriteBytes(PathOf(Name.toStdString()), "x");
    // The name fits the pattern, as "folder" has six letters, but it is a folder and so must be
    // left alone.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("Frostvel.INI.save-folder"));
    ASSERT_TRUE(QDir(Dir.path()).mkpath("elsewhere"));
    WriteBytes(PathOf("elsewhere/Frostvel.INI.save-abcdef"), "x");
    const auto Left = [this] {
        return QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    };

    {
        // While another save holds the folder, its temporary file is not stale.
        const int Held = open(Dir.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(Held, 0);
        // An flock belongs to the open file description, so this lock stands in the way of the
        // save below even though both are in the same process. The save must not fail or wait for
        // it: it goes ahead and only leaves the clearing up to another time.
        ASSERT_EQ(flock(Held, LOCK_EX), 0);
        TIniFile Ini(Path);
        Ini.WriteInteger("S", "k", 1);
        Ini.UpdateFile();
        close(Held);
        for (const QString& Name : Stale)
            EXPECT_TRUE(Left().contains(Name)) << Name.toStdString();
    }

    {
        // A save that went ahead without the folder holds its temporary file while it writes it.
        const std::string Writing = PathOf("Frostvel.INI.save-Live01");
        WriteBytes(Writing, "x");
        const int Held = open(Writing.c_str(), O_RDONLY);
        ASSERT_GE(Held, 0);
        // Here the lock is on the temporary file itself and the folder is free, so the save does
        // clear up and has to spare this one file because it is held.
        ASSERT_EQ(flock(Held, LOCK_EX), 0);
        TIniFile Ini(Path);
        Ini.WriteInteger("S", "k", 2);
        Ini.UpdateFile();
        close(Held);
        EXPECT_TRUE(Left().contains("Frostvel.INI.save-Live01"));
    }

    // No lock is held any more. Frostvel.INI.save-Live01 lost its protection with close(Held) and
    // is now a leftover like the two stale ones, which is why it is missing from the expected
    // names.
    TIniFile Ini(Path);
    Ini.WriteInteger("S", "k", 3);
    Ini.UpdateFile();
    QStringList Expected = Others + QStringList{"Frostvel.INI", "Frostvel.INI.save-folder", "elsewhere"};
    Expected.sort();
    EXPECT_EQ(Left(), Expected);
    EXPECT_TRUE(ReadBytes(PathOf("elsewhere/Frostvel.INI.save-abcdef")));
}

namespace {

// Uses lstat, which does not follow a symbolic link: the tests of links need to see whether the
// name itself is still a link.
struct stat StatOf(const std::string& Path)
{
    struct stat Info {};
    EXPECT_EQ(lstat(Path.c_str(), &Info), 0) << Path;
    return Info;
}

} // namespace

TEST_F(IniFileTest, AnUnchangedFileIsNotWrittenAndAChangedOneKeepsModeOwnerAndItsOldLinksWhole)
{
    const std::string Old = "[S]\r\nk=1\r\nj = 0x20\r\n";
    const std::string Link = PathOf("other-name.INI");
    WriteBytes(Path, Old);
    ASSERT_EQ(chmod(Path.c_str(), 0640), 0);
    // A hard link makes both names share one file. Writing into that file would change the text
    // under both; replacing it under one name leaves the other with the old text, and this is how
    // the test tells the two apart.
    ASSERT_EQ(link(Path.c_str(), Link.c_str()), 0);
    const struct stat Before = StatOf(Path);
    {
        TIniFile Ini(Path);
        Ini.WriteString("S", "k", "1");
        EXPECT_FALSE(Ini.Changed());
        Ini.UpdateFile();
    }
    const struct stat Unchanged = StatOf(Path);
    // A new file put in place would have another inode and just one link, and a write into the old
    // one would move its modification time. Together the four checks rule out both.
    EXPECT_EQ(Unchanged.st_ino, Before.st_ino);
    EXPECT_EQ(Unchanged.st_nlink, 2u);
    EXPECT_EQ(Unchanged.st_mtim.tv_nsec, Before.st_mtim.tv_nsec);
    EXPECT_EQ(Unchanged.st_mtim.tv_sec, Before.st_mtim.tv_sec);

    // A change replaces the file whole: this name gets the new text, the other keeps the old.
    const bool Root = geteuid() == 0;
    // As a temporary file would hardly get either of these modes by itself, finding it afterwards
    // shows that it was carried over from the old file.
    const mode_t Mode = Root ? 0444 : 0604;   // a read-only file is refused to anyone but root
    ASSERT_EQ(chmod(Path.c_str(), Mode), 0);
    if (Root) {
        // Only root can give a file away, so the owner is put to the test only then. Otherwise the
        // checks below compare with the owner the file had from the start.
        ASSERT_EQ(chown(Path.c_str(), 65534, 65534), 0);
    }
    {
        TIniFile Ini(Path);
        Ini.WriteString("S", "k", "2");
        Ini.UpdateFile();
    }
    // Only the k line differs: the CRLF breaks and the spacing and hexadecimal form of j are those
    // of the old file.
    EXPECT_EQ(ReadBytes(Path).value_or(""), "[S]\r\nk=2\r\nj = 0x20\r\n");
    EXPECT_EQ(ReadBytes(Link).value_or(""), Old);
    const struct stat After = StatOf(Path);
    EXPECT_EQ(After.st_mode & 07777, Mode);
    EXPECT_EQ(After.st_uid, Root ? 65534u : Before.st_uid);
    EXPECT_EQ(After.st_gid, Root ? 65534u : Before.st_gid);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary left";
}

TEST_F(IniFileTest, LinksAreFollowedAndKeptAndALinkToNothingIsLeftAlone)
{
    QTemporaryDir Elsewhere;
    const std::string Target = (Elsewhere.path() + "/real.INI").toStdString();
    WriteBytes(Target, "[S]\nk=1\n");
    ASSERT_EQ(symlink(Target.c_str(), Path.c_str()), 0);
    {
        TIniFile Ini(Path);
        EXPECT_EQ(Ini.ReadInteger("S", "k", 0), 1);
        Ini.WriteInteger("S", "k", 2);
        Ini.UpdateFile();
    }
    // A rename onto Path itself would have replaced the link with a regular file and left the
    // target at 1. The save has to resolve the link first and replace the file it leads to.
    EXPECT_TRUE(S_ISLNK(StatOf(Path).st_mode));
    EXPECT_EQ(ReadBytes(Target).value_or(""), "[S]\nk=2\n");

    const std::string Missing = (Elsewhere.path() + "/gone/Frostvel.INI").toStdString();
    const std::string Loop = PathOf("loop.INI");
    // A link to itself can never be resolved; opening it fails instead of finding nothing. It must
    // be refused just like the link to a missing file.
    ASSERT_EQ(symlink(Loop.c_str(), Loop.c_str()), 0);
    // symlink does not overwrite an existing name, so the first link has to go before Path can
    // point to the missing file.
    ASSERT_EQ(unlink(Path.c_str()), 0);
    ASSERT_EQ(symlink(Missing.c_str(), Path.c_str()), 0);
    for (const std::string& Name : {Path, Loop}) {
        TIniFile Ini(Name);
        EXPECT_EQ(Ini.ReadInteger("S", "k", 7), 7);
        Ini.WriteInteger("S", "k", 2);
        EXPECT_THROW(Ini.UpdateFile(), EIniFileException) << Name;
        EXPECT_TRUE(S_ISLNK(StatOf(Name).st_mode)) << Name;
    }
    // The link leads into a folder that does not exist, and a refused save must not have created
    // it on the way.
    EXPECT_FALSE(QFileInfo::exists(Elsewhere.path() + "/gone"));
}

// Without a folder, the reason a save is refused says where the file is kept and what the
// variables hold instead.
TEST(SettingsFileName, OnlyAnAbsoluteFolderCounts)
{
    struct TCase {
        const char* ConfigHome;   // nullptr: unset
        const char* Home;
        std::string Expected;
        const char* Named = nullptr;   // in the reason, for a name without a folder
    };
    // XDG_CONFIG_HOME counts only if it starts with a slash; unset, empty and relative values are
    // all passed over in favour of HOME plus "/.config". If HOME is no absolute path either, the
    // bare file name is left. A slash at the end of a folder is not doubled, and HOME at "/" gives
    // "/.config/Frostvel.INI".
    const TCase Cases[] = {
        {"/cfg", "/home/p", "/cfg/Frostvel.INI"},
        {"/cfg/", "/home/p", "/cfg/Frostvel.INI"},
        {nullptr, "/home/p", "/home/p/.config/Frostvel.INI"},
        {"", "/home/p", "/home/p/.config/Frostvel.INI"},
        {"cfg", "/home/p", "/home/p/.config/Frostvel.INI"},
        {"./cfg", "/home/p/", "/home/p/.config/Frostvel.INI"},
        {nullptr, "/", "/.config/Frostvel.INI"},
        {nullptr, nullptr, "Frostvel.INI", "XDG_CONFIG_HOME is not set, HOME is not set"},
        {"", "", "Frostvel.INI", "XDG_CONFIG_HOME is \"\", HOME is \"\""},
        {"cfg", "home", "Frostvel.INI", "XDG_CONFIG_HOME is \"cfg\", HOME is \"home\""},
    };
    const QByteArray OldConfig = qgetenv("XDG_CONFIG_HOME");
    const bool HadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray OldHome = qgetenv("HOME");
    // Unset and empty are different cases in the table, since the reason words them differently;
    // nullptr stands for unset.
    const auto Set = [](const char* Name, const char* Value) {
        if (Value)
            qputenv(Name, Value);
        else
            qunsetenv(Name);
    };
    for (const TCase& Case : Cases) {
        Set("XDG_CONFIG_HOME", Case.ConfigHome);
        Set("HOME", Case.Home);
        SCOPED_TRACE(std::string(Case.ConfigHome ? Case.ConfigHome : "<unset>") + ", " + (Case.Home ? Case.Home : "<unset>"));
        EXPECT_EQ(SettingsFileName(), Case.Expected);
        if (Case.Named == nullptr)
            continue;
        // A bare name can still be edited in memory. It is the save that refuses, and its reason
        // has to name both places where the file could be kept and what each variable holds.
        TIniFile Ini(SettingsFileName());
        Ini.WriteInteger("S", "k", 6);
        try {
            Ini.UpdateFile();
            ADD_FAILURE() << "UpdateFile did not throw";
        } catch (const EIniFileException& E) {
            EXPECT_NE(E.Reason().find("$XDG_CONFIG_HOME/Frostvel.INI or else $HOME/.config/Frostvel.INI"), std::string::npos)
                << E.Reason();
            EXPECT_NE(E.Reason().find(Case.Named), std::string::npos) << E.Reason();
        }
    }
    // The loop uses only EXPECT checks and catches the exception it provokes, so a failed row
    // still gets here and the variables are restored.
    Set("XDG_CONFIG_HOME", HadConfig ? OldConfig.constData() : nullptr);
    qputenv("HOME", OldHome);
}

TEST_F(IniFileTest, ANameWithoutAFolderIsNeverTheWorkingFolders)
{
    // The file lies in the folder that becomes the working folder, under just the name used below.
    // Reading 7 instead of 5 shows that a name without a folder is not looked up there.
    WriteBytes(Path, "[S]\nk=5\n");
    const QString OldFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    TIniFile Ini("Frostvel.INI");
    EXPECT_EQ(Ini.ReadInteger("S", "k", 7), 7);
    Ini.WriteInteger("S", "k", 6);
    try {
        Ini.UpdateFile();
        ADD_FAILURE() << "UpdateFile did not throw";
    } catch (const EIniFileException& E) {
        // what() names only the file and is the same for every cause; the cause itself is in
        // Reason().
        EXPECT_STREQ(E.what(), "Unable to write to Frostvel.INI");
    }
    // The working folder belongs to the whole process and has to be moved back before the fixture
    // deletes the temporary one.
    QDir::setCurrent(OldFolder);
    EXPECT_EQ(ReadBytes(Path).value_or(""), "[S]\nk=5\n");
}
