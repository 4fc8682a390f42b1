// The PNM header tokeniser and its buffered byte source.
#include "codecs/pnm/pnm_tokens.h"

#include <algorithm>
#include <cstring>

#include "core/base/streams.h"

namespace qm::pnm {

namespace {

// Longer runs and comments are read to their end but kept only this long: no number or magic is longer, and a
// file of one endless run must not grow a string of its size.
constexpr size_t kLongestKeptToken = 4096;

void Keep(std::string& Text, int32_t C)
{
    if (Text.size() < kLongestKeptToken)
        Text.push_back(static_cast<char>(C));
}

bool IsTokenChar(int32_t C)
{
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

bool IsLineEnd(int32_t C)
{
    return C == '\n' || C == '\r';
}

// Comments are kept trimmed of blanks and control characters at both ends.
std::string Trimmed(const std::string& Text)
{
    const auto blank = [](unsigned char c) { return c <= ' '; };
    const auto first = std::find_if_not(Text.begin(), Text.end(), blank);
    const auto last = std::find_if_not(Text.rbegin(), Text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace

TByteSource::TByteSource(TStream* Stream) : FStream(Stream), FBase(Stream->GetPosition()) {}

bool TByteSource::Fill()
{
    FBase += FCount;
    FNext = 0;
    const int32_t got = FStream->Read(FBuffer.data(), static_cast<int32_t>(FBuffer.size()));
    FCount = std::max(got, 0);
    return FCount > 0;
}

int32_t TByteSource::Get()
{
    if (FNext >= FCount && !Fill())
        return -1;
    return FBuffer[static_cast<size_t>(FNext++)];
}

bool TByteSource::AtEnd()
{
    return FNext >= FCount && !Fill();
}

int64_t TByteSource::Read(uint8_t* Buffer, int64_t Count)
{
    int64_t done = 0;
    while (done < Count && !AtEnd()) {
        const int64_t piece = std::min<int64_t>(Count - done, FCount - FNext);
        std::memcpy(Buffer + done, FBuffer.data() + FNext, static_cast<size_t>(piece));
        FNext += static_cast<int32_t>(piece);
        done += piece;
    }
    if (done < Count)
        std::memset(Buffer + done, 0, static_cast<size_t>(Count - done));
    return done;
}

void TByteSource::Sync()
{
    FStream->SetPosition(Position());
}

bool NextToken(TByteSource& Source, TToken& Token)
{
    Token = {};
    int32_t c = Source.Get();
    while (c >= 0 && c != '#' && !IsTokenChar(c))
        c = Source.Get();
    if (c < 0)
        return false;
    if (c == '#') {
        std::string text;
        for (c = Source.Get(); c >= 0 && !IsLineEnd(c); c = Source.Get())
            Keep(text, c);
        // Built in place: GCC 12 misreads "#" + a temporary as an overlapping copy.
        Token.Text.assign(1, '#');
        Token.Text += Trimmed(text);
        Token.Comment = true;
        return true;
    }
    for (; IsTokenChar(c); c = Source.Get())
        Keep(Token.Text, c);
    return true;
}

int32_t TokenNumber(const std::string& Text, int32_t Otherwise)
{
    if (Text.empty())
        return Otherwise;
    int64_t value = 0;
    for (const char c : Text) {
        if (c < '0' || c > '9')
            return Otherwise;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX)
            return Otherwise;
    }
    return static_cast<int32_t>(value);
}

} // namespace qm::pnm
