// The PDF writer: every page's picture is coded into an image stream when the page is saved, and the document
// (catalog, resources, images, contents, pages, page tree, information) is laid out at the close.
#include "codecs/pdf/pdf_writer.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>

#include "codecs/common/picture_in_format.h"
#include "codecs/params/io_params.h"
#include "codecs/pdf/page_pictures.h"
#include "codecs/pdf/text_encoders.h"
#include "core/base/numeric.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/datetime.h"
#include "platform/base/streams.h"

namespace qm::pdf_writer {

using namespace qm::pdf;

namespace {

TCVPDFMember Name(std::string Text)
{
    return MakePDFMember<TCVPDFNameObject>(std::move(Text));
}

TCVPDFMember Number(double Value)
{
    return MakePDFMember<TCVPDFNumericObject>(Value);
}

// Rows through the parameters' LZW encoder as one code stream, then its finishing call.
std::vector<uint8_t> LzwCodedRows(TCVBitmap& Picture, bool OneBit, TTIFFLZWCompFunc Compress, std::atomic<bool>& Abort)
{
    // One buffer serves all the rows: StoredRow fills it anew before each call of Compress.
    std::vector<uint8_t> row(StoredRowBytes(Picture.GetWidth(), OneBit));
    TMemoryStream coded;
    // The same variable goes into each call, the finishing one included, which ties the rows
    // together into one code stream.
    void* id = nullptr;
    for (int32_t y = 0; y < Picture.GetHeight(); ++y) {
        StoredRow(Picture, y, OneBit, row.data());
        Compress(row.data(), static_cast<int32_t>(row.size()), &coded, id, Abort);
    }
    // The null row of length 0 ends the stream. It has to come before StreamData reads coded, or
    // codes the encoder still holds would be missing.
    Compress(nullptr, 0, &coded, id, Abort);
    return StreamData(coded);
}

// The run-length coding of Rows, written straight into Data.
void RunLengthCoded(const std::vector<uint8_t>& Rows, std::vector<uint8_t>& Data)
{
    // The encoder is told no capacity, so the room must be there before it runs: 100 bytes of rows
    // get 201. The second resize then cuts Data to the length the encoder returns.
    Data.resize(2 * Rows.size() + 1); // the coding's bound
    Data.resize(static_cast<size_t>(CVPSRunLengthEncode(Rows.data(), static_cast<int64_t>(Rows.size()), Data.data())));
}

// Parameters for the CCITTFaxDecode filter. They must describe exactly what FaxCodedRows produced
// for the same picture, since a reader has nothing else to decode the rows by.
TCVPDFMember FaxParameters(bool Group4, int32_t Width, int32_t Height)
{
    auto parms = std::make_unique<TCVPDFDictionaryObject>();
    parms->Add("K", Number(Group4 ? -1 : 1));
    // Decoded black runs come out as 1 bits, which DeviceGray shows as white. This flag and the
    // polarity of FaxCodedRows can only change together.
    parms->Add("BlackIs1", MakePDFMember<TCVPDFBooleanObject>(true));
    parms->Add("Columns", Number(Width));
    parms->Add("Rows", Number(Height));
    parms->Add("EndOfLine", MakePDFMember<TCVPDFBooleanObject>(false));
    parms->Add("Uncompressed", MakePDFMember<TCVPDFBooleanObject>(true));
    parms->Add("EncodedByteAlign", MakePDFMember<TCVPDFBooleanObject>(false));
    // With no end-of-block pattern promised, a reader stops after Rows lines, so Rows has to be
    // the height of the coded picture.
    parms->Add("EndOfBlock", MakePDFMember<TCVPDFBooleanObject>(false));
    return TCVPDFMember(parms.release());
}

// The image of a one-bit page: data, Filter, DecodeParms, ColorSpace and BitsPerComponent.
void OneBitImage(TCVPDFStreamObject& Image, TCVBitmap& Picture, TIOParamsVals& Params, std::atomic<bool>& Abort)
{
    // This must come before the switch: ioPDF_JPEG has no case there and would land in the
    // default, stored without coding.
    if (Params.PDF_Compression == ioPDF_JPEG) // DCT has no one-bit form; the change stays with the caller
        Params.PDF_Compression = ioPDF_G3FAX2D;
    TCVPDFDictionaryObject& dictionary = Image.Dictionary();
    switch (Params.PDF_Compression) {
    case ioPDF_RLE: {
        // All rows are coded as one block. The encoder gets no row length, so a run may pass from
        // the end of one row into the next.
        RunLengthCoded(StoredRows(Picture, true), Image.Data());
        auto filter = std::make_unique<TCVPDFArrayObject>();
        filter->Add(Name("RunLengthDecode"));
        dictionary.Add("Filter", TCVPDFMember(filter.release()));
        break;
    }
    case ioPDF_G4FAX:
    case ioPDF_G3FAX2D: {
        const bool group4 = Params.PDF_Compression == ioPDF_G4FAX;
        Image.Data() = FaxCodedRows(Picture, group4, Abort);
        dictionary.Add("Filter", Name("CCITTFaxDecode"));
        dictionary.Add("DecodeParms", FaxParameters(group4, Picture.GetWidth(), Picture.GetHeight()));
        break;
    }
    case ioPDF_LZW:
        if (Params.TIFF_LZWCompFunc != nullptr) {
            Image.Data() = LzwCodedRows(Picture, true, Params.TIFF_LZWCompFunc, Abort);
            dictionary.Add("Filter", Name("LZWDecode"));
            break;
        }
        [[fallthrough]]; // no encoder installed: the rows as they are
    // No Filter entry is added here, which tells a reader that the stream's bytes are the samples
    // themselves.
    default:
        Image.Data() = StoredRows(Picture, true);
        break;
    }
    dictionary.Add("ColorSpace", Name("DeviceGray"));
    dictionary.Add("BitsPerComponent", Number(1));
}

// Any count other than 1 and 4 gives DeviceRGB. The results are string literals, so the caller may
// keep the pointer.
const char* JpegColourSpace(int32_t Components)
{
    return Components == 1 ? "DeviceGray" : Components == 4 ? "DeviceCMYK" : "DeviceRGB";
}

// The image of a colour page: data, Filter, ColorSpace and BitsPerComponent.
void ColourImage(TCVPDFStreamObject& Image, TCVBitmap& Picture, TIOParamsVals& Params, TProgressRec& Progress,
                 std::atomic<bool>& Abort)
{
    TCVPDFDictionaryObject& dictionary = Image.Dictionary();
    // Right for the LZW and uncoded branches, whose rows come from a cv24RGB picture; only the
    // JPEG branch may replace it.
    const char* space = "DeviceRGB";
    // The encoder test is part of the condition, so LZW without an encoder ends in the last
    // branch, as do the run-length and fax codings, and gets no Filter.
    if (Params.PDF_Compression == ioPDF_LZW && Params.TIFF_LZWCompFunc != nullptr) {
        Image.Data() = LzwCodedRows(Picture, false, Params.TIFF_LZWCompFunc, Abort);
        dictionary.Add("Filter", Name("LZWDecode"));
    } else if (Params.PDF_Compression == ioPDF_JPEG) {
        Image.Data() = JpegFile(Picture, Params, Progress);
        dictionary.Add("Filter", Name("DCTDecode"));
        // The count is read from the coded bytes, so this has to follow the assignment to Data.
        // SamplesPerPixel would not do: CVPDFSave sets it to 3 for every colour page.
        space = JpegColourSpace(JpegComponents(Image.Data()));
    } else {
        Image.Data() = StoredRows(Picture, false);
    }
    dictionary.Add("ColorSpace", Name(space));
    // The JPEG writer stores CMYK inverted (255 is no ink), as the APP14 marker it writes says; PDF readers take
    // the samples as they are, so the decode array turns them back.
    if (std::string_view(space) == "DeviceCMYK") {
        auto decode = std::make_unique<TCVPDFArrayObject>();
        // One pair for each of the four inks. The pair 1 0 maps a sample s to 1 - s/255: 255
        // becomes 0, no ink, and 51 becomes 0.8.
        for (int i = 0; i < 4; ++i) {
            decode->Add(Number(1));
            decode->Add(Number(0));
        }
        dictionary.Add("Decode", TCVPDFMember(decode.release()));
    }
    dictionary.Add("BitsPerComponent", Number(8));
}

// "q", the picture's place (dw 0 0 dh 0 y cm, in the top left corner of the paper), "/lmk Do", "Q".
std::string ContentText(int32_t Width, int32_t Height, int32_t PaperWidth, int32_t PaperHeight, size_t Image)
{
    int32_t dw = 0, dh = 0;
    CVFitResample(Width, Height, PaperWidth, PaperHeight, dw, dh);
    // An image fills the unit square, so the matrix scales it to dw by dh. PDF counts y upwards
    // from the bottom: on paper 792 high, a picture fitted to a height of 400 starts at 392 and so
    // touches the top edge. The name after "/lm" must be the one CVPDFSave enters in the XObject
    // dictionary.
    return "q\n" + std::to_string(dw) + " 0 0 " + std::to_string(dh) + " 0 " +
           std::to_string(static_cast<int64_t>(PaperHeight) - dh) + " cm\n/lm" + std::to_string(Image) + " Do\nQ";
}

std::unique_ptr<TCVPDFDictionaryObject> InformationDictionary(const TIOParamsVals& Params)
{
    auto info = std::make_unique<TCVPDFDictionaryObject>();
    const std::pair<const char*, const std::string*> entries[] = {
        {"Title", &Params.PDF_Title},       {"Author", &Params.PDF_Author},   {"Subject", &Params.PDF_Subject},
        {"Keywords", &Params.PDF_Keywords}, {"Creator", &Params.PDF_Creator}, {"Producer", &Params.PDF_Producer},
    };
    // Empty texts get no entry at all.
    for (const auto& [key, text] : entries)
        if (!text->empty())
            info->Add(key, MakePDFMember<TCVPDFStringObject>(*text));
    // Here mm is the month and nn the minutes. This entry does not depend on the parameters, so
    // the dictionary is never empty.
    info->Add("CreationDate", MakePDFMember<TCVPDFStringObject>("D:" + FormatDateTime("yyyymmddhhnnss", Now())));
    return info;
}

} // namespace
} // namespace qm::pdf_writer

