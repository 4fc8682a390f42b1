// TCorvaneIO's named per-format front ends: each looks up its format's descriptor and runs the frame of
// front_end_frame.cpp with it; the table of named methods at the end gives the call a worker would repeat.
#include "io/component/corvane_io.h"

#include "codecs/camera_raw/camera_raw.h"
#include "codecs/pcx/pcx.h"
#include "core/base/streams.h"
#include "io/component/named_methods.h"
#include "io/formats/format_descriptor.h"

#include <algorithm>
#include <array>
#include <utility>

// GIF ------------------------------------------------------------------------------------------------------------

int32_t TCorvaneIO::LoadFromFileGIF(const std::string& FileName)
{
    // The descriptor decides everything that follows. LoadBuiltInFile passes its FileType to
    // NamedMethodsOf, finds this format's row in kNamedMethods and gets a TCVIOCall that names
    // this very method, which is what a worker would repeat. GetFormatDescriptor's result is
    // dereferenced untested, so each code used this way must have a record. A descriptor with an
    // ImportFile hook takes a shortcut: the hook runs, the table is not asked, and the result is
    // 0.
    return LoadBuiltInFile(FileName, *GetFormatDescriptor(ioGIF));
}

int32_t TCorvaneIO::LoadFromStreamGIF(TStream* Stream)
{
    // The format comes from the choice of method, not from the content: FindStreamFormat is not
    // asked here, as it is in LoadFromStream. If a worker takes the call, the stream has to
    // outlive this method; LoadFromBuffer holds a TSynchronousScope around its local stream for
    // that reason.
    return LoadBuiltInStream(Stream, *GetFormatDescriptor(ioGIF));
}

void TCorvaneIO::SaveToFileGIF(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioGIF));
}

void TCorvaneIO::SaveToStreamGIF(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioGIF));
}

// BMP ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileBMP(const std::string& FileName)
{
    // LoadBuiltInFile's int32_t is dropped because this method is void. The return type also
    // matters to the table: NamedCall picks ForFile for this method and ForFileRetInt for
    // LoadFromFileGIF.
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioBMP));
}

void TCorvaneIO::LoadFromStreamBMP(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioBMP));
}

void TCorvaneIO::SaveToFileBMP(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioBMP));
}

void TCorvaneIO::SaveToStreamBMP(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioBMP));
}

// ICO and CUR ----------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileICO(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioICO));
}

void TCorvaneIO::LoadFromStreamICO(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioICO));
}

void TCorvaneIO::SaveToFileICO(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioICO));
}

void TCorvaneIO::SaveToStreamICO(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioICO));
}

// CUR has named loads but no named saves, so its table row is built with LoadNamedMethods, which
// leaves the two save slots null.
void TCorvaneIO::LoadFromFileCUR(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioCUR));
}

void TCorvaneIO::LoadFromStreamCUR(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioCUR));
}

// PNG ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFilePNG(const std::string& FileName)
{
    // Neither the extension nor the registry entry is looked up on the way to LoadBuiltInFile.
    // LoadFromFile goes by both, so the same file under another extension could take another route
    // there, while here it gets the ioPNG descriptor whatever its name.
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioPNG));
}

void TCorvaneIO::LoadFromStreamPNG(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioPNG));
}

void TCorvaneIO::SaveToFilePNG(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioPNG));
}

void TCorvaneIO::SaveToStreamPNG(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioPNG));
}

// JPEG -----------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileJpeg(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioJPEG));
}

void TCorvaneIO::LoadFromStreamJpeg(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioJPEG));
}

void TCorvaneIO::SaveToFileJpeg(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioJPEG));
}

void TCorvaneIO::SaveToStreamJpeg(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioJPEG));
}

// TIFF -----------------------------------------------------------------------------------------------------------

int32_t TCorvaneIO::LoadFromFileTIFF(const std::string& FileName)
{
    // The count is handed up as in the GIF loads, so the TIFF row mixes signatures: its loads
    // resolve to the RetInt overloads of NamedCall, its void saves to the plain ones. Making this
    // method void would still compile in the table, but would move it to ForFile.
    return LoadBuiltInFile(FileName, *GetFormatDescriptor(ioTIFF));
}

int32_t TCorvaneIO::LoadFromStreamTIFF(TStream* Stream)
{
    return LoadBuiltInStream(Stream, *GetFormatDescriptor(ioTIFF));
}

void TCorvaneIO::SaveToFileTIFF(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioTIFF));
}

