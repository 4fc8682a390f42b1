// The stored forms of vector objects: the CVV stream (its header, bitmap table and compressed object records), the
// object record shared with the clipboard block, and the signature tests of CVV and layer-and-object streams.
#pragma once

#include "core/bitmap/bitmap.h"
#include "vector/objects/vector_object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class TCorvaneVect;
class TMemoryStream;
class TStream;

inline constexpr std::array<char, 3> CVVMAGIC{'C', 'V', 'V'};
// The version letter written; readers take '1' up to it in ASCII order.
inline constexpr char CVVVER = 'Q';

// True when the stream holds "CVV" and a version letter from '1' to CVVVER; the position is restored.
bool CVTryCVV(TStream* Stream);
// True when the stream holds an offset inside it, a layers stream after it and a CVV stream at the offset; the
// position is restored.
bool CVTryALL(TStream* Stream);

namespace qm {

// Whether Version is a letter some writer produced.
bool IsCVVVersion(char Version);

// Group records nest their children; a stream nested deeper than this is taken for damaged, so that a crafted
// one cannot exhaust the stack.
inline constexpr int32_t kMaxGroupDepth = 64;

// Writes the object record of the current version.
void WriteObjectRecord(TStream& Stream, const TCVVObject& Object, int32_t Handle);

// What a record of the given version asks of the reader: the view whose template gives the values older
// versions lack, and under which user-class instances are made.
struct TRecordSource
{
    TStream& Stream;
    char Version;
    TCorvaneVect& View;
};

// Reads one record into Objects (a group record: its children, flattened in file order); whether it was a group.
// Raises EReadError for data that end inside the record or cannot be a record (an unknown kind, an out-of-range
// enumeration value, a user class that is not registered or fails to read, nesting past kMaxGroupDepth).
bool ReadObjectRecord(const TRecordSource& Source, std::vector<TCVVObject>& Objects);

// Everything a CVV stream holds, read to its end before a view changes.
struct TCVVContents
{
    double Scale = 1.0;
    // Entry I's picture; nil for an entry stored without one.
    std::vector<std::unique_ptr<TCVBitmap>> Bitmaps;
    std::vector<TCVVObject> Objects;

    TCVVContents();
    ~TCVVContents();
    TCVVContents(TCVVContents&&) noexcept;
    TCVVContents& operator=(TCVVContents&&) noexcept;
};

// Reads a CVV stream from its magic on. False for a wrong magic or version (the stream then stands four bytes
// on) and for data that end early or are damaged.
bool ReadCVVContents(TStream& Stream, TCorvaneVect& View, TCVVContents& Contents);

// A picture through the codecs (object_pictures.cpp): PNG, or BMP for the two oldest versions. False when the
// reader failed or found no picture. The writer writes PNG, and nothing at all (false) for a picture it cannot
// write, such as an empty one.
bool ReadObjectPicture(TStream& Stream, TCVBitmap& Bitmap, bool AsBMP);
bool WriteObjectPicture(TStream& Stream, TCVBitmap& Bitmap);
// The writer's encoding alone, into an empty memory stream; false (with Into holding nothing promised) when the
// picture cannot be written.
bool EncodeObjectPicture(TCVBitmap& Bitmap, TMemoryStream& Into);

// The clipboard block: an int32 count, then each selected object's record in selection order, the picture of a
// bitmap object or of a memo with a picture right after its record.
std::vector<uint8_t> MakeObjectsClipboardBlock(TCorvaneVect& View);
// What a block holds, read whole: the objects in order and, beside each, its picture (nil for none).
struct TClipboardObjects
{
    std::vector<TCVVObject> Objects;
    std::vector<std::unique_ptr<TCVBitmap>> Pictures;
};
// Nothing for a damaged or short block.
std::optional<TClipboardObjects> ParseObjectsClipboardBlock(TCorvaneVect& View, std::span<const uint8_t> Block);

} // namespace qm
