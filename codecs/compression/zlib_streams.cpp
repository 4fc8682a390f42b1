// The deflate streams, the one-call compression routines and their zlib result checks.
#include "codecs/compression/zlib_streams.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr const char* kInvalidOperation = "Invalid ZStream operation!";
constexpr const char* kCutShort = "Compressed data cut short";
// Buffers of the stream-to-stream routines and the step of the skipping reads.
constexpr uInt kStreamChunk = 32768;
constexpr int32_t kSkipChunk = 8192;
constexpr int64_t kMaxBlock = std::numeric_limits<int32_t>::max();

int CompressCheck(int code)
{
    if (code < 0)
        throw EZCompressionError(zError(code));
    return code;
}

// A stream that asks for a preset dictionary cannot be inflated here (none is ever given), and asking again
// would only repeat the request: it counts as damaged data.
int DecompressCheck(int code)
{
    if (code == Z_NEED_DICT)
        code = Z_DATA_ERROR;
    if (code < 0)
        throw EZDecompressionError(zError(code));
    return code;
}

// Inside the no-flush loops a call that had neither input nor pending output to work on answers "buffer
// error"; that only means the step is done, not that the data is bad.
int IdleIsDone(int code)
{
    return code == Z_BUF_ERROR ? Z_OK : code;
}

int ZLevel(TZCompressionLevel Level)
{
    switch (Level) {
    case zcNone:
        return Z_NO_COMPRESSION;
    case zcFastest:
        return Z_BEST_SPEED;
    case zcMax:
        return Z_BEST_COMPRESSION;
    default:
        return Z_DEFAULT_COMPRESSION;
    }
}

template <typename E>
[[noreturn]] void RaiseOutOfMemory()
{
    throw E(zError(Z_MEM_ERROR));
}

// The growing output block of ZCompress and ZDecompress; freed unless handed over.
template <typename E>
class TGrowBlock
{
public:
    explicit TGrowBlock(int64_t Size) { Resize(Size); }

    uint8_t* Data() const { return FBlock.get(); }
    int64_t Size() const { return FSize; }

    void Resize(int64_t Size)
    {
        if (Size > kMaxBlock)
            RaiseOutOfMemory<E>();
        // One byte at least, so that an empty block is still a block.
        void* grown = std::realloc(FBlock.get(), static_cast<size_t>(std::max<int64_t>(Size, 1)));
        if (grown == nullptr)
            RaiseOutOfMemory<E>();
        static_cast<void>(FBlock.release());
        FBlock.reset(static_cast<uint8_t*>(grown));
        FSize = Size;
    }

    // Trims the block to Used bytes and hands it over; an empty result is no block.
    void HandOver(int64_t Used, TZBlock& OutBuf, int32_t& OutBytes)
    {
        if (Used == 0)
            FBlock.reset();
        else if (Used < FSize)
            Resize(Used);
        OutBuf = std::move(FBlock);
        OutBytes = static_cast<int32_t>(Used);
    }

private:
    TZBlock FBlock;
    int64_t FSize = 0;
};

// Ends a deflate or inflate on every way out of a scope.
template <int (*End)(z_streamp)>
struct TZEnd
{
    z_stream& Rec;
    ~TZEnd() { End(&Rec); }
};

// zlib takes its input through a pointer to non-const bytes (unless built with ZLIB_CONST) and never writes
// through it.
Bytef* InputBytes(const void* p)
{
    return const_cast<Bytef*>(static_cast<const Bytef*>(p));
}

void PointOutput(z_stream& z, uint8_t* Block, int64_t Used, int64_t Size)
{
    z.next_out = Block + Used;
    z.avail_out = static_cast<uInt>(Size - Used);
}

} // namespace

// ------------------------------------------------------------------------------------------------ base stream

TCustomZStream::TCustomZStream(TStream* Strm) : FStrm(Strm), FStrmPos(Strm->GetPosition()) {}

