// DCX, the multi-page container of PCX pages: the magic, a table of page offsets ended by zero, then the pages.
// Insertions and deletions rebuild the whole content in memory and then replace the stream's.
#include <algorithm>
#include <array>
#include <vector>

#include "codecs/common/codec_io.h"
#include "codecs/common/little_endian.h"
#include "codecs/common/page_walks.h"
#include "codecs/params/io_params.h"
#include "codecs/pcx/pcx.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "platform/base/streams.h"

namespace {

constexpr uint32_t kMagic = 0x3ADE68B1;
constexpr int32_t kMaxPages = 1024;

// The stream's bytes, from position 0.
std::vector<uint8_t> AllBytes(TStream* Stream)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(0, Stream->GetSize())));
    Stream->SetPosition(0);
    bytes.resize(static_cast<size_t>(qm::ReadOrZero(Stream, bytes.data(), static_cast<int64_t>(bytes.size()))));
    return bytes;
}

struct TDcxTable
{
    bool Magic = false;
    std::vector<uint32_t> Offsets; // the non-zero entries, in table order
};

// The table at position 0; the position is put back.
TDcxTable ReadTable(TStream* Stream)
{
    const int64_t keep = Stream->GetPosition();
    TDcxTable t;
    std::array<uint8_t, 4> word{};
    Stream->SetPosition(0);
    if (Stream->Read(word.data(), 4) == 4) {
        t.Magic = qm::GetLong(word.data()) == kMagic;
        for (int32_t i = 0; i < kMaxPages && Stream->Read(word.data(), 4) == 4; ++i) {
            const uint32_t offset = qm::GetLong(word.data());
            if (offset == 0)
                break;
            t.Offsets.push_back(offset);
        }
    }
    Stream->SetPosition(keep);
    return t;
}

bool IsDcx(TStream* Stream, const TDcxTable& Table)
{
    const int64_t size = Stream->GetSize();
    return Table.Magic && std::ranges::all_of(Table.Offsets, [size](uint32_t offset) { return offset < size; });
}

// From a page's offset to the nearest larger offset of another page, or to the end.
int64_t PageLength(const TDcxTable& Table, size_t Page, int64_t Size)
{
    const int64_t at = Table.Offsets[Page];
    int64_t end = Size;
    for (const uint32_t offset : Table.Offsets)
        if (offset > at)
            end = std::min<int64_t>(end, offset);
    return end - at;
}

// The bytes of each page, in table order.
std::vector<std::vector<uint8_t>> Pages(const std::vector<uint8_t>& Bytes, const TDcxTable& Table)
{
    std::vector<std::vector<uint8_t>> pages;
    const int64_t size = static_cast<int64_t>(Bytes.size());
    for (size_t i = 0; i < Table.Offsets.size(); ++i) {
        // A stream that returned fewer bytes than its size gives the pages what it returned.
        const int64_t at = std::min<int64_t>(Table.Offsets[i], size);
        const int64_t length = std::clamp<int64_t>(PageLength(Table, i, size), 0, size - at);
        pages.emplace_back(Bytes.begin() + at, Bytes.begin() + at + length);
    }
    return pages;
}

// Magic, a table of one entry a page plus TableExtra zero entries, then the pages.
std::vector<uint8_t> Build(const std::vector<std::vector<uint8_t>>& Pages, size_t TableExtra)
{
    const size_t tableEntries = Pages.size() + TableExtra;
    std::vector<uint8_t> out(4 + tableEntries * 4, 0);
    qm::PutLong(out.data(), kMagic);
    for (size_t i = 0; i < Pages.size(); ++i) {
        qm::PutLong(&out[4 + i * 4], static_cast<uint32_t>(out.size()));
        out.insert(out.end(), Pages[i].begin(), Pages[i].end());
    }
    return out;
}

void Replace(TStream* Stream, const std::vector<uint8_t>& Bytes, TProgressRec* Progress)
{
    Stream->SetSize(0);
    Stream->SetPosition(0);
    if (Progress != nullptr) {
        qm::TCodecWriter out(Stream, *Progress);
        out.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
        return;
    }
    Stream->Write(Bytes.data(), static_cast<int32_t>(Bytes.size()));
}

} // namespace

bool CVDCXTryStream(TStream* Stream)
{
    return IsDcx(Stream, ReadTable(Stream));
}

int32_t CVDCXCountStream(TStream* Stream)
{
    return static_cast<int32_t>(ReadTable(Stream).Offsets.size());
}

void CVDCXReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview)
{
    // A load of many pages reads the table once, for its first page.
    struct TKeptTable
    {
        bool Read = false;
        TDcxTable Table;
    };
    TKeptTable own;
    TKeptTable* kept = qm::TPageWalkScope::KeptWalk<TKeptTable>(Stream, 0);
    TKeptTable& known = kept != nullptr ? *kept : own;
    if (!known.Read)
        known = {true, ReadTable(Stream)};
    const TDcxTable& table = known.Table;
    if (!table.Magic || table.Offsets.empty()) {
        qm::SetAborted(Progress);
        return;
    }
    const int32_t last = static_cast<int32_t>(table.Offsets.size()) - 1;
    const int32_t page = std::clamp(Params.DCX_ImageIndex, 0, last);
    Params.SetImageIndex(page);
    // Only the page read must be in the stream: a file cut after it (a later page's offset past its end) still
    // gives the pages it holds.
    const uint32_t offset = table.Offsets[static_cast<size_t>(page)];
    if (offset >= Stream->GetSize()) {
        qm::SetAborted(Progress);
        return;
    }
    Stream->SetPosition(offset);
    ReadPcxStream(Stream, Bitmap, Params, PageLength(table, static_cast<size_t>(page), Stream->GetSize()), Progress,
                  Preview);
}

void CVDCXInsertStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    TDcxTable table;
    std::vector<std::vector<uint8_t>> pages;
    if (Stream->GetSize() > 0) {
        table = ReadTable(Stream);
        if (!IsDcx(Stream, table)) {
            qm::SetAborted(Progress);
            return;
        }
        pages = Pages(AllBytes(Stream), table);
    }
    // An index past the end would drop the page: the stream stays as it was.
    const int32_t index = Params.DCX_ImageIndex;
    if (index < 0 || index > static_cast<int32_t>(pages.size()) || pages.size() >= kMaxPages) {
        qm::SetAborted(Progress);
        return;
    }
    TMemoryStream page;
    WritePcxStream(&page, Bitmap, Params, Progress);
    if (qm::IsAborted(Progress))
        return;
    std::vector<uint8_t> bytes(static_cast<size_t>(page.GetSize()));
    page.SetPosition(0);
    page.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    pages.insert(pages.begin() + index, std::move(bytes));
    Replace(Stream, Build(pages, 1), &Progress);
}

bool CVDCXDeleteStream(TStream* Stream, int32_t Index)
{
    const TDcxTable table = ReadTable(Stream);
    if (!IsDcx(Stream, table))
        return false;
    std::vector<std::vector<uint8_t>> pages = Pages(AllBytes(Stream), table);
    if (!pages.empty())
        pages.erase(pages.begin() + std::clamp(Index, 0, static_cast<int32_t>(pages.size()) - 1));
    // The table keeps as many entries as there were pages, the last one the zero entry.
    Replace(Stream, Build(pages, 1), nullptr);
    return true;
}
