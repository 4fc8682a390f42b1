// The plug-in list, loading a plug-in library's formats into the registry, and the read, write and format-test
// adapters between the registry's function types and the plug-in's C interface.
#include "io/plugins/ext_io_plugins.h"

#include "codecs/camera_raw/camera_raw.h"
#include "codecs/exif/exif_reader.h"
#include "codecs/params/io_params.h"
#include "core/base/bit_counts.h"
#include "core/base/buffered_streams.h"
#include "core/base/io_globals.h"
#include "core/base/streams.h"
#include "core/base/text_utils.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_copies.h"
#include "docs/quillmere_io_plugin.h"
#include "io/component/corvane_io.h"
#include "io/formats/format_registry.h"
#include "platform/base/dynamic_library.h"
#include "platform/base/files.h"
#include "platform/base/sync.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kBufferedReadSize = 1048576;
constexpr std::string_view kCameraRawLibrary = "Zentovex.dll";

// One set of the nine entry points.
struct TCVIOPluginEntries
{
    CVX_ExecuteReadFunc ExecuteRead = nullptr;
    CVX_ExecuteWriteFunc ExecuteWrite = nullptr;
    CVX_ExecuteTryFunc ExecuteTry = nullptr;
    CVX_AddParameterFunc AddParameter = nullptr;
    CVX_SetCallBacksFunc SetCallBacks = nullptr;
    CVX_InitializeFunc Initialize = nullptr;
    CVX_FinalizeFunc Finalize = nullptr;
    CVX_GetInfoFunc GetInfo = nullptr;
    CVX_SetInfoFunc SetInfo = nullptr;

    bool Complete() const
    {
        return ExecuteRead != nullptr && ExecuteWrite != nullptr && ExecuteTry != nullptr && AddParameter != nullptr &&
               SetCallBacks != nullptr && Initialize != nullptr && Finalize != nullptr && GetInfo != nullptr &&
               SetInfo != nullptr;
    }
};

template <typename F>
void Resolve(const qm::TDynamicLibrary& Library, const char* Name, F& Entry)
{
    Entry = reinterpret_cast<F>(Library.Symbol(Name));
}

TCVIOPluginEntries ResolveEntries(const qm::TDynamicLibrary& Library)
{
    TCVIOPluginEntries entries;
    Resolve(Library, "CVX_ExecuteRead", entries.ExecuteRead);
    Resolve(Library, "CVX_ExecuteWrite", entries.ExecuteWrite);
    Resolve(Library, "CVX_ExecuteTry", entries.ExecuteTry);
    Resolve(Library, "CVX_AddParameter", entries.AddParameter);
    Resolve(Library, "CVX_SetCallBacks", entries.SetCallBacks);
    Resolve(Library, "CVX_Initialize", entries.Initialize);
    Resolve(Library, "CVX_Finalize", entries.Finalize);
    Resolve(Library, "CVX_GetInfo", entries.GetInfo);
    Resolve(Library, "CVX_SetInfo", entries.SetInfo);
    return entries;
}

// One registered plug-in format. Every format holds its own reference to its library.
struct TCVIOPlugin
{
    std::unique_ptr<qm::TDynamicLibrary> LibHandle;
    // x86-64 and arm64 have one calling convention: both sets hold the same kind of pointer, and CVX_UseCDECL
    // only decides which of them the library's entry points are recorded in.
    TCVIOPluginEntries StdEntries;
    TCVIOPluginEntries CdeclEntries;
    int32_t FileType = 0;
    // Nil when the format's calls are not serialised.
    std::unique_ptr<TCriticalSection> Lock;
    int32_t Capabilities = 0;
    int32_t FormatIndex = 0;
    std::string LibraryPath;
    bool UseCDECL = false;

    const TCVIOPluginEntries& Entries() const { return UseCDECL ? CdeclEntries : StdEntries; }
};

// Filled on the user-interface thread before loads run, emptied by the I/O unit's shut-down.
constinit std::vector<std::unique_ptr<TCVIOPlugin>> cvgIOPlugins;

TCVIOPlugin* FindPlugin(int32_t FileType)
{
    for (const auto& plugin : cvgIOPlugins)
        if (plugin->FileType == FileType)
            return plugin.get();
    return nullptr;
}

