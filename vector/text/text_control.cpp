// The rich-text control's character store, caret and selection, formatting commands and clipboard.
#include "vector/text/text_control.h"

#include "core/base/numeric.h"
#include "platform/base/clipboard_formats.h"
#include "platform/base/strings.h"
#include "platform/gfx/clipboard.h"

#include <algorithm>
#include <cstdlib>

// Keeps rich text in stores that run in step: a byte per character, an index per character into a
// list of shared format records, and layout caches with one entry more than the text, for the
// place after its end. InsertChars and EraseChars change them together, and the formatting
// commands move characters to other records through SaveCharInfo. These edits reset the caches
// from the changed place on. Line and point movement of the caret reads positions from the caches,
// so it needs a finished layout. FCurrent is the format new characters take. Init, called after
// the setters, makes handed-over data consistent.
constinit uint32_t CVTEXTMEMOCLIPFORMAT = 0;

namespace {

constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;

// Characters up to the space separate words.
bool IsBlank(uint8_t C)
{
    return C < 33;
}

// The font height one step further from 0 (Grow) or nearer to it, never 0.
int32_t StepFontHeight(int32_t Height, bool Grow)
{
    // Negative heights grow downwards: -12 grows to -13 and shrinks to -11, while 12 grows to 13
    // and shrinks to 11.
    const int64_t step = (Height < 0) == Grow ? -1 : 1;
    // The 64-bit sum lets the step pass the int32 limits before it is clamped back.
    const int64_t h = Height == 0 ? (Grow ? 1 : 0) : int64_t{Height} + step;
    const int32_t limited = qm::ClampToInt32(h);
    // Shrinking -1 or 1 reaches 0 and gives 1, so repeated shrinking stays at 1.
    return limited == 0 ? 1 : limited;
}

} // namespace

namespace qm {

std::string TextControlChars(std::string_view Utf8)
{
    std::string bytes;
    for (const char16_t c : Utf8ToUtf16(Utf8)) {
        const std::string one = Utf8ToWin1252(Utf16ToUtf8(std::u16string(1, c)));
        // A '?' is taken as the converter's mark for a character the code page lacks, and is
        // dropped unless the source character was itself a '?'. Converting one UTF-16 unit at a
        // time is what makes the two cases distinguishable.
        if (one.size() == 1 && (one[0] != '?' || c == u'?'))
            bytes += one;
    }
    return bytes;
}

} // namespace qm

void CVInitialize_cvtextc()
{
    // Until this runs the format number is 0, and PasteFromClipboard then looks only for plain
    // text.
    CVTEXTMEMOCLIPFORMAT = RegisterClipboardFormat("CORVANE TEXTMEMO");
}

void CVFinalize_cvtextc() {}

// TCVTextLayoutCaches -----------------------------------------------------------------------------------------------

void TCVTextLayoutCaches::Resize(size_t Count)
{
    for (std::vector<int32_t>* metric : {&LineHeight, &Width, &InternalLeading, &Descent})
        metric->assign(Count, 0);
    // Positions start at -1, since 0 is a real coordinate; -1 marks a place that is not laid out
    // yet.
    X.assign(Count, -1);
    Y.assign(Count, -1);
}

void TCVTextLayoutCaches::Insert(size_t Index, size_t Count)
{
    // An index past the end appends instead of forming an invalid iterator.
    for (std::vector<int32_t>* metric : {&LineHeight, &Width, &InternalLeading, &Descent})
        metric->insert(metric->begin() + static_cast<ptrdiff_t>(std::min(Index, metric->size())), Count, 0);
    for (std::vector<int32_t>* position : {&X, &Y})
        position->insert(position->begin() + static_cast<ptrdiff_t>(std::min(Index, position->size())), Count, -1);
}

