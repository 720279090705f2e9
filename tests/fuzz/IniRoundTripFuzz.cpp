// Any bytes as the settings file, then the game's save of its keys: the values read
// back, every line the save does not own survives byte for byte, an added line ends with a
// break the file already uses, and saving the same values again changes nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "core/platform/IniFile.h"

namespace {

// The values of a save, drawn from the input itself so that a run can be repeated: some as the
// file holds them (nothing to change), some small, some any 32-bit number.
std::array<std::int32_t, KeyCount> SaveValues(std::string_view Bytes, const TIniFile& Ini)
{
    std::uint64_t State = 14695981039346656037ull;
    for (const char C : Bytes)
        State = (State ^ static_cast<unsigned char>(C)) * 1099511628211ull;
    std::array<std::int32_t, KeyCount> Values{};
    for (std::size_t I = 0; I < Values.size(); ++I) {
        State += 0x9E3779B97F4A7C15ull;
        std::uint64_t Z = State;
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
        Z ^= Z >> 31;
        const TFuzzKey& Key = SettingsKeys[I];
        switch (Z & 3) {
        case 0: Values[I] = Ini.ReadInteger(SettingsSection, Key.Name, Key.Default); break;
        case 1: Values[I] = static_cast<std::int32_t>((Z >> 8) % 300); break;
        case 2: Values[I] = static_cast<std::int32_t>(static_cast<std::uint32_t>(Z >> 32)); break;
        default: Values[I] = Key.Default; break;
        }
    }
    return Values;
}

struct TLine {
    std::string_view Content;
    std::string_view Break;
    bool operator==(const TLine&) const = default;
};

std::vector<TLine> SplitLines(std::string_view Text)
{
    std::vector<TLine> Lines;
    while (!Text.empty()) {
        std::size_t End = 0;
        while (End < Text.size() && Text[End] != '\r' && Text[End] != '\n')
            ++End;
        std::size_t Next = End;
        if (End < Text.size())
            Next += Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n' ? 2 : 1;
        Lines.push_back({Text.substr(0, End), Text.substr(End, Next - End)});
        Text.remove_prefix(Next);
    }
    return Lines;
}

bool IsBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\v' || C == '\f' || C == '\x1A';
}

std::string_view KeyOf(std::string_view Content)
{
    Content = Content.substr(0, Content.find('='));
    while (!Content.empty() && IsBlank(Content.front()))
        Content.remove_prefix(1);
    while (!Content.empty() && IsBlank(Content.back()))
        Content.remove_suffix(1);
    return Content;
}

