// Every public call that writes over an existing file, tried under failure: the write cut off at several offsets
// (a limit on the file size, which fails writes as a full disk does), a folder that takes no new file, a symbolic
// link and a hard-linked file. A call that fails leaves the file byte for byte as it was with nothing beside it,
// and says so (Aborting and the finish step for a component, else an exception or a false result). A call that
// succeeds through a symbolic link replaces the file the link names and keeps the link; one on a file with another
// name leaves that name the old content, whole. A writing call found in the sources without a row here fails the
// test.
#include "codecs/gif/gif.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff_handler.h"
#include "io/component/corvane_io.h"
#include "io/files/jpeg_metadata.h"
#include "io/files/page_files.h"
#include "io/formats/format_descriptor.h"
#include "io/formats/format_registry.h"
#include "io/media/direct_show.h"
#include "io/multi/corvane_mio.h"
#include "io/print/print_preview_params.h"
#include "platform/base/component.h"
#include "platform/base/lists.h"
#include "platform/base/movable_blocks.h"
#include "platform/base/replacing_file.h"
#include "platform/devices/scanner/sane_library.h"
#include "platform/services/twain/scanner_source.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/pictures/picture.h"
#include "platform/ui/printing/print_document.h"
#include "platform/ui/windows/messages.h"
#include "processing/component/dialog_params.h"
#include "processing/filters/filter_file.h"
#include "support/byte_fixtures.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/media_test_backend.h"
#include "support/other_user.h"
#include "support/sane_reference.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "vector/view/corvane_vect.h"
#include "view/picture/corvane_view.h"
#include "view/thumbnails/thumbnail_view.h"

#include "../io_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// How an entry point tells that it failed.
enum class TReports
{
    AbortingAndFinish, // a component's Aborting, after its one finish step
    Aborting,          // a component without a finish step (documents of many pages, AVI files)
    RaiseOrFalse,      // an exception, or a result that says nothing was written
};

// What one call told.
struct TOutcome
{
    bool Raised = false;
    bool False = false;
    bool Aborting = false;
    int Finishes = 0;
    std::string Message; // of the exception raised

    bool Succeeded() const { return !Raised && !False && !Aborting; }
    bool Failed(TReports How) const
    {
        switch (How) {
        case TReports::AbortingAndFinish:
            return Aborting && Finishes == 1;
        case TReports::Aborting:
            return Aborting;
        case TReports::RaiseOrFalse:
            return Raised || False;
        }
        return false;
    }
    std::string Text() const
    {
        std::ostringstream out;
        out << "raised " << Raised << " (" << Message << "), false " << False << ", Aborting " << Aborting
            << ", finishes " << Finishes;
        return out.str();
    }
};

struct TRow
{
    std::string Name;      // the entry point, as the site table names it
    std::string Extension; // of the file written over
    std::function<TBytes()> Existing;
    std::function<void(const std::string& Target, TOutcome& Out)> Run;
    TReports Reports = TReports::AbortingAndFinish;
};

// The call, with an exception it raised noted, and then what the component says.
template <class TComponent>
void Watch(TOutcome& Out, TComponent& Component, const std::function<void()>& Call)
{
    try {
        Call();
    } catch (const std::exception& error) {
        Out.Raised = true;
        Out.Message = error.what();
    }
    Out.Aborting = Component.GetAborting();
}

void WatchResult(TOutcome& Out, const std::function<bool()>& Call)
{
    try {
        Out.False = !Call();
    } catch (const std::exception& error) {
        Out.Raised = true;
        Out.Message = error.what();
    }
}

void WatchCall(TOutcome& Out, const std::function<void()>& Call)
{
    WatchResult(Out, [&Call] {
        Call();
        return true;
    });
}

// A picture with a little of everything, so that each writer has bytes to write.
void Paint(TCVBitmap& Picture, int32_t Width = 48, int32_t Height = 32)
{
    Picture.Allocate(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* row = Picture.GetScanLine(y);
        for (int32_t x = 0; x < Width; ++x) {
            row[3 * x] = static_cast<uint8_t>(x * 5);
            row[3 * x + 1] = static_cast<uint8_t>(y * 7);
            row[3 * x + 2] = static_cast<uint8_t>(x * y);
        }
    }
}

// An I/O component holding a picture, its finish steps counted into Out.
TComponentPtr<TCorvaneIO> PictureIO(TOutcome& Out)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    Paint(*io->GetCVBitmap());
    io->OnFinishWork = [&Out](TObject*) { ++Out.Finishes; };
    return io;
}

// A thumbnail view of three pictures of one size (as frames of a video must be); its component's finish steps
// counted into Out.
TComponentPtr<TCorvaneMView> ThumbnailView(TOutcome& Out)
{
    auto view = MakeComponent<TCorvaneMView>(nullptr);
    view->GetCorvaneMIO()->OnFinishWork = [&Out](TObject*) { ++Out.Finishes; };
    for (int32_t i = 0; i < 3; ++i) {
        view->InsertImageEx(i);
        TCVBitmap picture;
        Paint(picture, 40, 30);
        view->SetCVBitmapEx(i, &picture);
    }
    return view;
}

// The row of an AVI file written through CreateAVIFile with a compressor: the raw writer's for "DIB ", an
// encoder's for the others.
std::string AviRowName(const std::string& Codec)
{
    return Codec == "DIB " ? "CreateAVIFile" : "CreateAVIFile " + Codec;
}

TBytes Fixture(const std::string& Path)
{
    return ReadFileBytes(TestDataDir() + "/" + Path);
}

// The content of a file no call here can read: what a plain save writes over.
TBytes OlderFile()
{
    std::string text;
    while (text.size() < 3000)
        text += "an older file of the user's, which no failed save may touch\n";
    return {text.begin(), text.end()};
}

// The one-picture saves of the built-in formats, one row a format the component writes: a format added later
// gets its row here without a word.
void AddBuiltInSaves(std::vector<TRow>& Rows)
{
    for (const qm::TCVFormatDescriptor* format : qm::FormatDescriptors()) {
        if (format->Write == nullptr || *format->Extension == 0)
            continue;
        std::string extension = qm::ExtensionToken(format->Extension, 0);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        Rows.push_back({"TCorvaneIO::SaveToFile ." + extension, "." + extension, OlderFile,
                        [](const std::string& Target, TOutcome& Out) {
                            auto io = PictureIO(Out);
                            Watch(Out, *io, [&] { io->SaveToFile(Target); });
                        }});
    }
}

// A page of SANE's test scanner written to Target by the acquisition source's file transfer, as an application
// that names the file asks it: true when the source reports the transfer done.
bool ScannerFileTransfer(const std::string& Target)
{
    using namespace qm::twain;
    KeepTestBackendLoaded();
    struct TLeaveSane
    {
        ~TLeaveSane() { qm::scanner::ShutdownScanners(); }
    } leaveSane;
    std::unique_ptr<qm::scanner::TScanner> scanner = qm::scanner::TScanner::Open("test:0");
    if (!scanner)
        return false;
    const TComponentPtr<TWinControl> window = MakeComponent<TWinControl>(nullptr);
    TScannerSource source({}, std::move(scanner));
    std::array<uint8_t, kSetupFileXferSize> setup{};
    std::array<uint8_t, kUserInterfaceSize> ui{};
    WriteSetupFileXfer({Target, TWFF_BMP, 0}, setup);
    WriteUserInterface({0, 0, window->GetHandle()}, ui);
    if (source.Entry(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, setup) != TWRC_SUCCESS ||
        source.Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, ui) != TWRC_SUCCESS)
        return false;
    // The source tells that the page is ready through a message to the window, handed back to it.
    TMsg msg;
    if (!PeekMessage(msg, window->GetHandle(), PM_REMOVE))
        return false;
    const TBlockHandle message = qm::AllocateBlock(kWindowMessageSize);
    WriteWindowMessage({msg.hwnd, msg.message, static_cast<uint32_t>(msg.wParam), static_cast<int32_t>(msg.lParam)},
                       qm::TLockedBlock(message).Bytes());
    std::array<uint8_t, kEventSize> event{};
    WriteEvent({message, 0}, event);
    const bool ready = source.Entry(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, event) == TWRC_DSEVENT;
    qm::FreeBlock(message);
    return ready && source.Entry(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, {}) == TWRC_XFERDONE;
}

