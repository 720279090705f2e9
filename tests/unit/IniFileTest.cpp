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

#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/IniFile.h"

namespace {

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
const std::string Bom = "\xEF\xBB\xBF";

void WriteBytes(const std::string& Path, const std::string& Bytes)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Bytes;
    ASSERT_TRUE(Out.good()) << Path;
}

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

std::string Folded(const std::string& Text)
{
    std::string Out;
    for (char C : Text)
        if (C != ' ')
            Out += static_cast<char>(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
    return Out;
}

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
        std::int32_t Value = 12345;
        const bool Ok = TryStrToInt(Case.Text, Value);
        EXPECT_EQ(Ok, Case.Value.has_value()) << '"' << Case.Text << '"';
        EXPECT_EQ(Value, Case.Value.value_or(12345)) << '"' << Case.Text << "\" (unchanged on failure)";
    }
}

TEST_F(IniFileTest, IntegerAndBooleanValuesAsStored)
{
    struct TCase {
        std::string Line;     // the key's line in section [S]; empty: no such line
        std::int32_t Integer; // ReadInteger with default 30
        bool Bool;            // ReadBool with default true
    };
    const TCase Cases[] = {
        {"k=45", 45, true}, {"k = -5 ", -5, true}, {"k=70000", 70000, true}, {"k=0", 0, false},
        {"k=2", 2, true}, {"k=0x41", 65, true}, {"k=0X41", 65, true}, {"k=$41", 65, true},
        {"k=\"0x41\"", 65, true}, {"k='12'", 12, true}, {"k=\" 12\"", 12, true}, {"k=\"12 \"", 30, true},
        {"k=", 30, true}, {"k=word", 30, true}, {"k=0x", 30, true}, {"k=0x-5", 30, true},
        {"k=12 ; comment", 30, true}, {"k", 30, true}, {"", 30, true},
    };
    for (const TCase& Case : Cases) {
        WriteBytes(Path, "[S]\n" + Case.Line + "\n");
        const TIniFile Ini(Path);
        EXPECT_EQ(Ini.ReadInteger("S", "k", 30), Case.Integer) << Case.Line;
        EXPECT_EQ(Ini.ReadBool("S", "k", true), Case.Bool) << Case.Line;
    }
    WriteBytes(Path, "[S]\nk=word\n");
    EXPECT_FALSE(TIniFile(Path).ReadBool("S", "k", false));
}

