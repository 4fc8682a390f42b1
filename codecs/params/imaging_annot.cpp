// The marks and the annotation block: a header, then records of a type and a size. Type-5 records start a mark
// with its attribute block; the named blocks of type-6 records that follow carry the mark's data, those of type-2
// records the default mark's.
#include "codecs/params/imaging_annot.h"

#include "codecs/common/little_endian.h"
#include "core/base/numeric.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/dib_exchange.h"
#include "platform/gfx/system_metrics.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <span>

namespace qm::annot_blocks {
namespace {

using namespace qm::annot;

constexpr int32_t kRecordDefaultBlock = 2;
constexpr int32_t kRecordAttributes = 5;
constexpr int32_t kRecordMarkBlock = 6;
// Named-block records declare this size: the name and the length field; the data follows outside it.
constexpr int32_t kNamedBlockRecordSize = 12;
constexpr size_t kNameSize = 8;
// The image rotation data of an embedded image.
constexpr size_t kImageDataSize = 56;
// The text block's fields before its text: orientation, reserved, creation scale, text length.
constexpr size_t kTextHeaderSize = 16;
// Embedded images are stored at this resolution.
constexpr int32_t kImageDPI = 200;

int32_t GetInt(std::span<const uint8_t> Bytes, size_t Offset)
{
    return static_cast<int32_t>(qm::GetLong(Bytes.data() + Offset));
}

// The named blocks of one mark, by name, as their bytes.
using TNamedBlocks = std::map<std::string, std::vector<uint8_t>>;

// Reads a block front to back; each step first checks that what it reads is there.
class TBlockReader
{
public:
    explicit TBlockReader(std::span<const uint8_t> Block) : FBlock(Block) {}

    size_t Remaining() const { return FBlock.size() - FPos; }
    bool AtEnd() const { return FPos >= FBlock.size(); }
    bool Has(size_t Size) const { return Size <= Remaining(); }
    int32_t Int()
    {
        const int32_t v = GetInt(FBlock, FPos);
        FPos += 4;
        return v;
    }
    std::span<const uint8_t> Take(size_t Size)
    {
        const std::span<const uint8_t> s = FBlock.subspan(FPos, Size);
        FPos += Size;
        return s;
    }

private:
    std::span<const uint8_t> FBlock;
    size_t FPos = 0;
};

std::string TextUpToZero(std::span<const uint8_t> Bytes)
{
    const auto end = std::find(Bytes.begin(), Bytes.end(), uint8_t{0});
    return std::string(Bytes.begin(), end);
}

// The checks a mark's data must pass before it is kept: a point block's count and a text block's length must lie
// inside the named block.
bool PointBlockFits(std::span<const uint8_t> Data)
{
    if (Data.size() < 8)
        return false;
    const int64_t count = GetInt(Data, 4);
    return count >= 0 && count <= static_cast<int64_t>((Data.size() - 8) / 8);
}

bool TextBlockFits(std::span<const uint8_t> Data)
{
    if (Data.size() < kTextHeaderSize)
        return false;
    const int64_t length = GetInt(Data, 12);
    return length >= 0 && length <= static_cast<int64_t>(Data.size() - kTextHeaderSize);
}

bool IsTextType(int32_t Type)
{
    return Type >= cvmTypedText && Type <= cvmNote;
}

// Builds the marks of one block.
class TBlockParser
{
public:
    TBlockParser(std::span<const uint8_t> Block, TCVImagingAnnot& Annot) : FReader(Block), FAnnot(Annot) {}

    void Run()
    {
        if (!FReader.Has(8))
            return;
        FReader.Int();
        FIntegerSize = FReader.Int();
        // A record that does not fit ends the reading; the mark under way keeps the records read whole before it.
        while (!FReader.AtEnd() && Record()) {
        }
        FinishMark();
    }

private:
    bool Record()
    {
        if (!FReader.Has(8))
            return false;
        const int32_t type = FReader.Int();
        const int32_t size = FReader.Int();
        switch (type) {
        case kRecordDefaultBlock:
            return NamedBlock(false);
        case kRecordMarkBlock:
            return NamedBlock(true);
        case kRecordAttributes:
            if (!FReader.Has(kAttributesSize))
                return false;
            FinishMark();
            FMarkBlocks.clear();
            std::ranges::copy(FReader.Take(kAttributesSize), FAttributes.begin());
            return true;
        default:
            // Records of types not handled here are passed over whole.
            if (size < 0 || !FReader.Has(static_cast<size_t>(size)))
                return false;
            FReader.Take(static_cast<size_t>(size));
            return true;
        }
    }

