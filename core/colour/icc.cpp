// TCVICC over Little CMS: profiles from memory, the built-in sRGB profile, cached transforms, the profile texts.
#include "core/colour/icc.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <span>

#include "core/base/numeric.h"
#include "core/base/pixel_bytes.h"
#include "core/base/streams.h"
#include "platform/base/streams.h"

bool CVLoadColorManagement()
{
    return true;
}

namespace qm {

void ColourProfileCloser::operator()(void* profile) const noexcept
{
    cmsCloseProfile(profile);
}

void ColourTransformDeleter::operator()(void* transform) const noexcept
{
    cmsDeleteTransform(transform);
}

namespace {

constexpr std::array<int32_t, kCVColorSpaceCount> kPixelBytes{3, 3, 4, 6, 3, 1, 6, 6, 3};

bool IsColorSpace(int32_t code)
{
    return code >= 0 && code < kCVColorSpaceCount;
}

// One pixel between the run and the transform: up to four 16-bit channels, each 8-bit value v widened to v * 257.
using Staged = std::array<uint16_t, 4>;

// Runs up to this many pixels (a single-pixel conversion above all) are staged without touching the heap.
constexpr int32_t kLocalStage = 16;

struct LcmsType
{
    cmsUInt32Number Space;
    cmsUInt32Number Channels;
};

// The colour-management library's colour types as Little CMS sees them; a three-channel run names no colour
// space, so Little CMS does not check it against the profile and the holder checks the channel count itself.
LcmsType LcmsTypeOf(int32_t colourType)
{
    switch (colourType) {
    case 1:
        return {PT_GRAY, 1};
    case 2:
        return {PT_RGB, 3};
    case 5:
        return {PT_Lab, 3};
    case 7:
        return {PT_CMYK, 4};
    default:
        return {PT_ANY, 3};
    }
}

cmsUInt32Number StagedFormat(int32_t code)
{
    const LcmsType type = LcmsTypeOf(CV_CS2IF[static_cast<size_t>(code)]);
    return COLORSPACE_SH(type.Space) | CHANNELS_SH(type.Channels) | BYTES_SH(2) | EXTRA_SH(4 - type.Channels);
}

// A three-channel run fits only a profile whose own colour space has three channels.
bool FitsProfile(int32_t code, cmsHPROFILE profile)
{
    if (LcmsTypeOf(CV_CS2IF[static_cast<size_t>(code)]).Space != PT_ANY)
        return true;
    return cmsChannelsOfColorSpace(cmsGetColorSpace(profile)) == 3;
}

uint16_t Widen(uint8_t v)
{
    return static_cast<uint16_t>(v * 257);
}

uint8_t High(uint16_t w)
{
    return static_cast<uint8_t>(w >> 8);
}

// The run's pixel as the transform takes it. Lab's a and b are signed bytes; the transform's Lab words put
// zero at 128 * 257, so their sign bit is flipped before widening.
Staged StageIn(int32_t code, const uint8_t* p)
{
    switch (code) {
    case cvcmsBGR:
        return {Widen(p[2]), Widen(p[1]), Widen(p[0]), 0};
    case cvcmsCMYK:
        return {Widen(uint8_t(255 - p[0])), Widen(uint8_t(255 - p[1])), Widen(uint8_t(255 - p[2])),
                Widen(uint8_t(255 - p[3]))};
    case cvcmsCMYK6:
        return {Widen(p[0]), Widen(p[1]), Widen(p[2]), Widen(p[3])};
    case cvcmsCIELab:
        return {Widen(p[0]), Widen(uint8_t(p[1] ^ 0x80)), Widen(uint8_t(p[2] ^ 0x80)), 0};
    case cvcmsGray8:
        return {Widen(p[0]), 0, 0, 0};
    case cvcmsRGB48:
        return {qm::LoadAs<uint16_t>(p), qm::LoadAs<uint16_t>(p + 2), qm::LoadAs<uint16_t>(p + 4), 0};
    case cvcmsRGB48_SE:
        return {CVSwapWord(qm::LoadAs<uint16_t>(p)), CVSwapWord(qm::LoadAs<uint16_t>(p + 2)),
                CVSwapWord(qm::LoadAs<uint16_t>(p + 4)), 0};
    default: // cvcmsRGB, cvcmsYCBCR
        return {Widen(p[0]), Widen(p[1]), Widen(p[2]), 0};
    }
}

// The inverse of StageIn, an 8-bit value being the high byte of its word. A six-byte CMYK pixel keeps its last
// two bytes.
void StageOut(int32_t code, const Staged& w, uint8_t* p)
{
    switch (code) {
    case cvcmsBGR:
        p[0] = High(w[2]);
        p[1] = High(w[1]);
        p[2] = High(w[0]);
        break;
    case cvcmsCMYK:
        for (size_t i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(255 - High(w[i]));
        break;
    case cvcmsCMYK6:
        for (size_t i = 0; i < 4; ++i)
            p[i] = High(w[i]);
        break;
    case cvcmsCIELab:
        p[0] = High(w[0]);
        p[1] = static_cast<uint8_t>(High(w[1]) ^ 0x80);
        p[2] = static_cast<uint8_t>(High(w[2]) ^ 0x80);
        break;
    case cvcmsGray8:
        p[0] = High(w[0]);
        break;
    case cvcmsRGB48:
        for (size_t i = 0; i < 3; ++i)
            qm::StoreAs(p + 2 * i, w[i]);
        break;
    case cvcmsRGB48_SE:
        for (size_t i = 0; i < 3; ++i)
            qm::StoreAs(p + 2 * i, CVSwapWord(w[i]));
        break;
    default: // cvcmsRGB, cvcmsYCBCR
        for (size_t i = 0; i < 3; ++i)
            p[i] = High(w[i]);
        break;
    }
}

// Tells every opened profile from every other for the transform cache.
constinit std::atomic<uint64_t> gNextProfileSerial{0};

// The built-in sRGB profile, marked version 2 like the system's classic sRGB profile: Little CMS then treats it
// as such a profile, and does not force black-point compensation on perceptual transforms as it does for
// version 4 ones.
ColourProfileHandle MakeSrgbProfile()
{
    ColourProfileHandle profile(cmsCreate_sRGBProfile());
    if (profile)
        cmsSetProfileVersion(profile.get(), 2.1);
    return profile;
}

int32_t ReadBigEndian32(std::span<const uint8_t> bytes, size_t offset)
{
    const uint32_t v = (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) |
                       (uint32_t{bytes[offset + 2]} << 8) | uint32_t{bytes[offset + 3]};
    return static_cast<int32_t>(v);
}

// The zero-terminated text from Start, when it ends inside the bytes and is shorter than 1000 characters.
void ReadProfileText(std::span<const uint8_t> bytes, int64_t start, std::string& text)
{
    if (start >= static_cast<int64_t>(bytes.size()))
        return;
    const auto first = bytes.begin() + start;
    const auto end = std::find(first, bytes.end(), uint8_t{0});
    if (end == bytes.end() || end - first >= 1000)
        return;
    text.assign(first, end);
}

constexpr int32_t Signature(const char (&s)[5])
{
    return static_cast<int32_t>((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                                (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

} // namespace

int32_t ColorSpacePixelBytes(int32_t ColorSpace)
{
    return IsColorSpace(ColorSpace) ? kPixelBytes[static_cast<size_t>(ColorSpace)] : 0;
}

} // namespace qm

TCVICC::TCVICC(bool /*Unused*/) {}

TCVICC::~TCVICC()
{
    Clear();
}

void TCVICC::Clear()
{
    CloseProfileFromRaw();
    FProfileBytes.reset();
    FConverted = false;
    // The texts describe the bytes, which are gone.
    FNoticeText.clear();
    FDescriptionText.clear();
}

void TCVICC::LoadFromBuffer(const void* Buffer, int32_t Size)
{
    Clear();
    if (Buffer != nullptr && Size > 0) {
        const auto* bytes = static_cast<const uint8_t*>(Buffer);
        FProfileBytes = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + Size);
    }
    OpenProfileFromRaw();
}

void TCVICC::LoadFromStream(TStream* Stream, bool WholeStream)
{
    Clear();
    if (Stream == nullptr)
        return;
    int64_t wanted = std::max<int64_t>(0, Stream->GetSize() - Stream->GetPosition());
    if (!WholeStream) {
        uint8_t length[4] = {};
        if (Stream->Read(length, 4) != 4)
            return;
        const auto stored = static_cast<int32_t>(uint32_t{length[0]} | (uint32_t{length[1]} << 8) |
                                                 (uint32_t{length[2]} << 16) | (uint32_t{length[3]} << 24));
        wanted = std::min<int64_t>(std::max(stored, 0), wanted - 4);
    }
    // Never more than the stream holds: a length from the stream takes no memory the bytes do not back.
    wanted = std::clamp<int64_t>(wanted, 0, std::numeric_limits<int32_t>::max());
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(wanted));
    const int32_t read = wanted > 0 ? Stream->Read(bytes->data(), static_cast<int32_t>(wanted)) : 0;
    bytes->resize(static_cast<size_t>(std::max(read, 0)));
    FProfileBytes = std::move(bytes);
    OpenProfileFromRaw();
}

void TCVICC::SaveToStream(TStream* Stream, bool RawOnly) const
{
    const int32_t size = GetProfileSize();
    if (!RawOnly) {
        const auto v = static_cast<uint32_t>(size);
        const uint8_t length[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Stream->WriteBuffer(length, 4);
    }
    if (size > 0)
        Stream->WriteBuffer(GetProfileBytes().data(), size);
}

void TCVICC::LoadFromFile(const std::string& FileName)
{
    TCVWideFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream, true);
}

void TCVICC::Assign(const TCVICC* Source)
{
    if (Source == this)
        return;
    Clear();
    if (Source == nullptr)
        return;
    // Neither holder changes the bytes or the opened profile, so both hold one of each (the pages of a file that
    // name one profile hold it once); the transform stays each holder's own.
    FProfileBytes = Source->FProfileBytes;
    if (FProfileBytes != nullptr) {
        FSystemProfile = Source->FSystemProfile;
        FProfileSerial = Source->FProfileSerial;
        FNoticeText = Source->FNoticeText;
        FDescriptionText = Source->FDescriptionText;
    }
}

void TCVICC::OpenProfileFromRaw()
{
    CloseProfileFromRaw();
    const std::vector<uint8_t>& bytes = GetProfileBytes();
    if (!bytes.empty())
        OpenProfile(
            qm::ColourProfileHandle(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()))));
    ExtractInfo();
}

void TCVICC::OpenProfile(qm::ColourProfileHandle Profile)
{
    FSystemProfile = std::move(Profile);
    FProfileSerial = FSystemProfile ? ++qm::gNextProfileSerial : 0;
}

void TCVICC::CloseProfileFromRaw()
{
    FreeTransform();
    FSystemProfile.reset();
    FProfileSerial = 0;
    FCachedInput = FCachedOutput = FCachedKey1 = FCachedKey2 = 0;
    FCachedDest = 0;
}

void TCVICC::FreeTransform()
{
    if (FSystemTransform) {
        FSystemTransform.reset();
        FConverted = true;
    }
}

bool TCVICC::PrepareTransform(TCVICC* Dest, int32_t InFormat, int32_t OutFormat, int32_t Key1, int32_t Key2)
{
    const uint64_t dest = Dest != nullptr ? Dest->FProfileSerial : 0;
    if (FSystemTransform && FCachedInput == InFormat && FCachedOutput == OutFormat && FCachedKey1 == Key1 &&
        FCachedKey2 == Key2 && FCachedDest == dest)
        return true;
    FreeTransform();
    if (!IsValid() || Dest == nullptr || !Dest->IsValid() || !qm::IsColorSpace(InFormat) ||
        !qm::IsColorSpace(OutFormat) || !qm::FitsProfile(InFormat, FSystemProfile.get()) ||
        !qm::FitsProfile(OutFormat, Dest->FSystemProfile.get()))
        return false;
    // Perceptual intent at the highest precision; no one-pixel cache, so that the transform only reads its own
    // state and prepared holders may be shared between threads.
    FSystemTransform.reset(cmsCreateTransform(FSystemProfile.get(), qm::StagedFormat(InFormat),
                                              Dest->FSystemProfile.get(), qm::StagedFormat(OutFormat),
                                              INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE | cmsFLAGS_HIGHRESPRECALC));
    if (!FSystemTransform)
        return false;
    FCachedInput = InFormat;
    FCachedOutput = OutFormat;
    FCachedKey1 = Key1;
    FCachedKey2 = Key2;
    FCachedDest = dest;
    return true;
}

bool TCVICC::Transform(TCVICC* Dest, int32_t InFormat, int32_t OutFormat, int32_t Key1, int32_t Key2, const void* Input,
                       void* Output, int32_t Count)
{
    return PrepareTransform(Dest, InFormat, OutFormat, Key1, Key2) && TransformCached(Input, Output, Count);
}

bool TCVICC::TransformCached(const void* Input, void* Output, int32_t Count) const
{
    if (!FSystemTransform)
        return false;
    if (Count <= 0)
        return true;
    if (Input == nullptr || Output == nullptr)
        return false;
    // The whole input is staged before any output is written, so a run may be converted onto itself.
    std::array<qm::Staged, 2 * qm::kLocalStage> local{};
    std::vector<qm::Staged> heap;
    qm::Staged* in = local.data();
    if (Count > qm::kLocalStage) {
        heap.resize(2 * static_cast<size_t>(Count));
        in = heap.data();
    }
    qm::Staged* out = in + Count;
    const auto* source = static_cast<const uint8_t*>(Input);
    const int32_t inBytes = qm::ColorSpacePixelBytes(FCachedInput);
    for (int32_t i = 0; i < Count; ++i)
        in[i] = qm::StageIn(FCachedInput, source + int64_t{i} * inBytes);
    cmsDoTransform(FSystemTransform.get(), in, out, static_cast<cmsUInt32Number>(Count));
    auto* target = static_cast<uint8_t*>(Output);
    const int32_t outBytes = qm::ColorSpacePixelBytes(FCachedOutput);
    for (int32_t i = 0; i < Count; ++i)
        qm::StageOut(FCachedOutput, out[i], target + int64_t{i} * outBytes);
    return true;
}

void TCVICC::Assign_sRGBProfile()
{
    Clear();
    OpenProfile(qm::MakeSrgbProfile());
}

std::vector<uint8_t> TCVICC::GetStorableBytes() const
{
    if (!GetProfileBytes().empty() || !IsValid())
        return GetProfileBytes();
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(FSystemProfile.get(), nullptr, &size) || size < 128)
        return {};
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(FSystemProfile.get(), bytes.data(), &size))
        return {};
    // The header's creation date (six big-endian 16-bit numbers at offset 24) would be the moment of saving.
    constexpr uint8_t kFixedDate[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}; // 2000-01-01 00:00:00
    std::memcpy(bytes.data() + 24, kFixedDate, sizeof kFixedDate);
    return bytes;
}

