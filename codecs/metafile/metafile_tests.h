// The signature tests of enhanced metafiles (file type 10) and Windows metafiles (file type 9). Both put the
// stream's position back and raise nothing.
#pragma once

class TStream;

// True when the first record's type (32 bits) is 1 and the 32-bit value at offset 40 is the signature " EMF".
bool CVEMFTryStream(TStream* Stream);

// True for a metafile header (type word 1, header size 9 words, a zero word at offset 16) at the start, or after
// the 22-byte placeable-metafile header its key announces.
bool CVWMFTryStream(TStream* Stream);
