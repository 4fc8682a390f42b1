// TWAIN capability negotiation and image transfer: TW_FIX32 conversion, containers as the source answers them
// (hostile ones included), strips copied into the bitmap however the source places them, and pages acquired
// from SANE's test backend by native, buffered-memory and file transfer against scanimage's page.
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "io/acquire/twain_acquire.h"
#include "io/acquire/twain_log.h"
#include "io/acquire/twain_modeless.h"
#include "io/acquire/twain_negotiation.h"
#include "io/acquire/twain_transfer.h"
#include "io/component/io_unit.h"
#include "io/scanned_page_compare.h"
#include "platform/services/twain/scanner_source.h"
#include "platform/services/twain/source_manager.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/messages.h"
#include "support/sane_reference.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace qm::twain_transfer_test {

using namespace qm::twain;

namespace {

TEST(TwainFix32, DoublesRoundHalfAwayFromZeroAndOverflowLeavesTheTarget)
{
    struct TCase
    {
        double Value;
        bool Ok;
        double Back;
    };
    const TCase cases[] = {
        {1.5, true, 1.5},
        {-1.5, true, -1.5},
        {0.5 / 65536, true, 1.0 / 65536},   // half a step rounds away from zero
        {-0.5 / 65536, true, -1.0 / 65536}, // on both sides
        {0.4 / 65536, true, 0},
        {-32768, true, -32768},
        {32767.999, true, 32767.999},
        {32768, false, 0},
        {-32769, false, 0},
        {NAN, false, 0},
    };
    for (const TCase& c : cases) {
        uint32_t fix = 0xDEADBEEF;
        EXPECT_EQ(CVTW_DoubleToFix32(c.Value, fix), c.Ok) << c.Value;
        if (c.Ok)
            EXPECT_NEAR(Fix32ToDouble(fix), c.Back, 0.5 / 65536) << c.Value;
        else
            EXPECT_EQ(fix, 0xDEADBEEFu) << c.Value;
    }
    // The whole part sits in the low half: -1.5 is whole -2 and fraction 0x8000.
    uint32_t fix = 0;
    ASSERT_TRUE(CVTW_DoubleToFix32(-1.5, fix));
    EXPECT_EQ(fix, 0x8000FFFEu);
}

// A container block made from its bytes, as a source would hand it over.
TCVTWContainer Container(uint16_t ConType, std::vector<uint8_t> Bytes)
{
    return TCVTWContainer(ConType, qm::AdoptBlock(std::move(Bytes)));
}

std::vector<uint8_t> Le(std::initializer_list<uint32_t> Fields, size_t Width)
{
    std::vector<uint8_t> out;
    for (const uint32_t f : Fields)
        for (size_t i = 0; i < Width; ++i)
            out.push_back(static_cast<uint8_t>(f >> (8 * i)));
    return out;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> A, const std::vector<uint8_t>& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

TEST(TwainContainers, ListsReadEveryKindAndRefuseWhatDoesNotFit)
{
    // An enumeration of three 16-bit items whose current index lies past them: items, no current value.
    {
        const auto c = Container(TWON_ENUMERATION, Cat(Cat(Le({TWTY_UINT16}, 2), Le({3, 7, 0}, 4)), Le({1, 2, 4}, 2)));
        TCVIntegerList list;
        ASSERT_TRUE(CVTW_ContainerToIntegers(c, list));
        ASSERT_EQ(list.GetCount(), 3);
        EXPECT_EQ(list.GetItem(2), 4);
        EXPECT_FALSE(list.GetChanged().Contains(cvlCurrentValue));
    }
    // An empty enumeration: integers take it, doubles do not.
    {
        const auto c = Container(TWON_ENUMERATION, Cat(Le({TWTY_FIX32}, 2), Le({0, 0, 0, 0}, 4)));
        TCVIntegerList ints;
        TCVDoubleList doubles;
        EXPECT_TRUE(CVTW_ContainerToIntegers(c, ints));
        EXPECT_FALSE(CVTW_ContainerToDoubles(c, ICAP_CONTRAST, doubles));
    }
    // A negative resolution as a one value reads as 300; elsewhere it stays.
    {
        uint32_t minusOne = 0;
        ASSERT_TRUE(CVTW_DoubleToFix32(-1, minusOne));
        const auto bytes = Cat(Le({TWTY_FIX32}, 2), Le({minusOne}, 4));
        TCVDoubleList list;
        ASSERT_TRUE(CVTW_ContainerToDoubles(Container(TWON_ONEVALUE, bytes), ICAP_XRESOLUTION, list));
        EXPECT_EQ(list.GetCurrentValue(), 300);
        ASSERT_TRUE(CVTW_ContainerToDoubles(Container(TWON_ONEVALUE, bytes), ICAP_BRIGHTNESS, list));
        EXPECT_EQ(list.GetCurrentValue(), -1);
    }
    // A range of FIX32 fields.
    {
        const auto c = Container(TWON_RANGE, Cat(Le({TWTY_FIX32}, 2), Le({1, 1200, 1, 75, 300}, 4)));
        TCVDoubleList list;
        ASSERT_TRUE(CVTW_ContainerToDoubles(c, ICAP_XRESOLUTION, list));
        EXPECT_EQ(list.GetRangeMax(), 1200);
        EXPECT_EQ(list.GetCurrentValue(), 300);
        EXPECT_EQ(list.GetCount(), 0);
    }
    // Refused: a count past the block, an unknown item type, a string item, an unknown container kind, a block
    // shorter than its fixed part.
    const std::pair<uint16_t, std::vector<uint8_t>> hostile[] = {
        {TWON_ARRAY, Cat(Cat(Le({TWTY_UINT16}, 2), Le({0x40000000}, 4)), Le({1, 2}, 2))},
        {TWON_ONEVALUE, Cat(Le({0x77}, 2), Le({1}, 4))},
        {TWON_ONEVALUE, Cat(Le({TWTY_STR255}, 2), Le({1}, 4))},
        {9, Cat(Le({TWTY_UINT16}, 2), Le({1}, 4))},
        {TWON_RANGE, Le({TWTY_FIX32, 1}, 2)},
    };
    for (const auto& [kind, bytes] : hostile) {
        TCVIntegerList ints;
        TCVDoubleList doubles;
        EXPECT_FALSE(CVTW_ContainerToIntegers(Container(kind, bytes), ints)) << kind;
        EXPECT_FALSE(CVTW_ContainerToDoubles(Container(kind, bytes), ICAP_XRESOLUTION, doubles)) << kind;
        EXPECT_EQ(ints.GetCount(), 0);
    }
}

TImageMemXfer Strip(uint32_t BytesPerRow, uint32_t Columns, uint32_t Rows, int32_t X, int32_t Y, uint32_t Written)
{
    TImageMemXfer s;
    s.BytesPerRow = BytesPerRow;
    s.Columns = Columns;
    s.Rows = Rows;
    s.XOffset = static_cast<uint32_t>(X);
    s.YOffset = static_cast<uint32_t>(Y);
    s.BytesWritten = Written;
    return s;
}

TEST(TwainStrips, DepthsLandInTheirFormatsWithAndWithoutTheNativeFlag)
{
    struct TCase
    {
        int32_t Bits;
        bool Native;
        TCVPixelFormat Format;
        std::vector<uint8_t> Source; // one pixel
        std::vector<uint8_t> Target; // its bytes in the bitmap
    };
    const TCase cases[] = {
        {8, true, cv8g, {0x42}, {0x42}},
        {8, false, cv24RGB, {0x42}, {0x42, 0x42, 0x42}},
        {16, true, cv16g, {0x34, 0x12}, {0x34, 0x12}},
        {16, false, cv24RGB, {0x34, 0x12}, {0x12, 0x12, 0x12}},
        {24, false, cv24RGB, {1, 2, 3}, {3, 2, 1}},
        {48, true, cv48RGB, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {48, false, cv24RGB, {1, 2, 3, 4, 5, 6}, {6, 4, 2}},
    };
    for (const TCase& c : cases) {
        TCVBitmap bitmap;
        ASSERT_TRUE(bitmap.Allocate(3, 2, c.Format));
        std::memset(bitmap.GetScanLine(1), 0, c.Target.size() * 3);
        const auto n = static_cast<uint32_t>(c.Source.size());
        CVTW_CopyStrip(c.Native, c.Bits, Strip(n, 1, 1, 2, 1, n), c.Source, bitmap);
        const uint8_t* row = bitmap.GetScanLine(1);
        EXPECT_EQ(std::vector<uint8_t>(row + 2 * c.Target.size(), row + 3 * c.Target.size()), c.Target)
            << c.Bits << " " << c.Native;
        EXPECT_EQ(row[0], 0) << c.Bits; // the columns before the offset are left
    }
    // 1-bit rows from bit XOffset on.
    TCVBitmap bw;
    ASSERT_TRUE(bw.Allocate(16, 1, cv1g));
    std::memset(bw.GetScanLine(0), 0, 2);
    const std::vector<uint8_t> bits = {0xF0};
    CVTW_CopyStrip(false, 1, Strip(1, 4, 1, 6, 0, 1), bits, bw);
    EXPECT_EQ(bw.GetScanLine(0)[0], 0x03);
    EXPECT_EQ(bw.GetScanLine(0)[1], 0xC0);
}

TEST(TwainStrips, HostileStripsAreClippedToTheBitmapAndTheBytesWritten)
{
    // 4 x 4 grey, native: each strip's source rows are 4 bytes of 1, 2, 3, ...
    const auto run = [](const TImageMemXfer& S, size_t BufferBytes) {
        TCVBitmap b;
        EXPECT_TRUE(b.Allocate(4, 4, cv8g));
        for (int y = 0; y < 4; ++y)
            std::memset(b.GetScanLine(y), 0, 4);
        std::vector<uint8_t> memory(BufferBytes);
        for (size_t i = 0; i < memory.size(); ++i)
            memory[i] = static_cast<uint8_t>(i + 1);
        CVTW_CopyStrip(true, 8, S, memory, b);
        std::string rows;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                rows += static_cast<char>('0' + b.GetScanLine(y)[x] % 10);
        return rows;
    };
    // Rows past the last one are not written.
    EXPECT_EQ(run(Strip(4, 4, 3, 0, 2, 12), 12), "00000000"
                                                 "1234"
                                                 "5678");
    // Columns past the width are left out.
    EXPECT_EQ(run(Strip(4, 4, 1, 2, 0, 4), 4), "0012"
                                               "0000"
                                               "0000"
                                               "0000");
    // Negative offsets skip the source's columns and rows that fall before the bitmap.
    EXPECT_EQ(run(Strip(4, 4, 2, -1, -1, 8), 8), "6780"
                                                 "0000"
                                                 "0000"
                                                 "0000");
    // BytesWritten short of the rows: only what was written; past the buffer: only what the buffer holds.
    EXPECT_EQ(run(Strip(4, 4, 4, 0, 0, 6), 16), "1234"
                                                "5600"
                                                "0000"
                                                "0000");
    EXPECT_EQ(run(Strip(4, 4, 4, 0, 0, 0xFFFFFFFF), 6), "1234"
                                                        "5600"
                                                        "0000"
                                                        "0000");
    // Offsets far past the bitmap and huge counts copy nothing.
    EXPECT_EQ(run(Strip(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF), 16),
              std::string(16, '0'));
    // So do billions of rows claimed before the first.
    EXPECT_EQ(run(Strip(4, 4, 0xFFFFFFFF, 0, -0x7FFFFFFF, 0xFFFFFFFF), 16), std::string(16, '0'));
    // Rows before the first are passed over in the source: the later ones land from the bitmap's top.
    EXPECT_EQ(run(Strip(4, 4, 4, 0, -2, 16), 16), "9012"
                                                  "3456"
                                                  "0000"
                                                  "0000");
    // A depth with no format, and a bitmap not in the format the depth calls for, get nothing.
    TCVBitmap b;
    ASSERT_TRUE(b.Allocate(4, 1, cv24RGB));
    std::memset(b.GetScanLine(0), 0, 12);
    const std::vector<uint8_t> memory(16, 0xFF);
    CVTW_CopyStrip(true, 8, Strip(4, 4, 1, 0, 0, 4), memory, b);
    CVTW_CopyStrip(true, 4, Strip(4, 4, 1, 0, 0, 4), memory, b);
    // Without the native flag every depth maps to 24 bits; those the copy cannot lay out (0 would divide by zero)
    // still get nothing.
    for (const int32_t depth : {0, 3, 4, 32})
        CVTW_CopyStrip(false, depth, Strip(4, 4, 1, 0, 0, 4), memory, b);
    EXPECT_EQ(b.GetScanLine(0)[0], 0);
}

TEST(TwainStrips, TransferFileNamesAreFreshBitmapNames)
{
    const std::string a = CVTW_MakeTransferFileName();
    const std::string b = CVTW_MakeTransferFileName();
    EXPECT_NE(a, b);
    EXPECT_LE(a.size(), 254U);
    EXPECT_EQ(a.substr(a.size() - 4), ".bmp");
}

class TwainTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qm::test::KeepTestBackendLoaded();
        Params.ShowSourceUI = false;
        Params.GetFromScanner();
    }
    void TearDown() override
    {
        cvgTWainLogName.clear();
        Params.FreeResources();
        ResetSourceManager();
        qm::scanner::ShutdownScanners();
        TMsg left;
        while (PeekMessage(left, 0, PM_REMOVE)) {
        }
    }
    // 0 native, 1 buffered memory, 2 file.
    void UseMode(int Mode)
    {
        Params.SetFileTransfer(Mode == 2);
        Params.SetBufferedTransfer(Mode == 1);
    }
    void Ask(int32_t PixelType, int32_t BitDepth)
    {
        Params.GetPixelType().SetCurrentValue(PixelType);
        if (BitDepth != 0)
            Params.GetBitDepth().SetCurrentValue(BitDepth);
    }
    bool Acquire(TCVBitmap& Page, TIOParamsVals* IO = nullptr, bool NativePixelFormat = false)
    {
        return CVTW_Acquire(&Page, false, {}, Params, IO, nullptr, Params.SharedSession, 0, NativePixelFormat);
    }
    std::vector<std::string> LogLines() const
    {
        std::ifstream file(cvgTWainLogName);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line.substr(line.find(" : ") + 3));
        return lines;
    }

