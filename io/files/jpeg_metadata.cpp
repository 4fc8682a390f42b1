// JPEG metadata without re-encoding: the marker list before a save, IPTC and EXIF injection into files and
// streams, the lossless transform front ends and the quality estimate.
#include "io/files/jpeg_metadata.h"

#include "codecs/jpeg/jpeg_format.h"
#include "codecs/jpeg/jpeg_markers.h"
#include "codecs/jpeg/xmp_markers.h"
#include "codecs/params/io_params.h"
#include "core/metadata/exif.h"
#include "io/component/corvane_io.h"
#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/replacing_file.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace {

using qm::jpeg::kAPP1;
using qm::jpeg::kAPP13;
constexpr size_t kMaxMarkerPayload = qm::jpeg::kMaxSegmentPayload;
constexpr std::array<uint8_t, 6> kResolutionResource = {'8', 'B', 'I', 'M', 0x03, 0xED};
constexpr size_t kResolutionRecordSize = 16;

void PutBigEndian32(uint8_t* P, uint32_t V)
{
    P[0] = static_cast<uint8_t>(V >> 24);
    P[1] = static_cast<uint8_t>(V >> 16);
    P[2] = static_cast<uint8_t>(V >> 8);
    P[3] = static_cast<uint8_t>(V);
}

void PutBigEndian16(uint8_t* P, uint16_t V)
{
    P[0] = static_cast<uint8_t>(V >> 8);
    P[1] = static_cast<uint8_t>(V);
}

// The 16-byte record: both resolutions in 16.16 fixed point, pixels per inch, sizes in inches.
void WriteResolutionRecord(uint8_t* Record, int32_t DpiX, int32_t DpiY)
{
    PutBigEndian32(Record, static_cast<uint32_t>(DpiX) << 16);
    PutBigEndian16(Record + 4, 1);
    PutBigEndian16(Record + 6, 1);
    PutBigEndian32(Record + 8, static_cast<uint32_t>(DpiY) << 16);
    PutBigEndian16(Record + 12, 1);
    PutBigEndian16(Record + 14, 1);
}

// The offset of the resolution record inside an APP13 payload, when the payload holds the resource and its
// whole record. The resource's name is a length-prefixed text padded to an even size (two zero bytes empty).
std::optional<size_t> FindResolutionRecord(const uint8_t* Data, size_t Length)
{
    const uint8_t* end = Data + Length;
    const uint8_t* found = std::search(Data, end, kResolutionResource.begin(), kResolutionResource.end());
    if (found == end)
        return std::nullopt;
    size_t p = static_cast<size_t>(found - Data) + kResolutionResource.size();
    if (p >= Length)
        return std::nullopt;
    p += (size_t{Data[p]} + 2) & ~size_t{1};
    if (p + 4 > Length)
        return std::nullopt;
    const uint32_t size =
        (uint32_t{Data[p]} << 24) | (uint32_t{Data[p + 1]} << 16) | (uint32_t{Data[p + 2]} << 8) | Data[p + 3];
    p += 4;
    if (size < kResolutionRecordSize || p + kResolutionRecordSize > Length)
        return std::nullopt;
    return p;
}

// Replaces the first marker of Type that Holds accepts by Payload at the end of the list.
void ReplaceMarker(TCVMarkerList& Markers, uint8_t Type, const std::vector<uint8_t>& Payload,
                   bool (*Holds)(const uint8_t*, int32_t))
{
    for (int32_t i = 0; i < Markers.GetCount(); ++i)
        if (Markers.GetMarkerType(i) == Type && Holds(Markers.GetMarkerData(i), Markers.GetMarkerLength(i))) {
            Markers.DeleteMarker(i);
            break;
        }
    Markers.AddMarker(Type, Payload.data(), static_cast<uint16_t>(Payload.size()));
}

bool HoldsXmp(const uint8_t* Data, int32_t Length)
{
    return CVFindXMPFromJpegTag(Data, Length) != nullptr;
}

void PrepareIptc(TIOParamsVals& Params)
{
    TCVMarkerList& markers = Params.JPEG_MarkerList;
    const bool changed = Params.IPTC_Info.GetModified();
    if (!changed && !(Params.IPTC_Info.GetCount() > 0 && markers.GetCount() == 0))
        return;
    std::vector<uint8_t> block;
    Params.IPTC_Info.SaveToStandardBuffer(block, true);
    const int32_t index = markers.IndexOf(kAPP13);
    if (block.empty()) {
        // An APP13 that holds no IPTC datasets (only other image resources) has nothing to remove.
        TCVIPTCInfoList old;
        if (index >= 0 && old.LoadFromStandardBuffer(markers.GetMarkerData(index), markers.GetMarkerLength(index)))
            markers.DeleteMarker(index);
        return;
    }
    if (block.size() > kMaxMarkerPayload)
        return; // no marker can hold it: the list keeps what it had
    const auto length = static_cast<uint16_t>(block.size());
    if (index >= 0)
        markers.SetMarker(index, kAPP13, block.data(), length);
    else
        markers.AddMarker(kAPP13, block.data(), length);
}

