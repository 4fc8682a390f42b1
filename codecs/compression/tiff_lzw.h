// TIFF's LZW codec (compression 5): 9- to 12-bit codes packed from the most significant bit, Clear 256, end of
// information 257, and the code width growing one code early. Reached through the I/O unit's hooks, not by name.
#pragma once

#include <atomic>
#include <cstdint>

class TStream;

// Decodes a strip row by row. Id nil: starts a strip over the DataSize bytes at Data (rows of RowLength bytes,
// fill order 1 or 2) and decodes its first row; the strip is read in place, so those bytes must stay until the
// state is freed. Id set and Data not nil: the next row (Data, DataSize and RowLength are then ignored). Data
// nil: frees the state, clears Id and returns nil.
// Returns RowLength decoded bytes inside the state, valid until the next call, or nil after a bad code; every
// later call of the strip then returns nil too. A code that would run past the strip ends it as the end code
// does: the rest of the row stays zero.
void* TIFFLZWDecompress(void* Data, int32_t DataSize, int32_t RowLength, void*& Id, int32_t FillOrder);

// Encodes a strip. Id nil: starts a code stream (Clear first) into Stream and codes Count bytes. Id set and Data
// not nil: codes Count more bytes of the same code stream. Data nil: writes the pending string and the end code,
// flushes and frees the state. Writes go through SafeStreamWrite: a short write sets Aborting and nothing more is
// written for the strip.
void TIFFLZWCompress(void* Data, int32_t Count, TStream* Stream, void*& Id, std::atomic<bool>& Aborting);

// Sets DefTIFF_LZWDECOMPFUNC and DefTIFF_LZWCOMPFUNC to the two functions above.
void CVInstallTIFFLZW();