    qm::test::TScratchFolder Scratch;
    TCVTWainParams Params{nullptr};
};

// scanimage's 16-bit page: samples in the file's big-endian order, as numbers.
struct TPage16
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Channels = 0;
    std::vector<uint16_t> Samples;
};

TPage16 ScanimagePage16(const std::string& Args)
{
    const std::vector<uint8_t> file = qm::test::CommandOutput("scanimage -d test:0 --format=pnm " + Args, "sane-utils");
    TPage16 page;
    EXPECT_TRUE(file.size() > 2 && file[0] == 'P');
    if (file.size() <= 2)
        return page;
    page.Channels = file[1] == '6' ? 3 : 1;
    size_t at = 2;
    std::vector<int32_t> numbers;
    while (numbers.size() < 3 && at < file.size()) {
        if (file[at] == '#') {
            while (at < file.size() && file[at] != '\n')
                ++at;
        } else if (file[at] >= '0' && file[at] <= '9') {
            int32_t n = 0;
            while (at < file.size() && file[at] >= '0' && file[at] <= '9')
                n = n * 10 + (file[at++] - '0');
            numbers.push_back(n);
            continue;
        }
        ++at;
    }
    ++at;
    EXPECT_EQ(numbers.size(), 3U);
    EXPECT_EQ(numbers.back(), 65535);
    page.Width = numbers[0];
    page.Height = numbers[1];
    for (; at + 1 < file.size(); at += 2)
        page.Samples.push_back(static_cast<uint16_t>(file[at] << 8 | file[at + 1]));
    EXPECT_EQ(page.Samples.size(), static_cast<size_t>(page.Width) * page.Height * page.Channels);
    return page;
}

