// The thin decompression interface: each library step in the error manager's jump frame, its error raised
// from this side of the library.
#include "codecs/jpeg/jpeg_decompress_calls.h"

#include <cstring>
#include <memory>

namespace {

using qm::jpeg::TJpegErrorManager;

// The cast holds only for a record whose err was set by CVJPEG_CreateErrMgr.
TJpegErrorManager& ErrorManagerOf(j_decompress_ptr Info)
{
    // The record CVJPEG_CreateErrMgr installed: the library's part is its first member.
    return *reinterpret_cast<TJpegErrorManager*>(Info->err);
}

// Runs Step in the jump frame; a library error comes back here and leaves as ECVJpegException.
template <class F>
void Protected(j_decompress_ptr Info, F&& Step)
{
    TJpegErrorManager& err = ErrorManagerOf(Info);
    // The throw waits until JpegProtected has returned, so the exception never unwinds through the
    // library's C frames.
    if (!qm::jpeg::JpegProtected(err, Step))
        throw ECVJpegException(qm::jpeg::JpegErrorText(err));
}

qm::jpeg::TJpegSource* SourceOf(j_decompress_ptr Info)
{
    return static_cast<qm::jpeg::TJpegSource*>(Info->client_data);
}

} // namespace

jpeg_decompress_struct* CVJPEG_CreateDecompStruct()
{
    auto* info = new jpeg_decompress_struct;
    // Zeroing makes client_data null, which CVJPEG_SetReadStream takes to mean that no source
    // exists yet; jpeg_create_decompress keeps that field.
    std::memset(info, 0, sizeof *info);
    return info;
}

void CVJPEG_FreeDecompStruct(jpeg_decompress_struct* Info)
{
    // Releases the record alone; the library's pools and the source must already have gone through
    // CVJPEG_DestroyDecompress.
    delete Info;
}

TJpegErrorManager* CVJPEG_CreateErrMgr(j_decompress_ptr Info)
{
    auto err = std::make_unique<TJpegErrorManager>();
    Info->err = qm::jpeg::InitJpegErrorManager(*err, nullptr);
    return err.release();
}

void CVJPEG_FreeErrMgr(TJpegErrorManager* Err)
{
    delete Err;
}

void CVJPEG_CreateDecompress(j_decompress_ptr Info)
{
    Protected(Info, [Info] { jpeg_create_decompress(Info); });
}

void CVJPEG_DestroyDecompress(j_decompress_ptr Info)
{
    // Owned here until return, so the source outlives jpeg_destroy_decompress; with client_data
    // cleared, a repeated call cannot delete it twice.
    std::unique_ptr<qm::jpeg::TJpegSource> source(SourceOf(Info));
    Info->client_data = nullptr;
    jpeg_destroy_decompress(Info);
}

void CVJPEG_SetReadStream(j_decompress_ptr Info, TStream* Stream)
{
    if (SourceOf(Info) == nullptr)
        Info->client_data = new qm::jpeg::TJpegSource;
    SourceOf(Info)->Bind(Info, Stream, nullptr);
}

void CVJPEG_SetFillInputBuffer(j_decompress_ptr Info, boolean (*Routine)(j_decompress_ptr))
{
    // jpeg_create_decompress leaves src null, so a source must be bound first.
    Info->src->fill_input_buffer = Routine;
}

void CVJPEG_SetNextInput(j_decompress_ptr Info, const JOCTET* Data, size_t Count)
{
    // Only the pointer is stored: Data must stay valid until the library has consumed Count bytes.
    Info->src->next_input_byte = Data;
    Info->src->bytes_in_buffer = Count;
}

int CVJPEG_ReadHeader(j_decompress_ptr Info, bool RequireImage)
{
    int result = 0;
    Protected(Info, [Info, RequireImage, &result] { result = jpeg_read_header(Info, RequireImage ? TRUE : FALSE); });
    // 0 when the source suspends, 1 for an image, 2 for tables only; with RequireImage, a
    // tables-only stream raises instead.
    return result;
}

bool CVJPEG_StartDecompress(j_decompress_ptr Info)
{
    boolean result = FALSE;
    Protected(Info, [Info, &result] { result = jpeg_start_decompress(Info); });
    // False means the source suspended and the call must be repeated with more data.
    return result != FALSE;
}

JDIMENSION CVJPEG_GetOutputWidth(j_decompress_ptr Info)
{
    return Info->output_width;
}

JDIMENSION CVJPEG_GetOutputHeight(j_decompress_ptr Info)
{
    return Info->output_height;
}

int CVJPEG_GetOutputComponents(j_decompress_ptr Info)
{
    return Info->output_components;
}

JDIMENSION CVJPEG_GetOutputScanline(j_decompress_ptr Info)
{
    return Info->output_scanline;
}

JSAMPARRAY CVJPEG_AllocSArray(j_decompress_ptr Info, int Pool, JDIMENSION SamplesPerRow, JDIMENSION Rows)
{
    JSAMPARRAY result = nullptr;
    Protected(Info, [&] {
        // An allocation failure is reported through the error manager, hence the jump frame.
        result = Info->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(Info), Pool, SamplesPerRow, Rows);
    });
    return result;
}

JDIMENSION CVJPEG_ReadScanlines(j_decompress_ptr Info, JSAMPARRAY Rows, JDIMENSION MaxLines)
{
    JDIMENSION result = 0;
    Protected(Info, [&] { result = jpeg_read_scanlines(Info, Rows, MaxLines); });
    // Can be fewer rows than MaxLines, so callers loop on the output scanline.
    return result;
}

bool CVJPEG_FinishDecompress(j_decompress_ptr Info)
{
    boolean result = FALSE;
    // Raises if rows are still unread; on success it also frees JPOOL_IMAGE rows.
    Protected(Info, [Info, &result] { result = jpeg_finish_decompress(Info); });
    return result != FALSE;
}