void TCVTextLayoutCaches::Erase(size_t Index, size_t Count)
{
    for (std::vector<int32_t>* cache : {&LineHeight, &Width, &InternalLeading, &Descent, &X, &Y}) {
        const size_t from = std::min(Index, cache->size());
        // The count is limited to what lies after from: with 6 entries, index 4 and count 5 erase
        // only entries 4 and 5.
        const size_t to = from + std::min(Count, cache->size() - from);
        cache->erase(cache->begin() + static_cast<ptrdiff_t>(from), cache->begin() + static_cast<ptrdiff_t>(to));
    }
}

void TCVTextLayoutCaches::Reset(size_t Index, size_t Count)
{
    // Limiting Count first keeps the sum from overflowing. X's size bounds all six vectors because
    // they are resized, grown and cut together.
    const size_t end = std::min(X.size(), Index + std::min(Count, X.size()));
    for (size_t i = Index; i < end; ++i) {
        LineHeight[i] = Width[i] = InternalLeading[i] = Descent[i] = 0;
        X[i] = Y[i] = -1;
    }
}

// Construction and the memo's data ----------------------------------------------------------------------------------

TCVTextControl::TCVTextControl(TComponent* AOwner) : TCustomControl(AOwner)
{
    TControlStyle style = GetControlStyle();
    style.Include(csOpaque);
    SetControlStyle(style);
    SetCursor(crIBeam);
    FCurrent = ControlFormat();
    // An empty text still has one place, the one after its end, where the caret stands.
    FCaches.Resize(1);
}

TCVTextControl::~TCVTextControl() = default;

void TCVTextControl::SetText(std::string Value)
{
    FText = std::move(Value);
    // A shorter text could leave the caret past its end, and InsertChars uses the caret as an
    // insert position.
    FCaret = std::clamp(FCaret, 0, Length());
    FitIndexAndCaches();
}

void TCVTextControl::SetCharIndex(std::vector<int32_t> Value)
{
    FCharIndex = std::move(Value);
    FitIndexAndCaches();
}

void TCVTextControl::FitIndexAndCaches()
{
    // An index longer than the text is left alone: the memo may hand it over before the text.
    if (FCharIndex.size() < FText.size())
        FCharIndex.resize(FText.size(), 0);
    // Resizing also clears every entry, so positions of the old text cannot be taken for those of
    // the new one.
    FCaches.Resize(FText.size() + 1);
}

std::string TCVTextControl::TakeText()
{
    std::string text = std::move(FText);
    // A moved-from string has an unspecified value; setting an empty text gives a known state,
    // with the caret at 0 and one cache entry.
    SetText({});
    return text;
}

std::vector<int32_t> TCVTextControl::TakeCharIndex()
{
    std::vector<int32_t> index = std::move(FCharIndex);
    // If the text is still here, the index is filled again with a 0 for each character, so taking
    // the text first leaves both stores empty.
    SetCharIndex({});
    return index;
}

TCVCharFormats TCVTextControl::TakeCharFormats()
{
    TCVCharFormats formats = std::move(FFormats);
    // The index is not changed here. Characters left without a record read FCurrent through
    // FormatOf until new formats are set.
    FFormats.clear();
    return formats;
}

TCVCharInfo TCVTextControl::ControlFormat() const
{
    TFont& font = *const_cast<TCVTextControl*>(this)->GetFont();
    TCVCharInfo r;
    r.SetFontName(Utf8ToWin1252(font.GetName()));
    r.FontHeight = font.GetHeight();
    r.FontStyle = font.GetStyle();
    r.FontColor = font.GetColor();
    // The background colour and brush style come from the character brush and the alignment from
    // the control, because a font carries none of them. RefCount stays 0, as no character uses
    // this record yet.
    r.BackColor = FCharBrush.GetColor();
    r.SetBrushStyle(FCharBrush.GetStyle());
    r.SetAlign(FAlignment);
    return r;
}

