// The processing dialog's remembered settings: keys and their parse defaults, the stream's byte layout, the
// Fourier data and damaged streams.
#include "processing/component/dialog_params.h"

#include "platform/base/exceptions.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The bytes are copied into the vector while the local stream is still alive, since the stream's
// memory goes when the function returns.
std::vector<uint8_t> Saved(TIPDialogParams& p)
{
    TMemoryStream s;
    p.SaveToStream(&s);
    return {s.GetMemory(), s.GetMemory() + s.GetSize()};
}

// Copying with memcpy lets a value be read from an unaligned offset, such as the integer at 115.
// The offset is not checked against the size, so the tests assert the size before they call this.
template <class T>
T At(const std::vector<uint8_t>& bytes, size_t offset)
{
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof(T));
    return v;
}

// Writes the characters alone, without a terminating zero, so "abc" adds three bytes. The setters
// of the Fourier area empty this data, so a test that needs both must set the area first.
void PutFFTData(TIPDialogParams& p, const std::string& text)
{
    p.GetFFTData().WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

TEST(DialogParams, NewObjectKeysAndUnknownKey)
{
    TIPDialogParams p;
    EXPECT_EQ(p.GetProperty("lens_ref"), "1.7");
    EXPECT_EQ(p.GetProperty("NO_SUCH_KEY"), "INVALID PROPERTY");
    // The two digits are the row and the column, each 0 to 2. A new filter has 1 in the centre and
    // 0 elsewhere, so "11" gives 1.
    EXPECT_EQ(p.GetProperty("USERFILTER_VALUES11"), "1");
    // Without digits the key is still recognised and gives "0", while column 3 in the next check
    // gives the invalid text.
    EXPECT_EQ(p.GetProperty("USERFILTER_VALUES"), "0");
    EXPECT_EQ(p.GetProperty("USERFILTER_VALUES13"), "INVALID PROPERTY");
    EXPECT_EQ(p.GetProperty("EQUALIZATION_EQUP"), "255,255,255");
    EXPECT_EQ(p.GetProperty("FFT_LEFT"), "-1");
    EXPECT_EQ(p.GetProperty("BUMPMAP_AUTO"), "1");
    // The key is split into two literals because a hex escape takes in every hex digit after it:
    // "\x01C" would be one character, 0x1C. The lookup must find the gamma value despite the
    // control character.
    EXPECT_EQ(p.GetProperty("GAMMA\x01"
                            "CORRECTION_VALUE"),
              "1");
    p.SetProperty("NO_SUCH_KEY", "3"); // ignored, no throw
}

TEST(DialogParams, UserFilterValueByRowAndColumn)
{
    TIPDialogParams p;
    p.SetProperty("USERFILTER_VALUES12", "5");
    EXPECT_EQ(p.UserFilter.Values[1][2], 5);
    EXPECT_EQ(p.GetProperty("USERFILTER_VALUES12"), "5");
    p.SetProperty("USERFILTER_VALUES93", "7"); // addresses none of the nine values
    // Checks the whole filter, so a write that landed on a wrong cell shows: the centre keeps its
    // 1, row 1 column 2 holds the 5 and the rest stay 0.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(p.UserFilter.Values[r][c], (r == 1 && c == 1) ? 1 : (r == 1 && c == 2) ? 5 : 0);
}

// Every key round-trips a value, and text that does not parse gives the key's parse default.
TEST(DialogParams, EveryKeyRoundTripsAndParseDefaults)
{
    struct Case
    {
        const char* key;
        const char* value;
        // What the key reads after unparsable text, or null for the colour triples, where that
        // check is skipped.
        const char* junkGives;
    };
    // The parse default can differ from a new object's value: FFT_LEFT starts at -1, but junk text
    // turns it into 0.
    const Case cases[] = {
        {"CONTRAST_CONTRAST", "12", "0"},
        {"CONTRAST_BRIGHTNESS", "-3", "0"},
        {"HSV_H", "4", "0"},
        {"HSV_S", "5", "0"},
        {"HSV_V", "6", "0"},
        {"HSL_H", "7", "0"},
        {"HSL_S", "8", "0"},
        {"HSL_L", "9", "0"},
        {"RGB_R", "10", "0"},
        {"RGB_G", "11", "0"},
        {"RGB_B", "12", "0"},
        {"USERFILTER_VALUES00", "13", "0"},
        {"USERFILTER_VALUES22", "14", "0"},
        {"USERFILTER_DIVISOR", "15", "0"},
        {"EQUALIZATION_THRESHOLDDOWN", "1,2,3", nullptr},
        {"EQUALIZATION_THRESHOLDUP", "4,5,6", nullptr},
        {"EQUALIZATION_EQDOWN", "7,8,9", nullptr},
        {"EQUALIZATION_EQUP", "10,11,12", nullptr},
        {"BUMPMAP_LEFT", "16", "0"},
        {"BUMPMAP_TOP", "17", "0"},
        {"BUMPMAP_WIDTH", "18", "0"},
        {"BUMPMAP_HEIGHT", "19", "0"},
        {"BUMPMAP_COL", "20,21,22", nullptr},
        {"BUMPMAP_SRC", "23", "0"},
        {"BUMPMAP_AUTO", "0", "0"},
        {"LENS_LEFT", "24", "0"},
        {"LENS_TOP", "25", "0"},
        {"LENS_WIDTH", "26", "0"},
        {"LENS_HEIGHT", "27", "0"},
        {"LENS_REF", "2.5", "1.7"},
        {"LENS_AUTO", "0", "0"},
        {"WAVE_AMPLITUDE", "28", "0"},
        {"WAVE_WAVELENGTH", "29", "0"},
        {"WAVE_PHASE", "30", "0"},
        {"WAVE_REFLECT", "1", "0"},
        {"MORPH_FILTER", "31", "0"},
        {"MORPH_WINSIZE", "32", "0"},
        {"ROTATE_ANGLE", "12.25", "0"},
        {"GAMMACORRECTION_VALUE", "0.5", "0"},
        {"SHARPEN_SHARPEN", "33", "0"},
        {"SHARPEN_SIZE", "34", "0"},
        {"FFT_LEFT", "35", "0"},
        {"FFT_TOP", "36", "0"},
        {"FFT_RIGHT", "37", "0"},
        {"FFT_BOTTOM", "38", "0"},
        {"FFT_GRAYSCALE", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TIPDialogParams p;
        p.SetProperty(c.key, c.value);
        EXPECT_EQ(p.GetProperty(c.key), c.value);
        if (c.junkGives) {
            // The junk follows a good value on the same object, so for HSV_H the 4 must become 0
            // and not merely be kept.
            p.SetProperty(c.key, "x\x02yz");
            EXPECT_EQ(p.GetProperty(c.key), c.junkGives);
        }
    }
    TIPDialogParams p;
    p.SetProperty("WAVE_REFLECT", "true");
    EXPECT_TRUE(p.WAVE_Reflect);
    p.SetProperty("lens_ref", "3,5");
    EXPECT_DOUBLE_EQ(p.LENS_Ref, 3.5);
}

TEST(DialogParams, FourierAreaEmptiesTheStoredData)
{
    TIPDialogParams p;
    PutFFTData(p, "abc");
    p.SetProperty("FFT_LEFT", "3");
    EXPECT_EQ(p.GetFFTData().GetSize(), 0);
    EXPECT_EQ(p.GetFFT_Left(), 3);
    // The data is filled again because the key has just emptied it; otherwise the size check after
    // the direct setter would prove nothing.
    PutFFTData(p, "abc");
    p.SetFFT_Bottom(9);
    EXPECT_EQ(p.GetFFTData().GetSize(), 0);
}

TEST(DialogParams, NewObjectSavesTwoHundredElevenBytesEndingInZeroCount)
{
    TIPDialogParams p;
    const std::vector<uint8_t> bytes = Saved(p);
    // The fixed part takes 207 bytes and the count of Fourier bytes another 4, which makes 211
    // when no data follows.
    ASSERT_EQ(bytes.size(), 211u);
    EXPECT_EQ(At<int32_t>(bytes, 207), 0);
}

// Distinct values in every field land at their offsets, and read back the same.
TEST(DialogParams, FieldsAtTheirOffsetsAndRoundTrip)
{
    TIPDialogParams p;
    p.CONTRAST_Contrast = 101;
    p.CONTRAST_Brightness = 102;
    p.HSV_H = 103;
    p.HSL_L = 108;
    p.RGB_B = 111;
    p.UserFilter.Values[0][0] = 201;
    p.UserFilter.Values[2][2] = 209;
    p.UserFilter.Divisor = 210;
    p.EQUALIZATION_ThresholdDown = TRGB{1, 2, 3};
    p.EQUALIZATION_EqUp = TRGB{4, 5, 6};
    p.BUMPMAP_Left = 301;
    p.BUMPMAP_Height = 304;
    p.BUMPMAP_Col = TRGB{7, 8, 9};
    p.BUMPMAP_Src = 305;
    p.BUMPMAP_Auto = true;
    p.LENS_Left = 401;
    p.LENS_Height = 404;
    p.LENS_Ref = 2.25;
    p.LENS_Auto = false;
    p.WAVE_Amplitude = 501;
    p.WAVE_Phase = 503;
    p.WAVE_Reflect = true;
    p.MORPH_Filter = 601;
    p.MORPH_WinSize = 602;
    p.ROTATE_Angle = -12.5;
    p.GAMMACORRECTION_Value = 0.75;
    p.SHARPEN_Sharpen = 701;
    p.SHARPEN_Size = 702;
    p.SetFFT_Left(801);
    p.SetFFT_Bottom(804);
    p.FFT_GrayScale = false;
    // This must come after the two area setters above, which would empty the data again.
    PutFFTData(p, "wxyz!");
    const std::vector<uint8_t> b = Saved(p);
    ASSERT_EQ(b.size(), 216u);
    EXPECT_EQ(At<int32_t>(b, 0), 101);
    EXPECT_EQ(At<int32_t>(b, 4), 102);
    EXPECT_EQ(At<int32_t>(b, 8), 103);
    EXPECT_EQ(At<int32_t>(b, 28), 108);
    EXPECT_EQ(At<int32_t>(b, 40), 111);
    EXPECT_EQ(At<int32_t>(b, 44), 201);
    // The nine filter values take four bytes each from 44, so the last is at 44 + 8 x 4 = 76 and
    // the divisor follows at 80.
    EXPECT_EQ(At<int32_t>(b, 76), 209);
    EXPECT_EQ(At<int32_t>(b, 80), 210);
    // A colour takes three bytes, so the four equalization colours fill 84 to 95 and the last one
    // starts at 93.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 84, b.begin() + 87), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 93, b.begin() + 96), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(At<int32_t>(b, 96), 301);
    EXPECT_EQ(At<int32_t>(b, 108), 304);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 112, b.begin() + 115), (std::vector<uint8_t>{7, 8, 9}));
    // The fields are packed without padding: the colour ends at 114, so this integer starts at the
    // odd offset 115. A flag takes one byte, which puts the lens fields at 120.
    EXPECT_EQ(At<int32_t>(b, 115), 305);
    EXPECT_EQ(b[119], 1);
    EXPECT_EQ(At<int32_t>(b, 120), 401);
    EXPECT_EQ(At<int32_t>(b, 132), 404);
    EXPECT_EQ(At<double>(b, 136), 2.25);
    EXPECT_EQ(b[144], 0);
    EXPECT_EQ(At<int32_t>(b, 145), 501);
    EXPECT_EQ(At<int32_t>(b, 153), 503);
    EXPECT_EQ(b[157], 1);
    EXPECT_EQ(At<int32_t>(b, 158), 601);
    EXPECT_EQ(At<int32_t>(b, 162), 602);
    EXPECT_EQ(At<double>(b, 166), -12.5);
    EXPECT_EQ(At<double>(b, 174), 0.75);
    EXPECT_EQ(At<int32_t>(b, 182), 701);
    EXPECT_EQ(At<int32_t>(b, 186), 702);
    EXPECT_EQ(At<int32_t>(b, 190), 801);
    EXPECT_EQ(At<int32_t>(b, 202), 804);
    EXPECT_EQ(b[206], 0);
    EXPECT_EQ(At<int32_t>(b, 207), 5);
    EXPECT_EQ(std::string(b.begin() + 211, b.end()), "wxyz!");

    TMemoryStream s;
    s.WriteBuffer(b.data(), static_cast<int32_t>(b.size()));
    // Writing leaves the position at the end, so loading needs the rewind.
    s.SetPosition(0);
    TIPDialogParams q;
    q.LoadFromStream(&s);
    // Comparing a second save covers every byte of the stream, including fields that have no
    // offset check above.
    EXPECT_EQ(Saved(q), b);
}

