// The camera table and the sizes of headerless files. A row sets numbers only when every number it needs is known
// (camera_raw_cameras.txt gives the source of each row or why it is left out): a row left out refuses its
// camera's files rather than let them decode with guessed margins and levels. Models the table does not name
// keep their maker's defaults.
#include "codecs/camera_raw/camera_raw_cameras.h"

#include "core/base/numeric.h"
#include "platform/base/strings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace qm::camera_raw {

namespace {

// Headerless files -------------------------------------------------------------------------------------------------

struct TSizedFile
{
    int64_t Size;
    std::string_view Make;
    std::string_view Model;
};

constexpr std::array<TSizedFile, 16> kSizedFiles = {{
    {62464, "Kodak", "DC20"},
    {124928, "Kodak", "DC20"},
    {2465792, "NIKON", "E950"},
    {2940928, "NIKON", "E2100"},
    {4771840, "NIKON", "E990"},
    {5865472, "NIKON", "E4500"},
    {5869568, "NIKON", "E4300"},
    {787456, "Creative", "PC-CAM 600"},
    {1976352, "Casio", "QV-2000UX"},
    {3217760, "Casio", "QV-3*00EX"},
    {6218368, "Casio", "QV-5700"},
    {7684000, "Casio", "QV-4000"},
    {9313536, "Casio", "EX-P600"},
    {4841984, "Pentax", "Optio S"},
    {6114240, "Pentax", "Optio S4"},
    {12582980, "Sinar", ""},
}};

// Setting helpers ---------------------------------------------------------------------------------------------------

void SetSize(TCVRawState& State, int32_t Height, int32_t Width)
{
    State.Height = Height;
    State.Width = Width;
}

void SetMargins(TCVRawState& State, int32_t Top, int32_t Left)
{
    State.TopMargin = Top;
    State.LeftMargin = Left;
}

// The multipliers of channels 0, 1, ... in order; channels not given stay 1.
void SetMultipliers(TCVRawState& State, std::initializer_list<float> Values)
{
    State.Multipliers = {1, 1, 1, 1};
    std::copy(Values.begin(), Values.end(), State.Multipliers.begin());
}

// A stored size with margins on the top and left: the picture is what lies inside them.
void SetStoredSize(TCVRawState& State, int32_t RawHeight, int32_t RawWidth, int32_t Top, int32_t Left)
{
    State.RawHeight = RawHeight;
    State.RawWidth = RawWidth;
    SetMargins(State, Top, Left);
    SetSize(State, RawHeight - Top, RawWidth - Left);
}

// Sizes come from the file and may be anything: the arithmetic a row does on them stays within int32, and a
// size it cannot hold fails the later check of what the file can back.
int32_t SizeSum(int32_t Size, int32_t Add)
{
    return qm::ClampToInt32(int64_t{Size} + Add);
}

int32_t RoundedUpToEven(int32_t Size)
{
    return static_cast<int32_t>(std::min<int64_t>((int64_t{Size} + 1) & ~int64_t{1}, INT32_MAX - 1));
}

std::string_view Model(const TCVRawState& State)
{
    return TextOf(State.Model);
}

// The rows ---------------------------------------------------------------------------------------------------------

void CanonWidth2144(TCVRawState& State)
{
    SetSize(State, 1550, 2088);
    SetMargins(State, 8, 4);
    if (Model(State) == "PowerShot G1") {
        State.Colors = 4;
        State.FilterPattern = 0xB4B4B4B4;
        SetMultipliers(State, {1.446f, 1.405f, 1.016f});
    } else {
        SetMultipliers(State, {1.785f, 1, 1.266f});
    }
}

void CanonWidth3152(TCVRawState& State)
{
    SetSize(State, 2056, 3088);
    SetMargins(State, 12, 64);
    if (Model(State) == "EOS Kiss Digital")
        SetMultipliers(State, {1.882f, 1, 1.094f});
    else
        SetMultipliers(State, {2.242f, 1, 1.245f});
    State.WhiteLevel = 16000;
}

void NikonD100(TCVRawState& State)
{
    // Uncompressed D100 data is stored with a few extra columns per row.
    if (State.TiffCompression == 34713 && State.LoadRaw == bits12_nikon_load_raw) {
        State.RawWidth = SizeSum(State.Width, 6);
        State.Width = SizeSum(State.Width, 3);
    }
    State.FilterPattern = 0x61616161;
    State.WhiteLevel = 15632;
}

void NikonE990(TCVRawState& State)
{
    SetSize(State, 1540, 2064);
    State.Colors = 4;
    if (e990_test(State)) {
        State.FilterPattern = 0xB4B4B4B4;
        e950_matrix(State);
    } else {
        SetText(State.Model, "E995");
        State.FilterPattern = 0xE1E1E1E1;
    }
}

void NikonE2100(TCVRawState& State)
{
    State.Width = 1616;
    if (e2100_test(State)) {
        State.Height = 1206;
        State.LoadRaw = packed12_e2100_load_raw;
    } else {
        SetText(State.Model, "E2500");
        State.Height = 1204;
        State.FilterPattern = 0x4B4B4B4B;
        State.Colors = 4;
        SetMultipliers(State, {1.3f, 1.3f, 1, 1.148f});
    }
}

void NikonE4300(TCVRawState& State)
{
    SetSize(State, 1710, 2288);
    State.FilterPattern = 0x16161616;
    if (z2_test(State)) {
        SetText(State.Make, "Minolta");
        SetText(State.Model, "DiMAGE Z2");
        State.LoadRaw = packed12_e2100_load_raw;
    }
}

// The DiMAGE G cameras by the ninth character of their model: where their data and balance lie, and their size.
struct TDimageG
{
    char Variant;
    int32_t DataOffset;
    int32_t Balance;
    int32_t Height, Width, RawWidth; // RawWidth 0: as the container gave it
};
constexpr std::array<TDimageG, 3> kDimageG = {{
    {'4', 5056, 2078, 1716, 2304, 0},
    {'5', 4016, 1936, 1956, 2607, 2624},
    {'6', 4032, 2030, 2136, 2848, 0},
}};

void MinoltaDimageG(TCVRawState& State)
{
    const std::string_view model = Model(State);
    const auto g = std::find_if(kDimageG.begin(), kDimageG.end(),
                                [&](const TDimageG& v) { return model.size() > 8 && model[8] == v.Variant; });
    if (g == kDimageG.end())
        return; // a G model of no known layout keeps the maker's settings
    State.DataOffset = g->DataOffset;
    SetSize(State, g->Height, g->Width);
    if (g->RawWidth != 0)
        State.RawWidth = g->RawWidth;
    State.FilterPattern = 0x61616161;
    State.LoadRaw = unpacked_be_lo10_load_raw;
    State.WhiteLevel = 15856;
    State.ByteOrder = kBigEndian;
    SeekTo(State, g->Balance);
    const auto [a, b, c, d] = ReadFourWords(State);
    if (c != 0)
        State.CameraRed = static_cast<float>(a / c);
    if (d != 0)
        State.CameraBlue = static_cast<float>(b / d);
}

void Minolta(TCVRawState& State)
{
    const std::string_view model = Model(State);
    State.LoadRaw = unpacked_be_lo12_load_raw;
    State.WhiteLevel = 15860;
    if (model.starts_with("DiMAGE A")) {
        State.LoadRaw = bits12_packed_load_raw;
        State.WhiteLevel = model.size() > 8 && model[8] == '1' ? 15916 : 16380;
    } else if (model.starts_with("DiMAGE G")) {
        MinoltaDimageG(State);
    }
    SetMultipliers(State, {1.42f, 1, 1.25f});
}

// The Phase One backs by their stored height.
struct TPhaseOneBack
{
    int32_t RawHeight;
    std::string_view Model;
    int32_t Height, Width, Top, Left;
};
constexpr std::array<TPhaseOneBack, 4> kPhaseOneBacks = {{
    {2060, "LightPhase", 2048, 3080, 5, 22},
    {2682, "H10", 2672, 4012, 5, 26},
    {4128, "H20", 4098, 4098, 20, 26},
    {5488, "H25", 5458, 4098, 20, 26},
}};

void PhaseOne(TCVRawState& State)
{
    const auto back = std::find_if(kPhaseOneBacks.begin(), kPhaseOneBacks.end(),
                                   [&](const TPhaseOneBack& b) { return State.RawHeight == b.RawHeight; });
    if (back != kPhaseOneBacks.end()) {
        SetText(State.Model, back->Model);
        SetSize(State, back->Height, back->Width);
        SetMargins(State, back->Top, back->Left);
    }
    // The first picture row starts the filter pattern on its other phase when an odd number of rows is cut.
    State.FilterPattern = (State.TopMargin & 1) ? 0x94949494 : 0x49494949;
    State.LoadRaw = phaseone_keyed_load_raw;
    State.WhiteLevel = 0xFFFF;
}

void Sinar(TCVRawState& State)
{
    // Only the backs that write their data as a plain 16-bit picture after a small header are read.
    SeekTo(State, 0);
    char signature[4];
    if (ReadBytes(State.Stream, signature, 4) != 4 || std::string_view(signature, 4) != "8BPS")
        return;
    // The picture header's numbers are big-endian whatever the file's first two bytes made of the byte order.
    State.ByteOrder = kBigEndian;
    SeekTo(State, 14);
    State.Height = static_cast<int32_t>(read_u32(State));
    State.Width = static_cast<int32_t>(read_u32(State));
    State.FilterPattern = 0x61616161;
    State.DataOffset = 68;
    State.LoadRaw = unpacked_be16_load_raw;
    State.WhiteLevel = 0xFFFF;
}

void Sigma(TCVRawState& State)
{
    if (State.RawHeight == 763) {
        State.Height = 756;
        State.TopMargin = 2;
    } else if (State.RawHeight == 1531) {
        State.Height = 1514;
        State.TopMargin = 7;
    }
    if (State.RawWidth == 1152) {
        State.Width = 1136;
        State.LeftMargin = 8;
    } else if (State.RawWidth == 2304) {
        State.Width = 2271;
        State.LeftMargin = 17;
    }
    // Half-height sensors store square pixels as rows of double height.
    if (int64_t{State.Height} * 2 < State.Width)
        State.YMag = 2;
    State.FilterPattern = 0;
    State.LoadRaw = foveon_huffman_load_raw;
    State.IsFoveon = 1;
    SetMultipliers(State, {1.179f, 1, 0.713f});
    if (Model(State) == "SD10") {
        State.Multipliers[0] *= 2.07f;
        State.Multipliers[2] *= 2.3f;
    }
    foveon_matrix(State);
    State.WhiteLevel = 5600;
}

void KodakDC20(TCVRawState& State)
{
    State.Height = 242;
    // The two file sizes are the camera's two resolutions.
    if (State.StreamSize > 99999) {
        State.Width = 501;
        State.RawWidth = 512;
    } else {
        State.Width = 249;
        State.RawWidth = 256;
    }
    State.DataOffset = State.RawWidth + 1;
    State.Colors = 4;
    State.FilterPattern = 0x8D8D8D8D;
    dc20_matrix(State, 0.5f);
    SetMultipliers(State, {1, 1.179f, 1.209f, 1.036f});
    State.LoadRaw = kodak_easy_load_raw;
}

// A camera whose row is left out: its files are refused, not decoded with the maker's defaults, which would
// miss its margins and levels.
void LeftOut(TCVRawState& State)
{
    State.LoadRaw = nullptr;
    State.CameraNotSupported = true;
}

// Kodak models whose own rows are left out (no published source for their margins and levels).
bool KodakModelLeftOut(const TCVRawState& State)
{
    constexpr std::array<std::string_view, 17> kModels = {
        "NC2000F", "EOSDCS3B", "EOSDCS1", "DCS315C", "DCS330C", "DCS420",  "DCS460",  "DCS460A",          "DCS520C",
        "DCS560C", "DCS620C",  "DCS660C", "DCS660M", "DCS760C", "DCS760M", "ProBack", "Digital Camera 40"};
    constexpr std::array<std::string_view, 3> kBacks = {"PB645C", "PB645H", "PB645M"}; // by Model2
    constexpr std::array<std::string_view, 4> kAnyCase = {"DCS Pro 14n", "DCS Pro 14nx", "DCS Pro SLR/c",
                                                          "DCS Pro SLR/n"};
    constexpr std::array<std::string_view, 3> kContained = {"DC25", "DC50", "DC120"};
    const std::string_view model = Model(State);
    const std::string_view model2 = TextOf(State.Model2);
    return std::find(kModels.begin(), kModels.end(), model) != kModels.end() ||
           std::any_of(kBacks.begin(), kBacks.end(), [&](std::string_view b) { return model2.starts_with(b); }) ||
           std::any_of(kAnyCase.begin(), kAnyCase.end(), [&](std::string_view m) { return SameText(model, m); }) ||
           std::any_of(kContained.begin(), kContained.end(),
                       [&](std::string_view m) { return model.find(m) != std::string_view::npos; });
}

void Kodak(TCVRawState& State)
{
    State.FilterPattern = 0x61616161;
    if (KodakModelLeftOut(State)) {
        LeftOut(State);
        return;
    }
    if (Model(State) == "DC20")
        KodakDC20(State);
    switch (State.TiffCompression) {
    case 0:
    case 1:
        State.LoadRaw = kodak_easy_load_raw;
        break;
    case 7:
        State.LoadRaw = ljpeg_huffman_load_raw;
        break;
    case 65000:
        if (State.KodakCompression == 32803) {
            State.LoadRaw = kodak_bitlength_load_raw;
        } else {
            // Luma and chroma are stored per 2 x 2 cell and decoded to full colour, so no pattern remains.
            State.LoadRaw = kodak_ycbcr_load_raw;
            State.Height = RoundedUpToEven(State.Height);
            State.Width = RoundedUpToEven(State.Width);
            State.FilterPattern = 0;
        }
        break;
    case 32867:
        break; // a form no loader reads: whatever the model rows chose stands
    default:
        State.LoadRaw = nullptr; // an unknown compression is refused
        break;
    }
}

// The table ---------------------------------------------------------------------------------------------------------

enum class TKey
{
    Model,       // the model, exactly
    ModelPrefix, // the start of the model
    Make,        // the maker, exactly
    MakeAnyCase, // the maker, in any case
    CanonWidth,  // a Canon file's stored width
};

struct TCameraRow
{
    TKey Key;
    std::array<std::string_view, 2> Names; // one or two models or makers; the second may be empty
    int32_t RawWidth;                      // of a CanonWidth key
    void (*Apply)(TCVRawState& State);
};

bool Matches(const TCameraRow& Row, const TCVRawState& State)
{
    const auto any = [&](std::string_view Text, bool (*Fits)(std::string_view Text, std::string_view Name)) {
        return std::any_of(Row.Names.begin(), Row.Names.end(),
                           [&](std::string_view Name) { return !Name.empty() && Fits(Text, Name); });
    };
    const auto equal = [](std::string_view Text, std::string_view Name) { return Text == Name; };
    const auto prefix = [](std::string_view Text, std::string_view Name) { return Text.starts_with(Name); };
    switch (Row.Key) {
    case TKey::Model:
        return any(TextOf(State.Model), equal);
    case TKey::ModelPrefix:
        return any(TextOf(State.Model), prefix);
    case TKey::Make:
        return any(TextOf(State.Make), equal);
    case TKey::MakeAnyCase:
        return any(TextOf(State.Make), SameText);
    case TKey::CanonWidth:
        return State.IsCanon && State.RawWidth == Row.RawWidth;
    }
    return false;
}

// In the order they are tried: the first row that matches applies. A row keeps its place when it is left out,
// so a model row still wins over a later maker row, and a Canon's stored width over its model.
const TCameraRow kCameraTable[] = {
    {TKey::Model,
     {"PowerShot 600"},
     0,
     [](TCVRawState& s) {
         SetSize(s, 613, 854);
         s.Colors = 4;
         s.FilterPattern = 0xE1E4E1E4;
         s.LoadRaw = packed10_canon600_load_raw;
         SetMultipliers(s, {1.137f, 1.257f});
     }},
    {TKey::Model,
     {"PowerShot A5", "PowerShot A5 Zoom"},
     0,
     [](TCVRawState& s) {
         SetSize(s, 776, 960);
         s.RawWidth = 992;
         s.Colors = 4;
         s.FilterPattern = 0x1E4E1E4E;
         s.LoadRaw = packed10_canona5_load_raw;
         SetMultipliers(s, {1.5842f, 1.2966f, 1.0419f});
     }},
    {TKey::Model, {"PowerShot A50"}, 0, LeftOut},
    {TKey::Model, {"PowerShot Pro70"}, 0, LeftOut},
    {TKey::Model, {"PowerShot Pro90 IS"}, 0, LeftOut},
    {TKey::CanonWidth, {}, 2144, CanonWidth2144},
    {TKey::CanonWidth, {}, 2224, LeftOut},
    {TKey::CanonWidth, {}, 2376, LeftOut},
    {TKey::CanonWidth, {}, 2672, LeftOut},
    {TKey::CanonWidth, {}, 3152, CanonWidth3152},
    {TKey::CanonWidth, {}, 3160, LeftOut},
    {TKey::CanonWidth, {}, 3344, LeftOut},
    {TKey::Model,
     {"EOS-1D"},
     0,
     [](TCVRawState& s) {
         SetSize(s, 1662, 2496);
         s.DataOffset = 288912;
         SetMultipliers(s, {1.976f, 1, 1.282f});
     }},
    {TKey::Model, {"EOS-1DS"}, 0, LeftOut},
    {TKey::Model,
     {"EOS-1D Mark II", "EOS 20D"},
     0,
     [](TCVRawState& s) {
         SetStoredSize(s, 2360, 3596, 12, 74);
         s.FilterPattern = 0x94949494;
         SetMultipliers(s, {1.95f, 1, 1.36f});
     }},
    {TKey::Model,
     {"EOS-1Ds Mark II"},
     0,
     [](TCVRawState& s) {
         SetStoredSize(s, 3349, 5108, 13, 98);
         s.FilterPattern = 0x94949494;
         SetMultipliers(s, {1.609f, 1, 1.848f});
         s.WhiteLevel = 0x3A00;
     }},
    {TKey::Model, {"EOS D2000C"}, 0, LeftOut},
    {TKey::Model, {"D1"}, 0, LeftOut},
    {TKey::Model, {"D1H"}, 0, LeftOut},
    {TKey::Model,
     {"D1X"},
     0,
     [](TCVRawState& s) {
         s.Width = 4024;
         s.FilterPattern = 0x16161616;
         s.YMag = 2; // the sensor's pixels are twice as high as wide
         SetMultipliers(s, {1.91f, 1, 1.22f});
     }},
    {TKey::Model, {"D100"}, 0, NikonD100},
    {TKey::Model, {"D2H"}, 0, LeftOut},
    {TKey::Model, {"D70"}, 0, LeftOut},
    {TKey::Model, {"E950"}, 0, LeftOut},
    {TKey::Model, {"E990"}, 0, NikonE990},
    {TKey::Model, {"E2100"}, 0, NikonE2100},
    {TKey::Model, {"E4300"}, 0, NikonE4300},
    {TKey::Model, {"E4500"}, 0, LeftOut},
    {TKey::Model, {"E5000", "E5700"}, 0, LeftOut},
    {TKey::Model, {"E5400"}, 0, LeftOut},
    {TKey::Model, {"E8700", "E8800"}, 0, LeftOut},
    {TKey::Model,
     {"FinePixS2Pro"},
     0,
     [](TCVRawState& s) {
         SetSize(s, 3584, 3583);
         s.FilterPattern = 0x61616161;
         s.LoadRaw = fuji_diag2944_load_raw;
         s.BlackLevel = 512;
     }},
    {TKey::Model, {"FinePix S5000"}, 0, LeftOut},
    {TKey::Model, {"FinePix S7000"}, 0, LeftOut},
    {TKey::Model, {"FinePix E550"}, 0, LeftOut},
    {TKey::Model,
     {"FinePix F700", "FinePix S20Pro"},
     0,
     [](TCVRawState& s) {
         SetSize(s, 2523, 2524);
         s.FilterPattern = 0x49494949;
         s.LoadRaw = fuji_diag_dual_load_raw;
         s.WhiteLevel = 0x3E00;
     }},
    {TKey::Model, {"Digital Camera KD-400Z"}, 0, LeftOut},
    {TKey::Model, {"Digital Camera KD-510Z"}, 0, LeftOut},
    {TKey::MakeAnyCase, {"MINOLTA"}, 0, Minolta},
    {TKey::Model, {"*ist D"}, 0, LeftOut},
    {TKey::Model, {"Optio S"}, 0, LeftOut},
    {TKey::Model, {"Optio S4"}, 0, LeftOut},
    {TKey::Make, {"Phase One"}, 0, PhaseOne},
    {TKey::Model, {"Ixpress"}, 0, LeftOut},
    {TKey::Make, {"Sinar"}, 0, Sinar},
    {TKey::Make, {"Leaf"}, 0, LeftOut},
    {TKey::Model, {"DIGILUX 2"}, 0, LeftOut},
    {TKey::Model, {"DMC-LC1"}, 0, LeftOut},
    {TKey::Model, {"E-1"}, 0, LeftOut},
    {TKey::Model, {"E-10"}, 0, LeftOut},
    {TKey::ModelPrefix, {"E-20"}, 0, LeftOut},
    {TKey::Model, {"C5050Z"}, 0, LeftOut},
    {TKey::Model, {"C5060WZ"}, 0, LeftOut},
    {TKey::Model, {"C8080WZ"}, 0, LeftOut},
    {TKey::Model, {"N DIGITAL"}, 0, LeftOut},
    {TKey::Model,
     {"DSC-F828"},
     0,
     [](TCVRawState& s) {
         SetSize(s, 2460, 3288);
         s.RawWidth = 3360;
         s.LeftMargin = 5;
         s.Colors = 4;
         s.FilterPattern = 0xB4B4B4B4;
         s.LoadRaw = f828_keyed_load_raw;
         f828_matrix(s);
     }},
    // Kodak files end here: the maker row holds the Kodak models' own rows and chooses the loader by the
    // compression. The rows after it are for the other makers only.
    {TKey::MakeAnyCase, {"KODAK"}, 0, Kodak},
    {TKey::Model, {"PC-CAM 600"}, 0, LeftOut},
    {TKey::Model, {"QV-2000UX"}, 0, LeftOut},
    {TKey::Model, {"QV-3*00EX"}, 0, LeftOut},
    {TKey::Model, {"QV-4000"}, 0, LeftOut},
    {TKey::Model, {"QV-5700"}, 0, LeftOut},
    {TKey::Model, {"EX-P600"}, 0, LeftOut},
    {TKey::Make, {"Nucore"}, 0, LeftOut},
    {TKey::Make, {"SIGMA"}, 0, Sigma},
    {TKey::Make, {"Rollei"}, 0, LeftOut},
};

} // namespace

