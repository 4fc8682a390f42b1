// The interface words: the languages, the words, the shared table of texts, its lookup and the per-language fonts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/types.h"

// The languages of the dialogs, in their fixed order: msSystem selects the row of the user's locale, msUser is the
// row an application fills with texts of its own.
enum TMsgLanguage : uint8_t
{
    msSystem,
    msEnglish,
    msItalian,
    msGerman,
    msSpanish,
    msFrench,
    msPortuguese,
    msGreek,
    msRussian,
    msDutch,
    msSwedish,
    msPolish,
    msJapanese,
    msCzech,
    msFinnish,
    msFarsi,
    msChinese,
    msChineseTraditional,
    msDanish,
    msTurkish,
    msKorean,
    msUser,
};

// The interface words, in their fixed order: dialogs address words by these ordinals.
enum TMsgLanguageWords : uint8_t
{
    CVMSG_PREVIEW,
    CVMSG_SOURCE,
    CVMSG_RESULT,
    CVMSG_OK,
    CVMSG_CANCEL,
    CVMSG_LOCKPREVIEW,
    CVMSG_COPYRESULTTOSOURCE,
    CVMSG_CONTRAST,
    CVMSG_BRIGHTNESS,
    CVMSG_HUE,
    CVMSG_SATURATION,
    CVMSG_VALUE,
    CVMSG_BASECOLOR,
    CVMSG_NEWCOLOR,
    CVMSG_LUMINOSITY,
    CVMSG_RED,
    CVMSG_GREEN,
    CVMSG_BLUE,
    CVMSG_FILTERVALUES,
    CVMSG_PRESETS,
    CVMSG_DIVISOR,
    CVMSG_LOAD,
    CVMSG_SAVE,
    CVMSG_EQUALIZATION,
    CVMSG_THRESHOLD,
    CVMSG_EQUALIZE,
    CVMSG_HISTOGRAM,
    CVMSG_GRAY,
    CVMSG_LIGHT,
    CVMSG_LEFT,
    CVMSG_TOP,
    CVMSG_WIDTH,
    CVMSG_HEIGHT,
    CVMSG_COLOR,
    CVMSG_SOURCEIMAGEQUANTITY,
    CVMSG_LENS,
    CVMSG_REFRACTION,
    CVMSG_PARAMETERSPREVIEW,
    CVMSG_QUALITY,
    CVMSG_DCTMETHOD,
    CVMSG_SMOOTHINGFACTOR,
    CVMSG_GRAYSCALE,
    CVMSG_OPTIMALHUFFMAN,
    CVMSG_ORIGINALSIZE,
    CVMSG_COMPRESSEDSIZE,
    CVMSG_ADVANCED,
    CVMSG_PROGRESSIVE,
    CVMSG_COMPRESSION,
    CVMSG_IMAGEINDEX,
    CVMSG_PHOTOMETRIC,
    CVMSG_SCANNDEDDOCUMENTINFO,
    CVMSG_NAME,
    CVMSG_DESCRIPTION,
    CVMSG_PAGENAME,
    CVMSG_PAGENUMBER,
    CVMSG_OF,
    CVMSG_HORIZPOSITIONINCH,
    CVMSG_VERTPOSITIONINCH,
    CVMSG_COLORS,
    CVMSG_TRANSPARENT,
    CVMSG_TRANSPARENTCOLOR,
    CVMSG_INTERLACED,
    CVMSG_BACKGROUND,
    CVMSG_HORIZPOSITION,
    CVMSG_VERTPOSITION,
    CVMSG_DELAYTIME,
    CVMSG_FILTER,
    CVMSG_WAVE,
    CVMSG_AMPLITUDE,
    CVMSG_WAVELENGTH,
    CVMSG_PHASE,
    CVMSG_REFLECTIVE,
    CVMSG_USERFILTER,
    CVMSG_MORPHFILTER,
    CVMSG_WINDOWSIZE,
    CVMSG_MAXIMUM,
    CVMSG_MINIMUM,
    CVMSG_OPEN,
    CVMSG_CLOSE,
    CVMSG_ROTATE,
    CVMSG_FLIP,
    CVMSG_FLIPHOR,
    CVMSG_FLIPVER,
    CVMSG_FREQUENCYDOMAINIMAGE,
    CVMSG_SELECTTHEREGIONTOCLEAR,
    CVMSG_CLEAR,
    CVMSG_RESET,
    CVMSG_ANIMATE,
    CVMSG_LOADFILTER,
    CVMSG_SAVEFILTER,
    CVMSG_BUMPMAP,
    CVMSG_PRINT,
    CVMSG_MARGINS,
    CVMSG_INCHES,
    CVMSG_RIGHT,
    CVMSG_BOTTOM,
    CVMSG_POSITION,
    CVMSG_SIZE,
    CVMSG_NORMAL,
    CVMSG_FITTOPAGE,
    CVMSG_STRETCHTOPAGE,
    CVMSG_SPECIFIEDSIZE,
    CVMSG_GAMMACORRECTION,
    CVMSG_VALUE2,
    CVMSG_PRINTSETUP,
    CVMSG_LEFTMARGIN,
    CVMSG_TOPMARGIN,
    CVMSG_RIGHTMARGIN,
    CVMSG_BOTTOMMARGIN,
    CVMSG_LOCATIONSIZE,
    CVMSG_TOPLEFT,
    CVMSG_TOPCENTER,
    CVMSG_TOPRIGHT,
    CVMSG_CENTERLEFT,
    CVMSG_CENTER,
    CVMSG_CENTERRIGHT,
    CVMSG_BOTTOMLEFT,
    CVMSG_BOTTOMCENTER,
    CVMSG_BOTTOMRIGHT,
    CVMSG_CLOSE2,
    CVMSG_APPLY,
    CVMSG_MEASUREUNITS,
    CVMSG_UNITS,
    CVMSG_RATE,
    CVMSG_ALLGRAPHICS,
    CVMSG_VIDEOFORWINDOWS,
    CVMSG_FILE,
    CVMSG_MEM,
    CVMSG_LOCKPREVIEWHINT,
    CVMSG_PRINTALL,
    CVMSG_PRINTSELECTED,
    CVMSG_COMMONGRAPHICFILES,
    CVMSG_ALLFILES,
    CVMSG_HSV,
    CVMSG_HSL,
    CVMSG_RGB,
    CVMSG_FFT,
    CVMSG_SHARPEN,
    CVMSG_CHANNELS,
    CVMSG_PIXEL,
    CVMSG_FRAMES,
    CVMSG_BIT,
    CVMSG_BYTE,
    CVMSG_DPI,
    CVMSG_KB,
    CVMSG_FIT,
    CVMSG_UNCOMPRESSED,
    // The print forms' reasons: a margin typed was held to the paper, and a layout whose margins leave no room.
    CVMSG_MARGINSHELD,
    CVMSG_NOROOMONPAPER,
};

