// The object record: every field of every kind as the current version writes it, and the reader of every version,
// which gives the fields an older version lacks their defaults or the template's values.
#include "vector/files/vector_files.h"

#include "core/base/stream_fields.h"
#include "core/base/streams.h"
#include "platform/base/exceptions.h"
#include "platform/base/records.h"
#include "platform/gfx/logical_font.h"
#include "vector/objects/extended_object.h"
#include "vector/view/corvane_vect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {

// Variable-sized data is taken in pieces of this size: a count from a damaged stream then costs no more memory
// than the bytes the stream really delivers. Inside compressed data that is what they inflate to, which may be
// far more than their stored size; the CVV reader bounds it.
constexpr int64_t kPieceSize = 65536;

// Raises the same exception type as a short read, so callers handle an impossible value and a
// truncated stream alike.
[[noreturn]] void Damaged()
{
    throw EReadError("Stream read error");
}

// Reads stored fields from a stream; any short read raises EReadError.
class TFieldReader
{
public:
    explicit TFieldReader(TStream& Stream) : FStream(Stream) {}

    uint8_t U8() { return qm::ReadStreamU8(&FStream); }
    bool Bool() { return U8() != 0; }
    int32_t I32() { return qm::ReadStreamI32(&FStream); }
    double F64() { return Record<8>().ReadDouble(); }
    // A byte that must be one of the enumeration's values 0 .. Last.
    template <typename E>
    E Enum(E Last)
    {
        // Checked as a raw byte, before the cast, so no value above Last ever exists as an E. This
        // relies on the enumeration's values running from 0 without gaps.
        const uint8_t v = U8();
        if (v > static_cast<uint8_t>(Last))
            Damaged();
        return static_cast<E>(v);
    }
    // Grows the result one piece at a time: a Count of 150000 is read as 65536, 65536 and 18928
    // bytes. If the stream ends early, ReadBuffer raises before the next piece is allocated. A
    // Count of 0 gives an empty vector.
    std::vector<uint8_t> Bytes(int64_t Count)
    {
        // Without this check a negative count would skip the loop and pass for an empty field,
        // leaving the rest of the record misaligned.
        if (Count < 0)
            Damaged();
        std::vector<uint8_t> out;
        while (static_cast<int64_t>(out.size()) < Count) {
            const int64_t piece = std::min(kPieceSize, Count - static_cast<int64_t>(out.size()));
            const size_t at = out.size();
            out.resize(at + static_cast<size_t>(piece));
            FStream.ReadBuffer(out.data() + at, static_cast<int32_t>(piece));
        }
        return out;
    }
    // Stored as a 32-bit byte count and then the bytes, without a terminator. Bytes refuses a
    // negative count.
    std::string Str()
    {
        const std::vector<uint8_t> bytes = Bytes(I32());
        return std::string(bytes.begin(), bytes.end());
    }
    // Count items of Size bytes each, parsed one by one.
    template <typename Parse>
    void Items(int32_t Count, size_t Size, Parse&& ParseOne)
    {
        if (Count < 0)
            Damaged();
        // Whole items per piece: 4096 for 16-byte curve points, 16384 for 4-byte indexes. The
        // minimum of 1 keeps the loop advancing should an item be larger than a piece.
        const int64_t perPiece = std::max<int64_t>(1, kPieceSize / static_cast<int64_t>(Size));
        for (int64_t done = 0; done < Count;) {
            const int64_t n = std::min<int64_t>(perPiece, Count - done);
            const std::vector<uint8_t> bytes = Bytes(n * static_cast<int64_t>(Size));
            qm::RecordReader r(bytes);
            // The items of a piece share one record reader, so ParseOne must consume exactly Size
            // bytes; anything else shifts every item after it in that piece.
            for (int64_t i = 0; i < n; ++i)
                ParseOne(r);
            done += n;
        }
    }
    // A font flag and, when set, the record.
    std::unique_ptr<LOGFONTA> Font()
    {
        if (!Bool())
            return nullptr;
        const std::vector<uint8_t> bytes = Bytes(qm::kLogFontSize);
        qm::RecordReader r(bytes);
        return std::make_unique<LOGFONTA>(qm::ReadLogFont(r));
    }
    TStream& Stream() { return FStream; }

private:
    // N must not exceed the 8 bytes of FBuffer. The next call overwrites that buffer, so the value
    // is to be taken from the result at once.
    template <size_t N>
    qm::RecordReader Record()
    {
        FStream.ReadBuffer(FBuffer.data(), static_cast<int32_t>(N));
        return qm::RecordReader(FBuffer.data(), N);
    }