void PrepareExif(TIOParamsVals& Params)
{
    if (!Params.EXIF_HasEXIF)
        return;
    std::vector<uint8_t> payload;
    CVJpegExifPayload(Params, payload);
    if (payload.empty() || payload.size() > kMaxMarkerPayload)
        return;
    ReplaceMarker(Params.JPEG_MarkerList, kAPP1, payload, &CheckEXIFFromStandardBuffer);
}

void PrepareXmp(TIOParamsVals& Params)
{
    if (Params.XMP_Info.empty())
        return;
    std::vector<uint8_t> payload;
    CVSaveXMPToJpegTag(&Params, payload);
    if (payload.size() > kMaxMarkerPayload)
        return;
    ReplaceMarker(Params.JPEG_MarkerList, kAPP1, payload, &HoldsXmp);
}

using TInjector = std::function<bool(TStream* In, TStream* Out, TProgressRec& Progress)>;

// Copies the whole file with the new block, the copy written back over the file when it worked; the file is held
// against other edits from the read to the write.
bool InjectIntoFile(const std::string& FileName, TProgressRec& Progress, const TInjector& Inject)
{
    bool result = false;
    qm::EditFileInto(FileName, [&](TMemoryStream& Input, TMemoryStream& Output) {
        Output.SetSize(Input.GetSize());
        Output.SetPosition(0);
        result = Inject(&Input, &Output, Progress);
        Output.SetSize(Output.GetPosition());
        return result;
    });
    return result;
}

// A progress record that reports nothing and keeps its own abort flag.
struct TQuietProgress
{
    std::atomic<bool> Aborting{false};
    TProgressRec Rec;
    TQuietProgress() { Rec.AbortFlag = &Aborting; }
};

// The EXIF step after a transform: Transformed is loaded small, its EXIF brought in line with the new
// picture, and the transformed data copied into Out with that EXIF block.
void UpdateTransformedExif(TMemoryStream& Transformed, TStream* Out)
{
    TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->Params().JPEG_Scale = ioJPEG_EIGHTH;
    Transformed.SetPosition(0);
    io->LoadFromStreamFormat(&Transformed, ioJPEG);
    Transformed.SetPosition(0);
    if (io->GetAborting()) {
        // Nothing to bring in line: a block made from a picture that did not load would only lose the old one.
        Out->CopyFrom(&Transformed, Transformed.GetSize());
        return;
    }
    // The block written holds the EXIF set whatever the load found: orientation 1 and the new thumbnail.
    io->Params().EXIF_HasEXIF = true;
    io->Params().SetEXIF_Orientation(1);
    io->Params().UpdateEXIFThumbnail();
    io->InjectJpegEXIFStream(&Transformed, Out);
}

} // namespace

// Marker preparation ------------------------------------------------------------------------------------------

void qm::UpdateAPP138BimResolution(TIOParamsVals& Params)
{
    TCVMarkerList& markers = Params.JPEG_MarkerList;
    const int32_t index = markers.IndexOf(kAPP13);
    if (index < 0)
        return;
    uint8_t* data = markers.GetMarkerData(index);
    const auto length = static_cast<size_t>(static_cast<uint16_t>(markers.GetMarkerLength(index)));
    if (data == nullptr)
        return;
    if (const std::optional<size_t> record = FindResolutionRecord(data, length))
        WriteResolutionRecord(data + *record, Params.GetDpiX(), Params.GetDpiY());
}

void qm::PrepareJpegSaveMarkers(TIOParamsVals& Params)
{
    UpdateAPP138BimResolution(Params);
    PrepareIptc(Params);
    PrepareExif(Params);
    PrepareXmp(Params);
}

// Injection -------------------------------------------------------------------------------------------------

void TCorvaneIO::UpdateAPP138BimResolution()
{
    qm::UpdateAPP138BimResolution(Params());
}

bool TCorvaneIO::InjectJpegBlock(const std::string& FileName, const TJpegInjector& Inject)
{
    FAborting = false;
    bool result = false;
    RunFileChange([&] {
        TProgressRec progress = MakeProgressRec();
        result = InjectIntoFile(FileName, progress, Inject);
    });
    return result;
}

bool TCorvaneIO::InjectJpegIPTC(const std::string& FileName)
{
    return InjectJpegBlock(FileName, [this](TStream* In, TStream* Out, TProgressRec& P) {
        return CVJpegInjectIPTC(In, Out, Params().IPTC_Info, P);
    });
}