int32_t IntAt(const void* Value)
{
    int32_t result = 0;
    if (Value != nullptr)
        std::memcpy(&result, Value, sizeof result);
    return result;
}

std::string TextAt(const void* Value)
{
    return Value != nullptr ? std::string(static_cast<const char*>(Value)) : std::string();
}

// What every callback works on, owned by the adapter's frame for the length of one operation.
struct TCallbackContext
{
    TCVProgressEvent OnProgress;
    TObject* Sender = nullptr;
    TStream* Stream = nullptr;
    TIOParamsVals* Params = nullptr;
};

TCallbackContext& ContextOf(void* Context)
{
    return *static_cast<TCallbackContext*>(Context);
}

// The callbacks run inside the plug-in's C frames: no exception may leave them. A stream that raises reads or
// writes nothing; a parameter that cannot be set stays as it was.
void ProgressCallback(int32_t Percent, void* Context)
{
    try {
        const TCallbackContext& context = ContextOf(Context);
        if (context.OnProgress)
            context.OnProgress(context.Sender, Percent);
    } catch (...) {
    }
}

int32_t ReadCallback(void* Buffer, int32_t Count, void* Context)
{
    try {
        return Count > 0 && Buffer != nullptr ? ContextOf(Context).Stream->Read(Buffer, Count) : 0;
    } catch (...) {
        return 0;
    }
}

int32_t WriteCallback(const void* Buffer, int32_t Count, void* Context)
{
    try {
        return Count > 0 && Buffer != nullptr ? ContextOf(Context).Stream->Write(Buffer, Count) : 0;
    } catch (...) {
        return 0;
    }
}

void SetPositionCallback(int32_t Position, void* Context)
{
    try {
        ContextOf(Context).Stream->SetPosition(Position);
    } catch (...) {
    }
}

int64_t GetPositionCallback(void* Context)
{
    try {
        return ContextOf(Context).Stream->GetPosition();
    } catch (...) {
        return 0;
    }
}

int64_t GetSizeCallback(void* Context)
{
    try {
        return ContextOf(Context).Stream->GetSize();
    } catch (...) {
        return 0;
    }
}

// The destination's size is not passed: the plug-in page promises CVX_MAX_PARAMETER_LENGTH bytes, and a longer
// value is cut to fit them with its terminating zero.
void GetParameterCallback(const char* Key, char* Destination, void* Context)
{
    try {
        TIOParamsVals* params = ContextOf(Context).Params;
        if (params == nullptr || Key == nullptr || Destination == nullptr)
            return;
        const std::string value = params->GetProperty(Key);
        const size_t length = std::min<size_t>(value.size(), CVX_MAX_PARAMETER_LENGTH - 1);
        std::memcpy(Destination, value.data(), length);
        Destination[length] = '\0';
    } catch (...) {
    }
}

void SetParameterCallback(const char* Key, const char* Value, void* Context)
{
    try {
        TIOParamsVals* params = ContextOf(Context).Params;
        if (params != nullptr && Key != nullptr && Value != nullptr)
            params->SetProperty(Key, Value);
    } catch (...) {
    }
}

// One operation on a plug-in format: its lock (unless the format does without), a fresh handle with the
// callbacks set (none without a context: the registration only asks for information), and on leaving (an
// exception included) the handle finalised and the lock released.
class TPluginCall
{
public:
    TPluginCall(const TCVIOPlugin& Plugin, TCallbackContext* Context) : FEntries(Plugin.Entries())
    {
        if (Plugin.Lock)
            FLock.emplace(*Plugin.Lock);
        FHandle = FEntries.Initialize(Plugin.FormatIndex);
        if (Context != nullptr)
            FEntries.SetCallBacks(FHandle, &ProgressCallback, &ReadCallback, &WriteCallback, &SetPositionCallback,
                                  &GetPositionCallback, &GetSizeCallback, &GetParameterCallback, &SetParameterCallback,
                                  Context);
    }
    ~TPluginCall() { FEntries.Finalize(FHandle); }
    TPluginCall(const TPluginCall&) = delete;
    TPluginCall& operator=(const TPluginCall&) = delete;

