// The processing dialog's remembered settings: the key table, the stream and the files.
#include "processing/component/dialog_params.h"

#include "core/base/text_utils.h"
#include "platform/base/exceptions.h"
#include "platform/base/replacing_file.h"

#include <array>
#include <cstring>
#include <optional>
#include <type_traits>
#include <variant>

namespace {

// Gives the settings object two outside forms: a packed byte block and text addressed by key.
// Saving and loading both walk the one field list in VisitStreamFields, so the layout is fixed in
// a single place. Text access goes from NormalKey through FindField to a variant of typed
// references, which std::visit then reads or writes. The four Fourier sides are special in both
// forms: they are changed through setters that empty the stored transform, so a load has to set
// the sides before it reads the transform's bytes.
constexpr TRGB kBlackPixel{0, 0, 0};
constexpr TRGB kWhitePixel{255, 255, 255};
constexpr std::string_view kInvalidProperty = "INVALID PROPERTY";
constexpr std::string_view kUserFilterPrefix = "USERFILTER_VALUES";

// One side of the Fourier area, set through its setter so that the stored transform is emptied.
struct TFFTSide
{
    // Member function pointers carry no object, so GetProperty and SetProperty supply theirs with
    // this->*.
    int32_t (TIPDialogParams::*Get)() const;
    void (TIPDialogParams::*Set)(int32_t);
};

// A double with the value that text which does not parse gives.
struct TFloatField
{
    // Points into the settings object the reference was made from and is valid only while that
    // object lives.
    double* Field;
    double ParseDefault;
};

using TFieldRef = std::variant<int32_t*, TRGB*, bool*, TFloatField, TFFTSide>;

// The field function is a lambda without captures, so it converts to a plain function pointer and
// one table serves every settings object.
struct TKeyDef
{
    // Has to be spelt in upper case, because FindField compares it exactly with a key that
    // NormalKey has already upper-cased.
    std::string_view Name;
    TFieldRef (*Field)(TIPDialogParams&);
};

// clang-format 14 takes the braced TKeyDef in the macro for a class body.
// clang-format off
#define QM_KEY(NAME, EXPR) TKeyDef{NAME, []([[maybe_unused]] TIPDialogParams& p) -> TFieldRef { return EXPR; }}
// clang-format on

const std::array kKeys{
    QM_KEY("CONTRAST_CONTRAST", &p.CONTRAST_Contrast),
    QM_KEY("CONTRAST_BRIGHTNESS", &p.CONTRAST_Brightness),
    QM_KEY("HSV_H", &p.HSV_H),
    QM_KEY("HSV_S", &p.HSV_S),
    QM_KEY("HSV_V", &p.HSV_V),
    QM_KEY("HSL_H", &p.HSL_H),
    QM_KEY("HSL_S", &p.HSL_S),
    QM_KEY("HSL_L", &p.HSL_L),
    QM_KEY("RGB_R", &p.RGB_R),
    QM_KEY("RGB_G", &p.RGB_G),
    QM_KEY("RGB_B", &p.RGB_B),
    QM_KEY("USERFILTER_DIVISOR", &p.UserFilter.Divisor),
    QM_KEY("EQUALIZATION_THRESHOLDDOWN", &p.EQUALIZATION_ThresholdDown),
    QM_KEY("EQUALIZATION_THRESHOLDUP", &p.EQUALIZATION_ThresholdUp),
    QM_KEY("EQUALIZATION_EQDOWN", &p.EQUALIZATION_EqDown),
    QM_KEY("EQUALIZATION_EQUP", &p.EQUALIZATION_EqUp),
    QM_KEY("BUMPMAP_LEFT", &p.BUMPMAP_Left),
    QM_KEY("BUMPMAP_TOP", &p.BUMPMAP_Top),
    QM_KEY("BUMPMAP_WIDTH", &p.BUMPMAP_Width),
    QM_KEY("BUMPMAP_HEIGHT", &p.BUMPMAP_Height),
    QM_KEY("BUMPMAP_COL", &p.BUMPMAP_Col),
    QM_KEY("BUMPMAP_SRC", &p.BUMPMAP_Src),
    QM_KEY("BUMPMAP_AUTO", &p.BUMPMAP_Auto),
    QM_KEY("LENS_LEFT", &p.LENS_Left),
    QM_KEY("LENS_TOP", &p.LENS_Top),
    QM_KEY("LENS_WIDTH", &p.LENS_Width),
    QM_KEY("LENS_HEIGHT", &p.LENS_Height),
    QM_KEY("LENS_REF", (TFloatField{&p.LENS_Ref, 1.7})),
    QM_KEY("LENS_AUTO", &p.LENS_Auto),
    QM_KEY("WAVE_AMPLITUDE", &p.WAVE_Amplitude),
    QM_KEY("WAVE_WAVELENGTH", &p.WAVE_WaveLength),
    QM_KEY("WAVE_PHASE", &p.WAVE_Phase),
    QM_KEY("WAVE_REFLECT", &p.WAVE_Reflect),
    QM_KEY("MORPH_FILTER", &p.MORPH_Filter),
    QM_KEY("MORPH_WINSIZE", &p.MORPH_WinSize),
    QM_KEY("ROTATE_ANGLE", (TFloatField{&p.ROTATE_Angle, 0.0})),
    QM_KEY("GAMMACORRECTION_VALUE", (TFloatField{&p.GAMMACORRECTION_Value, 0.0})),
    QM_KEY("SHARPEN_SHARPEN", &p.SHARPEN_Sharpen),
    QM_KEY("SHARPEN_SIZE", &p.SHARPEN_Size),
    QM_KEY("FFT_LEFT", (TFFTSide{&TIPDialogParams::GetFFT_Left, &TIPDialogParams::SetFFT_Left})),
    QM_KEY("FFT_TOP", (TFFTSide{&TIPDialogParams::GetFFT_Top, &TIPDialogParams::SetFFT_Top})),
    QM_KEY("FFT_RIGHT", (TFFTSide{&TIPDialogParams::GetFFT_Right, &TIPDialogParams::SetFFT_Right})),
    QM_KEY("FFT_BOTTOM", (TFFTSide{&TIPDialogParams::GetFFT_Bottom, &TIPDialogParams::SetFFT_Bottom})),
    QM_KEY("FFT_GRAYSCALE", &p.FFT_GrayScale),
};

#undef QM_KEY

// A digit of a user-filter key (0 when missing or not a digit).
int32_t KeyDigit(std::string_view Key, size_t Index)
{
    // The length test comes first, so a key that ends at the prefix never reads past its end.
    if (Index >= Key.size() || Key[Index] < '0' || Key[Index] > '9')
        return 0;
    return Key[Index] - '0';
}

// The field a normalised key addresses, or nothing for a key outside the table.
std::optional<TFieldRef> FindField(TIPDialogParams& Params, std::string_view Key)
{
    // Exact names go first; only a key that matches none of them is tried as a user-filter cell.
    for (const TKeyDef& def : kKeys)
        if (def.Name == Key)
            return def.Field(Params);
    // substr shortens the count for a key shorter than the prefix, so such a key simply compares
    // unequal.
    if (Key.substr(0, kUserFilterPrefix.size()) != kUserFilterPrefix)
        return std::nullopt;
    // The first digit is the row and the second the column: USERFILTER_VALUES12 gives
    // Values[1][2]. The bare prefix gives Values[0][0], and characters after the second digit are
    // not looked at.
    const int32_t row = KeyDigit(Key, kUserFilterPrefix.size());
    const int32_t column = KeyDigit(Key, kUserFilterPrefix.size() + 1);
    // Digits 3 to 9 address none of the nine values.
    if (row > 2 || column > 2)
        return std::nullopt;
    return TFieldRef{&Params.UserFilter.Values[row][column]};
}

// Both GetProperty and SetProperty pass their key through here, so a key finds the same field for
// reading and writing.
std::string NormalKey(std::string_view Key)
{
    return CVUpperCase(CVRemoveCtrlCharsS(Key));
}

// Merges several lambdas into one callable whose overloads std::visit picks from by the
// alternative held. An alternative added to TFieldRef needs a lambda in both property methods, or
// they no longer compile.
template <class... F>
struct TOverload : F...
{
    using F::operator()...;
};
// Spelt out because clang before 17 deduces no template arguments for an aggregate from its initialisers.
template <class... F>
TOverload(F...) -> TOverload<F...>;

// Little-endian fields at a running offset of a byte block.
class TFieldWriter
{
public:
    // Keeps a bare pointer and checks no bounds: the caller's block must outlive the writer and
    // have room for all that is put.
    explicit TFieldWriter(uint8_t* Bytes) : FBytes(Bytes) {}
    template <class T>
    void Put(const T& Value)
    {
        // Copying bytes avoids any need for alignment: BUMPMAP_Src, for one, starts at the odd
        // offset 115, after a three-byte colour.
        std::memcpy(FBytes + FOffset, &Value, sizeof(T));
        FOffset += sizeof(T);
    }
    size_t Offset() const { return FOffset; }

private:
    uint8_t* FBytes;
    size_t FOffset = 0;
};

class TFieldReader
{
public:
    explicit TFieldReader(const uint8_t* Bytes) : FBytes(Bytes) {}
    template <class T>
    void Get(T& Value)
    {
        std::memcpy(&Value, FBytes + FOffset, sizeof(T));
        FOffset += sizeof(T);
    }
    // Chosen over the template for bool, so that any non-zero byte reads as true; copying a byte
    // such as 2 straight into a bool would be undefined behaviour.
    void Get(bool& Value) { Value = FBytes[FOffset++] != 0; }

private:
    const uint8_t* FBytes;
    size_t FOffset = 0;
};

// Visits every stored field in stream order; Io is a TFieldWriter or TFieldReader and Params const or not.
template <class TIo, class TParams, class TSides>
void VisitStreamFields(TIo& Io, TParams& p, TSides& Sides)
{
    // The order of the visits is the stream layout, so moving, adding or removing a field makes
    // streams already saved unreadable and calls for a matching FixedSize. These eleven integers
    // take bytes 0 to 43.
    for (auto* v : {&p.CONTRAST_Contrast, &p.CONTRAST_Brightness, &p.HSV_H, &p.HSV_S, &p.HSV_V, &p.HSL_H, &p.HSL_S,
                    &p.HSL_L, &p.RGB_R, &p.RGB_G, &p.RGB_B})
        Io(*v);
    // Row by row, nine 32-bit values in bytes 44 to 79, with the divisor following at 80.
    for (auto& row : p.UserFilter.Values)
        for (auto& v : row)
            Io(v);
    Io(p.UserFilter.Divisor);
    for (auto* c :
         {&p.EQUALIZATION_ThresholdDown, &p.EQUALIZATION_ThresholdUp, &p.EQUALIZATION_EqDown, &p.EQUALIZATION_EqUp})
        Io(*c);
    for (auto* v : {&p.BUMPMAP_Left, &p.BUMPMAP_Top, &p.BUMPMAP_Width, &p.BUMPMAP_Height})
        Io(*v);
    Io(p.BUMPMAP_Col);
    Io(p.BUMPMAP_Src);
    Io(p.BUMPMAP_Auto);
    for (auto* v : {&p.LENS_Left, &p.LENS_Top, &p.LENS_Width, &p.LENS_Height})
        Io(*v);
    Io(p.LENS_Ref);
    Io(p.LENS_Auto);
    for (auto* v : {&p.WAVE_Amplitude, &p.WAVE_WaveLength, &p.WAVE_Phase})
        Io(*v);
    Io(p.WAVE_Reflect);
    Io(p.MORPH_Filter);
    Io(p.MORPH_WinSize);
    Io(p.ROTATE_Angle);
    Io(p.GAMMACORRECTION_Value);
    Io(p.SHARPEN_Sharpen);
    Io(p.SHARPEN_Size);
    // The sides come as a separate array because a load may not write the members directly; it
    // hands them to the setters afterwards.
    for (auto& side : Sides)
        Io(side);
    // The last field, at byte 206, which makes 207 bytes before the transform's byte count.
    Io(p.FFT_GrayScale);
}

} // namespace

