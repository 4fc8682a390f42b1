/*
 * Turns a scanned page, whose rows run top to bottom, into one contiguous bitmap stored bottom-up.
 * The page is checked and the total size settled before anything is written; then the headers and
 * palette are gathered in a small writer, copied to the output, and the rows are filled in place
 * behind them. Grey and colour samples pass through a helper that narrows them to 8 bits, while
 * 1-bit rows are copied as they are.
 */
#include "platform/services/wia/memory_bitmap.h"

#include "platform/base/records.h"
#include "platform/devices/media/media_frame.h"
#include "platform/gfx/bitmap.h"

#include <cstring>
#include <limits>

namespace qm::wia {

namespace {

// One sample of an 8- or 16-bit row as 8 bits: the upper byte of a 16-bit sample in the machine's order.
uint8_t Sample8(const uint8_t* Row, int64_t Index, int Depth)
{
    if (Depth == 8)
        return Row[Index];
    // Copied rather than read through a cast pointer, since a byte row promises no alignment for
    // 16-bit reads.
    uint16_t v = 0;
    std::memcpy(&v, Row + Index * 2, 2);
    return static_cast<uint8_t>(v >> 8);
}

} // namespace

bool WritePageBitmap(const qm::scanner::TScannedPage& Page, int32_t DotsPerInch, bool FileHeader,
                     std::vector<uint8_t>& Out)
{
    Out.clear();
    const bool colour = Page.Channels == 3;
    const bool bilevel = !colour && Page.Depth == 1;
    if (Page.Width <= 0 || Page.Height <= 0 || (Page.Channels != 1 && Page.Channels != 3) ||
        (Page.Depth != 1 && Page.Depth != 8 && Page.Depth != 16) || (colour && Page.Depth == 1) ||
        Page.Rows.size() < static_cast<size_t>(Page.RowBytes) * static_cast<size_t>(Page.Height))
        return false;
    const int bits = colour ? 24 : bilevel ? 1 : 8;
    // Bytes from one row to the next, padding included: a 24-bit row 10 pixels wide has 30 bytes
    // of samples and takes 32.
    const int64_t stride = qm::AlignedRowLen(Page.Width, bits);
    const int paletteEntries = colour ? 0 : bilevel ? 2 : 256;
    const int64_t headerBytes = 40 + int64_t{paletteEntries} * 4;
    const int64_t fileHeaderBytes = FileHeader ? 14 : 0;
    // Summed in 64 bits so that a huge page is refused below instead of wrapping to a small size.
    const int64_t total = fileHeaderBytes + headerBytes + stride * Page.Height;
    if (total > std::numeric_limits<int32_t>::max())
        return false;
    qm::RecordWriter header;
    if (FileHeader) {
        header.WriteU8('B');
        header.WriteU8('M');
        header.WriteU32(static_cast<uint32_t>(total));
        header.WriteU32(0); // reserved
        // Where the pixels start, counted from the file's beginning: 14 + 40 + 256 * 4 = 1078 for
        // a grey page.
        header.WriteU32(static_cast<uint32_t>(fileHeaderBytes + headerBytes));
    }
    // An inch is 0.0254 m, and adding 127, half the divisor, rounds to nearest: 300 dpi gives
    // 11811.
    const auto pixelsPerMetre = static_cast<uint32_t>((int64_t{DotsPerInch} * 10000 + 127) / 254);
    uint8_t info[qm::media::kDibHeaderSize];
    // A positive height: rows bottom-up.
    qm::media::WriteDibHeader(info, Page.Width, Page.Height, static_cast<uint16_t>(bits),
                              static_cast<uint32_t>(paletteEntries), pixelsPerMetre);
    header.WriteBytes(info, sizeof info);
    for (int i = 0; i < paletteEntries; ++i) {
        // 1-bit: entry 0 white, entry 1 black, as SANE sets a bit for black.
        const auto grey = static_cast<uint8_t>(bilevel ? (i == 0 ? 255 : 0) : i);
        for (int c = 0; c < 3; ++c)
            header.WriteU8(grey);
        header.WriteU8(0);
    }
    // Out is empty: it takes the headers into the storage it kept, and the rows grow behind them zeroed, which
    // is their padding.
    Out.assign(header.Bytes().begin(), header.Bytes().end());
    Out.resize(static_cast<size_t>(total));
    for (int y = 0; y < Page.Height; ++y) {
        const uint8_t* src = Page.Rows.data() + static_cast<size_t>(y) * static_cast<size_t>(Page.RowBytes);
        // The first scanned row lands last: with a height of 3, row 0 goes to position 2.
        uint8_t* dest = Out.data() + fileHeaderBytes + headerBytes + (int64_t{Page.Height} - 1 - y) * stride;
        if (bilevel) {
            std::memcpy(dest, src, static_cast<size_t>((Page.Width + 7) / 8));
        } else if (!colour) {
            for (int64_t x = 0; x < Page.Width; ++x)
                dest[x] = Sample8(src, x, Page.Depth);
        } else {
            for (int64_t x = 0; x < Page.Width; ++x) {
                // Scanned samples come red first and the bitmap wants blue first, so the outer two
                // swap.
                dest[x * 3] = Sample8(src, x * 3 + 2, Page.Depth);
                dest[x * 3 + 1] = Sample8(src, x * 3 + 1, Page.Depth);
                dest[x * 3 + 2] = Sample8(src, x * 3, Page.Depth);
            }
        }
    }
    return true;
}

} // namespace qm::wia
