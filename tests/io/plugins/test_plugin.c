/* A plug-in library for the tests, written against the plug-in header alone. It offers three formats:
 *   0 "QTR": "QTR1", int32 width, int32 height, then rows of red, green, blue bytes; read and written. Read
 *     with the tag "QTR6" instead, the rows hold 16-bit samples, most significant byte first.
 *   1 "QTP": "QTP1", then a whole PNG file, handed back as an encoded file.
 *   2 "QTU": laid out as "QTR" with the tag "QTU1"; read only, its calls not serialised, and the stream's EXIF
 *     fields read by the program first (as for camera-RAW files). Its stream may open with the first 26 bytes of
 *     a Canon CIFF header ("II" ...), the tag right after them, so that a heap can follow the picture.
 * Built with QTP_WITHOUT_TRY it lacks CVX_ExecuteTry; with QTP_CDECL it exports CVX_UseCDECL.
 * The qtp_* functions let the tests see what the library was asked. */
#include "docs/quillmere_io_plugin.h"

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define QTP_EXPORT __attribute__((visibility("default")))

enum
{
    kFormatCount = 3,
    kHeaderSize = 12,
    kCiffHeaderSize = 26
};

static const char* const kTags[kFormatCount] = {"QTR1", "QTP1", "QTU1"};
static const char* const kNames[kFormatCount] = {"Test RGB", "Test PNG wrapper", "Test unlocked RGB"};
static const char* const kExtensions[kFormatCount] = {"QTR", "QTP", "QTU"};
static const int32_t kCapabilities[kFormatCount] = {CVX_CAN_READ | CVX_CAN_WRITE, CVX_CAN_READ,
                                                    CVX_CAN_READ | CVX_NO_LOCK};

/* What the tests look at. */
static atomic_int gInFlight;
static atomic_int gMaxInFlight;
static atomic_int gHoldFormat = -1;
static atomic_int gReleased;
static char gLog[8192];
static atomic_flag gLogLock = ATOMIC_FLAG_INIT;

typedef struct
{
    int32_t format;
    CVX_ProgressCallback progress;
    CVX_ReadCallback read;
    CVX_WriteCallback write;
    CVX_SetPositionCallback set_position;
    CVX_GetPositionCallback get_position;
    CVX_GetSizeCallback get_size;
    CVX_GetParameterCallback get_parameter;
    CVX_SetParameterCallback set_parameter;
    void* context;
    int32_t width;
    int32_t height;
    int32_t pixel_format;
    int32_t encoded_size;
    int32_t capabilities;
    int32_t count;
    int32_t read_exif_first;
    unsigned char* pixels; /* owned after a read; borrowed before a write */
    int owns_pixels;
} Handle;

static void Log(const char* text)
{
    while (atomic_flag_test_and_set(&gLogLock))
        ;
    strncat(gLog, text, sizeof gLog - strlen(gLog) - 1);
    atomic_flag_clear(&gLogLock);
}

static void SleepMs(int ms)
{
    struct timespec pause = {0, ms * 1000000L};
    nanosleep(&pause, NULL);
}

/* A read of the held format stays inside the library until the test releases it. */
static void EnterCall(const Handle* h)
{
    int now = atomic_fetch_add(&gInFlight, 1) + 1;
    int seen = atomic_load(&gMaxInFlight);
    while (now > seen && !atomic_compare_exchange_weak(&gMaxInFlight, &seen, now))
        ;
    while (h->format == atomic_load(&gHoldFormat) && !atomic_load(&gReleased))
        SleepMs(1);
}

static void LeaveCall(void)
{
    atomic_fetch_sub(&gInFlight, 1);
}

static int32_t ReadInt(Handle* h)
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    h->read(bytes, 4, h->context);
    return (int32_t)((uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
                     (uint32_t)bytes[3] << 24);
}

static void WriteInt(Handle* h, int32_t value)
{
    unsigned char bytes[4] = {(unsigned char)value, (unsigned char)(value >> 8), (unsigned char)(value >> 16),
                              (unsigned char)(value >> 24)};
    h->write(bytes, 4, h->context);
}

/* 0: not this format's tag; else the bytes per sample of its rows. */
static int ReadTag(Handle* h)
{
    char tag[4];
    if (h->read(tag, 4, h->context) != 4)
        return 0;
    if (h->format == 2 && memcmp(tag, "II", 2) == 0) {
        char header[kCiffHeaderSize - 4];
        if (h->read(header, sizeof header, h->context) != sizeof header || h->read(tag, 4, h->context) != 4)
            return 0;
    }
    if (memcmp(tag, kTags[h->format], 3) != 0)
        return 0;
    if (tag[3] == kTags[h->format][3])
        return 1;
    return h->format == 0 && tag[3] == '6' ? 2 : 0;
}

/* Logs the read: its mode and what RAW_EXTRAPARAMS held (its length as well, for values cut to the limit). */
static void LogRead(Handle* h, int32_t mode)
{
    char* value = malloc(CVX_MAX_PARAMETER_LENGTH);
    char line[96];
    value[0] = 0;
    h->get_parameter("RAW_EXTRAPARAMS", value, h->context);
    snprintf(line, sizeof line, "read %d %d [%.16s] %zu;", (int)h->format, (int)mode, value, strlen(value));
    Log(line);
    free(value);
}

QTP_EXPORT void* CVX_Initialize(int32_t format_index)
{
    Handle* h = calloc(1, sizeof(Handle));
    h->format = format_index;
    h->capabilities = kCapabilities[format_index];
    h->count = kFormatCount;
    h->read_exif_first = format_index == 2;
    return h;
}

QTP_EXPORT void CVX_Finalize(void* handle)
{
    Handle* h = handle;
    if (h->owns_pixels)
        free(h->pixels);
    free(h);
}

