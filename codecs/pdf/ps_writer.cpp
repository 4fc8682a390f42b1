// The PostScript writer: header with a page count rewritten in place, one page per picture, trailer.
#include "codecs/pdf/ps_writer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "codecs/common/picture_in_format.h"
#include "codecs/params/io_params.h"
#include "codecs/pdf/page_pictures.h"
#include "codecs/pdf/text_encoders.h"
#include "core/base/numeric.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/datetime.h"
#include "platform/base/streams.h"
#include "platform/base/strings.h"

namespace qm::ps_writer {

using namespace qm::pdf;

namespace {

constexpr char kPagesLine[] = "%%Pages: ";
constexpr size_t kPagesField = 6;

std::string PagesLine(int64_t Count)
{
    std::string text = std::to_string(Count);
    if (text.size() < kPagesField)
        text.append(kPagesField - text.size(), ' ');
    return kPagesLine + text;
}

// The count the header holds: the five characters after "%%Pages: ", 1 when they are not a number.
int64_t ReadPageCount(TStream* Stream, int64_t Line)
{
    char head[15] = {};
    Stream->SetPosition(Line);
    const int32_t got = Stream->Read(head, sizeof head);
    const std::string field = Trim(std::string_view(head + 9, static_cast<size_t>(std::clamp(got - 9, 0, 5))));
    int64_t count = 0;
    if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 1;
    for (const char c : field)
        count = count * 10 + (c - '0');
    return count;
}

enum class TPageCoding : uint8_t
{
    OneBitRunLength,
    Group4,
    Group3TwoD,
    Jpeg,
    ColourRunLength,
};

TPageCoding CodingOf(bool OneBit, TIOPSCompression Compression)
{
    if (OneBit)
        return Compression == ioPS_G4FAX     ? TPageCoding::Group4
               : Compression == ioPS_G3FAX2D ? TPageCoding::Group3TwoD
                                             : TPageCoding::OneBitRunLength; // JPEG has no one-bit form
    return Compression == ioPS_JPEG ? TPageCoding::Jpeg : TPageCoding::ColourRunLength;
}

void ReportRow(TProgressRec& Progress, int32_t Row)
{
    if (Progress.OnProgress)
        Progress.OnProgress(Progress.Sender, qm::ProgressPercent(Row, Progress.PercentFactor));
}

// Appends the base-85 text of a whole block of coded data.
void AppendText(qm::TByteBuffer& Text, const std::vector<uint8_t>& Coded, int64_t& Characters)
{
    qm::AppendASCII85(Text, Coded.data(), static_cast<int64_t>(Coded.size()), Characters);
}

void AppendText(qm::TByteBuffer& Text, const qm::TByteBuffer& Coded, int64_t& Characters)
{
    qm::AppendASCII85(Text, Coded.Data(), static_cast<int64_t>(Coded.Size()), Characters);
}

// Each row gives three texts, red, green and blue, one for each of the three data procedures. The text's room
// is the bound of every row's texts, asked for at once: only the pages written cost anything.
void AppendColourRows(qm::TByteBuffer& Text, TCVBitmap& Picture, TProgressRec& Progress, int64_t& Characters)
{
    const int32_t width = Picture.GetWidth();
    const int32_t height = Picture.GetHeight();
    const int64_t channelText = qm::ASCII85EncodedBound(2 * int64_t{width} + 1);
    Text.Room(static_cast<size_t>(channelText * 3 * height));
    std::vector<uint8_t> channel(static_cast<size_t>(width));
    qm::TByteBuffer coded(static_cast<size_t>(2 * width + 1));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = Picture.GetScanLine(y);
        for (const int32_t c : {2, 1, 0}) {
            for (int32_t x = 0; x < width; ++x)
                channel[static_cast<size_t>(x)] = row[x * 3 + c];
            coded.Clear();
            qm::AppendRunLength(coded, channel.data(), width);
            AppendText(Text, coded, Characters);
        }
        ReportRow(Progress, y);
    }
}

// The page's base-85 picture data; Characters counts its base-85 characters. JpegComponentCount is set for a
// JPEG page.
qm::TByteBuffer PictureData(TPageCoding Coding, TCVBitmap& Picture, TIOParamsVals& Params, TProgressRec& Progress,
                            int64_t& Characters, int32_t& JpegComponentCount)
{
    const int32_t height = Picture.GetHeight();
    Progress.PercentFactor = height > 0 ? 100.0 / height : 0.0;
    std::atomic<bool> ownAbort{false};
    qm::TByteBuffer text;
    switch (Coding) {
    case TPageCoding::OneBitRunLength: {
        const std::vector<uint8_t> rows = StoredRows(Picture, true, [&](int32_t Row) { ReportRow(Progress, Row); });
        qm::TByteBuffer coded;
        qm::AppendRunLength(coded, rows.data(), static_cast<int64_t>(rows.size()));
        AppendText(text, coded, Characters);
        break;
    }
    case TPageCoding::Group4:
    case TPageCoding::Group3TwoD:
        AppendText(text, FaxCodedRows(Picture, Coding == TPageCoding::Group4, CoderAbortFlag(Progress, ownAbort)),
                   Characters);
        break;
    case TPageCoding::Jpeg: {
        const std::vector<uint8_t> file = JpegFile(Picture, Params, Progress);
        JpegComponentCount = JpegComponents(file);
        AppendText(text, file, Characters);
        break;
    }
    case TPageCoding::ColourRunLength:
        AppendColourRows(text, Picture, Progress, Characters);
        break;
    }
    return text;
}

// The lines from the data source to the imaging operator.
std::vector<std::string> OperatorLines(TPageCoding Coding, int32_t Width, int32_t Height, int64_t Characters,
                                       int32_t JpegComponentCount)
{
    const std::string beginData = "%%BeginData:      " + std::to_string(Characters) + " ASCII Bytes";
    const std::string w = std::to_string(Width);
    switch (Coding) {
    case TPageCoding::Jpeg: {
        if (JpegComponentCount == 4) {
            // The JPEG writer stores CMYK inverted (255 is no ink), which colorimage cannot turn back: an image
            // dictionary with a decode array takes the operands above and draws it.
            return {"/DeviceCMYK setcolorspace",
                    "/cmykimage 8 dict def cmykimage begin /ImageMatrix exch def /BitsPerComponent exch def "
                    "/Height exch def /Width exch def /ImageType 1 def /Decode [1 0 1 0 1 0 1 0] def end",
                    "cmykimage /DataSource currentfile /ASCII85Decode filter << >> /DCTDecode filter put", beginData,
                    "cmykimage image"};
        }
        const int32_t components = JpegComponentCount == 1 ? 1 : 3;
        return {"currentfile /ASCII85Decode filter << >> /DCTDecode filter", "false " + std::to_string(components),
                beginData, "colorimage"};
    }
    case TPageCoding::ColourRunLength: {
        std::vector<std::string> lines;
        for (const char* c : {"r", "g", "b"})
            lines.push_back(std::string("/") + c + "str " + w + " string def");
        for (const char* c : {"r", "g", "b"})
            lines.push_back(std::string("{currentfile /ASCII85Decode filter /RunLengthDecode filter ") + c +
                            "str readstring pop}");
        lines.insert(lines.end(), {"true 3", beginData, "colorimage"});
        return lines;
    }
    case TPageCoding::OneBitRunLength:
        return {"currentfile /ASCII85Decode filter /RunLengthDecode filter", beginData, "image"};
    case TPageCoding::Group4:
    case TPageCoding::Group3TwoD:
    default: {
        const std::string k = Coding == TPageCoding::Group4 ? "-1" : "1";
        return {"currentfile /ASCII85Decode filter << /K " + k + " /BlackIs1 true /Columns " + w + " /Rows " +
                    std::to_string(Height) +
                    " /EndOfLine false /Uncompressed true /EncodedByteAlign false /EndOfBlock false >> "
                    "/CCITTFaxDecode filter",
                beginData, "image"};
    }
    }
}

void WritePage(TStream* Stream, int64_t Number, TCVBitmap& Picture, TIOParamsVals& Params, TProgressRec& Progress)
{
    const bool oneBit = Picture.GetPixelFormat() == cv1g;
    const int32_t width = Picture.GetWidth();
    const int32_t height = Picture.GetHeight();
    Params.BitsPerSample = oneBit ? 1 : 8;
    Params.SamplesPerPixel = oneBit ? 1 : 3;
    const TPageCoding coding = CodingOf(oneBit, Params.PS_Compression);
    int64_t characters = 0;
    int32_t components = 0;
    const qm::TByteBuffer data = PictureData(coding, Picture, Params, Progress, characters, components);

    int32_t dw = 0, dh = 0;
    CVFitResample(width, height, Params.PS_PaperWidth, Params.PS_PaperHeight, dw, dh);
    const std::string n = std::to_string(Number);
    CVWriteStrLn(Stream, "%%Page: " + n + " " + n);
    CVWriteStrLn(Stream, "0 " + std::to_string(Params.PS_PaperHeight) + " translate");
    CVWriteStrLn(Stream, std::to_string(dw) + " -" + std::to_string(dh) + " scale");
    CVWriteStrLn(Stream, std::to_string(width) + " " + std::to_string(height) + " " + (oneBit ? "1" : "8"));
    CVWriteStrLn(Stream, "[ " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 ]");
    for (const std::string& line : OperatorLines(coding, width, height, characters, components))
        CVWriteStrLn(Stream, line);
    qm::WriteAllBytes(Stream, data.Data(), static_cast<int64_t>(data.Size()));
    CVWriteStrLn(Stream, "%%EndData");
    CVWriteStrLn(Stream, "showpage");
}

// A comment's value as one line of 7-bit text. A control character would end the comment and let the rest of
// the value run as PostScript: each becomes a space. A value with bytes above 127 is written as a PostScript
// string, those bytes (and the string's own delimiters) escaped, so that the document stays 7-bit clean.
std::string CommentValue(const std::string& Value)
{
    const auto control = [](unsigned char c) { return c < 32 || c == 127; };
    const bool eightBit = std::any_of(Value.begin(), Value.end(), [](unsigned char c) { return c > 127; });
    std::string text = eightBit ? "(" : "";
    for (const unsigned char c : Value) {
        if (control(c)) {
            text += ' ';
        } else if (!eightBit) {
            text += static_cast<char>(c);
        } else if (c > 127) {
            const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                  static_cast<char>('0' + (c & 7))};
            text.append(octal, sizeof octal);
        } else {
            if (c == '(' || c == ')' || c == '\\')
                text += '\\';
            text += static_cast<char>(c);
        }
    }
    return eightBit ? text + ")" : text;
}

