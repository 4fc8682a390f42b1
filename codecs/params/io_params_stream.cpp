// The parameters stream of the I/O parameters: writing version 40, reading every older version, and the file form.
#include "codecs/params/io_params_table.h"

#include "core/base/streams.h"
#include "platform/base/exceptions.h"
#include "platform/base/records.h"
#include "platform/base/replacing_file.h"
#include "platform/base/strings.h"

#include <algorithm>
#include <array>
#include <memory>

using qm::TParamField;

namespace {

// ReadItem raises this for an enumeration byte past the field's ordinals. Items read earlier in
// the same load keep their new values, as nothing is rolled back.
[[noreturn]] void ReadError()
{
    throw EReadError("Stream read error");
}

// Little-endian items straight to the stream, through the one record writer; the owned objects write their own
// forms in between, so what is gathered is handed on before each of them.
class TParamsWriter
{
public:
    // The stream is borrowed and there is no destructor that writes what is left, so whoever uses
    // the writer must end with Flushed().
    explicit TParamsWriter(TStream* Stream) : FStream(Stream) {}

    qm::RecordWriter& Record() { return FRecord; }
    // Puts the gathered bytes on the stream and returns it, positioned for an owned object to
    // write itself. Handing over the stream without this would place the object's bytes before
    // fields that precede it in the table.
    TStream* Flushed()
    {
        if (FRecord.Size() > 0)
            FStream->WriteBuffer(FRecord.Bytes().data(), static_cast<int32_t>(FRecord.Size()));
        // Starts an empty record in the same member: the next flush does not repeat these bytes,
        // and a reference taken from Record() still refers to the live record.
        FRecord = qm::RecordWriter();
        return FStream;
    }

private:
    TStream* FStream;
    qm::RecordWriter FRecord;
};

// Little-endian items from the stream. Every count and length is checked against the bytes left before
// anything of that size is allocated, and a stream that ends early raises the stream's read error.
class TParamsReader
{
public:
    explicit TParamsReader(TStream* Stream) : FStream(Stream) {}

    // For objects that load themselves. Nothing is read ahead, so the position is just after the
    // last item taken.
    TStream* Stream() const { return FStream; }
    int32_t I32() { return Take<4>().ReadI32(); }
    uint8_t U8() { return Take<1>().ReadU8(); }
    double F64() { return Take<8>().ReadDouble(); }
    // Three bytes, blue first, as WriteRGB puts them. Separate statements keep the reads in that
    // order.
    TRGB RGB()
    {
        qm::RecordReader r = Take<3>();
        TRGB c{};
        c.b = r.ReadU8();
        c.g = r.ReadU8();
        c.r = r.ReadU8();
        return c;
    }
    // An int32 count of Size-byte elements that the rest of the stream must be able to hold.
    int32_t Count(int64_t Size)
    {
        const int32_t n = I32();
        // The product is formed in 64 bits: a count of 2,000,000,000 four-byte items gives
        // 8,000,000,000, which an int32 could not hold. A negative count is checked as 0 but
        // returned as it is, so callers must cope with it.
        qm::CheckStoredLength(FStream, std::max<int64_t>(n, 0) * Size);
        return n;
    }
    std::string Text()
    {
        const int32_t n = I32();
        qm::CheckStoredLength(FStream, n);
        std::string s(static_cast<size_t>(n), '\0');
        FStream->ReadBuffer(s.data(), n);
        return s;
    }

private:
    template <size_t N>
    qm::RecordReader Take()
    {
        // Each call overwrites FBytes, so the reader returned must be used up before the next
        // Take. N may be at most 8, the size of the buffer.
        FStream->ReadBuffer(FBytes.data(), static_cast<int32_t>(N));
        return qm::RecordReader(FBytes.data(), N);
    }

