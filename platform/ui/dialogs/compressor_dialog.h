// The dialog in which the user picks the video compressor of a new AVI file.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// A list of compressors, one line each, with OK and Cancel. A test answers it through SetModalAnswer, setting
// ItemIndex as the user's choice.
class TCompressorDialog : public TObject
{
public:
    explicit TCompressorDialog(std::vector<std::string> Lines) : FLines(std::move(Lines)) {}

    // True when the user confirmed a line (ItemIndex then names it); false when cancelled or nothing was chosen.
    bool Execute();

    const std::vector<std::string>& GetLines() const { return FLines; }
    // The chosen line; the first one before the dialog is shown, -1 for none.
    int32_t GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int32_t Value) { FItemIndex = Value; }

private:
    std::vector<std::string> FLines;
    int32_t FItemIndex = 0;
};

} // namespace qm