    // A named block, checked whole; only the current mark's blocks are kept, the defaults are read past.
    bool NamedBlock(bool Keep)
    {
        const size_t lengthFields = FIntegerSize == 0 ? 8 : 4;
        if (!FReader.Has(kNameSize + lengthFields))
            return false;
        const std::string name = TextUpToZero(FReader.Take(kNameSize));
        const int32_t length = FReader.Int();
        if (lengthFields == 8)
            FReader.Int();
        if (length < 0 || !FReader.Has(static_cast<size_t>(length)))
            return false;
        const std::span<const uint8_t> data = FReader.Take(static_cast<size_t>(length));
        const auto keep = [&] {
            if (Keep)
                FMarkBlocks[name].assign(data.begin(), data.end());
        };
        const int32_t markType = GetInt(FAttributes, kType);
        if (name == "OiAnoDat") {
            if (markType == cvmLine || markType == cvmFreehand) {
                if (!PointBlockFits(data))
                    return false;
                keep();
            } else if (markType == cvmImage || markType == 2 || markType == 12) {
                keep();
            }
        } else if (name == "OiAnText") {
            if (!TextBlockFits(data))
                return false;
            keep();
        } else if (name == "OiFilNam" || name == "OiGroup" || name == "OiIndex" || name == "OiDIB") {
            keep();
        }
        return true;
    }

    void FinishMark()
    {
        const int32_t type = GetInt(FAttributes, kType);
        if (type == 0)
            return;
        auto mark = std::make_unique<TCVImagingObject>();
        mark->Attributes = FAttributes;
        if (type == cvmImage)
            TakeImage(*mark);
        else if (type == cvmLine || type == cvmFreehand)
            TakePoints(*mark);
        else if (IsTextType(type))
            TakeText(*mark);
        FAnnot.AddObject(std::move(mark));
        FAttributes = {};
    }

    void TakeImage(TCVImagingObject& Mark) const
    {
        const auto dib = FMarkBlocks.find("OiDIB");
        if (dib == FMarkBlocks.end())
            return;
        auto image = std::make_unique<TCVBitmap>();
        if (_CopyDIB2BitmapEx(dib->second, *image) != 0)
            Mark.Image = std::move(image);
    }

    void TakePoints(TCVImagingObject& Mark) const
    {
        const auto block = FMarkBlocks.find("OiAnoDat");
        if (block == FMarkBlocks.end())
            return;
        const std::span<const uint8_t> data = block->second;
        const auto count = static_cast<size_t>(GetInt(data, 4));
        Mark.Points.resize(count);
        for (size_t i = 0; i < count; ++i)
            Mark.Points[i] = TPoint{GetInt(data, 8 + i * 8), GetInt(data, 12 + i * 8)};
    }

    void TakeText(TCVImagingObject& Mark) const
    {
        const auto block = FMarkBlocks.find("OiAnText");
        if (block == FMarkBlocks.end())
            return;
        const std::span<const uint8_t> data = block->second;
        const auto length = static_cast<size_t>(GetInt(data, 12));
        Mark.Text = TextUpToZero(data.subspan(kTextHeaderSize, length));
        // The height was stored at the writer's screen resolution; a creation scale of 0 leaves it as stored.
        const int32_t scale = GetInt(data, 8);
        if (scale != 0) {
            const double height = Mark.Field(kFontHeight);
            Mark.SetField(kFontHeight, qm::RoundToInt32(72000.0 / scale * height / ScreenResolution()));
        }
    }

