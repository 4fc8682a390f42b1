// The I/O layer's side of the TIFF tag editor's page insertions: a picture of any readable format, or the
// current picture of an I/O component or a view, made into a one-page TIFF file.
#pragma once

class TObject;
class TStream;
class TMemoryStream;

namespace qm {

// The editor's PictureToTIFF hook: loads Source (format found from its content) into a bitmap of its own, or
// takes the current picture of Picture (a TCorvaneIO, or a picture view through its I/O component), and saves
// it as TIFF into Tiff through an I/O component attached to that bitmap, with the parameters of Picture's
// component. False when nothing loads, Picture is neither, has no picture, or the save fails.
bool PictureToTIFF(TStream* Source, TObject* Picture, TMemoryStream& Tiff);

} // namespace qm