// The bitmap holds the page's samples: whole in cv16g or cv48RGB, else their upper bytes as 24-bit pixels.
void ExpectEqualsPage16(TCVBitmap& Bitmap, const TPage16& Page)
{
    ASSERT_EQ(Bitmap.GetWidth(), Page.Width);
    ASSERT_EQ(Bitmap.GetHeight(), Page.Height);
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    for (int32_t y = 0; y < Page.Height; ++y) {
        const uint8_t* line = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < Page.Width; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                const size_t at = (static_cast<size_t>(y) * Page.Width + x) * Page.Channels;
                const uint16_t sample = Page.Samples[at + static_cast<size_t>(Page.Channels == 3 ? c : 0)];
                if (format == cv24RGB)
                    ASSERT_EQ(line[x * 3 + 2 - c], sample >> 8) << x << "," << y;
                else if (format == cv48RGB)
                    ASSERT_EQ(reinterpret_cast<const uint16_t*>(line)[x * 3 + c], sample) << x << "," << y;
                else
                    ASSERT_EQ(reinterpret_cast<const uint16_t*>(line)[x], sample) << x << "," << y;
            }
    }
}

struct TScanCase
{
    const char* Args; // scanimage's options for the same page
    int32_t PixelType;
    int32_t BitDepth;
};