TCustomZStream::~TCustomZStream() = default;

void TCustomZStream::DoProgress()
{
    if (FOnProgress)
        FOnProgress(this);
}

void TCustomZStream::RestoreStrmPos()
{
    if (FStrm->GetPosition() != FStrmPos)
        FStrm->SetPosition(FStrmPos);
}

// ------------------------------------------------------------------------------------------------ compression

TZCompressionStream::TZCompressionStream(TStream* Dest, TZCompressionLevel CompressionLevel) : TCustomZStream(Dest)
{
    FZRec.next_out = FBuffer.data();
    FZRec.avail_out = kBufferSize;
    CompressCheck(deflateInit(&FZRec, ZLevel(CompressionLevel)));
}

TZCompressionStream::~TZCompressionStream()
{
    try {
        Finish();
    } catch (const std::exception&) {
        // A destructor cannot raise; an owner who needs to know calls Finish first.
    }
}

void TZCompressionStream::Finish()
{
    if (FFinished)
        return;
    FFinished = true;
    const TZEnd<deflateEnd> end{FZRec};
    FZRec.next_in = nullptr;
    FZRec.avail_in = 0;
    RestoreStrmPos();
    while (CompressCheck(deflate(&FZRec, Z_FINISH)) != Z_STREAM_END)
        WriteFullBuffer();
    FStrm->WriteBuffer(FBuffer.data(), static_cast<int32_t>(kBufferSize - FZRec.avail_out));
    FStrmPos = FStrm->GetPosition();
}

int32_t TZCompressionStream::Read(void*, int32_t)
{
    throw EZCompressionError(kInvalidOperation);
}

int32_t TZCompressionStream::Write(const void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    RestoreStrmPos();
    FZRec.next_in = InputBytes(Buffer);
    FZRec.avail_in = static_cast<uInt>(Count);
    while (FZRec.avail_in > 0) {
        CompressCheck(deflate(&FZRec, Z_NO_FLUSH));
        if (FZRec.avail_out == 0)
            WriteFullBuffer();
    }
    return Count;
}

void TZCompressionStream::WriteFullBuffer()
{
    FStrm->WriteBuffer(FBuffer.data(), static_cast<int32_t>(kBufferSize));
    FZRec.next_out = FBuffer.data();
    FZRec.avail_out = kBufferSize;
    FStrmPos = FStrm->GetPosition();
    DoProgress();
}

int64_t TZCompressionStream::Seek(int64_t, TSeekOrigin)
{
    return static_cast<int64_t>(FZRec.total_in);
}

float TZCompressionStream::GetCompressionRate() const
{
    if (FZRec.total_in == 0)
        return 0.0f;
    return static_cast<float>((1.0 - static_cast<double>(FZRec.total_out) / static_cast<double>(FZRec.total_in)) *
                              100.0);
}

// ------------------------------------------------------------------------------------------------ decompression

TZDecompressionStream::TZDecompressionStream(TStream* Source) : TCustomZStream(Source)
{
    FZRec.next_in = FBuffer.data();
    FZRec.avail_in = 0;
    DecompressCheck(inflateInit(&FZRec));
}

TZDecompressionStream::~TZDecompressionStream()
{
    inflateEnd(&FZRec);
}

int32_t TZDecompressionStream::Read(void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    FZRec.next_out = static_cast<Bytef*>(Buffer);
    FZRec.avail_out = static_cast<uInt>(Count);
    RestoreStrmPos();
    while (FZRec.avail_out > 0 && !FStreamEnd) {
        if (FZRec.avail_in == 0) {
            const int32_t got = FStrm->Read(FBuffer.data(), static_cast<int32_t>(kBufferSize));
            // A source that ends before the compressed data do has lost their tail (the checksum at least):
            // what was inflated so far cannot be told whole.
            if (got <= 0)
                throw EZDecompressionError(kCutShort);
            FZRec.next_in = FBuffer.data();
            FZRec.avail_in = static_cast<uInt>(got);
            FStrmPos = FStrm->GetPosition();
            DoProgress();
        }
        if (DecompressCheck(inflate(&FZRec, Z_NO_FLUSH)) == Z_STREAM_END) {
            FStreamEnd = true;
            HandBackUnread();
        }
    }
    return Count - static_cast<int32_t>(FZRec.avail_out);
}

