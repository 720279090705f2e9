/*
 * Holds the settings file as one string and edits it in place. The constructor loads the text, and
 * each read or write has Find scan it line by line for the section and key. Find answers with
 * offsets into the string: ReadString cuts the value out there, WriteString replaces it or inserts
 * a new line. The integer and bool methods go through the string ones. Edits stay in memory until
 * UpdateFile is called, which refuses if the load had failed.
 */
#include "IniFile.h"

#include <string_view>
#include <utility>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

namespace {

// The UTF-8 byte order mark. Left on the first line, it would keep a section header there from
// starting with "[".
constexpr std::string_view Bom = "\xEF\xBB\xBF";

// CR and LF are not blanks here, so Trim leaves them on a name and WriteString's line break check
// still sees them.
bool IsBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\v' || C == '\f';
}

std::string_view Trim(std::string_view Text)
{
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// Folds ASCII letters alone, whatever the locale; the bytes of other UTF-8 characters must match
// exactly.
char AsciiLower(char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool SameText(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (AsciiLower(A[I]) != AsciiLower(B[I]))
            return false;
    return true;
}

bool HasLineBreak(std::string_view Text)
{
    return Text.find_first_of("\r\n") != std::string_view::npos;
}

std::size_t BodyStart(const std::string& Text)
{
    return std::string_view(Text).substr(0, Bom.size()) == Bom ? Bom.size() : 0;
}

// One line of the text: [Begin, End) is its content, Next is where the following line starts.
// CRLF, LF and a lone CR all end a line.
struct TLine {
    std::size_t Begin;
    std::size_t End;
    std::size_t Next;
    bool HasBreak() const { return Next != End; }
};

// For "a=1\r\nb" from 0, End is 3 and Next is 5. A last line without a break gets End equal to
// Next, which is what HasBreak tests.
TLine LineAt(const std::string& Text, std::size_t Begin)
{
    std::size_t End = Text.find_first_of("\r\n", Begin);
    if (End == std::string::npos)
        return TLine{Begin, Text.size(), Text.size()};
    std::size_t Next = End + 1;
    if (Text[End] == '\r' && Next < Text.size() && Text[Next] == '\n')
        ++Next;
    return TLine{Begin, End, Next};
}

// The name of a section header "[ Name ]" (the text up to the last "]", trimmed), if the trimmed
// line is one.
bool SectionHeader(std::string_view Trimmed, std::string_view& Name)
{
    if (Trimmed.empty() || Trimmed.front() != '[')
        return false;
    // Searching from the back lets a name contain "]", and whatever follows the last one is
    // ignored: "[Game] x" gives "Game".
    const std::size_t Close = Trimmed.rfind(']');
    if (Close == 0 || Close == std::string_view::npos)
        return false;
    Name = Trim(Trimmed.substr(1, Close - 1));
    return true;
}

// The line ending the file already uses; LF for a file without one.
std::string_view LineEnding(const std::string& Text)
{
    // The first break in the text decides, so a file with mixed endings gets new lines in the
    // style of its first line.
    const std::size_t At = Text.find_first_of("\r\n");
    if (At == std::string::npos || Text[At] == '\n')
        return "\n";
    return At + 1 < Text.size() && Text[At + 1] == '\n' ? "\r\n" : "\r";
}

// Removes one pair of equal quotes; a lone or unmatched quote stays. The length limit applies
// after that, so the quotes do not count towards it.
std::string Unquoted(std::string_view Value)
{
    if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') && Value.back() == Value.front())
        Value = Value.substr(1, Value.size() - 2);
    return std::string(Value.substr(0, TIniFile::MaxValueLength));
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

} // namespace

// The offsets point into FText and hold only until the text is next changed.
struct TIniFile::TLookup {
    bool SectionFound = false;
    bool KeyFound = false;
    std::size_t ValueBegin = 0;   // after "=" and the blanks that follow it
    std::size_t ValueEnd = 0;     // the end of the line's content
    std::size_t InsertAt = 0;     // just past the section's last non-blank line
    bool InsertNeedsBreak = false; // that line ends the file without a line break
};

// The scan stops at the first matching key, so of duplicate keys the first one is both read and
// rewritten. Without a match, InsertAt tells WriteString where a new key belongs.
TIniFile::TLookup TIniFile::Find(const std::string& Section, const std::string& Ident) const
{
    const std::string_view WantedSection = Trim(Section);
    const std::string_view WantedKey = Trim(Ident);
    TLookup Result;
    bool InSection = false;
    for (std::size_t Pos = BodyStart(FText); Pos < FText.size();) {
        const TLine Line = LineAt(FText, Pos);
        Pos = Line.Next;
        const std::string_view Content(FText.data() + Line.Begin, Line.End - Line.Begin);
        const std::string_view Trimmed = Trim(Content);

        std::string_view Name;
        if (SectionHeader(Trimmed, Name)) {
            if (InSection)
                break;   // only the first matching section counts
            if (SameText(Name, WantedSection)) {
                InSection = true;
                Result.SectionFound = true;
                // A section without any lines takes its first key right below the header.
                Result.InsertAt = Line.Next;
                Result.InsertNeedsBreak = !Line.HasBreak();
            }
            continue;
        }
        // Blank lines do not move InsertAt, so a new key joins the others above the gap before the
        // next section. Adding Y=2 to section A of "[A]\nX=1\n\n[B]\n" inserts at offset 8, before
        // the empty line.
        if (!InSection || Trimmed.empty())
            continue;

        Result.InsertAt = Line.Next;
        Result.InsertNeedsBreak = !Line.HasBreak();
        // The first "=" splits the line, so a value may itself contain "=". A line without one is
        // never a key, but it still moves InsertAt.
        const std::size_t Equals = Content.find('=');
        if (Equals != std::string_view::npos && SameText(Trim(Content.substr(0, Equals)), WantedKey)) {
            std::size_t ValueBegin = Line.Begin + Equals + 1;
            // Blanks after "=" stay outside the value and survive a rewrite: "Key = 5" set to 7
            // becomes "Key = 7".
            while (ValueBegin < Line.End && IsBlank(FText[ValueBegin]))
                ++ValueBegin;
            Result.KeyFound = true;
            Result.ValueBegin = ValueBegin;
            Result.ValueEnd = Line.End;
            break;
        }
    }
    return Result;
}

TIniFile::TIniFile(std::string FileName)
    : FFileName(std::move(FileName))
{
    const QString Path = QString::fromStdString(FFileName);
    const QFileInfo Info(Path);
    // A missing file leaves FUnreadable false, so UpdateFile may create it.
    if (!Info.exists())
        return;
    // Opening a pipe or a device would block or read without end; a directory has no text.
    if (!Info.isFile()) {
        FUnreadable = true;
        return;
    }
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly)) {
        FUnreadable = true;
        return;
    }
    const QByteArray Bytes = File.readAll();
    // readAll returns what it got even after an error; without this check a partial text could
    // later replace the whole file.
    if (File.error() != QFileDevice::NoError) {
        FUnreadable = true;
        return;
    }
    FText.assign(Bytes.constData(), static_cast<std::size_t>(Bytes.size()));
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const
{
    // A key with nothing after "=" counts as found and gives an empty string, not Default.
    const TLookup Found = Find(Section, Ident);
    if (!Found.KeyFound)
        return Default.substr(0, MaxValueLength);
    const std::string_view Raw(FText.data() + Found.ValueBegin, Found.ValueEnd - Found.ValueBegin);
    return Unquoted(Trim(Raw));
}

std::int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default) const
{
    // A missing key reads as empty text, which TryStrToInt rejects, so it ends in Default as well.
    std::string Text = ReadString(Section, Ident, std::string());
    if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X'))
        Text.replace(0, 2, "$");
    std::int32_t Value = Default;
    return TryStrToInt(Text, Value) ? Value : Default;
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const
{
    // Any integer but 0 is true; a word such as "yes" is no integer and gives Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    const std::string_view SectionName = Trim(Section);
    const std::string_view Key = Trim(Ident);
    // Checked before the text is touched, so a refused write changes nothing. A key starting with
    // "[" could be taken for a header on the next scan, and one holding "=" would be split too
    // early.
    if (HasLineBreak(SectionName) || HasLineBreak(Value) || HasLineBreak(Key) || Key.empty()
        || Key.find('=') != std::string_view::npos || Key.front() == '[')
        throw std::invalid_argument("TIniFile: a section, key or value that does not fit on one line");

    const TLookup Found = Find(Section, Ident);
    if (Found.KeyFound) {
        // Replaces up to the end of the content, trailing blanks included, and leaves the line's
        // own break alone.
        FText.replace(Found.ValueBegin, Found.ValueEnd - Found.ValueBegin, Value);
        return;
    }

    const std::string_view Eol = LineEnding(FText);
    std::string Lines;
    std::size_t At;
    if (Found.SectionFound) {
        At = Found.InsertAt;
        // Without this break, adding B=2 after a final "A=1" would give "A=1B=2".
        if (Found.InsertNeedsBreak)
            Lines += Eol;
    } else {
        At = FText.size();
        // A text that is empty or holds just the byte order mark needs no break before its first
        // header.
        if (At > BodyStart(FText) && FText.back() != '\n' && FText.back() != '\r')
            Lines += Eol;
        Lines += '[';
        Lines += SectionName;
        Lines += ']';
        Lines += Eol;
    }
    Lines += Key;
    Lines += '=';
    Lines += Value;
    Lines += Eol;
    FText.insert(At, Lines);
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value)
{
    WriteString(Section, Ident, std::to_string(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

void TIniFile::UpdateFile()
{
    const QString FullPath = QFileInfo(QString::fromStdString(FFileName)).absoluteFilePath();
    // Refuse always throws, so the code after each check runs only if that step succeeded.
    const auto Refuse = [&FullPath] { throw EIniFileException("Unable to write to " + FullPath.toStdString()); };

    // Replacing a file we could not read would lose whatever it holds.
    if (FUnreadable)
        Refuse();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(FullPath).absolutePath()))
        Refuse();

    // QSaveFile writes to a temporary file; the old one stays in place until commit.
    QSaveFile File(FullPath);
    if (!File.open(QIODevice::WriteOnly))
        Refuse();
    const auto Size = static_cast<qint64>(FText.size());
    // commit() alone may miss a short write; a failure here discards the temporary file.
    if (File.write(FText.data(), Size) != Size || !File.flush()) {
        File.cancelWriting();
        Refuse();
    }
    if (!File.commit())
        Refuse();
}

// Takes blanks, a sign, a prefix and digits in that order. Anything after the digits, even a
// blank, makes it fail, so ReadInteger relies on ReadString's trimming.
bool TryStrToInt(const std::string& Text, std::int32_t& Value)
{
    const std::size_t Length = Text.size();
    std::size_t I = 0;
    while (I < Length && (Text[I] == ' ' || Text[I] == '\t'))
        ++I;
    bool Negative = false;
    if (I < Length && (Text[I] == '+' || Text[I] == '-')) {
        Negative = Text[I] == '-';
        ++I;
    }

    bool Hex = false;
    if (I < Length && (Text[I] == '$' || Text[I] == 'x' || Text[I] == 'X')) {
        Hex = true;
        I += 1;
    } else if (I + 1 < Length && Text[I] == '0' && (Text[I + 1] == 'x' || Text[I + 1] == 'X')) {
        Hex = true;
        I += 2;
    }
    // Catches empty text as well as a sign or prefix with no digits, such as "-" or "$".
    if (I == Length)
        return false;

    if (Hex) {
        // Eight hex digits fill 32 bits. Leading zeros count too, so "$000000001" is refused.
        if (Length - I > 8)
            return false;
        std::uint32_t Pattern = 0;
        for (; I < Length; ++I) {
            const int Digit = HexDigit(Text[I]);
            if (Digit < 0)
                return false;
            Pattern = Pattern * 16u + static_cast<std::uint32_t>(Digit);
        }
        // Unsigned subtraction wraps instead of overflowing. The pattern is then read as signed,
        // so "$FFFFFFFF" gives -1.
        Value = static_cast<std::int32_t>(Negative ? 0u - Pattern : Pattern);
        return true;
    }

    std::int64_t Magnitude = 0;
    for (; I < Length; ++I) {
        if (Text[I] < '0' || Text[I] > '9')
            return false;
        Magnitude = Magnitude * 10 + (Text[I] - '0');
        // The bound is one above the largest positive result, so that "-2147483648" gets through;
        // the same number without the minus is turned away after the loop.
        if (Magnitude > 2147483648LL)   // stops before the sum can grow further
            return false;
    }
    const std::int64_t Signed = Negative ? -Magnitude : Magnitude;
    if (Signed > 2147483647LL)
        return false;
    Value = static_cast<std::int32_t>(Signed);
    return true;
}

std::string SettingsFileName()
{
    QString Folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An undeterminable location would otherwise put the file at the root of the file system.
    if (Folder.isEmpty())
        Folder = QDir::homePath() + QStringLiteral("/.config");
    return (Folder + QStringLiteral("/Frostvel.INI")).toStdString();
}
