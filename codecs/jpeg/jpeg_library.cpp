// The JPEG library's host side: the classic message table, the error manager with its jump frame, and the
// source and destination managers over TStream, and the search for the start of JPEG data.
#include "codecs/jpeg/jpeg_library.h"

#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg/jpeg_format.h"

#include "core/base/streams.h"
#include "platform/base/streams.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include <jerror.h>

namespace qm::jpeg {

namespace {

// One classic message: the library's code for the same meaning, and the classic text with "?" for each
// printf conversion.
struct TJpegMessage
{
    // A code from jerror.h, which JpegClassicCode looks for; the row it is found in gives the
    // classic number.
    int Library;
    const char* Text;
};

// In the classic order: the index is the classic number.
constexpr std::array<TJpegMessage, kJpegMessageCount> kMessages{{
    {JMSG_NOMESSAGE, "Bogus message code ?"},
    {JERR_ARITH_NOTIMPL, "Sorry, there are legal restrictions on arithmetic coding"},
    {JERR_BAD_ALIGN_TYPE, "ALIGN_TYPE is wrong, please fix"},
    {JERR_BAD_ALLOC_CHUNK, "MAX_ALLOC_CHUNK is wrong, please fix"},
    {JERR_BAD_BUFFER_MODE, "Bogus buffer control mode"},
    {JERR_BAD_COMPONENT_ID, "Invalid component ID ? in SOS"},
    {JERR_BAD_DCT_COEF, "DCT coefficient out of range"},
    {JERR_BAD_DCTSIZE, "IDCT output block size ? not supported"},
    {JERR_BAD_HUFF_TABLE, "Bogus Huffman table definition"},
    {JERR_BAD_IN_COLORSPACE, "Bogus input colorspace"},
    {JERR_BAD_J_COLORSPACE, "Bogus JPEG colorspace"},
    {JERR_BAD_LENGTH, "Bogus marker length"},
    {JERR_BAD_LIB_VERSION, "Wrong JPEG library version: library is ?, caller expects ?"},
    {JERR_BAD_MCU_SIZE, "Sampling factors too large for interleaved scan"},
    {JERR_BAD_POOL_ID, "Invalid memory pool code ?"},
    {JERR_BAD_PRECISION, "Unsupported JPEG data precision ?"},
    {JERR_BAD_PROGRESSION, "Invalid progressive parameters Ss=? Se=? Ah=? Al=?"},
    {JERR_BAD_PROG_SCRIPT, "Invalid progressive parameters at scan script entry ?"},
    {JERR_BAD_SAMPLING, "Bogus sampling factors"},
    {JERR_BAD_SCAN_SCRIPT, "Invalid scan script at entry ?"},
    {JERR_BAD_STATE, "Improper call to JPEG library in state ?"},
    {JERR_BAD_STRUCT_SIZE, "JPEG parameter struct mismatch: library thinks size is ?, caller expects ?"},
    {JERR_BAD_VIRTUAL_ACCESS, "Bogus virtual array access"},
    {JERR_BUFFER_SIZE, "Buffer passed to JPEG library is too small"},
    {JERR_CANT_SUSPEND, "Suspension not allowed here"},
    {JERR_CCIR601_NOTIMPL, "CCIR601 sampling not implemented yet"},
    {JERR_COMPONENT_COUNT, "Too many color components: ?, max ?"},
    {JERR_CONVERSION_NOTIMPL, "Unsupported color conversion request"},
    {JERR_DAC_INDEX, "Bogus DAC index ?"},
    {JERR_DAC_VALUE, "Bogus DAC value 0x?"},
    {JERR_DHT_INDEX, "Bogus DHT index ?"},
    {JERR_DQT_INDEX, "Bogus DQT index ?"},
    {JERR_EMPTY_IMAGE, "Empty JPEG image (DNL not supported)"},
    {JERR_EMS_READ, "Read from EMS failed"},
    {JERR_EMS_WRITE, "Write to EMS failed"},
    {JERR_EOI_EXPECTED, "Didn't expect more than one scan"},
    {JERR_FILE_READ, "Input file read error"},
    {JERR_FILE_WRITE, "Output file write error --- out of disk space?"},
    {JERR_FRACT_SAMPLE_NOTIMPL, "Fractional sampling not implemented yet"},
    {JERR_HUFF_CLEN_OVERFLOW, "Huffman code size table overflow"},
    {JERR_HUFF_MISSING_CODE, "Missing Huffman code table entry"},
    {JERR_IMAGE_TOO_BIG, "Maximum supported image dimension is ? pixels"},
    {JERR_INPUT_EMPTY, "Empty input file"},
    {JERR_INPUT_EOF, "Premature end of input file"},
    {JERR_MISMATCHED_QUANT_TABLE, "Cannot transcode due to multiple use of quantization table ?"},
    {JERR_MISSING_DATA, "Scan script does not transmit all data"},
    {JERR_MODE_CHANGE, "Invalid color quantization mode change"},
    {JERR_NOTIMPL, "Not implemented yet"},
    {JERR_NOT_COMPILED, "Requested feature was omitted at compile time"},
    {JERR_NO_BACKING_STORE, "Backing store not supported"},
    {JERR_NO_HUFF_TABLE, "Huffman table was not defined"},
    {JERR_NO_IMAGE, "JPEG datastream contains no image"},
    {JERR_NO_QUANT_TABLE, "Quantization table was not defined"},
    {JERR_NO_SOI, "Not a JPEG file: starts with ?"},
    {JERR_OUT_OF_MEMORY, "Insufficient memory (case ?)"},
    {JERR_QUANT_COMPONENTS, "Cannot quantize more than ? color components"},
    {JERR_QUANT_FEW_COLORS, "Cannot quantize to fewer than ? colors"},
    {JERR_QUANT_MANY_COLORS, "Cannot quantize to more than ? colors"},
    {JERR_SOF_DUPLICATE, "Invalid JPEG file structure: two SOF markers"},
    {JERR_SOF_NO_SOS, "Invalid JPEG file structure: missing SOS marker"},
    {JERR_SOF_UNSUPPORTED, "Unsupported JPEG process: SOF type ?"},
    {JERR_SOI_DUPLICATE, "Invalid JPEG file structure: two SOI markers"},
    {JERR_SOS_NO_SOF, "Invalid JPEG file structure: SOS before SOF"},
    {JERR_TFILE_CREATE, "Failed to create temporary file ?"},
    {JERR_TFILE_READ, "Read failed on temporary file"},
    {JERR_TFILE_SEEK, "Seek failed on temporary file"},
    {JERR_TFILE_WRITE, "Write failed on temporary file --- out of disk space?"},
    {JERR_TOO_LITTLE_DATA, "Application transferred too few scanlines"},
    {JERR_UNKNOWN_MARKER, "Unsupported marker type ?"},
    {JERR_VIRTUAL_BUG, "Virtual array controller messed up"},
    {JERR_WIDTH_OVERFLOW, "Image too wide for this implementation"},
    {JERR_XMS_READ, "Read from XMS failed"},
    {JERR_XMS_WRITE, "Write to XMS failed"},
    {JMSG_COPYRIGHT, ""},
    {JMSG_VERSION, ""},
    {JTRC_16BIT_TABLES, "Caution: quantization tables are too coarse for baseline JPEG"},
    {JTRC_ADOBE, "Adobe APP14 marker: version ?, flags ?, transform ?"},
    {JTRC_APP0, "Unknown APP0 marker (not JFIF), length ?"},
    {JTRC_APP14, "Unknown APP14 marker (not Adobe), length ?"},
    {JTRC_DAC, "Define Arithmetic Table ?"},
    {JTRC_DHT, "Define Huffman Table ?"},
    {JTRC_DQT, "Define Quantization Table ?  precision ?"},
    {JTRC_DRI, "Define Restart Interval ?"},
    {JTRC_EMS_CLOSE, "Freed EMS handle ?"},
    {JTRC_EMS_OPEN, "Obtained EMS handle ?"},
    {JTRC_EOI, "End Of Image"},
    {JTRC_HUFFBITS, "?"},
    {JTRC_JFIF, "JFIF APP0 marker: version ?, density ?"},
    {JTRC_JFIF_BADTHUMBNAILSIZE, "Warning: thumbnail image size does not match data length ?"},
    {JTRC_JFIF_EXTENSION, "JFIF extension marker: type ?, length ?"},
    {JTRC_JFIF_THUMBNAIL, "with ? x ? thumbnail image"},
    {JTRC_MISC_MARKER, "Miscellaneous marker ?, length ?"},
    {JTRC_PARMLESS_MARKER, "Unexpected marker ?"},
    {JTRC_QUANTVALS, "?"},
    {JTRC_QUANT_3_NCOLORS, "Quantizing to ? = ?*?*? colors"},
    {JTRC_QUANT_NCOLORS, "Quantizing to ? colors"},
    {JTRC_QUANT_SELECTED, "Selected ? colors for quantization"},
    {JTRC_RECOVERY_ACTION, "At marker ?, recovery action ?"},
    {JTRC_RST, "RST?"},
    {JTRC_SMOOTH_NOTIMPL, "Smoothing not supported with nonstandard sampling ratios"},
    {JTRC_SOF, "Start Of Frame ?: width=?, height=?, components=?"},
    {JTRC_SOF_COMPONENT, "Component ?: ?hx?v q=?"},
    {JTRC_SOI, "Start of Image"},
    {JTRC_SOS, "Start Of Scan: ? components"},
    {JTRC_SOS_COMPONENT, "Component ?: dc=? ac=?"},
    {JTRC_SOS_PARAMS, "Ss=?, Se=?, Ah=?, Al=?"},
    {JTRC_TFILE_CLOSE, "Closed temporary file ?"},
    {JTRC_TFILE_OPEN, "Opened temporary file ?"},
    {JTRC_THUMB_JPEG, "JFIF extension marker: JPEG-compressed thumbnail image, length ?"},
    {JTRC_THUMB_PALETTE, "JFIF extension marker: palette thumbnail image, length ?"},
    {JTRC_THUMB_RGB, "JFIF extension marker: RGB thumbnail image, length ?"},
    {JTRC_UNKNOWN_IDS, "Unrecognized component IDs ? ? ?, assuming YCbCr"},
    {JTRC_XMS_CLOSE, "Freed XMS handle ?"},
    {JTRC_XMS_OPEN, "Obtained XMS handle ?"},
    {JWRN_ADOBE_XFORM, "Unknown Adobe color transform code ?"},
    {JWRN_BOGUS_PROGRESSION, "Inconsistent progression sequence for component ? coefficient ?"},
    {JWRN_EXTRANEOUS_DATA, "Corrupt JPEG data: ? extraneous bytes before marker ?"},
    {JWRN_HIT_MARKER, "Corrupt JPEG data: premature end of data segment"},
    {JWRN_HUFF_BAD_CODE, "Corrupt JPEG data: bad Huffman code"},
    {JWRN_JFIF_MAJOR, "Warning: unknown JFIF revision number ?"},
    {JWRN_JPEG_EOF, "Premature end of JPEG file"},
    {JWRN_MUST_RESYNC, "Corrupt JPEG data: found marker ? instead of RST?"},
    {JWRN_NOT_SEQUENTIAL, "Invalid SOS parameters for sequential JPEG"},
    {JWRN_TOO_MUCH_DATA, "Application transferred too many scanlines"},
}};

// ---------------------------------------------------------------------------------- error manager methods

TJpegErrorManager& ErrorOf(j_common_ptr Info)
{
    // The library knows only the address of Pub, so the cast back holds only while Pub is the
    // first member of TJpegErrorManager.
    return *reinterpret_cast<TJpegErrorManager*>(Info->err);
}

// Never returns into the library except for too few scanlines, which the library survives and which ends a
// read limited to fewer rows cleanly.
void OnErrorExit(j_common_ptr Info)
{
    TJpegErrorManager& err = ErrorOf(Info);
    // Raised before the message is looked at, so too few scanlines sets the flag as well, although
    // that call goes on.
    if (err.AbortFlag)
        err.AbortFlag->store(true);
    // Returning here leaves ErrorCode as it was, and the JpegProtectedCall around it can still
    // complete and return true.
    if (Info->err->msg_code == JERR_TOO_LITTLE_DATA)
        return;
    // Stored before the jump, because JpegErrorText reads it once the protected call has returned
    // false. A code that is not in the table becomes -1.
    err.ErrorCode = JpegClassicCode(Info->err->msg_code);
    // The jump drops every frame between here and JpegProtectedCall without running destructors,
    // so code that calls the library under protection must not hold objects that need them in
    // those frames.
    if (err.Armed)
        std::longjmp(err.Jump, 1);
    // A library call outside any protected call is a fault of ours; there is no frame to return to.
    std::abort();
}

// The library passes level -1 for a warning about damaged data and 0 or more for trace messages;
// the latter are dropped here.
void OnEmitMessage(j_common_ptr Info, int Level)
{
    if (Level == -1) {
        // Kept apart from WarningCode, which a later warning would overwrite. OnResetErrorManager
        // leaves this flag alone.
        if (Info->err->msg_code == JWRN_HIT_MARKER)
            ErrorOf(Info).HitMarkerInScan = true;
        ++Info->err->num_warnings;
        // Only the latest warning's classic number is kept, while num_warnings counts them all.
        ErrorOf(Info).WarningCode = JpegClassicCode(Info->err->msg_code);
    }
}

// Replaces the library's own method, which would print to the standard error stream.
void OnOutputMessage(j_common_ptr) {}

void OnFormatMessage(j_common_ptr, char* Buffer)
{
    // Gives the library a valid empty string. The texts for callers come from JpegMessageText
    // instead.
    Buffer[0] = '\0';
}

// The library calls this when it starts on a new image, so warnings of the one before do not carry
// over. ErrorCode is not touched: JpegProtectedCall resets it.
void OnResetErrorManager(j_common_ptr Info)
{
    Info->err->num_warnings = 0;
    Info->err->msg_code = 0;
    ErrorOf(Info).WarningCode = 0;
}

// ----------------------------------------------------------------------------------- source manager methods

TJpegSource::TState& SourceOf(j_decompress_ptr Info)
{
    // As in ErrorOf, this relies on Pub being the first member of TState, since Info->src points
    // at Pub.
    return *reinterpret_cast<TJpegSource::TState*>(Info->src);
}

void OnInitSource(j_decompress_ptr Info)
{
    // Stays true until the first fill, which lets OnFillInputBuffer tell an empty input from one
    // cut short.
    SourceOf(Info).StartOfFile = true;
}

// Replaces the whole buffer with the next bytes of the stream, or with a made-up end marker when
// there are none. It therefore leaves at least one byte in the buffer and never asks the library
// to suspend.
boolean OnFillInputBuffer(j_decompress_ptr Info)
{
    TJpegSource::TState& src = SourceOf(Info);
    int32_t got = 0;
    try {
        // A null stream counts as one that has ended.
        got = src.Stream ? src.Stream->Read(src.Buffer, kJpegBufferSize) : 0;
    } catch (...) {
        got = 0; // no exception may cross the library: a failing stream has simply ended
    }
    if (got <= 0) {
        // Only an input that gives nothing on its first read raises the abort flag; one that ends
        // later is finished with the marker below and leaves the flag as it was.
        if (src.StartOfFile && src.AbortFlag)
            src.AbortFlag->store(true);
        // Records that the bytes the library now reads did not come from the stream.
        src.RanDry = true;
        // An end-of-image marker lets the library finish a cut file with its own fill.
        src.Buffer[0] = 0xFF;
        // The pair FF D9 is handed out again on each further call after the end, so a library that
        // keeps asking still gets an end of image.
        src.Buffer[1] = JPEG_EOI;
        got = 2;
    }
    src.Pub.next_input_byte = src.Buffer;
    src.Pub.bytes_in_buffer = static_cast<size_t>(got);
    src.StartOfFile = false;
    return TRUE;
}

// The library skips marker segments it does not need through this, and a segment may be longer
// than what the buffer holds. With 100 bytes buffered and 600 to skip, the 100 are dropped and the
// buffer filled again; if that brings 4096, the pointer moves on by 500 and 3596 stay.
void OnSkipInputData(j_decompress_ptr Info, long Count)
{
    if (Count <= 0)
        return;
    TJpegSource::TState& src = SourceOf(Info);
    auto left = static_cast<size_t>(Count);
    // When left equals what is buffered, the loop is not entered and the buffer ends up empty; the
    // library then asks for the next fill itself. Past the end of the stream each fill still
    // brings two bytes, so the loop comes to an end even for a length far beyond the file.
    while (left > src.Pub.bytes_in_buffer) {
        left -= src.Pub.bytes_in_buffer;
        // The result needs no check, as the fill returns TRUE on every path.
        OnFillInputBuffer(Info);
    }
    src.Pub.next_input_byte += left;
    src.Pub.bytes_in_buffer -= left;
}

// Bytes read ahead of the image's end stay in the buffer and the stream is not moved back, so its
// position afterwards may lie beyond the image.
void OnTermSource(j_decompress_ptr) {}

// ------------------------------------------------------------------------------ destination manager methods

TJpegDestination::TState& DestinationOf(j_compress_ptr Info)
{
    // Relies on Pub being the first member of TState, like SourceOf.
    return *reinterpret_cast<TJpegDestination::TState*>(Info->dest);
}

// Writes the first Count bytes of the buffer. A failure shows only in the abort flag, which is
// dereferenced unchecked here, so a destination must be bound with one; a source may go without.
void WriteOut(TJpegDestination::TState& Dest, int32_t Count)
{
    try {
        SafeStreamWrite(Dest.Stream, *Dest.AbortFlag, Dest.Buffer, Count);
    } catch (...) {
        Dest.AbortFlag->store(true); // no exception may cross the library
    }
}

void OnInitDestination(j_compress_ptr Info)
{
    TJpegDestination::TState& dest = DestinationOf(Info);
    dest.Pub.next_output_byte = dest.Buffer;
    dest.Pub.free_in_buffer = kJpegBufferSize;
}

// Called when the buffer is full, by the library or by TScanBitWriter as its Room reaches zero.
boolean OnEmptyOutputBuffer(j_compress_ptr Info)
{
    TJpegDestination::TState& dest = DestinationOf(Info);
    // Writes the full size without looking at free_in_buffer, which the library's contract says to
    // ignore at this point.
    WriteOut(dest, kJpegBufferSize);
    dest.Pub.next_output_byte = dest.Buffer;
    dest.Pub.free_in_buffer = kJpegBufferSize;
    // FALSE would ask the library to suspend. TRUE is returned even after a failed write, so the
    // caller has to watch the abort flag.
    return TRUE;
}

void OnTermDestination(j_compress_ptr Info)
{
    TJpegDestination::TState& dest = DestinationOf(Info);
    // With a buffer of 4096 bytes and 4000 free, the last 96 are written. The count is only right
    // when free_in_buffer is current, which is why TScanBitWriter::EndDestination calls Sync
    // first.
    const auto used = static_cast<int32_t>(kJpegBufferSize - dest.Pub.free_in_buffer);
    if (used > 0)
        WriteOut(dest, used);
    // Marks the buffer as empty, so that ending the destination again would not write the same
    // bytes twice.
    dest.Pub.next_output_byte = dest.Buffer;
    dest.Pub.free_in_buffer = kJpegBufferSize;
}

} // namespace

// Searches the table by library code and returns the row, so JERR_BAD_ALIGN_TYPE gives 2. Moving
// or inserting a row changes the numbers callers see. A code without a row gives -1.
int32_t JpegClassicCode(int LibraryCode)
{
    for (size_t i = 0; i < kMessages.size(); ++i)
        if (kMessages[i].Library == LibraryCode)
            return static_cast<int32_t>(i);
    return -1;
}

std::string JpegMessageText(int32_t ClassicCode)
{
    // Catches the -1 that stands for no known error before the cast would turn it into a huge
    // index.
    if (ClassicCode < 0 || ClassicCode >= kJpegMessageCount)
        return "Corrupted";
    // The "?" marks are returned as they are; no message parameters are filled in.
    return kMessages[static_cast<size_t>(ClassicCode)].Text;
}

// Prepares Err and returns the pointer to store in the compressor's or decompressor's err field,
// which the library needs before the object is created, since creation itself can fail. Err must
// outlive that object. AbortFlag may be null.
jpeg_error_mgr* InitJpegErrorManager(TJpegErrorManager& Err, std::atomic<bool>* AbortFlag)
{
    // Has to come first: it fills in every method with the library's default and would undo the
    // replacements below.
    jpeg_std_error(&Err.Pub);
    Err.Pub.error_exit = OnErrorExit;
    Err.Pub.emit_message = OnEmitMessage;
    Err.Pub.output_message = OnOutputMessage;
    Err.Pub.format_message = OnFormatMessage;
    Err.Pub.reset_error_mgr = OnResetErrorManager;
    Err.AbortFlag = AbortFlag;
    Err.ErrorCode = -1;
    Err.WarningCode = 0;
    // Until JpegProtectedCall arms it, an error other than too few scanlines ends the process in
    // OnErrorExit.
    Err.Armed = false;
    Err.HitMarkerInScan = false;
    return &Err.Pub;
}

// Runs Fn(Data) so that a fatal library error inside it comes back as false, with the reason in
// ErrorCode. Fn must not let a C++ exception out, because the restoring steps at the end would be
// skipped.
bool JpegProtectedCall(TJpegErrorManager& Err, void (*Fn)(void* Data), void* Data)
{
    std::jmp_buf outer;
    // Calls may nest: the frame of the call outside is saved here and put back at the end, so a
    // later error in the outer Fn jumps to the outer call and not into this finished one.
    std::memcpy(&outer, &Err.Jump, sizeof outer);
    const bool outerArmed = Err.Armed;
    Err.Armed = true;
    // Cleared on each call, so a nested call also wipes or replaces the code of an earlier
    // failure.
    Err.ErrorCode = -1;
    bool completed = false;
    // Returns 0 when the frame is set up and 1 when OnErrorExit jumps back, in which case Fn was
    // left midway. The locals read afterwards have not changed since this point on that path, so
    // their values are still defined after the jump.
    if (setjmp(Err.Jump) == 0) {
        Fn(Data);
        completed = true;
    }
    // Reached on both paths, after success and after a jump.
    std::memcpy(&Err.Jump, &outer, sizeof outer);
    Err.Armed = outerArmed;
    return completed;
}

std::string JpegErrorText(const TJpegErrorManager& Err)
{
    // After a call that met no fatal error ErrorCode is -1, for which the text is "Corrupted"; ask
    // only after a failure.
    return JpegMessageText(Err.ErrorCode);
}

J_DCT_METHOD JpegDctMethod(TIOJPEGDctMethod Method, J_DCT_METHOD Default)
{
    switch (Method) {
    case ioJPEG_ISLOW:
        return JDCT_ISLOW;
    case ioJPEG_IFAST:
        return JDCT_IFAST;
    case ioJPEG_FLOAT:
        return JDCT_FLOAT;
    }
    // Reached for a value outside the three named ones, since the switch has no default case.
    return Default;
}

// ---------------------------------------------------------------------------------------------- managers

void TJpegSource::Bind(j_decompress_ptr Info, TStream* Stream, std::atomic<bool>* AbortFlag)
{
    jpeg_source_mgr* pub = Attach(Stream, AbortFlag);
    pub->init_source = OnInitSource;
    pub->fill_input_buffer = OnFillInputBuffer;
    pub->skip_input_data = OnSkipInputData;
    // The library's own recovery is kept for a restart marker that is missing or out of place.
    pub->resync_to_restart = jpeg_resync_to_restart;
    pub->term_source = OnTermSource;
    pub->next_input_byte = nullptr;
    // An empty buffer makes the library call OnFillInputBuffer for its first byte.
    pub->bytes_in_buffer = 0;
    // Info keeps just this pointer, so what it points to must stay in place for as long as Info
    // reads from it.
    Info->src = pub;
}

void TJpegDestination::Bind(j_compress_ptr Info, TStream* Stream, std::atomic<bool>* AbortFlag)
{
    jpeg_destination_mgr* pub = Attach(Stream, AbortFlag);
    pub->init_destination = OnInitDestination;
    pub->empty_output_buffer = OnEmptyOutputBuffer;
    pub->term_destination = OnTermDestination;
    // Set here as well as in OnInitDestination, so the pair is already valid for a TScanBitWriter,
    // which copies it when constructed.
    pub->next_output_byte = FState.Buffer;
    pub->free_in_buffer = kJpegBufferSize;
    Info->dest = pub;
}

} // namespace qm::jpeg

// ---------------------------------------------------------------------------------------- locating the data

int64_t JpegTryStream(TStream* Stream)
{
    // Each candidate position needs three bytes.
    constexpr int32_t kCandidates = qm::jpeg::kStartSearchPositions;
    // Two bytes more than there are candidates, so that the last position can still be tested in
    // full.
    std::array<uint8_t, kCandidates + 2> head{};
    int64_t start = 0;
    int32_t got = 0;
    try {
        start = Stream->GetPosition();
        got = Stream->Read(head.data(), static_cast<int32_t>(head.size()));
        // Puts the stream back where it was, so the search itself uses up no input; the caller
        // moves to the returned position.
        Stream->SetPosition(start);
    } catch (...) {
        return -1;
    }
    // A short read limits the search: 3 bytes allow only i = 0, and 2 allow none. With the stream
    // at 100 and two other bytes before FF D8 FF, the result is 102. The third byte must be 0xFF
    // because another marker follows the start of image directly.
    for (int32_t i = 0; i + 2 < got && i < kCandidates; ++i)
        if (head[i] == 0xFF && head[i + 1] == 0xD8 && head[i + 2] == 0xFF)
            return start + i;
    // The same answer as for a stream that throws, so callers cannot tell the two apart.
    return -1;
}
