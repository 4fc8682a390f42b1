// The selected objects on the clipboard under the private format "CORVANE VECT": their records of the current
// version, uncompressed, each picture right after its object's record.
#include "vector/files/vector_files.h"

#include "core/base/stream_fields.h"
#include "core/base/streams.h"
#include "platform/base/exceptions.h"
#include "platform/base/records.h"
#include "platform/gfx/clipboard.h"
#include "render/interface_utils.h"
#include "vector/view/corvane_vect.h"
#include "vector/view/vect_unit.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

bool CarriesPicture(const TCVVObjectFields& O)
{
    return O.Kind == cvkBITMAP || (O.Kind == cvkMEMO && O.MemoHasBitmap);
}

// Moves every object's box by (Dx, Dy); false, with nothing moved, when a coordinate would leave the int32 range
// (the block's coordinates come from another program and may lie anywhere).
bool MoveObjects(std::vector<TCVVObject>& Objects, int32_t Dx, int32_t Dy)
{
    const auto fits = [](int32_t V, int32_t D) {
        const int64_t moved = int64_t{V} + D;
        return moved >= INT32_MIN && moved <= INT32_MAX;
    };
    for (const TCVVObject& o : Objects)
        if (!fits(o.x1, Dx) || !fits(o.x2, Dx) || !fits(o.y1, Dy) || !fits(o.y2, Dy))
            return false;
    for (TCVVObject& o : Objects) {
        o.x1 += Dx;
        o.x2 += Dx;
        o.y1 += Dy;
        o.y2 += Dy;
    }
    return true;
}

// Closes the clipboard however the work inside ends.
struct TClipboardSession
{
    bool Open = CVOpenClipboard();
    ~TClipboardSession()
    {
        if (Open)
            CloseClipboard();
    }
};

} // namespace

namespace qm {

std::vector<uint8_t> MakeObjectsClipboardBlock(TCorvaneVect& View)
{
    // The count goes first but is known at the end: its place is kept and filled in.
    TMemoryStream records;
    qm::WriteStreamI32(&records, 0);
    int32_t written = 0;
    for (int32_t i = 0; i < View.SelObjectsCount(); ++i) {
        const int32_t h = View.GetSelObjects(i);
        const TCVVObject* o = View.GetObj(h);
        // Objects of kind none are left out: a reader would take their records for groups.
        if (o->Kind == cvkNONE)
            continue;
        WriteObjectRecord(records, *o, h);
        ++written;
        // The reader expects a picture after every record that carries one: an object without a writable
        // picture gets a blank pixel, so that the block stays readable.
        if (!CarriesPicture(*o))
            continue;
        TCVBitmap* picture = View.GetBitmap(o->BitmapIndex);
        if (picture == nullptr || !WriteObjectPicture(records, *picture)) {
            TCVBitmap blank;
            blank.Allocate(1, 1, cv24RGB);
            std::fill_n(blank.GetScanLine(0), 3, uint8_t{0xFF});
            WriteObjectPicture(records, blank);
        }
    }
    records.SetPosition(0);
    qm::WriteStreamI32(&records, written);
    const auto* bytes = static_cast<const uint8_t*>(records.GetMemory());
    return std::vector<uint8_t>(bytes, bytes + records.GetSize());
}

std::optional<TClipboardObjects> ParseObjectsClipboardBlock(TCorvaneVect& View, std::span<const uint8_t> Block)
{
    // The block comes from any program; the memory stream counts in 32 bits.
    if (Block.size() > static_cast<size_t>(INT32_MAX))
        return std::nullopt;
    TCVMemStream stream(Block.data(), static_cast<int32_t>(Block.size()));
    TClipboardObjects parsed;
    try {
        std::array<uint8_t, 4> b{};
        stream.ReadBuffer(b.data(), 4);
        const int32_t count = RecordReader(b.data(), 4).ReadI32();
        if (count < 0)
            return std::nullopt;
        const TRecordSource source{stream, CVVVER, View};
        for (int32_t i = 0; i < count; ++i) {
            const size_t first = parsed.Objects.size();
            ReadObjectRecord(source, parsed.Objects);
            for (size_t j = first; j < parsed.Objects.size(); ++j) {
                parsed.Pictures.emplace_back();
                if (!CarriesPicture(parsed.Objects[j]))
                    continue;
                parsed.Pictures.back() = std::make_unique<TCVBitmap>();
                if (!ReadObjectPicture(stream, *parsed.Pictures.back(), false))
                    return std::nullopt;
            }
        }
    } catch (const Exception&) {
        return std::nullopt;
    }
    return parsed;
}

} // namespace qm

void TCorvaneVect::ObjCopyToClipboard()
{
    CopySelectionToClipboard();
}

bool TCorvaneVect::CopySelectionToClipboard()
{
    const TClipboardSession clipboard;
    if (!clipboard.Open)
        return false;
    EmptyClipboard();
    return SetClipboardData(CVVECTCLIPFORMAT, qm::MakeObjectsClipboardBlock(*this));
}

void TCorvaneVect::ObjCutToClipboard()
{
    DoObjSaveUndo();
    // Objects that did not reach the clipboard are not removed: a cut while another program holds the clipboard
    // would otherwise lose them.
    if (CopySelectionToClipboard())
        RemoveSelectedObjects();
}

void TCorvaneVect::RemoveSelectedObjects()
{
    const std::vector<int32_t> selected = FSelection;
    for (int32_t h : selected)
        RemoveObject(h);
}

void TCorvaneVect::ObjPasteFromClipboard(int32_t Dx, int32_t Dy)
{
    const TClipboardSession clipboard;
    if (!clipboard.Open || CVVECTCLIPFORMAT == 0 || !IsClipboardFormatAvailable(CVVECTCLIPFORMAT))
        return;
    const std::optional<std::vector<uint8_t>> block = GetClipboardData(CVVECTCLIPFORMAT);
    if (!block)
        return;
    // The block is read whole before the selection goes: a damaged one changes nothing.
    std::optional<qm::TClipboardObjects> parsed = qm::ParseObjectsClipboardBlock(*this, *block);
    if (!parsed || !MoveObjects(parsed->Objects, Dx, Dy))
        return;
    DoObjSaveUndo();
    RemoveSelectedObjects();
    for (size_t i = 0; i < parsed->Objects.size(); ++i) {
        const int32_t h = AddReadObject(parsed->Objects[i], false);
        if (parsed->Pictures[i] != nullptr)
            AttachOwnBitmap(h, std::move(parsed->Pictures[i]));
        AddSelObjectNS(h);
    }
    Update();
}