// The writers below the components: the class library's lists, streams and pictures, the processing dialog's
// files and the acquisition source's file transfer.
void AddPlatformAndLibrarySaves(std::vector<TRow>& Rows)
{
    const auto call = [](std::function<void(const std::string&)> Call) {
        return [Call](const std::string& Target, TOutcome& Out) { WatchCall(Out, [&] { Call(Target); }); };
    };
    Rows.push_back({"TStringList::SaveToFile", ".txt", OlderFile, call([](const std::string& Target) {
                        TStringList list;
                        for (int i = 0; i < 40; ++i)
                            list.Add("line " + std::to_string(i));
                        list.SaveToFile(Target);
                    }),
                    TReports::RaiseOrFalse});
    Rows.push_back({"TMemoryStream::SaveToFile", ".bin", OlderFile, call([](const std::string& Target) {
                        TMemoryStream stream;
                        const TBytes bytes(500, 0x5A);
                        stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
                        stream.SaveToFile(Target);
                    }),
                    TReports::RaiseOrFalse});
    Rows.push_back({"TGraphic::SaveToFile", ".bmp", OlderFile, call([](const std::string& Target) {
                        TBitmapGraphic graphic;
                        graphic.Bitmap().SetSize(40, 30);
                        graphic.SaveToFile(Target);
                    }),
                    TReports::RaiseOrFalse});
    Rows.push_back({"TPicture::SaveToFile", ".bmp", OlderFile, call([](const std::string& Target) {
                        TPicture picture;
                        picture.GetBitmap()->SetSize(40, 30);
                        picture.SaveToFile(Target);
                    }),
                    TReports::RaiseOrFalse});
    Rows.push_back({"TIPDialogParams::SaveToFile", ".ipp", OlderFile, call([](const std::string& Target) {
                        TIPDialogParams params;
                        params.SaveToFile(Target);
                    }),
                    TReports::RaiseOrFalse});
    Rows.push_back({"SaveFilterToFile", ".flt", OlderFile, call([](const std::string& Target) {
                        TGraphFilter filter{};
                        filter.Divisor = 9;
                        SaveFilterToFile(Target, filter);
                    }),
                    TReports::RaiseOrFalse});
    Rows.push_back({"TScannerSource file transfer", ".bmp", OlderFile,
                    [](const std::string& Target, TOutcome& Out) {
                        WatchResult(Out, [&] { return ScannerFileTransfer(Target); });
                    },
                    TReports::RaiseOrFalse});
}

// A print job of Pages pages of the picture to Target, the disk refusing every byte of the page Refused (none when
// it is -1) while it is sent: EndDoc's result.
bool PrintToFile(const std::string& Target, int Pages, int Refused)
{
    TOutcome ignored;
    auto io = PictureIO(ignored);
    TPrintDocument job;
    job.SetOutputFileName(Target);
    job.SetResolution(72);
    if (!job.BeginDoc())
        return false;
    for (int page = 0; page < Pages; ++page) {
        io->PrintImage(job.GetCanvas(), 0.5, 0.5, 0.5, 0.5, cvvpCENTER, cvhpCENTER, cvsFITTOPAGE, 0, 0, 1);
        // A page goes to the file when the next one starts, or with the end of the document.
        const std::unique_ptr<TFileSizeLimit> full(page == Refused ? new TFileSizeLimit(1) : nullptr);
        if (page + 1 == Pages)
            break;
        job.NewPage();
    }
    return job.EndDoc();
}

// A capture of a dozen frames of a test camera to Target by the media graph, run to the end of its stream and
// stopped: true when the capture took Target's place; the graph's reason raised when it did not. The camera is no
// live one, so that every run writes the same bytes.
bool CaptureToFile(const std::string& Target)
{
    TMediaTestBackend backend;
    backend.Plug(media::TMediaDeviceKind::VideoInput, "Counted Camera", TMediaTestBackend::CountedCamera(12));
    media::TMediaGraphPlan plan;
    plan.VideoInput = media::TMediaDeviceChoice{"Counted Camera", 0};
    plan.CaptureFile = Target;
    plan.Writer = media::TMediaWriter::Avi;
    const std::unique_ptr<media::TMediaGraph> graph = media::TMediaGraph::Build(plan);
    if (!graph)
        return false;
    if (graph->Run())
        while (!graph->Ended() && !graph->Failed() && !graph->Stuck())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool ended = graph->Ended();
    graph->Stop();
    if (!graph->CaptureFailure().empty())
        throw EWriteError(graph->CaptureFailure());
    return ended;
}

