// The print layout's record, files and keys.
#include "io/print/print_preview_params.h"

#include "core/base/streams.h"
#include "core/base/text_utils.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"

#include <array>
#include <cmath>

namespace qm {

bool IsPrintableLength(double Inches)
{
    return std::isfinite(Inches) && std::fabs(Inches) <= kLargestPrintInches;
}

} // namespace qm

namespace {

// The doubles reached by key, in record order but for the two ordinals between MarginBottom and Width.
struct TLengthKey
{
    std::string_view Key;
    double TIOPrintPreviewParams::*Field;
};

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
    Stream->ReadBuffer(bytes.data(), kRecordSize);
    qm::RecordReader record(bytes);
    SetIfPrintable(MarginTop, record.ReadDouble());
    SetIfPrintable(MarginLeft, record.ReadDouble());
    SetIfPrintable(MarginRight, record.ReadDouble());
    SetIfPrintable(MarginBottom, record.ReadDouble());
    Position = static_cast<TIOPrintPreviewPosition>(record.ReadU8());
    Size = static_cast<TIOPrintPreviewSize>(record.ReadU8());
    SetIfPrintable(Width, record.ReadDouble());
    SetIfPrintable(Height, record.ReadDouble());
    SetIfPrintable(Gamma, record.ReadDouble());
}

void TIOPrintPreviewParams::SaveToFile(const std::string& FileName) const
{
    TCVWideFileStream file(FileName, fmCreate);
    SaveToStream(&file);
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
    if (const TLengthKey* entry = FindLengthKey(key))
        SetIfPrintable(this->*(entry->Field), CVStrToFloatDefS(value, 0));
    else if (key == "POSITION")
        Position = static_cast<TIOPrintPreviewPosition>(CVStrToIntDef(value, 0) & 0xFF);
    else if (key == "SIZE")
        Size = static_cast<TIOPrintPreviewSize>(CVStrToIntDef(value, 0) & 0xFF);
}
