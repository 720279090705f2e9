/*
 * Loads, saves and repairs the settings by walking SettingRows and reaching each member through
 * its row's accessors. Numbers pass through Store, which applies the row's rule, whether they come
 * from the file or, in Normalise, from the members themselves. Text rows have no number accessors,
 * so they must be kept away from it.
 */
#include "core/settings/Settings.h"

#include <algorithm>

#include "core/platform/IniFile.h"

namespace {

// The unsigned subtraction wraps where a signed one would overflow. In a range of 10 to 100, 5
// lies 95 below the top, is held to 90 and gives 10; 200 lies -100 below and gives 100.
std::int32_t Clamped(const TSettingRow& Row, std::int32_t Value)
{
    const auto BelowMax = static_cast<std::int32_t>(static_cast<std::uint32_t>(Row.Max) - static_cast<std::uint32_t>(Value));
    return Row.Max - std::clamp(BelowMax, 0, Row.Max - Row.Min);
}

// The member of a number's row takes Value, brought into the row's range.
void Store(const TSettingRow& Row, TSettings& Settings, std::int32_t Value)
{
    // Tested before the member cuts the number: 258 for ComputerLevel would become 2 in its eight
    // bits and pass as in range.
    if (Row.Rule == TBringBack::ToDefault && (Value < Row.Min || Value > Row.Max))
        Value = Row.Default;
    Row.Member->Set(Settings, Value);
    if (Row.Rule == TBringBack::Clamp)
        Row.Member->Set(Settings, Clamped(Row, Row.Member->Get(Settings)));
}

void SaveRow(const TSettingRow& Row, const TSettings& Settings, TIniFile& Ini)
{
    if (Row.Rule != TBringBack::Text)
        Ini.WriteInteger(TSettings::Section, Row.Name, Row.Member->Get(Settings));
    else if (const std::string& Text = Row.Member->GetText(Settings); !Text.empty())
        Ini.WriteString(TSettings::Section, Row.Name, Text);
}

} // namespace

TSettings::TSettings()
{
    for (const TSettingRow& Row : SettingRows)
        if (Row.Rule != TBringBack::Text)
            Row.Member->Set(*this, Row.Default);
}

bool TSettings::ComputerPlays(int Player) const
{
    return Player >= 1 && Player <= 2 && (ComputerPlayer >> (Player - 1) & 1) != 0;
}

void TSettings::SetComputerPlays(int Player, bool Plays)
{
    if (Player < 1 || Player > 2)
        return;
    // With both sides on (3), turning player 1 off clears bit 0 and leaves 2.
    const auto Bit = static_cast<std::uint8_t>(1u << (Player - 1));
    ComputerPlayer = static_cast<std::uint8_t>(Plays ? ComputerPlayer | Bit : ComputerPlayer & ~Bit);
}

void TSettings::Load(const TIniFile& Ini)
{
    for (const TSettingRow& Row : SettingRows) {
        if (Row.Rule == TBringBack::Text)
            Row.Member->SetText(*this, Ini.ReadString(Section, Row.Name, Row.Member->GetText(*this)));
        else
            Store(Row, *this, Ini.ReadInteger(Section, Row.Name, Row.Member->Get(*this)));
    }
}

void TSettings::Save(TIniFile& Ini) const
{
    for (const TSettingRow& Row : SettingRows)
        SaveRow(Row, *this, Ini);
}

void TSettings::SaveText(TIniFile& Ini) const
{
    for (const TSettingRow& Row : SettingRows)
        if (Row.Rule == TBringBack::Text)
            SaveRow(Row, *this, Ini);
}

void TSettings::Normalise()
{
    // The members hold numbers already cut to their width, so Cut rows stay as they are, while a
    // ComputerLevel of 7 becomes 1.
    for (const TSettingRow& Row : SettingRows)
        if (Row.Rule != TBringBack::Text)
            Store(Row, *this, Row.Member->Get(*this));
}
