/*
 * Walks the field lists of a match to hash its state or to find where two matches part. Overloads
 * chosen by a field's type do the work, and the two playfields are entered through field lists of
 * their own. The lists' order is the order of the hashed bytes, so moving a field changes the
 * hash. The hash takes only a playfield's Course fields, while the comparison leaves out none but
 * the Picture ones, and those only when asked to.
 */
#include "core/match/MatchState.h"
#include "core/platform/Determinism.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <xxhash.h>

namespace {

using TFieldUse = TSnowScreen::TFieldUse;

// Values go into the hash as little-endian bytes of their own width: no padding, no byte order
// of the machine.
class THashInput {
public:
    THashInput() { XXH3_64bits_reset(FState); }
    ~THashInput() { XXH3_freeState(FState); }
    // A copy would share FState, and both destructors would free it.
    THashInput(const THashInput&) = delete;
    THashInput& operator=(const THashInput&) = delete;

    template <typename T>
        requires std::is_integral_v<T>
    void Value(T Number)
    {
        using TUnsigned = std::make_unsigned_t<T>;
        // Going unsigned keeps the bits of a negative number and shifts in zeros: a 16-bit -2
        // becomes 0xFFFE and is hashed as the bytes FE, FF.
        auto Bits = static_cast<TUnsigned>(Number);
        std::uint8_t Bytes[sizeof(T)];
        for (std::size_t I = 0; I < sizeof(T); ++I) {
            Bytes[I] = static_cast<std::uint8_t>(Bits & 0xFFu);
            Bits = static_cast<TUnsigned>(Bits >> 8);
        }
        XXH3_64bits_update(FState, Bytes, sizeof Bytes);
    }
    void Value(bool Flag) { Value<std::uint8_t>(Flag ? 1 : 0); }
    // The exact bits are hashed, which tells 0.0 from -0.0 where == does not.
    void Value(float Number) { Value(std::bit_cast<std::uint32_t>(Number)); }
    // Single bytes need no order.
    void Bytes(const void* Data, std::size_t Size) { XXH3_64bits_update(FState, Data, Size); }
    std::uint64_t Digest() const { return XXH3_64bits_digest(FState); }

private:
    XXH3_state_t* FState = XXH3_createState();
};

std::size_t LiveFlakes(const TSnowScreen& S)
{
    // Clamped so that a count out of range cannot lead a loop past the fixed array.
    return static_cast<std::size_t>(std::clamp(S.FlakeCount, 0, TSnowScreen::MaxFlakes));
}

// One field of a playfield into the hash, by its type.
template <typename T>
void HashField(THashInput& In, const TSnowScreen&, const T& Field)
{
    In.Value(Field);
}

void HashField(THashInput& In, const TSnowScreen& S, const std::array<TFlake, TSnowScreen::MaxFlakes>& Flakes)
{
    // Entries past the live count are leftovers of removed flakes and may differ between equal
    // states. Hashing member by member also keeps padding out.
    for (std::size_t I = 0; I < LiveFlakes(S); ++I) {
        In.Value(Flakes[I].X);
        In.Value(Flakes[I].Y);
        In.Value(Flakes[I].Color);
    }
}

void HashField(THashInput& In, const TSnowScreen&, const TSnowScreen::TPixelGrid& Pixels)
{
    static_assert(sizeof(TPixelType) == 1);
    // The cells are a list that Reset fills, so their number can vary and goes in ahead of them.
    In.Value(static_cast<std::uint32_t>(Pixels.Cells.size()));
    In.Bytes(Pixels.Cells.data(), Pixels.Cells.size());
}

void HashField(THashInput& In, const TSnowScreen&, const TSnowScreen::TSettledGrid& Settled)
{
    In.Bytes(Settled.Cells.data(), Settled.Cells.size());
}

void HashScreen(THashInput& In, const TSnowScreen& S)
{
    TSnowScreen::ForEachField([&](const char*, auto Member, auto Use) {
        // Use carries its value in its type, so a field of another use is dropped at compile time
        // and needs no fitting HashField.
        if constexpr (decltype(Use)::value == TFieldUse::Course)
            HashField(In, S, S.*Member);
    });
}

template <typename T>
void HashMatchField(THashInput& In, const T& Field)
{
    In.Value(Field);
}

void HashMatchField(THashInput& In, const std::array<TScreenBox, 3>& Screens)
{
    // Index 0 is an empty box that must not be dereferenced.
    for (int I = 1; I <= 2; ++I)
        HashScreen(In, *Screens[I]);
}

void HashMatchField(THashInput& In, const std::array<bool, 3>& MoveSkip)
{
    for (int I = 1; I <= 2; ++I)
        In.Value(MoveSkip[I]);
}

void HashMatchField(THashInput& In, const TRandom& Random)
{
    for (const std::uint64_t Word : Random.State())
        In.Value(Word);
}

// Whether one field of two playfields agrees, by its type.
template <typename T>
bool SameField(const TSnowScreen&, const T& A, const T& B)
{
    return A == B;
}

bool SameField(const TSnowScreen& S, const std::array<TFlake, TSnowScreen::MaxFlakes>& A,
               const std::array<TFlake, TSnowScreen::MaxFlakes>& B)
{
    // Called once the counts agree.
    return std::equal(A.begin(), A.begin() + static_cast<std::ptrdiff_t>(LiveFlakes(S)), B.begin(),
                      [](const TFlake& P, const TFlake& Q) { return P.X == Q.X && P.Y == Q.Y && P.Color == Q.Color; });
}

bool SameField(const TSnowScreen&, const TSnowScreen::TPixelGrid& A, const TSnowScreen::TPixelGrid& B)
{
    return A.Cells == B.Cells;
}

bool SameField(const TSnowScreen&, const TSnowScreen::TSettledGrid& A, const TSnowScreen::TSettledGrid& B)
{
    return A.Cells == B.Cells;
}

std::string ScreenDifference(const TSnowScreen& A, const TSnowScreen& B, bool WithPicture)
{
    std::string Found;
    TSnowScreen::ForEachField([&](const char* Name, auto Member, auto Use) {
        // The visit goes on through the whole list, so a name already found has to block the later
        // fields.
        if (Found.empty() && (decltype(Use)::value != TFieldUse::Picture || WithPicture) &&
            !SameField(A, A.*Member, B.*Member))
            Found = Name;
    });
    return Found;
}

} // namespace