void TCVTextControl::Init()
{
    FCaret = 0;
    ResetSelection();
    const size_t length = FText.size();
    // Text without formats gets a single record built from the control's own settings, counted
    // once per character. Formats that were handed in keep their stored counts.
    if (FFormats.empty() && length > 0) {
        FFormats.push_back(ControlFormat());
        FFormats.back().RefCount = static_cast<int32_t>(length);
    }
    // A stored index that names no record would read past the list: it takes the first record.
    for (int32_t& index : FCharIndex)
        if (index < 0 || static_cast<size_t>(index) >= FFormats.size())
            index = 0;
    FCaches.Resize(length + 1);
    FCurrent = ControlFormat();
    ClearBitmap();
}

void TCVTextControl::SetFontLocked(bool Value)
{
    FFontLocked = Value;
    Update();
}

void TCVTextControl::Update()
{
    ResetCache(0, Length() + 1);
    Invalidate();
}

void TCVTextControl::Repaint()
{
    Invalidate();
    PaintNow();
}

// The character store -----------------------------------------------------------------------------------------------

const TCVCharInfo& TCVTextControl::FormatOf(int32_t I) const
{
    // Init gives every character a record; a text set without Init may name none, and reads the current one.
    const auto record = static_cast<size_t>(FCharIndex[static_cast<size_t>(I)]);
    if (record >= FFormats.size())
        return FCurrent;
    return FFormats[record];
}

void TCVTextControl::RemoveUnreferenced()
{
    // Going from the last record to the first means an erase shifts only records already visited.
    for (size_t r = FFormats.size(); r-- > 0;) {
        if (FFormats[r].RefCount != 0)
            continue;
        FFormats.erase(FFormats.begin() + static_cast<ptrdiff_t>(r));
        // Indexes above the erased record follow it down. With counts 2, 0, 3, record 1 goes and
        // the characters that named record 2 now name record 1.
        for (int32_t& index : FCharIndex)
            if (index > static_cast<int32_t>(r))
                --index;
    }
}

void TCVTextControl::AddChar(uint8_t C)
{
    InsertChars(std::string(1, static_cast<char>(C)), {});
}

void TCVTextControl::InsertChars(std::string_view Chars, std::span<const TCVCharInfo> Formats)
{
    if (Chars.empty())
        return;
    const auto at = static_cast<size_t>(FCaret);
    FText.insert(at, Chars);
    // The zeros only make room; SaveCharInfo sets the real index and adds the reference for each
    // new character.
    FCharIndex.insert(FCharIndex.begin() + static_cast<ptrdiff_t>(at), Chars.size(), 0);
    // Formats is either empty, and FCurrent serves the whole run, or holds at least one record per
    // character.
    for (size_t k = 0; k < Chars.size(); ++k)
        SaveCharInfo(FCaret + static_cast<int32_t>(k), Formats.empty() ? FCurrent : Formats[k]);
    FCaches.Insert(at, Chars.size());
    // Text after the insertion moves too, so everything from the caret through the place after the
    // end must be laid out again. The caret advances only afterwards, because it still marks the
    // first new character here.
    ResetCache(FCaret, Length() + 1 - FCaret);
    FCaret += static_cast<int32_t>(Chars.size());
}

int32_t TCVTextControl::DelChar(int32_t I)
{
    // EraseChars does not check its range, so an index outside the text is stopped here. The caret
    // is not moved.
    if (I >= 0 && I < Length())
        EraseChars(I, 1);
    return I;
}

void TCVTextControl::EraseChars(int32_t I, int32_t Count)
{
    const auto from = static_cast<size_t>(I);
    const auto to = from + static_cast<size_t>(Count);
    // References are given back before the index entries go, since those entries tell which
    // records to count down. A record that reaches 0 stays in the list until RemoveUnreferenced.
    for (size_t k = from; k < to; ++k) {
        const auto record = static_cast<size_t>(FCharIndex[k]);
        // An index set without Init may name no record, and a stored count may be too low; neither
        // may lead to a bad access or a negative count.
        if (record < FFormats.size() && FFormats[record].RefCount > 0)
            --FFormats[record].RefCount;
    }
    FCharIndex.erase(FCharIndex.begin() + static_cast<ptrdiff_t>(from),
                     FCharIndex.begin() + static_cast<ptrdiff_t>(to));
    FText.erase(from, to - from);
    FCaches.Erase(from, to - from);
    ResetCache(I, Length() + 1 - I);
}