TIPDialogParams::TIPDialogParams()
{
    // Replaces the zero initialisers of the header, for example BUMPMAP_Width 0 with 150.
    SetDefaultParams();
}

void TIPDialogParams::SetDefaultParams()
{
    SetFFT_Left(-1);
    SetFFT_Top(-1);
    SetFFT_Right(-1);
    SetFFT_Bottom(-1);
    CONTRAST_Contrast = CONTRAST_Brightness = 0;
    HSV_H = HSV_S = HSV_V = 0;
    HSL_H = HSL_S = HSL_L = 0;
    RGB_R = RGB_G = RGB_B = 0;
    // Only the centre cell has weight, so the neighbouring pixels contribute nothing.
    UserFilter = TGraphFilter{{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, 0};
    EQUALIZATION_ThresholdDown = kBlackPixel;
    EQUALIZATION_ThresholdUp = kWhitePixel;
    EQUALIZATION_EqDown = kBlackPixel;
    EQUALIZATION_EqUp = kWhitePixel;
    BUMPMAP_Left = BUMPMAP_Top = 0;
    BUMPMAP_Width = BUMPMAP_Height = 150;
    BUMPMAP_Col = kWhitePixel;
    BUMPMAP_Src = 0;
    BUMPMAP_Auto = true;
    LENS_Left = LENS_Top = 0;
    LENS_Width = LENS_Height = 150;
    LENS_Ref = 1.7;
    LENS_Auto = true;
    WAVE_Amplitude = 10;
    WAVE_WaveLength = 10;
    WAVE_Phase = 0;
    WAVE_Reflect = false;
    MORPH_Filter = 0;
    MORPH_WinSize = 1;
    ROTATE_Angle = 0;
    GAMMACORRECTION_Value = 1.0;
    SHARPEN_Sharpen = 1;
    SHARPEN_Size = 4;
    FFT_GrayScale = true;
    FFFTData.Clear();
}

// Empties the transform even when the value is unchanged, as the other three setters do. A new
// transform therefore has to be stored after all four sides are set.
void TIPDialogParams::SetFFT_Left(int32_t Value)
{
    FFFT_Left = Value;
    FFFTData.Clear();
}

void TIPDialogParams::SetFFT_Top(int32_t Value)
{
    FFFT_Top = Value;
    FFFTData.Clear();
}

void TIPDialogParams::SetFFT_Right(int32_t Value)
{
    FFFT_Right = Value;
    FFFTData.Clear();
}

void TIPDialogParams::SetFFT_Bottom(int32_t Value)
{
    FFFT_Bottom = Value;
    FFFTData.Clear();
}

void TIPDialogParams::SaveToStream(TStream* Stream)
{
    std::array<uint8_t, FixedSize> bytes{};
    TFieldWriter writer(bytes.data());
    // Left, top, right, bottom: LoadFromStream takes the values back by these same positions.
    std::array sides{FFFT_Left, FFFT_Top, FFFT_Right, FFFT_Bottom};
    auto put = [&writer](const auto& v) {
        // A bool is written as an explicit 0 or 1 in one byte, so the layout does not rest on the
        // compiler's size for bool.
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, bool>)
            writer.Put(static_cast<uint8_t>(v ? 1 : 0));
        else
            writer.Put(v);
    };
    VisitStreamFields(put, *this, sides);
    // Written even when it is 0; its four bytes bring the 207 bytes of fields to FixedSize, 211.
    writer.Put(static_cast<int32_t>(FFFTData.GetSize()));
    Stream->WriteBuffer(bytes.data(), FixedSize);
    if (FFFTData.GetSize() > 0)
        Stream->WriteBuffer(FFFTData.GetMemory(), static_cast<int32_t>(FFFTData.GetSize()));
}

