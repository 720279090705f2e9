// The settings as one value: what every odd stored value comes to, what a save writes, and a
// table whose rows say what their members hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "StoredSettingsCases.h"
#include "core/platform/IniFile.h"
#include "core/match/MatchUnit.h"
#include "core/settings/Settings.h"

namespace {

// Loading starts from a default-constructed value, so a key that Text leaves out shows its
// default. An empty Text therefore gives the defaults back, which the save test checks.
TSettings Loaded(const std::string& Text)
{
    TSettings Settings;
    Settings.Load(TIniFile("/nowhere/Frostvel.INI", Text));
    return Settings;
}

} // namespace

TEST(Settings, EveryOddStoredValueComesToWhatStartUpAlwaysMadeOfIt)
{
    for (const TStoredSettingsCase& Case : StoredSettingsCases) {
        SCOPED_TRACE(Case.Lines);
        // The section is in lower case here while Save writes [Frostvel.Settings], so these cases
        // also need the section to be found whatever its case.
        const TSettings Settings = Loaded(std::string("[frostvel.settings]\n") + Case.Lines + "\n");
        EXPECT_EQ(Settings.Setup.GameSpeed, Case.GameSpeed);
        EXPECT_EQ(Settings.Setup.Rules.ElevationRate, Case.ElevationRate);
        EXPECT_EQ(Settings.Setup.Rules.NumSurfaces, Case.NumSurfaces);
        EXPECT_EQ(Settings.Setup.Rules.Sabotage, Case.Sabotage);
        EXPECT_EQ(Settings.Setup.Rules.MultiColor, Case.MultiColor);
        EXPECT_EQ(Settings.Keys[1][1], Case.P1Up);
        EXPECT_EQ(Settings.Keys[2][6], Case.P2Erase);
        EXPECT_EQ(Settings.ComputerPlayer, Case.ComputerPlayer);
        EXPECT_EQ(Settings.ShowScore, Case.ShowScore);
        // Normalise runs on a copy, so the loaded value stays as the reference: a second pass must
        // change nothing.
        TSettings Again = Settings;
        Again.Normalise();
        EXPECT_EQ(Again, Settings) << "a loaded value is in range";
    }
}

TEST(Settings, AMissingOrUnreadableValueKeepsTheOneThere)
{
    TSettings Settings;
    // 5 is not the default, which is 80, so a Load that fell back to the default on "fast" would
    // fail here instead of passing by luck.
    Settings.Setup.Rules.ElevationRate = 5;
    Settings.Keys[2][3] = 300;
    // The good line comes after the unreadable one, to show that one bad value doesn't stop the
    // rest from being read. Keys[2][3] is P2_LEFT, which has no line at all.
    Settings.Load(TIniFile("/nowhere/Frostvel.INI", "[Frostvel.Settings]\nElevationRate=fast\nNumSurfaces=3\n"));
    EXPECT_EQ(Settings.Setup.Rules.ElevationRate, 5);
    EXPECT_EQ(Settings.Keys[2][3], 300);
    EXPECT_EQ(Settings.Setup.Rules.NumSurfaces, 3);
}

TEST(Settings, SaveWritesEveryKeyInOrderAsItStands)
{
    TSettings Settings;
    EXPECT_EQ(Settings, Loaded(""));
    // Twelve different keys, so that a row that held the wrong key would show.
    for (int P = 1; P <= 2; ++P)
        for (int A = 1; A <= 6; ++A)
            Settings.Keys[P][A] = static_cast<std::uint16_t>(100 * P + A);
    Settings.Setup.GameSpeed = 7;
    Settings.Setup.Rules.ElevationRate = 0;   // out of range: saved as it is, raised at the next start
    Settings.Setup.Rules.NumSurfaces = 200;
    Settings.Setup.Rules.Sabotage = false;
    Settings.Setup.Rules.MultiColor = true;
    Settings.ComputerPlayer = 2;
    Settings.ComputerLevel = 0;
    Settings.ShowScore = false;
    Settings.WindowGeometry = "01d9";   // no screen's name: no line
    TIniFile Ini("/nowhere/Frostvel.INI", "");
    Settings.Save(Ini);
    // The whole text is compared, so the order of the rows, the 0 or 1 for a bool and the names of
    // the keys are all fixed. Keys[2][3] holds 100 * 2 + 3, for example, and must come out as
    // P2_LEFT=203.
    EXPECT_EQ(Ini.Contents(), "[Frostvel.Settings]\nGameSpeed=7\nElevationRate=0\nNumSurfaces=200\nSabotage=0\n"
                              "MultiColor=1\nP1_UP=101\nP1_DOWN=102\nP1_LEFT=103\nP1_RIGHT=104\nP1_DRAW=105\n"
                              "P1_ERASE=106\nP2_UP=201\nP2_DOWN=202\nP2_LEFT=203\nP2_RIGHT=204\nP2_DRAW=205\n"
                              "P2_ERASE=206\nComputerPlayer=2\nComputerLevel=0\nShowScore=0\nWindowGeometry=01d9\n");
    TSettings Read = Loaded(Ini.Contents());
    EXPECT_EQ(Read.Setup.Rules.ElevationRate, 1);
    // Only the value that loading raised is put back to 0, so that the comparison below covers the
    // rest of the round trip.
    Read.Setup.Rules.ElevationRate = 0;
    EXPECT_EQ(Read, Settings);
}