TEST_F(TwainTransfer, PagesOfEveryModeEqualScanimagesPage)
{
    const TScanCase cases[] = {
        {"--mode Gray --depth 1", TWPT_GRAY, 1},
        {"--mode Gray --depth 8", TWPT_GRAY, 8},
        {"--mode Color --depth 8", TWPT_RGB, 24},
    };
    for (const TScanCase& c : cases)
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(std::string(c.Args) + " mode " + std::to_string(mode));
            UseMode(mode);
            Ask(c.PixelType, c.BitDepth);
            TCVBitmap page;
            TIOParamsVals io(nullptr);
            ASSERT_TRUE(Acquire(page, &io));
            qm::test::ExpectEqualsNetpbm(page, qm::test::ScanimagePage(c.Args));
            EXPECT_EQ(io.BitsPerSample * io.SamplesPerPixel, c.BitDepth);
            EXPECT_EQ(io.GetDpiX(), 75);
        }
}

TEST_F(TwainTransfer, BlackAndWhiteOnADeviceWithoutALineArtModeIsGreyAtOneBit)
{
    // The test device's modes are grey and colour. Asked for black and white after a colour page (the depth asked
    // for still 24), it scanned in colour and reported success.
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        UseMode(mode);
        Ask(TWPT_RGB, 24);
        TCVBitmap colour;
        ASSERT_TRUE(Acquire(colour));
        Ask(TWPT_BW, 0);
        TCVBitmap page;
        TIOParamsVals io(nullptr);
        ASSERT_TRUE(Acquire(page, &io));
        qm::test::ExpectEqualsNetpbm(page, qm::test::ScanimagePage("--mode Gray --depth 1"));
        EXPECT_EQ(io.BitsPerSample, 1);
        EXPECT_EQ(io.SamplesPerPixel, 1);
    }
}

TEST_F(TwainTransfer, SixteenBitSamplesComeWholeWithTheNativeFlagAndAsUpperBytesWithout)
{
    const TScanCase cases[] = {
        {"--mode Gray --depth 16", TWPT_GRAY, 16},
        {"--mode Color --depth 16", TWPT_RGB, 48},
    };
    for (const TScanCase& c : cases) {
        const TPage16 reference = ScanimagePage16(c.Args);
        for (const bool native : {true, false}) {
            SCOPED_TRACE(std::string(c.Args) + (native ? " native format" : " 24-bit"));
            UseMode(1);
            Ask(c.PixelType, c.BitDepth);
            TCVBitmap page;
            TIOParamsVals io(nullptr);
            ASSERT_TRUE(Acquire(page, &io, native));
            EXPECT_EQ(page.GetPixelFormat(), !native ? cv24RGB : c.BitDepth == 16 ? cv16g : cv48RGB);
            ExpectEqualsPage16(page, reference);
            // The parameters describe the page's samples, whichever format holds them.
            EXPECT_EQ(io.BitsPerSample, 16);
            EXPECT_EQ(io.SamplesPerPixel, c.BitDepth / 16);
        }
    }
}

