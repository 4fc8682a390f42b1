// Locale-free text for numbers, colours and Booleans, string and file-name helpers, and small file queries.
// The A and S variants take 8-bit (UTF-8) text, the W variants UTF-16 text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/defs.h"
#include "platform/base/strings.h"

namespace qm {

// The line break of the text files the library writes (Base64 text, logs), as the class library writes it.
inline constexpr char kTextLineBreak[] = "\r\n";

} // namespace qm

// Numbers: the general format with 15 significant digits, always with "." as the decimal separator.
std::string CVFloatToStrA(double X);
std::string CVFloatToStrS(double X);
std::u16string CVFloatToStrW(double X);
// Reads with the locale's separator first, then with the other one of "." and ","; Default when neither works.
double CVStrToFloatDefA(std::string_view S, double Default);
double CVStrToFloatDefS(std::string_view S, double Default);
double CVStrToFloatDefW(std::u16string_view S, double Default);
// The class library's formatted float, with the locale's separator.
std::string CVFloatToStrFA(double X, TFloatFormat Format, int32_t Precision, int32_t Digits);
std::string CVFloatToStrFS(double X, TFloatFormat Format, int32_t Precision, int32_t Digits);

std::string CVIntToStr(int32_t V);
// Upper-case hexadecimal, zero-padded to at least Digits digits.
std::string CVIntToHex(int32_t V, int32_t Digits);
int32_t CVStrToIntDef(std::string_view S, int32_t Default);

// Colours as "red,green,blue" in decimal.
std::string CVRGB2StrS(const TRGB& C);
std::u16string CVRGB2StrW(const TRGB& C);
std::string CVRGBToStr(const TRGB& C);
// Fields 1, 2, 3 are red, green, blue, each trimmed, read with default 0 and cut to its low 8 bits; further
// fields are ignored. A channel whose field is missing keeps its value in Previous.
TRGB CVStr2RGBS(std::string_view S, const TRGB& Previous = TRGB{0, 0, 0});
TRGB CVStr2RGBW(std::u16string_view S, const TRGB& Previous = TRGB{0, 0, 0});

std::string CVBool2StrS(bool B);
std::u16string CVBool2StrW(bool B);
// "1", "TRUE" and "T" in any case are true; anything else is false.
bool CVStr2BoolS(std::string_view S);
bool CVStr2BoolW(std::u16string_view S);

// Alpha 0..255 to opacity 0..100 (rounded, halves to even), and back (truncating).
int32_t CVAlphaToOpacity(int32_t Alpha);
int32_t CVOpacityToAlpha(int32_t Opacity);

// String helpers over the class library's.
std::string CVTrim(std::string_view S);
std::string CVUpperCase(std::string_view S);
std::string CVLowerCase(std::string_view S);
std::string CVCopy(std::string_view S, int32_t From, int32_t Count);
int32_t CVPos(std::string_view Sub, std::string_view S);

// File names: "/" separates folders, and "\" as well, so that names written on Windows split too.
std::string CVExtractFilePathA(std::string_view FileName);
// The lower-cased extension after the last "." of the name part, with or without the dot; "" when none.
std::string CVExtractFileExtS(std::string_view FileName, bool WithDot);
std::string CVExtractFileExtA(std::string_view FileName, bool WithDot);
std::u16string CVExtractFileExtW(std::u16string_view FileName, bool WithDot);

// Without characters below 32 and without 127.
std::string CVRemoveCtrlCharsA(std::string_view S);
std::string CVRemoveCtrlCharsS(std::string_view S);
std::u16string CVRemoveCtrlCharsW(std::u16string_view S);

// Copies Source and its terminating zero into Dest, which must have room; returns Dest.
char16_t* CVWStrCopy(char16_t* Dest, const char16_t* Source);
// A heap copy of P and its terminating zero; empty for a null P.
std::unique_ptr<char[]> CVStrDup(const char* P);

enum TCVURLType : uint8_t
{
    cvurlUNKNOWN,
    cvurlHTTP,
    cvurlHTTPS,
    cvurlFTP,
};

// By the prefix, in any case: "http://", "https://", "ftp://".
TCVURLType CVGetURLTypeA(std::string_view S);
TCVURLType CVGetURLTypeW(std::u16string_view S);

// The size in bytes of a file, -1 when it cannot be read or is a folder. 64 bits: files of 2 GiB and more
// report their true size.
int64_t CVGetFileSize(const std::string& FileName);
