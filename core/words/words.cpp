// The word table, its lookup with the English and system-locale rules, and the filling of the built-in words.
#include "core/words/words.h"
#include "core/words/words_locale.h"

#include "platform/base/strings.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string_view>

#include "core/words/words_builtin.h"

static_assert(msUser + 1 == qm::kMsgLanguageCount);
static_assert(CVMSG_NOROOMONPAPER + 1 == qm::kMsgWordCount);

QM_CONSTINIT_STRING std::array<std::array<std::u16string, qm::kMsgWordCount>, qm::kMsgLanguageCount> cvMessages;

QM_CONSTINIT_STRING std::array<TCVLANGUAGECHARINFO, qm::kMsgLanguageCount> CVLANGUAGECHARINFO = {{
    {1, ""},         // msSystem
    {1, ""},         // msEnglish
    {1, ""},         // msItalian
    {1, ""},         // msGerman
    {1, ""},         // msSpanish
    {1, ""},         // msFrench
    {1, ""},         // msPortuguese
    {161, ""},       // msGreek: the Greek character set
    {204, ""},       // msRussian: the Cyrillic character set
    {1, ""},         // msDutch
    {1, ""},         // msSwedish
    {1, ""},         // msPolish
    {1, ""},         // msJapanese
    {1, ""},         // msCzech
    {1, ""},         // msFinnish
    {178, "Tahoma"}, // msFarsi: the Arabic character set, in a font that has its letters
    {1, ""},         // msChinese
    {1, ""},         // msChineseTraditional
    {1, ""},         // msDanish
    {1, ""},         // msTurkish
    {1, ""},         // msKorean
    {1, ""},         // msUser
}};

namespace {

// Callers pass enumeration members, but a value cast from a number must not index past the table.
bool IsCell(TMsgLanguage language, TMsgLanguageWords word)
{
    return language < qm::kMsgLanguageCount && word < qm::kMsgWordCount;
}

// The rows that receive built-in words, in the order they are filled.
struct TBuiltinLanguage
{
    TMsgLanguage Language;
    const qm::TBuiltinWords* Words;
};

constexpr TBuiltinLanguage kBuiltinLanguages[] = {
    {msEnglish, &qm::kEnglishWords},
    {msItalian, &qm::kItalianWords},
    {msGerman, &qm::kGermanWords},
    {msSpanish, &qm::kSpanishWords},
    {msFrench, &qm::kFrenchWords},
    {msPortuguese, &qm::kPortugueseWords},
    {msGreek, &qm::kGreekWords},
    {msRussian, &qm::kRussianWords},
    {msDutch, &qm::kDutchWords},
    {msSwedish, &qm::kSwedishWords},
    {msPolish, &qm::kPolishWords},
    {msJapanese, &qm::kJapaneseWords},
    {msCzech, &qm::kCzechWords},
    {msFinnish, &qm::kFinnishWords},
    {msFarsi, &qm::kFarsiWords},
    {msChinese, &qm::kChineseWords},
    {msChineseTraditional, &qm::kChineseTraditionalWords},
    {msDanish, &qm::kDanishWords},
    {msTurkish, &qm::kTurkishWords},
    {msKorean, &qm::kKoreanWords},
};

// Windows primary language identifiers (LANG_...) of the languages the locale rules name.
enum : uint16_t
{
    kLangNeutral = 0x00,
    kLangChinese = 0x04,
    kLangCzech = 0x05,
    kLangDanish = 0x06,
    kLangGerman = 0x07,
    kLangGreek = 0x08,
    kLangEnglish = 0x09,
    kLangSpanish = 0x0A,
    kLangFinnish = 0x0B,
    kLangFrench = 0x0C,
    kLangItalian = 0x10,
    kLangJapanese = 0x11,
    kLangKorean = 0x12,
    kLangDutch = 0x13,
    kLangNorwegian = 0x14,
    kLangPolish = 0x15,
    kLangPortuguese = 0x16,
    kLangRussian = 0x19,
    kLangSwedish = 0x1D,
    kLangTurkish = 0x1F,
    kLangFarsi = 0x29,
};

// Chinese sub-languages (SUBLANG_CHINESE_...): only Taiwan and the mainland have rows of their own.
enum : uint16_t
{
    kSubChineseTraditional = 0x01, // Taiwan
    kSubChineseSimplified = 0x02,  // People's Republic of China
    kSubChineseHongKong = 0x03,
    kSubChineseSingapore = 0x04,
    kSubChineseMacau = 0x05,
};

// First rule: the ISO 639 language code of a locale name to its Windows primary language.
struct TLocaleLanguage
{
    std::string_view Code;
    uint16_t Primary;
};

constexpr TLocaleLanguage kLocaleLanguages[] = {
    {"zh", kLangChinese}, {"cs", kLangCzech},      {"da", kLangDanish},    {"de", kLangGerman},
    {"el", kLangGreek},   {"en", kLangEnglish},    {"es", kLangSpanish},   {"fi", kLangFinnish},
    {"fr", kLangFrench},  {"it", kLangItalian},    {"ja", kLangJapanese},  {"ko", kLangKorean},
    {"nl", kLangDutch},   {"nb", kLangNorwegian},  {"nn", kLangNorwegian}, {"no", kLangNorwegian},
    {"pl", kLangPolish},  {"pt", kLangPortuguese}, {"ru", kLangRussian},   {"sv", kLangSwedish},
    {"tr", kLangTurkish}, {"fa", kLangFarsi},
};

struct TChineseTerritory
{
    std::string_view Territory;
    uint16_t Sub;
};

constexpr TChineseTerritory kChineseTerritories[] = {
    {"TW", kSubChineseTraditional}, {"CN", kSubChineseSimplified}, {"HK", kSubChineseHongKong},
    {"SG", kSubChineseSingapore},   {"MO", kSubChineseMacau},
};

// Second rule: a Windows primary language to the row msSystem reads (Chinese is decided by its sub-language).
struct TLanguageRow
{
    uint16_t Primary;
    TMsgLanguage Row;
};

constexpr TLanguageRow kLanguageRows[] = {
    {kLangCzech, msCzech},           {kLangDanish, msDanish},   {kLangGerman, msGerman},   {kLangGreek, msGreek},
    {kLangSpanish, msSpanish},       {kLangFinnish, msFinnish}, {kLangFrench, msFrench},   {kLangItalian, msItalian},
    {kLangJapanese, msJapanese},     {kLangKorean, msKorean},   {kLangDutch, msDutch},     {kLangPolish, msPolish},
    {kLangPortuguese, msPortuguese}, {kLangRussian, msRussian}, {kLangSwedish, msSwedish}, {kLangTurkish, msTurkish},
    {kLangFarsi, msFarsi},
};

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The locale the user chose, whether or not this process has adopted it with setlocale.
std::string EnvironmentLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            return value;
    return {};
}