TEST_F(TwainTransfer, AHandScannersPageIsBuiltFromItsStripsOnceItsLengthIsKnown)
{
    {
        // The test backend keeps option values while SANE runs: the source opens the device in hand-scanner mode.
        const std::unique_ptr<qm::scanner::TScanner> device = qm::scanner::TScanner::Open("test:0");
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->SetNumber("hand-scanner", 1).Ok());
    }
    UseMode(1);
    Params.SetUndefinedImageSize(true);
    TCVBitmap page;
    TIOParamsVals io(nullptr);
    Params.SetLogFile((Scratch.Path() / "twain.log").string());
    ASSERT_TRUE(Acquire(page, &io));
    qm::test::ExpectEqualsNetpbm(page, qm::test::ScanimagePage("--hand-scanner=yes"));
    EXPECT_EQ(io.Height, page.GetHeight());
    // The size was unknown when the transfer began: the image information was asked again after the last strip.
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CVTW_XferReady.ImageInfo"), 2);
    // Each strip copied is logged with its record, then its end.
    const std::regex copy("CopyBuffer compression=\\d+ BytesPerRow=\\d+ Columns=\\d+ Rows=\\d+ XOffset=0 "
                          "YOffset=\\d+ BytesWritten=\\d+");
    const auto copies =
        std::count_if(lines.begin(), lines.end(), [&](const std::string& L) { return std::regex_match(L, copy); });
    EXPECT_GT(copies, 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CopyBuffer : Ok"), copies);
}

TEST_F(TwainTransfer, TheNegotiationSendsAFullRecordInItsFixedOrder)
{
    TCVTWSourceCaps& c = Params.SourceCaps;
    for (TCVDoubleList* list : {&c.Brightness, &c.Contrast, &c.Threshold, &c.Rotation, &c.XResolution, &c.YResolution,
                                &c.XScaling, &c.YScaling})
        list->SetCurrentValue(list == &c.XResolution || list == &c.YResolution ? 50 : 1);
    c.PixelType.SetCurrentValue(3); // palette goes as colour
    c.BitDepth.SetCurrentValue(24);
    c.StandardSize.SetCurrentValue(1);
    c.Orientation.SetCurrentValue(0);
    c.AutoBright = c.UndefinedImageSize = c.AutoFeed = c.AutoDeskew = c.AutoBorderDetection = c.AutoRotate = true;
    c.Filter = cvtwNone;
    c.Highlight = 0;
    c.Shadow = 0;
    c.AcquireFrameEnabled = true;
    c.AcquireFrame = {0, 0, 2, 3};
    Params.SetLogFile((Scratch.Path() / "twain.log").string());
    ASSERT_TRUE(Params.Update());
    std::vector<std::string> steps;
    for (const std::string& line : LogLines())
        if (line.rfind("  CVTW_SetCapabilities : ", 0) == 0)
            steps.push_back(line.substr(25));
    const std::vector<std::string> expected = {"ICAP_PIXELTYPE",
                                               "ICAP_BITDEPTH",
                                               "ICAP_UNITS",
                                               "ICAP_AUTOBRIGHT",
                                               "ICAP_BRIGHTNESS",
                                               "ICAP_UNDEFINEDIMAGESIZE",
                                               "ICAP_CONTRAST",
                                               "ICAP_FILTER",
                                               "ICAP_THRESHOLD",
                                               "ICAP_ROTATION",
                                               "ICAP_PIXELFLAVOR",
                                               "ICAP_COMPRESSION",
                                               "ICAP_XRESOLUTION",
                                               "ICAP_YRESOLUTION",
                                               "ICAP_XSCALING",
                                               "ICAP_YSCALING",
                                               "TWSX_MEMORY - ICAP_XFERMECH",
                                               "CAP_FEEDERENABLED",
                                               "CAP_AUTOFEED",
                                               "ICAP_AUTOMATICDESKEW",
                                               "ICAP_AUTOMATICBORDERDETECTION",
                                               "ICAP_AUTOMATICROTATE",
                                               "ICAP_HIGHLIGHT",
                                               "ICAP_SHADOW",
                                               "ICAP_SUPPORTEDSIZES",
                                               "ICAP_ORIENTATION",
                                               "CAP_INDICATORS",
                                               "CAP_DUPLEXENABLED",
                                               "SETACQUIREFRAME",
                                               "end"};
    EXPECT_EQ(steps, expected);
    // The requests stay marked, the source's answers are read back: 50 dpi taken, the palette sent as colour.
    EXPECT_TRUE(c.XResolution.GetChanged().Contains(cvlCurrentValue));
    EXPECT_EQ(c.XResolution.GetCurrentValue(), 50);
    EXPECT_EQ(c.PixelType.GetCurrentValue(), TWPT_RGB);
    // Reading again asks for nothing and clears the marks.
    ASSERT_TRUE(Params.GetFromScanner());
    EXPECT_TRUE(c.XResolution.GetChanged().IsEmpty());
}

// The source in its test mode: capabilities it has no option for are known, answers and strips are the test's.
class TwainTestMode : public TwainTransfer
{
protected:
    void SetUp() override
    {
        TwainTransfer::SetUp();
        Mode.KnowsEveryCapability = true;
        SetSourceTestMode(&Mode);
    }
    void TearDown() override
    {
        SetSourceTestMode(nullptr);
        TwainTransfer::TearDown();
    }
    // The containers sent for one capability, in their order.
    std::vector<TContainer> SetsOf(uint16_t Cap) const
    {
        std::vector<TContainer> sets;
        for (const auto& [cap, container] : Mode.Sets)
            if (cap == Cap)
                sets.push_back(container);
        return sets;
    }
    bool Logged(const std::string& Line) const
    {
        const std::vector<std::string> lines = LogLines();
        return std::find(lines.begin(), lines.end(), Line) != lines.end();
    }

