// The fax decoders: one-dimensional rows through the code trees, two-dimensional rows through the mode codes,
// and the uncompressed mode that two-dimensional rows may switch into.
#include <algorithm>
#include <cstring>

#include "codecs/compression/ccitt_fax.h"
#include "codecs/compression/ccitt_rows.h"

namespace qm::ccitt_fax_decode {

using namespace qm::ccitt;

namespace {

// The coded data read as a bit string in its fill order; bits at or past the end read as 0.
class TBitSource
{
public:
    TBitSource(const uint8_t* Data, int32_t Size, int32_t FillOrder)
        : FData(Data), FEnd(Data == nullptr ? 0 : int64_t{std::max(Size, 0)} * 8), FLsbFirst(FillOrder == 2)
    {
    }

    int64_t End() const { return FEnd; }

    uint32_t Bit(int64_t Position) const
    {
        if (Position < 0 || Position >= FEnd)
            return 0;
        const uint8_t byte = FData[Position >> 3];
        const int32_t shift = FLsbFirst ? static_cast<int32_t>(Position & 7) : 7 - static_cast<int32_t>(Position & 7);
        return (byte >> shift) & 1U;
    }

    // How many zero bits start at Position, counting no further than Limit.
    int32_t Zeros(int64_t Position, int32_t Limit) const
    {
        int32_t n = 0;
        while (n < Limit && Bit(Position + n) == 0)
            ++n;
        return n;
    }