    // Shared, not owned, and nothing is read ahead of the field asked for. Child records and
    // extended instances read this same stream directly and must find it positioned right after
    // the last field.
    TStream& FStream;
    std::array<uint8_t, 8> FBuffer{};
};

// Whether a record of Version carries a field first stored in version From.
bool Has(char Version, char From)
{
    // Versions are ordered by character code: digits, then ':' to '@', then capital letters. So
    // '=' (61) is later than '9' (57) but older than 'A' (65). The casts keep codes above 127 from
    // comparing as negative where char is signed.
    return static_cast<unsigned char>(Version) >= static_cast<unsigned char>(From);
}

bool IsLabel(TCVVObjectKind K)
{
    return K == cvkLINELABEL;
}

// Counterpart of TFieldReader::Font: the flag is written even without a font, because the reader
// takes it first to decide whether a font record follows.
void WriteFont(qm::RecordWriter& W, const LOGFONTA* Font)
{
    W.WriteBool(Font != nullptr);
    if (Font != nullptr)
        qm::WriteLogFont(W, *Font);
}

// The template's font with another height and face: what rulers and angles without a stored font draw with.
std::unique_ptr<LOGFONTA> FallbackFont(const TCVVObject& Template, int32_t Height)
{
    // Works on a copy, so the template keeps its own height and face. A template without a font
    // gives a zeroed one to start from.
    auto font = std::make_unique<LOGFONTA>(Template.LogFont ? *Template.LogFont : LOGFONTA{});
    font->lfHeight = Height;
    qm::SetLogFontFace(*font, "Arial");
    return font;
}

// The plain fields a record starts from: the template's (for the fields whose absence in old versions has no
// stated default), then the stated defaults for every field some version lacks.
void StartRecord(TCVVObject& O, const TCVVObject& Template)
{
    static_cast<TCVVObjectFields&>(O) = Template;
    // User data belongs to one object. Keeping the template's pointer here would make two objects
    // free the same block.
    O.UserData = nullptr;
    O.UserDataLength = 0;
    O.BitmapIndex = -1;
    O.AspectRatio = false;
    O.Transparency = 255;
    O.BoxHighLight = false;
    O.FontQuality = cvfqAntialiased;
    O.BitmapBorder = false;
    O.CurveCharRot = -10;
    O.MemoMarginLeft = O.MemoMarginTop = O.MemoMarginRight = O.MemoMarginBottom = 0.0;
    O.MemoCharsBrushStyle = bsSolid;
    O.MemoHasBitmap = false;
    O.TextEditable = true;
    O.FontLocked = true;
    O.PolylineClosed = false;
    O.PolylineBaseBox = TRect{};
    // Allocated for every record, whatever its version, because ReadRecord passes *O.SoftShadow to
    // ReadShadow without a null check.
    O.SoftShadow = std::make_unique<TCVVSoftShadow>();
    *O.SoftShadow = TCVVSoftShadow{false, 3.0, 2, 2, 100, TRGB{0, 0, 0}};
}

// Has three outcomes: versions before '=' store nothing and keep the defaults, '=' up to 'N' store
// the first four fields, and 'O' onwards add intensity and colour. The colour bytes lie in the
// order blue, green, red.
void ReadShadow(TFieldReader& R, char V, TCVVSoftShadow& S)
{
    if (!Has(V, '='))
        return;
    S.Enabled = R.Bool();
    S.Radius = R.F64();
    S.OffsetX = R.I32();
    S.OffsetY = R.I32();
    if (!Has(V, 'O'))
        return;
    S.Intensity = R.I32();
    S.ShadowColor.b = R.U8();
    S.ShadowColor.g = R.U8();
    S.ShadowColor.r = R.U8();
}

void ReadTextFields(TFieldReader& R, char V, TCVVObject& O)
{
    if (Has(V, '4'))
        O.TextAlign = R.Enum(cvjJustify);
    if (Has(V, '9'))
        O.TextAutoSize = R.Bool();
    O.Text = R.Str();
    O.LogFont = R.Font();
    if (!Has(V, '?'))
        return;
    // Without points the record ends its curve part here: the writer omits CurveCharRot too, so
    // reading it would take four bytes of the next field. The default of -10 then stays.
    const int32_t count = R.I32();
    if (count <= 0)
        return;
    R.Items(count, 16, [&](qm::RecordReader& r) {
        const double x = r.ReadDouble();
        O.CurvePoints.push_back(TDPoint{x, r.ReadDouble()});
    });
    O.CurveCharRot = R.I32();
}

