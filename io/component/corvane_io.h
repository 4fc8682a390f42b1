// TCorvaneIO, the non-visual component through which pictures are loaded and saved: its bitmap and attachments,
// the dispatch of loads and saves by file type and content, progress and finish, and its worker threads.
#pragma once

#include "codecs/params/io_params.h"
#include "codecs/params/io_params_owner.h"
#include "codecs/pdf/pdf_writer.h"
#include "codecs/pdf/ps_writer.h"
#include "core/base/defs.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/words/words.h"
#include "io/acquire/twain_params.h"
#include "io/component/io_settings.h"
#include "io/component/io_thread.h"
#include "io/formats/format_registry.h"
#include "io/print/print_forms.h"
#include "io/print/print_layout.h"
#include "io/print/print_preview_params.h"
#include "platform/base/component.h"
#include "platform/base/streams.h"
#include "platform/base/temp_file.h"
#include "platform/gfx/font.h"
#include "processing/component/picture_attachments.h"
#include "processing/component/view_services.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TCanvas;
class TCVIOViewLink;
class TMetafile;
class TPrinter;
struct TCVAviFileState;
struct TCVMediaFileState;
class TCVDirectShow;
class TCVWia;
class TStream;
class TMemoryStream;
class TCorvaneIO;
class TCVTWainSession;

// The layouts SaveToText writes a picture in.
enum TCVTextFormat : uint8_t
{
    cvtfPascal,  // a constant byte array of the picture saved in a file format
    cvtfHEX,     // the saved bytes as "0x.." entries
    cvtfBase64,  // the saved bytes in Base64 lines
    cvtfASCIIArt // the picture drawn with characters, one line a row
};

namespace qm {

class TCVFormatHost;
struct TCVFormatDescriptor;

// How loads open their files: for reading, while others may read but not write.
inline constexpr uint16_t kOpenReadDenyWrite = fmOpenRead | fmShareDenyWrite;

// Marks a stretch of the current thread in which the component's calls stay on this thread, because they are
// lent something that lives only for the stretch (a memory stream over the caller's block).
class TSynchronousScope
{
public:
    explicit TSynchronousScope(const TCorvaneIO& IO);
    ~TSynchronousScope();
    TSynchronousScope(const TSynchronousScope&) = delete;
    TSynchronousScope& operator=(const TSynchronousScope&) = delete;

private:
    const TCorvaneIO* FSaved;
};

} // namespace qm

// Works on one picture at a time: a bitmap of its own, a TCVBitmap the caller attaches, a class-library bitmap
// it wraps, the bitmap of an image control, or the current picture of an attached view. File names are UTF-8.
//
// Loads and saves report through Aborting (set on failure, or by the caller to make the running reader or writer
// stop) and end with one finish step (progress 100, then OnFinishWork) once they reach a reader or writer. In
// AsyncMode, while the component does not own its bitmap, each load or save runs on a worker thread of its own.
class TCorvaneIO : public TComponent, public TIOParamsOwner
{
public:
    explicit TCorvaneIO(TComponent* AOwner);
    ~TCorvaneIO() override;
    // Waits for the worker threads before anything of the component is destroyed.
    void BeforeDestruction() override;

    // The picture and the attachments (corvane_io.cpp). -----------------------------------------------------
    // The picture every load and save works on; nil when the component was left without one.
    TCVBitmap* GetCVBitmap() override { return FPictures.Picture(); }
    // The class-library bitmap holding the picture: the one the picture wraps, else the attached one.
    TBitmap* GetBitmap() override;
    bool GetOwnsBitmap() const { return FPictures.OwnsPicture(); }
    TCVViewServices* GetAttachedCorvane() const override { return FPictures.View(); }
    // What the component reaches of the attached view beyond its services (window, layers), when the view
    // offers it; nil otherwise.
    TCVIOViewLink* GetAttachedViewLink() const { return FViewLink; }
    // Follows the view's current picture until detached; nil detaches and gives the component a new own bitmap.
    void SetAttachedCorvane(TCVViewServices* View);
    TCVImageHolder* GetAttachedTImage() const { return FPictures.Image(); }
    // Works on the control's bitmap; nil forgets the control and empties the picture.
    void SetTImage(TCVImageHolder* Image);
    // Works on the caller's bitmap, which stays the caller's. Nil changes nothing while a view or an image control
    // is attached, and otherwise leaves the component without a picture.
    void SetAttachedCVBitmap(TCVBitmap* Bitmap);
    // Works on the given bitmap (nil: none), leaving an attached view as it is.
    void SetCVBitmap(TCVBitmap* Bitmap);
    // Works on the caller's class-library bitmap through a wrapper of its own. Nil changes nothing while a view or
    // an image control is attached.
    void SetAttachedBitmap(TBitmap* Bitmap);
    void SetBitmap(TBitmap* Bitmap);
    int32_t GetBitmapChangeHandle() const { return FPictures.ChangeHandle(); }
    // The callback the attached view calls when its current bitmap object changes or the view is destroyed.
    void OnBitmapChange(TObject* Sender, bool Destroying);
    // The attached view's window handle; without a view, the component's own address taken as a value.
    uintptr_t SyncGetHandle();

    // The parameters owner's view of the component.
    void SetAttachedViewDPIX(int32_t Value) override;
    void SetAttachedViewDPIY(int32_t Value) override;