    TBlockReader FReader;
    TCVImagingAnnot& FAnnot;
    int32_t FIntegerSize = 1;
    TCVMarkAttributes FAttributes{};
    TNamedBlocks FMarkBlocks;
};

// Writes records into a growing block.
class TBlockWriter
{
public:
    void Int(int32_t Value)
    {
        uint8_t b[4];
        qm::PutLong(b, static_cast<uint32_t>(Value));
        Bytes(b);
    }
    // Grown, then copied: GCC 12 warns of a false overflow when a span is inserted at the end.
    void Bytes(std::span<const uint8_t> Data)
    {
        if (Data.empty())
            return;
        const size_t at = FBlock.size();
        FBlock.resize(at + Data.size());
        std::memcpy(FBlock.data() + at, Data.data(), Data.size());
    }
    // A named-block record of Type; its length field counts the data's bytes.
    void NamedBlock(int32_t Type, const char* Name, std::span<const uint8_t> Data)
    {
        Int(Type);
        Int(kNamedBlockRecordSize);
        std::array<uint8_t, kNameSize> name{};
        std::memcpy(name.data(), Name, std::min(std::strlen(Name), kNameSize));
        Bytes(name);
        Int(static_cast<int32_t>(Data.size()));
        Bytes(Data);
    }
    // A string block: the text and its zero byte.
    void StringBlock(int32_t Type, const char* Name, const std::string& Text)
    {
        NamedBlock(Type, Name, std::span(reinterpret_cast<const uint8_t*>(Text.c_str()), Text.size() + 1));
    }
    std::vector<uint8_t> Take() { return std::move(FBlock); }

private:
    std::vector<uint8_t> FBlock;
};

std::vector<uint8_t> Ints(std::initializer_list<int32_t> Values)
{
    TBlockWriter w;
    for (const int32_t v : Values)
        w.Int(v);
    return w.Take();
}

void WriteMarkData(TBlockWriter& W, const TCVImagingObject& Mark)
{
    const int32_t type = Mark.GetType();
    if (type == cvmImage) {
        const int32_t ppi = ScreenResolution();
        std::vector<uint8_t> rotation = Ints({1, 1000, ppi, ppi, ppi, ppi, 0, 0});
        rotation.resize(kImageDataSize, 0);
        W.NamedBlock(kRecordMarkBlock, "OiAnoDat", rotation);
        if (Mark.Image != nullptr && !Mark.Image->IsEmpty()) {
            const qm::TDIBBlock dib = _CopyBitmaptoDIBEx(*Mark.Image, 0, 0, 0, 0, kImageDPI, kImageDPI);
            if (dib)
                W.NamedBlock(kRecordMarkBlock, "OiDIB", dib.Bytes());
        }
    } else if (type == cvmLine || type == cvmFreehand) {
        TBlockWriter points;
        points.Int(Mark.GetPointCount());
        points.Int(Mark.GetPointCount());
        for (const TPoint& p : Mark.Points) {
            points.Int(p.X);
            points.Int(p.Y);
        }
        W.NamedBlock(kRecordMarkBlock, "OiAnoDat", points.Take());
    } else if (IsTextType(type)) {
        const std::string text = Mark.Text.value_or(std::string());
        TBlockWriter block;
        block.Int(0);
        block.Int(1000);
        block.Int(72000 / ScreenResolution());
        block.Int(static_cast<int32_t>(text.size()));
        block.Bytes(std::span(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1));
        W.NamedBlock(kRecordMarkBlock, "OiAnText", block.Take());
    }
}

} // namespace
} // namespace qm::annot_blocks

int32_t qm::annot::ScreenResolution()
{
    return std::max(1, qm::ScreenPixelsPerInch());
}

// -------------------------------------------------------------------------------------------------- marks

TCVImagingObject::TCVImagingObject(const TCVImagingObject& Source)
    : Attributes(Source.Attributes), Points(Source.Points), Text(Source.Text)
{
    if (Source.Image != nullptr) {
        Image = std::make_unique<TCVBitmap>();
        Image->Assign(Source.Image.get());
    }
}

TCVImagingObject::~TCVImagingObject() = default;

int32_t TCVImagingObject::Field(size_t Offset) const
{
    using namespace qm::annot_blocks;
    return GetInt(Attributes, Offset);
}

void TCVImagingObject::SetField(size_t Offset, int32_t Value)
{
    qm::PutLong(Attributes.data() + Offset, static_cast<uint32_t>(Value));
}

TRect TCVImagingObject::GetBounds() const
{
    using namespace qm::annot_blocks;
    return TRect{Field(kBounds), Field(kBounds + 4), Field(kBounds + 8), Field(kBounds + 12)};
}