void TCVTextControl::ResetCache(int32_t I, int32_t Count)
{
    // Negative values would turn into huge sizes in the casts below.
    if (I < 0 || Count <= 0)
        return;
    FCaches.Reset(static_cast<size_t>(I), static_cast<size_t>(Count));
}

int32_t TCVTextControl::FindCharInfo(const TCVCharInfo& Record) const
{
    for (size_t r = 0; r < FFormats.size(); ++r)
        if (FFormats[r].SameFormat(Record))
            return static_cast<int32_t>(r);
    return -1;
}

void TCVTextControl::SaveCharInfo(int32_t I, const TCVCharInfo& Record)
{
    // An equal format already in the list is shared, so the list grows only when a character
    // brings a new combination.
    int32_t index = FindCharInfo(Record);
    if (index < 0) {
        FFormats.push_back(Record);
        // The copy may carry a count from another list or from the clipboard; it starts at 0 here
        // and the increment below makes it 1.
        FFormats.back().RefCount = 0;
        index = static_cast<int32_t>(FFormats.size()) - 1;
    }
    // The record the character used before keeps its count: a changed character does not give its reference back.
    FCharIndex[static_cast<size_t>(I)] = index;
    ++FFormats[static_cast<size_t>(index)].RefCount;
}

void TCVTextControl::CopyCharInfoTo(int32_t I, TCVCharInfo& Record) const
{
    if (FText.empty())
        return;
    // The clamp lets a caret at 0, which asks for character -1, read the first character's format.
    Record = FormatOf(std::clamp(I, 0, Length() - 1));
}

void TCVTextControl::TakeFormatBeforeCaret()
{
    // Text typed next continues the format of the character before the caret. In an empty text
    // FCurrent stays as it was.
    CopyCharInfoTo(FCaret - 1, FCurrent);
}

// Caret movement ----------------------------------------------------------------------------------------------------

bool TCVTextControl::GoBackIdx(int32_t& I) const
{
    if (I <= 0)
        return false;
    --I;
    return true;
}

void TCVTextControl::GoForwardIdx(int32_t& I) const
{
    if (I < Length())
        ++I;
}

void TCVTextControl::GoWordBackIdx(int32_t& I) const
{
    const auto at = [this](int32_t i) { return static_cast<uint8_t>(FText[static_cast<size_t>(i)]); };
    int32_t i = std::min(I, Length()) - 1;
    if (i >= 0) {
        // Skips blanks to the left, then the word itself up to its first character. In "ab cd",
        // position 5 goes to 3, and 3 goes to 0.
        while (i > 0 && IsBlank(at(i)))
            --i;
        while (i > 0 && !IsBlank(at(i - 1)))
            --i;
        // True only when the text begins with blanks and no word lies to the left; the result is
        // then 1, before the final clamp.
        if (IsBlank(at(i)))
            ++i;
    }
    I = std::clamp(i, 0, std::max(0, Length() - 1));
}

void TCVTextControl::GoWordForwardIdx(int32_t& I) const
{
    const auto at = [this](int32_t i) { return static_cast<uint8_t>(FText[static_cast<size_t>(i)]); };
    int32_t i = std::max(I, 0);
    while (i < Length() && IsBlank(at(i)))
        ++i;
    while (i < Length() && !IsBlank(at(i)))
        ++i;
    I = std::clamp(i, 0, std::max(0, Length() - 1));
}

void TCVTextControl::MoveHome()
{
    // Looks at the character before the caret, so the loop stops on the line's first character and
    // never reads before the text.
    while (FCaret > 0 && FCaches.Y[static_cast<size_t>(FCaret - 1)] == FCaretY)
        --FCaret;
}

void TCVTextControl::MoveEnd()
{
    const int32_t start = FCaret;
    while (FCaret < Length() && FCaches.Y[static_cast<size_t>(FCaret)] == FCaretY)
        ++FCaret;
    // Back onto the line's last character, only when the caret went past it: before the text is laid out no
    // character is on the caret's line, and the caret stays where it is.
    if (FCaret > start && FCaret < Length())
        --FCaret;
}

