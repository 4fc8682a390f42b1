// Deflate streams over zlib: a stream that compresses what is written to it into another stream, one that
// inflates another stream as it is read, one-call routines over memory blocks, strings and streams, and their
// exceptions.
#pragma once

#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "platform/base/types.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// zlib's levels 0, 1, its default (-1) and 9.
enum TZCompressionLevel : uint8_t
{
    zcNone,
    zcFastest,
    zcDefault,
    zcMax
};

// Messages are zlib's texts for its error codes, or "Invalid ZStream operation!".
QM_DECLARE_EXCEPTION(EZLibError, Exception);
QM_DECLARE_EXCEPTION(EZCompressionError, EZLibError);
QM_DECLARE_EXCEPTION(EZDecompressionError, EZLibError);

namespace qm {

struct TZBlockFree
{
    void operator()(uint8_t* p) const noexcept { std::free(p); }
};

} // namespace qm

// A block made by ZCompress or ZDecompress; it frees itself.
using TZBlock = std::unique_ptr<uint8_t[], qm::TZBlockFree>;

// What both streams share: the wrapped stream and its position as last seen here, the zlib record, a 64 KB
// buffer of their own, and the progress event raised once per buffer exchanged with the wrapped stream.
class TCustomZStream : public TStream
{
public:
    ~TCustomZStream() override;
    TCustomZStream(const TCustomZStream&) = delete;
    TCustomZStream& operator=(const TCustomZStream&) = delete;

    const TNotifyEvent& GetOnProgress() const { return FOnProgress; }
    void SetOnProgress(TNotifyEvent Value) { FOnProgress = std::move(Value); }

protected:
    explicit TCustomZStream(TStream* Strm);
    virtual void DoProgress();
    // Puts the wrapped stream back where this stream left it, when something else has moved it.
    void RestoreStrmPos();

    static constexpr uInt kBufferSize = 65536;

    TStream* FStrm;
    int64_t FStrmPos;
    TNotifyEvent FOnProgress;
    z_stream FZRec{};
    std::array<uint8_t, kBufferSize> FBuffer{};
};

// Deflates everything written to it into Dest. The zlib stream is completed by Finish, which the destructor
// calls when the owner has not: only an explicit Finish reports a failure of that last step.
class TZCompressionStream : public TCustomZStream
{
public:
    TZCompressionStream(TStream* Dest, TZCompressionLevel CompressionLevel);
    ~TZCompressionStream() override;

    // Raises EZCompressionError "Invalid ZStream operation!".
    int32_t Read(void* Buffer, int32_t Count) override;
    // Takes all Count bytes; full buffers go to Dest with WriteBuffer.
    int32_t Write(const void* Buffer, int32_t Count) override;
    // Ignores its arguments: the number of bytes taken so far, which is also Position and Size.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

    // Writes the end of the zlib stream and releases zlib; later calls do nothing. Raises on a zlib failure
    // or when Dest refuses bytes (zlib is released all the same).
    void Finish();
    // 0 before any input, else (1 - bytes out / bytes in) * 100.
    float GetCompressionRate() const;

private:
    void WriteFullBuffer();

    bool FFinished = false;
};

// Inflates Source as it is read. At the end of the compressed data the bytes read ahead are handed back, so
// Source is left right after the compressed data.
class TZDecompressionStream : public TCustomZStream
{
public:
    explicit TZDecompressionStream(TStream* Source);
    ~TZDecompressionStream() override;

    // Delivers up to Count bytes: fewer only at the end of the compressed data (its checksum checked). Raises
    // EZDecompressionError for damaged data, and when Source ends before the compressed data do: a stream cut
    // short, even inside its checksum, is damaged.
    int32_t Read(void* Buffer, int32_t Count) override;
    // Raises EZDecompressionError "Invalid ZStream operation!".
    int32_t Write(const void* Buffer, int32_t Count) override;
    // Returns the bytes delivered so far. Offset 0 from the beginning restarts at Source's position 0 (the
    // start of Source, not where it stood when this stream was made); forward moves (from the current
    // position, or from the beginning past the output) read and discard, raising EReadError when the data
    // ends first; 0 from the end reads to the end. Anything else raises "Invalid ZStream operation!".
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // Whether the compressed data's end (its checksum checked) has been reached. A reader that takes a known
    // number of bytes asks for one more (Read answers 0 at the end, raises for a cut stream) to know its data whole.
    bool GetStreamEnd() const { return FStreamEnd; }

private:
    void Skip(int64_t Count);
    void HandBackUnread();

    bool FStreamEnd = false;
};

// Deflates InBytes bytes at InBuf into a new block of OutBytes bytes.
void ZCompress(const void* InBuf, int32_t InBytes, TZBlock& OutBuf, int32_t& OutBytes, TZCompressionLevel Level);
// Inflates InBytes bytes at InBuf into a new block of OutBytes bytes; OutEstimate is the first guess of the
// output size (0: the input size rounded up to a multiple of 256). On a failure nothing stays allocated.
void ZDecompress(const void* InBuf, int32_t InBytes, TZBlock& OutBuf, int32_t& OutBytes, int32_t OutEstimate);
// The same over strings of bytes.
std::string ZCompressStr(const std::string& S, TZCompressionLevel Level);
std::string ZDecompressStr(const std::string& S);
// From InStream's position to its end, into OutStream.
void ZCompressStream(TStream* InStream, TStream* OutStream, TZCompressionLevel Level);
void ZDecompressStream(TStream* InStream, TStream* OutStream);