    TSourceTestMode Mode;
};

TEST_F(TwainTestMode, RequestsGoOutAsTheirContainersAndUnrequestedLevelsAndFiltersStayUnsent)
{
    TCVTWSourceCaps& c = Params.SourceCaps;
    c.PixelType.SetCurrentValue(3); // palette
    c.Filter = cvtwNone;
    c.Highlight = -1;
    c.Shadow = 0;
    // A current value not among the items.
    c.Orientation.Clear();
    c.Orientation.Add(0);
    c.Orientation.Add(1);
    c.Orientation.SetCurrentValue(5);
    ASSERT_TRUE(Params.Update());

    const std::vector<TContainer> pixelType = SetsOf(ICAP_PIXELTYPE);
    ASSERT_EQ(pixelType.size(), 1U);
    EXPECT_EQ(pixelType[0].Items, std::vector<uint32_t>{TWPT_RGB});
    const std::vector<TContainer> filter = SetsOf(ICAP_FILTER);
    ASSERT_EQ(filter.size(), 1U);
    EXPECT_EQ(filter[0].ItemType, TWTY_UINT16);
    EXPECT_EQ(filter[0].Items, std::vector<uint32_t>{3});
    EXPECT_TRUE(SetsOf(ICAP_HIGHLIGHT).empty());
    const std::vector<TContainer> shadow = SetsOf(ICAP_SHADOW);
    ASSERT_EQ(shadow.size(), 1U);
    EXPECT_EQ(shadow[0].ItemType, TWTY_FIX32);
    EXPECT_EQ(shadow[0].Items, std::vector<uint32_t>{0});
    const std::vector<TContainer> orientation = SetsOf(ICAP_ORIENTATION);
    ASSERT_EQ(orientation.size(), 2U);
    EXPECT_EQ(orientation[0].ConType, TWON_ENUMERATION);
    EXPECT_EQ(orientation[0].Items, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(orientation[0].CurrentIndex, 0xFFFFFFFFU);
    EXPECT_EQ(orientation[1].ConType, TWON_ONEVALUE);
    EXPECT_EQ(orientation[1].Items, std::vector<uint32_t>{5});

    // An undefined filter is not sent at all.
    Mode.Sets.clear();
    c.Filter = cvtwUndefined;
    c.Highlight = -1;
    ASSERT_TRUE(Params.Update());
    EXPECT_TRUE(SetsOf(ICAP_FILTER).empty());
    EXPECT_TRUE(SetsOf(ICAP_HIGHLIGHT).empty());
    EXPECT_FALSE(SetsOf(ICAP_PIXELTYPE).empty()) << "the negotiation ran";
}

TEST_F(TwainTestMode, HostileContainersReadAsNothingAndTheRestOfTheRecordIsStillRead)
{
    Mode.Answers[ICAP_XRESOLUTION] = {TWON_ARRAY, Cat(Cat(Le({TWTY_FIX32}, 2), Le({0x40000000}, 4)), Le({1}, 4))};
    Mode.Answers[ICAP_PIXELTYPE] = {TWON_ONEVALUE, Cat(Le({0x77}, 2), Le({1}, 4))};
    Mode.Answers[ICAP_BITDEPTH] = {9, Cat(Le({TWTY_UINT16}, 2), Le({8}, 4))};
    Mode.Answers[ICAP_CONTRAST] = {TWON_RANGE, Le({TWTY_FIX32, 1}, 2)};
    // Three items and a current index past them.
    Mode.Answers[ICAP_SUPPORTEDSIZES] = {TWON_ENUMERATION,
                                         Cat(Cat(Le({TWTY_UINT16}, 2), Le({3, 0x80000000, 0}, 4)), Le({1, 2, 4}, 2))};
    ASSERT_TRUE(Params.GetFromScanner());
    TCVTWSourceCaps& c = Params.SourceCaps;
    EXPECT_EQ(c.XResolution.GetCount(), 0);
    EXPECT_EQ(c.XResolution.GetRangeMax(), 0);
    EXPECT_EQ(c.XResolution.GetCurrentValue(), 0);
    EXPECT_EQ(c.PixelType.GetCount(), 0);
    EXPECT_EQ(c.BitDepth.GetCount(), 0);
    EXPECT_EQ(c.Contrast.GetCount(), 0);
    // The items are taken, and no value for the current index past them.
    ASSERT_EQ(c.StandardSize.GetCount(), 3);
    EXPECT_EQ(c.StandardSize.GetItem(2), 4);
    EXPECT_EQ(c.StandardSize.GetCurrentValue(), 0);
    // What the source answered well is read as before.
    EXPECT_EQ(c.YResolution.GetCurrentValue(), 75);
}

TEST_F(TwainTestMode, BufferedTransferFallsBackToNativeForASourceWithoutMemoryTransferOrAPalettePage)
{
    struct TCase
    {
        const char* Name;
        std::function<void(TSourceTestMode&)> Arrange;
    };
    const TCase cases[] = {
        {"no memory transfer",
         [](TSourceTestMode& M) {
             M.Answers[ICAP_XFERMECH] = {
                 TWON_ENUMERATION, Cat(Cat(Le({TWTY_UINT16}, 2), Le({2, 0, 0}, 4)), Le({TWSX_NATIVE, TWSX_FILE}, 2))};
         }},
        {"palette page", [](TSourceTestMode& M) { M.RewriteImageInfo = [](TImageInfo& I) { I.PixelType = 3; }; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Mode = TSourceTestMode{};
        Mode.KnowsEveryCapability = true;
        c.Arrange(Mode);
        UseMode(1);
        Params.SetLogFile((Scratch.Path() / (std::string(c.Name) + ".log")).string());
        TCVBitmap page;
        ASSERT_TRUE(Acquire(page));
        EXPECT_TRUE(Logged("  CVTW_XferReady : Native transfer mode"));
        EXPECT_FALSE(Logged("  CVTW_XferReady : buffered transfer mode"));
        qm::test::ExpectEqualsNetpbm(page, qm::test::ScanimagePage(""));
    }
}

TEST_F(TwainTestMode, APixelTypeTheSourceRefusesEndsTheAcquisitionWithoutAPage)
{
    // A device with neither a line-art mode nor grey at one bit refuses black and white; the page used to come in
    // the mode the device was left in, reported as a success.
    Mode.Refused = {ICAP_PIXELTYPE};
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        UseMode(mode);
        Params.SetLogFile((Scratch.Path() / ("refused" + std::to_string(mode) + ".log")).string());
        Ask(TWPT_BW, 0);
        TCVBitmap page;
        EXPECT_FALSE(Acquire(page));
        EXPECT_EQ(page.GetWidth(), 0);
        EXPECT_TRUE(Logged("  CVTW_SetCapabilities : FAILED!"));
        const std::vector<std::string> lines = LogLines();
        EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                                 [](const std::string& L) { return L.find("XferReady") != std::string::npos; }));
    }
    // Not asked for, the pixel type the source keeps is no failure.
    Params.GetPixelType().SetChanged({});
    TCVBitmap page;
    EXPECT_TRUE(Acquire(page));
    EXPECT_GT(page.GetWidth(), 0);
}

