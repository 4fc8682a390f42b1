// Base64 writing for the text export and the strict reader that checks it.
#include "core/base/base64.h"

#include <array>
#include <string>

#include "core/base/text_utils.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int32_t kChunkBytes = 3 * 4096;
constexpr int8_t kNotBase64 = -1;

// Four characters for a group of 1 to 3 bytes; missing bytes count as 0 and become "=".
void AppendGroup(std::string& text, const uint8_t* group, int32_t count)
{
    const uint32_t b0 = group[0];
    const uint32_t b1 = count > 1 ? group[1] : 0;
    const uint32_t b2 = count > 2 ? group[2] : 0;
    text += kAlphabet[b0 >> 2];
    text += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    text += count > 1 ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
    text += count > 2 ? kAlphabet[b2 & 63] : '=';
}

// Writes groups and line breaks in the order the text demands.
class LineWriter
{
public:
    LineWriter(TStream& out, int32_t lineLength) : FOut(out), FGroupsPerLine(lineLength / 4.0) {}

    void Group(const uint8_t* bytes, int32_t count)
    {
        AppendGroup(FText, bytes, count);
        if (++FGroups >= FGroupsPerLine)
            EndLine();
        if (FText.size() >= kChunkBytes)
            Flush();
    }

    void Finish()
    {
        if (FGroups > 0)
            EndLine();
        Flush();
    }

private:
    void EndLine()
    {
        FText += qm::kTextLineBreak;
        FGroups = 0;
    }

    void Flush()
    {
        FOut.WriteBuffer(FText.data(), static_cast<int32_t>(FText.size()));
        FText.clear();
    }

    TStream& FOut;
    double FGroupsPerLine;
    int32_t FGroups = 0;
    std::string FText;
};

constexpr std::array<int8_t, 256> MakeDecodeTable()
{
    std::array<int8_t, 256> table{};
    table.fill(kNotBase64);
    for (int8_t i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Decodes one group of four characters; Fill is the number of "=" at its end (0 to 2).
bool DecodeGroup(const std::array<char, 4>& chars, int fill, std::vector<uint8_t>& bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < 4 - fill; ++i) {
        const int8_t v = kDecode[static_cast<uint8_t>(chars[i])];
        if (v == kNotBase64)
            return false;
        value |= static_cast<uint32_t>(v) << (18 - 6 * i);
    }
    // Bits below the last whole byte must be zero, or the text is not what an encoder writes.
    if ((fill == 1 && (value & 0xFFu) != 0) || (fill == 2 && (value & 0xFFFFu) != 0))
        return false;
    bytes.push_back(static_cast<uint8_t>(value >> 16));
    if (fill < 2)
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    if (fill < 1)
        bytes.push_back(static_cast<uint8_t>(value));
    return true;
}

int FillOf(const std::array<char, 4>& chars)
{
    if (chars[3] != '=')
        return 0;
    return chars[2] == '=' ? 2 : 1;
}

} // namespace

void CVencode64(TStream& Stream, TStream& TextFile, int32_t LineLength)
{
    LineWriter writer(TextFile, LineLength);
    std::vector<uint8_t> chunk(kChunkBytes + 2);
    int32_t kept = 0; // bytes of an unfinished group carried to the next read
    while (Stream.GetPosition() < Stream.GetSize()) {
        const int32_t read = Stream.Read(chunk.data() + kept, kChunkBytes);
        if (read <= 0)
            break; // a stream that reports more bytes than it yields ends here
        const int32_t available = kept + read;
        const int32_t whole = available - available % 3;
        for (int32_t i = 0; i < whole; i += 3)
            writer.Group(chunk.data() + i, 3);
        kept = available - whole;
        for (int32_t i = 0; i < kept; ++i)
            chunk[static_cast<size_t>(i)] = chunk[static_cast<size_t>(whole + i)];
    }
    if (kept > 0)
        writer.Group(chunk.data(), kept);
    writer.Finish();
}

namespace qm {

bool DecodeBase64(std::string_view Text, std::vector<uint8_t>& Bytes)
{
    Bytes.clear();
    std::array<char, 4> group{};
    int filled = 0;
    bool ended = false; // a group with "=" fill was read: only line breaks may follow
    for (const char c : Text) {
        if (IsLineBreak(c))
            continue;
        if (ended) {
            Bytes.clear();
            return false;
        }
        group[static_cast<size_t>(filled++)] = c;
        if (filled < 4)
            continue;
        filled = 0;
        const int fill = FillOf(group);
        if (!DecodeGroup(group, fill, Bytes)) {
            Bytes.clear();
            return false;
        }
        ended = fill > 0;
    }
    if (filled != 0)
        Bytes.clear();
    return filled == 0;
}

} // namespace qm
