// Any bytes as the settings file: what start-up makes of them lies in every field's range, and
// the reader agrees with itself: names in any case and with blanks around them, any default,
// the same text in UTF-16 of either byte order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/platform/IniFile.h"

namespace {

std::string Cased(const std::string& Name, bool Upper)
{
    std::string Out = Name;
    for (char& C : Out)
        if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'))
            C = static_cast<char>(Upper ? C & ~0x20 : C | 0x20);
    return Out;
}

// What start-up makes of the file lies in every setting's range.
void CheckStartupFields(const TIniFile& Ini)
{
    TSettings Settings;
    Settings.Load(Ini);
    for (const TSettingRow& Row : SettingRows) {
        if (Row.Rule == TBringBack::Text)
            continue;
        const std::int32_t Value = Row.Member->Get(Settings);
        Require(Value >= Row.Min && Value <= Row.Max, Row.Name);
    }
}

void CheckKeys(const TIniFile& Ini)
{
    const std::string None = "\x01<none>";
    std::string Texts[KeyCount];
    for (std::size_t I = 0; I < SettingsKeys.size(); ++I) {
        const char* const Name = SettingsKeys[I].Name;
        Texts[I] = Ini.ReadString(SettingsSection, Name, None);
        Require(Texts[I].size() <= TIniFile::MaxValueLength, "a value is at most 2047 characters");
        const std::int32_t Value = Ini.ReadInteger(SettingsSection, Name, -777);
        Require(Value != -777 || Texts[I] == None || Ini.ReadInteger(SettingsSection, Name, 12345) == 12345,
                "the default stands in for a value, never part of one");
    }
    const std::string OtherSection = " " + Cased(SettingsSection, false) + "\t";
    for (std::size_t I = 0; I < SettingsKeys.size(); ++I)
        Require(Ini.ReadString(OtherSection, "\t" + Cased(SettingsKeys[I].Name, true) + " ", None) == Texts[I],
                "names match without regard to case or the blanks around them");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Bytes = AsText(Data, Size);
    const TIniFile Ini(FuzzFileName, Bytes);
    CheckStartupFields(Ini);
    CheckKeys(Ini);

    // The same text behind a UTF-16 byte-order mark reads the same. (Text that begins with NUL
    // would look like UTF-32, and a mark already there would be a second one.)
    if (Bytes.empty() || Bytes[0] == '\0' || Bytes.size() > TIniFile::MaxFileSize / 4)
        return 0;
    if (Bytes.substr(0, 2) == "\xFF\xFE" || Bytes.substr(0, 2) == "\xFE\xFF")
        return 0;
    // One byte order or the other, as the input's length has it: half the work of both. A UTF-8
    // mark gives way to the UTF-16 one; after it, a U+FEFF would be text.
    const bool BigEndian = Bytes.size() % 2 != 0;
    const std::string_view Text = Bytes.substr(0, 3) == "\xEF\xBB\xBF" ? Bytes.substr(3) : Bytes;
    std::string Wide;
    if (!Text.empty() && Text[0] == '\0')
        return 0;
    if (!ToUtf16(Text, BigEndian, Wide))
        return 0;
    const TIniFile WideIni(FuzzFileName, Wide);
    for (const TFuzzKey& Key : SettingsKeys)
        Require(WideIni.ReadString(SettingsSection, Key.Name, "\x01") == Ini.ReadString(SettingsSection, Key.Name, "\x01"),
                "UTF-16 text reads as the same text in 8 bits");
    Require(WideIni.Contents() == Wide, "an unedited UTF-16 file is written back byte for byte");
    return 0;
}