    TStream* FStream;
    std::array<uint8_t, 8> FBytes{};
};

void WriteRGB(qm::RecordWriter& W, const TRGB& C)
{
    W.WriteU8(C.b);
    W.WriteU8(C.g);
    W.WriteU8(C.r);
}

void WriteStringList(qm::RecordWriter& W, const TStringList& List)
{
    W.WriteI32(List.GetCount());
    for (int32_t i = 0; i < List.GetCount(); ++i)
        W.WriteString(List.GetStrings(i));
}

// The mirror of ReadItem: for each kind both must handle the same bytes in the same order, since
// the stream holds no tags or lengths by which a reader could find its place again.
void WriteItem(const TParamField& F, TIOParamsVals& P, TParamsWriter& Out)
{
    qm::RecordWriter& w = Out.Record();
    switch (F.Kind) {
    case qm::pkInt32:
        w.WriteI32(F.Value<int32_t>(P));
        break;
    case qm::pkByteInt32:
        // Only the low byte is kept, so 300 would be stored as 44. The table uses this kind for
        // FileType in versions 0 and 1.
        w.WriteU8(static_cast<uint8_t>(F.Value<int32_t>(P)));
        break;
    case qm::pkOrdinal:
        w.WriteU8(F.Value<uint8_t>(P));
        break;
    case qm::pkBool:
        w.WriteBool(F.Value<bool>(P));
        break;
    case qm::pkRGB:
        WriteRGB(w, F.Value<TRGB>(P));
        break;
    case qm::pkDouble:
    case qm::pkDate:
        w.WriteDouble(F.Value<double>(P));
        break;
    case qm::pkText8:
        w.WriteString(F.Value<std::string>(P));
        break;
    case qm::pkSharedText8:
        w.WriteString(F.Value<qm::TSharedText>(P).Get());
        break;
    case qm::pkFileName:
        // The name is UTF-8 in memory and 8-bit text in the stream; a character Windows-1252 lacks
        // cannot come back on loading.
        w.WriteString(Utf8ToWin1252(F.Value<std::string>(P)));
        break;
    case qm::pkColorMap: {
        const auto& map = F.Value<std::vector<TRGB>>(P);
        w.WriteI32(static_cast<int32_t>(map.size()));
        for (const TRGB& c : map)
            WriteRGB(w, c);
        break;
    }
    case qm::pkStringList:
        WriteStringList(w, F.Value<TStringList>(P));
        break;
    case qm::pkMarkers:
        F.Value<TCVMarkerList>(P).SaveToStream(Out.Flushed());
        break;
    case qm::pkIPTC:
        F.Value<TCVIPTCInfoList>(P).SaveToStream(Out.Flushed());
        break;
    case qm::pkDICOM:
        F.Value<TCVDICOMTags>(P).SaveToStream(Out.Flushed());
        break;
    case qm::pkProfile: {
        // The built-in sRGB output profile keeps no bytes of its own; it is stored as an equal profile.
        const std::vector<uint8_t> bytes = F.Value<TCVICC>(P).GetStorableBytes();
        w.WriteI32(static_cast<int32_t>(bytes.size()));
        w.WriteBytes(bytes.data(), bytes.size());
        break;
    }
    case qm::pkAnnot:
        F.Ref(P);
        break; // made, but it writes no bytes
    case qm::pkIcoSizes:
        // No count is written, so IOMaxICOImages is part of the format: changing it would shift
        // every item after this one.
        for (const TSize& s : F.Value<std::array<TSize, IOMaxICOImages>>(P)) {
            w.WriteI32(s.cx);
            w.WriteI32(s.cy);
        }
        break;
    case qm::pkIcoBitCount:
        for (int32_t bits : F.Value<std::array<int32_t, IOMaxICOImages>>(P))
            w.WriteI32(bits);
        break;
    case qm::pkIconPair:
    case qm::pkCursorPair:
        // These rows have a null Ref, so no field may be reached through F here; two zeros only
        // hold the place.
        w.WriteI32(0);
        w.WriteI32(0);
        break;
    case qm::pkUtf8:
    case qm::pkWideText:
        break; // never stored
    }
}

void ReadStringList(TParamsReader& In, TStringList& List)
{
    // Each string takes at least its four length bytes.
    const int32_t count = In.Count(4);
    // Gathered aside first, so a read that fails halfway leaves List as it was.
    std::vector<std::string> strings;
    for (int32_t i = 0; i < count; ++i)
        strings.push_back(In.Text());
    List.Clear();
    for (const std::string& s : strings)
        List.Add(s);
}

void ReadColorMap(TParamsReader& In, std::vector<TRGB>& Map)
{
    Map.clear();
    const int32_t count = In.Count(3);
    std::vector<TRGB> read;
    // A negative count gets this far; unclamped, it would become a huge size_t. The loop below
    // then runs zero times and the map ends empty.
    read.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        read.push_back(In.RGB());
    Map = std::move(read);
}

void ReadProfile(TParamsReader& In, TCVICC& Profile)
{
    const int32_t n = In.I32();
    qm::CheckStoredLength(In.Stream(), n);
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    In.Stream()->ReadBuffer(bytes.data(), n);
    Profile.LoadFromBuffer(bytes.data(), n);
}

void ReadItem(const TParamField& F, TIOParamsVals& P, TParamsReader& In)
{
    switch (F.Kind) {
    case qm::pkInt32:
        F.Value<int32_t>(P) = In.I32();
        break;
    case qm::pkByteInt32:
        F.Value<int32_t>(P) = In.U8();
        break;
    case qm::pkOrdinal: {
        const uint8_t v = In.U8();
        // Ordinals is the last value plus one, so the last value passes and the next is refused
        // before the field changes.
        if (v >= F.Ordinals)
            ReadError();
        F.Value<uint8_t>(P) = v;
        break;
    }
    case qm::pkBool:
        F.Value<bool>(P) = In.U8() != 0;
        break;
    case qm::pkRGB:
        F.Value<TRGB>(P) = In.RGB();
        break;
    case qm::pkDouble:
    case qm::pkDate:
        F.Value<double>(P) = In.F64();
        break;
    case qm::pkText8:
        F.Value<std::string>(P) = In.Text();
        break;
    case qm::pkSharedText8:
        F.Value<qm::TSharedText>(P) = In.Text();
        break;
    case qm::pkFileName:
        F.Value<std::string>(P) = Win1252ToUtf8(In.Text());
        break;
    case qm::pkColorMap:
        ReadColorMap(In, F.Value<std::vector<TRGB>>(P));
        break;
    case qm::pkStringList:
        ReadStringList(In, F.Value<TStringList>(P));
        break;
    case qm::pkMarkers:
        // The object must consume exactly what its SaveToStream wrote, or all later items are read
        // from the wrong place.
        F.Value<TCVMarkerList>(P).LoadFromStream(In.Stream());
        break;
    case qm::pkIPTC:
        F.Value<TCVIPTCInfoList>(P).LoadFromStream(In.Stream());
        break;
    case qm::pkDICOM:
        F.Value<TCVDICOMTags>(P).LoadFromStream(In.Stream());
        break;
    case qm::pkProfile:
        ReadProfile(In, F.Value<TCVICC>(P));
        break;
    case qm::pkAnnot:
        // The stream has no bytes for annotations; clearing them keeps those of the previous
        // parameters from surviving a load.
        F.Value<TCVImagingAnnot>(P).Clear();
        break;
    case qm::pkIcoSizes:
        for (TSize& s : F.Value<std::array<TSize, IOMaxICOImages>>(P)) {
            s.cx = In.I32();
            s.cy = In.I32();
        }
        break;
    case qm::pkIcoBitCount:
        for (int32_t& bits : F.Value<std::array<int32_t, IOMaxICOImages>>(P))
            bits = In.I32();
        break;
    case qm::pkIconPair:
        In.I32();
        In.I32();
        // Version 0 has no ICO_ImageIndex item, which starts at version 1, so the index is reset
        // here and the two stored numbers are dropped.
        P.ICO_ImageIndex = 0;
        break;
    case qm::pkCursorPair:
        In.I32();
        In.I32();
        P.CUR_ImageIndex = 0;
        P.CUR_XHotSpot = 0;
        P.CUR_YHotSpot = 0;
        break;
    case qm::pkUtf8:
    case qm::pkWideText:
        break; // never stored
    }
}

} // namespace

