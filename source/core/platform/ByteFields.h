#pragma once
// Fields in bytes, as the replay file and the network messages lay them out: fixed-width
// numbers little-endian, counts and lengths as LEB128 varints. The reader never reads past its
// bytes: any read past the end, or any value its caller rejects, marks the whole reading bad,
// and every later read gives 0.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

class TByteWriter {
public:
    void Byte(std::uint8_t Value) { Bytes.push_back(static_cast<char>(Value)); }
    template <typename T>
    void Fixed(T Value)
    {
        auto Bits = static_cast<std::make_unsigned_t<T>>(Value);
        for (std::size_t I = 0; I < sizeof(T); ++I) {
            Byte(static_cast<std::uint8_t>(Bits & 0xFFu));
            Bits = static_cast<std::make_unsigned_t<T>>(Bits >> 8);
        }
    }
    void U8(std::uint8_t Value) { Byte(Value); }
    void U16(std::uint16_t Value) { Fixed(Value); }
    void U32(std::uint32_t Value) { Fixed(Value); }
    void U64(std::uint64_t Value) { Fixed(Value); }
    void Varint(std::uint32_t Value)
    {
        while (Value >= 0x80) {
            Byte(static_cast<std::uint8_t>(Value | 0x80));
            Value >>= 7;
        }
        Byte(static_cast<std::uint8_t>(Value));
    }
    std::vector<std::uint8_t> Take()
    {
        std::vector<std::uint8_t> Taken(Bytes.begin(), Bytes.end());
        Bytes.clear();
        return Taken;
    }

    std::string Bytes;
};

class TByteReader {
public:
    TByteReader(const void* Data, std::size_t Size) : FData(static_cast<const std::uint8_t*>(Data)), FSize(Size) {}
    explicit TByteReader(std::span<const std::uint8_t> Bytes) : TByteReader(Bytes.data(), Bytes.size()) {}

    std::uint8_t Byte()
    {
        if (FAt >= FSize) {
            Fail();
            return 0;
        }
        return FData[FAt++];
    }
    template <typename T>
    T Fixed()
    {
        if (FSize - FAt < sizeof(T)) {
            Fail();
            return 0;
        }
        std::make_unsigned_t<T> Bits = 0;
        for (std::size_t I = 0; I < sizeof(T); ++I)
            Bits = static_cast<std::make_unsigned_t<T>>(Bits | static_cast<std::make_unsigned_t<T>>(Byte()) << (8 * I));
        return static_cast<T>(Bits);
    }
    std::uint8_t U8() { return Byte(); }
    std::uint16_t U16() { return Fixed<std::uint16_t>(); }
    std::uint32_t U32() { return Fixed<std::uint32_t>(); }
    std::uint64_t U64() { return Fixed<std::uint64_t>(); }
    std::uint32_t Varint()
    {
        std::uint32_t Value = 0;
        for (int Shift = 0; Shift < 35; Shift += 7) {
            const std::uint8_t Part = Byte();
            // The fifth byte holds the top four bits only.
            if (Shift == 28 && Part > 0x0F)
                Fail();
            Value |= static_cast<std::uint32_t>(Part & 0x7F) << Shift;
            if ((Part & 0x80) == 0)
                return Good() ? Value : 0;
        }
        Fail();
        return 0;
    }
    // A count of items of at least MinBytes each: never more than the bytes left could hold.
    std::uint32_t Count(std::size_t MinBytes)
    {
        const std::uint32_t N = Varint();
        if (N > (FSize - FAt) / MinBytes)
            Fail();
        return Good() ? N : 0;
    }
    void Require(bool Holds)
    {
        if (!Holds)
            Fail();
    }
    void Fail()
    {
        FFailed = true;
        FAt = FSize;
    }
    bool Good() const { return !FFailed; }
    bool AtEnd() const { return FAt == FSize; }
    std::size_t Left() const { return FSize - FAt; }
    // Every field was there and nothing is left over.
    bool Whole() const { return Good() && AtEnd(); }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FAt = 0;
    bool FFailed = false;
};
