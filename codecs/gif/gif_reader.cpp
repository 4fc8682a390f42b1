// The GIF reader: the header, the block walk that counts frames and collects comments, and the wanted frame's
// pixels, palette and transparency mask.
#include "codecs/gif/gif.h"

#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/gif/gif_blocks.h"
#include "codecs/gif/gif_format.h"
#include "core/base/progress.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace qm::gif_reader {

using namespace qm::gif;

namespace {

// What one byte of LZW data can stand for in allocated bytes: a code takes at least 3 bits and stands for at
// most 4096 pixels, each of at most 3 bytes in the picture.
constexpr int64_t kLZWDataExpansion = 4096 * 8 / 3 * 3;

// Frames wider or taller than this that are not two-level need some data left behind them.
constexpr int32_t kLargeFrame = 65000;
constexpr int64_t kLargeFrameTail = 2000;

struct TControl
{
    uint8_t Packed = 0;
    uint16_t Delay = 0;
    uint8_t TransparentIndex = 0;
};

struct TDescriptor
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t Packed = 0;
};

// The disposal value of a control byte; values the format leaves undefined (4 to 7) read as "none".
TCVGIFAction DisposalOf(uint8_t Packed)
{
    const int32_t value = (Packed >> kDisposalShift) & kDisposalMask;
    return value <= ioGIF_RestorePrev ? static_cast<TCVGIFAction>(value) : ioGIF_None;
}

std::vector<TRGB> ReadColourTable(const std::vector<uint8_t>& Bytes)
{
    std::vector<TRGB> table(Bytes.size() / 3);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = EntryToRGB(&Bytes[i * 3]);
    return table;
}

// A frame that names no colour table at all is shown through a grey ramp of 256 levels.
std::vector<TRGB> GreyRamp()
{
    std::vector<TRGB> table(256);
    for (size_t i = 0; i < table.size(); ++i) {
        const auto v = static_cast<uint8_t>(i);
        table[i] = TRGB{v, v, v};
    }
    return table;
}

bool IsBlackWhite(const std::vector<TRGB>& Palette)
{
    auto equal = [](const TRGB& c, uint8_t v) { return c.r == v && c.g == v && c.b == v; };
    return Palette.size() == 2 && equal(Palette[0], 0) && equal(Palette[1], 255);
}

class TGIFReader
{
public:
    TGIFReader(TStream& Stream, TCVBitmap& Bitmap, int32_t& FrameCount, TIOParamsVals& Params, TProgressRec& Progress,
               bool Preview, std::unique_ptr<TCVMask>& AlphaMask, bool NoTransparency, TGIFWalk* Walk)
        : FStream(Stream), FBitmap(Bitmap), FFrameCount(FrameCount), FParams(Params), FProgress(Progress),
          FPreview(Preview), FAlphaMask(AlphaMask), FNoTransparency(NoTransparency), FWalk(Walk),
          FStart(Stream.GetPosition())
    {
    }

    void Run()
    {
        FFrameCount = 0;
        // Every read walks the whole file and takes every comment on the way: the list holds the file's comments,
        // so that frames read one after another with the same parameters do not pile them up.
        FParams.GIF_Comments.Clear();
        FProgress.PercentFactor = 1.0;
        if (qm::ReportProgress(FProgress, 0))
            return;
        if (!ReadHeader())
            return;
        if (FWalk != nullptr && FWalk->Complete)
            ReadFromWalk();
        else
            WalkWhole();
        FParams.SetImageCount(FFrameCount);
        if (!qm::IsAborted(FProgress))
            qm::ReportProgress(FProgress, 100);
    }

private:
    // Every block, recording where each frame's blocks begin when a walk is to be kept.
    void WalkWhole()
    {
        TGIFWalk found;
        FFound = FWalk != nullptr ? &found : nullptr;
        RecordFrameStart();
        const TWalkEnd end = WalkBlocks();
        if (FFound == nullptr || end == TWalkEnd::Stopped)
            return;
        // The last start recorded is that of no frame: the blocks after the last one.
        found.FrameStarts.resize(static_cast<size_t>(FFrameCount));
        found.EndedAtTrailer = end == TWalkEnd::Trailer;
        for (int32_t i = 0; i < FParams.GIF_Comments.GetCount(); ++i)
            found.Comments.push_back(FParams.GIF_Comments.GetStrings(i));
        found.Complete = true;
        *FWalk = std::move(found);
    }