void ReadMemoFields(TFieldReader& R, char V, TCVVObject& O)
{
    std::string text = R.Str();
    if (!text.empty())
        O.Text = std::move(text);
    O.LogFont = R.Font();
    // The number of indexes is not stored; it is the text's length in bytes. A text of 5 bytes is
    // followed by 5 indexes, 20 bytes in all.
    const size_t length = O.Text ? O.Text->size() : 0;
    // Versions before 'C' store the indexes unconditionally, later ones put a flag in front. The
    // short circuit matters: for an old version R.Bool() must not run, or it would swallow the
    // first byte of the indexes.
    if (!Has(V, 'C') || R.Bool())
        R.Items(static_cast<int32_t>(length), 4, [&](qm::RecordReader& r) { O.MemoCharIndex.push_back(r.ReadI32()); });
    R.Items(R.I32(), TCVCharInfo::kSize, [&](qm::RecordReader& r) { O.MemoCharInfo.push_back(TCVCharInfo::Read(r)); });
    // An index naming a format the record does not hold would be read past the formats by every drawing.
    for (int32_t& index : O.MemoCharIndex)
        if (index < 0 || static_cast<size_t>(index) >= O.MemoCharInfo.size())
            index = 0;
    // The loop above has set all indexes to 0, but with no formats even 0 names nothing, so the
    // indexes go as well.
    if (O.MemoCharInfo.empty())
        O.MemoCharIndex.clear();
    O.FontLocked = R.Bool();
    O.TextAutoSize = R.Bool();
    O.MemoLineSpace = R.I32();
    O.MemoBorderColor = R.I32();
    O.MemoBorderStyle = R.Enum(psInsideFrame);
    O.TextAlign = R.Enum(cvjJustify);
    O.MemoFixedHeight = R.I32();
    if (Has(V, 'I')) {
        O.MemoHasBitmap = R.Bool();
        if (O.MemoHasBitmap) {
            O.BitmapIndex = R.I32();
            O.BitmapBorder = R.Bool();
        }
    }
    // Fields follow the order of the layout, not of the versions: the margins of 'H' come after
    // the picture fields of 'I'. Sorting these blocks by version would break reading.
    if (Has(V, 'H')) {
        O.MemoMarginLeft = R.F64();
        O.MemoMarginTop = R.F64();
        O.MemoMarginRight = R.F64();
        O.MemoMarginBottom = R.F64();
    }
    if (Has(V, 'L'))
        O.MemoCharsBrushStyle = R.Enum(bsDiagCross);
}

// The order of the blocks is the layout of the record and must match WriteObjectRecord step by
// step. Nothing in the stream marks where a field begins, so one field too many or too few
// misreads all that follows.
void ReadKindFields(TFieldReader& R, char V, const TCVVObject& Template, TCVVObject& O)
{
    const TCVVObjectKind k = O.Kind;
    if (IsLabel(k)) {
        O.LabelBrushColor = R.I32();
        O.LabelBrushStyle = R.Enum(bsDiagCross);
        O.LabelPos = R.Enum(cvlEnd);
        if (Has(V, 'P'))
            O.LabelBorder = R.Enum(cvlEllipse);
    }
    // Labels pass through here too, after their own fields, since they are lines with the same end
    // shapes.
    if (k == cvkLINE || IsLabel(k)) {
        O.BeginShape = R.Enum(cvsOUTARROW);
        O.EndShape = R.Enum(cvsOUTARROW);
        O.ShapeWidth = R.I32();
        O.ShapeHeight = R.I32();
    }
    if (k == cvkARC) {
        O.ArcStartingAngle = R.F64();
        O.ArcEndingAngle = R.F64();
    }
    if (k == cvkBITMAP) {
        O.BitmapIndex = R.I32();
        if (Has(V, 'B'))
            O.BitmapBorder = R.Bool();
        if (Has(V, 'F')) {
            std::string text = R.Str();
            if (!text.empty())
                O.Text = std::move(text);
        }
    }
    if (qm::HasTextAndCurve(k))
        ReadTextFields(R, V, O);
    if (k == cvkMEMO)
        ReadMemoFields(R, V, O);
    // Stored for every kind that gets here, between the memo's fields and those of rulers,
    // polylines and angles.
    if (Has(V, 'J'))
        O.TextEditable = R.Bool();
    if (k == cvkRULER && Has(V, '5')) {
        O.RulerUnit = R.Enum(cvuNANOMETERS);
        O.RulerType = R.Enum(cvrtQUOTEEND);
        if (Has(V, 'A'))
            O.LogFont = R.Font();
        // Reached by versions '5' to '@', which store no ruler font, and by later records whose
        // font flag is off.
        if (O.LogFont == nullptr)
            O.LogFont = FallbackFont(Template, 12);
    }
    if (k == cvkPOLYLINE && Has(V, '8')) {
        R.Items(R.I32(), 8, [&](qm::RecordReader& r) {
            const int32_t x = r.ReadI32();
            O.PolylinePoints.push_back(TPoint{x, r.ReadI32()});
        });
        O.PolylineBaseBox.Left = R.I32();
        O.PolylineBaseBox.Top = R.I32();
        O.PolylineBaseBox.Right = R.I32();
        O.PolylineBaseBox.Bottom = R.I32();
        if (Has(V, ';'))
            O.PolylineClosed = R.Bool();
    }
    if (k == cvkANGLE) {
        if (Has(V, ':'))
            for (TPoint& p : O.AnglePoints) {
                p.X = R.I32();
                p.Y = R.I32();
            }
        if (Has(V, 'K'))
            O.LogFont = R.Font();
        // Unlike for rulers, this applies to every version, including those before ':' that store
        // no angle fields at all.
        if (O.LogFont == nullptr)
            O.LogFont = FallbackFont(Template, 10);
    }
}

