// The record of every file format the I/O component knows, one per format; io/formats/format_list.cpp lists them.
#pragma once

#include "io/format_descriptor.h"

namespace qm {

// Formats with a codec, each in io/formats/<codec>_format_descriptor.cpp.
extern const TCVFormatDescriptor kBMPFormat;
extern const TCVFormatDescriptor kGIFFormat;
extern const TCVFormatDescriptor kJPEGFormat;
extern const TCVFormatDescriptor kPNGFormat;

// Formats whose codec this build lacks, and the codes without a registry entry (descriptors_without_codec.cpp).
extern const TCVFormatDescriptor kTIFFFormat;
extern const TCVFormatDescriptor kPCXFormat;
extern const TCVFormatDescriptor kICOFormat;
extern const TCVFormatDescriptor kCURFormat;
extern const TCVFormatDescriptor kDICOMFormat;
extern const TCVFormatDescriptor kWMFFormat;
extern const TCVFormatDescriptor kEMFFormat;
extern const TCVFormatDescriptor kTGAFormat;
extern const TCVFormatDescriptor kPXMFormat;
extern const TCVFormatDescriptor kWBMPFormat;
extern const TCVFormatDescriptor kJP2Format;
extern const TCVFormatDescriptor kJ2KFormat;
extern const TCVFormatDescriptor kPSFormat;
extern const TCVFormatDescriptor kPDFFormat;
extern const TCVFormatDescriptor kDCXFormat;
extern const TCVFormatDescriptor kRAWFormat;
extern const TCVFormatDescriptor kPSDFormat;
extern const TCVFormatDescriptor kCVVFormat;
extern const TCVFormatDescriptor kLYRFormat;
extern const TCVFormatDescriptor kALLFormat;
extern const TCVFormatDescriptor kAVIFormat;
extern const TCVFormatDescriptor kBMPRAWFormat;

} // namespace qm