void identify_by_file_size(TCVRawState& State)
{
    for (const TSizedFile& file : kSizedFiles)
        if (State.StreamSize == file.Size) {
            SetText(State.Make, file.Make);
            SetText(State.Model, file.Model);
            return;
        }
}

void apply_camera_table(TCVRawState& State)
{
    const auto row = std::find_if(std::begin(kCameraTable), std::end(kCameraTable),
                                  [&](const TCameraRow& r) { return Matches(r, State); });
    if (row != std::end(kCameraTable))
        row->Apply(State);
}

bool nikon_compressed_test(TCVRawState& State)
{
    if (State.TiffCompression != 34713)
        return false;
    if (Model(State) != "D100")
        return true;
    // The D100 writes both forms under the one compression value; only the compressed one has data in the last
    // byte of every 16.
    SeekTo(State, State.DataOffset);
    uint8_t test[256];
    ReadBytes(State.Stream, test, sizeof test);
    for (size_t i = 15; i < sizeof test; i += 16)
        if (test[i] != 0)
            return true;
    return false;
}

bool e990_test(TCVRawState& State)
{
    constexpr int64_t kAt = 2383920;
    constexpr int32_t kBytes = 2000;
    SeekTo(State, kAt);
    std::array<uint8_t, kBytes> sample{};
    // Bytes the file does not hold are not counted: a short file shows no clustering.
    const int32_t got = ReadBytes(State.Stream, sample.data(), kBytes);
    std::array<int32_t, 256> histogram{};
    for (int32_t i = 0; i < got; ++i)
        ++histogram[sample[static_cast<size_t>(i)]];
    constexpr std::array<uint8_t, 4> kClustered = {0x00, 0x55, 0xAA, 0xFF};
    return std::any_of(kClustered.begin(), kClustered.end(), [&](uint8_t v) { return histogram[v] > 400; });
}

bool e2100_test(TCVRawState& State)
{
    constexpr size_t kGroup = 12;
    constexpr size_t kGroups = 1024;
    SeekTo(State, 0);
    // Bytes beyond the file's end read as zeros, which no packed group has.
    std::vector<uint8_t> sample(kGroup * kGroups);
    ReadBytes(State.Stream, sample.data(), static_cast<int32_t>(sample.size()));
    for (size_t at = 0; at < sample.size(); at += kGroup) {
        const uint8_t* t = sample.data() + at;
        if ((((t[2] & t[4] & t[7] & t[9]) >> 4) & t[1] & t[6] & t[8] & t[11] & 3) != 3)
            return false;
    }
    return true;
}

bool z2_test(TCVRawState& State)
{
    constexpr int32_t kTail = 424;
    SeekTo(State, State.StreamSize - kTail);
    uint8_t tail[kTail];
    const int32_t got = ReadBytes(State.Stream, tail, kTail);
    return std::any_of(tail, tail + got, [](uint8_t b) { return b != 0; });
}

} // namespace qm::camera_raw
