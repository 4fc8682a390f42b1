// The class library's basic value types: TObject, TSet, points, rectangles, sizes, colours and dates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <type_traits>

// constinit for globals that hold std::string: GCC 12 evaluates libstdc++'s string constructors at
// compile time and checks it; clang (the libFuzzer build) cannot, and there these few globals are
// initialised before main as any other.
#if defined(__clang__)
#define QM_CONSTINIT_STRING
#else
#define QM_CONSTINIT_STRING constinit
#endif

// The common base of everything handed to an event as its sender.
class TObject
{
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;
};

// The plain event: the sender only. Empty when no handler is assigned.
using TNotifyEvent = std::function<void(TObject* Sender)>;

using TColor = int32_t;
// A window handle: a number in the user-interface layer's table of windows; 0 is no window.
using HWND = uint32_t;
// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

struct TPoint
{
    int32_t X = 0;
    int32_t Y = 0;
    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    constexpr TPoint TopLeft() const { return {Left, Top}; }
    constexpr TPoint BottomRight() const { return {Right, Bottom}; }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

struct TSize
{
    int32_t cx = 0;
    int32_t cy = 0;
    friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

constexpr TPoint Point(int32_t x, int32_t y)
{
    return {x, y};
}
constexpr TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return {left, top, right, bottom};
}

// Declares how many ordinals an enumeration has, so that TSet<E> knows its storage size.
// Use beside the enumeration, in its namespace: QM_SET_ORDINALS(TCVChannelsItem, 3) (found by argument-dependent
// lookup). For an enumeration declared inside a class, give the count as TSet<E, N> instead.
#define QM_SET_ORDINALS(Enum, Count)                           \
    [[maybe_unused]] constexpr std::size_t QmSetOrdinals(Enum) \
    {                                                          \
        return (Count);                                        \
    }

namespace qm {

// The class library's storage rule for a set whose ordinals run 0 .. bits-1:
// up to 8, 16 and 32 members take 1, 2 and 4 bytes; larger sets take whole bytes.
constexpr std::size_t SetStorageBytes(std::size_t bits)
{
    if (bits <= 8)
        return 1;
    if (bits <= 16)
        return 2;
    if (bits <= 32)
        return 4;
    return (bits + 7) / 8;
}

template <typename E>
constexpr std::size_t DefaultSetOrdinals()
{
    if constexpr (std::is_integral_v<E>)
        return std::size_t{1} << (8 * sizeof(E)); // a set of Byte or Char: every value of the type
    else
        return QmSetOrdinals(E{});
}

} // namespace qm

// A set of ordinals: bit n stands for ordinal n, kept in the bytes the class library would store.
template <typename E, std::size_t Ordinals = qm::DefaultSetOrdinals<E>()>
class TSet
{
public:
    static constexpr std::size_t kOrdinals = Ordinals;
    static constexpr std::size_t kBytes = qm::SetStorageBytes(Ordinals);
    using Storage = std::array<uint8_t, kBytes>;

    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> members)
    {
        for (E e : members)
            Include(e);
    }

    // A set read from stored bytes, byte for byte (bits beyond the last ordinal are kept as read).
    static constexpr TSet FromBytes(const uint8_t* bytes)
    {
        TSet s;
        for (std::size_t i = 0; i < kBytes; ++i)
            s.FBytes[i] = bytes[i];
        return s;
    }
    constexpr const Storage& Bytes() const { return FBytes; }

    constexpr void Include(E e)
    {
        const std::size_t n = Ordinal(e);
        if (n < Ordinals)
            FBytes[n / 8] = static_cast<uint8_t>(FBytes[n / 8] | (1u << (n % 8)));
    }
    constexpr void Exclude(E e)
    {
        const std::size_t n = Ordinal(e);
        if (n < Ordinals)
            FBytes[n / 8] = static_cast<uint8_t>(FBytes[n / 8] & ~(1u << (n % 8)));
    }
    constexpr bool Contains(E e) const
    {
        const std::size_t n = Ordinal(e);
        return n < Ordinals && ((FBytes[n / 8] >> (n % 8)) & 1u) != 0;
    }
    constexpr bool IsEmpty() const { return *this == TSet{}; }

    friend constexpr TSet operator+(TSet a, const TSet& b)
    {
        return Combine(a, b, [](uint8_t x, uint8_t y) { return x | y; });
    }
    friend constexpr TSet operator-(TSet a, const TSet& b)
    {
        return Combine(a, b, [](uint8_t x, uint8_t y) { return x & ~y; });
    }
    friend constexpr TSet operator*(TSet a, const TSet& b)
    {
        return Combine(a, b, [](uint8_t x, uint8_t y) { return x & y; });
    }
    friend constexpr bool operator==(const TSet&, const TSet&) = default;

private:
    static constexpr std::size_t Ordinal(E e)
    {
        if constexpr (std::is_integral_v<E>)
            return static_cast<std::size_t>(static_cast<std::make_unsigned_t<E>>(e));
        else
            return static_cast<std::size_t>(static_cast<std::make_unsigned_t<std::underlying_type_t<E>>>(e));
    }
    template <typename Op>
    static constexpr TSet Combine(TSet a, const TSet& b, Op op)
    {
        for (std::size_t i = 0; i < kBytes; ++i)
            a.FBytes[i] = static_cast<uint8_t>(op(a.FBytes[i], b.FBytes[i]));
        return a;
    }

    Storage FBytes{};
};