namespace qm {

inline constexpr std::size_t kMsgLanguageCount = 22;
inline constexpr std::size_t kMsgWordCount = 149;

} // namespace qm

// The word table: row = language, column = word. Every cell starts empty; the library's start-up fills the rows
// msEnglish .. msKorean with the built-in words, and msSystem and msUser stay empty unless an application fills them.
extern QM_CONSTINIT_STRING std::array<std::array<std::u16string, qm::kMsgWordCount>, qm::kMsgLanguageCount> cvMessages;

// What a dialog applies to its font before it sets its words in a language.
struct TCVLANGUAGECHARINFO
{
    int32_t CharSet = 1;  // a font character-set code; 1 is the default character set
    std::string FontName; // empty keeps the current font
};

// One entry per language: the default character set and font, except for Greek, Russian and Farsi.
extern QM_CONSTINIT_STRING std::array<TCVLANGUAGECHARINFO, qm::kMsgLanguageCount> CVLANGUAGECHARINFO;

// Stores Text as the cell (Language, Word), replacing what was there; an empty Text clears the cell.
void CVSetTranslationWord(TMsgLanguage Language, TMsgLanguageWords Word, std::u16string_view Text);

// The text of Word in Language. An explicit language whose cell is empty gives the English word; msSystem gives the
// cell of the row of the user's locale as it is, also when empty.
std::u16string cvmsg(TMsgLanguageWords Word, TMsgLanguage Language);
// The same text in UTF-8, as the controls take it.
std::string cvmsgUtf8(TMsgLanguageWords Word, TMsgLanguage Language);

// Writes the built-in words of msEnglish .. msKorean into the table (the Polish CVMSG_RATE has none, so that cell
// keeps what it holds). The library's start-up calls it once; a later call brings the built-in words back.
void CVSetDefaultTranslationWords();

namespace qm {

// A Windows language identifier in its two parts: the primary language (LANG_...) and the sub-language.
struct TLanguageId
{
    uint16_t Primary = 0;
    uint16_t Sub = 0;
    friend constexpr bool operator==(const TLanguageId&, const TLanguageId&) = default;
};

// Gives the user's locale name in the POSIX form language[_territory][.codeset][@modifier].
using TUserLocaleQuery = std::string (*)();

// Replaces the query of the user's locale (tests pose as any system with it); nullptr restores the default, which
// reads the first non-empty of LC_ALL, LC_MESSAGES and LANG from the environment.
void SetUserLocaleQuery(TUserLocaleQuery Query);

// The language identifier of a POSIX locale name: LANG_NEUTRAL (0) for "C", "POSIX", an empty name and the
// languages that neither have a row nor are named by the rules (Norwegian is: it reads English). The sub-language is
// worked out only where the row depends on it, for Chinese.
TLanguageId LanguageIdFromLocaleName(std::string_view Name);

// The row that msSystem reads for a language identifier.
TMsgLanguage MsgLanguageFromLanguageId(TLanguageId Id);

// The row that msSystem reads on this system now.
TMsgLanguage SystemMsgLanguage();

} // namespace qm