std::uint64_t StateHash(const TMatch& Match)
{
    THashInput In;
    TMatch::ForEachField([&](const char*, auto Member) { HashMatchField(In, Match.*Member); });
    return In.Digest();
}

std::string FirstDifference(const TMatch& A, const TMatch& B, bool WithPicture)
{
    std::string Found;
    const auto Compare = [&](const char* Name, const auto& X, const auto& Y) {
        using T = std::remove_cvref_t<decltype(X)>;
        // TScreenBox has no ==, so this case must be split off at compile time, before the general
        // comparison below.
        if constexpr (std::is_same_v<T, std::array<TScreenBox, 3>>) {
            for (int I = 1; I <= 2 && Found.empty(); ++I) {
                const std::string Field = ScreenDifference(*X[I], *Y[I], WithPicture);
                if (!Field.empty())
                    Found = std::string(Name) + "[" + std::to_string(I) + "]." + Field;
            }
        } else if constexpr (std::is_same_v<T, std::array<bool, 3>>) {
            if (X[1] != Y[1] || X[2] != Y[2])
                Found = Name;
        } else if (!(X == Y)) {
            Found = Name;
        }
    };
    TMatch::ForEachField([&](const char* Name, auto Member) {
        if (Found.empty())
            Compare(Name, A.*Member, B.*Member);
    });
    return Found;
}
