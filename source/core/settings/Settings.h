#pragma once
// Every option of the settings file in one value, and one table that gives, per setting, its key
// in the file, its member, its default, its range and how a value outside the range is brought
// back. Load, Save and Normalise walk the table; nothing else knows the file or the ranges. A new
// setting is a member here and one row of the table.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/match/MatchSetup.h"
#include "core/match/PlayerCommand.h"
#include "core/settings/PlayerKeys.h"

class TIniFile;

struct TSettings {
    // Every setting at its default.
    TSettings();

    // The file's section that holds the settings.
    static constexpr const char* Section = "Frostvel.Settings";

    TMatchSetup Setup{};             // the rules and the tick length the next match plays by
    TPlayerKeys Keys{};              // [player 1..2][action 1..6]
    std::uint8_t ComputerPlayer{};   // the sides the computer plays: 1 player 1, 2 player 2, 3 both
    std::uint8_t ComputerLevel{};    // how well it plays: 0 Easy, 1 Normal, 2 Hard
    bool ShowScore{};                // the score in the menu bar's corner
    std::string WindowGeometry;      // where the window was as the game last ended: Qt's record
    std::string WindowScreen;        // as hex digits, and the name of its screen; empty: none
    // Play over the internet: the meeting server (an MQTT broker) and the relay (TURN), each
    // HOST[:PORT]; empty: not set up. The relay's user and password are the game's published
    // user, whose quotas the relay keeps: no secret (a shared secret comes from the environment).
    std::string MeetingServer;
    std::string Relay;
    std::string RelayUser;
    std::string RelayPassword;

    bool ComputerPlays(int Player) const;
    void SetComputerPlays(int Player, bool Plays);

    // Every setting the file holds replaces the value here, which stands for one it lacks or
    // cannot read; then every setting is brought into its range, as start-up always did.
    void Load(const TIniFile& Ini);
    // Every setting as it stands, in the table's order; the file is not replaced yet.
    void Save(TIniFile& Ini) const;
    // The text settings alone (the window's place, kept as the game ends).
    void SaveText(TIniFile& Ini) const;
    // Brings every setting into its range, as Load does: for settings that come from elsewhere,
    // a replay or a peer. A value outside its range that is handed to the game acts and is
    // saved as it is, and the next start brings it back.
    void Normalise();

    friend bool operator==(const TSettings&, const TSettings&) = default;
};

// How a setting outside its range is brought back.
enum class TBringBack : std::uint8_t {
    // The member's width is the range: a number keeps its low bits (NumSurfaces=300 gives 44),
    // a flag is on for every number but 0.
    Cut,
    // Cut to the member, then to the nearer end of the range. Nearness is measured down from Max
    // in 32 bits, as the Options dialog's scroll bar always measured the game speed, so a stored
    // -2147483648 lies above the range.
    Clamp,
    // A number outside the range, as the file holds it, counts as the default.
    ToDefault,
    // Text, kept as the file holds it, without a range. Written only when there is some, so a
    // file without it stays so.
    Text,
};

// A member of TSettings as the file holds it: a 32-bit number (Get gives it, Set stores a number
// cut to the member's width) or, for a Text row, text.
struct TSettingMember {
    std::int32_t (*Get)(const TSettings&) = nullptr;
    void (*Set)(TSettings&, std::int32_t) = nullptr;
    const std::string& (*GetText)(const TSettings&) = nullptr;
    void (*SetText)(TSettings&, std::string) = nullptr;
};

template <auto Member>
inline constexpr TSettingMember MemberOf{
    [](const TSettings& S) { return static_cast<std::int32_t>(S.*Member); },
    [](TSettings& S, std::int32_t Value) { S.*Member = static_cast<std::remove_cvref_t<decltype(S.*Member)>>(Value); },
};

template <auto Member>
inline constexpr TSettingMember TextOf{
    .GetText = [](const TSettings& S) -> const std::string& { return S.*Member; },
    .SetText = [](TSettings& S, std::string Text) { S.*Member = std::move(Text); },
};

template <auto Rule>
inline constexpr TSettingMember RuleOf{
    [](const TSettings& S) { return static_cast<std::int32_t>(S.Setup.Rules.*Rule); },
    [](TSettings& S, std::int32_t Value) {
        S.Setup.Rules.*Rule = static_cast<std::remove_cvref_t<decltype(S.Setup.Rules.*Rule)>>(Value);
    },
};

inline constexpr TSettingMember GameSpeedMember{
    [](const TSettings& S) { return static_cast<std::int32_t>(S.Setup.GameSpeed); },
    [](TSettings& S, std::int32_t Value) { S.Setup.GameSpeed = static_cast<std::uint32_t>(Value); },
};

template <int Player, int Action>
inline constexpr TSettingMember KeyOf{
    [](const TSettings& S) { return static_cast<std::int32_t>(S.Keys[Player][Action]); },
    [](TSettings& S, std::int32_t Value) { S.Keys[Player][Action] = static_cast<std::uint16_t>(Value); },
};

