// Finding a picture's format from its content: the fixed stream headers, the codecs' tests in a fixed order, the
// plug-ins' tests, and the correction by file extension.
#pragma once

#include "io/formats/format_registry.h"

#include <string>

class TStream;

// The format of the data at the stream's position, 0 when no test recognises it. The position is the same
// afterwards, also when a test fails by raising (which ends the detection with 0).
TIOFileTypeCode FindStreamFormat(TStream* Stream);

// The format of a file from its content, corrected by its extension: a camera-RAW extension turns a TIFF
// container into camera RAW, a plug-in's extension wins over the content, and with VerifyExtension a content
// that disagrees with the extension gives 0 (icons and cursors, whose headers are alike, take the extension's).
// 0 for an empty name, a missing file or one that cannot be read.
TIOFileTypeCode FindFileFormat(const std::string& FileName, bool VerifyExtension);

// True when the stream at its position holds an AVI file ("RIFF", a length, "AVI "); the position is kept.
bool AVITryStream(TStream* Stream);
