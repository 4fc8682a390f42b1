// Filter files and the text form of a filter.
#include "processing/filters/filter_file.h"

#include "platform/base/records.h"
#include "platform/base/replacing_file.h"
#include "platform/base/streams.h"
#include "platform/base/strings.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns a filter record into a fixed 40-byte image and back, and keeps that image on disk behind a
// three-byte signature. GraphFilterBytes fixes the layout for both directions: saving writes its
// result, and SetGraphFilterBytes starts from it before overlaying new bytes. Loading changes
// Filter only after the signature has matched.
constexpr uint8_t kFilterFileHeader[3] = {1, 3, 3};

} // namespace

namespace qm {

std::array<uint8_t, kGraphFilterRecordSize> GraphFilterBytes(const TGraphFilter& Filter)
{
    // Nine weights and the divisor at 4 bytes each fill the 40 bytes exactly. The order must match
    // the reads in SetGraphFilterBytes.
    RecordWriter w;
    for (const auto& row : Filter.Values)
        for (const int32_t value : row)
            w.WriteI32(value);
    w.WriteI32(Filter.Divisor);
    std::array<uint8_t, kGraphFilterRecordSize> bytes{};
    std::copy_n(w.Bytes().begin(), bytes.size(), bytes.begin());
    return bytes;
}

void SetGraphFilterBytes(TGraphFilter& Filter, std::span<const uint8_t> Bytes)
{
    // Starting from the current bytes lets a short input keep the rest: 6 bytes replace
    // Values[0][0] and the low half of Values[0][1].
    std::array<uint8_t, kGraphFilterRecordSize> bytes = GraphFilterBytes(Filter);
    std::copy_n(Bytes.begin(), std::min(Bytes.size(), bytes.size()), bytes.begin());
    RecordReader r(bytes);
    for (auto& row : Filter.Values)
        for (int32_t& value : row)
            value = r.ReadI32();
    Filter.Divisor = r.ReadI32();
}

} // namespace qm

bool LoadFilterFromFile(const std::string& FileName, TGraphFilter& Filter)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    uint8_t header[3] = {};
    if (file.Read(header, 3) != 3 || std::memcmp(header, kFilterFileHeader, 3) != 0)
        return false;
    std::array<uint8_t, qm::kGraphFilterRecordSize> record{};
    // A negative count becomes 0, since the cast to size_t would make it huge. With only the
    // signature present, Filter keeps its values and the result is still true.
    const int32_t got = std::max(file.Read(record.data(), static_cast<int32_t>(record.size())), 0);
    qm::SetGraphFilterBytes(Filter, std::span<const uint8_t>(record.data(), static_cast<size_t>(got)));
    return true;
}

void SaveFilterToFile(const std::string& FileName, const TGraphFilter& Filter)
{
    const auto record = qm::GraphFilterBytes(Filter);
    qm::WriteFileReplacing(FileName, [&record](TStream* file) {
        file->WriteBuffer(kFilterFileHeader, 3);
        file->WriteBuffer(record.data(), static_cast<int32_t>(record.size()));
        return true;
    });
}

std::string CVGraphFilterToString(const TGraphFilter& Filter)
{
    // The divisor is written as stored, so 0 gives "/0" although filtering treats it as 1.
    const std::string divisor = IntToStr(Filter.Divisor);
    std::string text;
    // Appended piece by piece: GCC 12 misreads a temporary "value/divisor" string as an overlapping copy.
    for (const auto& row : Filter.Values)
        for (const int32_t value : row) {
            text += IntToStr(value);
            text += '/';
            text += divisor;
        }
    return text;
}
