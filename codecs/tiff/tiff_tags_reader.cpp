// The read-only directory view.
#include "codecs/tiff/tiff_tags_reader.h"

#include "platform/base/streams.h"

TCVTIFTagsReader::TCVTIFTagsReader(const std::string& FileName, int32_t ImageIndex)
    : FOwnedStream(std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite))
{
    TIFFLoadTags(FOwnedStream.get(), FPagesCount, ImageIndex, FEnv);
}

TCVTIFTagsReader::TCVTIFTagsReader(TStream* Stream, int32_t ImageIndex)
{
    TIFFLoadTags(Stream, FPagesCount, ImageIndex, FEnv);
}

TCVTIFTagsReader::TCVTIFTagsReader(const TCVTIFTagsReader& Reader, uint16_t Tag)
{
    FEnv.Stream = Reader.FEnv.Stream;
    FEnv.LittleEndian = Reader.FEnv.LittleEndian;
    FEnv.StreamBase = Reader.FEnv.StreamBase;
    // The offset as the whole value field gives it: a LONG, as these pointers are stored.
    const int64_t offset = Reader.TagExists(Tag) ? TIFFReadSingleValDef(Reader.FEnv, Tag, 0) : 0;
    int32_t chain = 0;
    if (offset > 0 && FEnv.Stream)
        TIFFReadIFD(0, offset, FEnv, chain);
}

TCVTIFTagsReader::~TCVTIFTagsReader()
{
    TIFFFreeTags(FEnv);
}
