// The record of every file format the I/O component knows, one per format; io/formats/format_list.cpp lists them.
#pragma once

#include "io/component/io_thread.h"
#include "io/formats/format_descriptor.h"

#include <string>

namespace qm {

// The call a worker repeats for a named method, by the method's signature.
inline TCVIOCall NamedCall(TCVIOMethodType_LoadSaveFile Method, const std::string& FileName)
{
    return TCVIOCall::ForFile(Method, FileName);
}
inline TCVIOCall NamedCall(TCVIOMethodType_LoadSaveFileRetInt Method, const std::string& FileName)
{
    return TCVIOCall::ForFileRetInt(Method, FileName);
}
inline TCVIOCall NamedCall(TCVIOMethodType_LoadSaveStream Method, TStream* Stream)
{
    return TCVIOCall::ForStream(Method, Stream);
}
inline TCVIOCall NamedCall(TCVIOMethodType_LoadSaveStreamRetInt Method, TStream* Stream)
{
    return TCVIOCall::ForStreamRetInt(Method, Stream);
}

// A format's named methods (LoadFromFile<Fmt>, LoadFromStream<Fmt>, SaveToFile<Fmt>, SaveToStream<Fmt>).
template <auto LoadFile, auto LoadStream, auto SaveFile, auto SaveStream>
constexpr TCVNamedMethods NamedMethods()
{
    return {[](const std::string& FileName) { return NamedCall(LoadFile, FileName); },
            [](TStream* Stream) { return NamedCall(LoadStream, Stream); },
            [](const std::string& FileName) { return NamedCall(SaveFile, FileName); },
            [](TStream* Stream) { return NamedCall(SaveStream, Stream); }};
}

// The named loads of a read-only format.
template <auto LoadFile, auto LoadStream>
constexpr TCVNamedMethods LoadNamedMethods()
{
    return {[](const std::string& FileName) { return NamedCall(LoadFile, FileName); },
            [](TStream* Stream) { return NamedCall(LoadStream, Stream); }, nullptr, nullptr};
}

// The named saves of a write-only format.
template <auto SaveFile, auto SaveStream>
constexpr TCVNamedMethods SaveNamedMethods()
{
    return {nullptr, nullptr, [](const std::string& FileName) { return NamedCall(SaveFile, FileName); },
            [](TStream* Stream) { return NamedCall(SaveStream, Stream); }};
}

// Formats with a codec, each in io/formats/<codec>_format_descriptor.cpp.
extern const TCVFormatDescriptor kBMPFormat;
extern const TCVFormatDescriptor kGIFFormat;
extern const TCVFormatDescriptor kJPEGFormat;
extern const TCVFormatDescriptor kPNGFormat;
extern const TCVFormatDescriptor kICOFormat;
extern const TCVFormatDescriptor kCURFormat;
extern const TCVFormatDescriptor kTGAFormat;
extern const TCVFormatDescriptor kPCXFormat;
extern const TCVFormatDescriptor kDCXFormat;
extern const TCVFormatDescriptor kJP2Format;
extern const TCVFormatDescriptor kJ2KFormat;
extern const TCVFormatDescriptor kPXMFormat;
extern const TCVFormatDescriptor kWBMPFormat;
extern const TCVFormatDescriptor kBMPRAWFormat;
extern const TCVFormatDescriptor kDICOMFormat;
extern const TCVFormatDescriptor kTIFFFormat;
extern const TCVFormatDescriptor kPSDFormat;
extern const TCVFormatDescriptor kPSFormat;
// The PostScript format's one-page Encapsulated PostScript writing, which a file named ".eps" gets. Not listed.
extern const TCVFormatDescriptor kEPSWriting;
extern const TCVFormatDescriptor kPDFFormat;
// The metafiles: detected by their signatures, imported from files through the platform's metafile player,
// never loaded from streams (metafile_format_descriptors.cpp).
extern const TCVFormatDescriptor kWMFFormat;
extern const TCVFormatDescriptor kEMFFormat;

// The views' own files (viewer_file_descriptors.cpp).
extern const TCVFormatDescriptor kCVVFormat;
extern const TCVFormatDescriptor kLYRFormat;
extern const TCVFormatDescriptor kALLFormat;
// Camera RAW and AVI files, each in its own file.
extern const TCVFormatDescriptor kRAWFormat;
extern const TCVFormatDescriptor kAVIFormat;

} // namespace qm
