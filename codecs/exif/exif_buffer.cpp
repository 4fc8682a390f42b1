// Building the EXIF APP1 payload through the TIFF codec's page writer on a memory stream.
#include "codecs/exif/exif_buffer.h"

#include "codecs/common/tiff_page_codec.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <atomic>

void SaveEXIFToStandardBuffer(const TIOParamsVals& Params, std::vector<uint8_t>& Buffer)
{
    Buffer.clear();
    const TTIFFPageWriteFunc write = CVTIFFPageCodec.Write;
    if (write == nullptr)
        return;
    TMemoryStream tiff;
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    // A page without a bitmap is written from the fields as they are: the writer changes parameters only to
    // normalise the sample layout of a picture.
    write(&tiff, false, nullptr, const_cast<TIOParamsVals&>(Params), progress);
    TCVBitmap* thumbnail = Params.EXIF_Bitmap.get();
    if (thumbnail != nullptr && !thumbnail->IsEmpty()) {
        TIOParamsVals page(nullptr);
        page.SetImageIndex(1);
        page.TIFF_Compression = ioTIFF_OLDJPEG;
        tiff.SetPosition(0);
        write(&tiff, true, thumbnail, page, progress);
    }
    const uint8_t* bytes = tiff.GetMemory();
    Buffer.assign({'E', 'x', 'i', 'f', 0, 0});
    Buffer.insert(Buffer.end(), bytes, bytes + tiff.GetSize());
}