    // The wanted frame's blocks alone, and what the walk found of the rest.
    void ReadFromWalk()
    {
        const int32_t frames = static_cast<int32_t>(FWalk->FrameStarts.size());
        const int32_t wanted = FParams.GIF_ImageIndex;
        if (wanted >= 0 && wanted < frames) {
            FStream.SetPosition(FStart + FWalk->FrameStarts[static_cast<size_t>(wanted)]);
            FFrameCount = wanted;
            FStopAfterWanted = true;
            WalkBlocks();
        } else if (!FWalk->EndedAtTrailer) {
            qm::SetAborted(FProgress); // as the walk that ended without its trailer, before the wanted frame
        }
        FFrameCount = frames;
        FParams.GIF_Comments.Clear();
        for (const std::string& line : FWalk->Comments)
            FParams.GIF_Comments.Add(line);
    }

    void RecordFrameStart()
    {
        if (FFound != nullptr)
            FFound->FrameStarts.push_back(FStream.GetPosition() - FStart);
    }

    bool ReadHeader()
    {
        std::array<uint8_t, kHeaderSize> header{};
        if (!qm::ReadExact(&FStream, header.data(), kHeaderSize, FProgress))
            return false;
        if (!std::equal(kSignature.begin(), kSignature.end(), header.begin())) {
            qm::SetAborted(FProgress);
            return false;
        }
        FParams.GIF_Version.assign(header.begin(), header.begin() + 6);
        FParams.GIF_WinWidth = GetWord(header, kScreenWidthOffset);
        FParams.GIF_WinHeight = GetWord(header, kScreenHeightOffset);
        FParams.GIF_Ratio = header[kAspectOffset];
        FParams.SetDpiX(gDefaultDPIX);
        FParams.SetDpiY(gDefaultDPIY);
        FParams.SamplesPerPixel = 1;
        FScreenPacked = header[kScreenPackedOffset];
        if ((FScreenPacked & kHasColourTable) != 0) {
            if (!ReadTable(FScreenPacked, FGlobalTable))
                return false;
            const uint8_t background = header[kBackgroundOffset];
            FParams.GIF_Background = background < FGlobalTable.size() ? FGlobalTable[background] : TRGB{0, 0, 0};
            FHasGlobalTable = true;
        }
        return true;
    }