    const TCVIOPluginEntries& Entries() const { return FEntries; }
    void* Handle() const { return FHandle; }
    void* Info(int32_t Code) const { return FEntries.GetInfo(FHandle, Code); }

private:
    const TCVIOPluginEntries& FEntries;
    std::optional<TCriticalSectionLock> FLock;
    void* FHandle = nullptr;
};

void SetAbort(TProgressRec& Progress, bool Value)
{
    if (Progress.AbortFlag != nullptr)
        *Progress.AbortFlag = Value;
}

bool Aborted(const TProgressRec& Progress)
{
    return Progress.AbortFlag != nullptr && Progress.AbortFlag->load();
}

// Bits per sample and samples per pixel the parameters report for a plug-in pixel format; {0, 0} for one the
// table does not name (the parameters then keep theirs).
std::pair<int32_t, int32_t> SampleLayoutOf(int32_t PixelFormat)
{
    switch (PixelFormat) {
    case CVX_PIXELS_1:
        return {1, 1};
    case CVX_PIXELS_8_PALETTE:
    case CVX_PIXELS_8_GREY:
        return {8, 1};
    case CVX_PIXELS_16_GREY:
        return {16, 1};
    case CVX_PIXELS_24_RGB:
        return {8, 3};
    case CVX_PIXELS_32_FLOAT:
        return {32, 1};
    case CVX_PIXELS_32_CMYK:
        return {8, 4};
    case CVX_PIXELS_48_RGB:
        return {16, 3};
    default:
        return {0, 0};
    }
}

// A plug-in row (red, green, blue; 16-bit samples big-endian) into a bitmap row of the same format, and back:
// the same swaps both ways.
void CopyRow(uint8_t* Destination, const uint8_t* Source, int64_t RowLen, int32_t Width, TCVPixelFormat Format)
{
    if (Format == cv24RGB) {
        _CopyBGR_RGB(reinterpret_cast<TRGB*>(Destination), reinterpret_cast<const TRGB*>(Source), Width);
        return;
    }
    std::memcpy(Destination, Source, static_cast<size_t>(RowLen));
    if (Format == cv48RGB) {
        for (int64_t i = 0; i < int64_t{Width} * 3; ++i)
            std::swap(Destination[i * 2], Destination[i * 2 + 1]);
    }
}

// The EXIF fields, resolution and IPTC data of a camera-RAW style stream, read before the plug-in reads it.
void ReadStreamMetadata(TStream& Stream, TIOParamsVals& Params)
{
    Stream.SetPosition(0);
    const int64_t exif = CVSearchEXIFInfo(&Stream);
    if (exif < 0) {
        // Without a TIFF header the fields may sit in a Canon CIFF heap at the start (a stream without one
        // changes nothing).
        Stream.SetPosition(0);
        CVCRWGetCIFFAsExif(&Stream, Params);
    } else {
        Stream.SetPosition(exif);
        if (CVLoadEXIFFromTIFF(&Stream, Params)) {
            const double factor = Params.EXIF_ResolutionUnit == 3 ? 2.54 : 1.0; // centimetres
            Params.SetDpiX(static_cast<int32_t>(Params.GetEXIF_XResolution() * factor));
            Params.SetDpiY(static_cast<int32_t>(Params.GetEXIF_YResolution() * factor));
        }
        Stream.SetPosition(0);
        TComponentPtr<TCorvaneIO> tiff = MakeComponent<TCorvaneIO>(nullptr);
        tiff->ParamsFromStreamFormat(&Stream, ioTIFF);
        Params.IPTC_Info.Assign(&tiff->Params().IPTC_Info);
    }
    Stream.SetPosition(0);
}