    // Properties. --------------------------------------------------------------------------------------------
    TIOParamsVals& Params() { return *FParams; }
    bool GetAborting() const { return FAborting.load(); }
    void SetAborting(bool Value) { FAborting = Value; }
    // The attached view's background, else the component's own.
    TColor GetReBackground();
    // Without a view: the own background. With one: the view's, when BackgroundToView is set and it is no
    // thumbnail view.
    void SetReBackground(TColor Value);
    bool GetBackgroundToView() const { return FBackgroundToView; }
    void SetBackgroundToView(bool Value) { FBackgroundToView = Value; }
    bool GetNativePixelFormat() const { return FParams ? FParams->IsNativePixelFormat : false; }
    void SetNativePixelFormat(bool Value);
    TCVDitherMethod GetDefaultDitherMethod() const { return FDefaultDitherMethod; }
    // Also sets the method on the current picture.
    void SetDefaultDitherMethod(TCVDitherMethod Value);
    bool GetAsyncMode() const { return FAsyncMode; }
    void SetAsyncMode(bool Value) { FAsyncMode = Value; }
    bool GetStreamHeaders() const { return FStreamHeaders; }
    void SetStreamHeaders(bool Value) { FStreamHeaders = Value; }
    bool GetAutoAdjustDPI() const { return FAutoAdjustDPI; }
    void SetAutoAdjustDPI(bool Value) { FAutoAdjustDPI = Value; }
    bool GetFilteredAdjustDPI() const { return FFilteredAdjustDPI; }
    void SetFilteredAdjustDPI(bool Value) { FFilteredAdjustDPI = Value; }
    TMsgLanguage GetMsgLanguage() const { return FMsgLanguage; }
    void SetMsgLanguage(TMsgLanguage Value) { FMsgLanguage = Value; }
    TIOPreviewsParams GetPreviewsParams() const { return FPreviewsParams; }
    void SetPreviewsParams(TIOPreviewsParams Value) { FPreviewsParams = Value; }
    bool GetSimplifiedParamsDialogs() const { return FSimplifiedParamsDialogs; }
    void SetSimplifiedParamsDialogs(bool Value) { FSimplifiedParamsDialogs = Value; }
    TCVDialogsMeasureUnit GetDialogsMeasureUnit() const { return FDialogsMeasureUnit; }
    void SetDialogsMeasureUnit(TCVDialogsMeasureUnit Value) { FDialogsMeasureUnit = Value; }
    TResampleFilter GetPrintSubsamplingFilter() const { return FPrintSubsamplingFilter; }
    void SetPrintSubsamplingFilter(TResampleFilter Value) { FPrintSubsamplingFilter = Value; }
    bool GetAutoResetPrinter() const { return FAutoResetPrinter; }
    void SetAutoResetPrinter(bool Value) { FAutoResetPrinter = Value; }
    TFont& GetPreviewFont() { return FPreviewFont; }
    TCVTWainParams& GetTWainParams() { return *FTWainParams; }
    TIOPrintPreviewParams& GetPrintPreviewParams() { return FPrintPreviewParams; }
    const std::u16string& GetProxyAddress() const { return FProxyAddress; }
    void SetProxyAddress(const std::u16string& Value) { FProxyAddress = Value; }
    const std::u16string& GetProxyUser() const { return FProxyUser; }
    void SetProxyUser(const std::u16string& Value) { FProxyUser = Value; }
    const std::u16string& GetProxyPassword() const { return FProxyPassword; }
    void SetProxyPassword(const std::u16string& Value) { FProxyPassword = Value; }
    // Copies the parameters of another I/O component or a parameters object; anything else is ignored.
    void AssignParams(TObject* Source);

    TCVProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;

