// The TIFF LZW decoder and encoder as they stood before their loops were restructured for speed: the reference
// for the byte-for-byte comparison test. Same contracts as TIFFLZWDecompress and TIFFLZWCompress.
#pragma once

#include <atomic>
#include <cstdint>

class TStream;

namespace qm::test::reference {

void* LzwDecompress(void* Data, int32_t DataSize, int32_t RowLength, void*& Id, int32_t FillOrder);
void LzwCompress(void* Data, int32_t Count, TStream* Stream, void*& Id, std::atomic<bool>& Aborting);

} // namespace qm::test::reference
