// Fuzzes the JPEG 2000 reader with arbitrary bytes, read whole and as a preview; the signature chooses the JP2 or
// the code-stream decoder. No read may crash, hang or read past its input; a picture that reads must write as a
// lossless code stream and read back to the same pixels.
#include <cstdint>
#include <vector>

#include "codecs/j2k/j2k.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "fuzz/reader_harness.h"

namespace {

using qm::fuzz::Require;

bool Read(const std::vector<uint8_t>& bytes, TCVBitmap& Bitmap, bool Preview)
{
    return qm::fuzz::ReadWhole(bytes, [&](TStream& stream, TIOParamsVals& params, TProgressRec& progress) {
        J2KReadStream(&stream, Bitmap, params, Preview, progress);
    });
}

void CheckRoundTrip(TCVBitmap& picture)
{
    if (picture.GetPixelFormat() != cv24RGB ||
        !qm::fuzz::SmallEnoughToWriteBack(picture.GetWidth(), picture.GetHeight()))
        return;
    const std::vector<uint8_t> written = qm::fuzz::WrittenBytes([&](TStream& out, TProgressRec& progress) {
        TIOParamsVals params(nullptr);
        J2KWriteStream(&out, picture, params, progress, kJ2KWriteCodeStream);
    });
    TCVBitmap back;
    Require(Read(written, back, false));
    qm::fuzz::RequireSameRGB(back, picture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size))
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);

    TCVBitmap preview;
    Read(bytes, preview, true);
    Require(preview.IsEmpty());

    TCVBitmap plain;
    if (Read(bytes, plain, false))
        CheckRoundTrip(plain);
    return 0;
}
