// What a format's steps see of the I/O component that runs them: the picture, the parameters, the background, the
// attached view's layers and the few loads of the component's own that some formats hand over to. A format's
// record and steps know nothing else of the component above them; the component hands each step a host.
#pragma once

#include "io/formats/format_registry.h"
#include "platform/base/types.h"

#include <cstdint>
#include <string>

class TCVBitmap;
class TIOParamsVals;
class TStream;

namespace qm {

class TCVViewLayers;

class TCVFormatHost
{
public:
    // The picture a load reads into and a save writes; nil without one.
    virtual TCVBitmap* GetCVBitmap() = 0;
    virtual TIOParamsVals& Params() = 0;
    // A resolution below 2 becomes the default one.
    virtual void CheckDPI() = 0;
    // The attached view's background, else the component's own; some files carry one.
    virtual TColor GetReBackground() = 0;
    virtual void SetReBackground(TColor Value) = 0;
    // The layers of the attached view; nil without an attached view. A view without layers answers 0 for their
    // count.
    virtual TCVViewLayers* GetAttachedLayers() = 0;

    // The component's own loads, for formats whose files it reads by other means than their codec: the stream in
    // another format (camera RAW handed to a plug-in that owns its extension), an AVI file frame through the media
    // layer, a metafile through the platform's player, and the views' own files.
    virtual void LoadFromStreamFormat(TStream* Stream, TIOFileTypeCode FileFormat) = 0;
    virtual void LoadAVIFile(const std::string& FileName) = 0;
    virtual void ImportMetafile(const std::string& FileName, int32_t Width, int32_t Height, bool WithAlpha) = 0;
    virtual void LoadViewerFile(const std::string& FileName, int32_t FileType) = 0;
    virtual void LoadViewerStream(TStream* Stream, int32_t FileType) = 0;

protected:
    TCVFormatHost() = default;
    TCVFormatHost(const TCVFormatHost&) = default;
    TCVFormatHost& operator=(const TCVFormatHost&) = default;
    ~TCVFormatHost() = default;
};

} // namespace qm