    // Loads and saves (corvane_io_load.cpp, corvane_io_save.cpp). ------------------------------------------
    // By the file's extension (URLs have their own path, and so do formats imported by name, AVI).
    virtual void LoadFromFile(const std::string& FileName);
    // By the file's content.
    virtual void LoadFromFileAuto(const std::string& FileName);
    // Writes beside any file of the name, which it replaces only when the writer succeeded. A writer's failure sets
    // Aborting; a file that cannot be created or replaced, and a write the system refused (a full disk), set
    // Aborting, run the finish step and raise with the system's reason, the file keeping every byte.
    virtual void SaveToFile(const std::string& FileName);
    virtual void LoadFromFileFormat(const std::string& FileName, TIOFileTypeCode FileFormat);
    // A block of the caller's memory, loaded synchronously (the block is only borrowed for the call).
    virtual void LoadFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileTypeCode FileFormat);
    // The parameters and read-back values of a picture, without its pixels.
    virtual void ParamsFromFile(const std::string& FileName);
    virtual void ParamsFromFileFormat(const std::string& FileName, TIOFileTypeCode FileFormat);
    virtual void ParamsFromStream(TStream* Stream);
    virtual void ParamsFromStreamFormat(TStream* Stream, TIOFileTypeCode FileFormat);
    // By the stream's content; a stream whose format is not found keeps its position.
    virtual void LoadFromStream(TStream* Stream);
    virtual void LoadFromStreamFormat(TStream* Stream, TIOFileTypeCode FileFormat);
    virtual void SaveToStream(TStream* Stream, TIOFileTypeCode FileFormat);
    // Loading from an http, https or ftp address (io/url/url_loader.cpp): the download goes into a memory stream,
    // which LoadFromStream reads by its content. A download that fails (CVGetFromURL) sets Aborting and finishes.
    virtual void LoadFromURL(const std::string& URL);

    // The per-format front ends (corvane_io_front_ends.cpp). ----------------------------------------------------
    // Each loads into or saves the picture in one format, and follows the frame of front_end_frame.cpp: in
    // AsyncMode it hands itself to a worker (a function then returns -1); it finishes once it has looked for a
    // picture. A load clears FileName, and a file load then sets it; a file save names the file written. A file
    // that cannot be opened raises, with Aborting set and no finish step; one that cannot be created or replaced
    // (its folder takes no new file) raises after the finish step, with Aborting set. A file save replaces an
    // existing file only once the writer has written the whole new one: without a picture, or when the writer
    // fails, raises or is stopped, the existing file keeps its bytes.
    //
    // GIF: frame GIF_ImageIndex as a viewer shows it (the frames before it drawn under it); returns the file's
    // frame count. Background becomes the file's transparent colour when it has one, else its background.
    int32_t LoadFromFileGIF(const std::string& FileName);
    int32_t LoadFromStreamGIF(TStream* Stream);
    void SaveToFileGIF(const std::string& FileName);
    void SaveToStreamGIF(TStream* Stream);
    // Windows bitmaps.
    void LoadFromFileBMP(const std::string& FileName);
    void LoadFromStreamBMP(TStream* Stream);
    void SaveToFileBMP(const std::string& FileName);
    void SaveToStreamBMP(TStream* Stream);
    // Icons: picture ICO_ImageIndex of the file, its transparency as the alpha channel; a save writes the picture
    // at each leading ICO_Sizes entry of positive width, at the depth beside it in ICO_BitCount.
    void LoadFromFileICO(const std::string& FileName);
    void LoadFromStreamICO(TStream* Stream);
    void SaveToFileICO(const std::string& FileName);
    void SaveToStreamICO(TStream* Stream);
    // Cursors: picture CUR_ImageIndex with its hot spot; read only.
    void LoadFromFileCUR(const std::string& FileName);
    void LoadFromStreamCUR(TStream* Stream);
    // PNG: Background becomes the file's background colour (a file load without one keeps it); an alpha channel
    // is saved as the file's alpha.
    void LoadFromFilePNG(const std::string& FileName);
    void LoadFromStreamPNG(TStream* Stream);
    void SaveToFilePNG(const std::string& FileName);
    void SaveToStreamPNG(TStream* Stream);
    // Portable bitmaps, grey maps and pixmaps. A file save keeps a cv48RGB picture at 16 bits a sample; a stream
    // save converts it to cv24RGB first, like every picture in another format than cv24RGB and cv1g.
    void LoadFromFilePXM(const std::string& FileName);
    void LoadFromStreamPXM(TStream* Stream);
    void SaveToFilePXM(const std::string& FileName);
    void SaveToStreamPXM(TStream* Stream);
    // Photoshop PSD. With PSD_LoadLayers and an attached picture view the file's layers become the view's layers
    // (replacing them with PSD_ReplaceLayers, else added above them); a file of one layer gives its transparency
    // as the picture's alpha channel. A save with an attached picture view writes the view's layers and their
    // merged picture; without one, the picture as the only layer.
    void LoadFromFilePSD(const std::string& FileName);
    void LoadFromStreamPSD(TStream* Stream);
    void SaveToFilePSD(const std::string& FileName);
    void SaveToStreamPSD(TStream* Stream);
    // Targa: the file's alpha becomes the picture's alpha channel, and an alpha channel is saved as the file's.
    void LoadFromFileTGA(const std::string& FileName);
    void LoadFromStreamTGA(TStream* Stream);
    void SaveToFileTGA(const std::string& FileName);
    void SaveToStreamTGA(TStream* Stream);
    // PCX: with StreamHeaders a stream load takes the "PCX2" stream header or its older "PCX" form, and a stream
    // save writes "PCX2", whose length is filled in only when the save succeeded.
    void LoadFromFilePCX(const std::string& FileName);
    void LoadFromStreamPCX(TStream* Stream);
    void SaveToFilePCX(const std::string& FileName);
    void SaveToStreamPCX(TStream* Stream);
    // DCX: loads read page ImageIndex; saves make a one-page DCX of whatever the stream or file held.
    // InsertToFileDCX inserts the picture into an existing file as page DCX_ImageIndex (at the end when it is the
    // page count; past that, the file stays as it was and Aborting is set); it changes neither FileName nor
    // FileType. The file is edited whole in memory and replaced as the page edits below do.
    void LoadFromFileDCX(const std::string& FileName);
    void LoadFromStreamDCX(TStream* Stream);
    void SaveToFileDCX(const std::string& FileName);
    void SaveToStreamDCX(TStream* Stream);
    void InsertToFileDCX(const std::string& FileName);

    // TIFF: page TIFF_ImageIndex (or the SubIFDs element TIFF_SubIndex names) with its alpha sample as the
    // alpha channel and its metadata in the parameters; returns the file's page count. A stream load reads past a
    // "TIFF" stream header while StreamHeaders is set. A save writes a new one-page file with the parameters' TIFF
    // settings; a stream save starts with the "TIFF" stream header while StreamHeaders is set.
    int32_t LoadFromFileTIFF(const std::string& FileName);
    int32_t LoadFromStreamTIFF(TStream* Stream);
    void SaveToFileTIFF(const std::string& FileName);
    void SaveToStreamTIFF(TStream* Stream);
    // DICOM pictures (read only); every data element goes to the parameters' DICOM tag list.
    void LoadFromFileDICOM(const std::string& FileName);
    void LoadFromStreamDICOM(TStream* Stream);
    // Camera RAW files (read only). LoadJpegFromFileCRW loads the largest JPEG picture embedded in a Canon CRW
    // file instead of its sensor data; an empty name does nothing.
    void LoadFromFileRAW(const std::string& FileName);
    void LoadFromStreamRAW(TStream* Stream);
    void LoadJpegFromFileCRW(const std::string& FileName);
    // Wireless bitmaps; detection never finds them, so streams load by this method or LoadFromStreamFormat.
    void LoadFromFileWBMP(const std::string& FileName);
    void LoadFromStreamWBMP(TStream* Stream);
    void SaveToFileWBMP(const std::string& FileName);
    void SaveToStreamWBMP(TStream* Stream);
    // Headerless pixel data in the layout of the BMPRAW_ parameters. A load reads into the picture as the caller
    // prepared it (size and pixel format); an empty picture is a failed load.
    void LoadFromFileBMPRAW(const std::string& FileName);
    void LoadFromStreamBMPRAW(TStream* Stream);
    void SaveToFileBMPRAW(const std::string& FileName);
    void SaveToStreamBMPRAW(TStream* Stream);
    // JPEG: a stream load reads past a "JFIF" stream header when the stream starts with one (whatever
    // StreamHeaders says) and then ends after the data it announces; a save prepares JPEG_MarkerList (resolution
    // resource, IPTC, EXIF, XMP) and writes it with the picture.
    void LoadFromFileJpeg(const std::string& FileName);
    void LoadFromStreamJpeg(TStream* Stream);
    void SaveToFileJpeg(const std::string& FileName);
    void SaveToStreamJpeg(TStream* Stream);
    // JPEG 2000: JP2 files and bare code streams, one codec for both; a save writes the container named.
    void LoadFromFileJP2(const std::string& FileName);
    void LoadFromStreamJP2(TStream* Stream);
    void SaveToFileJP2(const std::string& FileName);
    void SaveToStreamJP2(TStream* Stream);
    void LoadFromFileJ2K(const std::string& FileName);
    void LoadFromStreamJ2K(TStream* Stream);
    void SaveToFileJ2K(const std::string& FileName);
    void SaveToStreamJ2K(TStream* Stream);

    // PostScript and PDF documents (corvane_io_documents.cpp). --------------------------------------------------
    // One-page documents, written in the frame like the saves above (file type ioPS or ioPDF); the parameters'
    // PS_ and PDF_ options choose paper, compression and document information.
    void SaveToFilePS(const std::string& FileName);
    void SaveToStreamPS(TStream* Stream);
    void SaveToFilePDF(const std::string& FileName);
    void SaveToStreamPDF(TStream* Stream);
    // Documents of many pages: Create opens a new file (a file that cannot be created raises, and no document is
    // open then), each SaveToPS or SaveToPDF adds the picture as a page, and Close completes the document and closes
    // the file. The file is written beside any file of its name, which it replaces only at a close that completed
    // it: until then, and when a step failed (a page refused or cut short, even with good pages after it, or a close
    // that could not complete the document), an existing file keeps every byte and the close sets Aborting; a write
    // the system refused (a full disk) makes the close raise EWriteError with the system's reason as well, except
    // the close that creating another document makes. A PDF is written whole at its close.
    // Adding a page converts a picture that is neither cv24RGB nor cv1g to cv24RGB in place. These run on the caller's
    // thread and end without a finish step; a writer that fails sets Aborting. One PostScript and one PDF document may
    // be open at a time (creating another completes the open one first); destroying the component completes both.
    void CreatePSFile(const std::string& FileName);
    void SaveToPS();
    void ClosePSFile();
    void CreatePDFFile(const std::string& FileName);
    void SaveToPDF();
    void ClosePDFFile();

    // Text output (corvane_io_text.cpp). ------------------------------------------------------------------------
    // Writes the picture as text, lines ending in CR LF: saved in ImageFormat (on this thread, with that save's
    // progress and finish) as a constant byte array, hexadecimal bytes or Base64, or drawn as ASCII art from a
    // cv24RGB picture. A file that cannot be created (or replaced) raises before anything is written, and a write
    // that fails raises, each with Aborting set and the finish step run once, an existing file keeping its bytes. When
    // the save fails, the text file is not written (an existing one keeps its bytes) and Aborting stays set; ASCII art
    // of another pixel format leaves an empty file. Params' FileName names the text file once written.
    void SaveToText(const std::string& FileName, TIOFileTypeCode ImageFormat, TCVTextFormat TextFormat);

    // Pages of multi-page files (corvane_io_pages.cpp). -------------------------------------------------------
    // Each runs on a worker in AsyncMode (returning -1) and ends with one finish step; none changes FileName or
    // FileType. Without a picture each finishes at once and returns 0, the file as it was. A file edit builds the
    // whole new file in memory and puts it in the file's place through the replacing write
    // (platform/base/replacing_file.h), so the file is changed whole or not at all. A file that cannot be opened
    // raises EFOpenError with Aborting set and no finish step; one that cannot be replaced (its folder takes no new
    // file), or a write that fails, sets Aborting, runs the finish step and then raises (EFCreateError,
    // EWriteError), the file keeping every byte.
    //
    // Inserts the picture as frame GIF_ImageIndex of an existing GIF (appended past the last frame), growing
    // GIF_WinWidth and GIF_WinHeight to hold it at GIF_XPos, GIF_YPos; the file then becomes an endlessly
    // looping animation of that screen size. Returns the new frame count, 0 when nothing was inserted (Aborting
    // set, the file as it was).
    int32_t InsertToFileGIF(const std::string& FileName);
    // Puts the picture in the place of frame GIF_ImageIndex: the frame deleted and the picture inserted, in one
    // edit, so that an insertion that is refused (a picture too large for a GIF, a damaged file) loses no frame.
    int32_t ReplaceFileGIF(const std::string& FileName);
    // Inserts the picture as page TIFF_ImageIndex of an existing little-endian TIFF (appended past the last
    // page); anything else is refused with Aborting set and left as it was, as is a file whose insertion fails or
    // is stopped. Returns the new page count. The stream form works on a TIFF starting at position 0.
    int32_t InsertToFileTIFF(const std::string& FileName);
    int32_t InsertToStreamTIFF(TStream* Stream);
    // Put the picture in the place of page TIFF_ImageIndex (appended past the last page). The file changes only
    // when the whole replacement succeeds: one the insertion refuses keeps every byte, with Aborting set.
    // The stream forms read the whole stream and build the whole result in memory, and write the stream only at
    // the end, from position 0, in one write followed by setting its size. A stream that refuses that final
    // write (it raises) sets Aborting, runs the finish step and passes the exception on: what the stream then
    // holds is its own affair (a file stream keeps the bytes written before the failure, the rest as it was).
    int32_t ReplaceFileTIFF(const std::string& FileName);
    int32_t ReplaceStreamTIFF(TStream* Stream);

    // JPEG metadata without re-encoding (io/files/jpeg_metadata.cpp). ----------------------------------------------
    // Writes the resolution into the APP13 resolution resource of JPEG_MarkerList, when there is one.
    void UpdateAPP138BimResolution();
    // Rewrite the file with the parameters' IPTC (EXIF) block in place of its own; true when the block was
    // placed. The file is left alone when it is no JPEG; one that cannot be read raises. Ends with the finish step.
    bool InjectJpegIPTC(const std::string& FileName);
    bool InjectJpegEXIF(const std::string& FileName);
    // The same from one stream into another, without progress and finish.
    bool InjectJpegIPTCStream(TStream* InStream, TStream* OutStream);
    bool InjectJpegEXIFStream(TStream* InStream, TStream* OutStream);

    // AVI files (io/avi/avi_files.cpp), read and written through the media layer. A component has one file open
    // for reading or one open for writing, never both; destroying the component closes it.
    // OpenAVIFile opens the file's first video stream for reading: its frame count, or 0 with Aborting set when the
    // file cannot be read (no file, no video stream, a stream that cannot be decoded). No finish step.
    int32_t OpenAVIFile(const std::string& FileName);
    // Frame Index of the open file into the picture (24-bit, or as stored for frames of 8 bits and fewer), with
    // the frame count and the frame delay in the parameters; ends with the finish step. Without an open file or
    // with an index out of range it only finishes; a frame that cannot be decoded sets Aborting. In AsyncMode, on
    // a worker.
    void LoadFromAVI(int32_t Index);
    bool IsOpenAVI() const;
    // The ".avi" load: frame ImageIndex of the file, then FileName and FileType ioAVI; in AsyncMode on a worker.
    void LoadAVIFile(const std::string& FileName);
    // Creates the file for writing at Rate frames a second with the compressor of the four-character Codec (empty:
    // the compressor dialog asks). The file is written beside any file of its name, which keeps every byte until
    // CloseAVIFile completes the new one (platform/base/replacing_file.h). A file that cannot be created (or
    // replaced) raises EInvalidGraphic "unable to create AVI file"; a cancelled dialog or an unknown compressor
    // sets Aborting and leaves nothing open and no new file.
    void CreateAVIFile(const std::string& FileName, int32_t Rate, const std::string& Codec);
    // Appends the picture as the next frame: 8-bit grey with a colour table of its own when the parameters describe
    // 8-bit grey, else 24-bit, or 32-bit with the alpha in the fourth byte; a picture neither cv24RGB nor cv1g written
    // as grey becomes cv24RGB first, in the component. A frame the compressor cannot take (avimux's sizes) sets
    // Aborting; refused as the first frame, the file is closed and removed, a write the system refused raising.
    void SaveToAVI();
    // Closes the file either way it was opened, completing a written one, which then takes its file's place. A
    // written file that cannot be completed, lacks a frame SaveToAVI refused, or was left empty (an encoder closed
    // before its first frame) sets Aborting and is removed, any file of its name as it was; where the system
    // refused a write (a full disk) or the file could not be put in place, the close then raises EWriteError with
    // the system's reason (not the close that opening or creating another file makes).
    void CloseAVIFile();

    // The media graph and media files (io/media/media_files.cpp). GetDShowParams: the component's graph object,
    // made on first use and aimed at the attached view's window with CVM_DSHOWNEWFRAME and CVM_DSHOWEVENT.
    TCVDirectShow* GetDShowParams();
    // The graph object only when it was made; never makes one.
    TCVDirectShow* GetDShowParamsIfMade() const;
    // Called by the view after it made a new window: the graph object's messages follow it.
    void RecreatedTCorvaneViewHandle();
    // Opens a media file paused with a grabber: its frame count, with the count, the size and the file name in
    // the parameters; 0 with Aborting set when the file has no duration or no video frames (it stays open).
    int32_t OpenMediaFile(const std::string& FileName);
    // Frame Index of the open media file into the picture, with the frame delay in the parameters. No finish step.
    void LoadFromMediaFile(int32_t Index);
    void CloseMediaFile();
    bool IsOpenMediaFile() const;

    // Metafiles (corvane_io_metafile.cpp), rendered through the platform's metafile player. A Width or Height
    // below 0 follows the other by the metafile's aspect (both: its own size); the result is limited to
    // cvgMaxImageEMFSize a side, and a size that follows the metafile's frame to what its records can stand for
    // (as a picture against its file, qm::CodecBlockBudget at the packed ratio), in proportion.
    // ImportMetaFile renders a loaded metafile into the picture as 24-bit pixels over Background; WithAlpha makes
    // the pixels it does not paint transparent. A zero Width or Height changes nothing; a zero result sets
    // Aborting. No finish step.
    void ImportMetaFile(const TMetafile& Metafile, int32_t Width, int32_t Height, bool WithAlpha);
    // The same from a file (in AsyncMode on a worker), naming the file in the parameters, with the finish step; a
    // file that cannot be read as a metafile sets Aborting.
    void ImportMetafile(const std::string& FileName, int32_t Width, int32_t Height, bool WithAlpha);
    // Draws the file's metafile over the picture at (X, Y), sized as above but up to 16000 a side, into an area
    // one pixel narrower and lower than that size; only pixels inside the picture are read or changed.
    void MergeMetafile(const std::string& FileName, int32_t X, int32_t Y, int32_t Width, int32_t Height);

    // The views' own files (corvane_io_viewer_files.cpp): vector objects (ioCVV), layers (ioLYR), layers with
    // objects (ioALL). Into an attached view that holds them (a vector view for objects, any picture view for
    // layers) they load as that view's own load, without a finish step; otherwise a scratch vector view reads the
    // file, and its picture, layers merged and objects drawn in, becomes the component's, with the finish step.
    // The stream form loads only into such a view and never finishes. Both set FileType to the code asked for,
    // even one that is none of the three (which loads nothing); a file or stream that could not be read, or
    // nothing read, sets Aborting.
    void LoadViewerFile(const std::string& FileName, int32_t FileType);
    void LoadViewerStream(TStream* Stream, int32_t FileType);
    static bool IsViewerFileType(int32_t FileType)
    {
        return FileType == ioCVV || FileType == ioLYR || FileType == ioALL;
    }

    // Printing (corvane_io_print.cpp). Lengths are in inches, resolutions in pixels per inch; the caller opens and
    // closes the print job. Each starts with Aborting clear; one that cannot print prints nothing and sets
    // Aborting, without a finish step: without a canvas or a consistent picture, with a margin below 0 or not a
    // number, with margins that leave less than qm::kLeastPrintRoom between them on the page (qm::MarginsFit, the
    // print forms' own rule), with a rectangle not wholly on the canvas's page (qm::RectFit), or when not a device
    // pixel of the picture would be printed. ---------------------------------------------------------------------
    // The picture at (X, Y) with the given size on a canvas of DpiX x DpiY (its page: the canvas's pixels at that
    // resolution), resampled with PrintSubsamplingFilter where it is printed smaller than its pixels.
    void PrintImagePosEx(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, double X, double Y, double Width, double Height,
                         double GammaCorrection);
    // The same at the canvas's own resolution.
    void PrintImagePos(TCanvas* Canvas, double X, double Y, double Width, double Height, double GammaCorrection);
    // The picture laid out on a page of PageWidth x PageHeight inside the margins (qm::PlaceOnPage), its own
    // size taken from the attached view's resolution, else from Params. Once the margins fit, a picture larger
    // than the room between them (its own or the specified size) is printed as far as the canvas reaches.
    void PrintImageEx(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, double PageWidth, double PageHeight,
                      double MarginLeft, double MarginTop, double MarginRight, double MarginBottom,
                      TCVVerticalPos VerticalPos, TCVHorizontalPos HorizontalPos, TCVSize Size, double SpecWidth,
                      double SpecHeight, double GammaCorrection);
    // The same on the whole canvas (nil: the printer's page), at its resolution.
    void PrintImage(TCanvas* Canvas, double MarginLeft, double MarginTop, double MarginRight, double MarginBottom,
                    TCVVerticalPos VerticalPos, TCVHorizontalPos HorizontalPos, TCVSize Size, double SpecWidth,
                    double SpecHeight, double GammaCorrection);
    // The printer's page (nil: Printer()) drawn small into Bitmap, at most MaxBitmapWidth - 5 by
    // MaxBitmapHeight - 5 and never larger than the page at the printer's resolution, white, with the picture laid out
    // as PrintImage would and the margins dashed over it (inverting what lies under them), the margins judged on
    // the printer's paper as PrintImage judges them. A page without size leaves Bitmap as it was; margins that
    // would print nothing leave the page white, without picture or dashes. Either sets Aborting.
    void PreviewPrintImage(TBitmap* Bitmap, int32_t MaxBitmapWidth, int32_t MaxBitmapHeight, TPrinter* Printer,
                           double MarginLeft, double MarginTop, double MarginRight, double MarginBottom,
                           TCVVerticalPos VerticalPos, TCVHorizontalPos HorizontalPos, TCVSize Size, double SpecWidth,
                           double SpecHeight, double GammaCorrection);
    // Opens a print-preview form on PrintPreviewParams (resetting the printer first with AutoResetPrinter); true
    // when it printed. False without a picture larger than 1 x 1 or without a form to show.
    bool DoPrintPreviewDialog(TCVDialogType DialogType, const std::string& TaskName, bool PrintAnnotations,
                              const std::string& Caption);
    // The print log shared by every component: setting a name creates or empties that file (raising EInOutError
    // when it cannot); empty writes no log.
    std::string GetPrintLogFile() const;
    void SetPrintLogFile(const std::string& Value);
    // Fired with the form just before a print-preview form or the save-parameters dialog is shown.
    TIOPreviewEvent OnIOPreview;

    // The save-parameters dialog (corvane_io_previews.cpp) on the picture, offering Pages: true when it closed
    // with OK (its options then are in Params), or when OnDoPreviews took the call. False without a picture, or
    // when the pages leave nothing to show. A picture neither cv24RGB nor cv1g is converted to cv24RGB first.
    bool DoPreviews(TPreviewParams Pages);
    // Asked first by DoPreviews; a handler that sets Handled shows its own dialog instead.
    TCVDoPreviewsEvent OnDoPreviews;

    // Acquisition and screen capture (corvane_io_acquire.cpp). ----------------------------------------------------
    // One page from the selected TWAIN source or WIA device into the picture: true when a page came. Nothing is
    // done (true, no finish step) while a modeless acquisition is open. In AsyncMode a WIA page is read on a
    // worker and the call answers true; a TWAIN page always stays on this thread, since its source's windows belong
    // to it. Otherwise it ends with one finish step, also when it fails or raises.
    bool Acquire(TCVAcquireApi Api);
    // The device-selection dialog; true when the user chose a device. A cancelled choice keeps the selection.
    bool SelectAcquireSource(TCVAcquireApi Api);
    // Starts a modeless TWAIN acquisition whose pages reach the picture (or OnAcquireBitmap) while the program's
    // loop runs; only with a view attached that is a window control, and only one at a time. AcquireClose ends it.
    // A page that cannot be taken (more than a picture may hold, a transfer the source fails) sets Aborting and
    // leaves the picture as it was; no later page is taken, and the session closes (a failed transfer's with the
    // source's dialog, when it shows one).
    bool AcquireOpen();
    void AcquireClose();
    bool IsAcquireOpen() const { return FModelessSession != nullptr; }
    // Fires OnAcquireBitmap when assigned; Handled keeps the caller's value otherwise.
    virtual void DoAcquireBitmap(TCVBitmap* ABitmap, bool& Handled);
    // The modeless session's page and close callbacks.
    virtual void TWMultiCallBack(TCVBitmap& ABitmap, TIOParamsVals*& IOParams);
    virtual void TWCloseCallBack();
    // The component's WIA object, made on first use with WiaOnProgress as its progress handler.
    virtual TCVWia* GetWIAParams();
    // Relays a WIA transfer's progress; false (asking the transfer to stop) once Aborting is set.
    bool WiaOnProgress(int32_t Percentage);
    // Copies the whole screen, the active window or its client area into the picture as cv24RGB at the screen's
    // resolution, with the arrow cursor drawn at the pointer unless MouseCursor is crNone (any other value draws
    // the arrow). In AsyncMode on a worker. Ends with one finish step, also when nothing could be captured (no
    // active window, a window gone meanwhile, a screen that cannot be read), which leaves the picture as it was.
    void CaptureFromScreen(TCVCSSource Source, TCursor MouseCursor);
    TCVAcquireBitmapEvent OnAcquireBitmap;
    // The open and save picture dialogs in one call (corvane_io_dialogs.cpp): the chosen name, or empty after a
    // cancel. FilterIndex counts from 1; an empty Title leaves the dialog's own. The open dialog leaves
    // Params.ImageIndex at the frame chosen in its strip of frames; the save dialog edits Params through its
    // Advanced button and offers no video entry.
    std::string ExecuteOpenDialog(const std::string& InitialDir, const std::string& InitialFileName, bool AlwaysAnimate,
                                  int32_t FilterIndex, const std::string& ExtraFilter, const std::string& Title);
    std::string ExecuteSaveDialog(const std::string& InitialDir, const std::string& InitialFileName, bool AlwaysAnimate,
                                  int32_t FilterIndex, const std::string& ExtraFilter, const std::string& Title);

    // Progress, finish and refresh (corvane_io.cpp). ---------------------------------------------------------
    // The progress relay every reader and writer reports to.
    virtual void DoIntProgress(TObject* Sender, int32_t Percent);
    // The finish step: progress 100, then OnFinishWork.
    virtual void DoFinishWork();
    // Refreshes whatever shows the picture.
    void Update();
    // A read resolution below 2 becomes the default resolution.
    void CheckDPI();
    // Makes the picture's pixels square when the read resolutions differ (resolution_adjust.cpp): the axis with
    // fewer pixels is scaled to the other axis' resolution, resampled when FilteredAdjustDPI is set, else
    // stretched; an alpha channel is stretched along. Params' resolutions and size follow; the caller hands the
    // resolution to the view (SetViewerDPI). Loads call it after CheckDPI when AutoAdjustDPI is set.
    void AdjustDPI();
    // Hands the resolution to an attached single-picture view.
    virtual void SetViewerDPI(int32_t DpiX, int32_t DpiY);
    // False without a picture. Re-wraps an attached class-library bitmap; then true when Formats is empty or
    // holds the picture's pixel format.
    bool MakeConsistentBitmap(TCVPixelFormatSet Formats);

    // Worker threads (corvane_io_async.cpp). -----------------------------------------------------------------
    // True on a worker thread of this component.
    bool IsInsideAsyncThreads() const;
    // Returns once no worker of the component is left; Abort first asks the running ones to stop. Never from
    // a worker of the component.
    void WaitThreads(bool Abort);
    // Returns once every worker has paused at a pause point (or finished its call).
    void SuspendThreads();
    void ResumeThreads();
    int32_t GetAsyncRunning();
    int32_t GetThreadsCount();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // The descriptor of a built-in format, looked up once per load or save and handed down; a descendant may
    // supply its own.
    virtual const qm::TCVFormatDescriptor* GetFormatDescriptor(TIOFileTypeCode FileType) const;

    // True when the call should run on a worker: the component does not own its picture, AsyncMode is set and the
    // caller is not a worker of the component (nor inside a call that must stay synchronous).
    bool ShouldRunAsync() const;
    // Starts a worker for the call when ShouldRunAsync; true when it did.
    bool StartAsync(TCVIOCall Call);
    // The progress record of a load or save: the relay, the component, Aborting.
    TProgressRec MakeProgressRec();
    // A load or save that cannot run: Aborting set, then the finish step.
    void FailAndFinish();

