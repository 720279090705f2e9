#pragma once
// Looking for cells of one kind in a column of a playfield, eight cells at a time.

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/match/SnowScreenUnit.h"

// Which of the eight cells from Cells on are of Kind, as the bits of a byte (bit 0 the first).
inline std::uint8_t CellsOfKind(const TPixelType* Cells, TPixelType Kind)
{
    std::uint64_t Word = 0;
    std::memcpy(&Word, Cells, sizeof Word);
    // The zero bytes of Word ^ Kind's pattern, marked in their high bits, gathered into a byte.
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t Other = Word ^ (0x0101010101010101ull * static_cast<std::uint8_t>(Kind));
    const std::uint64_t Zeros = ~(((Other & Low7) + Low7) | Other | Low7);
    return static_cast<std::uint8_t>(((Zeros >> 7) * 0x0102040810204080ull) >> 56);
}

// Calls Visit(Y) for every cell of Kind in rows Top to Bottom of Column, in order. It reads up to
// seven cells past Bottom: a column of the grid has two rows below the world and the next column
// follows it, so Bottom must lie at least six cells before the grid's end.
template <typename TVisit>
void ForEachCellOfKind(const TPixelType* Column, TPixelType Kind, int Top, int Bottom, TVisit&& Visit)
{
    for (int Y = Top; Y <= Bottom; Y += 8)
        for (unsigned Found = CellsOfKind(Column + Y, Kind); Found != 0; Found &= Found - 1) {
            const int Row = Y + std::countr_zero(Found);
            if (Row <= Bottom)
                Visit(Row);
        }
}