void qm::SaveIOParamsStream(TIOParamsVals& Params, TStream* Stream, int32_t Version)
{
    TParamsWriter out(Stream);
    // The version goes first because LoadFromStream needs it to decide which rows follow.
    out.Record().WriteI32(Version);
    for (const TParamField& f : IOParamsFields())
        if (f.StoredIn(Version))
            WriteItem(f, Params, out);
    // IPTC_Info is the last row that flushes by itself; everything gathered after it, from
    // PXM_Comments on, reaches the stream only through this call.
    out.Flushed();
}

void TIOParamsVals::SaveToStream(TStream* Stream)
{
    qm::SaveIOParamsStream(*this, Stream, qm::kParamsStreamVersion);
}

// Fields the stream's version does not hold keep their present values: loading version 17 sets
// InputICC but leaves DefaultICC, stored from 33, alone.
void TIOParamsVals::LoadFromStream(TStream* Stream)
{
    TParamsReader in(Stream);
    // A newer stream is read as far as this version knows it.
    const int32_t version = std::min(in.I32(), qm::kParamsStreamVersion);
    for (const TParamField& f : qm::IOParamsFields())
        if (f.StoredIn(version))
            ReadItem(f, *this, in);
}

void TIOParamsVals::SaveToFile(const std::string& FileName)
{
    qm::WriteFileReplacing(FileName, [this](TStream* file) {
        SaveToStream(file);
        return true;
    });
}

void TIOParamsVals::LoadFromFile(const std::string& FileName)
{
    // Other programs may read the file meanwhile but not write to it, so its contents cannot
    // change halfway through a load.
    TCVWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}