// Pixels the plug-in handed over, copied into the bitmap (converted when the format is not kept).
bool TakePixels(TCVBitmap& Bitmap, TIOParamsVals& Params, const uint8_t* Pixels, int32_t Width, int32_t Height,
                int32_t PixelFormat)
{
    if (PixelFormat <= cvnull || PixelFormat >= kCVPixelFormatCount)
        return false;
    const auto format = static_cast<TCVPixelFormat>(PixelFormat);
    TCVPixelFormat target = format;
    if (!Params.IsNativePixelFormat)
        target = format == cv1g ? cv1g : cv24RGB;
    TCVBitmap temporary;
    const bool convert = target != format;
    TCVBitmap& rows = convert ? temporary : Bitmap;
    if (!rows.Allocate(Width, Height, format) || (convert && !Bitmap.Allocate(Width, Height, target)))
        return false;
    const int64_t rowLen = CVBitmapRowLen(Width, qm::BitCountOf(format), 8);
    // Swapped whether kept or converted: the conversion reads the bitmap's own sample order.
    for (int32_t y = 0; y < Height; ++y)
        CopyRow(rows.GetScanLine(y), Pixels + rowLen * y, rowLen, Width, format);
    if (convert && !Bitmap.CopyAndConvertFormat(temporary))
        return false;
    if (Params.EXIF_HasEXIF && Params.GetEnableAdjustOrientation())
        CVAdjustEXIFOrientation(Bitmap, Params.GetEXIF_Orientation());
    return true;
}

// How deep encoded files handed over by plug-ins may nest (a plug-in's file wrapping another plug-in's): each
// level holds a read buffer and a copy of the rest, so a crafted file must not nest without end.
constexpr int32_t kMaxEncodedNesting = 4;
constinit thread_local int32_t tlEncodedNesting = 0;

// One level of that nesting, for as long as its file is read.
struct TEncodedNesting
{
    TEncodedNesting() { ++tlEncodedNesting; }
    ~TEncodedNesting() { --tlEncodedNesting; }
    TEncodedNesting(const TEncodedNesting&) = delete;
    TEncodedNesting& operator=(const TEncodedNesting&) = delete;
};

// An encoded file the plug-in handed over instead of pixels, read by the built-in readers. It runs after the
// plug-in call has ended: detection asks every plug-in format, each under its own lock, so holding this format's
// lock meanwhile could deadlock against another thread doing the same the other way round.
bool ReadEncodedFile(TCVBitmap& Bitmap, TIOParamsVals& Params, const std::vector<uint8_t>& File)
{
    if (File.empty() || tlEncodedNesting >= kMaxEncodedNesting)
        return false;
    const TEncodedNesting level;
    TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&Bitmap);
    TCVMemStream file(File.data(), static_cast<int32_t>(File.size()));
    io->LoadFromStream(&file);
    Params.Assign(&io->Params());
    return !io->GetAborting();
}

void ReadPlugin(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview);

// The reads that look for a thumbnail run without the request (they would look for it again); on leaving, an
// exception included, the request and the camera-RAW parameters are back as they were.
class TThumbnailPass
{
public:
    explicit TThumbnailPass(TIOParamsVals& Params) : FParams(Params) { FParams.SetGetThumbnail(false); }
    ~TThumbnailPass()
    {
        FParams.SetGetThumbnail(true);
        if (FExtraParams)
            FParams.RAW_ExtraParams = std::move(*FExtraParams);
    }
    TThumbnailPass(const TThumbnailPass&) = delete;
    TThumbnailPass& operator=(const TThumbnailPass&) = delete;

    // Replaces the camera-RAW parameters for the rest of the pass (once).
    void SetExtraParams(std::string Value) { FExtraParams = std::exchange(FParams.RAW_ExtraParams, std::move(Value)); }

private:
    TIOParamsVals& FParams;
    std::optional<std::string> FExtraParams;
};

// A thumbnail asked for: the stream's EXIF thumbnail, else the camera-RAW library's embedded preview. True when
// one was delivered; false when the full picture is to be read instead.
bool ReadThumbnail(const TCVIOPlugin& Plugin, TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params,
                   TProgressRec& Progress)
{
    if (Params.EXIF_Bitmap)
        Params.EXIF_Bitmap->FreeImage(true);
    TThumbnailPass pass(Params);
    ReadPlugin(Stream, Bitmap, Params, Progress, true);
    if (Params.EXIF_Bitmap && !Params.EXIF_Bitmap->IsEmpty()) {
        Bitmap->Assign(Params.EXIF_Bitmap.get());
        return true;
    }
    if (Plugin.LibraryPath == kCameraRawLibrary) {
        pass.SetExtraParams("-e");
        ReadPlugin(Stream, Bitmap, Params, Progress, false);
        if (!Aborted(Progress))
            return true;
    }
    Stream->SetPosition(0);
    return false;
}

