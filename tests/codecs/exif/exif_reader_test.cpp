// Reading EXIF blocks back: the fields and thumbnail the writer stored, the refusals, the TIFF header search in
// camera data, the choice of a camera file's thumbnail page, and the upright turn of every orientation in every
// pixel format, alpha channel included.
#include "codecs/common/tiff_page_codec.h"
#include "codecs/exif/exif_buffer.h"
#include "codecs/exif/exif_reader.h"
#include "tests/codecs/params/io_params_test_fields.h"
#include "tests/codecs/tiff/tiff_writer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace qm::test {
namespace {

// Where pixel (X, Y) of a Width x Height picture lands under each orientation.
void Destination(int32_t Orientation, int32_t Width, int32_t Height, int32_t X, int32_t Y, int32_t& ToX, int32_t& ToY)
{
    // Cases 5 to 8 swap the axes, so there the result is Height wide and Width high. In a 4 x 2
    // picture under 6, pixel (3, 0) goes to (2 - 1 - 0, 3) = (1, 3), the last corner of the 2 x 4
    // result.
    switch (Orientation) {
    case 2:
        ToX = Width - 1 - X;
        ToY = Y;
        break;
    case 3:
        ToX = Width - 1 - X;
        ToY = Height - 1 - Y;
        break;
    case 4:
        ToX = X;
        ToY = Height - 1 - Y;
        break;
    case 5:
        ToX = Y;
        ToY = X;
        break; // transpose
    case 6:
        ToX = Height - 1 - Y;
        ToY = X;
        break; // clockwise
    case 7:
        ToX = Height - 1 - Y;
        ToY = Width - 1 - X;
        break; // transverse
    case 8:
        ToX = Y;
        ToY = Width - 1 - X;
        break; // counter-clockwise
    // Orientation 1 and values outside 1 to 8 map each pixel to itself; the loop from 0 to 9 below
    // counts on that.
    default:
        ToX = X;
        ToY = Y;
        break;
    }
}

// The bytes (or bit) of one pixel.
TBytes PixelOf(TCVBitmap& Bitmap, int32_t X, int32_t Y)
{
    // A one-bit pixel has no whole byte of its own: the division below would give 0 bytes, and two
    // empty vectors compare equal whatever the pixels are.
    if (Bitmap.GetPixelFormat() == cv1g)
        return {static_cast<uint8_t>(Bitmap.GetPixels_cv1g(X, Y) ? 1 : 0)};
    const int32_t bytes = CVPixelFormatBitCount[Bitmap.GetPixelFormat()] / 8;
    const uint8_t* p = Bitmap.GetScanLine(Y) + static_cast<ptrdiff_t>(X) * bytes;
    return TBytes(p, p + bytes);
}

// The picture turned by the orientation's mapping, pixel by pixel.
void ExpectOriented(TCVBitmap& Source, TCVBitmap& Result, int32_t Orientation)
{
    const bool swaps = Orientation >= 5 && Orientation <= 8;
    const int32_t w = Source.GetWidth(), h = Source.GetHeight();
    // The sizes are asserted before any pixel is read, because the loop reads Result at mapped
    // positions and a wrong size would take it outside the rows. A failed ASSERT leaves only this
    // helper, not the calling test.
    ASSERT_EQ(Result.GetWidth(), swaps ? h : w) << "orientation " << Orientation;
    ASSERT_EQ(Result.GetHeight(), swaps ? w : h) << "orientation " << Orientation;
    ASSERT_EQ(Result.GetPixelFormat(), Source.GetPixelFormat());
    // The walk is over the source. The mapping is one to one and the sizes agree, so every pixel
    // of the result is compared exactly once.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t tx = 0, ty = 0;
            Destination(Orientation, w, h, x, y, tx, ty);
            ASSERT_EQ(PixelOf(Result, tx, ty), PixelOf(Source, x, y))
                << "orientation " << Orientation << " pixel " << x << "," << y;
        }
}