void TCorvaneIO::SaveToStreamTIFF(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioTIFF));
}

// DICOM ----------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileDICOM(const std::string& FileName)
{
    // DICOM is only loaded by name; its row holds null in both save slots.
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioDICOM));
}

void TCorvaneIO::LoadFromStreamDICOM(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioDICOM));
}

// Camera RAW -----------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileRAW(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioRAW));
}

void TCorvaneIO::LoadFromStreamRAW(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioRAW));
}

void TCorvaneIO::LoadJpegFromFileCRW(const std::string& FileName)
{
    // An empty name ends the call silently: no worker, no change to Aborting and no finish step.
    // LoadFromFile treats the same input as a failed load and finishes.
    if (FileName.empty())
        return;
    // When this returns true the call has been handed over, and nothing below may run on this
    // thread. It stands before the first change to FAborting, FParams or the picture, so the
    // calling thread leaves them alone.
    if (StartAsync(TCVIOCall::ForFile(&TCorvaneIO::LoadJpegFromFileCRW, FileName)))
        return;
    {
        // A file that cannot be opened raises here, with Aborting set and before any finish step.
        FAborting = true;
        TCVWideFileStream file(FileName, qm::kOpenReadDenyWrite);
        // The flag is cleared only once the constructor has returned. Cleared any earlier, a
        // failed open would leave the component looking as if nothing had gone wrong.
        FAborting = false;
        if (MakeConsistentBitmap({})) {
            // The old picture's information goes before the codec fills in the new. FileName and
            // FileType are set only after CVCRWGetJpeg returns, so an exception from it skips them
            // as well as Update and DoFinishWork.
            FParams->ResetInfo();
            FPictures.Picture()->RemoveAlphaChannel(false, clWhite);
            CVCRWGetJpeg(*FPictures.Picture(), &file);
            FParams->FileName = FileName;
            FParams->FileType = ioRAW;
            Update();
        }
    }
    // The inner block has closed the file by now, so code that runs from the finish step does not
    // meet this method's own deny-write handle. This line is also reached when
    // MakeConsistentBitmap returns false and the block did nothing more.
    DoFinishWork();
}

// PXM ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFilePXM(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioPXM));
}

void TCorvaneIO::LoadFromStreamPXM(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioPXM));
}

void TCorvaneIO::SaveToFilePXM(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioPXM));
}

void TCorvaneIO::SaveToStreamPXM(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioPXM));
}

// PSD ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFilePSD(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioPSD));
}

void TCorvaneIO::LoadFromStreamPSD(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioPSD));
}

void TCorvaneIO::SaveToFilePSD(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioPSD));
}

void TCorvaneIO::SaveToStreamPSD(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioPSD));
}

// TGA ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileTGA(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioTGA));
}

void TCorvaneIO::LoadFromStreamTGA(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioTGA));
}

void TCorvaneIO::SaveToFileTGA(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioTGA));
}

void TCorvaneIO::SaveToStreamTGA(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioTGA));
}

// PCX ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFilePCX(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioPCX));
}

void TCorvaneIO::LoadFromStreamPCX(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioPCX));
}

void TCorvaneIO::SaveToFilePCX(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioPCX));
}

void TCorvaneIO::SaveToStreamPCX(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioPCX));
}

// DCX ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileDCX(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioDCX));
}

void TCorvaneIO::LoadFromStreamDCX(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioDCX));
}

void TCorvaneIO::SaveToFileDCX(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioDCX));
}

void TCorvaneIO::SaveToStreamDCX(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioDCX));
}

// The codec rebuilds the file's content with the new page in memory; the result takes the file's place whole.
void TCorvaneIO::InsertToFileDCX(const std::string& FileName)
{
    // This call is built by hand because the DCX row in kNamedMethods covers only the four plain
    // loads and saves. An insert reached through the table would be repeated as a load or a save.
    if (StartAsync(TCVIOCall::ForFile(&TCorvaneIO::InsertToFileDCX, FileName)))
        return;
    const qm::TCVFormatDescriptor& format = *GetFormatDescriptor(ioDCX);
    // CanSave is asked after the handover, so when a worker takes the call the calling thread does
    // not ask it. A refusal returns before FAborting or the file is touched.
    if (!CanSave(format))
        return;
    // The lambda returns !FAborting, so a flag left over from an earlier cancelled operation would
    // make a completed insert report failure.
    FAborting = false;
    RunFileEdit(FileName, [this](TMemoryStream& file) {
        TProgressRec progress = MakeProgressRec();
        // The codec works on the memory stream that RunFileEdit supplies, not on the file on disk,
        // so an insert broken off halfway has only spoiled the copy.
        CVDCXInsertStream(&file, *FPictures.Picture(), *FParams, progress);
        // The flag is read after the codec returns: false tells RunFileEdit that the rebuild was
        // aborted and its content is incomplete.
        return !FAborting;
    });
}