struct TSettingRow {
    const char* Name;               // the key in the file
    const TSettingMember* Member;
    std::int32_t Default;
    std::int32_t Min;
    std::int32_t Max;
    TBringBack Rule;
};

// In the order of the file: the seventeen keys of the game's first version, then the newer ones.
inline constexpr TSettingRow SettingRows[] = {
    // key in the file   member                                  default  min  max    out of range
    {"GameSpeed",        &GameSpeedMember,                       30,      MinGameSpeed,     MaxGameSpeed,     TBringBack::Clamp},
    {"ElevationRate",    &RuleOf<&TMatchSettings::ElevationRate>, 80,     MinElevationRate, MaxElevationRate, TBringBack::Clamp},
    {"NumSurfaces",      &RuleOf<&TMatchSettings::NumSurfaces>,  7,       MinNumSurfaces,   MaxNumSurfaces,   TBringBack::Cut},
    {"Sabotage",         &RuleOf<&TMatchSettings::Sabotage>,     1,       0,   1,     TBringBack::Cut},
    {"MultiColor",       &RuleOf<&TMatchSettings::MultiColor>,   0,       0,   1,     TBringBack::Cut},
    {"P1_UP",            &KeyOf<1, ActionUp>,                    68,      0,   65535, TBringBack::Cut},   // D
    {"P1_DOWN",          &KeyOf<1, ActionDown>,                  67,      0,   65535, TBringBack::Cut},   // C
    {"P1_LEFT",          &KeyOf<1, ActionLeft>,                  88,      0,   65535, TBringBack::Cut},   // X
    {"P1_RIGHT",         &KeyOf<1, ActionRight>,                 86,      0,   65535, TBringBack::Cut},   // V
    {"P1_DRAW",          &KeyOf<1, ActionDraw>,                  65,      0,   65535, TBringBack::Cut},   // A
    {"P1_ERASE",         &KeyOf<1, ActionErase>,                 90,      0,   65535, TBringBack::Cut},   // Z
    {"P2_UP",            &KeyOf<2, ActionUp>,                    38,      0,   65535, TBringBack::Cut},   // the arrows
    {"P2_DOWN",          &KeyOf<2, ActionDown>,                  40,      0,   65535, TBringBack::Cut},
    {"P2_LEFT",          &KeyOf<2, ActionLeft>,                  37,      0,   65535, TBringBack::Cut},
    {"P2_RIGHT",         &KeyOf<2, ActionRight>,                 39,      0,   65535, TBringBack::Cut},
    {"P2_DRAW",          &KeyOf<2, ActionDraw>,                  16,      0,   65535, TBringBack::Cut},   // Shift
    {"P2_ERASE",         &KeyOf<2, ActionErase>,                 17,      0,   65535, TBringBack::Cut},   // Ctrl
    {"ComputerPlayer",   &MemberOf<&TSettings::ComputerPlayer>,  0,       0,   3,     TBringBack::ToDefault},
    {"ComputerLevel",    &MemberOf<&TSettings::ComputerLevel>,   1,       0,   2,     TBringBack::ToDefault},
    {"ShowScore",        &MemberOf<&TSettings::ShowScore>,       1,       0,   1,     TBringBack::Cut},
    {"WindowGeometry",   &TextOf<&TSettings::WindowGeometry>,    0,       0,   0,     TBringBack::Text},
    {"WindowScreen",     &TextOf<&TSettings::WindowScreen>,      0,       0,   0,     TBringBack::Text},
    {"MeetingServer",    &TextOf<&TSettings::MeetingServer>,     0,       0,   0,     TBringBack::Text},
    {"Relay",            &TextOf<&TSettings::Relay>,             0,       0,   0,     TBringBack::Text},
    {"RelayUser",        &TextOf<&TSettings::RelayUser>,         0,       0,   0,     TBringBack::Text},
    {"RelayPassword",    &TextOf<&TSettings::RelayPassword>,     0,       0,   0,     TBringBack::Text},
};

// The row of a setting, for a dialog that offers its range; a name without a row does not
// compile.
consteval const TSettingRow& SettingRow(std::string_view Name)
{
    for (const TSettingRow& Row : SettingRows)
        if (Name == Row.Name)
            return Row;
    throw "no row of the settings table has this name";
}

// The match's defaults are its own (a match needs no settings file), as are its ranges, which the
// table takes; the table's defaults agree with them.
static_assert(SettingRow("GameSpeed").Default == static_cast<int>(TMatchSetup{}.GameSpeed) &&
              SettingRow("ElevationRate").Default == DefaultMatchSettings().ElevationRate &&
              SettingRow("NumSurfaces").Default == DefaultMatchSettings().NumSurfaces &&
              SettingRow("Sabotage").Default == static_cast<int>(DefaultMatchSettings().Sabotage) &&
              SettingRow("MultiColor").Default == static_cast<int>(DefaultMatchSettings().MultiColor));
