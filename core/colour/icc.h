// Colour management: TCVICC holds one ICC profile and converts runs of pixels from it to another profile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/defs.h"
#include "platform/base/types.h"

class TCVBitmap;
class TStream;

// The colour spaces of runs of pixels that the codecs and colour management convert between.
enum TCVColorSpace : uint8_t
{
    cvcmsRGB,      // three bytes red, green, blue
    cvcmsBGR,      // three bytes blue, green, red (TRGB)
    cvcmsCMYK,     // four TCMYK bytes (inverted ink: 255 is none)
    cvcmsCMYK6,    // four ink bytes (not inverted) in a six-byte pixel
    cvcmsCIELab,   // three bytes: L (0..255 for 0..100), signed a and b (TCIELab)
    cvcmsGray8,    // one byte
    cvcmsRGB48,    // three 16-bit words red, green, blue
    cvcmsRGB48_SE, // the same words with their bytes swapped
    cvcmsYCBCR,    // three bytes
};

inline constexpr int32_t kCVColorSpaceCount = 9;

// The colour-management library's colour types of the colour spaces, in their order: RGB 2, CMYK 7, Lab 5,
// grey 1, three-channel 6.
inline constexpr std::array<int32_t, kCVColorSpaceCount> CV_CS2IF{2, 2, 7, 7, 5, 1, 2, 2, 6};

// Whether the colour-management library is there. Little CMS is linked in, so always.
bool CVLoadColorManagement();

namespace qm {

// Close a profile or delete a transform of the colour-management library.
struct ColourProfileCloser
{
    void operator()(void* profile) const noexcept;
};
struct ColourTransformDeleter
{
    void operator()(void* transform) const noexcept;
};

using ColourProfileHandle = std::unique_ptr<void, ColourProfileCloser>;
using ColourTransformHandle = std::unique_ptr<void, ColourTransformDeleter>;

// Bytes per pixel of a colour space in a run; 0 for a code outside TCVColorSpace.
int32_t ColorSpacePixelBytes(int32_t ColorSpace);

} // namespace qm

// One ICC profile: its bytes, the profile opened from them and one cached transform towards another profile.
// Not safe for two threads at once, except TransformCached once the transform exists.
class TCVICC : public TObject
{
public:
    explicit TCVICC(bool Unused = false);
    ~TCVICC() override;
    TCVICC(const TCVICC&) = delete;
    TCVICC& operator=(const TCVICC&) = delete;

    // Closes the profile, frees the bytes and clears Converted.
    void Clear();
    // A profile is open.
    bool IsValid() const { return FSystemProfile != nullptr; }

    // Each replaces the holder's profile by a copy of the given bytes and opens it. A negative or missing size
    // keeps no bytes.
    void LoadFromBuffer(const void* Buffer, int32_t Size);
    // WholeStream: the bytes from the position to the end; otherwise an int32 length, then that many bytes.
    // A stream that ends early gives the bytes it has (which then fail to open); a negative length none.
    void LoadFromStream(TStream* Stream, bool WholeStream);
    // Unless RawOnly, the int32 size first; then the bytes. Raises EWriteError when the stream takes less.
    void SaveToStream(TStream* Stream, bool RawOnly) const;
    // Reads the whole file; a file that cannot be opened raises the file stream's exception.
    void LoadFromFile(const std::string& FileName);
    // Takes Source's bytes and the profile opened from them (none when Source is nil), held once by both.
    void Assign(const TCVICC* Source);

    // Opens the bytes as a profile (a failure leaves none open), then reads their texts.
    void OpenProfileFromRaw();
    // Ends the transform and the profile; the bytes stay.
    void CloseProfileFromRaw();

    bool IsTransforming() const { return FSystemTransform != nullptr; }
    // Deletes the cached transform; when there was one, marks the profile Converted.
    void FreeTransform();

    // Converts Count pixels of the run Input (colour space InFormat) into Output (OutFormat) from this profile
    // to Dest's. The transform is cached under the two codes, the two keys and Dest's profile, and made again
    // when any of them changes. False, with Output untouched, when no transform can be had (a profile not open,
    // a colour space the profile does not have, a code outside TCVColorSpace).
    bool Transform(TCVICC* Dest, int32_t InFormat, int32_t OutFormat, int32_t Key1, int32_t Key2, const void* Input,
                   void* Output, int32_t Count);
    // Converts through the cached transform as made, changing nothing in the holder, so that several threads
    // may share one prepared holder. False without a transform.
    bool TransformCached(const void* Input, void* Output, int32_t Count) const;

