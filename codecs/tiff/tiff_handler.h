// The TIFF tag editor: every page of a TIFF file held in memory as lists of directory entries that own their
// values and image data, read, changed and written back without decoding a picture.
#pragma once

#include "codecs/common/tiff_tags.h"
#include "core/base/copy_on_write.h"
#include "platform/base/replacing_file.h"
#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class TStream;
class TMemoryStream;

// One tag value as the editor hands it out and takes it: nothing (an entry of an unknown type), an integer, a
// floating value or a text.
using TCVTagValue = std::variant<std::monostate, int64_t, double, std::string>;

class TCVTIFFHandler : public TObject
{
public:
    TCVTIFFHandler() = default;
    TCVTIFFHandler(const TCVTIFFHandler&) = delete;
    TCVTIFFHandler& operator=(const TCVTIFFHandler&) = delete;

    // Reading. ReadFile is false for a missing file; every read starts from an empty handler.
    bool ReadFile(const std::string& FileName);
    bool ReadStream(TStream* Stream);
    // Reads the 8-byte header at the stream's position and takes its byte order; true for "II" and "MM", and
    // then the stream stands at the first directory.
    bool ReadHeader(TStream* Stream);
    // Loads the directory at the stream's position and every directory chained after it as pages from
    // PageIndex on (0 to GetPagesCount). A chain that comes back to a directory already loaded ends there.
    // False, with the pages unchanged, when the first directory or one in the chain cannot be read whole.
    bool ReadIFD(TStream* Stream, int32_t PageIndex);

    // Every page of another TIFF file inserted before page PageIndex (GetPagesCount appends). A file of the
    // other byte order than the pages already held is refused: its pixel data would have to be swapped too.
    bool InsertTIFFStream(TStream* Stream, int32_t PageIndex);
    bool InsertTIFFFile(const std::string& FileName, int32_t PageIndex);
    // A picture of any readable format inserted as a TIFF page. Only the I/O component reads every format, so the
    // page is made through the hook table's PictureToTIFF; without it these return false.
    bool InsertPageAsStream(TStream* Stream, int32_t PageIndex);
    bool InsertPageAsFile(const std::string& FileName, int32_t PageIndex);
    // The current picture of Obj, an I/O component or a view; anything else returns false.
    bool InsertPageAsImage(TObject* Obj, int32_t PageIndex);

    // Pages and entries are addressed by 0-based index. An index out of range changes nothing and answers 0,
    // -1 for a tag code, an empty string, nullptr or an empty value.
    void FreeData();
    void DeletePage(int32_t PageIndex);
    void DeleteTag(int32_t PageIndex, int32_t TagIndex);
    // As DeleteTag. An entry here never shares its blocks with another, so removing it always frees them.
    void SimpleDeleteTag(int32_t PageIndex, int32_t TagIndex);
    int32_t FindTag(int32_t PageIndex, int32_t TagCode) const;
    void ChangeTagCode(int32_t PageIndex, int32_t TagIndex, int32_t NewCode);
    void SortTags(int32_t PageIndex);

    // The bytes of value ValueIndex, in the file's byte order, inline or in the entry's block; writable for the
    // value's size. TagType receives the entry's type.
    uint8_t* GetValueRAWEx(int32_t PageIndex, int32_t TagIndex, int32_t ValueIndex, TCVTagType& TagType);
    uint8_t* GetValueRAW(int32_t PageIndex, int32_t TagIndex, int32_t ValueIndex);
    int32_t GetIntegerByCode(int32_t PageIndex, int32_t TagCode, int32_t ValueIndex) const;
    int32_t GetInteger(int32_t PageIndex, int32_t TagIndex, int32_t ValueIndex) const;
    double GetFloat(int32_t PageIndex, int32_t TagIndex, int32_t ValueIndex) const;
    // Every one of the count bytes, NULs included.
    std::string GetString(int32_t PageIndex, int32_t TagIndex) const;
    TCVTagValue GetValue(int32_t PageIndex, int32_t TagIndex, int32_t ValueIndex) const;

    // Replace every entry of TagCode by one new entry appended to the page. SetValue stores one value of a
    // numeric type or ASCII (the text and a NUL); other types and values that do not convert change nothing.
    // A rational keeps four decimal places (over 10000) where its numerator fits, fewer where only they fit
    // (down to a whole number over 1); a value no denominator can hold, or a negative unsigned one, is refused.
    // SetValueRAW copies Count values of TagType from Data, in the file's byte order; a null Data leaves them 0.
    void SetValue(int32_t PageIndex, int32_t TagCode, TCVTagType TagType, const TCVTagValue& Value);
    void SetValueRAW(int32_t PageIndex, int32_t TagCode, TCVTagType TagType, int32_t Count, const void* Data);

    int32_t GetTagsCount(int32_t PageIndex) const;
    int32_t GetPagesCount() const { return static_cast<int32_t>(FPages.size()); }
    int32_t GetTagCode(int32_t PageIndex, int32_t TagIndex) const;
    int32_t GetTagType(int32_t PageIndex, int32_t TagIndex) const;
    int32_t GetTagLength(int32_t PageIndex, int32_t TagIndex) const;
    int64_t GetTagLengthInBytes(int32_t PageIndex, int32_t TagIndex) const;
    // True when the last header read was "MM".
    bool GetBigEndian() const { return FBigEndian; }