void TCVTextControl::MoveUp()
{
    const std::vector<int32_t>& xs = FCaches.X;
    const std::vector<int32_t>& ys = FCaches.Y;
    // Finds the last character of the nearest line above. When there is none, the caret stays
    // where it is.
    int32_t i = FCaret - 1;
    while (i >= 0 && ys[static_cast<size_t>(i)] >= FCaretY)
        --i;
    if (i < 0)
        return;
    const int32_t lineY = ys[static_cast<size_t>(i)];
    int32_t j = i;
    while (j > 0 && xs[static_cast<size_t>(j)] > FCaretX)
        --j;
    // The loop stopped at or left of the caret's x, so the right neighbour may be nearer. With
    // places at 0, 10 and 20 and the caret at 17, it stops at 10 (7 away) and then takes 20 (3
    // away).
    const auto distance = [&](int32_t k) { return std::abs(xs[static_cast<size_t>(k)] - FCaretX); };
    if (j + 1 <= Length() && ys[static_cast<size_t>(j + 1)] == ys[static_cast<size_t>(j)] &&
        distance(j + 1) < distance(j))
        ++j;
    // On a line that starts right of the caret's x, the search runs into an earlier line; the
    // caret then takes i, on the wanted line.
    FCaret = ys[static_cast<size_t>(j)] == lineY ? j : i;
}

void TCVTextControl::MoveDown()
{
    const std::vector<int32_t>& xs = FCaches.X;
    const std::vector<int32_t>& ys = FCaches.Y;
    // Finds the first place below the caret's line. The place after the text counts too, which is
    // why the caches need their extra entry.
    int32_t i = FCaret;
    while (i <= Length() && ys[static_cast<size_t>(i)] <= FCaretY)
        ++i;
    if (i > Length())
        return;
    const int32_t lineY = ys[static_cast<size_t>(i)];
    int32_t j = i;
    while (j < Length() && xs[static_cast<size_t>(j)] < FCaretX)
        ++j;
    // The mirror of MoveUp: the loop stopped at or right of the caret's x, so the left neighbour
    // on the same line may be nearer.
    const auto distance = [&](int32_t k) { return std::abs(xs[static_cast<size_t>(k)] - FCaretX); };
    if (j > 0 && ys[static_cast<size_t>(j - 1)] == ys[static_cast<size_t>(j)] && distance(j - 1) < distance(j))
        --j;
    FCaret = ys[static_cast<size_t>(j)] == lineY ? j : i;
}

void TCVTextControl::MoveTo(int32_t X, int32_t Y)
{
    const std::vector<int32_t>& xs = FCaches.X;
    const std::vector<int32_t>& ys = FCaches.Y;
    // The first place on a line below the point, then back to the point's line; the point after the text is a
    // place too, so that a click right of the last line puts the caret at the end.
    int32_t i = 0;
    while (i <= Length() && ys[static_cast<size_t>(i)] <= Y)
        ++i;
    if (i > Length())
        i = Length();
    else if (i > 0)
        --i;
    // The 1 gives a pixel of tolerance: for a character at x 10, a point at 9 still selects it and
    // one at 8 goes on to the left.
    while (i > 0 && X < xs[static_cast<size_t>(i)] - 1)
        --i;
    FCaret = std::max(i, 0);
    TakeFormatBeforeCaret();
}