// WBMP -----------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileWBMP(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioWBMP));
}

void TCorvaneIO::LoadFromStreamWBMP(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioWBMP));
}

void TCorvaneIO::SaveToFileWBMP(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioWBMP));
}

void TCorvaneIO::SaveToStreamWBMP(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioWBMP));
}

// BMPRAW ---------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileBMPRAW(const std::string& FileName)
{
    // LoadFromFile needs a registry entry for the extension, or an import descriptor, before it
    // gets anywhere. This path needs only the ioBMPRAW descriptor, so it also serves a format the
    // registry does not list.
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioBMPRAW));
}

void TCorvaneIO::LoadFromStreamBMPRAW(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioBMPRAW));
}

void TCorvaneIO::SaveToFileBMPRAW(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioBMPRAW));
}

void TCorvaneIO::SaveToStreamBMPRAW(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioBMPRAW));
}

// JP2 --------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileJP2(const std::string& FileName)
{
    // JP2 and J2K are separate codes with separate descriptors and table rows. The code here and
    // the row that names this method must agree, or a worker would repeat the load as the other
    // format.
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioJP2));
}

void TCorvaneIO::LoadFromStreamJP2(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioJP2));
}

void TCorvaneIO::SaveToFileJP2(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioJP2));
}

void TCorvaneIO::SaveToStreamJP2(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioJP2));
}

// J2K --------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileJ2K(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioJ2K));
}

void TCorvaneIO::LoadFromStreamJ2K(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioJ2K));
}

void TCorvaneIO::SaveToFileJ2K(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioJ2K));
}

void TCorvaneIO::SaveToStreamJ2K(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioJ2K));
}

// The named methods' table -----------------------------------------------------------------------------------

