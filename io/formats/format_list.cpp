// The one list of file formats, in registry order, and the two orders the component keeps over it: which
// signatures and content tests detection runs first, and in which order SaveToFile compares save extensions.
#include "io/formats/format_list.h"

#include <algorithm>
#include <array>

namespace qm {

namespace {

// Every format once: the 24 registry entries in registry order, then the two codes without an entry.
constinit const std::array<const TCVFormatDescriptor*, 26> kFormats = {
    &kTIFFFormat, &kGIFFormat,   &kJPEGFormat, &kPCXFormat, &kBMPFormat,    &kICOFormat, &kCURFormat,
    &kPNGFormat,  &kDICOMFormat, &kWMFFormat,  &kEMFFormat, &kTGAFormat,    &kPXMFormat, &kWBMPFormat,
    &kJP2Format,  &kJ2KFormat,   &kPSFormat,   &kPDFFormat, &kDCXFormat,    &kRAWFormat, &kPSDFormat,
    &kCVVFormat,  &kLYRFormat,   &kALLFormat,  &kAVIFormat, &kBMPRAWFormat,
};

// The first bytes decide before any content test; then the content tests, the plug-ins' tests, and camera RAW
// last (its test accepts much of what the others would).
constexpr TCVDetectionStep Header(TIOFileTypeCode code)
{
    return {TCVDetectBy::StreamHeader, code};
}
constexpr TCVDetectionStep Signature(TIOFileTypeCode code, uint8_t index)
{
    return {TCVDetectBy::Signature, code, index};
}
constexpr TCVDetectionStep Content(TIOFileTypeCode code)
{
    return {TCVDetectBy::Content, code};
}

constexpr std::array<TCVDetectionStep, 27> kDetectionOrder = {{
    Header(ioJPEG),         Signature(ioGIF, 0), Header(ioPCX),   Signature(ioPCX, 0), Signature(ioBMP, 0),
    Signature(ioPCX, 1),    Header(ioTIFF),      Content(ioTIFF), Content(ioPNG),      Content(ioDICOM),
    Content(ioICO),         Content(ioCUR),      Content(ioTGA),  Content(ioPXM),      Content(ioJPEG),
    Content(ioJP2),         Content(ioJ2K),      Content(ioAVI),  Content(ioDCX),      Content(ioWMF),
    Content(ioEMF),         Content(ioPSD),      Content(ioCVV),  Content(ioLYR),      Content(ioALL),
    {TCVDetectBy::Plugins}, Content(ioRAW),
}};

// The formats whose save extensions SaveToFile compares, in the order it compares them.
constexpr std::array<TIOFileTypeCode, 16> kSaveExtensionOrder = {
    ioJPEG, ioJP2, ioJ2K, ioPCX, ioDCX, ioGIF, ioTIFF, ioPNG, ioBMP, ioTGA, ioPXM, ioICO, ioWBMP, ioPS, ioPDF, ioPSD,
};

// True when the ";"-separated List holds Extension (with its dot), compared as it is.
bool ListsExtension(std::string_view List, std::string_view Extension)
{
    if (!Extension.starts_with('.'))
        return false;
    Extension.remove_prefix(1);
    for (int32_t i = 0;; ++i) {
        const std::string token = ExtensionToken(List, i);
        if (token.empty())
            return false;
        if (token == Extension)
            return true;
    }
}

} // namespace

std::span<const TCVFormatDescriptor* const> FormatDescriptors()
{
    return kFormats;
}

const TCVFormatDescriptor* FindFormatDescriptor(TIOFileTypeCode FileType)
{
    const auto it = std::ranges::find(kFormats, FileType, &TCVFormatDescriptor::FileType);
    return it != kFormats.end() ? *it : nullptr;
}

std::span<const TCVDetectionStep> DetectionOrder()
{
    return kDetectionOrder;
}

const TCVFormatDescriptor* FindSaveDescriptor(std::string_view Extension)
{
    for (const TIOFileTypeCode code : kSaveExtensionOrder) {
        const TCVFormatDescriptor* format = FindFormatDescriptor(code);
        if (ListsExtension(format->SaveExtensions, Extension))
            return format;
    }
    return nullptr;
}

const TCVFormatDescriptor* FindImportDescriptor(std::string_view Extension)
{
    const auto it = std::ranges::find_if(kFormats, [Extension](const TCVFormatDescriptor* Format) {
        return ListsExtension(Format->ImportExtensions, Extension);
    });
    return it != kFormats.end() ? *it : nullptr;
}

std::string ExtensionToken(std::string_view List, int32_t Index)
{
    size_t start = 0;
    for (int32_t i = 0; i < Index; ++i) {
        const size_t next = List.find(';', start);
        if (next == std::string_view::npos)
            return {};
        start = next + 1;
    }
    const size_t end = List.find(';', start);
    return std::string(List.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

} // namespace qm
