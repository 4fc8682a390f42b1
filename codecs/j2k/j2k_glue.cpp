// The JPEG 2000 glue: OpenJPEG's stream callbacks over TStream, the signature tests, the option text, the YCbCr
// tables, the temporary-file stream and the unit's start-up.
#include "codecs/j2k/j2k.h"

#include "codecs/common/codec_io.h"
#include "codecs/j2k/j2k_format.h"
#include "codecs/params/io_params.h"
#include "core/base/progress.h"
#include "core/base/temp_files.h"
#include "core/base/text_utils.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace qm::j2k {

namespace {

// OPJ_SIZE_T is unsigned, so -1 turns into its largest value, which the library takes from a read
// or write callback as end or failure.
constexpr OPJ_SIZE_T kEndOfStream = static_cast<OPJ_SIZE_T>(-1);
// The most bytes one call hands the stream: TStream counts in 32 bits.
constexpr OPJ_SIZE_T kLargestPiece = OPJ_SIZE_T{1} << 30;

// No exception may cross the library: every callback catches and reports a failure the library's way.
OPJ_SIZE_T OnRead(void* Buffer, OPJ_SIZE_T Count, void* Data)
{
    // Data is the TStreamLink given to opj_stream_set_user_data; it has to live until the OpenJPEG
    // stream is destroyed.
    auto& link = *static_cast<TStreamLink*>(Data);
    // A stopped load ends the decode at its next read (between the tiles of a tiled picture).
    if (link.Progress != nullptr && IsAborted(*link.Progress))
        return kEndOfStream;
    try {
        // The cap keeps the cast to 32 bits in range. A short read goes back with its real count
        // and the library asks again for the rest; 0 bytes must become kEndOfStream, as the
        // library does not take 0 for the end.
        const auto piece = static_cast<int32_t>(std::min(Count, kLargestPiece));
        const int32_t read = link.Stream->Read(Buffer, piece);
        return read > 0 ? static_cast<OPJ_SIZE_T>(read) : kEndOfStream;
    } catch (...) {
        return kEndOfStream;
    }
}

OPJ_SIZE_T OnWrite(void* Buffer, OPJ_SIZE_T Count, void* Data)
{
    auto& link = *static_cast<TStreamLink*>(Data);
    // After one failed write the later ones are refused without touching the stream, so nothing
    // lands behind a gap.
    if (link.WriteFailed)
        return kEndOfStream;
    try {
        TCodecWriter writer(link.Stream, *link.Progress);
        if (writer.Write(Buffer, static_cast<int64_t>(Count)))
            return Count;
    } catch (...) {
    }
    // Reached both when the writer returns false and when it throws. Encode tests WriteFailed once
    // more after the library's last call.
    link.WriteFailed = true;
    SetAborted(*link.Progress);
    return kEndOfStream;
}

// Moves to Start + Offset; false outside what a reading stream holds.
bool MoveTo(TStreamLink& link, int64_t Offset, bool Reading)
{
    try {
        if (Offset < 0)
            return false;
        // With Start 100 and Offset 20 the target is 120: a reading stream of 110 bytes refuses
        // it, while a writing stream attempts the seek, as it may move past its present end.
        const int64_t target = link.Start + Offset;
        if (Reading && target > link.Stream->GetSize())
            return false;
        return link.Stream->Seek(target, soBeginning) == target;
    } catch (...) {
        return false;
    }
}

int64_t Position(TStreamLink& link)
{
    try {
        return link.Stream->GetPosition() - link.Start;
    } catch (...) {
        return -1;
    }
}

OPJ_OFF_T OnSkip(OPJ_OFF_T Count, void* Data, bool Reading)
{
    auto& link = *static_cast<TStreamLink*>(Data);
    // The test for a negative position comes first, so that max - here cannot overflow; the sum is
    // then formed only when it fits. Count may be negative: from 50, a skip of -20 moves to 30,
    // while -60 gives -10, which MoveTo refuses.
    const int64_t here = Position(link);
    if (here < 0 || Count > std::numeric_limits<int64_t>::max() - here || !MoveTo(link, here + Count, Reading))
        return -1;
    return Count;
}

// The library's skip callback has no parameter for the direction, so each direction has its own
// wrapper to pass Reading.
OPJ_OFF_T OnReadSkip(OPJ_OFF_T Count, void* Data)
{
    return OnSkip(Count, Data, true);
}

OPJ_OFF_T OnWriteSkip(OPJ_OFF_T Count, void* Data)
{
    return OnSkip(Count, Data, false);
}

OPJ_BOOL OnReadSeek(OPJ_OFF_T Offset, void* Data)
{
    return MoveTo(*static_cast<TStreamLink*>(Data), Offset, true) ? OPJ_TRUE : OPJ_FALSE;
}

OPJ_BOOL OnWriteSeek(OPJ_OFF_T Offset, void* Data)
{
    return MoveTo(*static_cast<TStreamLink*>(Data), Offset, false) ? OPJ_TRUE : OPJ_FALSE;
}

void Quiet(const char*, void*) {}

// The library's default piece size; its reads and writes are buffered in pieces of this size.
constexpr OPJ_SIZE_T kBufferSize = OPJ_J2K_STREAM_CHUNK_SIZE;

} // namespace

