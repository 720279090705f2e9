// Finding the cells of one kind in a column, eight at a time, against a plain loop.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/match/CellScan.h"

TEST(CellScan, FindsEveryCellOfAKindAndNothingElse)
{
    // Random columns with a row or two past Bottom, every kind, every start and end.
    std::mt19937 Generator(1);
    for (int Round = 0; Round < 200; ++Round) {
        std::vector<TPixelType> Column(40);
        for (TPixelType& Cell : Column)
            Cell = static_cast<TPixelType>(Generator() % 5);
        const int Top = static_cast<int>(Generator() % 16);
        const int Bottom = Top + static_cast<int>(Generator() % 16);
        for (int Kind = 0; Kind < 5; ++Kind) {
            std::vector<int> Expected;
            for (int Y = Top; Y <= Bottom; ++Y)
                if (Column[static_cast<std::size_t>(Y)] == static_cast<TPixelType>(Kind))
                    Expected.push_back(Y);
            std::vector<int> Found;
            ForEachCellOfKind(Column.data(), static_cast<TPixelType>(Kind), Top, Bottom,
                              [&Found](int Y) { Found.push_back(Y); });
            EXPECT_EQ(Found, Expected) << "round " << Round << ", kind " << Kind;
        }
    }
}
