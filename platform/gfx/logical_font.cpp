// Logical-font records: their stored form, and the platform font made from one.
#include "platform/gfx/logical_font.h"

#include <QFont>

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

namespace qm {

void WriteLogFont(RecordWriter& Writer, const LOGFONTA& Font)
{
    Writer.WriteI32(Font.lfHeight);
    Writer.WriteI32(Font.lfWidth);
    Writer.WriteI32(Font.lfEscapement);
    Writer.WriteI32(Font.lfOrientation);
    Writer.WriteI32(Font.lfWeight);
    for (uint8_t b : {Font.lfItalic, Font.lfUnderline, Font.lfStrikeOut, Font.lfCharSet, Font.lfOutPrecision,
                      Font.lfClipPrecision, Font.lfQuality, Font.lfPitchAndFamily})
        Writer.WriteU8(b);
    Writer.WriteBytes(Font.lfFaceName, sizeof Font.lfFaceName);
}

LOGFONTA ReadLogFont(RecordReader& Reader)
{
    LOGFONTA f;
    f.lfHeight = Reader.ReadI32();
    f.lfWidth = Reader.ReadI32();
    f.lfEscapement = Reader.ReadI32();
    f.lfOrientation = Reader.ReadI32();
    f.lfWeight = Reader.ReadI32();
    for (uint8_t* b : {&f.lfItalic, &f.lfUnderline, &f.lfStrikeOut, &f.lfCharSet, &f.lfOutPrecision, &f.lfClipPrecision,
                       &f.lfQuality, &f.lfPitchAndFamily})
        *b = Reader.ReadU8();
    // The 32 name bytes are kept as stored, terminated or not, so that writing the record back gives its bytes;
    // LogFontFace reads at most 31 of them.
    Reader.ReadBytes(f.lfFaceName, sizeof f.lfFaceName);
    if (!Reader.Ok())
        return LOGFONTA{};
    return f;
}

void SetLogFontFace(LOGFONTA& Font, const std::string& Face)
{
    std::memset(Font.lfFaceName, 0, sizeof Font.lfFaceName);
    std::memcpy(Font.lfFaceName, Face.data(), std::min(Face.size(), sizeof Font.lfFaceName - 1));
}

std::string LogFontFace(const LOGFONTA& Font)
{
    // The name ends at the record's last name byte at the latest, whatever that byte holds.
    return std::string(Font.lfFaceName, strnlen(Font.lfFaceName, sizeof Font.lfFaceName - 1));
}

TFontStyles LogFontStyles(const LOGFONTA& Font)
{
    TFontStyles styles;
    if (Font.lfWeight >= FW_BOLD)
        styles.Include(fsBold);
    if (Font.lfItalic != 0)
        styles.Include(fsItalic);
    if (Font.lfUnderline != 0)
        styles.Include(fsUnderline);
    if (Font.lfStrikeOut != 0)
        styles.Include(fsStrikeOut);
    return styles;
}

void SetLogFontStyles(LOGFONTA& Font, TFontStyles Styles)
{
    Font.lfWeight = Styles.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    Font.lfItalic = Styles.Contains(fsItalic) ? 1 : 0;
    Font.lfUnderline = Styles.Contains(fsUnderline) ? 1 : 0;
    Font.lfStrikeOut = Styles.Contains(fsStrikeOut) ? 1 : 0;
}

LOGFONTA LogFontOf(const TFont& Font)
{
    LOGFONTA f;
    f.lfHeight = Font.GetHeight();
    SetLogFontStyles(f, Font.GetStyle());
    f.lfCharSet = Font.GetCharset();
    SetLogFontFace(f, Font.GetName());
    return f;
}

namespace {

// The record's quality byte and the platform font's rendering choice: default, draft (bitmap faces), proof,
// non-antialiased, antialiased (grey, never subpixel), ClearType (subpixel) and natural ClearType (0 to 6).
const std::array<QFont::StyleStrategy, 7> kQualityStrategies = {
    QFont::PreferDefault,
    QFont::PreferBitmap,
    QFont::PreferQuality,
    QFont::NoAntialias,
    QFont::NoSubpixelAntialias,
    QFont::PreferAntialias,
    static_cast<QFont::StyleStrategy>(QFont::PreferAntialias | QFont::PreferQuality),
};

// The size a record of height 0 is drawn at.
constexpr int64_t kDefaultPixelSize = 1;

uint8_t QualityOf(QFont::StyleStrategy Strategy)
{
    for (size_t i = 0; i < kQualityStrategies.size(); ++i)
        if (kQualityStrategies[i] == Strategy)
            return static_cast<uint8_t>(i);
    return 0;
}

} // namespace

struct TLogicalFont::TImpl
{
    QFont Font;
    // A positive record height asks for a cell of that height, a negative one for a character height, 0 for the
    // default size; the platform font knows pixel sizes only. Weight 0 (any weight) has no platform value either.
    int32_t HeightSign = 0;
    bool AnyWeight = false;
    int32_t Escapement = 0;
    uint8_t CharSet = 0;
};

TLogicalFont::TLogicalFont(const LOGFONTA& Font) : FImpl(std::make_unique<TImpl>())
{
    QFont& q = FImpl->Font;
    q.setFamily(QString::fromLatin1(LogFontFace(Font).c_str()));
    const int64_t height = Font.lfHeight;
    q.setPixelSize(static_cast<int>(std::clamp<int64_t>(height < 0 ? -height : height, kDefaultPixelSize, 0x7FFF)));
    FImpl->HeightSign = height > 0 ? 1 : (height < 0 ? -1 : 0);
    FImpl->AnyWeight = Font.lfWeight <= 0;
    q.setWeight(static_cast<QFont::Weight>(FImpl->AnyWeight ? FW_NORMAL : std::min(Font.lfWeight, 1000)));
    q.setItalic(Font.lfItalic != 0);
    q.setUnderline(Font.lfUnderline != 0);
    q.setStrikeOut(Font.lfStrikeOut != 0);
    q.setStyleStrategy(Font.lfQuality < kQualityStrategies.size() ? kQualityStrategies[Font.lfQuality]
                                                                  : QFont::PreferDefault);
    FImpl->Escapement = Font.lfEscapement;
    FImpl->CharSet = Font.lfCharSet;
}

TLogicalFont::~TLogicalFont() = default;

LOGFONTA TLogicalFont::GetLogFont() const
{
    const QFont& q = FImpl->Font;
    LOGFONTA f;
    SetLogFontFace(f, q.family().toLatin1().toStdString());
    f.lfHeight = FImpl->HeightSign * q.pixelSize();
    f.lfEscapement = FImpl->Escapement;
    f.lfWeight = FImpl->AnyWeight ? 0 : static_cast<int32_t>(q.weight());
    f.lfItalic = q.italic() ? 1 : 0;
    f.lfUnderline = q.underline() ? 1 : 0;
    f.lfStrikeOut = q.strikeOut() ? 1 : 0;
    f.lfQuality = QualityOf(q.styleStrategy());
    f.lfCharSet = FImpl->CharSet;
    return f;
}

namespace {

// The character height whose cell (ascent plus descent) comes nearest to Cell pixels without passing it, as the
// system reads a positive record height (Cell is at least 1). A character is never taller than its cell (the
// leading above it is never negative), so the search stays within 1 to Cell: the metrics of a face stop growing,
// or even wrap, at sizes far beyond the face's, and a stored height must not send the search on without end.
int32_t CharacterHeightForCell(TFont Font, int32_t Cell)
{
    const auto cellAt = [&Font](int32_t height) {
        Font.SetHeight(-height);
        return GetTextMetrics(Font).tmHeight;
    };
    const int32_t atCell = std::max(1, cellAt(Cell));
    int32_t height = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Cell} * Cell / atCell, 1, Cell));
    while (height > 1 && cellAt(height) > Cell)
        --height;
    while (height < Cell && cellAt(height + 1) <= Cell)
        ++height;
    return height;
}

} // namespace