// The header, up to the end of the prolog: the version line, the comments with Pages and the bounding-box lines
// as given, and the prolog. Returns where the "%%Pages:" line starts.
int64_t WriteHeader(TStream* Stream, const TIOParamsVals& Params, const std::string& Version, const std::string& Pages,
                    const std::vector<std::string>& Box)
{
    CVWriteStrLn(Stream, Version);
    CVWriteStrLn(Stream, "%%Creator: Corvane by Quenlor");
    CVWriteStrLn(Stream, "%%Title: " + CommentValue(Params.PS_Title));
    CVWriteStrLn(Stream, "%%CreationDate: " + FormatDateTime("ddd mmm dd hh:nn:ss yyyy", Now()));
    CVWriteStrLn(Stream, "%%DocumentData: Clean7Bit");
    CVWriteStrLn(Stream, "%%LanguageLevel: 2");
    const int64_t pagesLine = Stream->GetPosition();
    CVWriteStrLn(Stream, Pages);
    for (const std::string& line : Box)
        CVWriteStrLn(Stream, line);
    for (const char* line : {"%%EndComments", "%%BeginProlog", "10 dict begin", "%%EndProlog"})
        CVWriteStrLn(Stream, line);
    return pagesLine;
}

void WriteTrailer(TStream* Stream)
{
    for (const char* line : {"%%Trailer", "end", "%%EOF"})
        CVWriteStrLn(Stream, line);
}