TOpjStream MakeReadStream(TStreamLink& Link)
{
    TOpjStream stream(opj_stream_create(kBufferSize, OPJ_TRUE));
    if (!stream)
        return stream;
    // The null third argument is the library's free function for the user data: the link stays the
    // caller's.
    opj_stream_set_user_data(stream.get(), &Link, nullptr);
    // The library cannot ask a callback for the stream's size; it works out the bytes left from
    // this length.
    opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(StreamBytesLeft(Link.Stream)));
    opj_stream_set_read_function(stream.get(), &OnRead);
    opj_stream_set_skip_function(stream.get(), &OnReadSkip);
    opj_stream_set_seek_function(stream.get(), &OnReadSeek);
    return stream;
}

TOpjStream MakeWriteStream(TStreamLink& Link)
{
    TOpjStream stream(opj_stream_create(kBufferSize, OPJ_FALSE));
    if (!stream)
        return stream;
    opj_stream_set_user_data(stream.get(), &Link, nullptr);
    opj_stream_set_write_function(stream.get(), &OnWrite);
    opj_stream_set_skip_function(stream.get(), &OnWriteSkip);
    opj_stream_set_seek_function(stream.get(), &OnWriteSeek);
    return stream;
}

// Call it straight after creating the codec, as ReadHeader and Encode do, so that messages from
// the setup are dropped too.
void SilenceCodec(opj_codec_t* Codec)
{
    opj_set_info_handler(Codec, &Quiet, nullptr);
    opj_set_warning_handler(Codec, &Quiet, nullptr);
    opj_set_error_handler(Codec, &Quiet, nullptr);
}

} // namespace qm::j2k

namespace {

constexpr std::array<uint8_t, 12> kJP2Signature = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
// DeclaredTiles compares the same four bytes as 0xFF4FFF51; keep the two in step.
constexpr std::array<uint8_t, 4> kCodeStreamStart = {0xFF, 0x4F, 0xFF, 0x51};

// The first bytes equal Expected; the position is put back whatever happens.
template <size_t N>
bool StartsWith(TStream* Stream, const std::array<uint8_t, N>& Expected)
{
    try {
        const int64_t start = Stream->GetPosition();
        std::array<uint8_t, N> head{};
        const int32_t read = Stream->Read(head.data(), static_cast<int32_t>(N));
        Stream->Seek(start, soBeginning);
        // A stream with fewer than N bytes left gives a short count and so no match.
        return read == static_cast<int32_t>(N) && head == Expected;
    } catch (...) {
        return false;
    }
}

// Built in single precision, as the weights are held.
TJ2KYCbCrTables BuildYCbCrTables()
{
    const float red = 0.299F;
    const float blue = 0.114F;
    const float green = 0.587F;
    // The weights give 1.402 for red and 1.772 for blue, and about 0.714 (Cr) and 0.344 (Cb) for
    // green.
    const float crToRed = 2.0F - 2.0F * red;
    const float cbToBlue = 2.0F - 2.0F * blue;
    const float crToGreen = red * crToRed / green;
    const float cbToGreen = blue * cbToBlue / green;
    TJ2KYCbCrTables tables;
    for (int32_t i = 0; i < 256; ++i) {
        // The chroma byte is centred on 128. For 228, d is 100 and the entries are 140 for
        // CrToRed, 177 for CbToBlue, -71 for CrToGreen and -34 for CbToGreen. The green ones are
        // stored negative, so FillRow only adds; it also clamps the sums, which can leave 0 to
        // 255.
        const auto d = static_cast<float>(i - 128);
        tables.CrToRed[i] = static_cast<int32_t>(std::nearbyint(crToRed * d));
        tables.CbToBlue[i] = static_cast<int32_t>(std::nearbyint(cbToBlue * d));
        tables.CrToGreen[i] = -static_cast<int32_t>(std::nearbyint(crToGreen * d));
        tables.CbToGreen[i] = -static_cast<int32_t>(std::nearbyint(cbToGreen * d));
    }
    return tables;
}

} // namespace

bool J2KTryStreamJP2(TStream* Stream)
{
    return StartsWith(Stream, kJP2Signature);
}

bool J2KTryStreamJ2K(TStream* Stream)
{
    return StartsWith(Stream, kCodeStreamStart);
}

std::string J2KOptionText(const TIOParamsVals& Params)
{
    // The rate is written as the fraction kept, not as the ratio SetRateAndOrder hands the
    // encoder. The order names follow the same test as there: resolution gives rlcp, any other
    // value lrcp.
    return "rate=" + CVFloatToStrA(Params.J2000_Rate) +
           (Params.J2000_ScalableBy == ioJ2000_Resolution ? " prg=rlcp" : " prg=lrcp");
}

const TJ2KYCbCrTables& J2KYCbCrTables()
{
    // A function-local static is built once, on the first call, even when several threads arrive
    // together; callers share the one constant table.
    static const TJ2KYCbCrTables tables = BuildYCbCrTables();
    return tables;
}

TCVTmpStream::TCVTmpStream() : TCVTmpStream(CVGetTempFileName("corvane", qm::CVTemporaryFolder())) {}

// The base is initialised before FFileName, so FileName is still whole when the base gets it and
// is moved from only afterwards. Moving it into the base would leave FFileName without the name.
TCVTmpStream::TCVTmpStream(std::string FileName) : TCVTemporaryFileStream(FileName), FFileName(std::move(FileName)) {}

void CVInitialize_cvj2000()
{
    // The call is made for its side effect: the tables are built here instead of during the first
    // decode.
    J2KYCbCrTables();
}

void CVFinalize_cvj2000() {}