// The range of a Cut row is its member's width, and every row's default is in its range.
TEST(Settings, EachRowsRangeFitsItsMember)
{
    for (const TSettingRow& Row : SettingRows) {
        SCOPED_TRACE(Row.Name);
        if (Row.Rule == TBringBack::Text)
            continue;
        EXPECT_LE(Row.Min, Row.Default);
        EXPECT_LE(Row.Default, Row.Max);
        // A fresh value for each row, read before the first Set, ties the row's default to the one
        // the member starts with.
        TSettings Settings;
        EXPECT_EQ(Row.Member->Get(Settings), Row.Default);
        for (const std::int32_t End : {Row.Min, Row.Max}) {
            // A member too narrow for its row would give back another number: 300 in an unsigned
            // eight-bit member reads as 44.
            Row.Member->Set(Settings, End);
            EXPECT_EQ(Row.Member->Get(Settings), End) << "the member holds its range";
        }
        if (Row.Rule != TBringBack::Cut)
            continue;
        // The sums are done in int, so a Cut row's Min must lie above INT32_MIN and its Max below
        // INT32_MAX, or they would overflow. What a value becomes is left open as long as it lands
        // in range: with 0 to 255 in an unsigned eight-bit member, 256 is held as 0 and -1 as 255.
        for (const std::int32_t Beyond : {Row.Min - 1, Row.Max + 1, INT32_MIN, INT32_MAX}) {
            Row.Member->Set(Settings, Beyond);
            const std::int32_t Held = Row.Member->Get(Settings);
            EXPECT_TRUE(Held >= Row.Min && Held <= Row.Max) << Beyond << " is held as " << Held;
        }
    }
}

TEST(Settings, ComputerSidesAreTwoBits)
{
    TSettings Settings;
    Settings.SetComputerPlays(2, true);
    EXPECT_EQ(Settings.ComputerPlayer, 2);
    Settings.SetComputerPlays(1, true);
    Settings.SetComputerPlays(2, false);
    // Side 3 doesn't exist and must leave the bits alone. The value goes from 2 to 3 with side 1
    // added, to 1 with side 2 cleared, and stays there.
    Settings.SetComputerPlays(3, true);
    EXPECT_EQ(Settings.ComputerPlayer, 1);
    EXPECT_TRUE(Settings.ComputerPlays(1));
    EXPECT_FALSE(Settings.ComputerPlays(2));
    EXPECT_FALSE(Settings.ComputerPlays(0));
}

TEST(Settings, AMatchTakesItsPartAndRestartsTheColoursOnlyAtASwitch)
{
    TSettings Settings;
    TMatch Match(Settings.Setup.Rules);
    EXPECT_EQ(Match.ElevationRate, 80);
    EXPECT_EQ(Match.NumSurfaces, 7);
    EXPECT_TRUE(Match.Sabotage);
    EXPECT_FALSE(Match.MultiColor);

    Match.Hue = 200.0f;
    Settings.Setup.Rules.Sabotage = false;
    Settings.Setup.Rules.ElevationRate = 3;
    Match.Apply(Settings.Setup.Rules);
    EXPECT_FALSE(Match.Sabotage);
    EXPECT_EQ(Match.ElevationRate, 3);
    EXPECT_EQ(Match.Hue, 200.0f) << "no switch of the colours";
    // True comes first because MultiColor is still false, so both rounds are real switches. With
    // false first, that round would change nothing and the hue would stay at 50.
    for (const bool MultiColor : {true, false}) {
        Match.Hue = 50.0f;
        Settings.Setup.Rules.MultiColor = MultiColor;
        Match.Apply(Settings.Setup.Rules);
        EXPECT_EQ(Match.MultiColor, MultiColor);
        EXPECT_EQ(Match.Hue, 128.0f);
    }
}