void TCVICC::Assign_LabProfile(double /*WhiteX*/, double /*WhiteY*/, double /*WhiteZ*/)
{
    Clear();
}

void TCVICC::Assign_LabProfileFromTemp(int32_t /*Temperature*/)
{
    Clear();
}

void TCVICC::Assign_LabProfileD50()
{
    Clear();
}

void TCVICC::Assign_XYZProfile()
{
    Clear();
}

// The ICC layout: a 128-byte header, a big-endian tag count, then 12-byte entries of signature, offset and size.
void TCVICC::ExtractInfo()
{
    FNoticeText.clear();
    FDescriptionText.clear();
    const std::span<const uint8_t> bytes(GetProfileBytes());
    const auto size = static_cast<int64_t>(bytes.size());
    if (size < 132)
        return;
    const int32_t count = qm::ReadBigEndian32(bytes, 128);
    if (count < 0 || count > 1000)
        return;
    for (int64_t entry = 132; entry < 132 + int64_t{count} * 12; entry += 12) {
        if (entry + 12 > size)
            break;
        const int32_t signature = qm::ReadBigEndian32(bytes, static_cast<size_t>(entry));
        const int32_t offset = qm::ReadBigEndian32(bytes, static_cast<size_t>(entry + 4));
        const int32_t tagSize = qm::ReadBigEndian32(bytes, static_cast<size_t>(entry + 8));
        if (offset < 0 || tagSize < 0 || offset > size || tagSize > size)
            break;
        if (tagSize >= 1000)
            continue;
        if (signature == qm::Signature("cprt"))
            qm::ReadProfileText(bytes, int64_t{offset} + 8, FNoticeText);
        else if (signature == qm::Signature("desc"))
            qm::ReadProfileText(bytes, int64_t{offset} + 12, FDescriptionText);
    }
}