QTP_EXPORT void CVX_SetCallBacks(void* handle, CVX_ProgressCallback progress, CVX_ReadCallback read,
                                 CVX_WriteCallback write, CVX_SetPositionCallback set_position,
                                 CVX_GetPositionCallback get_position, CVX_GetSizeCallback get_size,
                                 CVX_GetParameterCallback get_parameter, CVX_SetParameterCallback set_parameter,
                                 void* context)
{
    Handle* h = handle;
    h->progress = progress;
    h->read = read;
    h->write = write;
    h->set_position = set_position;
    h->get_position = get_position;
    h->get_size = get_size;
    h->get_parameter = get_parameter;
    h->set_parameter = set_parameter;
    h->context = context;
}

QTP_EXPORT void CVX_AddParameter(void) {}

#ifndef QTP_WITHOUT_TRY
QTP_EXPORT int32_t CVX_ExecuteTry(void* handle)
{
    Handle* h = handle;
    h->set_position(0, h->context);
    return ReadTag(h) != 0;
}
#endif

#ifdef QTP_CDECL
QTP_EXPORT void CVX_UseCDECL(void) {}
#endif

static void ReadPixels(Handle* h, int32_t mode, int sample_bytes)
{
    h->width = ReadInt(h);
    h->height = ReadInt(h);
    h->pixel_format = sample_bytes == 2 ? CVX_PIXELS_48_RGB : CVX_PIXELS_24_RGB;
    if (mode != CVX_READ_FULL || h->width <= 0 || h->height <= 0)
        return;
    size_t size = (size_t)h->width * (size_t)h->height * 3 * (size_t)sample_bytes;
    h->pixels = malloc(size);
    h->owns_pixels = 1;
    if ((size_t)h->read(h->pixels, (int32_t)size, h->context) != size) {
        free(h->pixels);
        h->pixels = NULL;
    }
    h->progress(100, h->context);
}

static void ReadEncoded(Handle* h, int32_t mode)
{
    int64_t size = h->get_size(h->context) - h->get_position(h->context);
    h->pixel_format = CVX_PIXELS_ENCODED;
    if (mode != CVX_READ_FULL || size <= 0)
        return;
    h->encoded_size = (int32_t)size;
    h->pixels = malloc((size_t)size);
    h->owns_pixels = 1;
    h->read(h->pixels, h->encoded_size, h->context);
}

QTP_EXPORT void CVX_ExecuteRead(void* handle, int32_t mode)
{
    Handle* h = handle;
    EnterCall(h);
    LogRead(h, mode);
    h->set_position(0, h->context);
    int sample_bytes = ReadTag(h);
    if (sample_bytes != 0) {
        if (h->format == 1)
            ReadEncoded(h, mode);
        else
            ReadPixels(h, mode, sample_bytes);
    }
    LeaveCall();
}

QTP_EXPORT void CVX_ExecuteWrite(void* handle)
{
    Handle* h = handle;
    if (h->format != 0 || h->pixel_format != CVX_PIXELS_24_RGB || h->pixels == NULL)
        return;
    h->write(kTags[0], 4, h->context);
    WriteInt(h, h->width);
    WriteInt(h, h->height);
    h->write(h->pixels, h->width * h->height * 3, h->context);
}

QTP_EXPORT void* CVX_GetInfo(void* handle, int32_t code)
{
    Handle* h = handle;
    switch (code) {
    case CVX_INFO_WIDTH:
        return &h->width;
    case CVX_INFO_HEIGHT:
        return &h->height;
    case CVX_INFO_PIXEL_FORMAT:
        return &h->pixel_format;
    case CVX_INFO_PIXELS:
        return h->pixels;
    case CVX_INFO_ENCODED_SIZE:
        return &h->encoded_size;
    case CVX_INFO_CAPABILITIES:
        return &h->capabilities;
    case CVX_INFO_FULL_NAME:
        return (void*)kNames[h->format];
    case CVX_INFO_EXTENSIONS:
        return (void*)kExtensions[h->format];
    case CVX_INFO_READ_EXIF_FIRST:
        return &h->read_exif_first;
    case CVX_INFO_FORMAT_COUNT:
        return &h->count;
    default:
        return NULL;
    }
}

QTP_EXPORT void CVX_SetInfo(void* handle, int32_t code, void* value)
{
    Handle* h = handle;
    switch (code) {
    case CVX_INFO_WIDTH:
        memcpy(&h->width, value, 4);
        break;
    case CVX_INFO_HEIGHT:
        memcpy(&h->height, value, 4);
        break;
    case CVX_INFO_PIXEL_FORMAT:
        memcpy(&h->pixel_format, value, 4);
        break;
    case CVX_INFO_PIXELS:
        h->pixels = value;
        h->owns_pixels = 0;
        break;
    default:
        break;
    }
}

/* For the tests. */
/* hold_format: the format whose reads wait inside until qtp_release (-1: none). */
QTP_EXPORT void qtp_reset(int32_t hold_format)
{
    atomic_store(&gInFlight, 0);
    atomic_store(&gMaxInFlight, 0);
    atomic_store(&gHoldFormat, hold_format);
    atomic_store(&gReleased, 0);
    gLog[0] = 0;
}

QTP_EXPORT void qtp_release(void)
{
    atomic_store(&gReleased, 1);
}

QTP_EXPORT int32_t qtp_in_flight(void)
{
    return atomic_load(&gInFlight);
}

QTP_EXPORT int32_t qtp_max_concurrent(void)
{
    return atomic_load(&gMaxInFlight);
}

QTP_EXPORT const char* qtp_log(void)
{
    return gLog;
}
