#pragma once
// Odd values in the settings file and what the game plays with after start-up: every value cut
// to its field, a game speed outside 1..60 and an elevation rate below 1 brought into range, a
// computer side outside 0..3 read as none. Shared by the unit test of the settings and the gui
// test of the real start-up, which must agree.

#include <cstdint>

struct TStoredSettingsCase {
    const char* Lines;              // the game's section of the file holds only these
    std::uint32_t GameSpeed = 30;
    std::int16_t ElevationRate = 80;
    std::uint8_t NumSurfaces = 7;
    bool Sabotage = true;
    bool MultiColor = false;
    std::uint16_t P1Up = 68;
    std::uint16_t P2Erase = 17;
    std::uint8_t ComputerPlayer = 0;
    bool ShowScore = true;
};

// The defaults but for the fields a case names.
inline constexpr TStoredSettingsCase StoredSettingsCases[] = {
    {.Lines = ""},
    {.Lines = "GameSpeed=1", .GameSpeed = 1},
    {.Lines = "GameSpeed=60", .GameSpeed = 60},
    {.Lines = "GameSpeed=+45", .GameSpeed = 45},
    {.Lines = "GameSpeed=$3C", .GameSpeed = 60},
    {.Lines = "GameSpeed=61", .GameSpeed = 60},
    {.Lines = "GameSpeed=100", .GameSpeed = 60},
    {.Lines = "GameSpeed=2147483647", .GameSpeed = 60},
    {.Lines = "GameSpeed=0", .GameSpeed = 1},
    {.Lines = "GameSpeed=-1", .GameSpeed = 1},
    {.Lines = "GameSpeed=-5", .GameSpeed = 1},
    {.Lines = "GameSpeed=0xFFFFFFFF", .GameSpeed = 1},
    {.Lines = "GameSpeed=-2147483587", .GameSpeed = 1},
    // The speed is measured down from 60 in 32 bits: these lie "above" 60.
    {.Lines = "GameSpeed=-2147483588", .GameSpeed = 60},
    {.Lines = "GameSpeed=-2147483648", .GameSpeed = 60},
    {.Lines = "GameSpeed=2147483648"},   // beyond 32 bits: no number
    {.Lines = "GameSpeed=fast"},
    {.Lines = "GameSpeed="},
    {.Lines = "ElevationRate=1", .ElevationRate = 1},
    {.Lines = "ElevationRate=32767", .ElevationRate = 32767},
    {.Lines = "ElevationRate=0", .ElevationRate = 1},
    {.Lines = "ElevationRate=-1", .ElevationRate = 1},
    {.Lines = "ElevationRate=32768", .ElevationRate = 1},
    {.Lines = "ElevationRate=40000", .ElevationRate = 1},
    {.Lines = "ElevationRate=-25536", .ElevationRate = 1},
    {.Lines = "ElevationRate=65536", .ElevationRate = 1},
    {.Lines = "ElevationRate=70000", .ElevationRate = 4464},
    {.Lines = "ElevationRate=0x10050", .ElevationRate = 80},
    {.Lines = "ElevationRate=-2147483648", .ElevationRate = 1},
    {.Lines = "ElevationRate=2147483647", .ElevationRate = 1},
    {.Lines = "NumSurfaces=0", .NumSurfaces = 0},
    {.Lines = "NumSurfaces=255", .NumSurfaces = 255},
    {.Lines = "NumSurfaces=256", .NumSurfaces = 0},
    {.Lines = "NumSurfaces=300", .NumSurfaces = 44},
    {.Lines = "NumSurfaces=-1", .NumSurfaces = 255},
    {.Lines = "NumSurfaces=7x"},
    {.Lines = "Sabotage=0", .Sabotage = false},
    {.Lines = "Sabotage=0x0", .Sabotage = false},
    {.Lines = "Sabotage=2"},
    {.Lines = "Sabotage=-1"},
    {.Lines = "Sabotage=256"},
    {.Lines = "Sabotage=word"},
    {.Lines = "MultiColor=1", .MultiColor = true},
    {.Lines = "MultiColor=7", .MultiColor = true},
    {.Lines = "MultiColor=-2147483648", .MultiColor = true},
    {.Lines = "MultiColor=1x"},
    {.Lines = "P1_UP=0x41", .P1Up = 65},
    {.Lines = "P1_UP=$41", .P1Up = 65},
    {.Lines = "P1_UP=321", .P1Up = 321},
    {.Lines = "P1_UP=65536", .P1Up = 0},
    {.Lines = "P1_UP=65601", .P1Up = 65},
    {.Lines = "P1_UP=-1", .P1Up = 65535},
    {.Lines = "P1_UP=A"},
    {.Lines = "P2_ERASE=18", .P2Erase = 18},
    {.Lines = "P2_ERASE=0", .P2Erase = 0},
    {.Lines = "ComputerPlayer=1", .ComputerPlayer = 1},
    {.Lines = "ComputerPlayer=2", .ComputerPlayer = 2},
    {.Lines = "ComputerPlayer=3", .ComputerPlayer = 3},
    {.Lines = "ComputerPlayer=0x2", .ComputerPlayer = 2},
    {.Lines = "ComputerPlayer=4"},
    {.Lines = "ComputerPlayer=-1"},
    {.Lines = "ComputerPlayer=257"},
    {.Lines = "ComputerPlayer=two"},
    {.Lines = "ShowScore=0", .ShowScore = false},
    {.Lines = "ShowScore=2"},
    {.Lines = "ShowScore=yes"},
    {.Lines = "p1_up = 66\ngamespeed=0", .GameSpeed = 1, .P1Up = 66},
    {.Lines = "GameSpeed=100\nElevationRate=0\nNumSurfaces=300\nSabotage=0\nMultiColor=1\nComputerPlayer=9",
     .GameSpeed = 60, .ElevationRate = 1, .NumSurfaces = 44, .Sabotage = false, .MultiColor = true},
};
