// The built-in interface words: one constant table per language, filled into the word table at start-up.
#pragma once

#include <array>
#include <cstddef>

#include "core/words/words.h"

namespace qm {

// One text per word in word order; nullptr where the language has no built-in word.
using TBuiltinWords = std::array<const char16_t*, kMsgWordCount>;

// A language's table from a list that must hold exactly one entry per word, so that a missing or extra line
// cannot shift the words after it unnoticed.
template <std::size_t N>
consteval TBuiltinWords BuiltinWords(const char16_t* const (&Texts)[N])
{
    static_assert(N == kMsgWordCount, "a built-in table holds one entry per interface word");
    TBuiltinWords words{};
    for (std::size_t i = 0; i < N; ++i)
        words[i] = Texts[i];
    return words;
}

extern const TBuiltinWords kEnglishWords;
extern const TBuiltinWords kItalianWords;
extern const TBuiltinWords kGermanWords;
extern const TBuiltinWords kSpanishWords;
extern const TBuiltinWords kFrenchWords;
extern const TBuiltinWords kPortugueseWords;
extern const TBuiltinWords kGreekWords;
extern const TBuiltinWords kRussianWords;
extern const TBuiltinWords kDutchWords;
extern const TBuiltinWords kSwedishWords;
extern const TBuiltinWords kPolishWords;
extern const TBuiltinWords kJapaneseWords;
extern const TBuiltinWords kCzechWords;
extern const TBuiltinWords kFinnishWords;
extern const TBuiltinWords kFarsiWords;
extern const TBuiltinWords kChineseWords;
extern const TBuiltinWords kChineseTraditionalWords;
extern const TBuiltinWords kDanishWords;
extern const TBuiltinWords kTurkishWords;
extern const TBuiltinWords kKoreanWords;

} // namespace qm
