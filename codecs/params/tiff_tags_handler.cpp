// The maker-note directory held in memory, and the getters over one loaded directory.
#include "codecs/params/tiff_tags_handler.h"

#include "codecs/common/little_endian.h"

#include <algorithm>

namespace {

uint32_t IndexOrNone(int32_t Index)
{
    // Every negative index maps to the same largest value: -1 and -2 both give 4294967295, where a
    // plain cast would turn -2 into 4294967294.
    return Index < 0 ? UINT32_MAX : static_cast<uint32_t>(Index);
}

} // namespace

std::string TCVTIFFTagGetters::GetMiniString(uint16_t Tag) const
{
    return TIFFReadMiniString(FEnv, Tag);
}

std::string TCVTIFFTagGetters::GetString(uint16_t Tag) const
{
    return TIFFReadString(FEnv, Tag);
}

std::vector<uint8_t> TCVTIFFTagGetters::GetRawData(uint16_t Tag) const
{
    return TIFFReadRawData(FEnv, Tag);
}

int32_t TCVTIFFTagGetters::GetIntegerArray(uint16_t Tag, std::vector<int32_t>& Array) const
{
    const std::vector<int64_t> values = TIFFReadArrayIntegers(FEnv, Tag);
    if (values.empty())
        return 0;
    Array.resize(values.size());
    // Values arrive as 64-bit integers and keep only their low 32 bits, so 4294967295 is stored as
    // -1.
    std::transform(values.begin(), values.end(), Array.begin(), [](int64_t v) { return static_cast<int32_t>(v); });
    return static_cast<int32_t>(Array.size());
}

int32_t TCVTIFFTagGetters::GetIntegerIndexed(uint16_t Tag, int32_t Index) const
{
    return static_cast<int32_t>(TIFFReadIndexValN(FEnv, Tag, IndexOrNone(Index)));
}

double TCVTIFFTagGetters::GetRationalIndexed(uint16_t Tag, int32_t Index) const
{
    return TIFFReadRationalIndex(FEnv, Tag, IndexOrNone(Index));
}

double TCVTIFFTagGetters::GetRational(uint16_t Tag) const
{
    return TIFFReadSingleRational(FEnv, Tag);
}

int32_t TCVTIFFTagGetters::GetInteger(uint16_t Tag) const
{
    return static_cast<int32_t>(TIFFReadSingleValDef(FEnv, Tag, 0));
}

int32_t TCVTIFFTagGetters::TagLength(uint16_t Tag) const
{
    return static_cast<int32_t>(TIFFGetDataLength(FEnv, Tag));
}

bool TCVTIFFTagGetters::TagExists(uint16_t Tag) const
{
    // The search yields a position in the table, so 0 is a hit and only a negative result means
    // absent.
    return TIFFFindTAG(Tag, FEnv) >= 0;
}

TCVTagsHandler::TCVTagsHandler()
{
    FEnv.LittleEndian = true;
    // The environment points at this object's own stream member, which is why the handler cannot
    // be copied.
    FEnv.Stream = &FData;
    FEnv.StreamBase = 0;
}

void TCVTagsHandler::Update()
{
    const int64_t size = FData.GetSize();
    if (size == 0)
        return;
    uint16_t count = 0;
    if (!TIFFReadAt(FEnv, 0, &count, 2))
        count = 0;
    // The smaller of the declared count and the entries that fit after the two count bytes: 30
    // bytes declaring 5 entries give (30 - 2) / 12 = 2.
    const auto whole = static_cast<uint16_t>(std::min<int64_t>(count, (size - 2) / 12));
    TIFFFreeTags(FEnv);
    FEnv.Tags.resize(whole);
    for (uint16_t i = 0; i < whole; ++i) {
        uint8_t raw[12];
        TIFFReadAt(FEnv, 2 + 12 * int64_t{i}, raw, 12);
        TTIFFTAG& t = FEnv.Tags[i];
        t.Tag = qm::GetWord(raw);
        t.Type = qm::GetWord(raw + 2);
        t.Count = qm::GetLong(raw + 4);
        // The four bytes are kept as one number, not resolved here into a value or an offset.
        t.Value = qm::GetLong(raw + 8);
    }
    FEnv.TagsCount = whole;
}

void TCVTagsHandler::Clear()
{
    FData.Clear();
    // The entries must be freed here, since Update returns early on an empty stream and would keep
    // them.
    TIFFFreeTags(FEnv);
}