void TIPDialogParams::LoadFromStream(TStream* Stream)
{
    // The fixed part without the byte count: the count may be missing.
    constexpr int32_t fields = FixedSize - 4;
    std::array<uint8_t, fields> bytes{};
    // The whole block is read before any field is assigned, so a stream cut short here raises its
    // error with the settings and the transform still as they were.
    Stream->ReadBuffer(bytes.data(), fields);
    TFieldReader reader(bytes.data());
    std::array<int32_t, 4> sides{};
    auto get = [&reader](auto& v) { reader.Get(v); };
    VisitStreamFields(get, *this, sides);
    // Must come before the transform is read, since each setter empties it. This also drops the
    // previous transform when the stream brings none.
    SetFFT_Left(sides[0]);
    SetFFT_Top(sides[1]);
    SetFFT_Right(sides[2]);
    SetFFT_Bottom(sides[3]);
    // A stream that ends after the fields is accepted and leaves the transform empty.
    if (Stream->GetSize() - Stream->GetPosition() < 4)
        return;
    int32_t n = 0;
    Stream->ReadBuffer(&n, 4);
    if (n <= 0)
        return;
    // By now the new settings are in place and the old transform is gone, so a caller that catches
    // this error holds the loaded fields without a transform.
    if (n > Stream->GetSize() - Stream->GetPosition())
        throw EReadError("Stream read error");
    FFFTData.CopyFrom(Stream, n);
    // Rewound so that the next reader of the transform starts at its first byte.
    FFFTData.SetPosition(0);
}

