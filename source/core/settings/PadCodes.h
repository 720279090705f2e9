#pragma once
// Game-controller inputs as virtual-key codes. Windows leaves 0x88-0x8F and 0x97-0x9F
// unassigned, so no keyboard sends them: pads 1 and 2 get eight codes each there, and the key
// poll, the key capture and the settings file treat them as keys. The pads' standard layout
// belongs to the input side (desktop/input/Input.h).
//
//   pad 1: 136 Up, 137 Down, 138 Left, 139 Right, 140 A, 141 B, 142 X, 143 Y
//   pad 2: 151 Up, 152 Down, 153 Left, 154 Right, 155 A, 156 B, 157 X, 158 Y

#include <array>
#include <cstdint>

// The inputs the game reads of a pad. The d-pad and the left stick share the four directions;
// the face buttons go by their place: A bottom, B right, X left, Y top.
enum class TPadInput : std::uint8_t { Up, Down, Left, Right, A, B, X, Y };

constexpr int PadCount = 2;
constexpr int PadInputCount = 8;

// The code of Input on pad 1 or 2; 0 for any other pad.
std::uint16_t PadCode(int Pad, TPadInput Input);
// "Pad 1 A", "Pad 2 Left", ...; null for a code that is no pad input.
const char* PadCodeName(std::uint16_t Code);
