// The 12-byte stream header: reading, writing and the tag test.
#include "io/formats/stream_header.h"

#include "platform/base/records.h"
#include "platform/base/streams.h"

#include <algorithm>

namespace qm {

// Moves the header between a stream and its 12 bytes; TagIs and DataLength only interpret what
// ReadStreamHeader filled in.
bool TCVStreamHeader::TagIs(std::string_view Tag) const
{
    const auto* text = reinterpret_cast<const char*>(Bytes.data());
    // With no zero in five bytes the text is five long, so no four-letter tag matches.
    return std::string_view(text, static_cast<size_t>(std::find(text, text + 5, '\0') - text)) == Tag;
}

int32_t TCVStreamHeader::DataLength() const
{
    // Signed and unchecked: a damaged header can give a negative length, which callers must clamp.
    RecordReader r(Bytes.data() + 8, 4);
    return r.ReadI32();
}

bool ReadStreamHeader(TStream* Stream, TCVStreamHeader& Header)
{
    Header = TCVStreamHeader{};
    return Stream->Read(Header.Bytes.data(), kStreamHeaderSize) == kStreamHeaderSize;
}

void WriteStreamHeader(TStream* Stream, std::string_view Tag, int32_t DataLength)
{
    RecordWriter w;
    // Cuts or zero-pads the tag to four bytes, so the total stays 4 + 4 + 4 = 12.
    for (size_t i = 0; i < 4; ++i)
        w.WriteU8(i < Tag.size() ? static_cast<uint8_t>(Tag[i]) : 0);
    w.WriteI32(0);
    w.WriteI32(DataLength);
    Stream->WriteBuffer(w.Bytes().data(), kStreamHeaderSize);
}

} // namespace qm
