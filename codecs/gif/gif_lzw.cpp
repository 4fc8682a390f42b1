// The GIF LZW decoder and encoder, the frame row order and the installation of the codec hooks.
#include "codecs/gif/gif_lzw.h"

#include "codecs/gif/gif_blocks.h"
#include "codecs/gif/gif_code_packer.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace qm {

namespace {

// Pass 0 takes every eighth row from 0, pass 1 every eighth from 4, pass 2 every fourth from 2,
// pass 3 every second from 1. For height 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
constexpr std::array<int32_t, 4> kPassStart{0, 4, 2, 1};
constexpr std::array<int32_t, 4> kPassStep{8, 8, 4, 2};

} // namespace

TGIFRowOrder::TGIFRowOrder(int32_t Height, bool Interlaced) : FHeight(Height), FInterlaced(Interlaced) {}

void TGIFRowOrder::Next()
{
    if (Done())
        return;
    if (!FInterlaced) {
        ++FRow;
        return;
    }
    FRow += kPassStep[static_cast<size_t>(FPass)];
    // A loop, because a low frame can lack whole passes: at height 3, row 0 steps to 8, pass 1
    // would start at 4, and pass 2 gives row 2. In the last pass the row stays past the height.
    while (FRow >= FHeight && FPass < 3) {
        ++FPass;
        FRow = kPassStart[static_cast<size_t>(FPass)];
    }
}

int32_t WriteGIFCodeSize(TStream& Stream, int32_t BitsPerPixel)
{
    // A two-colour frame still gets code size 2, since GIFLZWDecompress refuses anything below 2.
    const int32_t codeSize = std::clamp(BitsPerPixel, 2, 8);
    const auto codeSizeByte = static_cast<uint8_t>(codeSize);
    Stream.Write(&codeSizeByte, 1);
    return codeSize;
}

} // namespace qm

namespace {

constexpr int32_t kMaxCodes = 4096;
constexpr int32_t kMaxCodeWidth = 12;

// Codes of the frame's data, least significant bit first.
class TCodeReader
{
public:
    explicit TCodeReader(const std::vector<uint8_t>& Data) : FData(Data) {}

    // The next code of Width bits, or -1 when the data holds fewer bits.
    int32_t Read(int32_t Width)
    {
        // Checked before any bit is taken, so a cut-off code is never returned half read.
        if (FBitPos + Width > static_cast<int64_t>(FData.size()) * 8)
            return -1;
        int32_t code = 0;
        for (int32_t got = 0; got < Width;) {
            const auto byte = static_cast<size_t>(FBitPos >> 3);
            const int32_t shift = static_cast<int32_t>(FBitPos & 7);
            const int32_t take = std::min(8 - shift, Width - got);
            // The low bits of a code come first. A 9-bit code starting at bit 6 takes 2 bits from
            // this byte, then 7 from the next, placed at bits 2 to 8.
            code |= ((FData[byte] >> shift) & ((1 << take) - 1)) << got;
            got += take;
            FBitPos += take;
        }
        return code;
    }

    // Whole bytes are left behind the bits read so far.
    bool DataRemains() const { return (FBitPos + 7) / 8 < static_cast<int64_t>(FData.size()); }

private:
    // Held by reference: the vector must outlive the reader.
    const std::vector<uint8_t>& FData;
    int64_t FBitPos = 0;
};

// Where decoded indices go: the frame's rows in data order, nothing past the last row.
class TIndexSink
{
public:
    // With no width or no output the row order gets height 0, so Put drops every index and FOutput
    // is never touched.
    TIndexSink(uint8_t* Output, int32_t Width, int32_t Height, bool Interlaced)
        : FOutput(Output), FWidth(Width), FRows(Width > 0 && Output != nullptr ? Height : 0, Interlaced)
    {
    }

    void Put(uint8_t Index)
    {
        if (FRows.Done())
            return;
        FOutput[static_cast<int64_t>(FRows.Row()) * FWidth + FColumn] = Index;
        if (++FColumn == FWidth) {
            FColumn = 0;
            FRows.Next();
        }
    }

private:
    uint8_t* FOutput;
    int32_t FWidth;
    qm::TGIFRowOrder FRows;
    int32_t FColumn = 0;
};

// The data sub-blocks from the stream's position up to the zero length or the end of the stream.
std::vector<uint8_t> ReadSubBlocks(TStream& Stream)
{
    std::vector<uint8_t> data;
    qm::gif::TSubBlock block;
    for (;;) {
        const qm::gif::TSubBlockRead r = qm::gif::ReadSubBlock(Stream, block);
        // Only the bytes that arrived are appended, so a block cut off by the end of the stream
        // still adds its part.
        data.insert(data.end(), block.begin(), block.begin() + r.Got);
        if (r.Length == 0 || r.EndOfStream)
            break;
    }
    return data;
}

// The string table. Every entry's prefix is a smaller code, so walking a chain always ends at a root.
class TStringTable
{
public:
    explicit TStringTable(int32_t Clear) : FClear(Clear) {}