    bool ReadTable(uint8_t Packed, std::vector<TRGB>& Table)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(TableEntries(Packed)) * 3);
        if (!qm::ReadExact(&FStream, bytes.data(), static_cast<int64_t>(bytes.size()), FProgress))
            return false;
        Table = ReadColourTable(bytes);
        return true;
    }

    enum class TWalkEnd : uint8_t
    {
        Trailer,
        EndOfData, // the stream's end or damage
        Stopped,   // the abort flag, the wanted frame's failure, or its read from a walk kept
    };

    // Blocks up to the trailer, the end of the stream or the abort flag. A stream that ends before the wanted
    // frame (nothing after the header and its table, or a file cut on the way) is a failure; asking for a frame
    // past the trailer is not.
    TWalkEnd WalkBlocks()
    {
        while (!qm::IsAborted(FProgress)) {
            uint8_t introducer = 0;
            if (FStream.Read(&introducer, 1) != 1) {
                if (!FWantedReached)
                    qm::SetAborted(FProgress);
                return TWalkEnd::EndOfData;
            }
            if (introducer == kTrailer)
                return TWalkEnd::Trailer;
            if (introducer == kExtension) {
                ReadExtension();
            } else if (introducer == kImage) {
                const bool wanted = FFrameCount == FParams.GIF_ImageIndex;
                if (!ReadImage()) {
                    if (!FWantedReached)
                        qm::SetAborted(FProgress);
                    return wanted ? TWalkEnd::Stopped : TWalkEnd::EndOfData;
                }
                if (wanted && FStopAfterWanted)
                    return TWalkEnd::Stopped;
                RecordFrameStart();
            }
        }
        return TWalkEnd::Stopped;
    }

    void ReadExtension()
    {
        uint8_t label = 0;
        if (FStream.Read(&label, 1) != 1)
            return;
        TSubBlock block;
        if (label == kGraphicControl && FFrameCount == FParams.GIF_ImageIndex) {
            const TSubBlockRead r = ReadSubBlock(FStream, block);
            if (r.Got >= kGraphicControlSize) {
                FControl.Packed = block[0];
                FControl.Delay = GetWord(block, 1);
                FControl.TransparentIndex = block[3];
            }
            if (r.Length == 0 || r.EndOfStream)
                return;
        } else if (label == kComment) {
            for (;;) {
                const TSubBlockRead r = ReadSubBlock(FStream, block);
                const auto text = std::find(block.begin(), block.begin() + r.Got, uint8_t{0});
                if (text != block.begin())
                    FParams.GIF_Comments.Add(std::string(block.begin(), text));
                if (r.Length == 0 || r.EndOfStream)
                    return;
            }
        }
        SkipSubBlocks(FStream);
    }

    // False ends the block walk.
    bool ReadImage()
    {
        const bool wanted = FFrameCount == FParams.GIF_ImageIndex;
        TProgressRec quiet;
        TProgressRec& progress = wanted ? FProgress : quiet; // only the wanted frame's damage is a failure
        std::array<uint8_t, kDescriptorSize> bytes{};
        if (!qm::ReadExact(&FStream, bytes.data(), kDescriptorSize, progress))
            return false;
        TDescriptor d{GetWord(bytes, 0), GetWord(bytes, 2), GetWord(bytes, 4), GetWord(bytes, 6), bytes[8]};
        std::vector<TRGB> localTable;
        if ((d.Packed & kHasColourTable) != 0) {
            std::vector<uint8_t> table(static_cast<size_t>(TableEntries(d.Packed)) * 3);
            if (!qm::ReadExact(&FStream, table.data(), static_cast<int64_t>(table.size()), progress))
                return false;
            localTable = ReadColourTable(table);
        }
        if (!wanted) {
            ++FFrameCount;
            return SkipImageData();
        }
        FWantedReached = true;
        const bool goOn = ReadWantedFrame(d, localTable);
        ++FFrameCount;
        return goOn;
    }

    bool SkipImageData()
    {
        uint8_t codeSize = 0;
        return FStream.Read(&codeSize, 1) == 1 && SkipSubBlocks(FStream);
    }

    bool ReadWantedFrame(const TDescriptor& d, std::vector<TRGB>& LocalTable)
    {
        if (qm::ReportProgress(FProgress, 30))
            return false;
        int32_t bits = 8;
        std::vector<TRGB> palette;
        if ((d.Packed & kHasColourTable) != 0) {
            palette = std::move(LocalTable);
            bits = (d.Packed & kTableSizeMask) + 1;
        } else if (FHasGlobalTable) {
            palette = FGlobalTable;
            bits = (FScreenPacked & kTableSizeMask) + 1;
        } else {
            palette = GreyRamp();
        }
        TakeFrameParams(d, palette);

        std::unique_ptr<uint8_t[]> indices;
        bool cut = false;
        if (FPreview) {
            SkipImageData();
        } else {
            if (!DecodeIndices(d, indices, cut))
                return false;
            if (qm::ReportProgress(FProgress, 70))
                return false;
        }
        FParams.BitsPerSample = bits;
        FParams.ColorMap = palette;
        if (FPreview)
            return true;
        if (!BuildBitmap(d, indices.get()))
            return false;
        // Data cut off before their terminator: the rows decoded stay, and the caller learns that the picture is
        // incomplete.
        if (cut) {
            qm::SetAborted(FProgress);
            return false;
        }
        return true;
    }

    void TakeFrameParams(const TDescriptor& d, const std::vector<TRGB>& Palette)
    {
        const uint8_t t = FControl.TransparentIndex;
        FParams.GIF_TranspColor = t < Palette.size() ? Palette[t] : TRGB{0, 0, 0};
        FParams.GIF_XPos = d.Left;
        FParams.GIF_YPos = d.Top;
        FParams.Width = d.Width;
        FParams.Height = d.Height;
        FParams.OriginalWidth = d.Width;
        FParams.OriginalHeight = d.Height;
        FParams.GIF_DelayTime = FControl.Delay;
        FParams.GIF_Transparent = (FControl.Packed & kTransparentFlag) != 0;
        FParams.GIF_Interlaced = (d.Packed & kInterlaced) != 0;
        FParams.GIF_Disposal = DisposalOf(FControl.Packed);
    }

    // False ends the block walk: a failed allocation without the abort flag, anything else with it. Cut: the
    // stream ended inside the frame's data sub-blocks.
    bool DecodeIndices(const TDescriptor& d, std::unique_ptr<uint8_t[]>& Indices, bool& Cut)
    {
        // The index buffer and the picture (at most 3 bytes a pixel) must be what the data left can describe.
        const qm::TCodecAllocation allocation{d.Width, d.Height, 24, qm::StreamBytesLeft(&FStream), kLZWDataExpansion};
        if (!qm::CheckCodecAllocation(FProgress, allocation))
            return false;
        const int64_t pixels = static_cast<int64_t>(d.Width) * d.Height;
        // Pixels the data does not reach read as index 0.
        Indices.reset(new (std::nothrow) uint8_t[static_cast<size_t>(pixels)]());
        if (!Indices)
            return false;
        const TGIFLZWDecompFunc decoder =
            FParams.GIF_LZWDecompFunc != nullptr ? FParams.GIF_LZWDecompFunc : DefGIF_LZWDECOMPFUNC;
        const int64_t before = FStream.GetPosition();
        if (decoder != nullptr)
            decoder(&FStream, d.Height, d.Width, (d.Packed & kInterlaced) != 0, Indices.get());
        if (decoder == nullptr || FStream.GetPosition() == before) {
            qm::SetAborted(FProgress);
            return false;
        }
        // The decoder is a replaceable hook that reports nothing: the sub-block chain tells whether it was whole.
        const int64_t after = FStream.GetPosition();
        FStream.SetPosition(before + 1); // past the code size byte
        Cut = !qm::gif::SkipSubBlocks(FStream);
        FStream.SetPosition(after);
        return true;
    }

    bool BuildBitmap(const TDescriptor& d, const uint8_t* Indices)
    {
        const std::vector<TRGB>& palette = FParams.ColorMap;
        const bool twoLevel = FParams.BitsPerSample == 1 && IsBlackWhite(palette);
        if (!twoLevel && (d.Width > kLargeFrame || d.Height > kLargeFrame) &&
            qm::StreamBytesLeft(&FStream) < kLargeFrameTail) {
            qm::SetAborted(FProgress);
            return false;
        }
        const TCVPixelFormat format = twoLevel ? cv1g : FParams.IsNativePixelFormat ? cv8p : cv24RGB;
        if (!FBitmap.Allocate(d.Width, d.Height, format)) {
            qm::SetAborted(FProgress);
            return false;
        }
        if (format == cv8p)
            for (size_t i = 0; i < palette.size(); ++i)
                FBitmap.SetPalette(static_cast<int32_t>(i), palette[i]);
        // An index past the colour table shows entry 0.
        const auto colours = static_cast<uint32_t>(palette.size());
        for (int32_t y = 0; y < d.Height; ++y) {
            const uint8_t* src = Indices + static_cast<int64_t>(y) * d.Width;
            uint8_t* row = FBitmap.GetScanLine(y);
            if (format == cv1g) {
                std::fill(row, row + (d.Width + 7) / 8, uint8_t{0});
                for (int32_t x = 0; x < d.Width; ++x)
                    if (src[x] == 1)
                        row[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
            } else if (format == cv8p) {
                for (int32_t x = 0; x < d.Width; ++x)
                    row[x] = src[x] < colours ? src[x] : 0;
            } else {
                auto* rgb = reinterpret_cast<TRGB*>(row);
                for (int32_t x = 0; x < d.Width; ++x)
                    rgb[x] = palette[src[x] < colours ? src[x] : 0];
            }
        }
        if (FParams.GIF_Transparent && !FNoTransparency)
            return BuildMask(d, Indices);
        return true;
    }

    bool BuildMask(const TDescriptor& d, const uint8_t* Indices)
    {
        if (qm::StartOpaqueMask(FAlphaMask, d.Width, d.Height, FProgress) == nullptr)
            return false;
        const uint8_t transparent = FControl.TransparentIndex;
        for (int32_t y = 0; y < d.Height; ++y) {
            const uint8_t* src = Indices + static_cast<int64_t>(y) * d.Width;
            uint8_t* row = FAlphaMask->GetScanLine(y);
            for (int32_t x = 0; x < d.Width; ++x)
                if (src[x] == transparent)
                    row[x] = 0;
        }
        FAlphaMask->SyncFull();
        if (FAlphaMask->Full)
            FAlphaMask.reset();
        else
            FAlphaMask->SyncRect();
        return true;
    }

    TStream& FStream;
    TCVBitmap& FBitmap;
    int32_t& FFrameCount;
    TIOParamsVals& FParams;
    TProgressRec& FProgress;
    bool FPreview;
    std::unique_ptr<TCVMask>& FAlphaMask;
    bool FNoTransparency;
    uint8_t FScreenPacked = 0;
    bool FHasGlobalTable = false;
    bool FWantedReached = false; // the wanted frame's descriptor was read
    std::vector<TRGB> FGlobalTable;
    TControl FControl;
    TGIFWalk* FWalk;
    int64_t FStart;
    TGIFWalk* FFound = nullptr;    // the walk being recorded
    bool FStopAfterWanted = false; // the rest of the file is known from a walk kept
};

} // namespace
} // namespace qm::gif_reader

void ReadGIFStream(TStream* Stream, TCVBitmap& Bitmap, int32_t& FrameCount, TIOParamsVals& Params,
                   TProgressRec& Progress, bool Preview, std::unique_ptr<TCVMask>& AlphaMask, bool NoTransparency,
                   qm::gif::TGIFWalk* Walk)
{
    FrameCount = 0;
    if (Stream == nullptr) {
        qm::SetAborted(Progress);
        return;
    }
    qm::gif_reader::TGIFReader(*Stream, Bitmap, FrameCount, Params, Progress, Preview, AlphaMask, NoTransparency, Walk)
        .Run();
}