    // Gives Target Source's size (keeping Target's format) and converts Source row by row into it, stopping at
    // the first row that fails. False without rows, or when a row of either bitmap is too short for its colour
    // space.
    bool Apply(TCVBitmap& Source, int32_t InFormat, TCVBitmap& Target, int32_t OutFormat, TCVICC* Dest, int32_t Key1,
               int32_t Key2);
    // The same in place: every row of Bitmap is converted onto itself.
    bool Apply2(TCVBitmap& Bitmap, int32_t InFormat, int32_t OutFormat, TCVICC* Dest, int32_t Key1, int32_t Key2);
    // Converts Bitmap (cv8g, cv24RGB, cvCMYK, cv48RGB or cvCIELab) to PixelFormat (one of the same) from this
    // profile to Dest's. True only when every row converted and the bitmap holds the result; on false the
    // bitmap keeps its picture, unless the final copy into it could not allocate.
    bool ConvertBitmap(TCVBitmap& Bitmap, TCVPixelFormat PixelFormat, TCVICC* Dest);

    // The built-in sRGB profile, as the system's classic version 2 profile; it keeps no bytes, so it has no
    // texts and saves as an empty profile.
    void Assign_sRGBProfile();
    // Lab and XYZ profiles are not built in: each only clears the holder.
    void Assign_LabProfile(double WhiteX, double WhiteY, double WhiteZ);
    void Assign_LabProfileFromTemp(int32_t Temperature);
    void Assign_LabProfileD50();
    void Assign_XYZProfile();

    // Reads the copyright ("cprt") and description ("desc") texts from the bytes, never outside them.
    void ExtractInfo();

    const std::vector<uint8_t>& GetProfileBytes() const { return FProfileBytes ? *FProfileBytes : FNoBytes; }
    // The bytes a stored copy of the profile takes: its own, or for the built-in sRGB profile (which keeps
    // none) the bytes of an equal profile, with a fixed creation date so that every save gives the same bytes.
    std::vector<uint8_t> GetStorableBytes() const;
    int32_t GetProfileSize() const { return static_cast<int32_t>(GetProfileBytes().size()); }
    // The bytes' identity: two holders hold one profile exactly when their identities are equal (nullptr for
    // none); KeepAlive keeps the bytes alive for one who remembers it.
    const void* Identity() const { return FProfileBytes.get(); }
    std::shared_ptr<const void> KeepAlive() const { return FProfileBytes; }
    bool GetConverted() const { return FConverted; }
    const std::string& GetNoticeText() const { return FNoticeText; }
    const std::string& GetDescriptionText() const { return FDescriptionText; }

private:
    bool PrepareTransform(TCVICC* Dest, int32_t InFormat, int32_t OutFormat, int32_t Key1, int32_t Key2);
    void OpenProfile(qm::ColourProfileHandle Profile);
    bool ApplyRows(TCVBitmap& Source, int32_t InFormat, TCVBitmap& Target, int32_t OutFormat, TCVICC* Dest,
                   int32_t Key1, int32_t Key2);

    // Shared by the holders assigned from this one, with the profile opened from them: no holder changes either
    // in place.
    std::shared_ptr<const std::vector<uint8_t>> FProfileBytes;
    std::vector<uint8_t> FNoBytes;
    std::shared_ptr<void> FSystemProfile;
    // Tells one opened profile from every other, so that a cached transform is never used towards a profile
    // that replaced the one it was made for; 0 while none is open.
    uint64_t FProfileSerial = 0;
    bool FConverted = false;
    int32_t FCachedInput = 0;
    int32_t FCachedOutput = 0;
    int32_t FCachedKey1 = 0;
    int32_t FCachedKey2 = 0;
    uint64_t FCachedDest = 0;
    qm::ColourTransformHandle FSystemTransform;
    std::string FNoticeText;
    std::string FDescriptionText;
};