    uint8_t First(int32_t Code) const
    {
        return Code < FClear ? static_cast<uint8_t>(Code) : FFirst[static_cast<size_t>(Code)];
    }

    // Prefix must be a root or an entry already added, as its first index is copied here. That
    // copy spares First a walk down the chain.
    void Add(int32_t Code, int32_t Prefix, uint8_t Suffix)
    {
        FPrefix[static_cast<size_t>(Code)] = static_cast<uint16_t>(Prefix);
        FSuffix[static_cast<size_t>(Code)] = Suffix;
        FFirst[static_cast<size_t>(Code)] = First(Prefix);
    }

    // The chain gives a string last index first, so the suffixes are stacked and put out in
    // reverse. With clear code 4 and entry 6 made of prefix 1 and suffix 2, 2 is stacked, 1 is
    // put, then 2.
    void Emit(int32_t Code, TIndexSink& Sink)
    {
        size_t depth = 0;
        while (Code >= FClear) {
            FStack[depth++] = FSuffix[static_cast<size_t>(Code)];
            Code = FPrefix[static_cast<size_t>(Code)];
        }
        Sink.Put(static_cast<uint8_t>(Code));
        while (depth > 0)
            Sink.Put(FStack[--depth]);
    }

private:
    int32_t FClear;
    std::array<uint16_t, kMaxCodes> FPrefix{};
    std::array<uint8_t, kMaxCodes> FSuffix{};
    std::array<uint8_t, kMaxCodes> FFirst{};
    std::array<uint8_t, kMaxCodes> FStack{};
};

struct TDecodeResult
{
    // Set when an end code directly follows a clear and whole bytes are still unread;
    // GIFLZWDecompress then returns the stream to the code size byte.
    bool PutBack = false;
};

// Decodes the codes of one frame; see GIFLZWDecompress.
TDecodeResult DecodeCodes(const std::vector<uint8_t>& Data, int32_t CodeSize, TIndexSink& Sink)
{
    // Code size 2 gives clear 4, end 5, first free code 6, and 3-bit codes until the limit of 8.
    const int32_t clear = 1 << CodeSize;
    const int32_t end = clear + 1;
    const int32_t firstFree = clear + 2;
    int32_t width = CodeSize + 1;
    int32_t nextFree = firstFree;
    int32_t limit = 1 << width;
    // -1 means no previous code: data that does not open with a clear code adds no entry for its
    // first code.
    int32_t prev = -1;
    bool full = false;
    auto table = std::make_unique<TStringTable>(clear);
    TCodeReader reader(Data);
    TDecodeResult result;

    for (;;) {
        int32_t code = reader.Read(width);
        if (code < 0 || code == end)
            break;
        if (code == clear) {
            width = CodeSize + 1;
            nextFree = firstFree;
            limit = 1 << width;
            full = false;
            do
                code = reader.Read(width);
            while (code == clear);
            if (code < 0)
                break;
            if (code == end) {
                result.PutBack = reader.DataRemains();
                break;
            }
            // A non-root code right after a clear has no string: it stands for index 0, and so does the
            // previous code, so that later entries chain to a real string.
            const int32_t index = code < clear ? code : 0;
            Sink.Put(static_cast<uint8_t>(index));
            prev = index;
            // The first code after a clear has nothing before it to extend, so no entry is added.
            continue;
        }
        // A full table only takes a clear code.
        if (full)
            break;
        uint8_t first = 0;
        if (code < nextFree) {
            first = table->First(code);
            table->Emit(code, Sink);
        } else if (code == nextFree && prev >= 0) {
            // The code names the entry about to be made, which is the previous string plus its own
            // first index. Indices 1 1 1 at code size 2 arrive as 4, 1, 6, 5: 6 is not in the
            // table yet and yields 1 1.
            first = table->First(prev);
            table->Emit(prev, Sink);
            Sink.Put(first);
        } else {
            break;
        }
        if (prev >= 0) {
            table->Add(nextFree, prev, first);
            // The width grows once the last code of the current width is taken: at code size 2,
            // adding entry 7 makes nextFree 8 and the next code is read with 4 bits. This must
            // stay in step with TLZWEncoder::Output.
            if (++nextFree >= limit) {
                if (width < kMaxCodeWidth) {
                    ++width;
                    limit <<= 1;
                } else {
                    full = true;
                }
            }
        }
        prev = code;
    }
    return result;
}

// LZW encoder state: the hash of (index, prefix) pairs and the code width rules.
class TLZWEncoder
{
public:
    TLZWEncoder(TStream* Stream, int32_t CodeSize)
        : FPacker(Stream, 254), FInitWidth(CodeSize + 1), FClear(1 << CodeSize), FNextFree(FClear + 2)
    {
        FWidth = FInitWidth;
        FMaxCode = (1 << FWidth) - 1;
        FKeys.fill(-1);
    }

    // The first index is only held as the prefix; it goes out with a later Add or with Finish.
    void Start(uint8_t First)
    {
        FPrefix = First;
        Output(FClear);
    }