// Leaves O without an instance when the version is older than 'N' or the flag is off. Otherwise
// the class name selects the instance, which then reads its own data straight from the stream.
void ReadExtendedInstance(TFieldReader& R, const qm::TRecordSource& Source, TCVVObject& O)
{
    if (!Has(Source.Version, 'N') || !R.Bool())
        return;
    // The instance's data has no stored length: a class this program does not know cannot be read past.
    std::unique_ptr<TCVExtendedObject> instance = CVVCreateExtendedObject(R.Str());
    if (instance == nullptr)
        Damaged();
    // The instance gets its view and is initialized before it loads, and O takes it over only
    // after a successful load. On failure the local pointer frees it.
    instance->VectView = &Source.View;
    instance->Initialize();
    if (!instance->LoadFromStream(&Source.Stream))
        Damaged();
    O.ExtendedObject = std::move(instance);
}

// Returns true for a group and false for a single object. Groups are flattened: one holding two
// objects and a group of two more appends four objects and none for the groups themselves. When it
// raises, objects already appended by earlier records stay in Objects.
bool ReadRecord(const qm::TRecordSource& Source, int32_t Depth, std::vector<TCVVObject>& Objects)
{
    // Groups nest by recursion, so the depth is limited to keep a damaged stream from exhausting
    // the stack. The outermost record has depth 0.
    if (Depth > qm::kMaxGroupDepth)
        Damaged();
    TFieldReader R(Source.Stream);
    const char V = Source.Version;
    const TCVVObject& templ = *Source.View.GetObj(kTemplateObject);
    TCVVObject O;
    StartRecord(O, templ);
    // The handle the writer puts first; it is read only to get past it.
    if (Has(V, '<'))
        (void)R.I32();
    O.x1 = R.I32();
    O.y1 = R.I32();
    O.x2 = R.I32();
    O.y2 = R.I32();
    O.Kind = R.Enum(cvkEXTENDED);
    if (Has(V, 'M'))
        O.AspectRatio = R.Bool();
    ReadShadow(R, V, *O.SoftShadow);
    O.Name = R.Str();
    O.ID = R.I32();
    O.PenColor = R.I32();
    O.PenStyle = R.Enum(psInsideFrame);
    O.PenWidth = R.I32();
    O.BrushColor = R.I32();
    O.BrushStyle = R.Enum(bsDiagCross);
    const uint8_t style = R.U8();
    O.Style = TCVVStyle::FromBytes(&style);
    if (Has(V, '='))
        O.Transparency = R.I32();
    if (Has(V, '@'))
        O.BoxHighLight = R.Bool();
    if (Has(V, 'Q'))
        O.FontQuality = R.Enum(cvfqProof);
    // Lies before the kind's fields and so must be read now, though only a single object keeps it;
    // a group's is dropped.
    std::vector<uint8_t> userData;
    if (Has(V, 'I'))
        userData = R.Bytes(R.I32());
    if (O.Kind == cvkNONE) {
        const int32_t children = R.I32();
        if (children < 0)
            Damaged();
        if (Has(V, 'J'))
            (void)R.Bool();
        // Nothing is allocated from the count, so an exaggerated one simply runs into the end of
        // the stream and raises.
        for (int32_t i = 0; i < children; ++i)
            ReadRecord(Source, Depth + 1, Objects);
        return true;
    }
    ReadKindFields(R, V, templ, O);
    // Doubles come from the stream as raw bits and may be NaN or infinite. This must wait until
    // all plain fields are read.
    if (!qm::HasOnlyFiniteNumbers(O))
        Damaged();
    if (O.Kind == cvkEXTENDED)
        ReadExtendedInstance(R, Source, O);
    if (!userData.empty()) {
        // The object owns its user data and frees it with std::free.
        O.UserData = std::malloc(userData.size());
        if (O.UserData == nullptr)
            throw std::bad_alloc();
        std::memcpy(O.UserData, userData.data(), userData.size());
        O.UserDataLength = static_cast<int32_t>(userData.size());
    }
    // Comes last, so a record that fails part way adds no half-filled object.
    Objects.push_back(std::move(O));
    return false;
}

} // namespace