void TLogicalFont::AssignTo(TFont& Font) const
{
    const LOGFONTA f = GetLogFont();
    // Everything but the height first, so that a cell height is searched on this record's font alone, whatever
    // the font held before.
    Font.SetName(LogFontFace(f));
    Font.SetStyle(LogFontStyles(f));
    Font.SetOrientation(f.lfEscapement);
    Font.SetQuality(f.lfQuality);
    Font.SetCharset(f.lfCharSet);
    Font.SetHeight(f.lfHeight > 0 ? -CharacterHeightForCell(Font, f.lfHeight) : f.lfHeight);
}

namespace {

// Whether two records hold the same value in every field and the same 32 name bytes.
bool SameRecord(const LOGFONTA& A, const LOGFONTA& B)
{
    const auto fields = [](const LOGFONTA& f) {
        return std::tie(f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic, f.lfUnderline,
                        f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,
                        f.lfPitchAndFamily);
    };
    return fields(A) == fields(B) && std::memcmp(A.lfFaceName, B.lfFaceName, sizeof A.lfFaceName) == 0;
}

} // namespace

void AssignLogFont(const LOGFONTA& Record, TFont& Font)
{
    struct TLast
    {
        bool Made = false;
        LOGFONTA Record;
        TFont Font;
    };
    thread_local TLast last;
    if (!last.Made || !SameRecord(last.Record, Record)) {
        TLogicalFont(Record).AssignTo(last.Font);
        last.Record = Record;
        last.Made = true;
    }
    // What AssignTo sets, and nothing else: the colour stays the font's own. The height set is minus a pixel height,
    // which is what it reads back.
    const TFont& made = last.Font;
    Font.SetName(made.GetName());
    Font.SetStyle(made.GetStyle());
    Font.SetHeight(made.GetHeight());
    Font.SetOrientation(made.GetOrientation());
    Font.SetQuality(made.GetQuality());
    Font.SetCharset(made.GetCharset());
}

} // namespace qm
