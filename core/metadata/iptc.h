// IPTC-IIM datasets of a picture: the list, its stream form and the standard IIM buffer the file formats carry.
#pragma once

#include "core/base/copy_on_write.h"
#include "platform/base/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;

// The datasets in file order. Every editing operation sets Modified; reading a standard buffer clears it, so
// a writer can tell whether the user changed what was read. A bad index raises EListError
// "List index out of bounds (I)", except in GetStrings.
class TCVIPTCInfoList : public TObject
{
public:
    TCVIPTCInfoList() = default;

    int32_t GetCount() const { return static_cast<int32_t>(FItems->size()); }
    bool GetModified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

    // The data bytes of dataset I; empty for an index out of range.
    std::string GetStrings(int32_t I) const;
    void SetStrings(int32_t I, const std::string& S);
    int32_t GetRecordNumber(int32_t I) const;
    void SetRecordNumber(int32_t I, int32_t V);
    int32_t GetDataSet(int32_t I) const;
    void SetDataSet(int32_t I, int32_t V);

    int32_t AddStringItem(int32_t RecordNumber, int32_t DataSet, const std::string& S);
    // Copies Length bytes of Buffer (a negative Length or nil Buffer adds an empty dataset).
    int32_t AddBufferItem(int32_t RecordNumber, int32_t DataSet, const void* Buffer, int32_t Length);
    // Index may be GetCount.
    void InsertStringItem(int32_t Index, int32_t RecordNumber, int32_t DataSet, const std::string& S);
    // The first dataset with these numbers, or -1.
    int32_t IndexOf(int32_t RecordNumber, int32_t DataSet) const;
    void DeleteItem(int32_t I);
    void Clear();
    // Replaces the datasets by Source's (held once by both until either changes); nil is ignored.
    void Assign(const TCVIPTCInfoList* Source);
    // Two lists hold one set of datasets exactly when their identities are equal (a writer writes such a set once);
    // KeepAlive keeps the set alive for one who remembers its identity.
    const void* Identity() const { return FItems.Identity(); }
    std::shared_ptr<const void> KeepAlive() const { return FItems.KeepAlive(); }

    // Stored layout, little-endian: int32 0, int32 count N, then per dataset int32 record number, int32 dataset
    // number, int32 length L and the L bytes. Loading replaces the list and sets Modified; a negative count
    // loads nothing; a negative length or one past the stream's end raises EReadError "Stream read error" and
    // leaves the list unchanged.
    void SaveToStream(TStream* Stream) const;
    void LoadFromStream(TStream* Stream);

    // The IIM datasets as files carry them (big-endian lengths), either behind the 26-byte image-resource
    // header that JPEG's APP13 marker needs or behind the record-version dataset 2:00. Empty datasets and the
    // list's own 2:00 are left out; an odd size gets one zero pad byte. An empty list gives an empty buffer.
    void SaveToStandardBuffer(std::vector<uint8_t>& Buffer, bool ResourceWrapper) const;
    // Reads the datasets of such a buffer, with or without the header, stopping quietly at the first
    // inconsistency and keeping what was read before it. True when at least one dataset was read; Modified is
    // then false.
    bool LoadFromStandardBuffer(const uint8_t* Buffer, int32_t Length);

private:
    struct TItem
    {
        int32_t RecordNumber = 0;
        int32_t DataSet = 0;
        std::vector<uint8_t> Data;
    };

    static TItem MakeItem(int32_t RecordNumber, int32_t DataSet, const void* Buffer, int64_t Length);
    TItem& At(int32_t I);
    const TItem& At(int32_t I) const;
    void ReadDatasets(const uint8_t* Buffer, int64_t Length, int64_t Position);

    // Shared with the lists assigned from this one (the pages of a file that name one block) until one changes.
    qm::TCopyOnWrite<std::vector<TItem>> FItems;
    bool FModified = false;
};