TEST_F(IniFileTest, ReadsThePlatformsWay)
{
    struct TCase {
        const char* What;
        std::string File;
        std::string Section, Key;
        std::string Expected;   // "<default>" when the default comes back
    };
    const TCase Cases[] = {
        {"plain", "[S]\nk=v\n", "S", "k", "v"},
        {"case of names", "[frostvel.SETTINGS]\ngAmEsPeEd=v\n", "Frostvel.Settings", "GameSpeed", "v"},
        {"blanks trimmed", "  [  S  ]  \n\t  k   =   v w  \t\n", "S", "k", "v w"},
        {"names trimmed", "[S]\nk=v\n", " S ", " k ", "v"},
        {"text after ]", "[S] ; about S\nk=v\n", "S", "k", "v"},
        {"value holds =", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"empty value", "[S]\nk=\n", "S", "k", ""},
        {"blank value", "[S]\nk=   \n", "S", "k", ""},
        {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"first section wins", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "1"},
        {"only the first section", "[S]\na=1\n[S]\nk=2\n", "S", "k", "<default>"},
        {"other sections", "[T]\nk=1\n[S]\nj=2\nk=3\n[U]\nk=4\n", "S", "k", "3"},
        {"key in the next section", "[S]\n[T]\nk=1\n", "S", "k", "<default>"},
        {"key before any section", "k=1\n[S]\n", "S", "k", "<default>"},
        {"line without =", "[S]\nk\nk v\n", "S", "k", "<default>"},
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

TEST_F(IniFileTest, MissingFileGivesDefaultsAndCreatesNothing)
{
    const std::string Nested = PathOf("no/such/folder/Frostvel.INI");
    const TIniFile Ini(Nested);
    EXPECT_EQ(Ini.ReadString("S", "k", "d"), "d");
    EXPECT_EQ(Ini.ReadString("S", "k", std::string(3000, 'd')), std::string(2047, 'd'));
    EXPECT_EQ(Ini.ReadInteger("S", "k", -7), -7);
    EXPECT_TRUE(Ini.ReadBool("S", "k", true));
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
    const TCase Cases[] = {
        {"new file", std::nullopt, {{"Frostvel.Settings", "GameSpeed", "30"}, {"Frostvel.Settings", "Sabotage", "1"}},
         "[Frostvel.Settings]\nGameSpeed=30\nSabotage=1\n"},
        {"empty file", "", {{"S", "k", "1"}}, "[S]\nk=1\n"},
        {"present key keeps its line and spelling", "[s]\n  gamespeed =  30  \n", {{"S", "GameSpeed", "45"}},
         "[s]\n  gamespeed =  45\n"},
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
        {"line without = is no key", "[S]\nk\n", {{"S", "k", "1"}}, "[S]\nk\nk=1\n"},
        {"quoted value replaced", "[S]\nk=\"a\"\n", {{"S", "k", "5"}}, "[S]\nk=5\n"},
        {"empty value", "[S]\nk=1\n", {{"S", "k", ""}}, "[S]\nk=\n"},
        {"unknown keys, comments, spacing survive",
         "; top\n\n  [ S ]  \n;c\n  a  =  1\nzz = ?\n\n[T]\n  t=1\n", {{"S", "a", "2"}, {"S", "b", "3"}},
         "; top\n\n  [ S ]  \n;c\n  a  =  2\nzz = ?\nb=3\n\n[T]\n  t=1\n"},
        {"CRLF", "[S]\r\na=1\r\n", {{"S", "b", "2"}, {"T", "c", "3"}}, "[S]\r\na=1\r\nb=2\r\n[T]\r\nc=3\r\n"},
        {"CR", "[S]\ra=1", {{"S", "b", "2"}, {"T", "c", "3"}}, "[S]\ra=1\rb=2\r[T]\rc=3\r"},
        {"BOM kept", Bom + "[S]\r\na=1\r\n", {{"S", "a", "2"}, {"S", "b", "3"}}, Bom + "[S]\r\na=2\r\nb=3\r\n"},
        {"BOM only", Bom, {{"S", "k", "1"}}, Bom + "[S]\nk=1\n"},
        {"names written without blanks", "", {{" S ", " k ", "1"}, {"S", "k", "2"}}, "[S]\nk=2\n"},
    };
    for (const TCase& Case : Cases) {
        QFile::remove(QString::fromStdString(Path));
        if (Case.Before)
            WriteBytes(Path, *Case.Before);
        {
            TIniFile Ini(Path);
            for (const TWrite& W : Case.Writes)
                Ini.WriteString(W.Section, W.Key, W.Value);
            Ini.UpdateFile();
        }
        EXPECT_EQ(Visible(ReadBytes(Path).value_or("<no file>")), Visible(Case.After)) << Case.What;
        // Read back from the file, each key gives the last value written to it.
        const TIniFile Reread(Path);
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

TEST_F(IniFileTest, IntegersAndBooleansAreWrittenAsDecimal)
{
    TIniFile Ini(Path);
    Ini.WriteInteger("S", "a", -25536);
    Ini.WriteInteger("S", "b", Int32Min);
    Ini.WriteBool("S", "c", true);
    Ini.WriteBool("S", "d", false);
    Ini.UpdateFile();
    EXPECT_EQ(ReadBytes(Path).value_or(""), "[S]\na=-25536\nb=-2147483648\nc=1\nd=0\n");
}

TEST_F(IniFileTest, TextThatWouldBreakTheLineStructureIsRefused)
{
    WriteBytes(Path, "[S]\nk=1\n");
    TIniFile Ini(Path);
    const std::pair<std::string, std::string> BadNames[] = {
        {"S", ""}, {"S", "  "}, {"S", "a=b"}, {"S", "[k]"}, {"S", "k\n[T]"}, {"S\nx", "k"}, {"S]\r[T", "k"},
    };
    for (const auto& [Section, Key] : BadNames)
        EXPECT_THROW(Ini.WriteString(Section, Key, "1"), std::invalid_argument) << Section << "/" << Key;
    EXPECT_THROW(Ini.WriteString("S", "k", "2\n[T]\nk=3"), std::invalid_argument);
    EXPECT_THROW(Ini.WriteString("S", "k", "2\r"), std::invalid_argument);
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
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(NotADir));
    const std::string FileName = SettingsFileName();
    if (HadConfig)
        qputenv("XDG_CONFIG_HOME", OldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");

    ASSERT_EQ(FileName, NotADir + "/Frostvel.INI");
    TIniFile Ini(FileName);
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
    Ini.WriteString("S", "k", std::string(64 * 1024, 'x'));

    {
        // A file size limit makes the write come up short (EFBIG) instead of raising SIGXFSZ.
        struct TSmallFileLimit {
            rlimit Old {};
            void (*OldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
            TSmallFileLimit()
            {
                getrlimit(RLIMIT_FSIZE, &Old);
                rlimit Small = Old;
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
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Frostvel.INI"});
}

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