    // Writes every page, each sorted, at the stream's position (offsets are stream positions), with the Exif, GPS,
    // Interoperability, Kodak, SubIFD and extra camera profile directories its entries point at, and each maker note
    // read from a file with its offsets moved along with it. False, with nothing written, when there is no page, when
    // an entry points at bytes the editor does not follow (TIFFIsUnfollowedPointer), or when a maker note read from
    // a file is of a shape whose offsets the editor cannot tell (qm::tiff::MoveMakerNote): written as it stands it
    // would point at the wrong bytes. False when the stream took fewer bytes or a position
    // passed what a TIFF offset can hold.
    bool WriteStream(TStream* Stream);
    // Creates or replaces the file; a refused write raises with the system's reason, the file as it was. Over the file
    // the pages were read from, it is an edit of that file: false, with the file as it is, when another program or edit
    // changed it since the read (its change would be lost), and held against other edits while it writes.
    bool WriteFile(const std::string& FileName);
    // Writes the entry's data to a new file: the strips, tiles or interchange streams it owns one after the
    // other, else its value bytes. False for an index out of range.
    bool SaveTagToFile(int32_t PageIndex, int32_t TagIndex, const std::string& FileName) const;

    // The name of the entry's tag for display; "Unknown" for a tag without one.
    std::string GetTagDescription(int32_t PageIndex, int32_t TagIndex) const;

private:
    // One directory entry. Tag, type and count are host numbers; the values keep the file's byte order.
    struct TEntry
    {
        uint16_t Tag = 0;
        uint16_t Type = 0;
        uint32_t Count = 0;
        std::array<uint8_t, 4> Field{}; // values of 4 bytes or less
        // Values of more than 4 bytes. Entries that name the same bytes of the file they were read from (the XMP
        // packet every page names) hold them once, and they are written once.
        qm::TCopyOnWrite<std::vector<uint8_t>> Values;
        // Where the values of more than 4 bytes lay in the stream they were read from; -1 for values given here.
        // A maker note's offsets are moved by how far its write moves it.
        int64_t ReadFrom = -1;
        // The strips, tiles or interchange streams the entry's offsets named when it was read; it then writes
        // them back and points its offsets at them.
        bool OwnsImageData = false;
        std::vector<std::vector<uint8_t>> Blocks;
        // The directories the entry pointed at when it was read: one for an Exif, GPS, Interoperability or Kodak
        // pointer, one a value for SubIFDs and extra camera profiles. They are written with the page and the entry
        // points at them. No call changes a directory once read, so one that several entries name (the Exif
        // directory every page of a file points at) is held once, and written once.
        bool OwnsSubDirectory = false;
        std::vector<std::shared_ptr<const std::vector<TEntry>>> SubDirectories;

        int64_t ValueBytes() const { return int64_t{Count} * TIFFTagTypeSize(Type); }
        uint8_t* ValueData() { return ValueBytes() > 4 ? Values.Edit().data() : Field.data(); }
        const uint8_t* ValueData() const { return ValueBytes() > 4 ? Values->data() : Field.data(); }
    };
    using TPage = std::vector<TEntry>;
    struct TReadBudget;
    class TWriteCursor;

    const TEntry* Entry(int32_t PageIndex, int32_t TagIndex) const;
    TEntry* Entry(int32_t PageIndex, int32_t TagIndex);
    TPage* Page(int32_t PageIndex);
    const TPage* Page(int32_t PageIndex) const;
    const uint8_t* ValueAt(const TEntry& E, uint32_t ValueIndex) const;
    uint32_t IntegerAt(const TEntry& E, uint32_t ValueIndex) const;
    void ReplaceEntry(TPage& P, TEntry E);
    void PutLong(uint8_t* Where, uint32_t Value) const;

    bool InsertFromHeader(TStream* Stream, int32_t PageIndex);
    bool LoadPage(TStream* Stream, int64_t Position, TReadBudget& Budget, TPage& P, int64_t& Next,
                  int32_t Depth = 0) const;
    bool LoadEntryValues(TStream* Stream, TReadBudget& Budget, TEntry& E, bool& Keep) const;
    bool LoadSubDirectory(TStream* Stream, TReadBudget& Budget, TEntry& E, int32_t Depth, bool& Keep) const;
    bool WriteDirectory(TWriteCursor& Out, const TPage& P, bool Last, int64_t& Position) const;
    bool Movable(const TPage& P) const;
    bool LoadImageData(TStream* Stream, TReadBudget& Budget, TPage& P, uint16_t OffsetsTag, uint16_t SizesTag) const;
    bool InsertPicture(TStream* Source, TObject* Picture, int32_t PageIndex);

    uint16_t xword(uint16_t Value) const { return FBigEndian ? __builtin_bswap16(Value) : Value; }
    uint32_t xdword(uint32_t Value) const { return FBigEndian ? __builtin_bswap32(Value) : Value; }

    bool FBigEndian = false;
    std::vector<TPage> FPages;
    // The file the pages were read from, and that file as it was then: writing over it is an edit of it.
    std::string FReadFrom;
    qm::TFileStamp FReadStamp;
};