TEST_F(TwainTestMode, AFileFormatTheReaderCannotTakeIsAskedAsABitmapFile)
{
    Mode.FileFormat = TWFF_PICT;
    UseMode(2);
    TCVBitmap page;
    ASSERT_TRUE(Acquire(page));
    qm::test::ExpectEqualsNetpbm(page, qm::test::ScanimagePage(""));
}

// The page's pixel (x, y) is the reference's (x + Dx, y + Dy) wherever that lies on the reference.
void ExpectShiftedPage(TCVBitmap& Page, const qm::test::TNetpbm& Reference, int32_t Dx, int32_t Dy)
{
    ASSERT_EQ(Page.GetWidth(), Reference.Width);
    ASSERT_EQ(Page.GetHeight(), Reference.Height);
    ASSERT_EQ(Page.GetPixelFormat(), cv24RGB);
    const size_t channels = Reference.Kind == '6' ? 3 : 1;
    for (int32_t y = std::max(0, -Dy); y < Reference.Height && y + Dy < Reference.Height; ++y) {
        const uint8_t* line = Page.GetScanLine(y);
        const std::vector<uint8_t>& row = Reference.Rows[static_cast<size_t>(y + Dy)];
        for (int32_t x = std::max(0, -Dx); x < Reference.Width && x + Dx < Reference.Width; ++x)
            for (size_t c = 0; c < 3; ++c)
                ASSERT_EQ(line[static_cast<size_t>(x) * 3 + 2 - c],
                          row[static_cast<size_t>(x + Dx) * channels + (channels == 3 ? c : 0)])
                    << x << "," << y;
    }
}

TEST_F(TwainTestMode, HostileStripsLandClippedWhereTheySay)
{
    struct TCase
    {
        const char* Name;
        std::function<void(TImageMemXfer&)> Rewrite;
        int32_t Dx; // the page's pixel (x, y) is the reference's (x + Dx, y + Dy)
        int32_t Dy;
    };
    const TCase cases[] = {
        {"bytes written past the buffer", [](TImageMemXfer& S) { S.BytesWritten = 0xFFFFFFFF; }, 0, 0},
        {"a column before the first", [](TImageMemXfer& S) { S.XOffset = static_cast<uint32_t>(-1); }, 1, 0},
        // A single page keeps the rows where the source puts them; those past the last row are dropped.
        {"rows three further down", [](TImageMemXfer& S) { S.YOffset += 3; }, 0, -3},
        {"columns and rows past the page",
         [](TImageMemXfer& S) {
             S.Columns = 0x7FFFFFFF;
             S.Rows += 1000;
         },
         0, 0},
    };
    const qm::test::TNetpbm reference = qm::test::ScanimagePage("");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Mode.RewriteStrip = c.Rewrite;
        UseMode(1);
        TCVBitmap page;
        ASSERT_TRUE(Acquire(page));
        ExpectShiftedPage(page, reference, c.Dx, c.Dy);
    }
}