char Lower(char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

// Which of the game's keys Key names, or -1.
int KeyIndex(std::string_view Key)
{
    for (std::size_t I = 0; I < SettingsKeys.size(); ++I) {
        const std::string_view Name = SettingsKeys[I].Name;
        bool Same = Key.size() == Name.size();
        for (std::size_t K = 0; Same && K < Key.size(); ++K)
            Same = Lower(Key[K]) == Lower(Name[K]);
        if (Same)
            return static_cast<int>(I);
    }
    return -1;
}

// A line the save wrote: Key=decimal number, nothing else.
bool IsWrittenLine(std::string_view Content, std::string_view Key)
{
    if (Content.substr(0, Key.size()) != Key || Content.size() <= Key.size() + 1 || Content[Key.size()] != '=')
        return false;
    std::string_view Number = Content.substr(Key.size() + 1);
    if (Number.front() == '-')
        Number.remove_prefix(1);
    if (Number.empty() || (Number.size() > 1 && Number.front() == '0'))
        return false;
    for (const char C : Number)
        if (C < '0' || C > '9')
            return false;
    return true;
}

// Before and After line by line: every line of Before is in After unchanged, or is one of the
// keys' lines rewritten as Key=Value with the key spelt as before; what After adds is the keys'
// lines and the section header, each ending with a break Before uses (LF when it has none).
void CheckOtherLinesSurvive(std::string_view Before, std::string_view After, bool MayHaveMark)
{
    // Only an 8-bit file's first bytes can be a UTF-8 mark; in a UTF-16 file they are text.
    if (MayHaveMark && Before.substr(0, 3) == "\xEF\xBB\xBF") {
        Require(After.substr(0, 3) == "\xEF\xBB\xBF", "the byte-order mark stays");
        Before.remove_prefix(3);
        After.remove_prefix(3);
    }
    const std::vector<TLine> Old = SplitLines(Before);
    const std::vector<TLine> New = SplitLines(After);
    std::vector<std::string_view> Breaks;
    for (const TLine& Line : Old)
        if (!Line.Break.empty())
            Breaks.push_back(Line.Break);
    if (Breaks.empty())
        Breaks.push_back("\n");
    const auto KnownBreak = [&Breaks](std::string_view Break) {
        for (const std::string_view B : Breaks)
            if (B == Break)
                return true;
        return false;
    };

    std::array<int, KeyCount> Touched{};
    std::size_t I = 0;
    for (std::size_t J = 0; J < New.size(); ++J) {
        const TLine& Line = New[J];
        if (I < Old.size() && Old[I] == Line) {
            ++I;
            continue;
        }
        const bool LastGainsBreak = I + 1 == Old.size() && Old[I].Break.empty() && !Line.Break.empty();
        if (I < Old.size() && (Old[I].Break == Line.Break || LastGainsBreak)) {
            if (LastGainsBreak && Old[I].Content == Line.Content) {
                ++I;
                continue;
            }
            const std::string_view Key = KeyOf(Old[I].Content);
            const int Index = KeyIndex(Key);
            if (Index >= 0 && IsWrittenLine(Line.Content, Key)) {
                Require(++Touched[static_cast<std::size_t>(Index)] == 1, "a key's line is written once");
                ++I;
                continue;
            }
        }
        Require(KnownBreak(Line.Break), "an added line ends with a break the file already uses");
        if (Line.Content == "[" + SettingsSection + "]")
            continue;
        const int Index = KeyIndex(KeyOf(Line.Content));
        Require(Index >= 0 && IsWrittenLine(Line.Content, SettingsKeys[static_cast<std::size_t>(Index)].Name),
                "every line of the file survives, and only the keys' lines are added");
        Require(++Touched[static_cast<std::size_t>(Index)] == 1, "a key's line is written once");
    }
    Require(I == Old.size(), "no line of the file is lost");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Bytes = AsText(Data, Size);
    TIniFile First(FuzzFileName, Bytes);
    const std::array<std::int32_t, KeyCount> Values = SaveValues(Bytes, First);
    for (std::size_t I = 0; I < Values.size(); ++I)
        First.WriteInteger(SettingsSection, SettingsKeys[I].Name, Values[I]);

    for (std::size_t I = 0; I < Values.size(); ++I)
        Require(First.ReadInteger(SettingsSection, SettingsKeys[I].Name, ~Values[I]) == Values[I],
                "a value reads back as written before the save");

    std::string Saved;
    try {
        Saved = First.Contents();
    } catch (const EIniFileException&) {
        // A file that is not read is not written either: it gave only defaults.
        const TIniFile Unread(FuzzFileName, Bytes);
        for (const TFuzzKey& Key : SettingsKeys)
            Require(Unread.ReadString(SettingsSection, Key.Name, "\x01") == "\x01", "a refused file reads as empty");
        return 0;
    }

    TIniFile Second(FuzzFileName, Saved);
    for (std::size_t I = 0; I < Values.size(); ++I)
        Require(Second.ReadInteger(SettingsSection, SettingsKeys[I].Name, ~Values[I]) == Values[I],
                "every value written reads back");
    for (std::size_t I = 0; I < Values.size(); ++I)
        Second.WriteInteger(SettingsSection, SettingsKeys[I].Name, Values[I]);
    Require(!Second.Changed() && Second.Contents() == Saved, "saving the same values again changes nothing");

    // A UTF-16 file is compared as the text it holds, in the same byte order.
    const std::string_view Mark = Bytes.substr(0, 2);
    if (Mark == "\xFF\xFE" || Mark == "\xFE\xFF") {
        Require(Saved.substr(0, 2) == Mark, "a UTF-16 file keeps its byte order");
        CheckOtherLinesSurvive(FromUtf16(Bytes), FromUtf16(Saved), false);
    } else {
        CheckOtherLinesSurvive(Bytes, Saved, true);
    }
    return 0;
}
