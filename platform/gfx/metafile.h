// The class library's metafile picture: Windows metafiles (with or without the placeable header) and enhanced
// metafiles, loaded whole into memory and played onto a canvas by a record player of our own.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TCanvas;
class TStream;

// A metafile's bytes and what its header says of it. Loading checks the header only; the records are read (and
// checked, one by one, against the record and the file) when the metafile is played, so a damaged record ends
// the playback there and what was drawn before it stays.
class TMetafile : public TObject
{
public:
    // Replaces the metafile by the file's or the stream's bytes (the stream from its position to its end).
    // Raises EInvalidGraphic when they are no metafile, leaving the metafile empty; file errors raise as the
    // file stream does.
    void LoadFromFile(const std::string& FileName);
    void LoadFromStream(TStream* Stream);
    // The same from memory; false (the metafile then empty) instead of raising.
    bool LoadFromBytes(std::span<const uint8_t> Bytes);
    void Clear();

    bool GetEmpty() const { return FBytes.empty(); }
    // True for an enhanced metafile, false for a Windows metafile.
    bool GetEnhanced() const { return FEnhanced; }
    // The picture's size in pixels at the screen resolution of the platform's drawing (96 pixels per inch, as its
    // fonts): from the frame of an enhanced metafile, from the placeable header's box, and for a Windows
    // metafile without one from its window extent taken as pixels. 0 when the metafile says nothing usable.
    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    // Metafiles draw only what their records draw, whatever this says; it is kept for the callers that mark the
    // picture as one to be drawn over another.
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }

    // Plays the records onto Canvas, the picture stretched into Dest. The canvas's pen, brush, font and clip
    // region are put back afterwards. Nothing outside the canvas's surface is touched.
    void Play(TCanvas& Canvas, const TRect& Dest) const;

    std::span<const uint8_t> Bytes() const { return FBytes; }

private:
    std::vector<uint8_t> FBytes;
    bool FEnhanced = false;
    bool FTransparent = false;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

namespace qm {

// The resolution at which the platform draws: metafile sizes in pixels are taken at it.
inline constexpr int32_t kMetafilePixelsPerInch = 96;

} // namespace qm