// The buffer read ahead past the compressed data goes back to the source, for whoever reads on.
void TZDecompressionStream::HandBackUnread()
{
    if (FZRec.avail_in == 0)
        return;
    FStrm->Seek(-static_cast<int64_t>(FZRec.avail_in), soCurrent);
    FStrmPos = FStrm->GetPosition();
    FZRec.avail_in = 0;
}

int32_t TZDecompressionStream::Write(const void*, int32_t)
{
    throw EZDecompressionError(kInvalidOperation);
}

int64_t TZDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    const auto delivered = static_cast<int64_t>(FZRec.total_out);
    if (Offset == 0 && Origin == soBeginning) {
        DecompressCheck(inflateReset(&FZRec));
        FZRec.next_in = FBuffer.data();
        FZRec.avail_in = 0;
        FStreamEnd = false;
        FStrm->SetPosition(0);
        FStrmPos = FStrm->GetPosition();
    } else if (Origin == soCurrent && Offset >= 0) {
        Skip(Offset);
    } else if (Origin == soBeginning && Offset > delivered) {
        Skip(Offset - delivered);
    } else if (Origin == soEnd && Offset == 0) {
        std::array<uint8_t, kSkipChunk> scratch;
        while (Read(scratch.data(), kSkipChunk) > 0) {
        }
    } else {
        throw EZDecompressionError(kInvalidOperation);
    }
    return static_cast<int64_t>(FZRec.total_out);
}

void TZDecompressionStream::Skip(int64_t Count)
{
    std::array<uint8_t, kSkipChunk> scratch;
    while (Count > 0) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(Count, kSkipChunk));
        ReadBuffer(scratch.data(), n);
        Count -= n;
    }
}

// ------------------------------------------------------------------------------------------------ one call

void ZCompress(const void* InBuf, int32_t InBytes, TZBlock& OutBuf, int32_t& OutBytes, TZCompressionLevel Level)
{
    OutBuf.reset();
    OutBytes = 0;
    const int64_t in = std::max(InBytes, 0);
    int64_t size = (in + in / 10 + 267) / 256 * 256;
    TGrowBlock<EZCompressionError> block(size);
    z_stream z{};
    z.next_in = InputBytes(InBuf);
    z.avail_in = static_cast<uInt>(in);
    PointOutput(z, block.Data(), 0, size);
    CompressCheck(deflateInit(&z, ZLevel(Level)));
    try {
        while (CompressCheck(deflate(&z, Z_FINISH)) != Z_STREAM_END) {
            size += 256;
            block.Resize(size);
            PointOutput(z, block.Data(), static_cast<int64_t>(z.total_out), size);
        }
    } catch (...) {
        deflateEnd(&z);
        throw;
    }
    CompressCheck(deflateEnd(&z));
    block.HandOver(static_cast<int64_t>(z.total_out), OutBuf, OutBytes);
}