namespace qm::named_front_ends {
namespace {

// The call a worker repeats for a named method, by the method's signature.
TCVIOCall NamedCall(TCVIOMethodType_LoadSaveFile Method, const std::string& FileName)
{
    // Overload resolution on the member pointer's type selects among the four NamedCall functions.
    // &IO::LoadFromFileBMP returns void and lands here; &IO::LoadFromFileGIF returns int32_t and
    // lands in the RetInt version. A named method with any other signature fails to compile in its
    // row.
    return TCVIOCall::ForFile(Method, FileName);
}
TCVIOCall NamedCall(TCVIOMethodType_LoadSaveFileRetInt Method, const std::string& FileName)
{
    return TCVIOCall::ForFileRetInt(Method, FileName);
}
TCVIOCall NamedCall(TCVIOMethodType_LoadSaveStream Method, TStream* Stream)
{
    return TCVIOCall::ForStream(Method, Stream);
}
TCVIOCall NamedCall(TCVIOMethodType_LoadSaveStreamRetInt Method, TStream* Stream)
{
    return TCVIOCall::ForStreamRetInt(Method, Stream);
}

// A format's named methods (LoadFromFile<Fmt>, LoadFromStream<Fmt>, SaveToFile<Fmt>, SaveToStream<Fmt>).
template <auto LoadFile, auto LoadStream, auto SaveFile, auto SaveStream>
constexpr TCVNamedMethods NamedMethods()
{
    // The method pointers are template arguments, so the lambdas capture nothing and the result
    // can be a compile-time constant. The slots are filled by position: file load, stream load,
    // file save, stream save. Swapping two arguments of like signature, such as LoadFile and
    // SaveFile, would compile and make a worker save where it should load.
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
    // With a null load slot, LoadBuiltInFile and LoadBuiltInStream fall back to a call that
    // carries the format code, through LoadFromFileFormat or LoadFromStreamFormat.
    return {nullptr, nullptr, [](const std::string& FileName) { return NamedCall(SaveFile, FileName); },
            [](TStream* Stream) { return NamedCall(SaveStream, Stream); }};
}

using IO = TCorvaneIO;
// The size must follow the rows: one row too many does not compile, but one too few leaves a
// zero-filled pair that the search could match. Row order is free, since lookup is a linear search
// by code; with a duplicated code the first row wins.
constexpr std::array<std::pair<TIOFileTypeCode, TCVNamedMethods>, 20> kNamedMethods = {{
    {ioBMP, NamedMethods<&IO::LoadFromFileBMP, &IO::LoadFromStreamBMP, &IO::SaveToFileBMP, &IO::SaveToStreamBMP>()},
    {ioGIF, NamedMethods<&IO::LoadFromFileGIF, &IO::LoadFromStreamGIF, &IO::SaveToFileGIF, &IO::SaveToStreamGIF>()},
    {ioJPEG,
     NamedMethods<&IO::LoadFromFileJpeg, &IO::LoadFromStreamJpeg, &IO::SaveToFileJpeg, &IO::SaveToStreamJpeg>()},
    {ioPNG, NamedMethods<&IO::LoadFromFilePNG, &IO::LoadFromStreamPNG, &IO::SaveToFilePNG, &IO::SaveToStreamPNG>()},
    {ioICO, NamedMethods<&IO::LoadFromFileICO, &IO::LoadFromStreamICO, &IO::SaveToFileICO, &IO::SaveToStreamICO>()},
    {ioCUR, LoadNamedMethods<&IO::LoadFromFileCUR, &IO::LoadFromStreamCUR>()},
    {ioTGA, NamedMethods<&IO::LoadFromFileTGA, &IO::LoadFromStreamTGA, &IO::SaveToFileTGA, &IO::SaveToStreamTGA>()},
    {ioPCX, NamedMethods<&IO::LoadFromFilePCX, &IO::LoadFromStreamPCX, &IO::SaveToFilePCX, &IO::SaveToStreamPCX>()},
    {ioDCX, NamedMethods<&IO::LoadFromFileDCX, &IO::LoadFromStreamDCX, &IO::SaveToFileDCX, &IO::SaveToStreamDCX>()},
    {ioJP2, NamedMethods<&IO::LoadFromFileJP2, &IO::LoadFromStreamJP2, &IO::SaveToFileJP2, &IO::SaveToStreamJP2>()},
    {ioJ2K, NamedMethods<&IO::LoadFromFileJ2K, &IO::LoadFromStreamJ2K, &IO::SaveToFileJ2K, &IO::SaveToStreamJ2K>()},
    {ioPXM, NamedMethods<&IO::LoadFromFilePXM, &IO::LoadFromStreamPXM, &IO::SaveToFilePXM, &IO::SaveToStreamPXM>()},
    {ioWBMP,
     NamedMethods<&IO::LoadFromFileWBMP, &IO::LoadFromStreamWBMP, &IO::SaveToFileWBMP, &IO::SaveToStreamWBMP>()},
    {ioBMPRAW, NamedMethods<&IO::LoadFromFileBMPRAW, &IO::LoadFromStreamBMPRAW, &IO::SaveToFileBMPRAW,
                            &IO::SaveToStreamBMPRAW>()},
    {ioDICOM, LoadNamedMethods<&IO::LoadFromFileDICOM, &IO::LoadFromStreamDICOM>()},
    {ioRAW, LoadNamedMethods<&IO::LoadFromFileRAW, &IO::LoadFromStreamRAW>()},
    {ioTIFF,
     NamedMethods<&IO::LoadFromFileTIFF, &IO::LoadFromStreamTIFF, &IO::SaveToFileTIFF, &IO::SaveToStreamTIFF>()},
    {ioPSD, NamedMethods<&IO::LoadFromFilePSD, &IO::LoadFromStreamPSD, &IO::SaveToFilePSD, &IO::SaveToStreamPSD>()},
    {ioPS, SaveNamedMethods<&IO::SaveToFilePS, &IO::SaveToStreamPS>()},
    {ioPDF, SaveNamedMethods<&IO::SaveToFilePDF, &IO::SaveToStreamPDF>()},
}};

} // namespace
} // namespace qm::named_front_ends

const qm::TCVNamedMethods& qm::NamedMethodsOf(TIOFileTypeCode FileType)
{
    // The function returns a reference, so the empty answer needs static storage. All its slots
    // are null, which callers test before calling through one.
    static constexpr TCVNamedMethods kNone{};
    const auto& table = named_front_ends::kNamedMethods;
    const auto* found = std::ranges::find(table, FileType, &std::pair<TIOFileTypeCode, TCVNamedMethods>::first);
    // For ioCUR this yields a row with two loads and two null saves; for ioUnknown, which has no
    // row, it yields kNone. Callers therefore need no check on the reference itself, only on the
    // slot they want.
    return found != table.end() ? found->second : kNone;
}