// The parameter is the pixel format. The plain TEST of the same name further down does not use
// this class; the parameterised tests run under the suite name Formats/ExifOrientation.
class ExifOrientation : public ::testing::TestWithParam<TCVPixelFormat>
{
};

TEST_P(ExifOrientation, EveryOrientationMapsEveryPixelAndTheAlphaChannel)
{
    // 0 and 9 lie just outside the defined range and must leave the picture as it is.
    for (int32_t orientation = 0; orientation <= 9; ++orientation) {
        // 7 x 4 is not square, so a missed swap of width and height fails the size check. 7 is
        // also no multiple of 8, so one-bit rows end inside a byte.
        auto source = MakeTestPicture(GetParam(), 7, 4, 11);
        source->SetAlphaChannel(MakeTestPicture(cv8g, 7, 4, 12));
        TCVBitmap turned;
        // The turn works in place, so it is done on a copy and the source stays as the reference
        // for both comparisons.
        turned.Assign(source.get());
        ASSERT_TRUE(turned.GetHasAlphaChannel());
        CVAdjustEXIFOrientation(turned, orientation);
        ExpectOriented(*source, turned, orientation);
        // Asserted again after the turn, since the next line dereferences the channel. The channel
        // has to turn along with the picture, or its pixels would belong to other places.
        ASSERT_TRUE(turned.GetHasAlphaChannel());
        ExpectOriented(*source->GetAlphaChannel(), *turned.GetAlphaChannel(), orientation);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExifOrientation,
                         ::testing::Values(cv1g, cv8p, cv8g, cv16g, cv24RGB, cvCMYK, cv48RGB, cv32RGB));

TEST(ExifOrientation, SixMakesAFourByTwoPictureTwoByFourAndOneOrNineChangeNothing)
{
    auto picture = MakeTestPicture(cv24RGB, 4, 2, 3);
    CVAdjustEXIFOrientation(*picture, 6);
    EXPECT_EQ(picture->GetWidth(), 2);
    EXPECT_EQ(picture->GetHeight(), 4);
    // The call changes its picture in place, so the reference is a second picture made from the
    // same arguments.
    for (const int32_t unchanged : {1, 9}) {
        auto original = MakeTestPicture(cv24RGB, 4, 2, 3);
        auto same = MakeTestPicture(cv24RGB, 4, 2, 3);
        CVAdjustEXIFOrientation(*same, unchanged);
        ExpectSamePixels(*original, *same);
    }
    // An empty bitmap has no rows to turn; the call has to accept it and leave it empty.
    TCVBitmap empty;
    CVAdjustEXIFOrientation(empty, 6);
    EXPECT_TRUE(empty.IsEmpty());
}

// ------------------------------------------------------------------------------------------- the buffer

TBytes ExifOf(const TIOParamsVals& Params)
{
    // An empty result means that no block was made, as the test of the codec's slots shows.
    TBytes buffer;
    SaveEXIFToStandardBuffer(Params, buffer);
    return buffer;
}

bool Load(const TBytes& Buffer, TIOParamsVals& Params)
{
    // An empty vector arrives here as size 0, possibly with a null pointer; the refusal test sends
    // one.
    return LoadEXIFFromStandardBuffer(Buffer.data(), static_cast<int32_t>(Buffer.size()), Params);
}

// Values the EXIF block stores as they are: texts in ASCII, numbers that rationals hold exactly.
void FillCameraFields(TIOParamsVals& P)
{
    P.EXIF_HasEXIF = true;
    P.EXIF_Make = "Quill";
    P.EXIF_Model = "QM-5";
    P.EXIF_Software = "tests";
    P.EXIF_Artist = "A. Tester";
    P.EXIF_Copyright = "(c) nobody";
    P.EXIF_DateTime = "2026:12:12 18:00:00";
    P.EXIF_ImageDescription = "a description";
    P.EXIF_ResolutionUnit = 2;
    // The two resolutions differ so that a swap of X and Y would show.
    P.SetEXIF_XResolution(300);
    P.SetEXIF_YResolution(150);
    // 0.125 is 1/8, so a rational gives it back without rounding and the later comparison can ask
    // for equality.
    P.EXIF_ExposureTime = 0.125;
    P.EXIF_FNumber = 2.8;
    P.EXIF_ExposureProgram = 2;
    P.EXIF_ExifVersion = "0230";
    P.EXIF_DateTimeOriginal = "2026:12:12 17:00:00";
    P.EXIF_FocalLength = 35;
    P.EXIF_Flash = 16;
    P.EXIF_MeteringMode = 5;
    P.EXIF_ColorSpace = 1;
    P.EXIF_ExifImageWidth = 640;
    P.EXIF_ExifImageHeight = 480;
    P.EXIF_WhiteBalance = 1;
    P.EXIF_Contrast = 2;
    // Fields whose reset value is -1 are not written at -1, and a missing tag reads as 0.
    P.EXIF_ExposureMode = 1;
    P.EXIF_DigitalZoomRatio = 1.5;
    P.EXIF_FocalLengthIn35mmFilm = 50;
    P.EXIF_SceneCaptureType = 0;
    P.EXIF_GainControl = 0;
    P.EXIF_Saturation = 1;
    P.EXIF_Sharpness = 2;
    P.EXIF_SubjectDistanceRange = 3;
    // The length is given because the zeros belong to the value: five letters and three zeros make
    // 8 bytes. Built from the literal alone, the string would end at the first zero.
    P.EXIF_UserCommentCode = std::string("ASCII\0\0\0", 8);
    P.EXIF_UserComment = "hello";
    P.SetEXIF_ISOSpeedRatings(0, 200);
    // 0.3125 is 5/16 and 0.328125 is 21/64, both exact as rationals and as doubles.
    P.SetEXIF_WhitePoint(0, 0.3125);
    P.SetEXIF_WhitePoint(1, 0.328125);
    P.EXIF_XPTitle = u"Title";
    P.EXIF_GPSVersionID = "2.2.0.0";
    P.EXIF_GPSLatitudeRef = "N";
    P.EXIF_GPSLatitudeDegrees = 51;
    P.EXIF_GPSLatitudeMinutes = 30;
    P.EXIF_GPSLatitudeSeconds = 12.5;
    P.EXIF_GPSLongitudeRef = "W";
    P.EXIF_GPSLongitudeDegrees = 0;
    P.EXIF_GPSLongitudeMinutes = 7;
    P.EXIF_GPSLongitudeSeconds = 30;
    P.EXIF_GPSAltitudeRef = "1";
    P.EXIF_GPSAltitude = 35.5;
    P.EXIF_GPSMapDatum = "WGS-84";
    P.EXIF_GPSDestLatitudeRef = "S";
    P.EXIF_GPSDestLatitudeDegrees = 48;
    P.EXIF_GPSDestLatitudeMinutes = 15;
    P.EXIF_GPSDestLongitudeRef = "E";
    P.EXIF_GPSDestLongitudeDegrees = 2;
    P.EXIF_GPSDestLongitudeMinutes = 30;
    P.EXIF_GPSDateStamp = "2026:12:12";
}

TEST(ExifRead, TheWritersFieldsComeBackEqualWithTheOrientationAndTheFlag)
{
    TCodecCall written;
    FillCameraFields(written.Params);
    // The orientation is set through the EXIF setter only, yet both getters are checked after the
    // read, so the reader has to fill the TIFF value as well.
    written.Params.SetEXIF_Orientation(3);
    const TBytes buffer = ExifOf(written.Params);

    TCodecCall read;
    ASSERT_TRUE(Load(buffer, read.Params));
    EXPECT_TRUE(read.Params.EXIF_HasEXIF);
    EXPECT_EQ(read.Params.GetTIFF_Orientation(), 3);
    EXPECT_EQ(read.Params.GetEXIF_Orientation(), 3);
    // The description and the resolutions are checked by hand: the loop below skips the
    // description, and the resolutions are reached through getters.
    EXPECT_EQ(read.Params.EXIF_ImageDescription, "a description");
    EXPECT_EQ(read.Params.GetEXIF_XResolution(), 300);
    EXPECT_EQ(read.Params.GetEXIF_YResolution(), 150);
    // Every other EXIF field, the GPS references among them, each in its own field.
    int32_t compared = 0;
    for (const TField& f : PlainFields()) {
        const std::string name = f.Name;
        // rfind with position 0 can match only at the start, so this keeps the names that begin
        // with EXIF_. The two named fields have their own checks above.
        if (name.rfind("EXIF_", 0) != 0 || name == "EXIF_HasEXIF" || name == "EXIF_ImageDescription")
            continue;
        EXPECT_TRUE(f.Equal(written.Params, read.Params)) << name;
        ++compared;
    }
    // Without this floor the loop would also pass if the filter or the field table let nothing
    // through. A new filter that leaves 90 fields or fewer fails here.
    EXPECT_GT(compared, 90);
    EXPECT_EQ(read.Params.GetEXIF_ISOSpeedRatings(0), 200);
    EXPECT_EQ(read.Params.GetEXIF_WhitePoint(1), 0.328125);
    EXPECT_EQ(read.Params.EXIF_GPSDestLatitudeRef, "S");
    EXPECT_EQ(read.Params.EXIF_GPSDestLongitudeRef, "E");
}

// A JPEG starts with the marker FF D8, and the next marker begins with FF. The three bytes
// together locate the thumbnail inside a whole EXIF block.
constexpr std::array<uint8_t, 3> kJpegStart{0xFF, 0xD8, 0xFF};

TEST(ExifRead, TheThumbnailComesBackAsTheWriterStoredItTurnedByTheOrientation)
{
    TCodecCall written;
    written.Params.EXIF_HasEXIF = true;
    // 24 x 16 is not square, so the turn by orientation 6 further down shows in the size alone.
    written.Params.EXIF_Bitmap = MakeTwoColourPicture(24, 16);
    TCodecCall read;
    ASSERT_TRUE(Load(ExifOf(written.Params), read.Params));
    ASSERT_TRUE(read.Params.EXIF_Bitmap);
    // Black and white survive the JPEG coding within a few levels.
    TCVBitmap& thumbnail = *read.Params.EXIF_Bitmap;
    ASSERT_EQ(thumbnail.GetWidth(), 24);
    ASSERT_EQ(thumbnail.GetHeight(), 16);
    // JPEG is lossy, so the pixels are compared with a margin: the green value may differ by up to
    // 40 levels, far less than the distance between black and white.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
            EXPECT_NEAR(thumbnail.GetPixels_cv24RGB(x, y).g, written.Params.EXIF_Bitmap->GetPixels_cv24RGB(x, y).g, 40)
                << x << "," << y;

    // The same parameters are written again with orientation 6. The reader turns the thumbnail
    // itself, so 24 x 16 comes back as 16 x 24.
    written.Params.SetEXIF_Orientation(6);
    TCodecCall turned;
    ASSERT_TRUE(Load(ExifOf(written.Params), turned.Params));
    EXPECT_EQ(turned.Params.GetTIFF_Orientation(), 6);
    EXPECT_EQ(turned.Params.EXIF_Bitmap->GetWidth(), 16);
    EXPECT_EQ(turned.Params.EXIF_Bitmap->GetHeight(), 24);

    // A thumbnail that does not decode is no thumbnail; the fields stay.
    written.Params.EXIF_Model = "cut";
    TBytes cut = ExifOf(written.Params);
    const auto start = std::search(cut.begin(), cut.end(), kJpegStart.begin(), kJpegStart.end());
    ASSERT_NE(start, cut.end());
    // FF D8 becomes FF 00, so the data no longer starts as a JPEG. One byte is overwritten and
    // none removed, so every offset in the block still holds and the fields stay readable.
    start[1] = 0;
    TCodecCall partial;
    ASSERT_TRUE(Load(cut, partial.Params));
    EXPECT_EQ(partial.Params.EXIF_Model, "cut");
    // A failed decode leaves an empty bitmap, not a null pointer. The pointer is asserted first
    // because the next line dereferences it.
    ASSERT_TRUE(partial.Params.EXIF_Bitmap);
    EXPECT_TRUE(partial.Params.EXIF_Bitmap->IsEmpty());

    // A block without a thumbnail leaves an empty one, also where one was before.
    written.Params.EXIF_Bitmap.reset();
    // turned still holds the 16 x 24 thumbnail of the earlier load, so this shows that a load
    // drops the old picture even when the block brings none.
    ASSERT_TRUE(Load(ExifOf(written.Params), turned.Params));
    ASSERT_TRUE(turned.Params.EXIF_Bitmap);
    EXPECT_TRUE(turned.Params.EXIF_Bitmap->IsEmpty());
}

TEST(ExifRead, TheMakerNoteIsCopiedAndItsEntriesReadable)
{
    TCodecCall written;
    written.Params.EXIF_HasEXIF = true;
    // One little-endian entry: tag 1, SHORT, value 77.
    const TBytes table{1, 0, 1, 0, 3, 0, 1, 0, 0, 0, 77, 0, 0, 0};
    written.Params.EXIF_MakerNote.GetData()->WriteBuffer(table.data(), static_cast<int32_t>(table.size()));
    written.Params.EXIF_MakerNote.Update();
    TCodecCall read;
    // A maker note left from an earlier picture is replaced, not added to.
    const TBytes old{1, 0, 2, 0, 3, 0, 1, 0, 0, 0, 5, 0, 0, 0};
    // The old table has the same shape but holds tag 2 with value 5, so the two notes can be told
    // apart by their tags.
    read.Params.EXIF_MakerNote.GetData()->WriteBuffer(old.data(), static_cast<int32_t>(old.size()));
    read.Params.EXIF_MakerNote.Update();
    ASSERT_TRUE(Load(ExifOf(written.Params), read.Params));
    // Had the new bytes been added behind the old ones, the note would still begin with the old
    // table: tag 2 would be found and tag 1 would not.
    EXPECT_EQ(read.Params.EXIF_MakerNote.GetInteger(1), 77);
    EXPECT_FALSE(read.Params.EXIF_MakerNote.TagExists(2));
}

TEST(ExifRead, BuffersWithoutTheHeadOrShorterThanItAreRefusedAndChangeNothing)
{
    const TBytes cases[] = {
        {'E', 'x', 'i', 'f', 0}, // the text and its zero, but not the six bytes of the head
        {'E', 'x', 'i', 'f'},    // no zero after the text
        {'J', 'F', 'I', 'F', 0, 0, 'I', 'I'},
        {},
    };
    for (const TBytes& buffer : cases) {
        TCodecCall call;
        // A value set beforehand shows that a refused buffer leaves the fields alone, where a
        // reset would have cleared it.
        call.Params.EXIF_Make = "kept";
        // The sizes 5, 4, 8 and 0 all differ, so the printed size names the failing case.
        EXPECT_FALSE(Load(buffer, call.Params)) << buffer.size();
        EXPECT_EQ(call.Params.EXIF_Make, "kept");
        EXPECT_FALSE(call.Params.EXIF_HasEXIF);
        EXPECT_FALSE(call.Params.EXIF_Bitmap);
    }
    // The head alone is an EXIF block whose TIFF file is empty: accepted, no fields.
    TCodecCall call;
    // The opposite of the cases above: an accepted block resets the fields before it is read, so
    // the old text has to go even though no field replaces it.
    call.Params.EXIF_Make = "reset";
    EXPECT_TRUE(Load(TBytes{'E', 'x', 'i', 'f', 0, 0}, call.Params));
    EXPECT_TRUE(call.Params.EXIF_HasEXIF);
    EXPECT_EQ(call.Params.EXIF_Make, "");
}

// ------------------------------------------------------------------------------------------ the search

TBytes Header(bool Little, uint16_t Mark, uint32_t First)
{
    // Two order letters, the 16-bit mark and the 32-bit offset of the first directory make 8
    // bytes. Header(true, 42, 8) gives 'I', 'I', 42, 0, 8, 0, 0, 0; with false the numbers are
    // stored high byte first.
    if (Little)
        return {'I',
                'I',
                static_cast<uint8_t>(Mark),
                static_cast<uint8_t>(Mark >> 8),
                static_cast<uint8_t>(First),
                static_cast<uint8_t>(First >> 8),
                static_cast<uint8_t>(First >> 16),
                static_cast<uint8_t>(First >> 24)};
    return {'M',
            'M',
            static_cast<uint8_t>(Mark >> 8),
            static_cast<uint8_t>(Mark),
            static_cast<uint8_t>(First >> 24),
            static_cast<uint8_t>(First >> 16),
            static_cast<uint8_t>(First >> 8),
            static_cast<uint8_t>(First)};
}

int64_t Search(const TBytes& Data, int64_t From = 0)
{
    TCVMemStream stream(Data.data(), static_cast<int32_t>(Data.size()));
    // The result counts from this position, not from the start of the stream. Each search made
    // through this helper also checks that the position is put back.
    stream.SetPosition(From);
    const int64_t found = CVSearchEXIFInfo(&stream);
    EXPECT_EQ(stream.GetPosition(), From) << "the position is restored";
    return found;
}

TEST(ExifSearch, FindsTheFirstHeaderWhoseDirectoryLiesInTheStream)
{
    TBytes data(100, 0);
    const TBytes ii = Header(true, 42, 8);
    data.insert(data.end(), ii.begin(), ii.end());
    data.push_back(0);
    EXPECT_EQ(Search(data), 100);
    EXPECT_EQ(Search(data, 40), 60) << "counted from the position";
    // The RAW variants' marks count as TIFF.
    for (const uint16_t mark : {0x4F52, 0x5352}) {
        // Ten zero bytes in front keep the expected answer away from 0, so a search that just
        // returns its start cannot pass.
        TBytes raw(10, 0);
        const TBytes h = Header(false, mark, 8);
        raw.insert(raw.end(), h.begin(), h.end());
        EXPECT_EQ(Search(raw), 10) << mark;
    }
    // A big-endian header whose directory offset is not inside the stream is passed over for a later one.
    TBytes skipped = Header(false, 42, 72);
    skipped.resize(64, 0);
    const TBytes later = Header(false, 42, 8);
    skipped.insert(skipped.end(), later.begin(), later.end());
    // The first header's offset is 72 and the stream has exactly 72 bytes, so the offset points
    // just past the end. One byte more would bring it inside, and the search would rightly stop at
    // 0 instead of 64.
    ASSERT_EQ(skipped.size(), 72u);
    EXPECT_EQ(Search(skipped), 64);
    TBytes beyond = Header(false, 42, 9);
    EXPECT_EQ(Search(beyond), -1);
    EXPECT_EQ(Search(Header(true, 43, 0)), -1) << "not a TIFF mark";
    EXPECT_EQ(Search(TBytes{'I', 'I', 42, 0, 0, 0, 0}), -1) << "seven bytes are no header";
    EXPECT_EQ(Search(TBytes{}), -1);
}

TEST(ExifSearch, LooksNoFurtherThanTheFirst131072Bytes)
{
    // A header at 131064 ends at 131064 + 8 = 131072, exactly on the limit. One at 131065 has its
    // last byte beyond it and must not be found.
    for (const size_t at : {size_t{131064}, size_t{131065}}) {
        TBytes data(at, 0);
        const TBytes h = Header(true, 42, 8);
        data.insert(data.end(), h.begin(), h.end());
        EXPECT_EQ(Search(data), at == 131064 ? 131064 : -1) << at;
    }
}

// ------------------------------------------------------------------------------------ camera TIFF data

TEST(ExifFromTiff, TheNarrowerPageThatIsNotBlackBecomesTheThumbnail)
{
    // Three two-page files: a wide picture and a narrow one in either order, and a narrow black one.
    struct TCase
    {
        // Expected is the width of the chosen thumbnail; 0 stands for an empty bitmap.
        int32_t FirstWidth, SecondWidth;
        bool SecondBlack;
        int32_t Expected;
    };
    // The narrower page wins in either order. A black narrow page is rejected without falling back
    // to the wide one, and with two equal widths neither is narrower, so both of these cases
    // expect 0.
    const TCase cases[] = {{40, 20, false, 20}, {20, 40, false, 20}, {40, 20, true, 0}, {20, 20, false, 0}};
    for (const TCase& c : cases) {
        auto first = MakeTestPicture(cv24RGB, c.FirstWidth, 10, 1);
        auto second = MakeTestPicture(cv24RGB, c.SecondWidth, 10, 2);
        if (c.SecondBlack)
            second->Fill(0.0);
        TCodecCall write;
        write.Params.EXIF_HasEXIF = true;
        write.Params.EXIF_Model = "QM-7";
        TMemoryStream file;
        // The offsets in a TIFF count from its own header. With 37 bytes in front, a reader that
        // counted from the start of the stream would land in the wrong place.
        const TBytes prefix(37, 0xAA);
        file.WriteBuffer(prefix.data(), static_cast<int32_t>(prefix.size()));
        // The TIFF is built in a stream of its own, so its offsets start at 0, and is then copied
        // behind the prefix.
        TMemoryStream tiff;
        TIFFWriteStream(&tiff, false, first.get(), write.Params, write.Progress);
        TCodecCall page;
        // Index 1 together with the true argument adds the second picture as another page of the
        // same TIFF, after the stream is set back to its start.
        page.Params.SetImageIndex(1);
        tiff.SetPosition(0);
        TIFFWriteStream(&tiff, true, second.get(), page.Params, page.Progress);
        const TBytes bytes = StreamBytes(tiff);
        file.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        file.SetPosition(37);

        TCodecCall read;
        EXPECT_TRUE(CVLoadEXIFFromTIFF(&file, read.Params));
        EXPECT_EQ(file.GetPosition(), 37);
        EXPECT_TRUE(read.Params.EXIF_HasEXIF);
        EXPECT_EQ(read.Params.EXIF_Model, "QM-7");
        ASSERT_TRUE(read.Params.EXIF_Bitmap);
        EXPECT_EQ(read.Params.EXIF_Bitmap->GetWidth(), c.Expected) << c.FirstWidth << " " << c.SecondWidth;
        // The widths differ whenever a thumbnail is expected, so the width alone tells which
        // picture it must equal.
        if (c.Expected != 0)
            ExpectSamePixels(c.FirstWidth == c.Expected ? *first : *second, *read.Params.EXIF_Bitmap);
    }
}

TEST(ExifFromTiff, ACameraLikeFileIsFoundBehindItsPrefixAndGivesItsSmallPage)
{
    // tiffcp's two pages (the rose and a 35 x 23 copy) with exiftool's camera fields, after 100 zero bytes.
    const TBytes file = DataFile("tiff", "two-pages-after-100.bin");
    ASSERT_EQ(Search(file), 100);
    TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
    stream.SetPosition(100);
    TCodecCall read;
    EXPECT_TRUE(CVLoadEXIFFromTIFF(&stream, read.Params));
    EXPECT_EQ(stream.GetPosition(), 100);
    EXPECT_EQ(read.Params.EXIF_Make, "Quill Camera");
    EXPECT_EQ(read.Params.EXIF_Model, "QM-2");
    EXPECT_DOUBLE_EQ(read.Params.EXIF_ExposureTime, 1.0 / 125);
    ASSERT_TRUE(read.Params.EXIF_Bitmap);
    // The reference is page 1 read by the TIFF reader itself, with the 100 bytes in front cut off
    // so that its offsets hold.
    const auto page = ReadTiffNative(TBytes(file.begin() + 100, file.end()), 1);
    // Makes sure that the reference is the small page; otherwise the comparison below could match
    // the wrong one.
    ASSERT_EQ(page->Bitmap.GetWidth(), 35);
    ExpectSamePixels(page->Bitmap, *read.Params.EXIF_Bitmap);
}

TEST(ExifFromTiff, DamagedDataLeavesNoThumbnailAndThePositionWhereItWas)
{
    // The header is sound and points to a directory at 8, but the 32 bytes from there are all FF:
    // the entry count reads as 65535, far more than the data can hold.
    TBytes data = Header(true, 42, 8);
    data.resize(40, 0xFF);
    TCVMemStream stream(data.data(), static_cast<int32_t>(data.size()));
    stream.SetPosition(0);
    TCodecCall read;
    // Damage behind a good header still returns true; what shows it is the empty thumbnail.
    EXPECT_TRUE(CVLoadEXIFFromTIFF(&stream, read.Params));
    EXPECT_EQ(stream.GetPosition(), 0);
    ASSERT_TRUE(read.Params.EXIF_Bitmap);
    EXPECT_TRUE(read.Params.EXIF_Bitmap->IsEmpty());
}

// ------------------------------------------------------------------------------------------- the codec's slots

// Empties the TIFF codec's slots for a test and puts them back after.
struct TNoTIFFCodec
{
    // The slots are saved in the initialiser, before the body empties them.
    TNoTIFFCodec() : Saved(CVTIFFPageCodec) { CVTIFFPageCodec = {}; }
    // The destructor also runs when a failed ASSERT leaves the test early, so later tests get the
    // codec back.
    ~TNoTIFFCodec() { CVTIFFPageCodec = Saved; }
    // A copy would put the slots back at its own end, while the first object still needs them
    // empty.
    TNoTIFFCodec(const TNoTIFFCodec&) = delete;
    TNoTIFFCodec& operator=(const TNoTIFFCodec&) = delete;
    TTIFFPageCodec Saved;
};

// Before the start-up fills the slots no block is read or made: the reads say so and leave the parameters, the
// writer leaves no payload that a JPEG would carry as an empty EXIF block.
TEST(ExifSlots, WithoutTheTIFFCodecNoBlockIsReadOrMadeAndNothingChanges)
{
    TCodecCall written;
    FillCameraFields(written.Params);
    written.Params.EXIF_Bitmap = MakeTwoColourPicture(24, 16);
    // The block has to be made while the slots are still filled; inside the scope below the writer
    // makes nothing.
    const TBytes block = ExifOf(written.Params);
    // Without the six bytes of the head the rest is a bare TIFF, the form that the camera reader
    // takes.
    const TBytes camera(block.begin() + 6, block.end());
    {
        const TNoTIFFCodec none;
        TCodecCall read;
        read.Params.EXIF_Make = "kept";
        EXPECT_FALSE(Load(block, read.Params));
        TCVMemStream stream(camera.data(), static_cast<int32_t>(camera.size()));
        EXPECT_FALSE(CVLoadEXIFFromTIFF(&stream, read.Params));
        EXPECT_EQ(read.Params.EXIF_Make, "kept");
        EXPECT_FALSE(read.Params.EXIF_HasEXIF);
        EXPECT_FALSE(read.Params.EXIF_Bitmap);
        // The buffer starts with content, so the check shows that the writer clears it and does
        // not just leave it alone.
        TBytes made{1, 2, 3};
        SaveEXIFToStandardBuffer(written.Params, made);
        EXPECT_TRUE(made.empty());
    }
    // Filled again, the same block reads.
    TCodecCall read;
    ASSERT_TRUE(Load(block, read.Params));
    EXPECT_EQ(read.Params.EXIF_Make, "Quill");
    // Equal bytes show that the failed calls changed neither the written parameters nor the
    // restored codec.
    EXPECT_EQ(ExifOf(written.Params), block);
}

} // namespace
} // namespace qm::test
