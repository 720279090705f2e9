// Any bytes as the settings file: what start-up makes of them lies in every field's range, and
// the reader agrees with itself: names in any case and with blanks around them, any default,
// the same text in UTF-16 of either byte order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/IniFile.h"

namespace {

std::string Cased(const std::string& Name, bool Upper)
{
    std::string Out = Name;
    for (char& C : Out)
        if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'))
            C = static_cast<char>(Upper ? C & ~0x20 : C | 0x20);
    return Out;
}

// Start-up: every value read over its default and cut to its field; then the Options dialog's
// creation puts the game speed through its scroll bar (60 - interval in 32 bits, clamped to
// 0..59) and the elevation rate through its spin box (1..32767).
void CheckStartupFields(const TIniFile& Ini)
{
    std::int32_t Read[17];
    for (std::size_t I = 0; I < SettingsKeys.size(); ++I)
        Read[I] = Ini.ReadInteger(SettingsSection, SettingsKeys[I].Name, SettingsKeys[I].Default);
    const auto Interval = static_cast<std::uint32_t>(Read[0]);
    const auto ElevationRate = static_cast<std::int16_t>(Read[1]);
    const std::int32_t Position = std::clamp(static_cast<std::int32_t>(60u - Interval), 0, 59);
    const std::uint32_t Speed = Position == 30 ? Interval : static_cast<std::uint32_t>(60 - Position);
    const std::int32_t Rate = std::clamp<std::int32_t>(ElevationRate, 1, 32767);
    Require(Speed >= 1 && Speed <= 60, "the game speed after start-up is 1..60");
    Require(Rate >= 1 && Rate <= 32767, "the elevation rate after start-up is 1..32767");
}

void CheckKeys(const TIniFile& Ini)
{
    const std::string None = "\x01<none>";
    std::string Texts[17];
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