private:
    friend class TCVIOThread;

    // The public operation a registry load came from.
    enum class TLoadEntry : uint8_t
    {
        File,
        FileFormat,
        Stream,
        StreamFormat
    };

    // Attachment helpers: the shared bookkeeping, and the view's window link.
    void ForgetView(bool Unregister);
    bool DetachForCallerPicture(bool Nil);

    // A viewer file read by the attached view itself; empty when no attached view holds that kind of file.
    std::optional<bool> ReadViewerIntoView(TStream& Stream, int32_t FileType);
    // The same under the load's budget: false once it is spent.
    std::optional<bool> ReadViewerWithinBudget(TStream& Stream, int32_t FileType);

    // Loads (corvane_io_load.cpp).
    // A built-in format's load in the frame, run as the format's named method would run it when it has one (the
    // named methods come here too); returns what the frame returns.
    int32_t LoadBuiltInFile(const std::string& FileName, const qm::TCVFormatDescriptor& Format);
    int32_t LoadBuiltInStream(TStream* Stream, const qm::TCVFormatDescriptor& Format);
    void DispatchStreamLoad(TStream* Stream, TIOFileTypeCode FileType, bool Detected);
    bool StartAsyncLoad(TLoadEntry From, const std::string* FileName, TStream* Stream, TIOFileTypeCode FileType);
    void RegistryLoad(const TCVFileFormatInfo& Entry, const std::string* FileName, TStream* Stream, TLoadEntry From);
    void ReadThroughRegistry(const TCVFileFormatInfo& Entry, TStream* Stream, const std::string* FileName,
                             TLoadEntry From);
    void ReadParams(TStream* Stream, TIOFileTypeCode FileFormat);
    // Runs Read, the reading of a load whose source holds FileBytes, under the load's budget (qm::TLoadBudget):
    // whatever it allocates is charged where it is allocated. A spent budget is a failed load: Aborting is set, true
    // is returned, and nothing Read raised for it leaves. Every way a picture reaches the component reads through
    // here, after any hand-over to a worker, so that the worker's account is the load's.
    bool ReadWithinBudget(int64_t FileBytes, const std::function<void()>& Read);
    // Renders the metafile into Picture at Size over the background (ImportMetaFile's reading).
    void PlayMetafileInto(const TMetafile& Metafile, TSize Size, bool WithAlpha, TCVBitmap& Picture);

    // Saves (corvane_io_save.cpp).
    bool HasPictureToSave();
    // The TIFF page edits on a copy of the file (corvane_io_pages.cpp): an insertion, or a replacement.
    int32_t EditPagesTIFF(TMemoryStream& Edited, bool Replace);
    int32_t EditFileTIFF(const std::string& FileName, bool Replace);
    int32_t EditStreamTIFF(TStream* Stream, bool Replace);
    int32_t EditFileGIF(const std::string& FileName, bool Replace);
    using TJpegInjector = std::function<bool(TStream* In, TStream* Out, TProgressRec& Progress)>;
    // The file's JPEG copied with a new block by Inject and put in its place whole (jpeg_metadata.cpp), with the
    // finish step; a file that cannot be opened raises with Aborting set, one that cannot be replaced (or a write
    // that fails) sets Aborting, finishes and raises.
    bool InjectJpegBlock(const std::string& FileName, const TJpegInjector& Inject);
    bool WriteTextFile(const std::string& FileName, TIOFileTypeCode ImageFormat, TCVTextFormat TextFormat,
                       bool& Finished);
    // Runs Change, a change of an existing file through the replacing write, then the finish step: a file that
    // cannot be opened raises with Aborting set and no finish step; one that cannot be replaced, or a write that
    // fails, sets Aborting, runs the finish step and raises, the file keeping every byte.
    void RunFileChange(const std::function<void()>& Change);
    // RunFileChange of Edit over the file in memory (qm::EditFileWhole); Edit returning false sets Aborting.
    void RunFileEdit(const std::string& FileName, const std::function<bool(TMemoryStream&)>& Edit);
    // A built-in format's save in the frame, run as the format's named method would run it when it has one (the
    // named methods come here too).
    void SaveBuiltInFile(const std::string& FileName, const qm::TCVFormatDescriptor& Format);
    void SaveBuiltInStream(TStream* Stream, const qm::TCVFormatDescriptor& Format);

    // The front-end frame (front_end_frame.cpp), the same for every built-in format. Each starts Call on a
    // worker when the component runs asynchronously (a load then returns -1); a load returns what the
    // format's reader step counted.
    int32_t LoadFileFrontEnd(const TCVIOCall& Call, const qm::TCVFormatDescriptor& Format);
    int32_t LoadStreamFrontEnd(const TCVIOCall& Call, const qm::TCVFormatDescriptor& Format);
    // Writes a whole new file, which replaces the old one only once the writer succeeded. Saves that edit an
    // existing file (page inserts) open that file in place and do not come here.
    void SaveFileFrontEnd(const TCVIOCall& Call, const qm::TCVFormatDescriptor& Format);
    void SaveStreamFrontEnd(const TCVIOCall& Call, const qm::TCVFormatDescriptor& Format);
    // True when there is a picture to save and a writer for it; else the save fails and finishes here.
    bool CanSave(const qm::TCVFormatDescriptor& Format);
    int32_t SyncLoadFrontEnd(TStream* Stream, const qm::TCVFormatDescriptor& Format, const std::string* FileName);
    std::optional<int32_t> ReadFrontEnd(qm::TCVFormatHost& Host, TStream* Stream, const qm::TCVFormatDescriptor& Format,
                                        TProgressRec& Progress, bool FromFile);
    void SyncSaveFrontEnd(TStream* Stream, const qm::TCVFormatDescriptor& Format, bool ToFile);
    void WriteFrontEnd(TStream* Stream, const qm::TCVFormatDescriptor& Format, TProgressRec& Progress);
    // Converts the picture in place to cv24RGB unless its format is one of Keeps (an empty set keeps any);
    // false, with Aborting set, when the conversion fails.
    bool ConvertForWriter(const TCVPixelFormatSet& Keeps);
    // Runs a writer: one that raises (a codec library, a full disk) has failed like one that sets Aborting.
    void RunWriter(const std::function<void()>& Write);
    void RegistrySave(const TCVFileFormatInfo& Entry, const std::string* FileName, TStream* Stream);
    void SaveByExtension(const std::string& FileName, const std::string& Extension);

    // Worker threads (corvane_io_async.cpp).
    void ThreadFinished(TCVIOThread& Thread);
    void JoinFinishedThreads();

    // True when a worker of this component must post to the attached view instead of calling it.
    bool PostsToView() const;

    // Documents of many pages (corvane_io_documents.cpp): adds the picture as a page through Write, setting the
    // document's Failed when the page is refused; closes both documents, never raising, when the component goes.
    template <typename TWrite>
    void AddDocumentPage(bool Open, bool& Failed, TWrite Write);
    // A new document's file; one that cannot be created (or replaced) sets Aborting and raises.
    std::unique_ptr<qm::TReplacingFileStream> OpenDocumentFile(const std::string& FileName);
    // Runs a document's closing writer: true when it wrote everything (a failure sets Aborting).
    bool RunCloseWriter(const std::function<void()>& Close);
    // Puts a closed document's file in place when Written, else sets Aborting; a write the system refused, or a
    // commit that failed, sets Aborting and raises EWriteError with the system's reason.
    void CompleteDocument(qm::TReplacingFileStream& File, bool Written);
    // Printing (corvane_io_print.cpp): PrintImageEx's work with the margins judged on a paper of PaperWidth x
    // PaperHeight (the page itself, or the printer's paper a preview stands for), and PrintImagePosEx's, the
    // rectangle held to the canvas's page when HeldToPage; each writes its operation's log lines. False when
    // nothing was printed.
    bool PrintLaidOut(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, const qm::TPrintPageLayout& Page, double PaperWidth,
                      double PaperHeight, double GammaCorrection);
    bool PrintAt(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, const qm::TPrintRect& Inches, bool HeldToPage,
                 double GammaCorrection);

    // Runs a document's close without raising: what failed is told by Aborting alone.
    void CloseDocumentQuietly(void (TCorvaneIO::*Close)());
    void CloseDocuments() noexcept;
    // CloseAVIFile without raising, for a file left open when another is opened: Aborting tells of it.
    void CloseAVIFileBeforeOpening();

    // The picture and what lent it.
    qm::TCVPictureAttachments FPictures{*this};
    // The attached view as a window, kept from the attachment when the view offers it.
    TCVIOViewLink* FViewLink = nullptr;
    TColor FBackground = 0;
    TMsgLanguage FMsgLanguage = msSystem;
    TIOPreviewsParams FPreviewsParams;
    bool FSimplifiedParamsDialogs = true;
    bool FBackgroundToView = false;
    std::unique_ptr<TCVTWainParams> FTWainParams;
    bool FStreamHeaders = false;
    TFont FPreviewFont;
    TCVDialogsMeasureUnit FDialogsMeasureUnit = cvduInches;
    bool FAutoAdjustDPI = false;
    bool FFilteredAdjustDPI = false;
    bool FAsyncMode = false;
    TResampleFilter FPrintSubsamplingFilter = rfFastLinear;
    std::u16string FProxyAddress;
    std::u16string FProxyUser;
    std::u16string FProxyPassword;
    TCVDitherMethod FDefaultDitherMethod = cvThreshold;
    bool FAutoResetPrinter = true;
    TIOPrintPreviewParams FPrintPreviewParams;
    std::unique_ptr<TIOParamsVals> FParams;
    std::atomic<bool> FAborting{false};
    // The open AVI file, when there is one.
    std::unique_ptr<TCVAviFileState> FAVI;
    // The graph object and the open media file, when there are.
    std::unique_ptr<TCVMediaFileState> FMedia;
    // The open modeless TWAIN acquisition (its proxy window owns it), and the WIA object once made.
    TCVTWainSession* FModelessSession = nullptr;
    std::unique_ptr<TCVWia> FWIAParams;

    // The open documents of many pages: each file (written beside the file it replaces at a close that completed
    // it) with the writer's state for it, all nil while closed. A page that was refused or failed half-way leaves
    // a document that can no longer be completed: its close keeps the file it was to replace.
    std::unique_ptr<qm::TReplacingFileStream> FPSStream;
    TCVPSHandle FPSContext;
    bool FPSFailed = false;
    std::unique_ptr<qm::TReplacingFileStream> FPDFStream;
    TCVPDFHandle FPDFContext;
    bool FPDFFailed = false;

    // The live workers and those that finished their call and wait to be joined, under FThreadsLock.
    std::mutex FThreadsLock;
    std::vector<std::unique_ptr<TCVIOThread>> FThreads;
    std::vector<std::unique_ptr<TCVIOThread>> FFinishedThreads;
    std::condition_variable FThreadsChanged;
};
