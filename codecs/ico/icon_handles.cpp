// Platform icons to icon files and bitmaps: one 32-bit picture with its mask, read back by the icon reader.
#include "codecs/ico/icon_handles.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "codecs/ico/ico.h"
#include "codecs/ico/ico_format.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/dib_exchange.h"
#include "core/bitmap/mask.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"

namespace qm::icon_handles {

using namespace qm::ico;

namespace {

// The picture's bytes: information header (height doubled), colour rows and mask rows, bottom-up.
std::vector<uint8_t> PictureBytes(const qm::TIcon& Icon)
{
    const int32_t width = Icon.Color.GetWidth();
    const int32_t height = Icon.Color.GetHeight();
    qm::TDIBInfoHeader h;
    h.biSize = kInfoHeaderSize;
    h.biWidth = width;
    // The doubled height covers the colour rows and the mask rows together, as the ICO format
    // wants: a 48-row icon is stored with 96.
    h.biHeight = height * 2;
    h.biPlanes = 1;
    h.biBitCount = 32;
    // Sized before the header is written through data(); the rows are then appended behind it.
    std::vector<uint8_t> bytes(kInfoHeaderSize);
    qm::WriteDIBInfoHeader(h, bytes.data());
    // DIB rows are padded to four bytes: at width 48 a colour row takes 192 bytes, and a mask
    // row's 6 bytes become 8.
    const size_t colourRow = static_cast<size_t>(PaddedRowBytes(width, 32));
    const size_t maskRow = static_cast<size_t>(PaddedRowBytes(width, 1));
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* row = Icon.Color.ScanLine(y);
        bytes.insert(bytes.end(), row, row + colourRow);
    }
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* row = Icon.Mask.ScanLine(y);
        bytes.insert(bytes.end(), row, row + maskRow);
    }
    return bytes;
}

} // namespace
} // namespace qm::icon_handles

bool CVSaveIconToStream(TStream* Stream, const qm::TIcon* Icon)
{
    // PictureBytes walks the mask with the colour picture's size and copies rows at fixed depths,
    // so a mismatch in size or format must stop here. Such icons also give true with nothing
    // written.
    if (Icon == nullptr || Icon->Color.GetWidth() == 0 || Icon->Color.GetHeight() == 0 ||
        Icon->Color.GetPixelFormat() != pf32bit || Icon->Mask.GetPixelFormat() != pf1bit ||
        Icon->Mask.GetWidth() != Icon->Color.GetWidth() || Icon->Mask.GetHeight() != Icon->Color.GetHeight())
        return true;
    // Built before the directory entry, which has to state the picture's size.
    const std::vector<uint8_t> picture = qm::icon_handles::PictureBytes(*Icon);
    qm::RecordWriter w;
    w.WriteU16(0);
    w.WriteU16(qm::ico::fkIcon);
    w.WriteU16(1);
    // As the icon writer lists a 32-bit picture: no colour count, one plane, 32 bits.
    qm::ico::TDirEntry entry;
    // The entry has one byte for each side, and the format reads 0 as 256: 48 stays 48, 256 is
    // stored as 0.
    entry.Width = static_cast<uint8_t>(Icon->Color.GetWidth() & 0xFF);
    entry.Height = static_cast<uint8_t>(Icon->Color.GetHeight() & 0xFF);
    entry.Planes = 1;
    entry.BitCount = 32;
    entry.Size = static_cast<uint32_t>(picture.size());
    // The only picture starts right behind the header and its single entry.
    entry.Offset = qm::ico::kHeaderSize + qm::ico::kEntrySize;
    qm::ico::AppendEntry(w, entry);
    std::vector<uint8_t> file = w.Take();
    file.insert(file.end(), picture.begin(), picture.end());
    std::atomic<bool> shortWrite{false};
    SafeStreamWrite(Stream, shortWrite, file.data(), static_cast<int32_t>(file.size()));
    return !shortWrite;
}

void CVConvertIconToBitmap(const qm::TIcon* Icon, TCVBitmap& Bitmap)
{
    TMemoryStream stream;
    if (!CVSaveIconToStream(&stream, Icon))
        return;
    Bitmap.RemoveAlphaChannel(false, 0);
    // The save left the position at the end of the data, and the reader starts at the current
    // position.
    stream.SetPosition(0);
    TIOParamsVals params(nullptr);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    std::unique_ptr<TCVMask> mask;
    ICOReadStream(&stream, Bitmap, params, false, progress, mask, false);
    // Without a mask from the reader, Bitmap keeps the state the read left it in.
    if (mask)
        Bitmap.GetAlphaChannel()->CopyFromTCVMask(mask.get());
}

qm::TIconHandle CVGetFileIcon(const std::string& FileName)
{
    try {
        return qm::GetFileTypeIcon(FileName);
    } catch (const std::exception&) {
        // A failed lookup becomes an empty handle, which the bitmap overload passes on as a null
        // icon.
        return nullptr;
    }
}

void CVGetFileIcon(const std::string& FileName, TCVBitmap& Bitmap)
{
    // The handle keeps the icon alive while the conversion borrows its pointer.
    const qm::TIconHandle icon = CVGetFileIcon(FileName);
    CVConvertIconToBitmap(icon.get(), Bitmap);
}
