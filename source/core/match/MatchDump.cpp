/*
 * Turns a match into text that can be compared line by line: the tick and state hash, one line of
 * the match's own values, then for each player a line of single values followed by blocks for
 * flakes, cells and settled snow. The field lists of TMatch and TSnowScreen drive it, and a
 * field's type picks the ValueText or BlockText overload that prints it. A field of a new type may
 * therefore need an overload here.
 */
#include "core/match/MatchDump.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

#include "core/match/MatchState.h"

namespace {

using TFieldUse = TSnowScreen::TFieldUse;

char CellChar(TPixelType Kind)
{
    switch (Kind) {
    case TPixelType::surface: return '=';
    case TPixelType::ground: return '#';
    case TPixelType::snow: return '*';
    case TPixelType::space: return '.';
    case TPixelType::ice: return '~';
    }
    // A value without a case still takes one character, so the columns of the picture stay
    // aligned.
    return '?';
}

std::string Printed(const char* Format, auto... Values)
{
    // Text beyond 127 characters is cut off, so longer output is joined from several calls.
    char Line[128];
    std::snprintf(Line, sizeof Line, Format, Values...);
    return Line;
}

// A single value after its name, on the line of its owner.
template <typename T>
std::string ValueText(const T& Value)
{
    // Nine significant digits tell any two different floats apart, so unequal values never print
    // alike.
    if constexpr (std::is_same_v<T, bool>)
        return Value ? "1" : "0";
    else if constexpr (std::is_same_v<T, float>)
        return Printed("%.9g", static_cast<double>(Value));
    else
        return std::to_string(static_cast<long long>(Value));
}

std::string ValueText(const std::array<bool, 3>& MoveSkip)
{
    // Entry 0 is left out: false, true, false prints as "1 0".
    return ValueText(MoveSkip[1]) + " " + ValueText(MoveSkip[2]);
}

std::string ValueText(const TRandom& Random)
{
    const TRandomState State = Random.State();
    std::string Text;
    for (const std::uint64_t Word : State)
        Text += Printed("%s%016llx", Text.empty() ? "" : " ", static_cast<unsigned long long>(Word));
    return Text;
}

// A field of many values, in lines of its own after its owner's line.
std::string BlockText(const TSnowScreen& S, const std::array<TFlake, TSnowScreen::MaxFlakes>& Flakes)
{
    std::string Text;
    // The clamp keeps the loop inside the array even when the count is out of range.
    const int Count = std::clamp(S.FlakeCount, 0, TSnowScreen::MaxFlakes);
    for (int I = 0; I < Count; ++I) {
        const TFlake& Flake = Flakes[static_cast<std::size_t>(I)];
        // Sixteen flakes go on a line: 18 give lines of 16 and 2, and the last always ends its
        // line.
        Text += Printed("%d,%d:%u%c", Flake.X, Flake.Y, unsigned{Flake.Color}, I % 16 == 15 || I + 1 == Count ? '\n' : ' ');
    }
    return Text;
}

std::string BlockText(const TSnowScreen& S, const TSnowScreen::TPixelGrid& Pixels)
{
    std::string Text;
    // Without columns, Pixels[X] below would have nothing to index.
    if (Pixels.Columns() == 0)
        return "no cells\n";
    for (int Y = 0; Y < S.WorldRows(); ++Y) {
        for (int X = 0; X < S.ScreenWidth; ++X)
            Text += CellChar(Pixels[X][Y]);
        Text += '\n';
    }
    return Text;
}

// Only the cells with settled snow, as column,row:colour.
std::string BlockText(const TSnowScreen& S, const TSnowScreen::TSettledGrid& Settled)
{
    std::string Text = "settled";
    for (int Y = 0; Y < S.WorldRows(); ++Y)
        for (int X = 0; X < S.ScreenWidth; ++X)
            if (Settled[X][Y] != 0)
                Text += Printed(" %d,%d:%u", X, Y, unsigned{Settled[X][Y]});
    return Text + "\n";
}

std::string ScreenText(int Player, const TSnowScreen& S)
{
    std::string Line = "player " + std::to_string(Player) + ":";
    // Blocks are kept apart so that a grid listed between two single values doesn't split their
    // line.
    std::string Blocks;
    TSnowScreen::ForEachField([&](const char* Name, auto Member, auto Use) {
        if constexpr (decltype(Use)::value == TFieldUse::Course) {
            using T = std::remove_cvref_t<decltype(S.*Member)>;
            // A trailing colon marks the first value, which takes no comma.
            if constexpr (std::is_arithmetic_v<T>)
                Line += std::string(Line.back() == ':' ? " " : ", ") + Name + " " + ValueText(S.*Member);
            else
                Blocks += BlockText(S, S.*Member);
        }
    });
    return Line + "\n" + Blocks;
}

} // namespace

std::string DumpMatch(const TMatch& Match, std::uint32_t Tick)
{
    std::string Text = Printed("tick %u, state %016llx\n", Tick, static_cast<unsigned long long>(StateHash(Match)));
    std::string Line;
    TMatch::ForEachField([&](const char* Name, auto Member) {
        using T = std::remove_cvref_t<decltype(Match.*Member)>;
        // The screens are left out here because they follow as sections of their own.
        if constexpr (!std::is_same_v<T, std::array<TScreenBox, 3>>)
            Line += std::string(Line.empty() ? "" : ", ") + Name + " " + ValueText(Match.*Member);
    });
    Text += Line + "\n";
    for (int P = 1; P <= 2; ++P)
        Text += ScreenText(P, *Match.Screens[P]);
    return Text;
}