// Every row. The files the calls read besides their target (a page to insert, a GIF to optimise) are the
// fixtures themselves, so that the target's folder holds only what each run put there.
std::vector<TRow> Rows()
{
    const std::string three = TestDataDir() + "/pages/three.tif";
    const std::string anim = TestDataDir() + "/pages/changes.gif";
    const std::string jpeg = TestDataDir() + "/jpeg/exif-colour.jpg";
    std::vector<TRow> rows;
    AddBuiltInSaves(rows);
    const auto io = [](std::function<void(TCorvaneIO&, const std::string&)> Call) {
        return [Call](const std::string& Target, TOutcome& Out) {
            auto component = PictureIO(Out);
            Watch(Out, *component, [&] { Call(*component, Target); });
        };
    };
    const auto mio = [](void (TCorvaneMIO::*Save)(const std::string&)) {
        return [Save](const std::string& Target, TOutcome& Out) {
            auto view = ThumbnailView(Out);
            TCorvaneMIO& component = *view->GetCorvaneMIO();
            Watch(Out, component, [&] { (component.*Save)(Target); });
        };
    };
    const auto result = [](std::function<bool(const std::string&)> Call) {
        return [Call](const std::string& Target, TOutcome& Out) { WatchResult(Out, [&] { return Call(Target); }); };
    };
    const auto call = [](std::function<void(const std::string&)> Call) {
        return [Call](const std::string& Target, TOutcome& Out) { WatchCall(Out, [&] { Call(Target); }); };
    };
    const auto pages = [three] { return ReadFileBytes(three); };
    const auto frames = [anim] { return ReadFileBytes(anim); };
    const auto dcx = [] { return Fixture("pages/out.dcx"); };
    const auto photo = [jpeg] { return ReadFileBytes(jpeg); };

    // Page edits.
    rows.push_back({"InsertToFileGIF", ".gif", frames, io([](TCorvaneIO& IO, const std::string& Target) {
                        IO.Params().GIF_ImageIndex = 1;
                        IO.InsertToFileGIF(Target);
                    })});
    rows.push_back({"ReplaceFileGIF", ".gif", frames, io([](TCorvaneIO& IO, const std::string& Target) {
                        IO.Params().GIF_ImageIndex = 1;
                        IO.ReplaceFileGIF(Target);
                    })});
    rows.push_back({"InsertToFileTIFF", ".tif", pages, io([](TCorvaneIO& IO, const std::string& Target) {
                        IO.Params().TIFF_ImageIndex = 1;
                        IO.InsertToFileTIFF(Target);
                    })});
    rows.push_back({"ReplaceFileTIFF", ".tif", pages, io([](TCorvaneIO& IO, const std::string& Target) {
                        IO.Params().TIFF_ImageIndex = 1;
                        IO.ReplaceFileTIFF(Target);
                    })});
    rows.push_back({"InsertToFileDCX", ".dcx", dcx, io([](TCorvaneIO& IO, const std::string& Target) {
                        IO.Params().DCX_ImageIndex = 0;
                        IO.InsertToFileDCX(Target);
                    })});
    rows.push_back({"DeleteGIFIm", ".gif", frames,
                    result([](const std::string& Target) { return DeleteGIFIm(Target, 1) > 0; }),
                    TReports::RaiseOrFalse});
    rows.push_back({"_InsertGIFIm", ".gif", frames, result([](const std::string& Target) {
                        TCVBitmap picture;
                        Paint(picture);
                        TIOParamsVals params(nullptr);
                        std::atomic<bool> aborting{false};
                        TProgressRec progress;
                        progress.AbortFlag = &aborting;
                        return _InsertGIFIm(Target, picture, params, progress) > 0;
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"_GIFMakeAnimate", ".gif", frames,
                    call([](const std::string& Target) { _GIFMakeAnimate(Target, 3, 200, 200); }),
                    TReports::RaiseOrFalse});
    rows.push_back({"DeleteTIFFIm", ".tif", pages,
                    result([](const std::string& Target) { return DeleteTIFFIm(Target, 1) == 2; }),
                    TReports::RaiseOrFalse});
    rows.push_back({"DeleteTIFFImGroup", ".tif", pages, result([](const std::string& Target) {
                        const std::array<int32_t, 2> indexes{2, 0};
                        return DeleteTIFFImGroup(Target, indexes) == 1;
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"DeleteDCXIm", ".dcx", dcx,
                    result([](const std::string& Target) { return DeleteDCXIm(Target, 0); }), TReports::RaiseOrFalse});
    // Pages between files, the optimiser and icon files, each over an existing file.
    rows.push_back({"ExtractTIFFImageFile", ".tif", pages,
                    result([three](const std::string& Target) { return ExtractTIFFImageFile(three, Target, 1); }),
                    TReports::RaiseOrFalse});
    rows.push_back({"InsertTIFFImageFile", ".tif", pages, result([three](const std::string& Target) {
                        return InsertTIFFImageFile(Target, three, Target, 1);
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"CVOptimizeGIF", ".gif", frames,
                    result([anim](const std::string& Target) { return CVOptimizeGIF(anim, Target); }),
                    TReports::RaiseOrFalse});
    rows.push_back({"CVOptimizeGIF over itself", ".gif", frames,
                    result([](const std::string& Target) { return CVOptimizeGIF(Target, Target); }),
                    TReports::RaiseOrFalse});
    rows.push_back({"CVWriteICOImages", ".ico", [] { return Fixture("pages/multi.ico"); },
                    result([](const std::string& Target) {
                        auto view = MakeComponent<TCorvaneView>(nullptr);
                        Paint(*view->GetCVBitmap(), 32, 32);
                        TCVIOViewLink* const views[] = {view.get()};
                        return CVWriteICOImages(Target, views);
                    }),
                    TReports::RaiseOrFalse});
    // The tag editor, and objects stored in a TIFF page through it.
    rows.push_back({"TCVTIFFHandler::WriteFile", ".tif", pages, result([](const std::string& Target) {
                        TCVTIFFHandler tiff;
                        return tiff.ReadFile(Target) && tiff.WriteFile(Target);
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"TCVTIFFHandler::SaveTagToFile", ".bin", OlderFile, result([three](const std::string& Target) {
                        TCVTIFFHandler tiff;
                        return tiff.ReadFile(three) && tiff.SaveTagToFile(0, 0, Target);
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"TCorvaneVect::SaveObjectsToTIFF", ".tif", pages, result([](const std::string& Target) {
                        auto vect = MakeComponent<TCorvaneVect>(nullptr);
                        Paint(*vect->GetCVBitmap());
                        vect->AddNewObject(cvkBOX, TRect{1, 1, 20, 20}, 0x0000FF);
                        return vect->SaveObjectsToTIFF(Target, 1);
                    }),
                    TReports::RaiseOrFalse});
    // JPEG metadata and lossless transforms.
    rows.push_back({"InjectJpegIPTC", ".jpg", photo, io([](TCorvaneIO& IO, const std::string& Target) {
                        IO.Params().IPTC_Info.AddStringItem(2, 120, "a caption");
                        IO.SetAborting(!IO.InjectJpegIPTC(Target) || IO.GetAborting());
                    })});
    rows.push_back({"InjectJpegEXIF", ".jpg", photo, io([](TCorvaneIO& IO, const std::string& Target) {
                        IO.Params().EXIF_HasEXIF = true;
                        IO.Params().EXIF_ImageDescription = "a description";
                        IO.SetAborting(!IO.InjectJpegEXIF(Target) || IO.GetAborting());
                    })});
    rows.push_back({"JpegLosslessTransform", ".jpg", photo, result([jpeg](const std::string& Target) {
                        return JpegLosslessTransform(jpeg, Target, jtRotate90);
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"JpegLosslessTransform2", ".jpg", photo, result([](const std::string& Target) {
                        return JpegLosslessTransform2(Target, jtRotate180, false, jcCopyAll, TRect{}, false);
                    }),
                    TReports::RaiseOrFalse});
    // Text, documents of many pages, AVI files, printing to a file.
    rows.push_back({"SaveToText", ".txt", OlderFile,
                    io([](TCorvaneIO& IO, const std::string& Target) { IO.SaveToText(Target, ioBMP, cvtfHEX); })});
    rows.push_back({"CreatePSFile", ".ps", OlderFile, io([](TCorvaneIO& IO, const std::string& Target) {
                        IO.CreatePSFile(Target);
                        IO.SaveToPS();
                        const bool failed = IO.GetAborting();
                        IO.ClosePSFile();
                        IO.SetAborting(failed || IO.GetAborting());
                    }),
                    TReports::Aborting});
    rows.push_back({"CreatePDFFile", ".pdf", OlderFile, io([](TCorvaneIO& IO, const std::string& Target) {
                        IO.CreatePDFFile(Target);
                        IO.SaveToPDF();
                        const bool failed = IO.GetAborting();
                        IO.ClosePDFFile();
                        IO.SetAborting(failed || IO.GetAborting());
                    }),
                    TReports::Aborting});
    for (const std::string codec : {"DIB ", "MJPG"})
        rows.push_back({AviRowName(codec), ".avi", OlderFile, io([codec](TCorvaneIO& IO, const std::string& Target) {
                            IO.Params().Width = IO.GetCVBitmap()->GetWidth();
                            IO.Params().Height = IO.GetCVBitmap()->GetHeight();
                            IO.CreateAVIFile(Target, 10, codec);
                            bool failed = IO.GetAborting();
                            for (int i = 0; i < 3 && !failed; ++i) {
                                IO.SaveToAVI();
                                failed = IO.GetAborting();
                            }
                            IO.CloseAVIFile();
                            IO.SetAborting(failed || IO.GetAborting());
                        }),
                        TReports::Aborting});
    rows.push_back({"TPrintDocument::EndDoc", ".pdf", OlderFile,
                    result([](const std::string& Target) { return PrintToFile(Target, 1, -1); }),
                    TReports::RaiseOrFalse});
    // The multi-image component's saves.
    rows.push_back({"TCorvaneMIO::SaveToFileGIF", ".gif", frames, mio(&TCorvaneMIO::SaveToFileGIF)});
    rows.push_back({"TCorvaneMIO::SaveToFileTIFF", ".tif", pages, mio(&TCorvaneMIO::SaveToFileTIFF)});
    rows.push_back({"TCorvaneMIO::SaveToFileICO", ".ico", OlderFile, mio(&TCorvaneMIO::SaveToFileICO)});
    rows.push_back({"TCorvaneMIO::SaveToFileDCX", ".dcx", dcx, mio(&TCorvaneMIO::SaveToFileDCX)});
    rows.push_back({"TCorvaneMIO::SaveToFilePS", ".ps", OlderFile, mio(&TCorvaneMIO::SaveToFilePS)});
    rows.push_back({"TCorvaneMIO::SaveToFilePDF", ".pdf", OlderFile, mio(&TCorvaneMIO::SaveToFilePDF)});
    rows.push_back({"TCorvaneMIO::SaveToFileAVI", ".avi", OlderFile,
                    [](const std::string& Target, TOutcome& Out) {
                        auto view = ThumbnailView(Out);
                        TCorvaneMIO& component = *view->GetCorvaneMIO();
                        Watch(Out, component, [&] { component.SaveToFileAVI(Target, "DIB "); });
                    },
                    TReports::Aborting});
    // The viewers' own files and the settings files.
    rows.push_back({"TCorvaneMView::GetImageToFile", ".bmp", OlderFile, result([](const std::string& Target) {
                        TOutcome ignored;
                        return ThumbnailView(ignored)->GetImageToFile(1, Target);
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"TCorvaneMView::SaveSnapshot", ".snp", OlderFile, call([](const std::string& Target) {
                        TOutcome ignored;
                        ThumbnailView(ignored)->SaveSnapshot(Target, true, true);
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"TCorvaneView::LayersSaveToFile", ".lyr", OlderFile, call([](const std::string& Target) {
                        auto view = MakeComponent<TCorvaneView>(nullptr);
                        Paint(*view->GetCVBitmap());
                        view->LayersSaveToFile(Target, -1);
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"TCorvaneView::SaveSelectionToFile", ".sel", OlderFile, call([](const std::string& Target) {
                        auto view = MakeComponent<TCorvaneView>(nullptr);
                        Paint(*view->GetCVBitmap());
                        view->Select(2, 2, 30, 20, cvspReplace);
                        view->SaveSelectionToFile(Target);
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"TCorvaneVect::SaveToFileCVV", ".cvv", OlderFile, call([](const std::string& Target) {
                        auto vect = MakeComponent<TCorvaneVect>(nullptr);
                        Paint(*vect->GetCVBitmap());
                        vect->AddNewObject(cvkBOX, TRect{1, 1, 20, 20}, 0x0000FF);
                        vect->SaveToFileCVV(Target);
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"TCorvaneVect::SaveToFileAll", ".all", OlderFile, call([](const std::string& Target) {
                        auto vect = MakeComponent<TCorvaneVect>(nullptr);
                        Paint(*vect->GetCVBitmap());
                        vect->AddNewObject(cvkBOX, TRect{1, 1, 20, 20}, 0x0000FF);
                        vect->SaveToFileAll(Target, -1);
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"TIOParamsVals::SaveToFile", ".prm", OlderFile, call([](const std::string& Target) {
                        TIOParamsVals params(nullptr);
                        params.SaveToFile(Target);
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"TIOPrintPreviewParams::SaveToFile", ".ppp", OlderFile, call([](const std::string& Target) {
                        TIOPrintPreviewParams params;
                        params.SaveToFile(Target);
                    }),
                    TReports::RaiseOrFalse});
    rows.push_back({"TMediaGraph capture", ".avi", OlderFile, result(CaptureToFile), TReports::RaiseOrFalse});
    rows.push_back({"TCVDirectShow::SaveGraph", ".txt", OlderFile, call([](const std::string& Target) {
                        const TMediaTestBackend backend;
                        TCVDirectShow graph;
                        graph.Connect();
                        graph.SaveGraph(Target);
                    }),
                    TReports::RaiseOrFalse});
    // A plug-in format's save goes through the registry's own frame.
    rows.push_back({"TCorvaneIO::SaveToFile plug-in", ".qpl", OlderFile, [](const std::string& Target, TOutcome& Out) {
                        const TPluginFormat plugin;
                        TCodecLog::Get().Reset(); // the plug-in's writer writes, whatever a test before asked of it
                        auto io = PictureIO(Out);
                        Watch(Out, *io, [&] { io->SaveToFile(Target); });
                    }});
    AddPlatformAndLibrarySaves(rows);
    return rows;
}

// The names in a folder, hidden ones included, sorted.
std::vector<std::string> Listing(const fs::path& Folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------------------------------- a row in a child process

// Rows run by a child process, for what needs a process of its own (another user's ids, a second writer, a kill).
// Its arguments: how many times to run each row; a limit on the size of the files it writes, past which the kernel
// kills it (SIGXFSZ) in the middle of a write, or nothing; then the rows' names, each followed by its target. It
// writes how many runs of each row were reported done, in order.
constexpr const char* kRowsChild = "replacing-writes rows";

// A kill, not a full disk: the signal does what it does by default, without leaving a core file.
void KillPastSize(const std::string& Limit)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::stoull(Limit);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

int RunRowsInChild(const std::vector<std::string>& Args)
{
    if (Args.size() < 2 || Args.size() % 2 != 0)
        return 2;
    std::map<std::string, TRow> rows;
    for (TRow& row : Rows())
        rows[row.Name] = std::move(row);
    if (!Args[1].empty())
        KillPastSize(Args[1]);
    for (size_t i = 2; i < Args.size(); i += 2) {
        const auto row = rows.find(Args[i]);
        if (row == rows.end())
            return 3;
        int done = 0;
        for (int run = std::stoi(Args[0]); run > 0; --run) {
            TOutcome out;
            row->second.Run(Args[i + 1], out);
            done += out.Succeeded() ? 1 : 0;
        }
        std::printf("%d ", done);
    }
    return 0;
}

const TChildEntry kRowsChildEntry(kRowsChild, RunRowsInChild);

// A row and the file it writes over.
struct TRowTarget
{
    std::string Name;
    std::string Target;
};

// The rows run Runs times each on their targets by a child process, as User when one is given; Limit kills it at
// that size.
std::unique_ptr<TChildProcess> RowsInChild(const std::vector<TRowTarget>& Rows, int Runs,
                                           std::optional<TChildUser> User = std::nullopt,
                                           std::optional<uintmax_t> Limit = std::nullopt)
{
    std::vector<std::string> args = {std::to_string(Runs), Limit ? std::to_string(*Limit) : ""};
    for (const TRowTarget& row : Rows) {
        args.push_back(row.Name);
        args.push_back(row.Target);
    }
    return std::make_unique<TChildProcess>(kRowsChild, args, User);
}

// How many runs of each row a child that ended normally reported done; nothing for one that did not.
std::vector<int> RunsDone(const TChildEnd& End)
{
    std::vector<int> done;
    std::istringstream in(End.Output);
    for (int count = 0; End.ExitedWith(0) && in >> count;)
        done.push_back(count);
    return done;
}

// Offsets at which the write is cut off: the first byte, one byte in, half-way and the last byte of what the call
// writes when nothing fails.
std::vector<uintmax_t> CutOffsets(uintmax_t Written)
{
    std::set<uintmax_t> offsets{0, 1, Written / 2, Written - 1};
    std::vector<uintmax_t> kept;
    for (uintmax_t offset : offsets)
        if (offset < Written)
            kept.push_back(offset);
    return kept;
}

// While it lives, no folder takes the hidden file of a replacement.
struct TNewFilesRefused
{
    TNewFilesRefused() { qm::SetNewFilesRefusedForTests(true); }
    ~TNewFilesRefused() { qm::SetNewFilesRefusedForTests(false); }
    TNewFilesRefused(const TNewFilesRefused&) = delete;
    TNewFilesRefused& operator=(const TNewFilesRefused&) = delete;
};

// The calls whose interface has no room for a text, each with the way it reports a failure.
const std::map<std::string, std::string>& ReportsWithoutText()
{
    static const std::map<std::string, std::string> rows = {
        {"TScannerSource file transfer", "the acquisition interface's return code"},
    };
    return rows;
}

class ReplacingWrites : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        for (TRow& row : Rows())
            if (row.Name == GetParam())
                FRow = std::move(row);
        ASSERT_EQ(FRow.Name, GetParam());
        FOld = FRow.Existing();
        ASSERT_FALSE(FOld.empty());
    }

    // The existing file, as real<extension> in Folder.
    std::string Place(const TScratchFolder& Folder) const
    {
        const std::string path = Folder.Prefix() + "real" + FRow.Extension;
        WriteFileBytes(path, FOld);
        return path;
    }

    // What the call writes when nothing fails, which must succeed and change the file; it sets the offsets the
    // write is cut off at.
    uintmax_t WrittenWhenNothingFails() const
    {
        TScratchFolder folder;
        const std::string target = Place(folder);
        const TOutcome out = Run(target);
        EXPECT_TRUE(out.Succeeded()) << out.Text();
        EXPECT_NE(ReadFileBytes(target), FOld) << "the call changed nothing";
        EXPECT_EQ(Listing(folder.Path()), std::vector<std::string>{"real" + FRow.Extension});
        return fs::file_size(target);
    }

    TOutcome Run(const std::string& Target) const
    {
        TOutcome out;
        FRow.Run(Target, out);
        return out;
    }

    // A failed call: reported, the file byte for byte as it was, and nothing else in its folder.
    void ExpectKept(const TOutcome& Out, const std::string& File, const TScratchFolder& Folder,
                    const std::vector<std::string>& Names) const
    {
        EXPECT_TRUE(Out.Failed(FRow.Reports)) << Out.Text();
        EXPECT_EQ(ReadFileBytes(File), FOld);
        EXPECT_EQ(Listing(Folder.Path()), Names);
    }

    TRow FRow;
    TBytes FOld;
};

TEST_P(ReplacingWrites, AFailedWriteLeavesTheFileAsItWasAndSaysSo)
{
    const uintmax_t written = WrittenWhenNothingFails();
    ASSERT_FALSE(HasFailure());
    for (const uintmax_t offset : CutOffsets(written)) {
        SCOPED_TRACE("writes cut off at byte " + std::to_string(offset) + " of " + std::to_string(written));
        TScratchFolder folder;
        const std::string target = Place(folder);
        TOutcome out;
        {
            const TFileSizeLimit limit(offset);
            out = Run(target);
        }
        ExpectKept(out, target, folder, {"real" + FRow.Extension});
        // A write past the limit fails as on a full disk: the call names the system's reason, whatever its writer
        // made of the short write.
        if (ReportsWithoutText().count(FRow.Name) == 0) {
            EXPECT_TRUE(out.Raised) << out.Text();
            EXPECT_NE(out.Message.find(std::strerror(EFBIG)), std::string::npos) << out.Message;
        }
    }
    {
        SCOPED_TRACE("a folder that takes no new file");
        TScratchFolder folder;
        const std::string target = Place(folder);
        TOutcome out;
        {
            const TNewFilesRefused refused;
            out = Run(target);
        }
        ExpectKept(out, target, folder, {"real" + FRow.Extension});
    }
}

TEST_P(ReplacingWrites, ALinkKeepsItsPlaceAndAnotherNameItsContent)
{
    const std::string real = "real" + FRow.Extension;
    const std::string link = "link" + FRow.Extension;
    const std::string other = "other" + FRow.Extension;
    const uintmax_t half = WrittenWhenNothingFails() / 2;
    ASSERT_FALSE(HasFailure());
    for (const bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "a write cut off half-way" : "a write that succeeds");
        // Through a symbolic link: the file it names is the one written, and the link stays a link to it.
        {
            TScratchFolder folder;
            const std::string target = Place(folder);
            fs::create_symlink(real, folder.Path() / link);
            TOutcome out;
            if (failing) {
                const TFileSizeLimit limit(half);
                out = Run(folder.Prefix() + link);
            } else {
                out = Run(folder.Prefix() + link);
            }
            EXPECT_TRUE(fs::is_symlink(folder.Path() / link));
            EXPECT_EQ(fs::read_symlink(folder.Path() / link), fs::path(real));
            if (failing) {
                ExpectKept(out, target, folder, {link, real});
            } else {
                EXPECT_TRUE(out.Succeeded()) << out.Text();
                EXPECT_NE(ReadFileBytes(target), FOld);
                EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{link, real}));
            }
        }
        // A file with another name: that name sees the old content, whole, whatever the call does.
        {
            TScratchFolder folder;
            const std::string target = Place(folder);
            fs::create_hard_link(target, folder.Path() / other);
            TOutcome out;
            if (failing) {
                const TFileSizeLimit limit(half);
                out = Run(target);
            } else {
                out = Run(target);
            }
            EXPECT_EQ(ReadFileBytes(folder.Prefix() + other), FOld);
            if (failing) {
                ExpectKept(out, target, folder, {other, real});
            } else {
                EXPECT_TRUE(out.Succeeded()) << out.Text();
                EXPECT_NE(ReadFileBytes(target), FOld);
                EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{other, real}));
            }
        }
    }
}

// A pipe or a device at the name takes the bytes and keeps none: every call refuses it at once (one that opened it
// first would wait for a writer, so a run that hangs here has found that fault) and leaves it as it was. A print
// job is the one output meant for a device (a printer's), which it writes directly.
TEST_P(ReplacingWrites, APipeOrADeviceIsRefusedAtOnce)
{
    if (FRow.Name == "TPrintDocument::EndDoc")
        GTEST_SKIP() << "a print job writes a pipe or a device directly";
    TScratchFolder folder;
    const std::string pipe = folder.Prefix() + "pipe" + FRow.Extension;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::vector<std::string> odd = {pipe};
    // A device that gives bytes without end, where the scratch folder's file system allows devices.
    const std::string zero = folder.Prefix() + "zero" + FRow.Extension;
    if (::mknod(zero.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0)
        odd.push_back(zero);
    for (const std::string& target : odd) {
        SCOPED_TRACE(target);
        const TOutcome out = Run(target);
        EXPECT_TRUE(out.Failed(FRow.Reports)) << out.Text();
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(Listing(folder.Path()).size(), odd.size());
}

// Another user's link in a shared folder (sticky and world-writable, as /tmp is), to a file of the writer's or to
// none yet, is not followed: the call fails (an edit, which reads the file first, as for a missing file), the file
// it names keeps its bytes, and no file is made.
TEST_P(ReplacingWrites, AnotherUsersLinkInASharedFolderIsNotFollowed)
{
    if (!TOtherUser::Possible())
        GTEST_SKIP() << "making a link another user's needs root";
    TScratchFolder own;
    TScratchFolder shared;
    ASSERT_EQ(::chown(shared.Path().c_str(), kFileOwner, kTeam), 0);
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    const std::string real = Place(own);
    const std::string missing = own.Prefix() + "missing" + FRow.Extension;
    for (const std::string& named : {real, missing}) {
        SCOPED_TRACE(named);
        const std::string link = shared.Prefix() + fs::path(named).filename().string();
        fs::create_symlink(named, link);
        ASSERT_EQ(::lchown(link.c_str(), kOutsider, kTeam), 0);
        const TOutcome out = Run(link);
        EXPECT_FALSE(out.Succeeded()) << out.Text();
        EXPECT_TRUE(fs::is_symlink(link));
    }
    EXPECT_EQ(ReadFileBytes(real), FOld);
    EXPECT_EQ(Listing(own.Path()), std::vector<std::string>{"real" + FRow.Extension});
    EXPECT_EQ(Listing(shared.Path()).size(), 2u);
}

// ----------------------------------------------------------------------- what a file carries besides its bytes

// An access ACL as the kernel stores it in its extended attribute: a version, then entries of tag, permissions and
// id, sorted by tag and id (ids only for named users and groups).
TBytes AccessACL(const std::vector<std::array<uint32_t, 3>>& Entries)
{
    TBytes bytes;
    const auto put = [&bytes](uint32_t Value, int Size) {
        for (int i = 0; i < Size; ++i)
            bytes.push_back(static_cast<uint8_t>(Value >> (8 * i)));
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : Entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return bytes;
}

TBytes Attribute(const std::string& File, const char* Name)
{
    TBytes value(256);
    const ssize_t size = ::getxattr(File.c_str(), Name, value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<size_t>(size));
    return value;
}

// A child that tries to read each file its arguments name: "1" for each it may read, "0" for each it may not.
int ReadFilesInChild(const std::vector<std::string>& Args)
{
    for (const std::string& file : Args)
        std::printf("%d", std::ifstream(file).is_open() ? 1 : 0);
    return 0;
}

const TChildEntry kReadFilesChild("replacing-writes reads", ReadFilesInChild);

// Who may read each of Files, as a child running as User says.
std::string ReadsAs(const TChildUser& User, const std::vector<std::string>& Files)
{
    const TChildEnd end = TChildProcess("replacing-writes reads", Files, User).Wait();
    EXPECT_TRUE(end.ExitedWith(0)) << end.Text();
    return end.Output;
}

// Someone other than its owner writes a file shared with them, through every row, in a process of the writer's
// (one for all rows, as starting one costs as much as many rows). The file has an ACL and a note of its user's,
// and its folder is the writer's to write in. The file becomes the writer's, as only a privileged process may give
// a file away, and stays in its group where the writer is a member: the note is kept, and the ACL keeps every
// right, the former owner's by a named entry, the former group's by one where the file leaves it, the writer's own
// group gaining none. Who may read it is asked of the system, as each reader.
struct TSharedFile
{
    const char* Name;
    TChildUser Writer;
    std::vector<std::array<uint32_t, 3>> Before; // the ACL's entries: tag, rights, id
    std::vector<std::array<uint32_t, 3>> After;
    gid_t GroupAfter;
    std::vector<std::pair<TChildUser, bool>> Readers; // and whether each may read it after the save
};

constexpr uint32_t kUndefined = 0xFFFFFFFFu;

TEST(ReplacingWritesByAnotherUser, EveryRowKeepsTheACLTheAttributesAndWhoMayReadTheFile)
{
    if (!TOtherUser::Possible())
        GTEST_SKIP() << "making a file another user's needs root";
    const TChildUser owner{kFileOwner, kFileOwner};
    const TChildUser member{kTeamMember, kTeam};
    const TChildUser outsider{kOutsider, kOutsiders};
    const TChildUser stranger{kStranger, kOutsiders};
    const std::vector<TSharedFile> cases = {
        {"another member of the team, which the ACL lets one outsider read",
         member,
         {{0x01, 6, kUndefined},
          {0x02, 4, kOutsider},
          {0x04, 6, kUndefined},
          {0x10, 6, kUndefined},
          {0x20, 0, kUndefined}},
         {{0x01, 6, kUndefined},
          {0x02, 6, kFileOwner},
          {0x02, 4, kOutsider},
          {0x04, 6, kUndefined},
          {0x10, 6, kUndefined},
          {0x20, 0, kUndefined}},
         kTeam,
         {{owner, true}, {outsider, true}, {stranger, false}}},
        {"an outsider the ACL lets write it, in no group of the file's",
         outsider,
         {{0x01, 6, kUndefined},
          {0x02, 6, kOutsider},
          {0x04, 4, kUndefined},
          {0x10, 6, kUndefined},
          {0x20, 0, kUndefined}},
         {{0x01, 6, kUndefined},
          {0x02, 6, kFileOwner},
          {0x02, 6, kOutsider},
          {0x04, 0, kUndefined},
          {0x08, 4, kTeam},
          {0x10, 6, kUndefined},
          {0x20, 0, kUndefined}},
         kOutsiders,
         {{owner, true}, {member, true}, {stranger, false}}},
    };
    const std::string note = "the team's copy";
    const std::vector<TRow> rows = Rows();
    for (const TSharedFile& shared : cases) {
        SCOPED_TRACE(shared.Name);
        const TBytes acl = AccessACL(shared.Before);
        TScratchFolder scratch;
        std::vector<TRowTarget> targets;
        std::vector<std::string> files;
        std::vector<TBytes> old;
        for (size_t i = 0; i < rows.size(); ++i) {
            const fs::path folder = scratch.Path() / std::to_string(i);
            fs::create_directory(folder);
            ASSERT_EQ(::chown(folder.c_str(), 0, shared.Writer.Group), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
            const std::string target = (folder / ("real" + rows[i].Extension)).string();
            old.push_back(rows[i].Existing());
            WriteFileBytes(target, old.back());
            ASSERT_EQ(::chown(target.c_str(), kFileOwner, kTeam), 0);
            ASSERT_EQ(::chmod(target.c_str(), 0660), 0);
            if (::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
                GTEST_SKIP() << "the scratch folder's file system keeps no ACL: " << std::strerror(errno);
            ASSERT_EQ(::setxattr(target.c_str(), "user.note", note.data(), note.size(), 0), 0) << std::strerror(errno);
            targets.push_back({rows[i].Name, target});
            files.push_back(target);
        }

        const TChildEnd writer = RowsInChild(targets, 1, shared.Writer)->Wait();
        const std::vector<int> done = RunsDone(writer);
        ASSERT_EQ(done.size(), rows.size()) << writer.Text();
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].Name);
            const std::string& target = targets[i].Target;
            EXPECT_EQ(done[i], 1);
            EXPECT_NE(ReadFileBytes(target), old[i]);
            struct stat written = {};
            ASSERT_EQ(::stat(target.c_str(), &written), 0);
            EXPECT_EQ(written.st_gid, shared.GroupAfter);
            EXPECT_EQ(written.st_uid, shared.Writer.User);
            EXPECT_EQ(written.st_mode & 07777, 0660u);
            EXPECT_EQ(Attribute(target, "system.posix_acl_access"), AccessACL(shared.After));
            EXPECT_EQ(Attribute(target, "user.note"), TBytes(note.begin(), note.end()));
            EXPECT_EQ(Listing(fs::path(target).parent_path()), std::vector<std::string>{"real" + rows[i].Extension});
        }
        for (const auto& [reader, reads] : shared.Readers)
            EXPECT_EQ(ReadsAs(reader, files), std::string(rows.size(), reads ? '1' : '0')) << "user " << reader.User;
    }
}

// ------------------------------------------------------------------------------------------ two writers at once

// Two writers editing one file at once, two processes each through a row's call, each edit changing the file's count of
// pages or frames by its step: every edit reported done is in the file, whatever the other did meanwhile.
struct TEditPair
{
    std::string First;
    std::string Second;
    int32_t (*Count)(const std::string& FileName);
    int FirstStep;
    int SecondStep;
};

TEST(ReplacingWritesAtOnce, NoEditReportedDoneIsLostToAnother)
{
    const std::vector<TEditPair> pairs = {
        {"InsertToFileTIFF", "InsertToFileTIFF", &EnumTIFFIm, 1, 1},
        {"InsertToFileTIFF", "TCVTIFFHandler::WriteFile", &EnumTIFFIm, 1, 0},
        {"InsertTIFFImageFile", "TCorvaneVect::SaveObjectsToTIFF", &EnumTIFFIm, 3, 0},
        {"InsertToFileDCX", "InsertToFileDCX", &EnumDCXIm, 1, 1},
        {"InsertToFileGIF", "_InsertGIFIm", &EnumGIFIm, 1, 1},
        {"_GIFMakeAnimate", "InsertToFileGIF", &EnumGIFIm, 0, 1},
        {"InsertToFileGIF", "CVOptimizeGIF over itself", &EnumGIFIm, 1, 0},
    };
    constexpr int kEdits = 12;
    std::map<std::string, TRow> rows;
    for (TRow& row : Rows())
        rows[row.Name] = std::move(row);
    for (const TEditPair& pair : pairs) {
        SCOPED_TRACE(pair.First + " and " + pair.Second);
        ASSERT_EQ(rows.count(pair.First) + rows.count(pair.Second), 2u);
        const TRow& first = rows[pair.First];
        TScratchFolder folder;
        const std::string target = folder.Prefix() + "real" + first.Extension;
        WriteFileBytes(target, first.Existing());
        const int32_t before = pair.Count(target);
        // Each writer is a process of its own that edits kEdits times and tells how many edits it was told were
        // done.
        const auto one = RowsInChild({{pair.First, target}}, kEdits);
        const auto two = RowsInChild({{pair.Second, target}}, kEdits);
        const TChildEnd firstEnd = one->Wait();
        const TChildEnd secondEnd = two->Wait();
        ASSERT_EQ(RunsDone(firstEnd).size(), 1u) << firstEnd.Text();
        ASSERT_EQ(RunsDone(secondEnd).size(), 1u) << secondEnd.Text();
        const int firstDone = RunsDone(firstEnd)[0];
        const int secondDone = RunsDone(secondEnd)[0];
        EXPECT_GT(firstDone, 0);
        EXPECT_EQ(pair.Count(target), before + pair.FirstStep * firstDone + pair.SecondStep * secondDone)
            << firstDone << " and " << secondDone << " edits reported done";
        EXPECT_EQ(Listing(folder.Path()), std::vector<std::string>{"real" + first.Extension});
    }
}

std::vector<std::string> RowNames()
{
    std::vector<std::string> names;
    for (const TRow& row : Rows())
        names.push_back(row.Name);
    return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& Info)
{
    std::string name;
    for (const char c : Info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryEntryPoint, ReplacingWrites, ::testing::ValuesIn(RowNames()), TestName);

// ------------------------------------------------------------------------------------ a step refused half-way

using TStepsRun = std::function<void(const std::string& Target, TOutcome& Out)>;

// A document of three pages through Create, Save and Close, the second on paper of no width, which its writer
// refuses.
TStepsRun DocumentWithARefusedPage(void (TCorvaneIO::*Create)(const std::string&), void (TCorvaneIO::*Save)(),
                                   void (TCorvaneIO::*Close)(), int32_t TIOParamsVals::*PaperWidth)
{
    return [=](const std::string& Target, TOutcome& Out) {
        auto io = PictureIO(Out);
        Watch(Out, *io, [&] {
            (io.get()->*Create)(Target);
            for (int i = 0; i < 3; ++i) {
                const int32_t width = io->Params().*PaperWidth;
                io->Params().*PaperWidth = i == 1 ? 0 : width;
                (io.get()->*Save)();
                io->Params().*PaperWidth = width;
            }
            (io.get()->*Close)();
        });
    };
}

// An AVI file of three frames, the second of another size, which its writer refuses.
TStepsRun AviWithARefusedFrame(const std::string& Codec)
{
    return [Codec](const std::string& Target, TOutcome& Out) {
        auto io = PictureIO(Out);
        Watch(Out, *io, [&] {
            io->Params().Width = io->GetCVBitmap()->GetWidth();
            io->Params().Height = io->GetCVBitmap()->GetHeight();
            io->CreateAVIFile(Target, 10, Codec);
            for (int i = 0; i < 3; ++i) {
                Paint(*io->GetCVBitmap(), i == 1 ? 24 : 48, i == 1 ? 16 : 32);
                io->SaveToAVI();
            }
            io->CloseAVIFile();
        });
    };
}

// The multi-image component's save of a view of three images, the second without a picture.
TStepsRun ViewWithAnEmptyImage(const std::function<void(TCorvaneMIO&, const std::string&)>& Save)
{
    return [Save](const std::string& Target, TOutcome& Out) {
        auto view = ThumbnailView(Out);
        view->DeleteImage(1);
        view->InsertImageEx(1);
        TCorvaneMIO& component = *view->GetCorvaneMIO();
        Watch(Out, component, [&] { Save(component, Target); });
    };
}

// The writers of many steps, by their rows, each run with a step in the middle refused and good steps before and
// after it: the documents, AVI files, the multi-image component's saves and a print job to a file.
const std::map<std::string, TStepsRun>& HalfWayRuns()
{
    const auto mio = [](void (TCorvaneMIO::*Save)(const std::string&)) {
        return ViewWithAnEmptyImage([Save](TCorvaneMIO& MIO, const std::string& Target) { (MIO.*Save)(Target); });
    };
    static const std::map<std::string, TStepsRun> runs = {
        {"CreatePSFile", DocumentWithARefusedPage(&TCorvaneIO::CreatePSFile, &TCorvaneIO::SaveToPS,
                                                  &TCorvaneIO::ClosePSFile, &TIOParamsVals::PS_PaperWidth)},
        {"CreatePDFFile", DocumentWithARefusedPage(&TCorvaneIO::CreatePDFFile, &TCorvaneIO::SaveToPDF,
                                                   &TCorvaneIO::ClosePDFFile, &TIOParamsVals::PDF_PaperWidth)},
        {AviRowName("DIB "), AviWithARefusedFrame("DIB ")},
        {AviRowName("MJPG"), AviWithARefusedFrame("MJPG")},
        {"TCorvaneMIO::SaveToFileGIF", mio(&TCorvaneMIO::SaveToFileGIF)},
        {"TCorvaneMIO::SaveToFileTIFF", mio(&TCorvaneMIO::SaveToFileTIFF)},
        {"TCorvaneMIO::SaveToFileICO", mio(&TCorvaneMIO::SaveToFileICO)},
        {"TCorvaneMIO::SaveToFileDCX", mio(&TCorvaneMIO::SaveToFileDCX)},
        {"TCorvaneMIO::SaveToFilePS", mio(&TCorvaneMIO::SaveToFilePS)},
        {"TCorvaneMIO::SaveToFilePDF", mio(&TCorvaneMIO::SaveToFilePDF)},
        {"TCorvaneMIO::SaveToFileAVI",
         ViewWithAnEmptyImage([](TCorvaneMIO& MIO, const std::string& Target) { MIO.SaveToFileAVI(Target, "DIB "); })},
        {"TPrintDocument::EndDoc",
         [](const std::string& Target, TOutcome& Out) {
             WatchResult(Out, [&Target] { return PrintToFile(Target, 3, 1); });
         }},
    };
    return runs;
}

class ReplacingWritesHalfWay : public ReplacingWrites
{
};

// A save whose step in the middle is refused reports failure as a whole, and the file is as it was, with nothing
// beside it, whatever the steps after it did.
TEST_P(ReplacingWritesHalfWay, AStepRefusedHalfWayFailsTheSaveAndKeepsTheFile)
{
    TScratchFolder folder;
    const std::string target = Place(folder);
    TOutcome out;
    HalfWayRuns().at(GetParam())(target, out);
    ExpectKept(out, target, folder, {"real" + FRow.Extension});
}

std::vector<std::string> HalfWayNames()
{
    std::vector<std::string> names;
    for (const auto& [name, run] : HalfWayRuns())
        names.push_back(name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(WritersOfManySteps, ReplacingWritesHalfWay, ::testing::ValuesIn(HalfWayNames()), TestName);

// The rows of the writers of many steps each have their run with a step refused: the documents and AVI files (the
// calls that report through Aborting alone) and the multi-image component's saves.
TEST(ReplacingWritesHalfWayRows, EveryWriterOfManyStepsHasARefusedStep)
{
    for (const TRow& row : Rows()) {
        if (row.Reports == TReports::Aborting || row.Name.starts_with("TCorvaneMIO::")) {
            EXPECT_EQ(HalfWayRuns().count(row.Name), 1u) << row.Name << " writes in many steps and has no run";
        }
    }
}

// ------------------------------------------------------------------------------------------- a save killed half-way

// A save killed in the middle of its write (the kernel's signal for a file grown past its limit, at half of what the
// row writes) leaves the file byte for byte as it was. What it wrote has no name (the stream's file), or a hidden
// one that the next save beside it removes, so that after that save nothing is left beside the file.
//
// A row a killed process: the test executable started again costs about a second in the sanitizer build, so the
// column runs one row of each way of writing rather than every row (the stream, a file written by name, an edit
// holding its file, a document of many pages, the PDF writer of a print job, the class library's lists, and the
// files GStreamer's file sink writes by the name it is given: a capture, and an AVI file through an encoder).
const std::vector<std::string>& KilledRowNames()
{
    static const std::vector<std::string> names = {
        "TCorvaneIO::SaveToFile .bmp", AviRowName("DIB "),        "InsertToFileTIFF",    "CreatePDFFile",
        "TPrintDocument::EndDoc",      "TStringList::SaveToFile", "TMediaGraph capture", AviRowName("MJPG"),
    };
    return names;
}

class ReplacingWritesKilled : public ReplacingWrites
{
};

TEST_P(ReplacingWritesKilled, ASaveKilledHalfWayLeavesTheFileAndNothingBesideIt)
{
    const uintmax_t written = WrittenWhenNothingFails();
    ASSERT_FALSE(HasFailure());
    TScratchFolder folder;
    const std::string target = Place(folder);
    const std::string real = "real" + FRow.Extension;
    const TChildEnd killed = RowsInChild({{FRow.Name, target}}, 1, std::nullopt, written / 2)->Wait();
    EXPECT_TRUE(killed.KilledBy(SIGXFSZ)) << killed.Text();
    EXPECT_EQ(ReadFileBytes(target), FOld);
    for (const std::string& name : Listing(folder.Path()))
        EXPECT_TRUE(name == real || name.starts_with(".qm-save-")) << name << " is left beside the file";
    EXPECT_TRUE(Run(target).Succeeded());
    EXPECT_EQ(Listing(folder.Path()), std::vector<std::string>{real});
}

INSTANTIATE_TEST_SUITE_P(OneOfEachWayOfWriting, ReplacingWritesKilled, ::testing::ValuesIn(KilledRowNames()), TestName);

// ----------------------------------------------------------------------------------------------- the site table

// Where the sources open a file by name for writing, by file and the function around it, with the rows that drive
// each. The sources are every .cpp file of the tree's folders but those beside the program (below), searched as
// tests/check_layers.cmake searches includes: line by line, for the ways this
// code base writes a named file (the replacing write and its helpers, a file stream in a writing mode, the
// standard library's and C's file writers, a memory stream saved to a file), and each line is given to the last
// definition that starts at the left margin above it. That finds every site that names one of these ways, and every
// file a library opens by the name it is handed (a GStreamer element's "location", which a file sink writes and a
// file source reads). A site without an entry, or an entry without a site, fails the test, so that a new way to
// write a file gets its row. A new public call that reaches an existing site needs no new site; the built-in formats'
// saves get their rows from the format table.
const std::map<std::string, std::vector<std::string>>& SiteRows()
{
    static const std::map<std::string, std::vector<std::string>> sites = {
        {"codecs/gif/gif_edit.cpp EditWholeFile", {"DeleteGIFIm", "_GIFMakeAnimate"}},
        {"codecs/gif/gif_edit.cpp _InsertGIFIm", {"_InsertGIFIm"}},
        {"codecs/params/io_params_stream.cpp TIOParamsVals::SaveToFile", {"TIOParamsVals::SaveToFile"}},
        {"codecs/tiff/tiff_handler_write.cpp TCVTIFFHandler::WriteFile",
         {"TCVTIFFHandler::WriteFile", "TCorvaneVect::SaveObjectsToTIFF"}},
        {"codecs/tiff/tiff_handler_write.cpp TCVTIFFHandler::SaveTagToFile", {"TCVTIFFHandler::SaveTagToFile"}},
        {"io/avi/avi_files.cpp TCorvaneIO::CreateAVIFile", {"CreateAVIFile", "CreateAVIFile MJPG"}},
        {"io/component/corvane_io_documents.cpp TCorvaneIO::OpenDocumentFile", {"CreatePSFile", "CreatePDFFile"}},
        {"io/component/corvane_io_documents.cpp TCorvaneIO::CompleteDocument", {"CreatePSFile", "CreatePDFFile"}},
        {"io/component/corvane_io_pages.cpp TCorvaneIO::RunFileEdit",
         {"InsertToFileGIF", "ReplaceFileGIF", "InsertToFileTIFF", "ReplaceFileTIFF", "InsertToFileDCX"}},
        {"io/component/corvane_io_save.cpp TCorvaneIO::RegistrySave", {"TCorvaneIO::SaveToFile plug-in"}},
        {"io/component/corvane_io_text.cpp TCorvaneIO::WriteTextFile", {"SaveToText"}},
        {"io/component/front_end_frame.cpp TCorvaneIO::SaveFileFrontEnd", {"TCorvaneIO::SaveToFile .bmp"}},
        {"io/files/jpeg_metadata.cpp InjectIntoFile", {"InjectJpegIPTC", "InjectJpegEXIF"}},
        {"io/files/jpeg_metadata.cpp TransformIntoFile", {"JpegLosslessTransform", "JpegLosslessTransform2"}},
        {"io/files/page_files.cpp WriteReplacing",
         {"ExtractTIFFImageFile", "InsertTIFFImageFile", "CVWriteICOImages", "CVOptimizeGIF"}},
        {"io/files/page_files.cpp CVOptimizeGIF", {"CVOptimizeGIF over itself"}},
        {"io/files/page_files.cpp ExtractTIFFImageFile", {"ExtractTIFFImageFile"}},
        {"io/files/page_files.cpp InsertTIFFImageFile", {"InsertTIFFImageFile"}},
        {"io/files/page_files.cpp DeleteTIFFPages", {"DeleteTIFFIm", "DeleteTIFFImGroup"}},
        {"io/files/page_files.cpp DeleteDCXIm", {"DeleteDCXIm"}},
        {"io/media/direct_show.cpp TCVDirectShow::SaveGraph", {"TCVDirectShow::SaveGraph"}},
        {"io/multi/corvane_mio_media.cpp TCorvaneMIO::SaveToFileAVI", {"TCorvaneMIO::SaveToFileAVI"}},
        {"io/multi/corvane_mio_save.cpp TCorvaneMIO::SaveFileWith",
         {"TCorvaneMIO::SaveToFileGIF", "TCorvaneMIO::SaveToFileTIFF", "TCorvaneMIO::SaveToFileICO",
          "TCorvaneMIO::SaveToFileDCX", "TCorvaneMIO::SaveToFilePS", "TCorvaneMIO::SaveToFilePDF"}},
        {"io/print/print_preview_params.cpp TIOPrintPreviewParams::SaveToFile", {"TIOPrintPreviewParams::SaveToFile"}},
        {"platform/base/lists.cpp TStringList::SaveToFile", {"TStringList::SaveToFile"}},
        {"platform/base/streams.cpp TCustomMemoryStream::SaveToFile", {"TMemoryStream::SaveToFile"}},
        {"platform/devices/media/avi_encoded_writer.cpp CreateAviWriter", {"CreateAVIFile MJPG"}},
        {"platform/devices/media/avi_encoded_writer.cpp TAviEncodedWriter::Start", {"CreateAVIFile MJPG"}},
        {"platform/devices/media/capture_file.cpp TCaptureFile::Prepare", {"TMediaGraph capture"}},
        {"platform/devices/media/capture_file.cpp TCaptureFile::GiveSink", {"TMediaGraph capture"}},
        {"platform/devices/media/avi_raw_writer.cpp TAviRawWriter::Create",
         {"CreateAVIFile", "TCorvaneMIO::SaveToFileAVI"}},
        {"platform/services/twain/scanner_source.cpp TScannerSource::FileXfer", {"TScannerSource file transfer"}},
        {"platform/ui/pictures/picture.cpp TGraphic::SaveToFile", {"TGraphic::SaveToFile", "TPicture::SaveToFile"}},
        {"platform/ui/pictures/picture.cpp TPicture::SaveToFile", {"TPicture::SaveToFile"}},
        {"platform/ui/printing/print_document.cpp TPrintDocument::TJob", {"TPrintDocument::EndDoc"}},
        {"platform/ui/printing/print_document.cpp TPrintDocument::BeginDoc", {"TPrintDocument::EndDoc"}},
        {"processing/component/dialog_params.cpp TIPDialogParams::SaveToFile", {"TIPDialogParams::SaveToFile"}},
        {"processing/filters/filter_file.cpp SaveFilterToFile", {"SaveFilterToFile"}},
        {"vector/files/vector_files.cpp SaveReplacing", {"TCorvaneVect::SaveToFileCVV", "TCorvaneVect::SaveToFileAll"}},
        {"view/picture/layers_file.cpp TCorvaneView::LayersSaveToFile", {"TCorvaneView::LayersSaveToFile"}},
        {"view/picture/view_selection_stream.cpp TCorvaneView::SaveSelectionToFile",
         {"TCorvaneView::SaveSelectionToFile"}},
        {"view/thumbnails/thumbnail_snapshot.cpp TCorvaneMView::SaveSnapshot", {"TCorvaneMView::SaveSnapshot"}},
        {"view/thumbnails/thumbnail_store.cpp TCorvaneMView::GetImageToFile", {"TCorvaneMView::GetImageToFile"}},
    };
    return sites;
}

// Sites that write no file of the user's, or none a row can drive, each with the reason.
const std::map<std::string, std::string>& SitesWithoutRow()
{
    static const std::map<std::string, std::string> sites = {
        {"core/base/print_log.cpp CVPrintLogWrite", "the print log, appended to line by line"},
        {"core/base/streams.cpp FileModeBits", "the mode a named file stream opens in, which the sites name"},
        {"platform/base/streams.cpp OpenFlags", "the mode a named file stream opens in, which the sites name"},
        {"platform/base/streams.cpp qm::RaiseFileError", "the message of a file that cannot be opened"},
        {"platform/devices/media/video4linux.cpp TVideoDeviceControls::Open",
         "a capture device, opened to set its controls"},
        {"io/acquire/twain_log.cpp CVTW_Log", "the TWAIN log, appended to line by line"},
        {"io/acquire/twain_params.cpp TCVTWainParams::SetLogFile", "the TWAIN log, emptied when it is named"},
        {"io/component/corvane_io_print.cpp TCorvaneIO::SetPrintLogFile", "the print log, emptied when it is named"},
        {"io/multi/corvane_mio_load.cpp WriteToFile", "a downloaded picture in a temporary file of the program's"},
        {"platform/devices/media/avi_frame_reader.cpp TAviFrameReader::StartPipeline",
         "an AVI file read by GStreamer's file source"},
        {"platform/devices/media/media_frame_count.cpp CountVideoFrames",
         "a media file read by GStreamer's file source"},
        {"platform/devices/media/media_graph.cpp TMediaGraph::Finish",
         "the media file a graph plays, read by GStreamer's file source"},
        {"io/acquire/wia.cpp KeepTransferBytes",
         "the copy of a transferred page, written through the replacing stream; it reports to no one by design "
         "(a copy that cannot be written loses no page)"},
    };
    return sites;
}

// The definition a line of code belongs to: the last line at the left margin above it (or itself) that starts a
// function, a struct or a class, by the name before its parameter list.
std::string EnclosingDefinition(const std::vector<std::string>& Lines, size_t At)
{
    static const std::regex type(R"(^(?:struct|class)\s+([A-Za-z_][\w:]*))");
    static const std::regex function(R"(^[A-Za-z_][^;=(]*?([A-Za-z_~][\w:~]*)\s*\()");
    static const std::regex skipped(R"(^(?:namespace|using|template|static_assert|enum|return|extern|typedef)\b)");
    for (size_t i = At + 1; i-- > 0;) {
        const std::string& line = Lines[i];
        if (line.empty() || !(std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_'))
            continue;
        if (std::regex_search(line, skipped))
            continue;
        std::smatch match;
        if (std::regex_search(line, match, type) || std::regex_search(line, match, function))
            return match[1].str();
    }
    return "?";
}

// The words the expression below looks for, to pass over the lines that name none of them.
constexpr std::array<const char*, 15> kWriteWords = {
    "TReplacingFile", "fmCreate", "fmOpenWrite",   "fmOpenReadWrite",    "ofstream",
    "fopen",          "O_WRONLY", "EditFileWhole", "WriteFileReplacing", "ReplaceFileContent",
    "SaveToFile",     "QFile",    "O_RDWR",        "EditFileInto",       "\"location\""};

// The write sites of one source, each as "<File> <definition>".
void AddWriteSites(const std::string& File, const std::vector<std::string>& Lines, std::set<std::string>& Sites)
{
    static const std::regex write(
        R"(\bTReplacingFileStream\b|\bTReplacingFile\b|\bfmCreate\b|\bfmOpenWrite\b|\bfmOpenReadWrite\b|)"
        R"(\bofstream\b|\bfopen\s*\(|\bEditFileWhole\b|\bEditFileInto\b|\bWriteFileReplacing\b|)"
        R"(\bReplaceFileContent\b|)"
        R"((\.|->)SaveToFile\s*\(|\bQFile\b|O_WRONLY|O_RDWR|)"
        // A GStreamer element's file, named by its property.
        R"("location")");
    // C's file opened for reading, by a mode written out, writes nothing.
    static const std::regex readingOnly(R"(\bfopen\s*\([^;"]*"rb?"\s*\))");
    for (size_t i = 0; i < Lines.size(); ++i) {
        const std::string& line = Lines[i];
        const size_t code = line.find_first_not_of(" \t");
        if (code == std::string::npos || line.compare(code, 2, "//") == 0)
            continue;
        // The expression only for lines that name one of its words: the search runs over every source.
        const bool named = std::any_of(kWriteWords.begin(), kWriteWords.end(),
                                       [&line](const char* word) { return line.find(word) != std::string::npos; });
        if (named && std::regex_search(std::regex_replace(line, readingOnly, ""), write))
            Sites.insert(File + " " + EnclosingDefinition(Lines, i));
    }
}

// Sources that are the writing itself, which every row drives, each with the reason: their sites are theirs.
const std::map<std::string, std::string>& SourcesThatAreTheWriting()
{
    static const std::map<std::string, std::string> sources = {
        {"platform/base/replacing_file.cpp", "the replacing write, its hidden file and its commit"},
        {"platform/base/temp_file.cpp", "temporary files of the program's own, gone when they close"},
    };
    return sources;
}

// The top folders of the tree that hold no source of the program, each with the reason.
const std::map<std::string, std::string>& FoldersBesideTheProgram()
{
    static const std::map<std::string, std::string> folders = {
        {"bench", "benchmarks, writing their inputs and outputs in folders of their own"},
        {"fuzz", "fuzz targets, writing their inputs to scratch files"},
        {"tests", "the tests, writing their fixtures' copies in scratch folders"},
        {"tools", "the programs that make fixtures and seeds, run by hand"},
    };
    return folders;
}

// Every folder of the tree is searched but those beside the program, hidden ones and build trees (a folder
// holding a CMake cache, wherever a preset puts it).
std::set<std::string> WriteSitesInSources()
{
    std::set<std::string> sites;
    const fs::path root = SourceDir();
    for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string relative = fs::relative(entry->path(), root).generic_string();
        const std::string name = entry->path().filename().string();
        if (entry->is_directory()) {
            if (name.starts_with(".") || fs::exists(entry->path() / "CMakeCache.txt") ||
                (entry.depth() == 0 && FoldersBesideTheProgram().count(name) != 0))
                entry.disable_recursion_pending();
            continue;
        }
        if (entry->path().extension() != ".cpp" || SourcesThatAreTheWriting().count(relative) != 0)
            continue;
        std::ifstream in(entry->path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        AddWriteSites(relative, lines, sites);
    }
    return sites;
}

// The search itself, on a source made for it: each way of writing is found and given to its definition (a
// member function, a free one whose parameters run over lines, a struct), and comments and reads are not.
TEST(ReplacingWriteSites, TheSearchFindsEachWayOfWritingInItsDefinition)
{
    const std::vector<std::string> source = {
        "namespace {",
        "struct TJob",
        "{",
        "    std::unique_ptr<qm::TReplacingFileStream> File;",
        "};",
        "bool Helper(const std::string& Name,",
        "            int Mode)",
        "{",
        "    // TFileStream file(Name, fmCreate); only a comment",
        "    auto write = [&] { std::ofstream out(Name); };",
        "    return true;",
        "}",
        "} // namespace",
        "void TView::SaveAll(const std::string& Name)",
        "{",
        "    TFileStream in(Name, fmOpenRead);",
        "    if (ready)",
        "        FIO->SaveToFile(Name);",
        "}",
        "int32_t Edit(const std::string& Name)",
        "{",
        "    return qm::EditFileWhole(Name, [](TMemoryStream&) { return true; });",
        "}",
        "void Read(const std::string& Name)",
        "{",
        "    TFileStream in(Name, fmOpenRead | fmShareDenyWrite);",
        "    FILE* file = std::fopen(Name.c_str(), \"rb\");",
        "}",
        "void Log(const char* Name)",
        "{",
        "    FILE* file = std::fopen(Name, \"ab\");",
        "}",
        "void TRecorder::Start(GstElement* Sink)",
        "{",
        "    g_object_set(Sink, \"location\", FName.c_str(), nullptr);",
        "}",
    };
    std::set<std::string> sites;
    AddWriteSites("x.cpp", source, sites);
    EXPECT_EQ(sites, (std::set<std::string>{"x.cpp TJob", "x.cpp Helper", "x.cpp TView::SaveAll", "x.cpp Edit",
                                            "x.cpp Log", "x.cpp TRecorder::Start"}));
}

TEST(ReplacingWriteSites, EverySiteThatWritesAFileHasItsRows)
{
    std::set<std::string> rows;
    for (const std::string& name : RowNames())
        rows.insert(name);
    std::set<std::string> listed;
    for (const auto& [site, names] : SiteRows()) {
        listed.insert(site);
        for (const std::string& name : names)
            EXPECT_EQ(rows.count(name), 1u) << site << " names the row " << name << ", which is not in the table";
    }
    for (const auto& [site, reason] : SitesWithoutRow())
        listed.insert(site);
    for (const auto& [source, reason] : SourcesThatAreTheWriting())
        EXPECT_TRUE(fs::is_regular_file(SourceDir() + "/" + source)) << source << " is listed but gone";
    for (const auto& [folder, reason] : FoldersBesideTheProgram())
        EXPECT_TRUE(fs::is_directory(SourceDir() + "/" + folder)) << folder << " is listed but gone";
    const std::set<std::string> found = WriteSitesInSources();
    for (const std::string& site : found)
        EXPECT_EQ(listed.count(site), 1u) << site << " writes a file and has no row";
    for (const std::string& site : listed)
        EXPECT_EQ(found.count(site), 1u) << site << " is listed but writes no file any more";
}

} // namespace
} // namespace qm::test