// The plug-in's own read, from its lock to its finalisation: the parameters, and the pixels copied into the
// bitmap, or the encoded file it handed over copied into Encoded. False when it delivered nothing usable.
bool ExecutePluginRead(const TCVIOPlugin& Plugin, TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params,
                       TProgressRec& Progress, bool Preview, std::optional<std::vector<uint8_t>>& Encoded)
{
    TCVBufferedReadStream buffered(Stream, kBufferedReadSize, cvgUseRelativeStreams);
    TCallbackContext context{Progress.OnProgress, Progress.Sender, &buffered, &Params};
    SetAbort(Progress, false);
    const TPluginCall call(Plugin, &context);
    if (IntAt(call.Info(CVX_INFO_READ_EXIF_FIRST)) != 0)
        ReadStreamMetadata(buffered, Params);
    call.Entries().ExecuteRead(call.Handle(), Preview ? CVX_READ_PARAMETERS_ONLY : CVX_READ_FULL);

    const int32_t width = IntAt(call.Info(CVX_INFO_WIDTH));
    const int32_t height = IntAt(call.Info(CVX_INFO_HEIGHT));
    const int32_t pixelFormat = IntAt(call.Info(CVX_INFO_PIXEL_FORMAT));
    const void* pixels = call.Info(CVX_INFO_PIXELS);
    Params.Width = width;
    Params.Height = height;
    const void* fullWidth = call.Info(CVX_INFO_FULL_WIDTH);
    const void* fullHeight = call.Info(CVX_INFO_FULL_HEIGHT);
    Params.OriginalWidth = fullWidth != nullptr ? IntAt(fullWidth) : width;
    Params.OriginalHeight = fullHeight != nullptr ? IntAt(fullHeight) : height;
    if (const auto [bits, samples] = SampleLayoutOf(pixelFormat); bits != 0) {
        Params.BitsPerSample = bits;
        Params.SamplesPerPixel = samples;
    }
    Params.ColorMap.clear();
    if (Preview)
        return true;
    if (pixels == nullptr)
        return false;
    if (pixelFormat == CVX_PIXELS_ENCODED) {
        const auto* bytes = static_cast<const uint8_t*>(pixels);
        Encoded.emplace(bytes, bytes + std::max(IntAt(call.Info(CVX_INFO_ENCODED_SIZE)), 0));
        return true;
    }
    return width <= 0 || height <= 0 ||
           TakePixels(Bitmap, Params, static_cast<const uint8_t*>(pixels), width, height, pixelFormat);
}

void ReadPlugin(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool Preview)
{
    const TCVIOPlugin* plugin = FindPlugin(Params.FileType);
    if (plugin == nullptr || Stream == nullptr || Bitmap == nullptr)
        return;
    if (Params.GetGetThumbnail() && ReadThumbnail(*plugin, Stream, Bitmap, Params, Progress))
        return;
    std::optional<std::vector<uint8_t>> encoded;
    bool ok = ExecutePluginRead(*plugin, Stream, *Bitmap, Params, Progress, Preview, encoded);
    // The plug-in call has ended (its lock released, its buffer freed) before the built-in readers take over.
    if (ok && encoded)
        ok = ReadEncodedFile(*Bitmap, Params, *encoded);
    if (!ok)
        SetAbort(Progress, true);
}

void WritePlugin(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    const TCVIOPlugin* plugin = FindPlugin(Params.FileType);
    if (plugin == nullptr || Stream == nullptr || Bitmap == nullptr)
        return;
    TCallbackContext context{Progress.OnProgress, Progress.Sender, Stream, &Params};
    SetAbort(Progress, false);
    const TPluginCall call(*plugin, &context);
    int32_t width = Bitmap->GetWidth();
    int32_t height = Bitmap->GetHeight();
    const TCVPixelFormat format = Bitmap->GetPixelFormat();
    int32_t pixelFormat = format;
    call.Entries().SetInfo(call.Handle(), CVX_INFO_WIDTH, &width);
    call.Entries().SetInfo(call.Handle(), CVX_INFO_HEIGHT, &height);
    call.Entries().SetInfo(call.Handle(), CVX_INFO_PIXEL_FORMAT, &pixelFormat);
    const int64_t rowLen = CVBitmapRowLen(width, qm::BitCountOf(format), 8);
    std::vector<uint8_t> block(static_cast<size_t>(rowLen * std::max(height, 0)));
    for (int32_t y = 0; y < height; ++y)
        CopyRow(block.data() + rowLen * y, Bitmap->GetScanLine(y), rowLen, width, format);
    call.Entries().SetInfo(call.Handle(), CVX_INFO_PIXELS, block.data());
    call.Entries().ExecuteWrite(call.Handle());
}