void ZDecompress(const void* InBuf, int32_t InBytes, TZBlock& OutBuf, int32_t& OutBytes, int32_t OutEstimate)
{
    OutBuf.reset();
    OutBytes = 0;
    const int64_t in = std::max(InBytes, 0);
    const int64_t rounded = (in + 255) / 256 * 256;
    // Growing by at least one step, and by at least the size so far, keeps an empty input from looping and a
    // large output from costing a copy per input size.
    const int64_t step = std::max<int64_t>(rounded, 256);
    int64_t size = OutEstimate > 0 ? OutEstimate : rounded;
    TGrowBlock<EZDecompressionError> block(size);
    z_stream z{};
    z.next_in = InputBytes(InBuf);
    z.avail_in = static_cast<uInt>(in);
    PointOutput(z, block.Data(), 0, size);
    DecompressCheck(inflateInit(&z));
    try {
        for (;;) {
            if (z.avail_out == 0) {
                if (size == kMaxBlock)
                    RaiseOutOfMemory<EZDecompressionError>();
                size = std::min(kMaxBlock, size + std::max(step, size));
                block.Resize(size);
                PointOutput(z, block.Data(), static_cast<int64_t>(z.total_out), size);
            }
            if (DecompressCheck(inflate(&z, Z_NO_FLUSH)) == Z_STREAM_END)
                break;
        }
    } catch (...) {
        inflateEnd(&z);
        throw;
    }
    DecompressCheck(inflateEnd(&z));
    block.HandOver(static_cast<int64_t>(z.total_out), OutBuf, OutBytes);
}

namespace {

int32_t StringBytes(const std::string& S)
{
    if (S.size() > static_cast<size_t>(kMaxBlock))
        RaiseOutOfMemory<EZLibError>();
    return static_cast<int32_t>(S.size());
}

} // namespace

std::string ZCompressStr(const std::string& S, TZCompressionLevel Level)
{
    TZBlock block;
    int32_t bytes = 0;
    ZCompress(S.data(), StringBytes(S), block, bytes, Level);
    return std::string(reinterpret_cast<const char*>(block.get()), static_cast<size_t>(bytes));
}

std::string ZDecompressStr(const std::string& S)
{
    TZBlock block;
    int32_t bytes = 0;
    ZDecompress(S.data(), StringBytes(S), block, bytes, 0);
    return std::string(reinterpret_cast<const char*>(block.get()), static_cast<size_t>(bytes));
}

namespace {

// Runs the stream-to-stream routines: each input chunk through Step without flush, then Step with finish until
// the end of the zlib stream. Step returns the zlib result, already checked.
template <typename TStep>
void RunThroughStreams(TStream* InStream, TStream* OutStream, z_stream& z, TStep Step)
{
    std::vector<uint8_t> input(kStreamChunk);
    std::vector<uint8_t> output(kStreamChunk);
    const auto writeOut = [&] {
        OutStream->WriteBuffer(output.data(), static_cast<int32_t>(kStreamChunk - z.avail_out));
    };
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        const int32_t got = InStream->Read(input.data(), static_cast<int32_t>(kStreamChunk));
        if (got <= 0)
            break;
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(got);
        do {
            z.next_out = output.data();
            z.avail_out = kStreamChunk;
            result = Step(Z_NO_FLUSH);
            writeOut();
        } while (result != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
    }
    do {
        z.next_out = output.data();
        z.avail_out = kStreamChunk;
        result = Step(Z_FINISH);
        writeOut();
    } while (result != Z_STREAM_END || z.avail_out == 0);
}

} // namespace

void ZCompressStream(TStream* InStream, TStream* OutStream, TZCompressionLevel Level)
{
    z_stream z{};
    CompressCheck(deflateInit(&z, ZLevel(Level)));
    const TZEnd<deflateEnd> end{z};
    RunThroughStreams(InStream, OutStream, z, [&z](int flush) {
        const int code = deflate(&z, flush);
        return CompressCheck(flush == Z_NO_FLUSH ? IdleIsDone(code) : code);
    });
}

void ZDecompressStream(TStream* InStream, TStream* OutStream)
{
    z_stream z{};
    DecompressCheck(inflateInit(&z));
    const TZEnd<inflateEnd> end{z};
    RunThroughStreams(InStream, OutStream, z, [&z](int flush) {
        const int code = inflate(&z, flush);
        return DecompressCheck(flush == Z_NO_FLUSH ? IdleIsDone(code) : code);
    });
}
