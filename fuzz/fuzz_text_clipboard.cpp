// Fuzzes the rich-text private clipboard block: the parser must take a block only when it holds the terminated
// string and a record per character, what it takes must make the same block again, and pasting the bytes from the
// clipboard into a text control must give exactly the parsed characters, or nothing.
#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/gfx/clipboard.h"
#include "vector/text/text_control.h"

namespace {

using qm::fuzz::Require;

// A block of a few hundred characters already reaches every path of the parser and the paste.
constexpr size_t kMaxBlock = size_t{1} << 18;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QApplication>(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxBlock)
        return 0;
    const std::vector<uint8_t> block(data, data + size);
    const std::optional<qm::TTextMemoBlock> parsed = qm::ParseTextMemoBlock(block);
    if (parsed) {
        Require(parsed->Formats.size() == parsed->Chars.size());
        Require(parsed->Chars.size() * (TCVCharInfo::kSize + 1) + 1 <= size);
        const std::vector<uint8_t> again = qm::MakeTextMemoBlock(parsed->Chars, parsed->Formats);
        Require(std::equal(again.begin(), again.end(), block.begin()));
    }

    Require(OpenClipboard(0));
    EmptyClipboard();
    Require(SetClipboardData(CVTEXTMEMOCLIPFORMAT, block));
    CloseClipboard();
    auto control = MakeComponent<TCVTextControl>(nullptr);
    control->Init();
    control->PasteFromClipboard();
    Require(control->GetText() == (parsed ? parsed->Chars : std::string()));
    Require(control->GetCharIndex().size() == control->GetText().size());
    for (const int32_t index : control->GetCharIndex())
        Require(index >= 0 && static_cast<size_t>(index) < control->GetCharFormats().size());
    return 0;
}
