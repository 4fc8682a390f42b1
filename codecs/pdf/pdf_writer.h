// The PDF writer: documents of one picture a page, built in memory through a handle and written at the close.
// Pictures are cv1g or cv24RGB (another format is written through a cv24RGB copy).
#pragma once

#include <memory>
#include <vector>

#include "codecs/pdf/pdf_objects.h"
#include "core/base/defs.h"

class TStream;
class TCVBitmap;
class TIOParamsVals;

// A document being built: its indirect objects in number order (the list does not own them) and the objects
// themselves.
struct TCVPDFContext
{
    TCVPDFObjectList Objects;
    TCVPDFPageList Pages;
    std::vector<std::unique_ptr<TCVPDFStreamObject>> Images;
    std::vector<std::unique_ptr<TCVPDFStreamObject>> Contents;
    std::unique_ptr<TCVPDFDictionaryObject> Resources; // shared by every page
    std::unique_ptr<TCVPDFDictionaryObject> Catalog;
};
using TCVPDFHandle = std::unique_ptr<TCVPDFContext>;

// A new document: the catalog (object 1) and the shared resources (object 2). The parameters are not read.
TCVPDFHandle CVPDFCreate(TIOParamsVals& Params);

// Adds a page with the picture, coded by PDF_Compression and fitted to the paper at its top left corner. Nothing
// is written yet. A one-bit picture asked for JPEG is coded G3-2D, and PDF_Compression keeps that value; an LZW
// page without an encoder in TIFF_LZWCompFunc is written uncompressed; a JPEG page is declared in the colour
// space of the components its frame has (grey, RGB or CMYK). Raises what the JPEG writer raises. A picture
// without pixels, or paper without a side, is refused through the abort flag and adds no page.
void CVPDFSave(TCVPDFContext* Handle, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// Writes the document at the stream's position (its offsets counted from there), then frees the handle; a nil
// handle does nothing. When writing raises, the handle stays.
void CVPDFClose(TCVPDFHandle& Handle, TStream* Stream, TIOParamsVals& Params);

// A one-page document: create, save and close on one stream. A page that is refused writes nothing at all.
void CVPDFSaveOneStep(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);