TCVPDFHandle CVPDFCreate(TIOParamsVals& /*Params*/)
{
    auto handle = std::make_unique<TCVPDFContext>();
    // Objects are numbered in the order they are added, so the catalog has to come before the
    // resources.
    handle->Catalog = cvpdf_AddCatalog(handle->Objects);
    handle->Resources = std::make_unique<TCVPDFDictionaryObject>();
    auto procSet = std::make_unique<TCVPDFArrayObject>();
    procSet->Add(qm::pdf_writer::Name("PDF"));
    procSet->Add(qm::pdf_writer::Name("ImageB"));
    handle->Resources->Add("ProcSet", TCVPDFMember(procSet.release()));
    // Starts empty, but must exist: CVPDFSave looks it up by name without a check and adds one
    // entry for each page.
    handle->Resources->Add("XObject", MakePDFMember<TCVPDFDictionaryObject>());
    cvpdf_AddIndirectObject(handle->Objects, handle->Resources.get());
    return handle;
}

// Codes the picture first and touches the handle only afterwards, so a coder that raises leaves
// the document as it was. Params may have changed by then.
void CVPDFSave(TCVPDFContext* Handle, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    if (!qm::pdf::CheckPage(Bitmap, Params.PDF_PaperWidth, Params.PDF_PaperHeight, Progress))
        return;
    const bool oneBit = Bitmap.GetPixelFormat() == cv1g;
    const qm::TPictureInFormat source(Bitmap, oneBit ? cv1g : cv24RGB);
    if (source.Get() == nullptr)
        return;
    // Refers to the picture held by source, which therefore has to live until the end of the
    // function.
    TCVBitmap& picture = *source.Get();
    // Set before the coding, because JpegFile is given the same Params.
    Params.BitsPerSample = oneBit ? 1 : 8;
    Params.SamplesPerPixel = oneBit ? 1 : 3;
    // Has to outlive the coding, as abort may refer to it.
    std::atomic<bool> ownAbort{false};
    std::atomic<bool>& abort = qm::pdf::CoderAbortFlag(Progress, ownAbort);

    auto image = std::make_unique<TCVPDFStreamObject>();
    if (oneBit)
        qm::pdf_writer::OneBitImage(*image, picture, Params, abort);
    else
        qm::pdf_writer::ColourImage(*image, picture, Params, Progress, abort);
    TCVPDFDictionaryObject& dictionary = image->Dictionary();
    // The coders have already filled the dictionary, so these two are put in front of their
    // entries. The order has no meaning to a PDF reader.
    dictionary.Insert(0, "Type", qm::pdf_writer::Name("XObject"));
    dictionary.Insert(1, "Subtype", qm::pdf_writer::Name("Image"));
    dictionary.Add("Width", qm::pdf_writer::Number(picture.GetWidth()));
    dictionary.Add("Height", qm::pdf_writer::Number(picture.GetHeight()));
    // The list keeps a plain pointer. Moving the unique_ptr into Images, or the vector growing
    // later, does not move the object, so that pointer stays valid.
    cvpdf_AddIndirectObject(Handle->Objects, image.get());
    Handle->Images.push_back(std::move(image));
    // Taken after the push, so it counts from 1: the first page's image is "lm1" both in its
    // contents and in the resources.
    const size_t k = Handle->Images.size();

    const std::string content = qm::pdf_writer::ContentText(picture.GetWidth(), picture.GetHeight(),
                                                            Params.PDF_PaperWidth, Params.PDF_PaperHeight, k);
    auto contents = std::make_unique<TCVPDFStreamObject>(content.data(), static_cast<int64_t>(content.size()));
    const int32_t contentsNumber = cvpdf_AddIndirectObject(Handle->Objects, contents.get());
    Handle->Contents.push_back(std::move(contents));

    auto* xobjects =
        static_cast<TCVPDFDictionaryObject*>(Handle->Resources->Value(Handle->Resources->IndexOf("XObject")));
    // The entry refers to the image by number, so the image must have been added to the list
    // before.
    xobjects->Add("lm" + std::to_string(k), MakePDFMember<TCVPDFRefObject>(Handle->Images.back()->ObjectNumber, 0));

    auto mediaBox = std::make_unique<TCVPDFArrayObject>();
    // The box is 0 0 width height, the same coordinates ContentText places the picture in.
    for (const double side : {0.0, 0.0, double(Params.PDF_PaperWidth), double(Params.PDF_PaperHeight)})
        mediaBox->Add(qm::pdf_writer::Number(side));
    cvpdf_AddPage(Handle->Objects, Handle->Pages, Handle->Resources.get(), contentsNumber, std::move(mediaBox));
}