    // Extends the current string while the table knows it; otherwise writes the string's code,
    // records the longer string and starts again from Index.
    void Add(uint8_t Index)
    {
        // A prefix is below 4096, so the 12-bit shift keeps each pair's key distinct: index 3
        // after prefix 5 gives key 12293 and slot 48 xor 5, which is 53.
        const int32_t key = (static_cast<int32_t>(Index) << 12) + FPrefix;
        int32_t slot = (static_cast<int32_t>(Index) << 4) ^ FPrefix;
        if (FKeys[static_cast<size_t>(slot)] >= 0) {
            // Slot 0 needs its own step, as kHashSize would lead back to slot 0 forever. Since
            // 5003 is prime and there are fewer than 4096 entries, probing always reaches a free
            // slot.
            const int32_t step = slot == 0 ? 1 : kHashSize - slot;
            while (FKeys[static_cast<size_t>(slot)] >= 0) {
                if (FKeys[static_cast<size_t>(slot)] == key) {
                    FPrefix = FCodes[static_cast<size_t>(slot)];
                    return;
                }
                slot -= step;
                if (slot < 0)
                    slot += kHashSize;
            }
        }
        // Written before the new entry is counted, because the decoder makes each entry one code
        // later; the widths would drift apart otherwise.
        Output(FPrefix);
        FPrefix = Index;
        if (FNextFree < kMaxCodes) {
            FCodes[static_cast<size_t>(slot)] = FNextFree++;
            FKeys[static_cast<size_t>(slot)] = key;
        } else {
            FKeys.fill(-1);
            FNextFree = FClear + 2;
            // Set before the clear is written, so the clear itself still has the old width and
            // only the codes after it the initial one. FPrefix already holds Index, a root that
            // stays valid.
            FClearSent = true;
            Output(FClear);
        }
    }

    void Finish(bool HasPixels)
    {
        if (HasPixels)
            Output(FPrefix);
        Output(FClear + 1);
        FPacker.Finish();
    }

private:
    static constexpr int32_t kHashSize = 5003;

    void Output(int32_t Code)
    {
        FPacker.Put(static_cast<uint32_t>(Code), FWidth);
        if (FClearSent) {
            FWidth = FInitWidth;
            FMaxCode = (1 << FWidth) - 1;
            FClearSent = false;
        } else if (FNextFree > FMaxCode) {
            ++FWidth;
            // At 12 bits the maximum is 4096 rather than 4095, so a full table does not push the
            // width to 13 before the clear goes out.
            FMaxCode = FWidth == kMaxCodeWidth ? kMaxCodes : (1 << FWidth) - 1;
        }
    }

    qm::TGIFCodePacker FPacker;
    int32_t FInitWidth;
    // Must stay declared before FNextFree, whose initialiser reads it.
    int32_t FClear;
    int32_t FNextFree;
    int32_t FWidth = 0;
    int32_t FMaxCode = 0;
    int32_t FPrefix = 0;
    bool FClearSent = false;
    // -1 marks a free slot; FCodes counts only where the key is not negative.
    std::array<int32_t, kHashSize> FKeys{};
    std::array<int32_t, kHashSize> FCodes{};
};

} // namespace

void GIFLZWDecompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Output)
{
    if (Stream == nullptr)
        return;
    const int64_t start = Stream->GetPosition();
    uint8_t codeSize = 0;
    if (Stream->Read(&codeSize, 1) != 1 || codeSize < 2 || codeSize > 9) {
        Stream->SetPosition(start);
        return;
    }
    // All sub-blocks are read before decoding, so the stream position does not depend on where the
    // codes stop.
    const std::vector<uint8_t> data = ReadSubBlocks(*Stream);
    if (data.empty())
        return;
    TIndexSink sink(Output, Width, Height, Interlaced);
    if (DecodeCodes(data, codeSize, sink).PutBack)
        Stream->SetPosition(start);
}

void GIFLZWCompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, const uint8_t* Input,
                    int32_t BitsPerPixel)
{
    if (Stream == nullptr)
        return;
    const int32_t codeSize = qm::WriteGIFCodeSize(*Stream, BitsPerPixel);
    auto encoder = std::make_unique<TLZWEncoder>(Stream, codeSize);
    const bool hasPixels = Width > 0 && Height > 0 && Input != nullptr;
    bool started = false;
    qm::ForEachStoredIndex(Input, Width, Height, Interlaced, codeSize, [&](uint8_t Index) {
        if (started) {
            encoder->Add(Index);
        } else {
            encoder->Start(Index);
            started = true;
        }
    });
    // Without pixels the data is just a clear and an end code; the 0 is never written, as Finish
    // gets false.
    if (!started)
        encoder->Start(0);
    encoder->Finish(hasPixels);
}

// Gives WriteImageData its fallback encoder: with that hook nil and no GIF_LZWCompFunc in the
// parameters, it returns false.
void CVInstallGIFLZW()
{
    DefGIF_LZWDECOMPFUNC = &GIFLZWDecompress;
    DefGIF_LZWCOMPFUNC = &GIFLZWCompress;
}
