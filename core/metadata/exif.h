// EXIF data in its stored form: the test that tells an EXIF APP1 payload from the others.
#pragma once

#include <cstdint>

// True when Buffer starts with the text "Exif" and its terminating zero byte, the head of every EXIF APP1
// payload. Only the Length bytes given are looked at, so a shorter buffer is never an EXIF block.
bool CheckEXIFFromStandardBuffer(const uint8_t* Buffer, int32_t Length);