    // Whether the bits at Position spell Code.
    bool Matches(int64_t Position, const TCode& Code) const
    {
        for (int32_t i = 0; i < Code.Length; ++i)
            if (Bit(Position + i) != ((Code.Value >> (Code.Length - 1 - i)) & 1U))
                return false;
        return true;
    }

private:
    const uint8_t* FData;
    int64_t FEnd;
    bool FLsbFirst;
};

// A run-length code read at a position: its table entry (-1 when no code matches within 32 bits) and length.
struct TFoundCode
{
    int32_t Entry;
    int32_t Length;
};

TFoundCode ReadCode(const TTreeNode* Tree, const TBitSource& Source, int64_t Position)
{
    if (Position >= Source.End())
        return {kLastEntry, CodesOf(false)[kLastEntry].Length};
    int32_t node = 0;
    for (int32_t i = 0; i < 32; ++i) {
        node = Tree[node].Child[Source.Bit(Position + i)];
        if (node < 0)
            return {-1, 0};
        if (Tree[node].Entry != kInnerNode)
            return {Tree[node].Entry, i + 1};
    }
    return {-1, 0};
}

const TTreeNode* TreeOf(const TDecodingTrees& Trees, bool Black)
{
    return Black ? Trees.Black : Trees.White;
}

bool IsMakeUp(int32_t Entry, const TCode& Code)
{
    return Entry >= kFirstMakeUp && Code.Run >= 0;
}

int64_t DecodeOneDimensional(uint8_t* Row, const TBitSource& Source, int32_t Width, int64_t Position)
{
    const TDecodingTrees trees = DecodingTrees();
    if (trees.White == nullptr)
        return Position;
    int32_t a0 = 0;
    bool black = false;
    bool lineStart = true;
    bool lastMakeUp = false;
    while ((a0 < Width || lastMakeUp) && Position < Source.End()) {
        const TFoundCode found = ReadCode(TreeOf(trees, black), Source, Position);
        if (found.Entry < 0) {
            ++Position;
            continue;
        }
        const TCode& code = CodesOf(black)[static_cast<size_t>(found.Entry)];
        if (code.Run == kRunEndOfLine) {
            if (!lineStart) {
                if (black)
                    PaintBlack(Row, Width, a0, Width);
                break;
            }
            Position += found.Length;
            continue;
        }
        Position += found.Length;
        if (code.Run == kRunPrefix)
            continue;
        lineStart = false;
        if (black)
            PaintBlack(Row, Width, a0, a0 + code.Run);
        a0 = std::min(a0 + code.Run, Width);
        lastMakeUp = IsMakeUp(found.Entry, code);
        if (!lastMakeUp)
            black = !black;
    }
    return Position;
}

// The sum of a run's codes in one colour for horizontal mode: -1 when an end of line or a skipped prefix stands
// among them, -2 when a pattern matches no code or the data ends.
constexpr int32_t kRunBroken = -1;
constexpr int32_t kRunUnreadable = -2;

int32_t ReadRunSum(const TTreeNode* Tree, bool Black, const TBitSource& Source, int32_t Limit, int64_t& Position)
{
    int32_t sum = 0;
    for (;;) {
        if (Position >= Source.End())
            return kRunUnreadable;
        const TFoundCode found = ReadCode(Tree, Source, Position);
        if (found.Entry < 0)
            return kRunUnreadable;
        Position += found.Length;
        const TCode& code = CodesOf(Black)[static_cast<size_t>(found.Entry)];
        if (code.Run < 0)
            return kRunBroken;
        sum = std::min(sum + code.Run, Limit);
        if (found.Entry < kFirstMakeUp)
            return sum;
    }
}

int32_t MatchMode(const TBitSource& Source, int64_t Position)
{
    const auto& modes = ModeCodes();
    for (int32_t m = 0; m < kModeCount; ++m)
        if (Source.Matches(Position, modes[static_cast<size_t>(m)]))
            return m;
    return mdZeros;
}

// The state of one two-dimensional row being decoded.
struct TRow2D
{
    uint8_t* Row;
    int32_t Width;
    TRowView Reference;
    int32_t A0 = -1;
    bool Black = false;
};

// Consumes the codes of uncompressed mode: a code of n bits (1 to 5) is n - 1 white pixels and a black one, the
// 6-bit code five white pixels, an exit code of n bits (7 to 11) n - 7 white pixels followed by a tag bit that
// gives the colour coding resumes with. Anything else leaves uncompressed mode without consuming it.
void DecodeUncompressed(TRow2D& R, const TBitSource& Source, int64_t& Position)
{
    R.A0 = std::max(R.A0, 0);
    while (Position < Source.End() && R.A0 < R.Width) {
        const int32_t zeros = Source.Zeros(Position, 12);
        if (zeros <= 4) {
            PaintBlack(R.Row, R.Width, R.A0 + zeros, R.A0 + zeros + 1);
            R.A0 += zeros + 1;
            Position += zeros + 1;
        } else if (zeros == 5) {
            R.A0 += 5;
            Position += 6;
        } else if (zeros <= 10) {
            R.A0 += zeros - 6;
            Position += zeros + 1;
            R.Black = Source.Bit(Position) != 0;
            ++Position;
            return;
        } else {
            return;
        }
    }
}

void DecodeVertical(TRow2D& R, int32_t Offset)
{
    int32_t b1 = 0;
    int32_t b2 = 0;
    R.Reference.ChangesAfter(R.A0, R.Black, b1, b2);
    // A code may point up to three pixels outside the row; the row's edges hold it.
    const int32_t a1 = std::clamp(b1 + Offset, 0, R.Width);
    if (R.Black)
        PaintBlack(R.Row, R.Width, R.A0, a1);
    R.A0 = a1;
    R.Black = !R.Black;
}

void DecodePass(TRow2D& R)
{
    int32_t b1 = 0;
    int32_t b2 = 0;
    R.Reference.ChangesAfter(R.A0, R.Black, b1, b2);
    if (R.Black)
        PaintBlack(R.Row, R.Width, R.A0, b2);
    R.A0 = b2;
}

// False when the runs cannot be read and the row must end.
bool DecodeHorizontal(TRow2D& R, const TDecodingTrees& Trees, const TBitSource& Source, int64_t& Position)
{
    const int32_t first = ReadRunSum(TreeOf(Trees, R.Black), R.Black, Source, R.Width, Position);
    if (first == kRunUnreadable)
        return false;
    const int32_t second = ReadRunSum(TreeOf(Trees, !R.Black), !R.Black, Source, R.Width, Position);
    if (second == kRunUnreadable)
        return false;
    if (first < 0 || second < 0)
        return true;
    const int32_t a0 = std::max(R.A0, 0);
    const int32_t a1 = std::min(a0 + first, R.Width);
    const int32_t a2 = std::min(a1 + second, R.Width);
    if (R.Black)
        PaintBlack(R.Row, R.Width, a0, a1);
    else
        PaintBlack(R.Row, R.Width, a1, a2);
    R.A0 = a2;
    return true;
}

} // namespace
} // namespace qm::ccitt_fax_decode

