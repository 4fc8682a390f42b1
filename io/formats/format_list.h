// The record of every file format the I/O component knows, one per format; io/formats/format_list.cpp lists them.
#pragma once

#include "io/formats/format_descriptor.h"

namespace qm {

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
