/* The calling interface of Quillmere's I/O plug-ins: the entry points a plug-in library exports, the callbacks it
 * is handed and the information codes it answers. A plain C header: plug-ins are written in any language that
 * builds a shared library with C entry points. docs/io-plugins.md explains how they are used. */
#ifndef QUILLMERE_IO_PLUGIN_H
#define QUILLMERE_IO_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Information codes: the second argument of CVX_GetInfo and CVX_SetInfo. Every value travels as a pointer to it
 * (for CVX_INFO_PIXELS, the address of the picture's first byte). */
enum
{
    CVX_INFO_WIDTH = 0,             /* int32_t: width in pixels (both ways) */
    CVX_INFO_HEIGHT = 1,            /* int32_t: height in pixels (both ways) */
    CVX_INFO_PIXEL_FORMAT = 2,      /* int32_t: pixel format, below; 0 after a read: CVX_INFO_PIXELS holds a file */
    CVX_INFO_PIXELS = 4,            /* the picture: rows top first, each padded to a whole byte only */
    CVX_INFO_ENCODED_SIZE = 6,      /* int32_t: size in bytes of the encoded file at CVX_INFO_PIXELS (read) */
    CVX_INFO_FULL_WIDTH = 7,        /* int32_t: width before any reduction; nil when the same as the width */
    CVX_INFO_FULL_HEIGHT = 8,       /* int32_t: height before any reduction; nil when the same as the height */
    CVX_INFO_CAPABILITIES = 257,    /* int32_t: CVX_CAN_* flags */
    CVX_INFO_FULL_NAME = 258,       /* zero-terminated 8-bit text: the format's full name */
    CVX_INFO_EXTENSIONS = 259,      /* zero-terminated 8-bit text: extensions without dots, separated by ";" */
    CVX_INFO_READ_EXIF_FIRST = 260, /* int32_t, non-zero: EXIF, resolution and IPTC are read from the stream first */
    CVX_INFO_FORMAT_COUNT = 261     /* int32_t: the number of formats the library offers */
};

/* Capabilities (CVX_INFO_CAPABILITIES). */
enum
{
    CVX_CAN_READ = 0x1,   /* the format can be read (and recognised) */
    CVX_CAN_WRITE = 0x10, /* the format can be written */
    CVX_NO_LOCK = 0x100   /* calls into this format may run at the same time on several threads */
};

/* Pixel formats (CVX_INFO_PIXEL_FORMAT). 16-bit samples of CVX_PIXELS_48_RGB are big-endian (most significant
 * byte first); the other formats' multi-byte samples are in the machine's order. */
enum
{
    CVX_PIXELS_ENCODED = 0, /* CVX_INFO_PIXELS holds a whole encoded file (read only) */
    CVX_PIXELS_1 = 1,       /* 1 bit per pixel, black and white, the leftmost pixel in the highest bit */
    CVX_PIXELS_8_PALETTE = 2,
    CVX_PIXELS_8_GREY = 3,
    CVX_PIXELS_16_GREY = 4,
    CVX_PIXELS_24_RGB = 5,   /* red, green, blue */
    CVX_PIXELS_32_FLOAT = 6, /* one 32-bit float sample */
    CVX_PIXELS_32_CMYK = 7,
    CVX_PIXELS_48_RGB = 8 /* red, green, blue */
};

/* The most bytes the get-parameter callback writes, its terminating zero included. */
#define CVX_MAX_PARAMETER_LENGTH 4096

/* Read modes of CVX_ExecuteRead. */
#define CVX_READ_FULL 0
#define CVX_READ_PARAMETERS_ONLY (-1)

/* Callbacks. Each gets, as its last argument, the context given to CVX_SetCallBacks. */
typedef void (*CVX_ProgressCallback)(int32_t percent, void* context);
/* Read and write return the number of bytes they moved. */
typedef int32_t (*CVX_ReadCallback)(void* buffer, int32_t count, void* context);
typedef int32_t (*CVX_WriteCallback)(const void* buffer, int32_t count, void* context);
typedef void (*CVX_SetPositionCallback)(int32_t position, void* context);
typedef int64_t (*CVX_GetPositionCallback)(void* context);
typedef int64_t (*CVX_GetSizeCallback)(void* context);
/* Copies the parameter's value as zero-terminated text into destination, which must hold
 * CVX_MAX_PARAMETER_LENGTH bytes: a longer value is cut. Nothing is written during a format test. */
typedef void (*CVX_GetParameterCallback)(const char* key, char* destination, void* context);
typedef void (*CVX_SetParameterCallback)(const char* key, const char* value, void* context);

/* The entry points a plug-in library exports. All nine must be there, or the library registers nothing.
 * CVX_UseCDECL may be exported as well; it is never called (on the platforms Quillmere runs on there is one
 * calling convention). */
typedef void (*CVX_ExecuteReadFunc)(void* handle, int32_t mode);
typedef void (*CVX_ExecuteWriteFunc)(void* handle);
typedef int32_t (*CVX_ExecuteTryFunc)(void* handle);
typedef void (*CVX_AddParameterFunc)(void);
typedef void (*CVX_SetCallBacksFunc)(void* handle, CVX_ProgressCallback progress, CVX_ReadCallback read,
                                     CVX_WriteCallback write, CVX_SetPositionCallback set_position,
                                     CVX_GetPositionCallback get_position, CVX_GetSizeCallback get_size,
                                     CVX_GetParameterCallback get_parameter, CVX_SetParameterCallback set_parameter,
                                     void* context);
typedef void* (*CVX_InitializeFunc)(int32_t format_index);
typedef void (*CVX_FinalizeFunc)(void* handle);
typedef void* (*CVX_GetInfoFunc)(void* handle, int32_t code);
typedef void (*CVX_SetInfoFunc)(void* handle, int32_t code, void* value);

void CVX_ExecuteRead(void* handle, int32_t mode);
void CVX_ExecuteWrite(void* handle);
int32_t CVX_ExecuteTry(void* handle);
void CVX_AddParameter(void);
void CVX_SetCallBacks(void* handle, CVX_ProgressCallback progress, CVX_ReadCallback read, CVX_WriteCallback write,
                      CVX_SetPositionCallback set_position, CVX_GetPositionCallback get_position,
                      CVX_GetSizeCallback get_size, CVX_GetParameterCallback get_parameter,
                      CVX_SetParameterCallback set_parameter, void* context);
void* CVX_Initialize(int32_t format_index);
void CVX_Finalize(void* handle);
void* CVX_GetInfo(void* handle, int32_t code);
void CVX_SetInfo(void* handle, int32_t code, void* value);

#ifdef __cplusplus
}
#endif

#endif /* QUILLMERE_IO_PLUGIN_H */
