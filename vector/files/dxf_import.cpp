// Lines, circles and arcs of a DXF drawing (its text form) as vector objects, scaled so that the drawing's
// extents fit the view's picture. Nothing else of the format is read.
#include "core/base/streams.h"
#include "platform/base/exceptions.h"
#include "vector/view/corvane_vect.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The DXF value was not a number: the import ends.
struct EDXFValue
{
};

bool IsBlank(char C)
{
    return C == ' ' || C == '\t';
}

std::string_view TrimBlanks(std::string_view S)
{
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

// Numbers are read without the process's locale, which other threads may be using. "nan" and "inf" parse but
// are no number a drawing can use.
double ParseNumber(std::string_view S)
{
    S = TrimBlanks(S);
    if (!S.empty() && S.front() == '+')
        S.remove_prefix(1);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(S.data(), S.data() + S.size(), v);
    if (ec != std::errc{} || end != S.data() + S.size() || !std::isfinite(v))
        throw EDXFValue{};
    return v;
}

// A group code; -1 for a line that is not an integer.
int32_t ParseCode(std::string_view S)
{
    S = TrimBlanks(S);
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(S.data(), S.data() + S.size(), v);
    return ec == std::errc{} && end == S.data() + S.size() && !S.empty() ? v : -1;
}

// The file's lines as code-and-value pairs.
class TPairReader
{
public:
    explicit TPairReader(std::string_view Text) : FText(Text) {}

    bool AtEnd() const { return FPos >= FText.size(); }
    // The next line, without its line end; empty at the end.
    std::string_view Line()
    {
        const size_t end = std::min(FText.find('\n', FPos), FText.size());
        std::string_view line = FText.substr(FPos, end - FPos);
        FPos = end < FText.size() ? end + 1 : end;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }
    // Reads the next pair; false at the end of the file.
    bool Next(int32_t& Code, std::string_view& Value)
    {
        if (AtEnd())
            return false;
        FMark = FPos;
        Code = ParseCode(Line());
        Value = Line();
        return true;
    }
    // Puts the last pair back, to be read again.
    void Unread() { FPos = FMark; }

private:
    std::string_view FText;
    size_t FPos = 0;
    size_t FMark = 0;
};

constexpr std::array<std::string_view, 6> kSections{"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};
constexpr int32_t kHeaderSection = 1;
constexpr int32_t kEntitiesSection = 5;

// Reads on until every code has been seen, each taking the first value with its code. An entity that lacks one
// stops at the next code-0 pair (left to be read again as the next entity) or at the end of the file: false.
template <size_t N>
bool ReadCodes(TPairReader& Pairs, const std::array<int32_t, N>& Codes, std::array<double, N>& Values)
{
    std::array<bool, N> seen{};
    size_t missing = N;
    int32_t code = 0;
    std::string_view value;
    while (missing > 0) {
        if (!Pairs.Next(code, value))
            return false;
        if (code == 0) {
            Pairs.Unread();
            return false;
        }
        for (size_t i = 0; i < N; ++i)
            if (code == Codes[i] && !seen[i]) {
                Values[i] = ParseNumber(value);
                seen[i] = true;
                --missing;
            }
    }
    return true;
}

bool ReadTwo(TPairReader& Pairs, int32_t CodeA, int32_t CodeB, double& A, double& B)
{
    std::array<double, 2> v{};
    if (!ReadCodes(Pairs, std::array{CodeA, CodeB}, v))
        return false;
    A = v[0];
    B = v[1];
    return true;
}

bool ReadOne(TPairReader& Pairs, int32_t Code, double& Value)
{
    std::array<double, 1> v{};
    if (!ReadCodes(Pairs, std::array{Code}, v))
        return false;
    Value = v[0];
    return true;
}

// The extents, the scale and offset they give on a W x H picture, and the mapping of drawing points.
class TDXFMapping
{
public:
    TDXFMapping(int32_t Width, int32_t Height) : FW(Width), FH(Height) {}

    double MinX = 0.0, MinY = 0.0, MaxX = 1000.0, MaxY = 1000.0;

    bool IsEmpty() const { return MaxX < MinX || MaxY < MinY; }

    // False when the extents give no finite positive scale. Extents whose maximum lies below their minimum are
    // the empty-drawing values many writers leave in the header: they count as no extents at all.
    bool Recompute()
    {
        if (IsEmpty()) {
            MinX = MinY = 0.0;
            MaxX = MaxY = 1000.0;
        }
        FScale = std::min(FW / (MaxX - MinX + 1.0), FH / (MaxY - MinY + 1.0));
        if (!std::isfinite(FScale) || FScale <= 0.0)
            return false;
        const std::optional<int64_t> span = Trunc((MaxY - MinY) * FScale);
        if (!span)
            return false;
        FOffset = FH - *span;
        return true;
    }
    // False for a point beyond the picture's integer range.
    bool Map(double X, double Y, TPoint& P) const
    {
        const std::optional<int64_t> x = Trunc((X - MinX) * FScale);
        const std::optional<int64_t> y = Trunc((Y - MinY) * FScale);
        if (!x || !y)
            return false;
        const int64_t by = FH - *y - FOffset;
        if (by < std::numeric_limits<int32_t>::min() || by > std::numeric_limits<int32_t>::max())
            return false;
        P = TPoint{static_cast<int32_t>(*x), static_cast<int32_t>(by)};
        return true;
    }

private:
    static std::optional<int64_t> Trunc(double V)
    {
        if (!std::isfinite(V) || V <= std::numeric_limits<int32_t>::min() - 1.0 ||
            V >= std::numeric_limits<int32_t>::max() + 1.0)
            return std::nullopt;
        return static_cast<int64_t>(V);
    }

    double FW;
    double FH;
    double FScale = 1.0;
    int64_t FOffset = 0;
};

double ToArcAngle(double Degrees)
{
    return 2.0 * std::numbers::pi - Degrees * std::numbers::pi / 180.0;
}

} // namespace

bool TCorvaneVect::ImportDXF(const std::string& FileName)
{
    std::string text;
    try {
        TCVWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        // Read in one piece, whose count is 32 bits: a drawing file past that is not taken.
        const int64_t size = file.GetSize();
        if (size < 0 || size > INT32_MAX)
            return false;
        text.resize(static_cast<size_t>(size));
        if (!text.empty())
            file.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    } catch (const Exception&) {
        return false;
    }
    TCVBitmap* picture = GetCVBitmap();
    TDXFMapping mapping(picture->GetWidth(), picture->GetHeight());
    // Every object starts as the template with plain line ends; its colours, styles and font stay the template's.
    TCVVObject record;
    static_cast<TCVVObjectFields&>(record) = FTemplate;
    record.UserData = nullptr;
    record.UserDataLength = 0;
    record.BitmapIndex = -1;
    record.BeginShape = record.EndShape = cvsNONE;
    record.ShapeWidth = 10;
    record.ShapeHeight = 20;
    record.PenWidth = 1;
    record.LabelPos = cvlEnd;
    record.LabelBorder = cvlRectangle;
    record.LabelRect = TRect{};
    if (FTemplate.SoftShadow)
        record.SoftShadow = std::make_unique<TCVVSoftShadow>(*FTemplate.SoftShadow);
    record.Name = FTemplate.Name;

    const auto add = [&](TCVVObjectKind Kind, TPoint A, TPoint B) {
        record.Kind = Kind;
        record.x1 = A.X;
        record.y1 = A.Y;
        record.x2 = B.X;
        record.y2 = B.Y;
        AddVObject(record);
    };
    bool ok = mapping.Recompute();
    try {
        TPairReader pairs(text);
        int32_t section = 0;
        int32_t code = 0;
        std::string_view value;
        std::optional<TDPoint> extMin;
        std::optional<TDPoint> extMax;
        while (ok && pairs.Next(code, value)) {
            if (code == 9 && section == kHeaderSection && (value == "$EXTMIN" || value == "$EXTMAX")) {
                const bool max = value == "$EXTMAX";
                double x = 0.0;
                double y = 0.0;
                if (!ReadTwo(pairs, 10, 20, x, y))
                    continue;
                (max ? extMax : extMin) = TDPoint{x, y};
                // The extents are judged whole, once $EXTMAX has come: a minimum read alone is not yet past any
                // maximum. A minimum past the maximum is an empty drawing's, taken as none.
                if (extMax) {
                    mapping.MinX = extMin ? extMin->X : 0.0;
                    mapping.MinY = extMin ? extMin->Y : 0.0;
                    mapping.MaxX = extMax->X;
                    mapping.MaxY = extMax->Y;
                    ok = mapping.Recompute();
                }
            } else if (code == 0 && value == "SECTION") {
                const int32_t nameCode = ParseCode(pairs.Line());
                const std::string_view name = pairs.Line();
                section = 0;
                for (size_t i = 0; nameCode == 2 && i < kSections.size(); ++i)
                    if (name == kSections[i])
                        section = static_cast<int32_t>(i) + 1;
            } else if (code == 0 && section == kEntitiesSection) {
                double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0, r = 0.0;
                TPoint a;
                TPoint b;
                if (value == "LINE") {
                    if (ReadTwo(pairs, 10, 20, x1, y1) && ReadTwo(pairs, 11, 21, x2, y2)) {
                        ok = mapping.Map(x1, y1, a) && mapping.Map(x2, y2, b);
                        if (ok)
                            add(cvkLINE, a, b);
                    }
                } else if (value == "CIRCLE" || value == "ARC") {
                    if (!ReadTwo(pairs, 10, 20, x1, y1) || !ReadOne(pairs, 40, r))
                        continue;
                    double start = 0.0;
                    double end = 0.0;
                    const bool arc = value == "ARC";
                    if (arc && !ReadTwo(pairs, 50, 51, start, end))
                        continue;
                    ok = mapping.Map(x1 - r, y1 - r, a) && mapping.Map(x1 + r, y1 + r, b);
                    if (!ok)
                        break;
                    record.ArcStartingAngle = arc ? ToArcAngle(start) : FTemplate.ArcStartingAngle;
                    record.ArcEndingAngle = arc ? ToArcAngle(end) : FTemplate.ArcEndingAngle;
                    add(arc ? cvkARC : cvkELLIPSE, a, b);
                }
            }
        }
    } catch (const EDXFValue&) {
        ok = false;
    }
    Update();
    return ok;
}
