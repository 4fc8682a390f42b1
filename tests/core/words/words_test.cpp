// The interface words: the built-in table, the English and system-locale lookup rules, the per-language fonts.
#include "core/words/words.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/strings.h"

namespace {

// Twenty rows, msEnglish to msKorean, of 149 words each make 2980 cells, less the Polish rate
// word, which has no built-in text. Adding a word or a language changes this number.
constexpr std::size_t kBuiltinCells = 2979;

// Names a cell by its two ordinals, since the languages print as numbers, and turns its text into
// UTF-8 so that a failure message can show it in a narrow stream.
std::string Show(TMsgLanguage language, std::size_t word, const std::u16string& text)
{
    return "language " + std::to_string(language) + ", word " + std::to_string(word) + ": \"" + Utf16ToUtf8(text) +
           "\"";
}

// The cast lets the loops walk the words by number, and lets the range test pass numbers that no
// enumerator has.
TMsgLanguageWords Word(std::size_t ordinal)
{
    return static_cast<TMsgLanguageWords>(ordinal);
}
TMsgLanguage Language(std::size_t ordinal)
{
    return static_cast<TMsgLanguage>(ordinal);
}

// The locale the tests pose as, through the library's seam.
std::string gPosedLocale;
// The library takes a plain function pointer, which can carry no state, so the posed name reaches
// this function through the global.
std::string PosedLocale()
{
    return gPosedLocale;
}
// Stores the name before installing the query, and may be called again within a test to change the
// locale. The fixture's TearDown takes the query out again.
void PoseAs(std::string locale)
{
    gPosedLocale = std::move(locale);
    qm::SetUserLocaleQuery(&PosedLocale);
}

// The tests share one global table, cvMessages, and one global locale query. Refilling before and
// after each test keeps words written by one test from reaching the next, in whatever order they
// run.
class Words : public testing::Test
{
protected:
    void SetUp() override { Refill(); }
    void TearDown() override
    {
        // A null query returns the library to its own lookup, which reads the environment.
        qm::SetUserLocaleQuery(nullptr);
        Refill();
    }
    static void Clear()
    {
        for (auto& row : cvMessages)
            for (std::u16string& cell : row)
                cell.clear();
    }
    // The table as the library's start-up leaves it.
    static void Refill()
    {
        // The built-in words are written over whatever is there, but the system row, the user row
        // and the Polish rate cell are not touched by that call. Without clearing first, a word
        // that a test put there would survive.
        Clear();
        CVSetDefaultTranslationWords();
    }
    // Counts over the whole table, the system and user rows included, so a word written where none
    // belongs shows as a difference from kBuiltinCells.
    static std::size_t FilledCells()
    {
        std::size_t count = 0;
        for (const auto& row : cvMessages)
            for (const std::u16string& cell : row)
                count += cell.empty() ? 0 : 1;
        return count;
    }
};

// "3, 90, 125-127" as the set of ordinals it names.
std::set<std::size_t> Ordinals(std::string_view list)
{
    // For "3, 125-126" the first pass takes "3" and leaves " 125-126", and the second adds 125 and
    // 126. The space after a comma is harmless because std::stoul skips leading white space. An
    // empty list gives an empty set.
    std::set<std::size_t> ordinals;
    while (!list.empty()) {
        // Without a further comma find returns npos, and the minimum turns that into the length of
        // the rest, so the last item is taken whole.
        const std::size_t comma = std::min(list.find(','), list.size());
        const std::string item(list.substr(0, comma));
        // The comma goes with its item. After the last item comma + 1 would pass the end, which
        // remove_prefix does not allow, hence the second minimum.
        list.remove_prefix(std::min(comma + 1, list.size()));
        const std::size_t dash = item.find('-');
        const std::size_t first = std::stoul(item.substr(0, dash));
        // A single number is a range of one. Both ends of a range belong to it, so "133-136" names
        // four ordinals.
        const std::size_t last = dash == std::string::npos ? first : std::stoul(item.substr(dash + 1));
        for (std::size_t ordinal = first; ordinal <= last; ++ordinal)
            ordinals.insert(ordinal);
    }
    return ordinals;
}

// The position in this list is the word's ordinal, and the ordinals in kEnglishCells count along
// it too, so a word inserted in the middle shifts those lists. "Value" stands twice, at 11 and
// 103, because these are two separate cells.
const char16_t* const kEnglish[] = {
    u"Preview",
    u"Original",
    u"Result",
    u"OK",
    u"Cancel",
    u"Lock preview",
    u"Copy Result to Original",
    u"Contrast",
    u"Brightness",
    u"Hue",
    u"Saturation",
    u"Value",
    u"Base color",
    u"New color",
    u"Luminosity",
    u"Red",
    u"Green",
    u"Blue",
    u"Filter values",
    u"Presets",
    u"Divisor",
    u"Load",
    u"Save",
    u"Equalization",
    u"Threshold",
    u"Equalize",
    u"Histogram",
    u"Gray",
    u"Light",
    u"Left",
    u"Top",
    u"Width",
    u"Height",
    u"Color",
    u"Original image quantity",
    u"Lens",
    u"Refraction",
    u"Parameters Preview",
    u"Quality",
    u"DCT method",
    u"Smoothing factor",
    u"Gray scale",
    u"Optimal Huffman",
    u"Original size",
    u"Compressed size",
    u"Advanced",
    u"Progressive",
    u"Compression",
    u"Image index",
    u"Photometric",
    u"Scanned document info",
    u"Name",
    u"Description",
    u"Page name",
    u"Page number",
    u"of",
    u"Horiz. Position (inch)",
    u"Vert. Position (inch)",
    u"Colors",
    u"Transparent",
    u"Transparent color",
    u"Interlaced",
    u"Background",
    u"Horiz. Position",
    u"Vert. Position",
    u"Delay time",
    u"Filter",
    u"Wave",
    u"Amplitude",
    u"Wave length",
    u"Phase",
    u"Reflective",
    u"User filter",
    u"Morphing filters",
    u"Window size",
    u"Maximum",
    u"Minimum",
    u"Opening",
    u"Closing",
    u"Rotate",
    u"Flip",
    u"Horizontal",
    u"Vertical",
    u"Frequency domain image",
    u"Select the region to clean",
    u"Clear",
    u"Reset",
    u"Animate",
    u"Load filter",
    u"Save filter",
    u"Bump map",
    u"Print",
    u"Margins",
    u"inches",
    u"Right",
    u"Bottom",
    u"Position",
    u"Size",
    u"Normal",
    u"Fit to page",
    u"Stretch to page",
    u"Specified size",
    u"Gamma correction",
    u"Value",
    u"Print Setup",
    u"Left Margin",
    u"Top Margin",
    u"Right Margin",
    u"Bottom Margin",
    u"Location/size",
    u"Top Left",
    u"Top Center",
    u"Top Right",
    u"Center Left",
    u"Center",
    u"Center Right",
    u"Bottom Left",
    u"Bottom Center",
    u"Bottom Right",
    u"Close",
    u"Apply",
    u"Measure Units",
    u"Units",
    u"Rate",
    u"All graphics",
    u"Video for Windows",
    u"File",
    u"Mem",
    u"Automatically updates your preview with the changes you have selected",
    u"Print All",
    u"Print Selected",
    u"Common Graphic Files",
    u"All Files",
    u"HSV",
    u"HSL",
    u"RGB",
    u"FFT",
    u"Sharpen",
    u"Channels",
    u"pixel",
    u"frames",
    u"bit",
    u"byte",
    u"dpi",
    u"KB",
    u"Fit",
    u"Uncompressed",
    u"Margins are held to what fits on the paper",
    u"The margins leave no room on the paper",
};

// First is compared by index with the words numbered 0 to 4, so its entries must keep the order of
// the enumeration.
struct TellingWords
{
    TMsgLanguage Language;
    const char16_t* First[5]; // CVMSG_PREVIEW, CVMSG_SOURCE, CVMSG_RESULT, CVMSG_OK, CVMSG_CANCEL
    const char16_t* LockPreviewHint;
};

// A few words that tell the languages apart. Two rows exchanged by mistake would leave the count
// of filled cells right, but would fail here.
const TellingWords kTelling[] = {
    {msEnglish,
     {u"Preview", u"Original", u"Result", u"OK", u"Cancel"},
     u"Automatically updates your preview with the changes you have selected"},
    {msItalian, {u"Anteprima", u"Originale", u"Elaborata", u"OK", u"Annulla"}, u"Aggiorna automaticamente l'anteprima"},
    {msGerman, {u"Vorschau", u"Quelle", u"Ergebnis", u"OK", u"Abbrechen"}, u"Automatische Vorschau"},
    {msSpanish, {u"Vista Previa", u"Original", u"Resultado", u"Aceptar", u"Cancelar"}, u"Bloquear Vista Previa"},
    {msFrench, {u"Prévisualisation", u"Source", u"Résultat", u"Ok", u"Annuler"}, u"Bloquer la prévisualisation"},
    {msPortuguese, {u"Visualizar", u"Original", u"Resultado", u"OK", u"Cancelar"}, u"Bloquear Visualização"},
    {msGreek, {u"Προεπισκόπηση", u"Αρχικό", u"Αποτέλεσμα", u"ΟΚ", u"Άκυρο"}, u"Κλείδωμα προεπισκόπησης"},
    {msRussian, {u"Просмотр", u"Оригинал", u"Результат", u"OK", u"Отмена"}, u"Блокировать"},
    {msDutch, {u"Voorbeeld", u"Origineel", u"Resultaat", u"OK", u"Annuleren"}, u"Voorbeeld op slot"},
    {msSwedish, {u"Granska", u"Original", u"Resultat", u"OK", u"Avbryt"}, u"Lås granskning"},
    {msPolish, {u"Podgląd", u"Źródło", u"Rezultat", u"OK", u"Anuluj"}, u"Zablokuj podgląd"},
    {msJapanese, {u"プレビュー", u"オリジナル", u"結果", u"OK", u"キャンセル"}, u"変更を自動的にプレビューに反映"},
    {msCzech, {u"Náhled", u"Originál", u"Výsledek", u"OK", u"Storno"}, u"Automaticky aktualizuje náhled"},
    {msFinnish,
     {u"Esikatselu", u"Alkuperäinen", u"Kohde", u"OK", u"Peruuta"},
     u"Päivitä automaattisesti esikatselu valitsemillasi muutoksilla"},
    {msFarsi,
     {u"پيش نمايش", u"اصلي", u"نتيجه", u"تائيد", u"انصراف"},
     u"به روزرساني اتوماتيك پيش نمايش شما بوسيله تغيير ناحيه انتخاب شده"},
    {msChinese, {u"预览", u"原图", u"效果图", u"确定", u"取消"}, u"自动更新所选择区域"},
    {msChineseTraditional, {u"預覽", u"原圖", u"效果圖", u"確定", u"取消"}, u"自動更新所選擇區域"},
    {msDanish,
     {u"Visning", u"Original", u"Resultat", u"OK", u"Annuller"},
     u"Automatisk opdater visning med de ændringer du har valgt"},
    {msTurkish,
     {u"Önizleme", u"Orjinal", u"Sonuç", u"Tamam", u"İptal"},
     u"Seçtiğiniz değişikliklerle önizlemeyi otomatik olarak günceller"},
    {msKorean, {u"미리보기", u"원본", u"결과", u"확인", u"취소"}, u"미리보기 자동갱신"},
};

// The cells of each language whose built-in text is the English one; every other cell is a translation.
struct EnglishCells
{
    TMsgLanguage Language;
    std::string_view Ordinals;
};

// The numbers are positions in kEnglish: 133-136, for instance, are HSV, HSL, RGB and FFT. The
// comparison is exact, so the French "Ok" counts as a translation and 3 is missing from its list.
// Translating a listed cell, or giving another cell the English text, means changing the list as
// well.
const EnglishCells kEnglishCells[] = {
    {msItalian, "3, 125-126, 133-136, 139, 141-144"},
    {msGerman, "3, 51, 59, 61, 66, 68, 70, 75-76, 96, 98, 123, 133-136, 143-144"},
    {msSpanish, "1, 20, 76, 81-82, 98, 123, 125, 133-136, 141, 143-144"},
    {msFrench, "10, 47, 52, 59, 68, 70, 75-76, 96, 98, 123, 125, 133-136, 141, 143-144"},
    {msPortuguese, "1, 3, 20, 68, 81-82, 98, 123, 125, 133-136, 141, 143-144"},
    {msGreek, "125, 133-136, 141-144"},
    {msRussian, "3, 133-136, 143-144"},
    {msDutch, "3, 7, 26, 30, 35, 55, 66, 68, 75-76, 123, 125, 133-136, 140-144"},
    {msSwedish, "1, 3, 20, 26, 42, 59, 64, 66, 75-76, 96, 98, 125, 133-136, 141-144"},
    {msPolish, "3, 26, 76, 125, 133-136, 141, 143-144"},
    {msJapanese, "3, 20, 39, 42, 55, 77-78, 83, 93, 125, 133-136, 141, 143-144"},
    {msCzech, "3, 26, 42, 75-76, 83, 86, 133-136, 141, 143-144"},
    {msFinnish, "3, 125, 133-136, 143"},
    {msFarsi, ""},
    {msChinese, "55, 133-136, 141, 143-144"},
    {msChineseTraditional, "55, 133-136, 141, 143-144"},
    {msDanish, "1, 3, 20, 26, 30, 42, 59, 66, 68, 76, 96, 98, 125, 133-136, 139, 141-144"},
    {msTurkish, "26, 42, 76, 98, 144"},
    {msKorean, "55, 133-136, 143-144"},
};

TEST_F(Words, StartUpWritesTheBuiltInRowsAndNothingElse)
{
    // SetUp has already filled the table; clearing it again makes sure that what is counted comes
    // from the call below.
    Clear();
    CVSetDefaultTranslationWords();
    EXPECT_EQ(FilledCells(), kBuiltinCells);
    for (std::size_t word = 0; word < qm::kMsgWordCount; ++word) {
        EXPECT_TRUE(cvMessages[msSystem][word].empty()) << word;
        EXPECT_TRUE(cvMessages[msUser][word].empty()) << word;
    }
    // The one gap in the built-in rows. The cell is read directly, because cvmsg would answer with
    // the English word.
    EXPECT_TRUE(cvMessages[msPolish][CVMSG_RATE].empty());
    for (std::size_t language = msEnglish; language <= msKorean; ++language)
        for (std::size_t word = 0; word < qm::kMsgWordCount; ++word) {
            // The total alone could hide a missing word made up for by a stray one, so each cell
            // is checked on its own. The loop relies on the languages from msEnglish to msKorean
            // being numbered without a gap.
            const bool builtIn = language != msPolish || word != CVMSG_RATE;
            EXPECT_EQ(!cvMessages[language][word].empty(), builtIn) << language << ", " << word;
        }
}

TEST_F(Words, EnglishRowIsTheWordList)
{
    // The loop below reads kEnglish by word ordinal. A shorter list would be read past its end,
    // and a longer one would leave entries unchecked, so a mismatch stops the build.
    static_assert(std::size(kEnglish) == qm::kMsgWordCount);
    for (std::size_t word = 0; word < qm::kMsgWordCount; ++word)
        EXPECT_EQ(cvmsg(Word(word), msEnglish), kEnglish[word]) << word;
    // The length of the full English sentence, spaces included, which a hint cut short would miss.
    EXPECT_EQ(cvmsg(CVMSG_LOCKPREVIEWHINT, msEnglish).size(), 69u);
}

TEST_F(Words, ExactlyTheListedCellsCarryTheEnglishText)
{
    for (const EnglishCells& entry : kEnglishCells) {
        const std::set<std::size_t> english = Ordinals(entry.Ordinals);
        for (std::size_t word = 0; word < qm::kMsgWordCount; ++word) {
            // This cell is empty, neither English nor translated, so it is left out of the
            // comparison.
            if (entry.Language == msPolish && word == CVMSG_RATE)
                continue;
            // Taken from the table and not through cvmsg, whose fallback would make an empty cell
            // look like an English one.
            const std::u16string& text = cvMessages[entry.Language][word];
            // Works in both directions: a listed cell that no longer reads as English fails, and
            // so does an unlisted one that does.
            EXPECT_EQ(text == cvMessages[msEnglish][word], english.count(word) == 1)
                << Show(entry.Language, word, text);
        }
    }
}

TEST_F(Words, TellingWordsOfEveryLanguage)
{
    for (const TellingWords& entry : kTelling) {
        for (std::size_t word = 0; word < 5; ++word)
            EXPECT_EQ(cvmsg(Word(word), entry.Language), entry.First[word]) << entry.Language << ", " << word;
        // The hint has its own check because its ordinal, 128, lies far from the first five.
        EXPECT_EQ(cvmsg(CVMSG_LOCKPREVIEWHINT, entry.Language), entry.LockPreviewHint) << entry.Language;
    }
    // Where a language has no longer hint, the hint repeats the check box's caption.
    for (TMsgLanguage language :
         {msGerman, msSpanish, msFrench, msPortuguese, msGreek, msRussian, msDutch, msSwedish, msPolish})
        EXPECT_EQ(cvmsg(CVMSG_LOCKPREVIEWHINT, language), cvmsg(CVMSG_LOCKPREVIEW, language)) << language;
    EXPECT_EQ(cvmsg(CVMSG_OK, msGreek), u"\u039F\u039A"); // Greek capitals, not the Latin "OK"
    // English has the same text in both value cells, but German does not, so a mix-up of the two
    // shows here.
    EXPECT_EQ(cvmsg(CVMSG_VALUE, msGerman), u"Helligkeitswert");
    EXPECT_EQ(cvmsg(CVMSG_VALUE2, msGerman), u"Wert");
    // German has a built-in word here that is spelled like the English one, which is why 123 is in
    // its list.
    EXPECT_EQ(cvmsg(CVMSG_RATE, msGerman), u"Rate");
}

// Unicode blocks of a script; a word written in it has at least one letter from them.
struct Script
{
    TMsgLanguage Language;
    std::vector<std::pair<char16_t, char16_t>> Blocks;
};

// Both ends of a block count as inside it, and one matching character is enough, so a translation
// that keeps a Latin abbreviation still passes. Empty text has no letter and gives false.
bool HasLetterOf(const std::u16string& text, const Script& script)
{
    for (char16_t c : text)
        for (const auto& [first, last] : script.Blocks)
            if (c >= first && c <= last)
                return true;
    return false;
}

TEST_F(Words, TranslationsAreWrittenInTheLanguagesOwnScript)
{
    // Japanese needs the ideographs beside the kana, since a word such as 結果 has no kana at all.
    // Both Chinese rows share one block, so this test cannot tell them apart; the next one does.
    const Script scripts[] = {
        {msGreek, {{u'\u0370', u'\u03FF'}, {u'\u1F00', u'\u1FFF'}}},
        {msRussian, {{u'\u0400', u'\u04FF'}}},
        {msJapanese, {{u'\u3040', u'\u30FF'}, {u'\u4E00', u'\u9FFF'}}},
        {msFarsi, {{u'\u0600', u'\u06FF'}}},
        {msChinese, {{u'\u4E00', u'\u9FFF'}}},
        {msChineseTraditional, {{u'\u4E00', u'\u9FFF'}}},
        {msKorean, {{u'\uAC00', u'\uD7A3'}}},
    };
    for (const Script& script : scripts)
        for (std::size_t word = 0; word < qm::kMsgWordCount; ++word) {
            const std::u16string& text = cvMessages[script.Language][word];
            const bool translated = text != cvMessages[msEnglish][word];
            // Cells that equal the English text are exempt. An empty cell differs from it, so it
            // counts as translated and fails for want of a letter.
            EXPECT_TRUE(!translated || HasLetterOf(text, script)) << Show(script.Language, word, text);
        }
    // The Latin-script languages use no letter beyond the Latin blocks (a Cyrillic "о" would pass a look-over).
    for (TMsgLanguage language : {msItalian, msGerman, msSpanish, msFrench, msPortuguese, msDutch, msSwedish, msPolish,
                                  msCzech, msFinnish, msDanish, msTurkish})
        for (std::size_t word = 0; word < qm::kMsgWordCount; ++word)
            for (char16_t c : cvMessages[language][word])
                EXPECT_LT(c, u'\u0250') << Show(language, word, cvMessages[language][word]);
}

TEST_F(Words, SimplifiedAndTraditionalChineseKeepTheirOwnCharacters)
{
    // Simplified form, then traditional form, of characters the dialogs' words use.
    const std::u16string simplified =
        u"图预览确锁动择区设质压缩滤载宽颜数频转页单关档调边绿红蓝饱对参扫视开闭长迟镜渐进";
    // Position by position the partner of the simplified list. Add characters in pairs, and only
    // those whose two forms differ: one used in both scripts would make a correct word fail.
    const std::u16string traditional =
        u"圖預覽確鎖動擇區設質壓縮濾載寬顏數頻轉頁單關檔調邊綠紅藍飽對參掃視開閉長遲鏡漸進";
    // A character left out of one list would break the pairing, so the test stops here if the
    // lengths differ.
    ASSERT_EQ(simplified.size(), traditional.size());
    for (std::size_t word = 0; word < qm::kMsgWordCount; ++word) {
        const std::u16string& chinese = cvMessages[msChinese][word];
        const std::u16string& taiwanese = cvMessages[msChineseTraditional][word];
        // find_first_of takes the list as a set of characters, not as a phrase, so a single one of
        // them anywhere in the word is a failure. Each row is searched for the other script's
        // forms.
        EXPECT_EQ(chinese.find_first_of(traditional), std::u16string::npos) << Show(msChinese, word, chinese);
        EXPECT_EQ(taiwanese.find_first_of(simplified), std::u16string::npos)
            << Show(msChineseTraditional, word, taiwanese);
    }
}

TEST_F(Words, UserRowShowsEnglishUntilTheApplicationFillsIt)
{
    // The user row starts empty, and cvmsg answers from the English row for an empty cell. Filling
    // one cell ends that for this word alone, so Cancel still reads as English below.
    EXPECT_EQ(cvmsg(CVMSG_OK, msUser), u"OK");
    CVSetTranslationWord(msUser, CVMSG_OK, u"Jawohl");
    EXPECT_EQ(cvmsg(CVMSG_OK, msUser), u"Jawohl");
    EXPECT_EQ(cvmsg(CVMSG_CANCEL, msUser), u"Cancel");
    // The Polish row has no rate word of its own.
    EXPECT_EQ(cvmsg(CVMSG_RATE, msPolish), u"Rate");
}

TEST_F(Words, ReplacedWordsAreSeparateCellsAndTheBuiltInOnesComeBack)
{
    CVSetTranslationWord(msFrench, CVMSG_CANCEL, u"Abandonner");
    CVSetTranslationWord(msEnglish, CVMSG_VALUE2, u"Gamma value");
    CVSetTranslationWord(msUser, CVMSG_OK, u"Go");
    CVSetTranslationWord(msSystem, CVMSG_OK, u"Fine");
    CVSetTranslationWord(msPolish, CVMSG_RATE, u"Tempo");
    EXPECT_EQ(cvmsg(CVMSG_CANCEL, msFrench), u"Abandonner");
    EXPECT_EQ(cvmsg(CVMSG_VALUE2, msEnglish), u"Gamma value");
    // Both cells read "Value" at first; changing the one must leave the other alone.
    EXPECT_EQ(cvmsg(CVMSG_VALUE, msEnglish), u"Value");

    // Writes the built-in words over the replacements, without clearing the table first as Refill
    // does.
    CVSetDefaultTranslationWords();
    EXPECT_EQ(cvmsg(CVMSG_CANCEL, msFrench), u"Annuler");
    EXPECT_EQ(cvmsg(CVMSG_VALUE2, msEnglish), u"Value");
    // The cells without a built-in word keep what they hold.
    EXPECT_EQ(cvMessages[msUser][CVMSG_OK], u"Go");
    // Read from the table because cvmsg would take the word from the row of the current locale
    // instead.
    EXPECT_EQ(cvMessages[msSystem][CVMSG_OK], u"Fine");
    EXPECT_EQ(cvMessages[msPolish][CVMSG_RATE], u"Tempo");
}

TEST(WordsLocale, LocaleNamesGiveTheLanguageIdAndTheRow)
{
    struct Case
    {
        const char* Name;
        qm::TLanguageId Id;
        TMsgLanguage Row;
    };
    // The encoding and the modifier play no part: "de_DE.UTF-8@euro" gives {7, 0} like "de_AT". In
    // these cases the region counts only for Chinese, where it sets the second number. Names
    // without a known language give {0, 0}, which leads to the English row.
    const Case cases[] = {
        {"pt_BR.UTF-8", {22, 0}, msPortuguese},
        {"pt_PT", {22, 0}, msPortuguese},
        {"nb_NO.UTF-8", {20, 0}, msEnglish}, // Norwegian has no row
        {"nn_NO", {20, 0}, msEnglish},
        {"no_NO", {20, 0}, msEnglish},
        {"zh_TW.UTF-8", {4, 1}, msChineseTraditional},
        {"zh_CN.GB18030", {4, 2}, msChinese},
        {"zh_HK.UTF-8", {4, 3}, msEnglish}, // other Chinese sub-languages read English
        {"zh_SG", {4, 4}, msEnglish},
        {"zh", {4, 0}, msEnglish},
        {"de_DE.UTF-8@euro", {7, 0}, msGerman},
        {"de_AT", {7, 0}, msGerman},
        {"cs_CZ", {5, 0}, msCzech},
        {"da_DK", {6, 0}, msDanish},
        {"el_GR", {8, 0}, msGreek},
        {"en_GB.UTF-8", {9, 0}, msEnglish},
        {"es_MX", {10, 0}, msSpanish},
        {"fi_FI", {11, 0}, msFinnish},
        {"fr_CA", {12, 0}, msFrench},
        {"it_CH", {16, 0}, msItalian},
        {"ja_JP.eucJP", {17, 0}, msJapanese},
        {"ko_KR", {18, 0}, msKorean},
        {"nl_BE", {19, 0}, msDutch},
        {"pl_PL", {21, 0}, msPolish},
        {"ru_RU.KOI8-R", {25, 0}, msRussian},
        {"sv_FI", {29, 0}, msSwedish},
        {"tr_TR", {31, 0}, msTurkish},
        {"fa_IR", {41, 0}, msFarsi},
        {"uk_UA", {0, 0}, msEnglish}, // a language without a row
        {"C", {0, 0}, msEnglish},
        {"C.UTF-8", {0, 0}, msEnglish},
        {"POSIX", {0, 0}, msEnglish},
        {"", {0, 0}, msEnglish},
    };
    for (const Case& c : cases) {
        const qm::TLanguageId id = qm::LanguageIdFromLocaleName(c.Name);
        EXPECT_EQ(id.Primary, c.Id.Primary) << c.Name;
        EXPECT_EQ(id.Sub, c.Id.Sub) << c.Name;
        // The row is looked up from the id just computed, so a wrong id can fail this check as
        // well; the two checks above tell which step went wrong.
        EXPECT_EQ(qm::MsgLanguageFromLanguageId(id), c.Row) << c.Name;
    }
}

TEST_F(Words, SystemRowFollowsTheLocaleWithoutEnglishFallback)
{
    PoseAs("pt_BR.UTF-8");
    EXPECT_EQ(cvmsg(CVMSG_CANCEL, msSystem), u"Cancelar");
    PoseAs("nb_NO.UTF-8");
    // Norwegian has no row, so the locale selects the English one. This is a choice of row, not
    // the fallback for an empty cell.
    EXPECT_EQ(cvmsg(CVMSG_CANCEL, msSystem), u"Cancel");
    PoseAs("zh_TW.Big5");
    EXPECT_EQ(cvmsg(CVMSG_PREVIEW, msSystem), u"預覽");

    // The same empty cell is then read in two ways: asked for as Italian it falls back to English,
    // but through the system language it stays empty.
    CVSetTranslationWord(msItalian, CVMSG_CANCEL, u"");
    EXPECT_EQ(cvmsg(CVMSG_CANCEL, msItalian), u"Cancel");
    PoseAs("it_IT.UTF-8");
    EXPECT_EQ(cvmsg(CVMSG_CANCEL, msSystem), u"");
    PoseAs("pl_PL.UTF-8");
    // The Polish rate cell is empty from the start, so no word has to be removed to see the same
    // rule.
    EXPECT_EQ(cvmsg(CVMSG_RATE, msSystem), u"");
}

TEST_F(Words, WritingTheSystemRowNeverChangesTheLookup)
{
    // One locale with a row of its own, one that names no language, and one whose language has no
    // row.
    for (const char* locale : {"it_IT.UTF-8", "C", "nb_NO"}) {
        PoseAs(locale);
        const std::u16string before = cvmsg(CVMSG_OK, msSystem);
        CVSetTranslationWord(msSystem, CVMSG_OK, u"Mine");
        // The word is stored in the system row's cell, but the lookup goes by the locale and does
        // not read it.
        EXPECT_EQ(cvmsg(CVMSG_OK, msSystem), before) << locale;
    }
}

// Saves LC_ALL, LC_MESSAGES and LANG and puts them back.
class LocaleEnvironment
{
public:
    // Copies the values, since the pointer from getenv may not outlast a later change to the
    // environment. A variable that is not set leaves its entry without a value, which is different
    // from one set to an empty string.
    LocaleEnvironment()
    {
        for (std::size_t i = 0; i < kNames.size(); ++i)
            if (const char* value = std::getenv(kNames[i]))
                FSaved[i] = value;
    }
    // Restoring goes by the same index as saving, and a variable that was not set before is
    // removed again.
    ~LocaleEnvironment()
    {
        for (std::size_t i = 0; i < kNames.size(); ++i)
            Set(kNames[i], FSaved[i]);
    }
    // A copy would put the variables back a second time, when it is destroyed.
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    // No value removes the variable. setenv makes its own copy of the text, so a temporary string
    // may be passed.
    static void Set(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    static constexpr std::array<const char*, 3> kNames = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::array<std::optional<std::string>, 3> FSaved;
};

TEST_F(Words, DefaultLocaleQueryReadsTheEnvironmentInPosixOrder)
{
    // Must come before the first Set, and needs a name: an unnamed object would be destroyed at
    // once and restore the variables too early.
    const LocaleEnvironment saved;
    qm::SetUserLocaleQuery(nullptr);
    // The variables are cleared first, so the machine's own locale has no say, and then set from
    // the weakest to the strongest. Each step must therefore override the one before: LANG, then
    // LC_MESSAGES, then LC_ALL.
    LocaleEnvironment::Set("LC_ALL", std::nullopt);
    LocaleEnvironment::Set("LC_MESSAGES", std::nullopt);
    LocaleEnvironment::Set("LANG", std::nullopt);
    EXPECT_EQ(qm::SystemMsgLanguage(), msEnglish);
    LocaleEnvironment::Set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(qm::SystemMsgLanguage(), msGerman);
    LocaleEnvironment::Set("LC_MESSAGES", "fr_FR.UTF-8");
    EXPECT_EQ(qm::SystemMsgLanguage(), msFrench);
    LocaleEnvironment::Set("LC_ALL", "");
    EXPECT_EQ(qm::SystemMsgLanguage(), msFrench); // an empty variable does not count
    LocaleEnvironment::Set("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(qm::SystemMsgLanguage(), msJapanese);
    // Ends with a word looked up, to show that cvmsg follows the same query as SystemMsgLanguage.
    EXPECT_EQ(cvmsg(CVMSG_RESULT, msSystem), u"結果");
}

TEST(WordsCharInfo, DefaultCharacterSetExceptGreekRussianAndFarsi)
{
    // Runs over the whole language count, so the system and user entries are held to the default
    // case too.
    for (std::size_t language = 0; language < qm::kMsgLanguageCount; ++language) {
        const TCVLANGUAGECHARINFO& info = CVLANGUAGECHARINFO[language];
        switch (language) {
        case msGreek:
            EXPECT_EQ(info.CharSet, 161);
            break;
        case msRussian:
            EXPECT_EQ(info.CharSet, 204);
            break;
        case msFarsi:
            EXPECT_EQ(info.CharSet, 178);
            break;
        default:
            EXPECT_EQ(info.CharSet, 1) << language;
        }
        EXPECT_EQ(info.FontName, language == msFarsi ? "Tahoma" : "") << language;
    }
}

TEST_F(Words, NumbersOutsideTheEnumerationsReadAndWriteNothing)
{
    // The counts are the first numbers past the end, where a bound that is off by one would show.
    EXPECT_EQ(cvmsg(Word(qm::kMsgWordCount), msEnglish), u"");
    EXPECT_EQ(cvmsg(CVMSG_OK, Language(qm::kMsgLanguageCount)), u"");
    CVSetTranslationWord(Language(200), CVMSG_OK, u"x");
    CVSetTranslationWord(msUser, Word(255), u"x");
    // A write that strayed into an empty cell would raise the count.
    EXPECT_EQ(FilledCells(), kBuiltinCells);
}

} // namespace