void CVPDFClose(TCVPDFHandle& Handle, TStream* Stream, TIOParamsVals& Params)
{
    if (!Handle)
        return;
    // The tree and the information dictionary live for this write only: when it raises, the list forgets them
    // again and the handle stays with its owner.
    const size_t objects = Handle->Objects.size();
    const std::unique_ptr<TCVPDFDictionaryObject> tree = cvpdf_AddPageTree(Handle->Objects, Handle->Pages);
    const std::unique_ptr<TCVPDFDictionaryObject> info = qm::pdf_writer::InformationDictionary(Params);
    cvpdf_AddIndirectObject(Handle->Objects, info.get());
    try {
        // Must be read before the header moves the position, as the stream may already hold other
        // data.
        const int64_t start = Stream->GetPosition();
        cvpdf_WriteHeader(Stream);
        cvpdf_WriteIndirectObjects(Stream, Handle->Objects);
        // The footer comes last because a PDF cross-reference lists byte offsets, known only once
        // the objects are written.
        cvpdf_WriteFooter(Stream, Handle->Objects, *info, start);
    } catch (...) {
        // Both objects are destroyed as the exception leaves. Without the cut the list would keep
        // pointers to them, and another close would follow those.
        Handle->Objects.resize(objects);
        throw;
    }
    // Frees the list while tree and info still exist, so it never holds a dangling pointer.
    Handle.reset();
}

void CVPDFSaveOneStep(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    // CVPDFSave makes the same check but returns nothing to tell of a refusal; without this one,
    // the close would still write a document, with no page in it.
    if (!qm::pdf::CheckPage(Bitmap, Params.PDF_PaperWidth, Params.PDF_PaperHeight, Progress))
        return;
    TCVPDFHandle handle = CVPDFCreate(Params);
    // Nothing has reached the stream yet. When this raises, the local handle frees the document
    // and the stream stays untouched.
    CVPDFSave(handle.get(), Bitmap, Params, Progress);
    CVPDFClose(handle, Stream, Params);
}