bool TryPlugin(TStream* Stream, TIOFileTypeCode FileType)
{
    const TCVIOPlugin* plugin = FindPlugin(FileType);
    if (plugin == nullptr || Stream == nullptr)
        return false;
    TCallbackContext context{nullptr, nullptr, Stream, nullptr};
    const TPluginCall call(*plugin, &context);
    return call.Entries().ExecuteTry(call.Handle()) != 0;
}

std::unique_ptr<TCVFileFormatInfo> MakeRegistryEntry(const TCVIOPlugin& Plugin, const TPluginCall& Call)
{
    auto entry = std::make_unique<TCVFileFormatInfo>();
    entry->FileType = Plugin.FileType;
    entry->FullName = TextAt(Call.Info(CVX_INFO_FULL_NAME));
    entry->Extension = TextAt(Call.Info(CVX_INFO_EXTENSIONS));
    entry->InternalFormat = false;
    if ((Plugin.Capabilities & CVX_CAN_READ) != 0) {
        entry->ReadFunction = &ReadPlugin;
        entry->TryFunction = &TryPlugin;
    }
    if ((Plugin.Capabilities & CVX_CAN_WRITE) != 0)
        entry->WriteFunction = &WritePlugin;
    return entry;
}

} // namespace

int32_t CVAddExtIOPlugin(const std::string& LibraryName)
{
    if (CVIsExtIOPluginLoaded(LibraryName))
        return 0;
    int32_t result = 0;
    for (int32_t index = 0;; ++index) {
        auto library = std::make_unique<qm::TDynamicLibrary>(LibraryName);
        if (!library->IsLoaded())
            break;
        auto plugin = std::make_unique<TCVIOPlugin>();
        plugin->UseCDECL = library->Symbol("CVX_UseCDECL") != nullptr;
        (plugin->UseCDECL ? plugin->CdeclEntries : plugin->StdEntries) = ResolveEntries(*library);
        if (!plugin->Entries().Complete())
            break;
        plugin->LibHandle = std::move(library);
        plugin->LibraryPath = LibraryName;
        plugin->FileType = ioPluginBase + static_cast<int32_t>(cvgIOPlugins.size());
        plugin->FormatIndex = index;
        int32_t count = 0;
        {
            const TPluginCall call(*plugin, nullptr);
            count = IntAt(call.Info(CVX_INFO_FORMAT_COUNT));
            plugin->Capabilities = IntAt(call.Info(CVX_INFO_CAPABILITIES));
            std::unique_ptr<TCVFileFormatInfo> entry = MakeRegistryEntry(*plugin, call);
            if ((plugin->Capabilities & CVX_NO_LOCK) == 0)
                plugin->Lock = std::make_unique<TCriticalSection>();
            result = plugin->FileType;
            cvgIOPlugins.push_back(std::move(plugin));
            CVFileFormatAdd(std::move(entry));
        }
        if (index + 1 >= count)
            break;
    }
    return result;
}

bool CVIsExtIOPluginLoaded(const std::string& LibraryName)
{
    const std::string name = ExtractFileName(LibraryName);
    return std::any_of(cvgIOPlugins.begin(), cvgIOPlugins.end(),
                       [&name](const auto& plugin) { return ExtractFileName(plugin->LibraryPath) == name; });
}

namespace qm {

void UnloadExtIOPlugins()
{
    for (const auto& plugin : cvgIOPlugins)
        CVFileFormatRemove(plugin->FileType);
    cvgIOPlugins.clear();
}

} // namespace qm
