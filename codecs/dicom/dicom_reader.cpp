// The DICOM reader's walk over the data elements: element headers in either VR form and byte order, the tag
// list, the picture attributes, and the hand-over to the frame decoders at the pixel data.
#include "codecs/dicom/dicom.h"

#include "codecs/common/codec_io.h"
#include "codecs/common/page_walks.h"
#include "codecs/dicom/dicom_dictionary.h"
#include "codecs/dicom/dicom_internal.h"
#include "codecs/params/io_params.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using qm::dicom::TImageAttributes;
using VRText = std::array<char, 2>;

constexpr int64_t kPreambleSize = 128;
constexpr uint32_t kUndefinedLength = 0xFFFFFFFF;

bool IsVR(const VRText& VR, const char* Text)
{
    return VR[0] == Text[0] && VR[1] == Text[1];
}

// VRs whose explicit form has two reserved bytes and a 32-bit length.
bool HasLongLength(const VRText& VR)
{
    for (const char* vr : {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"})
        if (IsVR(VR, vr))
            return true;
    return false;
}

uint16_t Get16(const uint8_t* P, bool Little)
{
    return Little ? static_cast<uint16_t>(P[0] | (P[1] << 8)) : static_cast<uint16_t>((P[0] << 8) | P[1]);
}

uint32_t Get32(const uint8_t* P, bool Little)
{
    const uint32_t a = P[0], b = P[1], c = P[2], d = P[3];
    return Little ? a | (b << 8) | (c << 16) | (d << 24) : (a << 24) | (b << 16) | (c << 8) | d;
}

// The bytes of one element of the VR in a numeric value.
int32_t ElementSize(const VRText& VR)
{
    if (IsVR(VR, "SS") || IsVR(VR, "US"))
        return 2;
    if (IsVR(VR, "UL") || IsVR(VR, "SL") || IsVR(VR, "FL"))
        return 4;
    if (IsVR(VR, "FD"))
        return 8;
    return 1;
}

// The single numeric value at the start of Value: read only when the value holds exactly one element; 0 else.
int32_t SingleNumber(const std::vector<uint8_t>& Value, const VRText& VR, bool Little)
{
    const int32_t size = ElementSize(VR);
    if (size == 8 || static_cast<int64_t>(Value.size()) / size != 1)
        return 0;
    if (size == 1)
        return Value[0];
    if (size == 2)
        return IsVR(VR, "SS") ? static_cast<int16_t>(Get16(Value.data(), Little)) : Get16(Value.data(), Little);
    return static_cast<int32_t>(Get32(Value.data(), Little));
}

std::string Trimmed(const std::vector<uint8_t>& Value)
{
    std::string text(Value.begin(), Value.end());
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(std::string(" \t\r\n\0", 5));
    return text.substr(first, last - first + 1);
}

// The first value of a decimal text (before any backslash), or Fallback when it does not parse.
double FirstDecimal(const std::vector<uint8_t>& Value, double Fallback)
{
    std::string text = Trimmed(Value);
    text = text.substr(0, text.find('\\'));
    const size_t last = text.find_last_not_of(' ');
    text = last == std::string::npos ? std::string() : text.substr(0, last + 1);
    if (text.empty())
        return Fallback;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() ? value : Fallback;
}

int32_t IntegerText(const std::vector<uint8_t>& Value, int32_t Fallback)
{
    const std::string text = Trimmed(Value);
    if (text.empty())
        return Fallback;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() + text.size() && value >= 0 && value <= INT32_MAX ? static_cast<int32_t>(value)
                                                                                 : Fallback;
}

void TakeAttribute(TImageAttributes& A, uint16_t Group, uint16_t Element, const std::vector<uint8_t>& Value,
                   int32_t Number)
{
    const uint32_t tag = (uint32_t{Group} << 16) | Element;
    switch (tag) {
    case 0x00020010:
        A.TransferSyntax = Trimmed(Value);
        if (A.TransferSyntax == qm::dicom::kBigEndianSyntax)
            A.LittleEndian = false;
        break;
    case 0x00280002:
        A.SamplesPerPixel = Number;
        break;
    case 0x00280004:
        A.Photometric = Trimmed(Value);
        break;
    case 0x00280006:
        A.PlanarConfiguration = Number;
        break;
    case 0x00280008:
        A.NumberOfFrames = std::max(1, IntegerText(Value, 1));
        break;
    case 0x00280010:
        A.Rows = Number;
        break;
    case 0x00280011:
        A.Columns = Number;
        break;
    case 0x00280100:
        A.BitsAllocated = Number;
        if (A.BitsStored == 0)
            A.BitsStored = Number;
        break;
    case 0x00280101:
        A.BitsStored = Number;
        if (A.BitsAllocated == 0)
            A.BitsAllocated = Number;
        break;
    case 0x00280103:
        A.PixelRepresentation = Number;
        break;
    case 0x00281050: {
        // A centre of 0 turns windowing off, as an unparsable one does.
        const double centre = FirstDecimal(Value, -1);
        A.WindowCentre = centre == 0 ? -1 : centre;
        break;
    }
    case 0x00281051:
        A.WindowWidth = FirstDecimal(Value, -1);
        break;
    // An unparsable slope or intercept keeps the identity: -1 would invert the picture.
    case 0x00281052:
        A.RescaleIntercept = FirstDecimal(Value, 0);
        break;
    case 0x00281053:
        A.RescaleSlope = FirstDecimal(Value, 1);
        break;
    default:
        break;
    }
}

struct TElementHeader
{
    uint16_t Group = 0;
    uint16_t Element = 0;
    VRText VR{};
    uint32_t Length = 0;
};

// Reads one element header at the position; false (abort flag set) when the stream ends inside it.
bool ReadElementHeader(TStream* Stream, const TImageAttributes& A, TElementHeader& H, TProgressRec& Progress)
{
    std::array<uint8_t, 6> head{};
    if (!qm::ReadExact(Stream, head.data(), 6, Progress))
        return false;
    // The file meta group is always little-endian; the rest follows the transfer syntax.
    const bool little = Get16(head.data(), true) == 2 || A.LittleEndian;
    H.Group = Get16(head.data(), little);
    H.Element = Get16(head.data() + 2, little);
    const bool swapped = H.Group != 2 && !A.LittleEndian;
    H.VR = qm::dicom::LookUpVR(H.Group, H.Element);
    const VRText fileVR{static_cast<char>(head[4]), static_cast<char>(head[5])};
    const bool explicitVR =
        H.Group == 2 || (fileVR[0] >= 'A' && fileVR[0] <= 'Z' && fileVR[1] >= 'A' && fileVR[1] <= 'Z');
    std::array<uint8_t, 4> length{};
    if (explicitVR && !IsVR(H.VR, "!!")) {
        if (IsVR(H.VR, "xs"))
            H.VR = fileVR;
        if (HasLongLength(fileVR)) {
            if (!qm::SkipExact(Stream, 2, Progress) || !qm::ReadExact(Stream, length.data(), 4, Progress))
                return false;
            H.Length = Get32(length.data(), !swapped);
        } else {
            if (!qm::ReadExact(Stream, length.data(), 2, Progress))
                return false;
            H.Length = Get16(length.data(), !swapped);
        }
        return true;
    }
    // Implicit VR, or an item tag: the two bytes read are the start of a 32-bit length.
    length[0] = head[4];
    length[1] = head[5];
    if (!qm::ReadExact(Stream, length.data() + 2, 2, Progress))
        return false;
    H.Length = Get32(length.data(), !swapped);
    return true;
}

bool IsPixelData(const TElementHeader& H)
{
    return H.Group == 0x7FE0 && H.Element == 0x0010;
}

void PublishPicture(TIOParamsVals& Params, const TImageAttributes& A)
{
    Params.BitsPerSample = A.BitsStored;
    Params.SamplesPerPixel = A.SamplesPerPixel;
    Params.Width = Params.OriginalWidth = A.Columns;
    Params.Height = Params.OriginalHeight = A.Rows;
    Params.SetImageCount(A.NumberOfFrames);
}

// Walks the elements to the pixel data (or the end); false when the stream ends inside an element.
bool WalkElements(TStream* Stream, TIOParamsVals& Params, TImageAttributes& A, qm::dicom::TPixelData& Pixels,
                  bool& FoundPixels, TProgressRec& Progress)
{
    const int64_t size = Stream->GetSize();
    // Undefined-length sequences entered and not yet closed: pixel data inside them (an icon) are no picture.
    int32_t depth = 0;
    while (Stream->GetPosition() < size && !qm::IsAborted(Progress)) {
        TElementHeader h;
        if (!ReadElementHeader(Stream, A, h, Progress))
            return false;
        if (IsPixelData(h) && depth == 0) {
            Pixels.Start = Stream->GetPosition();
            Pixels.Length = h.Length;
            FoundPixels = true;
            return true;
        }
        if (h.Length == kUndefinedLength) {
            if (IsVR(h.VR, "SQ") || IsPixelData(h))
                ++depth;
            continue;
        }
        if (h.Group == 0xFFFE && h.Element == 0xE0DD && depth > 0)
            --depth;
        std::vector<uint8_t> value;
        if (h.Length > 0 && h.Length < static_cast<uint64_t>(size)) {
            value.resize(h.Length);
            if (!qm::ReadExact(Stream, value.data(), h.Length, Progress))
                return false;
        }
        const bool little = h.Group == 2 || A.LittleEndian;
        const int32_t number = SingleNumber(value, h.VR, little);
        Params.DICOM_Tags.AddTag(h.Group, h.Element, std::string(h.VR.data(), 2), value.data(),
                                 static_cast<int32_t>(value.size()));
        TakeAttribute(A, h.Group, h.Element, value, number);
    }
    return true;
}

// What the walk to the pixel data found, kept for the next frame of a load of many: the elements (held once by
// every frame), the attributes, and where the pixel data start.
struct TKeptElements
{
    bool Complete = false;
    TCVDICOMTags Tags;
    TImageAttributes Attributes;
    qm::dicom::TPixelData Pixels;
    bool FoundPixels = false;
    int64_t End = 0;
};

// WalkElements, once for a load of many frames: the frames after the first take what the first one's walk found,
// their elements the same list as its own. A walk into parameters that hold elements already adds to them, and
// is not kept.
bool WalkOrTakeElements(TStream* Stream, TIOParamsVals& Params, TImageAttributes& A, qm::dicom::TPixelData& Pixels,
                        bool& FoundPixels, TProgressRec& Progress)
{
    TKeptElements* kept = Params.DICOM_Tags.GetCount() == 0
                              ? qm::TPageWalkScope::KeptWalk<TKeptElements>(Stream, Stream->GetPosition())
                              : nullptr;
    if (kept != nullptr && kept->Complete) {
        Params.DICOM_Tags.Assign(&kept->Tags);
        A = kept->Attributes;
        Pixels = kept->Pixels;
        FoundPixels = kept->FoundPixels;
        Stream->SetPosition(kept->End);
        return true;
    }
    if (!WalkElements(Stream, Params, A, Pixels, FoundPixels, Progress))
        return false;
    if (kept != nullptr && !qm::IsAborted(Progress)) {
        kept->Complete = true;
        kept->Tags.Assign(&Params.DICOM_Tags);
        kept->Attributes = A;
        kept->Pixels = Pixels;
        kept->FoundPixels = FoundPixels;
        kept->End = Stream->GetPosition();
    }
    return true;
}

} // namespace

bool CVDICOMTryStream(TStream* Stream)
{
    const int64_t start = Stream->GetPosition();
    std::array<char, 4> magic{};
    bool found = false;
    if (Stream->GetSize() - start >= kPreambleSize + 4) {
        Stream->SetPosition(start + kPreambleSize);
        found = Stream->Read(magic.data(), 4) == 4 && std::memcmp(magic.data(), "DICM", 4) == 0;
    }
    Stream->SetPosition(start);
    return found;
}

void CVDICOMRead(TStream* Stream, TIOParamsVals* Params, TCVBitmap* Bitmap, TProgressRec& Progress, bool Preview)
{
    // A file without the preamble and "DICM" is a bare data set, read from where it starts.
    if (CVDICOMTryStream(Stream))
        Stream->Seek(kPreambleSize + 4, soCurrent);
    TImageAttributes attributes;
    qm::dicom::TPixelData pixels;
    bool foundPixels = false;
    if (!WalkOrTakeElements(Stream, *Params, attributes, pixels, foundPixels, Progress))
        return;
    if (foundPixels) {
        PublishPicture(*Params, attributes);
        pixels.Frame = std::clamp(Params->GetImageIndex(), 0, attributes.NumberOfFrames - 1);
        if (!Preview && Bitmap != nullptr)
            qm::dicom::DecodePixelData(Stream, attributes, pixels, *Bitmap, Progress);
    }
    Params->SetImageCount(attributes.NumberOfFrames);
}

int32_t CVDICOMImageCount(TStream* Stream)
{
    const int64_t start = Stream->GetPosition();
    TIOParamsVals params(nullptr);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    CVDICOMRead(Stream, &params, nullptr, progress, true);
    Stream->SetPosition(start);
    return aborting ? 0 : params.GetImageCount();
}

int32_t CVDICOMImageCount(const std::string& FileName)
{
    try {
        TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
        return CVDICOMImageCount(&stream);
    } catch (const std::exception&) {
        return 0;
    }
}