bool CheckPage(TCVBitmap& Bitmap, const TIOParamsVals& Params, TProgressRec& Progress)
{
    return qm::pdf::CheckPage(Bitmap, Params.PS_PaperWidth, Params.PS_PaperHeight, Progress);
}

} // namespace
} // namespace qm::ps_writer

TCVPSHandle CVPostScriptCreate(TStream* Stream, TIOParamsVals& Params)
{
    auto handle = std::make_unique<TCVPSContext>();
    // The box holds the whole paper: its corner is the far edge, not the last point before it.
    const std::string box =
        "%%BoundingBox: 0 0 " + std::to_string(Params.PS_PaperWidth) + " " + std::to_string(Params.PS_PaperHeight);
    handle->PagesLine =
        qm::ps_writer::WriteHeader(Stream, Params, "%!PS-Adobe-3.0", qm::ps_writer::PagesLine(0), {box});
    handle->Next = Stream->GetPosition();
    return handle;
}

void CVPostScriptSave(TCVPSContext* Handle, TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params,
                      TProgressRec& Progress)
{
    if (!qm::ps_writer::CheckPage(Bitmap, Params, Progress))
        return;
    const bool oneBit = Bitmap.GetPixelFormat() == cv1g;
    const qm::TPictureInFormat source(Bitmap, oneBit ? cv1g : cv24RGB);
    if (source.Get() == nullptr)
        return;
    const int64_t number = qm::ps_writer::ReadPageCount(Stream, Handle->PagesLine) + 1;
    const std::string line =
        qm::ps_writer::PagesLine(number); // the same length whatever the count: nothing after it moves
    Stream->SetPosition(Handle->PagesLine);
    qm::WriteAllBytes(Stream, line.data(), static_cast<int64_t>(line.size()));
    Stream->SetPosition(Handle->Next);
    qm::ps_writer::WritePage(Stream, number, *source.Get(), Params, Progress);
    Handle->Next = Stream->GetPosition();
}

