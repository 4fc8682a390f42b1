// The glue between the JPEG library and the picture model: the error manager with its jump frame and message
// texts, and the source and destination managers over TStream, shared by the codec and the JPEG tools.
#pragma once

#include "codecs/params/io_params_enums.h"
#include "platform/base/exceptions.h"

#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

#include <jpeglib.h>

class TStream;

// Raised by the JPEG writer and the JPEG tools with the text of the library's error.
QM_DECLARE_EXCEPTION(ECVJpegException, Exception);

namespace qm::jpeg {

// Buffer of the source and destination managers.
inline constexpr int32_t kJpegBufferSize = 65536;

// ------------------------------------------------------------------------------------------- message table
// Messages are numbered as in the classic release of the library (0 to 123), whatever numbering the library
// at hand uses: the library's codes are matched to them by meaning.
inline constexpr int32_t kJpegMessageCount = 124;
// "Application transferred too few scanlines": the one error that does not end the work.
inline constexpr int32_t kJpegTooFewScanlines = 67;

// The classic number of one of the library's message codes; -1 for a message the classic release lacks.
int32_t JpegClassicCode(int LibraryCode);
// The text of a classic message number, every printf conversion written as "?"; the two banner messages
// (73, 74) give "", any other number (negative ones too) "Corrupted".
std::string JpegMessageText(int32_t ClassicCode);

// ------------------------------------------------------------------------------------------- error manager
// The library's error record, extended. Errors never throw through the library: error_exit sets the abort
// flag and jumps back to the innermost JpegProtectedCall on this record, whose caller then cleans up (and,
// where a failure raises, throws from its own frame). The too-few-scanlines error returns normally.
struct TJpegErrorManager
{
    jpeg_error_mgr Pub;                     // first: the library sees only this part
    std::atomic<bool>* AbortFlag = nullptr; // the caller's abort flag; nil sets none
    int32_t ErrorCode = -1;                 // classic number of the error that ended the last call, or -1
    int32_t WarningCode = 0;                // classic number of the last warning (-1: one the classic lacks)
    bool Armed = false;                     // a protected call is running, so error_exit may jump
    bool HitMarkerInScan = false;           // a scan's data ended before the scan did
    std::jmp_buf Jump;
};

// Fills Err with the template (the library's standard record, then our five methods) and returns the record to
// store in the compressor's or decompressor's err field. Warnings are counted in Pub.num_warnings and the last
// one's code kept in WarningCode (the library's trace messages, which also pass through msg_code, do not
// replace it); resetting clears both.
jpeg_error_mgr* InitJpegErrorManager(TJpegErrorManager& Err, std::atomic<bool>* AbortFlag);

// Runs Fn(Data) with Err's jump frame set. True when it returned; false when the library reported an error
// (Err.ErrorCode then holds it, and the abort flag is set). Fn must own nothing with a destructor: a jump skips
// its frame. Calls nest; each restores the outer frame.
bool JpegProtectedCall(TJpegErrorManager& Err, void (*Fn)(void* Data), void* Data);

// The same over a lambda or function object (it too must own nothing a jump could skip).
template <class F>
bool JpegProtected(TJpegErrorManager& Err, F&& Fn)
{
    return JpegProtectedCall(
        Err, [](void* Data) { (*static_cast<std::remove_reference_t<F>*>(Data))(); }, &Fn);
}

// The text of the error that ended the last protected call.
std::string JpegErrorText(const TJpegErrorManager& Err);

// ------------------------------------------------------------------------------------------ DCT method
// The library's DCT method for a JPEG_DCTMethod value; Default for a value outside the three.
J_DCT_METHOD JpegDctMethod(TIOJPEGDctMethod Method, J_DCT_METHOD Default);

// ---------------------------------------------------------------------------------- stream managers
// What a source or destination manager keeps: the library's public record first (the library sees only it),
// then the stream, the caller's abort flag and a 64 KB buffer that the manager owns.
template <class TPublic>
class TJpegStreamManager
{
public:
    TJpegStreamManager(const TJpegStreamManager&) = delete;
    TJpegStreamManager& operator=(const TJpegStreamManager&) = delete;

    // What the library's callbacks reach: the public fields first.
    struct TState
    {
        TPublic Pub;
        TStream* Stream = nullptr;
        std::atomic<bool>* AbortFlag = nullptr;
        JOCTET* Buffer = nullptr;
        bool StartOfFile = true; // the source's: nothing has been read from the stream yet
        bool RanDry = false;     // the source's: the stream ended and an end-of-image marker stood in
    };

public:
    // The stream ended under the library since the manager was last bound.
    bool RanDry() const { return FState.RanDry; }

protected:
    TJpegStreamManager() : FBuffer(std::make_unique<JOCTET[]>(kJpegBufferSize))
    {
        FState.Pub = TPublic{};
        FState.Buffer = FBuffer.get();
    }
    // Points the manager at Stream and AbortFlag; returns the record to install in the library's object.
    TPublic* Attach(TStream* Stream, std::atomic<bool>* AbortFlag)
    {
        FState.Stream = Stream;
        FState.AbortFlag = AbortFlag;
        FState.StartOfFile = true;
        FState.RanDry = false;
        return &FState.Pub;
    }

    std::unique_ptr<JOCTET[]> FBuffer;
    TState FState;
};

// ------------------------------------------------------------------------------------------ source manager
// Reads the JPEG data from a stream in 64 KB pieces. When the stream yields nothing more, the library gets an
// end-of-image marker (FF D9), so a cut file completes with the library's own fill; an empty stream also sets
// the abort flag. A stream that raises counts as one that yields nothing. Owned by the caller, and it must
// outlive the decompressor's use of it.
class TJpegSource : public TJpegStreamManager<jpeg_source_mgr>
{
public:
    TJpegSource() = default;
    // Binds (or rebinds) the manager to Stream and installs it as Info's source; the buffer is emptied.
    void Bind(j_decompress_ptr Info, TStream* Stream, std::atomic<bool>* AbortFlag);
};

// ------------------------------------------------------------------------------------- destination manager
// Writes the compressed data to a stream in 64 KB pieces through SafeStreamWrite; a short write (or a stream
// that raises) sets the abort flag, and the writer stops at its next row. Owned by the caller.
class TJpegDestination : public TJpegStreamManager<jpeg_destination_mgr>
{
public:
    TJpegDestination() = default;
    // Binds the manager to Stream and installs it as Info's destination. AbortFlag must not be nil.
    void Bind(j_compress_ptr Info, TStream* Stream, std::atomic<bool>* AbortFlag);
};

} // namespace qm::jpeg
