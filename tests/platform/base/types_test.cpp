// Tests of the basic value types: set storage and algebra, rectangles and points.
#include "platform/base/types.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

enum TThree : uint8_t
{
    tA,
    tB,
    tC
};
// Supplies the ordinal count that TThreeSet leaves out as a second argument; three ordinals fit
// the single byte checked below.
QM_SET_ORDINALS(TThree, 3)
using TThreeSet = TSet<TThree>;

// The values sit on both sides of byte boundaries, such as 7 and 8 or 31 and 32, where a wrong
// byte or bit index would show.
enum TWide : uint8_t
{
    w0,
    w7 = 7,
    w8 = 8,
    w15 = 15,
    w16 = 16,
    w31 = 31,
    w32 = 32,
    w39 = 39
};

} // namespace

TEST(TSetStorage, SizeFollowsTheClassLibraryRule)
{
    // The size is the ordinal count divided by 8 and rounded up, except that three bytes become
    // four: 16 ordinals take 2 bytes, 17 take 4 and 33 take 5.
    static_assert(TSet<TWide, 1>::kBytes == 1);
    static_assert(TSet<TWide, 8>::kBytes == 1);
    static_assert(TSet<TWide, 9>::kBytes == 2);
    static_assert(TSet<TWide, 16>::kBytes == 2);
    static_assert(TSet<TWide, 17>::kBytes == 4); // three bytes round up to four
    static_assert(TSet<TWide, 24>::kBytes == 4);
    static_assert(TSet<TWide, 32>::kBytes == 4);
    static_assert(TSet<TWide, 33>::kBytes == 5); // beyond 32 bits: whole bytes
    static_assert(TSet<TWide, 40>::kBytes == 5);
    static_assert(TSet<TWide, 41>::kBytes == 6);
    static_assert(TSet<uint8_t>::kBytes == 32);
    static_assert(TThreeSet::kBytes == 1);
    static_assert(sizeof(TThreeSet) == 1);
}

TEST(TSetStorage, BitNIsOrdinalNAcrossBytes)
{
    const TSet<TWide, 40> s{w0, w8, w15, w16, w31, w39};
    // Ordinal n is bit n % 8 of byte n / 8, lowest bit first. So w8 and w15 make byte 1 0x01 +
    // 0x80 = 0x81, and w39 is the top bit of byte 4.
    const std::array<uint8_t, 5> expected{0x01, 0x81, 0x01, 0x80, 0x80};
    EXPECT_EQ(s.Bytes(), expected);
    const auto back = TSet<TWide, 40>::FromBytes(expected.data());
    EXPECT_EQ(back, s);
    EXPECT_TRUE(back.Contains(w31));
    EXPECT_FALSE(back.Contains(w32));
    EXPECT_FALSE(back.Contains(w7));
}

TEST(TSetAlgebra, UnionDifferenceIntersectionAndMembership)
{
    // Being constexpr, these sets let the algebra be checked while compiling, so a wrong result
    // stops the build.
    constexpr TThreeSet ab{tA, tB};
    constexpr TThreeSet bc{tB, tC};
    static_assert((ab + bc) == TThreeSet{tA, tB, tC});
    static_assert((ab - bc) == TThreeSet{tA});
    static_assert((ab * bc) == TThreeSet{tB});
    static_assert((ab * TThreeSet{tC}).IsEmpty());
    static_assert(!(ab == bc));

    TThreeSet s;
    s.Include(tC);
    // Including a member twice leaves one bit set: tC has ordinal 2, so the byte stays 1 << 2 =
    // 0x04.
    s.Include(tC);
    EXPECT_EQ(s.Bytes()[0], 0x04);
    s.Exclude(tA); // excluding an absent member changes nothing
    EXPECT_EQ(s, TThreeSet{tC});
    s.Exclude(tC);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(TSetAlgebra, OrdinalsOutsideTheSetAreNeverMembers)
{
    TSet<TWide, 8> s{w7};
    s.Include(w8); // outside a one-byte set: ignored rather than written past the storage
    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    EXPECT_EQ(s, (TSet<TWide, 8>{w7}));
    EXPECT_FALSE(s.Contains(w8));
}

TEST(Geometry, HelpersFillFieldsInTheirOrder)
{
    const TRect r = Rect(1, 2, 3, 4);
    EXPECT_EQ(r.Left, 1);
    EXPECT_EQ(r.Top, 2);
    EXPECT_EQ(r.Right, 3);
    EXPECT_EQ(r.Bottom, 4);
    EXPECT_EQ(r.TopLeft(), Point(1, 2));
    EXPECT_EQ(r.BottomRight(), Point(3, 4));
    EXPECT_EQ((TSize{5, 6}), (TSize{5, 6}));
}

TEST(TObjectBase, DestroysDerivedThroughTheBase)
{
    // Static because a local struct's methods cannot use an automatic variable of the enclosing
    // function.
    static int destroyed = 0;
    struct Derived : TObject
    {
        ~Derived() override { ++destroyed; }
    };
    {
        std::unique_ptr<TObject> p = std::make_unique<Derived>();
    }
    EXPECT_EQ(destroyed, 1);
}