void TCVImagingObject::SetBounds(const TRect& Value)
{
    using namespace qm::annot_blocks;
    SetField(kBounds, Value.Left);
    SetField(kBounds + 4, Value.Top);
    SetField(kBounds + 8, Value.Right);
    SetField(kBounds + 12, Value.Bottom);
}

TColor TCVImagingObject::GetColour(int32_t Index) const
{
    using namespace qm::annot_blocks;
    const uint8_t* c = Attributes.data() + (Index == 2 ? kColour2 : kColour1);
    return static_cast<TColor>(c[2] | (c[1] << 8) | (c[0] << 16));
}

void TCVImagingObject::SetColour(int32_t Index, TColor Value)
{
    using namespace qm::annot_blocks;
    uint8_t* c = Attributes.data() + (Index == 2 ? kColour2 : kColour1);
    c[0] = static_cast<uint8_t>(Value >> 16);
    c[1] = static_cast<uint8_t>(Value >> 8);
    c[2] = static_cast<uint8_t>(Value);
    c[3] = 0;
}

std::string TCVImagingObject::GetFaceName() const
{
    using namespace qm::annot_blocks;
    return TextUpToZero(std::span(Attributes).subspan(kFontFaceName, kFontFaceNameSize));
}

// -------------------------------------------------------------------------------------------------- annotations

TCVImagingAnnot::TCVImagingAnnot(TIOParamsVals* Parent) : FParent(Parent) {}

TCVImagingAnnot::~TCVImagingAnnot() = default;

TCVImagingAnnot::TMarks::TMarks(const TMarks& Source)
{
    Items.reserve(Source.Items.size());
    for (const auto& mark : Source.Items)
        Items.push_back(std::make_unique<TCVImagingObject>(*mark));
}

void TCVImagingAnnot::Clear()
{
    FObjects.Reset();
    FHandedOut = false;
}

TCVImagingObject* TCVImagingAnnot::GetObject(int32_t I) const
{
    if (I < 0 || I >= GetObjectsCount())
        return nullptr;
    // The caller may change the mark: the annotations get marks of their own first, and share them with no one
    // from now on.
    FHandedOut = true;
    return FObjects.Edit().Items[static_cast<size_t>(I)].get();
}

TCVImagingObject* TCVImagingAnnot::AddObject(std::unique_ptr<TCVImagingObject> Mark)
{
    std::vector<std::unique_ptr<TCVImagingObject>>& marks = FObjects.Edit().Items;
    marks.push_back(std::move(Mark));
    FHandedOut = true;
    return marks.back().get();
}

void TCVImagingAnnot::Assign(const TCVImagingAnnot* Source)
{
    if (Source == nullptr || Source == this)
        return;
    // Marks whose pointers were handed out may still change: those are copied.
    if (Source->FHandedOut)
        FObjects.Replace(TMarks(Source->FObjects.Get()));
    else
        FObjects = Source->FObjects;
    FHandedOut = false;
}

void TCVImagingAnnot::LoadFromStandardBuffer(const uint8_t* Buffer, int32_t Length)
{
    using namespace qm::annot_blocks;
    if (Buffer == nullptr || Length <= 0)
        return;
    // The parser keeps no mark it adds: the marks read may be shared as before.
    const bool handedOut = FHandedOut;
    TBlockParser(std::span(Buffer, static_cast<size_t>(Length)), *this).Run();
    FHandedOut = handedOut;
}

std::vector<uint8_t> TCVImagingAnnot::SaveToStandardBuffer() const
{
    using namespace qm::annot_blocks;
    const std::vector<std::unique_ptr<TCVImagingObject>>& marks = FObjects->Items;
    if (marks.empty())
        return {};
    TBlockWriter w;
    w.Int(0);
    w.Int(1);
    w.StringBlock(kRecordDefaultBlock, "OiGroup", "0");
    w.StringBlock(kRecordDefaultBlock, "OiIndex", "1");
    for (size_t i = 0; i < marks.size(); ++i) {
        const TCVImagingObject& mark = *marks[i];
        w.Int(kRecordAttributes);
        w.Int(static_cast<int32_t>(kAttributesSize));
        w.Bytes(mark.Attributes);
        WriteMarkData(w, mark);
        w.StringBlock(kRecordMarkBlock, "OiGroup", "0");
        w.StringBlock(kRecordMarkBlock, "OiIndex", std::to_string(i));
    }
    return w.Take();
}