void TIPDialogParams::SaveToFile(const std::string& FileName)
{
    qm::WriteFileReplacing(FileName, [this](TStream* file) {
        SaveToStream(file);
        return true;
    });
}

void TIPDialogParams::LoadFromFile(const std::string& FileName)
{
    // Other programs may read the file meanwhile but not write to it, so the fields and the
    // transform come from one state of the file.
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

std::string TIPDialogParams::GetProperty(std::string_view Key) const
{
    // The key table hands out writable references only, so const is cast away for the lookup; the
    // visitors below just read through them.
    auto* self = const_cast<TIPDialogParams*>(this);
    const std::optional<TFieldRef> field = FindField(*self, NormalKey(Key));
    if (!field)
        return std::string(kInvalidProperty);
    return std::visit(TOverload{
                          [](int32_t* v) { return CVIntToStr(*v); },
                          [](TRGB* c) { return CVRGB2StrS(*c); },
                          [](bool* b) { return CVBool2StrS(*b); },
                          [](TFloatField f) { return CVFloatToStrS(*f.Field); },
                          [this](TFFTSide s) { return CVIntToStr((this->*s.Get)()); },
                      },
                      *field);
}

void TIPDialogParams::SetProperty(std::string_view Key, std::string_view Value)
{
    const std::optional<TFieldRef> field = FindField(*this, NormalKey(Key));
    if (!field)
        return;
    const std::string text = CVRemoveCtrlCharsS(Value);
    // Integers that do not parse become 0, not the value SetDefaultParams gives: "abc" for
    // BUMPMAP_WIDTH stores 0, not 150. A colour passes its present value as the fallback instead.
    std::visit(TOverload{
                   [&](int32_t* v) { *v = CVStrToIntDef(text, 0); },
                   [&](TRGB* c) { *c = CVStr2RGBS(text, *c); },
                   [&](bool* b) { *b = CVStr2BoolS(text); },
                   [&](TFloatField f) { *f.Field = CVStrToFloatDefS(text, f.ParseDefault); },
                   [&](TFFTSide s) { (this->*s.Set)(CVStrToIntDef(text, 0)); },
               },
               *field);
}
