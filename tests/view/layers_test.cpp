// The layer object: bitmaps made from templates or taken, ownership, defaults, display size and rotation.
#include "view/layers.h"

#include "core/base/guid.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The third constructor argument decides what the template is for: with false it is a pattern for
// a new bitmap, with true it becomes the layer's own bitmap.
TEST(Layer, TheBitmapFollowsTheTemplate)
{
    // A wrapped template gives a new wrapped bitmap of its format and size.
    TBitmap wrapped;
    wrapped.SetPixelFormat(pf8bit);
    wrapped.SetSize(7, 5);
    TCVBitmap wrapping;
    wrapping.EncapsulateTBitmap(&wrapped, false);
    TCVLayer fromWrapped(nullptr, &wrapping, false);
    ASSERT_NE(fromWrapped.Bitmap, &wrapping);
    EXPECT_EQ(fromWrapped.Bitmap->GetLocation(), cvTBitmap);
    ASSERT_NE(fromWrapped.GetWrappedBitmap(), nullptr);
    EXPECT_NE(fromWrapped.GetWrappedBitmap(), &wrapped);
    EXPECT_EQ(fromWrapped.GetWrappedBitmap()->GetPixelFormat(), pf8bit);
    EXPECT_EQ(fromWrapped.Bitmap->GetWidth(), 7);

    // A plain template gives a bitmap of its place, size and format.
    TCVBitmap plain;
    plain.SetLocation(cvMemory);
    ASSERT_TRUE(plain.Allocate(4, 3, cv48RGB));
    TCVLayer fromPlain(nullptr, &plain, false);
    EXPECT_EQ(fromPlain.Bitmap->GetLocation(), cvMemory);
    EXPECT_EQ(fromPlain.Bitmap->GetPixelFormat(), cv48RGB);
    EXPECT_EQ(fromPlain.Bitmap->GetHeight(), 3);
    EXPECT_TRUE(fromPlain.OwnsBitmap);

    // Even without a template the layer gets a bitmap, an empty one, so its Bitmap can be used
    // without a null check after construction.
    TCVLayer empty(nullptr, nullptr, false);
    ASSERT_NE(empty.Bitmap, nullptr);
    EXPECT_TRUE(empty.Bitmap->IsEmpty());

    // With UseTemplate the template itself is taken, and owned.
    auto* taken = new TCVBitmap(2, 2, cv24RGB);
    // There is no delete for this bitmap in the test, because ownership passed to the layer here.
    TCVLayer taking(nullptr, taken, true);
    EXPECT_EQ(taking.Bitmap, taken);
    EXPECT_TRUE(taking.OwnsBitmap);
    EXPECT_NE(CVConvertGUIDToString(taking.GUID), CVConvertGUIDToString(empty.GUID)) << "each layer its own identity";
}

TEST(Layer, AnOwnedBitmapIsFreedWhenReplacedAndAForeignOneIsNot)
{
    // This bitmap lives on the stack and outside the inner block, so a layer that freed it on
    // replacement or destruction would corrupt the test. Its width is read after the layer is
    // gone.
    TCVBitmap foreign(3, 3, cv24RGB);
    {
        TCVLayer layer(nullptr, nullptr, false);
        layer.SetBitmap(&foreign, false);
        EXPECT_FALSE(layer.OwnsBitmap);
        // Replacing the foreign bitmap must leave it alone, while the 1 x 1 bitmap given with true
        // goes to the layer, which has to free it at the end of the block.
        layer.SetBitmap(new TCVBitmap(1, 1, cv8g), true);
        EXPECT_TRUE(layer.OwnsBitmap);
    }
    EXPECT_EQ(foreign.GetWidth(), 3);
}

TEST(Layer, DefaultsDisplaySizeAndRotation)
{
    TCVBitmap picture(30, 20, cv24RGB);
    TCVLayer layer(nullptr, &picture, true);
    // The constructor took ownership of a stack object, so the layer must let go of it before it
    // is destroyed. The bitmap is then put back by hand with OwnsBitmap false, which keeps the
    // layer from freeing it.
    layer.ReleaseBitmap(); // the picture is the test's
    layer.Bitmap = &picture;
    layer.OwnsBitmap = false;
    EXPECT_TRUE(layer.Visible && layer.VisibleBox && layer.Selectable);
    EXPECT_FALSE(layer.Locked || layer.ClipToBackground || layer.IsMask || layer.DrawOuter);
    EXPECT_EQ(layer.Transparency, 255);
    EXPECT_EQ(layer.Operation, cvlNormal);
    EXPECT_FALSE(layer.Magnify.Enabled);
    EXPECT_EQ(layer.Magnify.Rate, 2.0);
    EXPECT_EQ(layer.Magnify.Source, cvmCanvas);
    EXPECT_EQ(layer.RotateCenterX, 0.5);
    EXPECT_EQ(layer.GetWidth(), 30) << "0 means the bitmap's own size";
    // Width and height are overridden separately and no proportion is kept: with Width 60 and
    // Height still 0, the layer shows as 60 x 20.
    layer.Width = 60;
    EXPECT_EQ(layer.GetWidth(), 60);
    EXPECT_EQ(layer.GetHeight(), 20);

    // Whole turns in either direction become 0, but other angles are not reduced: 360.5 stays
    // 360.5 and does not become 0.5.
    layer.SetRotate(720);
    EXPECT_EQ(layer.GetRotate(), 0.0);
    layer.SetRotate(-360);
    EXPECT_EQ(layer.GetRotate(), 0.0);
    layer.SetRotate(360.5);
    EXPECT_EQ(layer.GetRotate(), 360.5);

    // SetDefaults is a partial reset: position, lock and display size go back, while the name and
    // the resample filter stay as the caller set them.
    layer.Name = "kept";
    layer.ResampleFilter = rfLanczos3;
    layer.PosX = 9;
    layer.Locked = true;
    layer.SetDefaults();
    EXPECT_EQ(layer.PosX, 0);
    EXPECT_FALSE(layer.Locked);
    EXPECT_EQ(layer.Name, "kept");
    EXPECT_EQ(layer.ResampleFilter, rfLanczos3);
    EXPECT_EQ(layer.Width, 0);
}

} // namespace
