// The print layout's record, files and keys.
#include "io/print/print_preview_params.h"

#include "core/base/streams.h"
#include "core/base/text_utils.h"
#include "platform/base/records.h"
#include "platform/base/replacing_file.h"
#include "platform/base/streams.h"

#include <array>
#include <cmath>

namespace qm {

// Two routes fill a layout, the binary record and the text keys, and both pass values through the
// same range checks, so a refused value leaves its field as it was. Saving writes the fields
// unchecked. The record's order is spelled out in both SaveToStream and LoadFromStream and must
// stay the same in the two, while the keys go through one table shared by GetProperty and
// SetProperty.
bool IsPrintableLength(double Inches)
{
    // The bound is on the magnitude, so negative lengths pass; the default Width and Height of
    // -1.0 would otherwise be refused on loading.
    return std::isfinite(Inches) && std::fabs(Inches) <= kLargestPrintInches;
}

bool IsPrintableGamma(double Gamma)
{
    return std::isfinite(Gamma) && Gamma > 0 && Gamma <= kLargestPrintGamma;
}

} // namespace qm

namespace {

// The doubles reached by key, in record order but for the two ordinals between MarginBottom and Width.
struct TLengthKey
{
    std::string_view Key;
    double TIOPrintPreviewParams::*Field;
};

// Keys are matched exactly, so they must be upper case, as the callers fold theirs before the
// lookup.
constexpr std::array<TLengthKey, 7> kLengthKeys{{
    {"MARGINTOP", &TIOPrintPreviewParams::MarginTop},
    {"MARGINLEFT", &TIOPrintPreviewParams::MarginLeft},
    {"MARGINRIGHT", &TIOPrintPreviewParams::MarginRight},
    {"MARGINBOTTOM", &TIOPrintPreviewParams::MarginBottom},
    {"WIDTH", &TIOPrintPreviewParams::Width},
    {"HEIGHT", &TIOPrintPreviewParams::Height},
    {"GAMMA", &TIOPrintPreviewParams::Gamma},
}};

const TLengthKey* FindLengthKey(std::string_view Key)
{
    for (const TLengthKey& entry : kLengthKeys)
        if (entry.Key == Key)
            return &entry;
    return nullptr;
}

void SetIfPrintable(double& Field, double Value)
{
    if (qm::IsPrintableLength(Value))
        Field = Value;
}

// Gamma is a power applied to every channel of the print, so 0, negatives and extreme values give no picture.
void SetIfPrintableGamma(double& Field, double Value)
{
    if (qm::IsPrintableGamma(Value))
        Field = Value;
}

// Sets a lengths' or gamma's field by its key.
void SetDouble(TIOPrintPreviewParams& Params, const TLengthKey& Entry, double Value)
{
    // Gamma shares the table but not the rule: the length check would let 0 and -1 through.
    if (Entry.Field == &TIOPrintPreviewParams::Gamma)
        SetIfPrintableGamma(Params.Gamma, Value);
    else
        SetIfPrintable(Params.*(Entry.Field), Value);
}

// The forms index their buttons by Position and Size, so a value outside the enumeration keeps the field.
template <typename TEnum>
void SetIfInRange(TEnum& Field, int64_t Value, TEnum Last)
{
    // The comparison is made before the cast to the one-byte enumeration, where 256 would wrap to
    // 0 and pass as the first value.
    if (Value >= 0 && Value <= static_cast<int64_t>(Last))
        Field = static_cast<TEnum>(Value);
}

} // namespace

void TIOPrintPreviewParams::SaveToStream(TStream* Stream) const
{
    qm::RecordWriter record;
    record.WriteDouble(MarginTop);
    record.WriteDouble(MarginLeft);
    record.WriteDouble(MarginRight);
    record.WriteDouble(MarginBottom);
    record.WriteU8(Position);
    record.WriteU8(Size);
    record.WriteDouble(Width);
    record.WriteDouble(Height);
    record.WriteDouble(Gamma);
    Stream->WriteBuffer(record.Bytes().data(), static_cast<int32_t>(record.Size()));
}

void TIOPrintPreviewParams::LoadFromStream(TStream* Stream)
{
    std::array<uint8_t, kRecordSize> bytes{};
    // The whole record is read before a field is touched, so an exception here leaves the layout
    // intact.
    Stream->ReadBuffer(bytes.data(), kRecordSize);
    qm::RecordReader record(bytes);
    // The value is read even when it is then refused, which keeps the reader aligned for the
    // fields after it.
    SetIfPrintable(MarginTop, record.ReadDouble());
    SetIfPrintable(MarginLeft, record.ReadDouble());
    SetIfPrintable(MarginRight, record.ReadDouble());
    SetIfPrintable(MarginBottom, record.ReadDouble());
    // An enumerator added after the last one needs this bound and the one in SetProperty raised.
    SetIfInRange(Position, record.ReadU8(), ppBottomRight);
    SetIfInRange(Size, record.ReadU8(), psSpecifiedSize);
    SetIfPrintable(Width, record.ReadDouble());
    SetIfPrintable(Height, record.ReadDouble());
    SetIfPrintableGamma(Gamma, record.ReadDouble());
}

void TIOPrintPreviewParams::SaveToFile(const std::string& FileName) const
{
    qm::WriteFileReplacing(FileName, [this](TStream* file) {
        SaveToStream(file);
        return true;
    });
}

void TIOPrintPreviewParams::LoadFromFile(const std::string& FileName)
{
    TCVWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

std::string TIOPrintPreviewParams::GetProperty(std::string_view Key) const
{
    const std::string key = CVUpperCase(CVRemoveCtrlCharsS(Key));
    if (const TLengthKey* entry = FindLengthKey(key))
        return CVFloatToStrS(this->*(entry->Field));
    // The enumerator's number is returned, so a default layout gives 4 for ppCenter.
    if (key == "POSITION")
        return CVIntToStr(Position);
    if (key == "SIZE")
        return CVIntToStr(Size);
    return {};
}

void TIOPrintPreviewParams::SetProperty(std::string_view Key, std::string_view Value)
{
    const std::string key = CVUpperCase(CVRemoveCtrlCharsS(Key));
    const std::string value = CVRemoveCtrlCharsS(Value);
    // Text that is not a number becomes 0 before the check: "abc" sets WIDTH to 0 and POSITION to
    // ppTopLeft, but leaves GAMMA unchanged because 0 is refused there.
    if (const TLengthKey* entry = FindLengthKey(key))
        SetDouble(*this, *entry, CVStrToFloatDefS(value, 0));
    else if (key == "POSITION")
        SetIfInRange(Position, CVStrToIntDef(value, 0), ppBottomRight);
    else if (key == "SIZE")
        SetIfInRange(Size, CVStrToIntDef(value, 0), psSpecifiedSize);
}