namespace qm {

// Accepts every character code from '1' to CVVVER, which includes the punctuation between '9' and
// 'A'.
bool IsCVVVersion(char Version)
{
    return static_cast<unsigned char>(Version) >= '1' && static_cast<unsigned char>(Version) <= CVVVER;
}

bool ReadObjectRecord(const TRecordSource& Source, std::vector<TCVVObject>& Objects)
{
    return ReadRecord(Source, 0, Objects);
}

// Writes the layout ReadRecord expects for CVVVER, so any change of field or order has to be made
// in both, with a new version for the reader to tell them apart. The record is collected in memory
// first; a picture is not part of it and is left to the caller.
void WriteObjectRecord(TStream& Stream, const TCVVObject& O, int32_t Handle)
{
    RecordWriter W;
    const TCVVObjectKind k = O.Kind;
    const TCVVSoftShadow shadow = O.SoftShadow ? *O.SoftShadow : TCVVSoftShadow{};
    W.WriteI32(Handle);
    W.WriteI32(O.x1);
    W.WriteI32(O.y1);
    W.WriteI32(O.x2);
    W.WriteI32(O.y2);
    W.WriteU8(k);
    W.WriteBool(O.AspectRatio);
    W.WriteBool(shadow.Enabled);
    W.WriteDouble(shadow.Radius);
    W.WriteI32(shadow.OffsetX);
    W.WriteI32(shadow.OffsetY);
    W.WriteI32(shadow.Intensity);
    W.WriteU8(shadow.ShadowColor.b);
    W.WriteU8(shadow.ShadowColor.g);
    W.WriteU8(shadow.ShadowColor.r);
    W.WriteString(O.Name.value_or(std::string()));
    W.WriteI32(O.ID);
    W.WriteI32(O.PenColor);
    W.WriteU8(O.PenStyle);
    W.WriteI32(O.PenWidth);
    W.WriteI32(O.BrushColor);
    W.WriteU8(O.BrushStyle);
    W.WriteU8(O.Style.Bytes()[0]);
    W.WriteI32(O.Transparency);
    W.WriteBool(O.BoxHighLight);
    W.WriteU8(O.FontQuality);
    // A null pointer or a negative length is stored as 0, because the reader rejects a negative
    // count as damage.
    const int32_t userLength = O.UserData != nullptr ? std::max(O.UserDataLength, 0) : 0;
    W.WriteI32(userLength);
    if (userLength > 0)
        W.WriteBytes(O.UserData, static_cast<size_t>(userLength));
    if (IsLabel(k)) {
        W.WriteI32(O.LabelBrushColor);
        W.WriteU8(O.LabelBrushStyle);
        W.WriteU8(O.LabelPos);
        W.WriteU8(O.LabelBorder);
    }
    if (k == cvkLINE || IsLabel(k)) {
        W.WriteU8(O.BeginShape);
        W.WriteU8(O.EndShape);
        W.WriteI32(O.ShapeWidth);
        W.WriteI32(O.ShapeHeight);
    }
    if (k == cvkARC) {
        W.WriteDouble(O.ArcStartingAngle);
        W.WriteDouble(O.ArcEndingAngle);
    }
    if (k == cvkBITMAP) {
        W.WriteI32(O.BitmapIndex);
        W.WriteBool(O.BitmapBorder);
        W.WriteString(O.Text.value_or(std::string()));
    }
    if (HasTextAndCurve(k)) {
        W.WriteU8(O.TextAlign);
        W.WriteBool(O.TextAutoSize);
        W.WriteString(O.Text.value_or(std::string()));
        WriteFont(W, O.LogFont.get());
        W.WriteI32(static_cast<int32_t>(O.CurvePoints.size()));
        if (!O.CurvePoints.empty()) {
            for (const TDPoint& p : O.CurvePoints) {
                W.WriteDouble(p.X);
                W.WriteDouble(p.Y);
            }
            W.WriteI32(O.CurveCharRot);
        }
    }
    if (k == cvkMEMO) {
        const std::string text = O.Text.value_or(std::string());
        W.WriteString(text);
        WriteFont(W, O.LogFont.get());
        const bool indexed = !O.MemoCharIndex.empty() && !O.MemoCharInfo.empty();
        W.WriteBool(indexed);
        // Writes exactly one index per byte of text, as the reader derives the count from the
        // text. With 5 bytes and 3 indexes, two zeros are added; surplus indexes are left out.
        if (indexed)
            for (size_t i = 0; i < text.size(); ++i)
                W.WriteI32(i < O.MemoCharIndex.size() ? O.MemoCharIndex[i] : 0);
        W.WriteI32(indexed ? static_cast<int32_t>(O.MemoCharInfo.size()) : 0);
        if (indexed)
            for (const TCVCharInfo& info : O.MemoCharInfo)
                info.Write(W);
        W.WriteBool(O.FontLocked);
        W.WriteBool(O.TextAutoSize);
        W.WriteI32(O.MemoLineSpace);
        W.WriteI32(O.MemoBorderColor);
        W.WriteU8(O.MemoBorderStyle);
        W.WriteU8(O.TextAlign);
        W.WriteI32(O.MemoFixedHeight);
        W.WriteBool(O.MemoHasBitmap);
        if (O.MemoHasBitmap) {
            W.WriteI32(O.BitmapIndex);
            W.WriteBool(O.BitmapBorder);
        }
        W.WriteDouble(O.MemoMarginLeft);
        W.WriteDouble(O.MemoMarginTop);
        W.WriteDouble(O.MemoMarginRight);
        W.WriteDouble(O.MemoMarginBottom);
        W.WriteU8(O.MemoCharsBrushStyle);
    }
    W.WriteBool(O.TextEditable);
    if (k == cvkRULER) {
        W.WriteU8(O.RulerUnit);
        W.WriteU8(O.RulerType);
        WriteFont(W, O.LogFont.get());
    }
    if (k == cvkPOLYLINE) {
        W.WriteI32(static_cast<int32_t>(O.PolylinePoints.size()));
        for (const TPoint& p : O.PolylinePoints) {
            W.WriteI32(p.X);
            W.WriteI32(p.Y);
        }
        W.WriteI32(O.PolylineBaseBox.Left);
        W.WriteI32(O.PolylineBaseBox.Top);
        W.WriteI32(O.PolylineBaseBox.Right);
        W.WriteI32(O.PolylineBaseBox.Bottom);
        W.WriteBool(O.PolylineClosed);
    }
    if (k == cvkANGLE) {
        // No count is stored: the reader loops over its own AnglePoints, so changing their number
        // changes the format.
        for (const TPoint& p : O.AnglePoints) {
            W.WriteI32(p.X);
            W.WriteI32(p.Y);
        }
        WriteFont(W, O.LogFont.get());
    }
    if (k == cvkEXTENDED) {
        TCVExtendedObject* instance = O.ExtendedObject.get();
        const std::string name = instance != nullptr ? CVVGetExtendedObjectName(instance->ClassRef) : std::string();
        // An instance whose class has no registered name could not be read back: it is stored as none.
        W.WriteBool(!name.empty());
        if (!name.empty())
            W.WriteString(name);
        // The collected fields must reach the stream before SaveToStream, which writes to it
        // directly; the instance's data then follows its class name, where the reader looks for
        // it.
        Stream.WriteBuffer(W.Bytes().data(), static_cast<int32_t>(W.Size()));
        if (!name.empty())
            instance->SaveToStream(&Stream);
        return;
    }
    Stream.WriteBuffer(W.Bytes().data(), static_cast<int32_t>(W.Size()));
}

} // namespace qm
