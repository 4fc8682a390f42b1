// The operation frame's format check meets a conversion that cannot allocate: the frame refuses, the picture
// keeps its pixels and the abort flag tells the caller.
#include "processing/component/corvane_proc.h"

#include "core/bitmap_test_util.h"

#include <gtest/gtest.h>

using FormatCheck = qm::test::BitmapTest;

TEST_F(FormatCheck, AConversionWithoutRoomRefusesTheFrameAndKeepsThePicture)
{
    TCVBitmap grey(3, 1, cv8g);
    grey.SetLocation(cvMemory);
    grey.SetMinFileSize(std::numeric_limits<int64_t>::max());
    grey.Fill(77);
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&grey);
    bool accepted = true;
    {
        qm::test::TNoRoomForPictures noRoom;
        accepted = proc->MakeConsistentBitmap({cv24RGB});
    }
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(proc->GetAborting());
    ASSERT_EQ(grey.GetPixelFormat(), cv8g);
    EXPECT_EQ(grey.GetPixels_cv8(2, 0), 77);
}
