// Picture data shared by the PostScript and PDF writers.
#include "codecs/pdf/page_pictures.h"

#include <algorithm>

#include "codecs/compression/ccitt_fax.h"
#include "codecs/compression/ccitt_rows.h"
#include "codecs/jpeg/jpeg.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_copies.h"
#include "platform/base/streams.h"

namespace qm::pdf {

std::vector<uint8_t> StreamData(TMemoryStream& Stream)
{
    // A stream without a buffer gives an empty vector. Otherwise the bytes are copied, which lets
    // the callers below return them after their local stream is gone.
    const uint8_t* data = Stream.GetMemory();
    return data == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(data, data + Stream.GetSize());
}

bool CheckPage(TCVBitmap& Picture, int32_t PaperWidth, int32_t PaperHeight, TProgressRec& Progress)
{
    if (Picture.GetWidth() > 0 && Picture.GetHeight() > 0 && PaperWidth > 0 && PaperHeight > 0)
        return true;
    qm::SetAborted(Progress);
    return false;
}

std::atomic<bool>& CoderAbortFlag(TProgressRec& Progress, std::atomic<bool>& Own)
{
    // The result may refer to Own, so Own must live as long as the coder uses the flag.
    return Progress.AbortFlag != nullptr ? *Progress.AbortFlag : Own;
}

size_t StoredRowBytes(int32_t Width, bool OneBit)
{
    // Colour rows are packed without padding: 10 pixels take 30 bytes. A negative width counts as
    // 0 there.
    return OneBit ? static_cast<size_t>(ccitt::RowBytes(Width)) : static_cast<size_t>(std::max(Width, 0)) * 3;
}

void StoredRow(TCVBitmap& Picture, int32_t Y, bool OneBit, uint8_t* Out)
{
    const int32_t width = Picture.GetWidth();
    if (OneBit)
        std::copy_n(Picture.GetScanLine(Y), StoredRowBytes(width, true), Out);
    else
        _CopyBGR_RGB(reinterpret_cast<TRGB*>(Out), reinterpret_cast<const TRGB*>(Picture.GetScanLine(Y)), width);
}

std::vector<uint8_t> StoredRows(TCVBitmap& Picture, bool OneBit, const std::function<void(int32_t)>& AfterRow)
{
    const size_t rowBytes = StoredRowBytes(Picture.GetWidth(), OneBit);
    // Allocated once at full size, so each row is written straight to its place. A negative height
    // is taken as 0 before the cast, which would otherwise turn it into a huge size.
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(std::max(Picture.GetHeight(), 0)));
    for (int32_t y = 0; y < Picture.GetHeight(); ++y) {
        StoredRow(Picture, y, OneBit, rows.data() + rowBytes * static_cast<size_t>(y));
        if (AfterRow)
            AfterRow(y);
    }
    return rows;
}

std::vector<uint8_t> FaxCodedRows(TCVBitmap& Picture, bool Group4, std::atomic<bool>& Abort)
{
    const auto encode = Group4 ? CCITTHuffmanPutLineG4 : CCITTHuffmanPutLineG32D;
    const int32_t width = Picture.GetWidth();
    TMemoryStream coded;
    // One state serves all rows and the finishing call: two-dimensional coding describes a row by
    // its differences from the row before, so the rows must go through in order.
    TCCITTEncoderState state;
    for (int32_t y = 0; y < Picture.GetHeight(); ++y)
        encode(Picture.GetScanLine(y), width, &coded, state, Abort, 1);
    // The null row marks the finishing call. It has to come before the bytes are collected.
    encode(nullptr, width, &coded, state, Abort, 1);
    return StreamData(coded);
}

std::vector<uint8_t> JpegFile(TCVBitmap& Picture, TIOParamsVals& Params, TProgressRec& Progress)
{
    TMemoryStream file;
    WriteJPegStream(&file, Picture, Params, Progress);
    return StreamData(file);
}

int32_t JpegComponents(const std::vector<uint8_t>& File)
{
    // Markers after the start of image: each FF xx and a 16-bit length, up to the first frame header (C0..CF
    // except the Huffman, arithmetic-conditioning and JPEG-extension markers C4, C8, CC).
    size_t at = 2;
    while (at + 4 <= File.size()) {
        if (File[at] != 0xFF)
            return 0;
        const uint8_t marker = File[at + 1];
        // Extra FF bytes may precede a marker. Moving one byte on lets the second FF serve as the
        // prefix of what follows.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const size_t length = (static_cast<size_t>(File[at + 2]) << 8) | File[at + 3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // From the FF, the marker, length, precision, height and width take 9 bytes, so the
        // component count is at offset 9. A length of 8 is the least that covers it.
        if (frame)
            return at + 9 < File.size() && length >= 8 ? File[at + 9] : 0;
        // End of image or start of scan: beyond either there is no marker segment to step over.
        if (marker == 0xD9 || marker == 0xDA)
            return 0;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // leads to 20.
        at += 2 + length;
    }
    return 0;
}

} // namespace qm::pdf
