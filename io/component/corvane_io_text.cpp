// TCorvaneIO's text output of pictures: the bytes of a saved picture as source text, hexadecimal or Base64
// lines, or the picture itself drawn in characters.
#include "io/component/corvane_io.h"

#include "codecs/pdf/text_encoders.h"
#include "core/base/base64.h"
#include "core/base/library_grey.h"
#include "platform/base/strings.h"
#include "platform/base/temp_file.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Entries are gathered on a line until it is longer than this.
constexpr size_t kEntriesLineLimit = 70;
// Base64 lines of 76 characters, as mail and most readers expect.
constexpr int32_t kBase64LineLength = 76;
// From dark to light.
constexpr std::string_view kRamp = "W@#*+:., ";

void AppendLine(std::string& Text, std::string_view Line)
{
    Text += Line;
    Text += "\r\n";
}

// Every byte as Prefix, two hexadecimal digits and a comma, gathered into lines that start with Indent; the last
// byte ends with LastEnd instead of the comma.
void AppendEntries(std::string& Text, std::span<const uint8_t> Bytes, std::string_view Prefix, std::string_view Indent,
                   std::string_view LastEnd)
{
    std::string line;
    for (size_t i = 0; i + 1 < Bytes.size(); ++i) {
        line.append(Prefix).append(IntToHex(Bytes[i], 2)).append(",");
        if (line.size() > kEntriesLineLimit) {
            AppendLine(Text, std::string(Indent) + line);
            line.clear();
        }
    }
    AppendLine(Text,
               std::string(Indent) + line + std::string(Prefix) + IntToHex(Bytes.back(), 2) + std::string(LastEnd));
}

// The name of the array: the file name as given, path included, its first "." made an underscore.
std::string ArrayIdentifier(std::string FileName)
{
    if (const size_t dot = FileName.find('.'); dot != std::string::npos)
        FileName[dot] = '_';
    return FileName;
}

std::string ConstantArrayText(const std::string& FileName, std::span<const uint8_t> Bytes)
{
    const std::string identifier = ArrayIdentifier(FileName);
    const std::string size = identifier + "_Size";
    std::string text;
    AppendLine(text, "const");
    AppendLine(text, "  " + size + " = " + std::to_string(Bytes.size()) + ";");
    AppendLine(text, "  " + identifier + " : array [0.." + size + "-1] of byte = (");
    AppendEntries(text, Bytes, "$", "    ", ");");
    return text;
}

std::string HexText(std::span<const uint8_t> Bytes)
{
    std::string text;
    AppendLine(text, "\\\\ Size=" + std::to_string(Bytes.size()));
    AppendEntries(text, Bytes, "0x", "", "");
    return text;
}

// The ramp's character for each grey level: a ninth of the range each; white (and a grey past it, under weights a
// program raised) takes the last character.
constexpr std::array<char, 256> kRampOfLevel = [] {
    std::array<char, 256> table{};
    for (size_t level = 0; level < table.size(); ++level)
        table[level] = kRamp[std::min(level * 9 / 255, kRamp.size() - 1)];
    return table;
}();

// One character a pixel by its library grey, a line a row from the top.
std::string AsciiArtText(TCVBitmap& Picture)
{
    std::string text;
    const int32_t width = Picture.GetWidth();
    const qm::TGreyWeights weights;
    std::vector<uint8_t> levels(static_cast<size_t>(width));
    std::string line(static_cast<size_t>(width), ' ');
    for (int32_t y = 0; y < Picture.GetHeight(); ++y) {
        weights.LevelGreys(reinterpret_cast<const TRGB*>(Picture.GetScanLine(y)), levels.data(), width);
        for (size_t x = 0; x < levels.size(); ++x)
            line[x] = kRampOfLevel[levels[x]];
        AppendLine(text, line);
    }
    return text;
}

std::span<const uint8_t> StreamBytes(TMemoryStream& Stream)
{
    return {Stream.GetMemory(), static_cast<size_t>(Stream.GetSize())};
}

void WriteText(TStream& File, const std::string& Text)
{
    // In pieces: a stream takes at most 2 GiB a call.
    qm::WriteAllBytes(&File, Text.data(), static_cast<int64_t>(Text.size()));
}

} // namespace

// The text file itself: false when nothing was put in the file's place (Aborting then tells whether that failed).
bool TCorvaneIO::WriteTextFile(const std::string& FileName, TIOFileTypeCode ImageFormat, TCVTextFormat TextFormat,
                               bool& Finished)
{
    // Created first, so that a name that cannot be written raises before the picture is saved; the text takes the
    // place of an existing file only once it is complete.
    qm::TReplacingFileStream file(FileName);
    if (TextFormat == cvtfASCIIArt) {
        if (!MakeConsistentBitmap({cv24RGB})) {
            // Only colour pictures are drawn; the file is left empty.
            file.Commit();
            return false;
        }
        WriteText(file, AsciiArtText(*FPictures.Picture()));
    } else {
        TMemoryStream saved;
        {
            // The text needs the bytes now, whatever AsyncMode says.
            const qm::TSynchronousScope synchronous(*this);
            SaveToStream(&saved, ImageFormat);
            Finished = true;
        }
        if (FAborting || saved.GetSize() == 0) {
            // A failed save is no picture: no text, and an existing file keeps its bytes.
            FAborting = true;
            return false;
        }
        if (TextFormat == cvtfBase64) {
            saved.SetPosition(0);
            CVencode64(saved, file, kBase64LineLength);
        } else {
            const std::span<const uint8_t> bytes = StreamBytes(saved);
            WriteText(file, TextFormat == cvtfPascal ? ConstantArrayText(FileName, bytes) : HexText(bytes));
        }
    }
    if (!file.Commit()) {
        FAborting = true;
        return false;
    }
    return true;
}

void TCorvaneIO::SaveToText(const std::string& FileName, TIOFileTypeCode ImageFormat, TCVTextFormat TextFormat)
{
    // A layout that is none of the four is refused before any file is made, not written as another one.
    if (TextFormat > cvtfASCIIArt) {
        FAborting = true;
        return;
    }
    // A file that cannot be created or replaced, and a write that fails, set Aborting and raise, the finish step
    // run once (by the picture's save, or here when it did not run).
    bool finished = false;
    try {
        if (!WriteTextFile(FileName, ImageFormat, TextFormat, finished))
            return;
    } catch (...) {
        FAborting = true;
        if (!finished)
            DoFinishWork();
        throw;
    }
    FParams->FileName = FileName;
}