void TCVTextControl::SStop(int32_t Previous, TShiftState Shift)
{
    // Called after the caret has moved, with its former place in Previous. A move without Shift or
    // the left button ends the selection.
    if (!Shift.Contains(ssShift) && !Shift.Contains(ssLeft)) {
        ResetSelection();
        return;
    }
    // An end of 0 means no selection, so the first move spans the old and the new caret. Going
    // from 3 to 5 selects 3 up to but not including 5, and a further step to 6 moves the end to 6.
    if (FSelEnd == 0) {
        FSelStart = Previous;
        FSelEnd = FCaret;
    } else if (Previous < FCaret) {
        (FCaret > FSelEnd ? FSelEnd : FSelStart) = FCaret;
    } else {
        (FCaret < FSelStart ? FSelStart : FSelEnd) = FCaret;
    }
    // A first move to the left, such as 5 to 3, gives the bounds in reverse; the other methods
    // need the start to come first.
    if (FSelStart > FSelEnd)
        std::swap(FSelStart, FSelEnd);
}

void TCVTextControl::ResetSelection()
{
    FSelStart = 0;
    FSelEnd = 0;
}

void TCVTextControl::RemoveSelected()
{
    if (FSelStart >= FSelEnd)
        return;
    // The text may have become shorter since the selection was made, so both bounds are limited
    // before EraseChars, which relies on them.
    const int32_t start = std::max(FSelStart, 0);
    const int32_t end = std::min(FSelEnd, Length());
    if (start < end)
        EraseChars(start, end - start);
    FCaret = std::min(FSelStart, Length());
    ResetSelection();
}

// Formatting --------------------------------------------------------------------------------------------------------

template <typename TChange>
void TCVTextControl::ChangeFormats(TChange Change)
{
    const int32_t end = std::min(FSelEnd, Length());
    for (int32_t i = std::max(FSelStart, 0); i < end; ++i) {
        // Works on a copy because a record is shared: changing it in place would also change
        // unselected characters that use it.
        TCVCharInfo format = FormatOf(i);
        Change(format);
        SaveCharInfo(i, format);
    }
    // A changed format can alter widths and line heights, which moves all the text after it as
    // well.
    if (FSelStart < end)
        ResetCache(FSelStart, Length() + 1 - FSelStart);
    // Applies without a selection too, so the command then sets the format of the text typed next.
    Change(FCurrent);
}

void TCVTextControl::IncFontSize()
{
    // Each selected character steps from its own height, so mixed sizes keep their differences
    // except where the limits of StepFontHeight apply.
    ChangeFormats([](TCVCharInfo& f) { f.FontHeight = StepFontHeight(f.FontHeight, true); });
}

void TCVTextControl::DecFontSize()
{
    ChangeFormats([](TCVCharInfo& f) { f.FontHeight = StepFontHeight(f.FontHeight, false); });
}

void TCVTextControl::SetXFont(const TFont& Font)
{
    // The record holds names in the 8-bit code page. Background, brush style and alignment are
    // left as each character had them.
    const std::string name = Utf8ToWin1252(Font.GetName());
    ChangeFormats([&](TCVCharInfo& f) {
        f.SetFontName(name);
        f.FontHeight = Font.GetHeight();
        f.FontStyle = Font.GetStyle();
        f.FontColor = Font.GetColor();
    });
}

void TCVTextControl::SetXBackColor(TColor Color)
{
    ChangeFormats([&](TCVCharInfo& f) { f.BackColor = Color; });
}

void TCVTextControl::SwitchFontStyle(TFontStyle Style)
{
    // With nothing selected there is no first character to take the styles from, so only FCurrent
    // is switched.
    if (FSelStart >= std::min(FSelEnd, Length())) {
        TFontStyles styles = FCurrent.FontStyle;
        if (styles.Contains(Style))
            styles.Exclude(Style);
        else
            styles.Include(Style);
        FCurrent.FontStyle = styles;
        return;
    }
    // The first selected character's styles with Style switched become every selected character's whole set.
    TFontStyles styles = FormatOf(FSelStart).FontStyle;
    if (styles.Contains(Style))
        styles.Exclude(Style);
    else
        styles.Include(Style);
    ChangeFormats([&](TCVCharInfo& f) { f.FontStyle = styles; });
}

