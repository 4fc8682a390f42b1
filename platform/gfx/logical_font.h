// The logical-font record as files store it (60 little-endian bytes), and the font the system makes from one.
#pragma once

#include "platform/base/records.h"
#include "platform/gfx/font.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qm {

// The stored record: five int32 (height, width, escapement, orientation, weight), eight bytes (italic, underline,
// strike-out, character set, output precision, clip precision, quality, pitch and family), the 32-byte face name.
inline constexpr size_t kLogFontSize = 60;

void WriteLogFont(RecordWriter& Writer, const LOGFONTA& Font);
// A short buffer fails the reader and yields a zeroed record.
LOGFONTA ReadLogFont(RecordReader& Reader);

// The record of a class-library font, as its handle's record reads: face, height (minus the character height),
// weight 700 or 400, the three style bytes and the character set; everything else zero.
LOGFONTA LogFontOf(const TFont& Font);

// The record's bold, italic, underline and strike-out as font styles (bold from weight 700 on), and back (bold as
// weight 700, anything else 400).
TFontStyles LogFontStyles(const LOGFONTA& Font);
void SetLogFontStyles(LOGFONTA& Font, TFontStyles Styles);

// Puts Face into the record's 32-byte face name: at most 31 characters, the rest zero.
void SetLogFontFace(LOGFONTA& Font, const std::string& Face);
std::string LogFontFace(const LOGFONTA& Font);

// A font made from a logical-font record, as the system's font-creation call makes one. It answers its record
// back from what the platform font holds: face, height, weight, italic, underline, strike-out and quality; the
// escapement and character set, which the platform font cannot hold, are kept beside it (text drawing turns by
// the escapement). Fields the conversion does not cover read as zero.
class TLogicalFont
{
public:
    explicit TLogicalFont(const LOGFONTA& Font);
    ~TLogicalFont();
    TLogicalFont(const TLogicalFont&) = delete;
    TLogicalFont& operator=(const TLogicalFont&) = delete;

    LOGFONTA GetLogFont() const;
    // Gives a class-library font this font's face, height, styles, escapement (as its orientation), quality and
    // character set; its colour stays. A positive record height is the cell's: the character height becomes the
    // largest whose cell fits in it.
    void AssignTo(TFont& Font) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Gives Font what TLogicalFont(Record).AssignTo(Font) gives it. The last record's outcome is kept per thread: a view
// selects the same record for an object at every paint, and making the platform font costs more than the text.
void AssignLogFont(const LOGFONTA& Record, TFont& Font);

} // namespace qm
