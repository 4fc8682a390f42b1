// Globals of the I/O unit that the image library reads without depending on the I/O component.
#pragma once

#include "platform/base/types.h"

#include <atomic>
#include <cstdint>
#include <string>

// Folder for the library's temporary files; empty means the system's temporary folder.
extern QM_CONSTINIT_STRING std::string DefTEMPPATH;

class TStream;

// The LZW codec routines the GIF and TIFF codecs reach through hooks, so that a program can leave LZW out.
// GIF: decodes Width x Height indices from Stream into Output / encodes them at BitsPerPixel into Stream.
using TGIFLZWDecompFunc = void (*)(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Output);
using TGIFLZWCompFunc = void (*)(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, const uint8_t* Input,
                                 int32_t BitsPerPixel);
// TIFF: returns a decoded row (nil on error or after freeing its state in Id); the first call of a strip gives
// the strip's DataSize bytes, and no read leaves them / encodes Count bytes into Stream, every write through
// SafeStreamWrite, so a short write sets Aborting.
using TTIFFLZWDecompFunc = void* (*)(void* Data, int32_t DataSize, int32_t RowLength, void*& Id, int32_t FillOrder);
using TTIFFLZWCompFunc = void (*)(void* Data, int32_t Count, TStream* Stream, void*& Id, std::atomic<bool>& Aborting);

// The hooks every new parameters object copies; the I/O unit's start-up sets them to the codec routines, and nil
// leaves that direction of the format out.
extern constinit TGIFLZWDecompFunc DefGIF_LZWDECOMPFUNC;
extern constinit TGIFLZWCompFunc DefGIF_LZWCOMPFUNC;
extern constinit TTIFFLZWDecompFunc DefTIFF_LZWDECOMPFUNC;
extern constinit TTIFFLZWCompFunc DefTIFF_LZWCOMPFUNC;

// Switches of the codecs that the I/O unit's start-up resets: colour management in the colour conversions, the
// private TIFF tag that carries vector objects, and positions relative to a stream's start position.
extern constinit bool cvgEnableCMS;
extern constinit int32_t cvgObjectsTIFFTag;
extern constinit bool cvgUseRelativeStreams;
