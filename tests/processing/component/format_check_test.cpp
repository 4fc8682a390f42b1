// The operation frame's format check meets a conversion that cannot allocate: the frame refuses and the picture
// keeps its pixels.
#include "processing/component/corvane_proc.h"

#include "core/bitmap_test_util.h"
#include "platform/base/system_info.h"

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
    qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> { return qm::TMemoryStatus{4, 4}; });
    qm::SetDiskFreeQuery([](const std::string&) -> std::optional<uint64_t> { return 0; });
    qm::SetPixelBlockLimit(0);
    const bool accepted = proc->CheckFormat({cv24RGB});
    qm::SetPixelBlockLimit(-1);
    qm::ResetSystemQueries();
    EXPECT_FALSE(accepted);
    ASSERT_EQ(grey.GetPixelFormat(), cv8g);
    EXPECT_EQ(grey.GetPixels_cv8(2, 0), 77);
}