int64_t CCITTHuffmanGetLineAt(uint8_t* Row, const uint8_t* Data, int32_t DataSize, int32_t Width, int64_t StartBit,
                              int32_t FillOrder)
{
    if (Width <= 0)
        return StartBit;
    std::memset(Row, 0xFF, static_cast<size_t>(qm::ccitt::RowBytes(Width)));
    const qm::ccitt_fax_decode::TBitSource source(Data, DataSize, FillOrder);
    // A code cut by the end of the data reads zeros past it, but the position stays at the end.
    return std::min(qm::ccitt_fax_decode::DecodeOneDimensional(Row, source, Width, StartBit),
                    std::max(source.End(), StartBit));
}

int32_t CCITTHuffmanGetLine(uint8_t* Row, const uint8_t* Data, int32_t DataSize, int32_t Width, int32_t FillOrder)
{
    const int64_t end = CCITTHuffmanGetLineAt(Row, Data, DataSize, Width, 0, FillOrder);
    return static_cast<int32_t>(std::min<int64_t>((end + 7) / 8, std::max(DataSize, 0)));
}

int64_t CCITT3_2D_GetLine(uint8_t* Row, const uint8_t* Data, int32_t DataSize, int32_t Width, uint8_t* ReferenceRow,
                          int64_t StartBit, int32_t FillOrder, bool FillBits)
{
    if (Width <= 0)
        return StartBit;
    const size_t rowBytes = static_cast<size_t>(qm::ccitt::RowBytes(Width));
    std::memset(Row, 0xFF, rowBytes);
    const qm::ccitt::TDecodingTrees trees = qm::ccitt::DecodingTrees();
    if (trees.White == nullptr)
        return StartBit;
    const qm::ccitt_fax_decode::TBitSource source(Data, DataSize, FillOrder);
    qm::ccitt_fax_decode::TRow2D r{Row, Width, qm::ccitt::TRowView{ReferenceRow, Width, false}};
    int64_t position = StartBit;
    while (r.A0 < Width && position < source.End()) {
        const int64_t codeStart = position;
        int32_t mode = qm::ccitt_fax_decode::MatchMode(source, position);
        position += qm::ccitt::ModeCodes()[static_cast<size_t>(mode)].Length;
        if (mode == qm::ccitt::mdZeros && FillBits) {
            position +=
                source.Zeros(position, static_cast<int32_t>(std::min<int64_t>(source.End() - position, 1 << 30)));
            position = std::min(position + 1, source.End());
            mode = qm::ccitt::mdEndOfLine;
        }
        if (mode == qm::ccitt::mdPass) {
            qm::ccitt_fax_decode::DecodePass(r);
        } else if (mode == qm::ccitt::mdHorizontal) {
            if (!qm::ccitt_fax_decode::DecodeHorizontal(r, trees, source, position))
                break;
        } else if (mode >= qm::ccitt::mdVerticalL3 && mode <= qm::ccitt::mdVerticalR3) {
            qm::ccitt_fax_decode::DecodeVertical(r, mode - qm::ccitt::mdVertical0);
        } else if (mode == qm::ccitt::mdExtension2D || mode == qm::ccitt::mdExtension1D) {
            qm::ccitt_fax_decode::DecodeUncompressed(r, source, position);
        } else if (mode == qm::ccitt::mdEndOfLine) {
            if (codeStart != StartBit) {
                if (r.Black)
                    qm::ccitt::PaintBlack(Row, Width, r.A0, Width);
                position = codeStart;
                break;
            }
            const bool oneDimensional = source.Bit(position) != 0;
            ++position;
            if (oneDimensional) {
                position = qm::ccitt_fax_decode::DecodeOneDimensional(Row, source, Width, position);
                break;
            }
        }
    }
    std::memcpy(ReferenceRow, Row, rowBytes);
    return std::min(position, std::max(source.End(), StartBit));
}
