// The thin decompression interface through which the camera-RAW decoder drives the JPEG library: one call per
// library step, each raising ECVJpegException with the library's message when the library reports an error.
#pragma once

#include "codecs/jpeg/jpeg_library.h"

#include <cstddef>

class TStream;

// A decompression record, zeroed; the caller frees it with CVJPEG_FreeDecompStruct.
jpeg_decompress_struct* CVJPEG_CreateDecompStruct();
void CVJPEG_FreeDecompStruct(jpeg_decompress_struct* Info);
// Installs a new error manager (without an abort flag) as Info's, and returns it; freed with CVJPEG_FreeErrMgr
// after the decompressor is destroyed. Every call below needs it.
qm::jpeg::TJpegErrorManager* CVJPEG_CreateErrMgr(j_decompress_ptr Info);
void CVJPEG_FreeErrMgr(qm::jpeg::TJpegErrorManager* Err);
void CVJPEG_CreateDecompress(j_decompress_ptr Info);
// Destroys the decompressor and frees the stream source that CVJPEG_SetReadStream gave it.
void CVJPEG_DestroyDecompress(j_decompress_ptr Info);
// Reads from Stream through the stream source manager (made on first use, kept until the decompressor is
// destroyed).
void CVJPEG_SetReadStream(j_decompress_ptr Info, TStream* Stream);
// Replaces the source's fill routine; the routine hands its data over with CVJPEG_SetNextInput.
void CVJPEG_SetFillInputBuffer(j_decompress_ptr Info, boolean (*Routine)(j_decompress_ptr));
void CVJPEG_SetNextInput(j_decompress_ptr Info, const JOCTET* Data, size_t Count);
int CVJPEG_ReadHeader(j_decompress_ptr Info, bool RequireImage);
bool CVJPEG_StartDecompress(j_decompress_ptr Info);
JDIMENSION CVJPEG_GetOutputWidth(j_decompress_ptr Info);
JDIMENSION CVJPEG_GetOutputHeight(j_decompress_ptr Info);
int CVJPEG_GetOutputComponents(j_decompress_ptr Info);
JDIMENSION CVJPEG_GetOutputScanline(j_decompress_ptr Info);
// Rows of samples from the library's pool (JPOOL_IMAGE or JPOOL_PERMANENT), freed with the decompressor.
JSAMPARRAY CVJPEG_AllocSArray(j_decompress_ptr Info, int Pool, JDIMENSION SamplesPerRow, JDIMENSION Rows);
JDIMENSION CVJPEG_ReadScanlines(j_decompress_ptr Info, JSAMPARRAY Rows, JDIMENSION MaxLines);
bool CVJPEG_FinishDecompress(j_decompress_ptr Info);
