// Words as the screen draws them, read from the widgets' own pixels rather than from the font's advances: a button's
// words that come up to its frame, a check box's or a label's that its edge cuts or that run under the control
// beside it. A glyph's ink may reach beyond its advance (the dots under Arabic letters), and a style may place words
// elsewhere than its sizes assume (right to left, beside an icon); only the pixels show either.
#pragma once

#include "platform/ui/windows/native_widget.h"

#include <functional>
#include <string>
#include <vector>

namespace qm::test {

// The columns of face a push button keeps at least between the inner edge of its frame and its words' ink, on
// either side.
inline constexpr int kButtonWordsMargin = 2;

// Every push button, check box and label with plain words among Window's widgets, each drawn by itself as the
// screen shows it and once more without its words: the pixels that differ are its words' ink. A line for each
// widget whose ink keeps less than kButtonWordsMargin from a button's frame, is smaller than the same words drawn
// whole in the check box's or label's font and direction (its own rectangle cut the rest off), or lies over a
// control beside it (the class library's controls each in a frame of its own); empty when all are whole.
std::vector<std::string> DrawnWordFaults(TNativeWidget& Window);

// The fault of words a control paints itself (a group box's caption), read from Widget's pixels as DrawnWordFaults
// reads a label's: cut by its edge or over a control beside it; empty when they are whole. SetText puts other words
// in (empty: none), to be drawn with Widget's next picture.
std::string PaintedWordsFault(TNativeWidget& Widget, const std::string& Text,
                              const std::function<void(const std::string&)>& SetText);

} // namespace qm::test