TEST_F(TwainTestMode, FeederPagesStartAtTheirFirstRowAndTheCallbackSeesThePageBefore)
{
    // Strips counted from row 7 of each page.
    Mode.RewriteStrip = [](TImageMemXfer& S) { S.YOffset += 7; };
    Params.SetFeederEnabled(true);
    UseMode(1);
    const qm::test::TNetpbm reference = qm::test::ScanimagePage("");
    TIOParamsVals io(nullptr);
    io.Width = -1;
    std::vector<int32_t> widthsSeen;
    int32_t pages = 0;
    const auto callback = [&](TCVBitmap& Page, TIOParamsVals*& IO) {
        ++pages;
        widthsSeen.push_back(IO->Width);
        ExpectShiftedPage(Page, reference, 0, 0);
    };
    ASSERT_TRUE(CVTW_Acquire(nullptr, true, callback, Params, &io, nullptr, Params.SharedSession, 0, false));
    EXPECT_EQ(pages, 10);
    ASSERT_FALSE(widthsSeen.empty());
    EXPECT_EQ(widthsSeen.front(), -1) << "the first page's values are set after its callback";
    EXPECT_EQ(widthsSeen.back(), reference.Width);
    EXPECT_EQ(io.Width, reference.Width);
}

TEST_F(TwainTestMode, FeederTransfersStopAfterThreeFailuresInARowOnly)
{
    Params.SetFeederEnabled(true);
    UseMode(0);
    struct TCase
    {
        int32_t Failing;
        bool Transferred;
        int32_t Callbacks; // failed transfers hand over their unfilled page too
        int32_t Done;      // of the test device's ten pages
        int32_t FailingLeft;
    };
    const TCase cases[] = {
        {100, false, 3, 0, 97},
        {2, true, 12, 10, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Failing);
        Params.SetLogFile((Scratch.Path() / ("failing" + std::to_string(c.Failing) + ".log")).string());
        Mode.FailingTransfers = c.Failing;
        int32_t callbacks = 0;
        const auto callback = [&](TCVBitmap&, TIOParamsVals*&) { ++callbacks; };
        EXPECT_EQ(CVTW_Acquire(nullptr, true, callback, Params, nullptr, nullptr, Params.SharedSession, 0, false),
                  c.Transferred);
        EXPECT_EQ(callbacks, c.Callbacks);
        const std::vector<std::string> lines = LogLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "  CVTW_XferReadyMulti : TWRC_XFERDONE"), c.Done);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "  CVTW_XferReadyMulti : TWRC_FAILURE"),
                  c.Failing - c.FailingLeft);
        EXPECT_EQ(Mode.FailingTransfers, c.FailingLeft);
    }
}

// A buffered feeder page the source fails tells the caller, a modal acquisition through its progress record and a
// modeless one through its failure flag, and the modeless session ends; an ordinary acquisition, and one the caller
// closes from its page, leave the flag clear. A page without image information ends either acquisition without a
// page, and, as the modal one returns no page rather than a failure, leaves the flag clear too.
TEST_F(TwainTestMode, AFailedPageSetsTheCallersFlagModalOrModeless)
{
    Params.SetFeederEnabled(true);
    UseMode(1);
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->Show();
    struct TCase
    {
        const char* Name;
        int32_t Failing;
        bool CloseAtFirstPage;
        bool Failed;
        bool Uninformed = false; // the source has no image information to give
    };
    const TCase cases[] = {
        {"ordinary", 0, false, false},
        {"the first transfer fails", 1, false, true},
        {"closed by the caller at its first page", 0, true, false},
        {"no image information", 0, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool modal : {true, false}) {
            SCOPED_TRACE(modal ? "modal" : "modeless");
            Mode.FailingTransfers = c.Failing;
            Mode.RewriteImageInfo = [&c](TImageInfo& Info) {
                if (c.Uninformed)
                    Info.ImageWidth = 0;
            };
            std::atomic<bool> flag{false};
            int32_t pages = 0;
            int32_t closed = 0;
            TCVTWainSession* s = nullptr;
            const auto page = [&](TCVBitmap&, TIOParamsVals*&) {
                ++pages;
                if (c.CloseAtFirstPage && s != nullptr) {
                    CVTWAINAcquireDetach(*s);
                    CVTWAINAcquireClose(s);
                }
            };
            if (modal) {
                TProgressRec progress;
                progress.AbortFlag = &flag;
                CVTW_Acquire(nullptr, true, page, Params, nullptr, &progress, Params.SharedSession, 0, false);
            } else {
                s = CVTWAINAcquireOpen(
                    [&] {
                        ++closed;
                        s = nullptr;
                    },
                    page, Params, Params.SharedSession, nullptr, form.get(), false, &flag);
                ASSERT_NE(s, nullptr);
                const HWND proxy = s->ProxyHandle;
                for (int i = 0; i < 4 && IsWindow(proxy); ++i)
                    Application()->ProcessMessages();
                const bool ends = c.Failed || c.Uninformed;
                EXPECT_EQ(!IsWindow(proxy), ends || c.CloseAtFirstPage) << "the session ended";
                EXPECT_EQ(closed, ends ? 1 : 0) << "a caller that closed it is not called back";
                if (s != nullptr)
                    CVTWAINAcquireClose(s);
                Application()->ProcessMessages();
            }
            EXPECT_EQ(flag.load(), c.Failed);
            // The failed transfer's page is handed over unfilled, as every failed page is; none comes after it.
            EXPECT_EQ(pages, c.Uninformed ? 0 : c.Failed || (c.CloseAtFirstPage && !modal) ? 1 : 10);
        }
    }
}

} // namespace
} // namespace qm::twain_transfer_test