constinit std::atomic<qm::TUserLocaleQuery> gUserLocaleQuery{nullptr};

} // namespace

void CVSetTranslationWord(TMsgLanguage Language, TMsgLanguageWords Word, std::u16string_view Text)
{
    if (IsCell(Language, Word))
        cvMessages[Language][Word] = Text;
}

std::u16string cvmsg(TMsgLanguageWords Word, TMsgLanguage Language)
{
    if (!IsCell(Language, Word))
        return {};
    // The system's row is shown as it is: an empty cell there means the application cleared the word on purpose.
    if (Language == msSystem)
        return cvMessages[qm::SystemMsgLanguage()][Word];
    const std::u16string& text = cvMessages[Language][Word];
    return text.empty() ? cvMessages[msEnglish][Word] : text;
}

std::string cvmsgUtf8(TMsgLanguageWords Word, TMsgLanguage Language)
{
    return Utf16ToUtf8(cvmsg(Word, Language));
}

void CVSetDefaultTranslationWords()
{
    for (const TBuiltinLanguage& builtin : kBuiltinLanguages)
        for (std::size_t word = 0; word < qm::kMsgWordCount; ++word)
            if (const char16_t* text = (*builtin.Words)[word]; text != nullptr)
                CVSetTranslationWord(builtin.Language, static_cast<TMsgLanguageWords>(word), text);
}

void qm::SetUserLocaleQuery(TUserLocaleQuery Query)
{
    gUserLocaleQuery.store(Query);
}

qm::TLanguageId qm::LanguageIdFromLocaleName(std::string_view Name)
{
    const std::size_t languageEnd = std::min(Name.find_first_of("_.@"), Name.size());
    std::string code(Name.substr(0, languageEnd));
    for (char& c : code)
        c = AsciiLower(c);
    std::string territory;
    if (languageEnd < Name.size() && Name[languageEnd] == '_') {
        const std::string_view rest = Name.substr(languageEnd + 1);
        territory = rest.substr(0, std::min(rest.find_first_of(".@"), rest.size()));
        for (char& c : territory)
            c = AsciiUpper(c);
    }
    TLanguageId id;
    for (const TLocaleLanguage& language : kLocaleLanguages)
        if (language.Code == code)
            id.Primary = language.Primary;
    if (id.Primary == kLangChinese)
        for (const TChineseTerritory& chinese : kChineseTerritories)
            if (chinese.Territory == territory)
                id.Sub = chinese.Sub;
    return id;
}

TMsgLanguage qm::MsgLanguageFromLanguageId(TLanguageId Id)
{
    if (Id.Primary == kLangChinese) {
        if (Id.Sub == kSubChineseTraditional)
            return msChineseTraditional;
        return Id.Sub == kSubChineseSimplified ? msChinese : msEnglish;
    }
    for (const TLanguageRow& row : kLanguageRows)
        if (row.Primary == Id.Primary)
            return row.Row;
    return msEnglish;
}

TMsgLanguage qm::SystemMsgLanguage()
{
    const TUserLocaleQuery query = gUserLocaleQuery.load();
    return MsgLanguageFromLanguageId(LanguageIdFromLocaleName(query != nullptr ? query() : EnvironmentLocaleName()));
}

std::string qm::MsgLanguageLocaleName(TMsgLanguage Language)
{
    if (Language == msSystem)
        Language = SystemMsgLanguage();
    static constexpr std::array<std::string_view, kMsgLanguageCount> kNames{
        "",   "en", "it", "de", "es", "fr",    "pt",    "el", "ru", "nl", "sv",
        "pl", "ja", "cs", "fi", "fa", "zh_CN", "zh_TW", "da", "tr", "ko", ""};
    return Language < kNames.size() ? std::string(kNames[Language]) : std::string();
}