void TCVTextControl::InsertAlign(TCVAlignment Alignment)
{
    // Alignment applies to the whole paragraph around the caret, between line feeds. In "ab", line
    // feed, "cd" with the caret at 4, start becomes 3 and end 5. The closing line feed is not
    // included.
    int32_t start = std::min(FCaret, Length());
    while (start > 0 && static_cast<uint8_t>(FText[static_cast<size_t>(start - 1)]) != kLineFeed)
        --start;
    int32_t end = std::min(FCaret, Length());
    while (end < Length() && static_cast<uint8_t>(FText[static_cast<size_t>(end)]) != kLineFeed)
        ++end;
    for (int32_t i = start; i < end; ++i) {
        TCVCharInfo format = FormatOf(i);
        format.SetAlign(Alignment);
        SaveCharInfo(i, format);
    }
    ResetCache(start, Length() + 1 - start);
    // In an empty paragraph no character changes, and this alone carries the alignment to what is
    // typed there.
    FCurrent.SetAlign(Alignment);
}

// Clipboard ---------------------------------------------------------------------------------------------------------

void TCVTextControl::CopyToClipboard()
{
    const int32_t end = std::min(FSelEnd, Length());
    // The selection is tested first, so the clipboard is opened only when there is something to
    // copy and this return leaves nothing to close.
    if (FSelStart >= end || !OpenClipboard(CVFindHandle(this)))
        return;
    const std::string selected = FText.substr(static_cast<size_t>(FSelStart), static_cast<size_t>(end - FSelStart));
    std::string plain;
    // The control stores a lone line feed per line break, while clipboard text uses carriage
    // return and line feed.
    for (const char c : selected) {
        if (static_cast<uint8_t>(c) == kLineFeed)
            plain += static_cast<char>(kCarriageReturn);
        plain += c;
    }
    std::string text = Win1252ToUtf8(plain);
    std::vector<uint8_t> textBlock(text.begin(), text.end());
    textBlock.push_back(0);
    std::vector<TCVCharInfo> formats;
    // One record per character of selected, not of plain: the added carriage returns have no
    // format and would put characters and records out of step.
    for (int32_t i = FSelStart; i < end; ++i)
        formats.push_back(FormatOf(i));
    // Emptying must come before both formats are set, as it removes whatever the clipboard holds.
    EmptyClipboard();
    SetClipboardData(CF_TEXT, textBlock);
    SetClipboardData(CVTEXTMEMOCLIPFORMAT, qm::MakeTextMemoBlock(selected, formats));
    CloseClipboard();
}

void TCVTextControl::PasteFromClipboard()
{
    if (!OpenClipboard(CVFindHandle(this)))
        return;
    // The private block is preferred because it keeps the formats. When it is present but cannot
    // be parsed, nothing is inserted.
    if (CVTEXTMEMOCLIPFORMAT != 0 && IsClipboardFormatAvailable(CVTEXTMEMOCLIPFORMAT)) {
        const std::optional<std::vector<uint8_t>> data = GetClipboardData(CVTEXTMEMOCLIPFORMAT);
        const std::optional<qm::TTextMemoBlock> block =
            data ? qm::ParseTextMemoBlock(*data) : std::optional<qm::TTextMemoBlock>{};
        // The pasted run goes in at once: a character at a time would shift every store once per character.
        if (block && !block->Chars.empty()) {
            InsertChars(block->Chars, block->Formats);
            // Typing goes on in the last pasted character's format. The list is not empty here, as
            // parsing gives a record for each character.
            FCurrent = block->Formats.back();
        }
    } else if (IsClipboardFormatAvailable(CF_TEXT)) {
        // Missing data becomes an empty block, and a block without a terminating zero is read to
        // its end.
        const std::vector<uint8_t> data = GetClipboardData(CF_TEXT).value_or(std::vector<uint8_t>{});
        const auto end = std::find(data.begin(), data.end(), uint8_t{0});
        std::string chars = qm::TextControlChars(std::string(data.begin(), end));
        // Leaves the line feed as the only line break, the one InsertAlign looks for. The inserted
        // characters all take FCurrent.
        std::erase(chars, static_cast<char>(kCarriageReturn));
        InsertChars(chars, {});
    }
    CloseClipboard();
}