bool TCorvaneIO::InjectJpegEXIF(const std::string& FileName)
{
    return InjectJpegBlock(FileName, [this](TStream* In, TStream* Out, TProgressRec& P) {
        return CVJpegInjectEXIF(In, Out, Params(), P);
    });
}

bool TCorvaneIO::InjectJpegIPTCStream(TStream* InStream, TStream* OutStream)
{
    TQuietProgress progress;
    return CVJpegInjectIPTC(InStream, OutStream, Params().IPTC_Info, progress.Rec);
}

bool TCorvaneIO::InjectJpegEXIFStream(TStream* InStream, TStream* OutStream)
{
    TQuietProgress progress;
    return CVJpegInjectEXIF(InStream, OutStream, Params(), progress.Rec);
}

// Lossless transforms -------------------------------------------------------------------------------------------

bool JpegLosslessTransformStream(TStream* In, TStream* Out, TCVJpegTransform Transform, bool GrayScale,
                                 TCVJpegCopyMarkers CopyMarkers, const TRect& CutRect, bool UpdateEXIF)
{
    TQuietProgress progress;
    if (!UpdateEXIF) {
        CVJpegLosslessTransform(In, Out, progress.Rec, Transform, GrayScale, CopyMarkers, CutRect);
        return !progress.Aborting;
    }
    // The EXIF step runs on whatever the transform left, as a failed transform's output is not used anyway.
    TMemoryStream transformed;
    CVJpegLosslessTransform(In, &transformed, progress.Rec, Transform, GrayScale, CopyMarkers, CutRect);
    UpdateTransformedExif(transformed, Out);
    return !progress.Aborting;
}

namespace {

// InFile transformed whole in memory, the result taking the place of a file named OutFile only then: so InFile and
// OutFile may be one file (held against other edits from the read to the write), and a failure (false, or a
// raise) leaves any file of the name as it was.
bool TransformIntoFile(const std::string& InFile, const std::string& OutFile, TCVJpegTransform Transform,
                       bool GrayScale, TCVJpegCopyMarkers CopyMarkers, const TRect& CutRect, bool UpdateEXIF)
{
    const auto transform = [&](TStream& In, TStream& Out) {
        return JpegLosslessTransformStream(&In, &Out, Transform, GrayScale, CopyMarkers, CutRect, UpdateEXIF);
    };
    if (qm::NameTheSameFile(InFile, OutFile))
        return qm::EditFileInto(OutFile, transform);
    TMemoryStream out;
    {
        TFileStream in(InFile, qm::kOpenReadDenyWrite);
        if (!transform(in, out))
            return false;
    }
    qm::ReplaceFileContent(OutFile, out.GetMemory(), out.GetSize());
    return true;
}

} // namespace

bool JpegLosslessTransform(const std::string& InFile, const std::string& OutFile, TCVJpegTransform Transform,
                           bool GrayScale, TCVJpegCopyMarkers CopyMarkers, const TRect& CutRect, bool UpdateEXIF)
{
    try {
        // The in-place form is JpegLosslessTransform2; one file given twice is refused, as it always was.
        std::error_code error;
        if (std::filesystem::equivalent(InFile, OutFile, error))
            return false;
        return TransformIntoFile(InFile, OutFile, Transform, GrayScale, CopyMarkers, CutRect, UpdateEXIF);
    } catch (const EWriteError&) {
        throw; // a write the system refused, which says why
    } catch (const Exception&) {
        return false;
    }
}

bool JpegLosslessTransform(const std::string& InFile, const std::string& OutFile, TCVJpegTransform Transform)
{
    return JpegLosslessTransform(InFile, OutFile, Transform, false, jcCopyAll, TRect{}, true);
}

bool JpegLosslessTransform2(const std::string& FileName, TCVJpegTransform Transform, bool GrayScale,
                            TCVJpegCopyMarkers CopyMarkers, const TRect& CutRect, bool UpdateEXIF)
{
    try {
        return TransformIntoFile(FileName, FileName, Transform, GrayScale, CopyMarkers, CutRect, UpdateEXIF);
    } catch (const EWriteError&) {
        throw;
    } catch (const Exception&) {
        return false;
    }
}

// Quality ---------------------------------------------------------------------------------------------------

int32_t CVCalcJpegStreamQuality(TStream* Stream)
{
    std::vector<int32_t> qualities;
    const int32_t count = CVGetJpegQuality(Stream, qualities);
    if (count == 0)
        return 0;
    int64_t sum = 0;
    for (int32_t q : qualities)
        sum += q;
    return static_cast<int32_t>(sum / count);
}

int32_t CVCalcJpegFileQuality(const std::string& FileName)
{
    TFileStream stream(FileName, qm::kOpenReadDenyWrite);
    return CVCalcJpegStreamQuality(&stream);
}
