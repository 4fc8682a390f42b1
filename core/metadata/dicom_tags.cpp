// The DICOM element list: adding, reading back, copying and its stream form.
#include "core/metadata/dicom_tags.h"

#include "core/base/streams.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>

namespace {

// The marker byte and the int32 count: 1 + 4.
constexpr size_t kListHeadSize = 5;
// Four 2-byte fields and two 4-byte ones, 16 in all. It is also the least an element can take in
// the stream, which is how LoadFromStream bounds the count.
constexpr size_t kTagRecordSize = 16;

} // namespace

const TCVDICOMTag* TCVDICOMTags::GetTag(int32_t I) const
{
    // The pointer goes into the list's own storage, so it must not be kept across a call that
    // changes the list.
    return I >= 0 && I < GetCount() ? &FTags.Get()[static_cast<size_t>(I)] : nullptr;
}

int32_t TCVDICOMTags::AddTag(uint16_t Group, uint16_t Element, const std::string& VR, const void* Data, int32_t Length)
{
    TCVDICOMTag tag;
    tag.Group = Group;
    tag.Element = Element;
    if (VR.size() == 2)
        tag.VR = {VR[0], VR[1]};
    if (Data != nullptr && Length > 0) {
        const auto* p = static_cast<const uint8_t*>(Data);
        // DataLength leaves out the added zero: 4 value bytes give a Data of 5 and a DataLength of
        // 4. Without a value Data stays empty, with no zero byte either.
        tag.Data.assign(p, p + Length);
        tag.Data.push_back(0);
        tag.DataLength = Length;
    }
    FTags.Edit().push_back(std::move(tag));
    return GetCount() - 1;
}

int32_t TCVDICOMTags::IndexOf(uint16_t Group, uint16_t Element) const
{
    const std::vector<TCVDICOMTag>& tags = FTags.Get();
    const auto found = std::find_if(
        tags.begin(), tags.end(), [&](const TCVDICOMTag& Tag) { return Tag.Group == Group && Tag.Element == Element; });
    return found == tags.end() ? -1 : static_cast<int32_t>(found - tags.begin());
}

std::string TCVDICOMTags::GetTagString(int32_t I) const
{
    const TCVDICOMTag* tag = GetTag(I);
    if (tag == nullptr || tag->Data.empty())
        return {};
    // The value ends at its first zero byte, as a zero-terminated string would.
    const auto* text = reinterpret_cast<const char*>(tag->Data.data());
    // The search stops at DataLength, so a value without a zero byte is returned whole; the four
    // bytes "AB", 0, "C" give "AB".
    return std::string(text, std::find(text, text + tag->DataLength, '\0'));
}

void TCVDICOMTags::DeleteTag(int32_t I)
{
    if (GetTag(I) != nullptr)
        FTags.Edit().erase(FTags.Edit().begin() + I);
}

void TCVDICOMTags::Assign(const TCVDICOMTags* Source)
{
    if (Source != nullptr && Source != this)
        FTags = Source->FTags; // shared until either list changes
}

void TCVDICOMTags::SaveToStream(TStream* Stream) const
{
    qm::RecordWriter w;
    w.WriteU8(1);
    w.WriteI32(GetCount());
    for (const TCVDICOMTag& tag : FTags.Get()) {
        w.WriteU16(tag.Group);
        w.WriteU16(tag.Element);
        w.WriteBytes(tag.VR.data(), tag.VR.size());
        w.WriteU16(0);
        w.WriteU32(0);
        // The length without the closing zero byte, which is not stored; LoadFromStream adds it
        // again.
        w.WriteI32(tag.DataLength);
        if (tag.DataLength > 0)
            w.WriteBytes(tag.Data.data(), static_cast<size_t>(tag.DataLength));
    }
    Stream->WriteBuffer(w.Bytes().data(), static_cast<int32_t>(w.Size()));
}

void TCVDICOMTags::LoadFromStream(TStream* Stream)
{
    std::array<uint8_t, kListHeadSize> head{};
    // One byte first: after a 0 nothing more belongs to the list, and reading the full head would
    // take bytes of whatever follows.
    Stream->ReadBuffer(head.data(), 1);
    if (head[0] == 0) {
        FTags.Reset();
        return;
    }
    Stream->ReadBuffer(head.data() + 1, 4);
    qm::RecordReader headReader(head.data(), head.size());
    headReader.ReadU8();
    const int32_t count = headReader.ReadI32();
    // Multiplied in 64 bits, as 200,000,000 records make 3,200,000,000 bytes, more than an int32
    // holds. A negative count passes as 0, skips the loop and gives an empty list.
    qm::CheckStoredLength(Stream, int64_t{std::max(count, 0)} * int64_t{kTagRecordSize});

    // Filled apart from FTags, so that an exception midway leaves the old elements in place.
    std::vector<TCVDICOMTag> loaded;
    for (int32_t i = 0; i < count; ++i) {
        std::array<uint8_t, kTagRecordSize> record{};
        Stream->ReadBuffer(record.data(), static_cast<int32_t>(record.size()));
        qm::RecordReader r(record.data(), record.size());
        TCVDICOMTag tag;
        tag.Group = r.ReadU16();
        tag.Element = r.ReadU16();
        r.ReadBytes(tag.VR.data(), tag.VR.size());
        r.Skip(2 + 4);
        const int32_t length = r.ReadI32();
        if (length > 0) {
            // Tested before the resize, so a damaged length raises instead of allocating up to 2
            // GB.
            qm::CheckStoredLength(Stream, length);
            // The value is kept with one zero byte after it, so a textual value reads as a terminated string.
            tag.Data.resize(static_cast<size_t>(length) + 1);
            Stream->ReadBuffer(tag.Data.data(), length);
            tag.DataLength = length;
        }
        loaded.push_back(std::move(tag));
    }
    FTags.Replace(std::move(loaded));
}