TEST(DialogParams, FileRoundTrip)
{
    qm::test::TScratchFolder folder;
    const std::string name = folder.Prefix() + "params.bin";
    TIPDialogParams p;
    p.SetProperty("WAVE_PHASE", "42");
    p.SaveToFile(name);
    TIPDialogParams q;
    q.LoadFromFile(name);
    EXPECT_EQ(q.WAVE_Phase, 42);
    EXPECT_THROW(q.LoadFromFile(folder.Prefix() + "missing.bin"), EFOpenError);
}

// A cut fixed part and a byte count beyond the stream raise the read error; a stream that ends after the
// fixed part, or right before the count, leaves the Fourier data empty.
TEST(DialogParams, DamagedStreams)
{
    TIPDialogParams p;
    PutFFTData(p, "data");
    std::vector<uint8_t> b = Saved(p);

    auto load = [](const std::vector<uint8_t>& bytes, TIPDialogParams& into) {
        TMemoryStream s;
        s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        s.SetPosition(0);
        into.LoadFromStream(&s);
    };
    // The same object takes all the loads below, so each one also meets what the one before left
    // behind.
    TIPDialogParams q;
    // The first 100 bytes end within the bump map's rectangle, after its left edge at 96 and
    // before its height at 108.
    EXPECT_THROW(load(std::vector<uint8_t>(b.begin(), b.begin() + 100), q), EReadError);

    std::vector<uint8_t> huge = b;
    // A positive count just below the 32-bit limit, with only four bytes behind it. Added to the
    // data's offset of 211 it would overflow a 32-bit sum.
    const int32_t big = 0x7FFFFFF0;
    std::memcpy(huge.data() + 207, &big, 4);
    EXPECT_THROW(load(huge, q), EReadError);
    EXPECT_EQ(q.GetFFTData().GetSize(), 0);

    // Old data is put in first, so a size of 0 after the load shows that loading cleared it.
    PutFFTData(q, "old");
    load(std::vector<uint8_t>(b.begin(), b.begin() + 207), q);
    EXPECT_EQ(q.GetFFTData().GetSize(), 0);
    // An intact stream loads into the object that met the damaged ones, and the count of 4 is the
    // length of "data".
    load(b, q);
    EXPECT_EQ(q.GetFFTData().GetSize(), 4);
}

} // namespace