void CVPostScriptClose(TCVPSHandle& Handle, TStream* Stream)
{
    if (!Handle)
        return;
    Stream->SetPosition(Handle->Next);
    qm::ps_writer::WriteTrailer(Stream);
    Handle.reset();
}

void CVPostScriptSaveOneStep(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    if (!qm::ps_writer::CheckPage(Bitmap, Params, Progress))
        return;
    TCVPSHandle handle = CVPostScriptCreate(Stream, Params);
    CVPostScriptSave(handle.get(), Stream, Bitmap, Params, Progress);
    CVPostScriptClose(handle, Stream);
}

void CVEncapsulatedPostScriptSave(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    if (!qm::ps_writer::CheckPage(Bitmap, Params, Progress))
        return;
    const bool oneBit = Bitmap.GetPixelFormat() == cv1g;
    const qm::TPictureInFormat source(Bitmap, oneBit ? cv1g : cv24RGB);
    if (source.Get() == nullptr) {
        qm::SetAborted(Progress);
        return;
    }
    // The page places the picture fitted to the paper at its top left corner; the box is that place.
    int32_t dw = 0, dh = 0;
    CVFitResample(Bitmap.GetWidth(), Bitmap.GetHeight(), Params.PS_PaperWidth, Params.PS_PaperHeight, dw, dh);
    const std::string box = "0 " + std::to_string(int64_t{Params.PS_PaperHeight} - dh) + " " + std::to_string(dw) +
                            " " + std::to_string(Params.PS_PaperHeight);
    qm::ps_writer::WriteHeader(Stream, Params, "%!PS-Adobe-3.0 EPSF-3.0", "%%Pages: 1",
                               {"%%BoundingBox: " + box, "%%HiResBoundingBox: " + box});
    qm::ps_writer::WritePage(Stream, 1, *source.Get(), Params, Progress);
    qm::ps_writer::WriteTrailer(Stream);
}
