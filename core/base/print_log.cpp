// Appending lines to the print log.
#include "core/base/print_log.h"

#include <cstdio>
#include <memory>

#include "core/base/text_utils.h"
#include "platform/base/datetime.h"

QM_CONSTINIT_STRING std::string cvgPrintLogFileName;

namespace {

// unique_ptr skips its deleter when it holds null, so a failed fopen never reaches fclose.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

void CVPrintLogWrite(std::string_view Text)
{
    if (cvgPrintLogFileName.empty())
        return;
    // One clock reading serves both halves of the stamp, so a line written around midnight cannot
    // pair the old date with the new time.
    const TDateTime now = Now();
    const std::string line = DateToStr(now) + " " + TimeToStr(now) + " : " + std::string(Text) + qm::kTextLineBreak;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(cvgPrintLogFileName.c_str(), "ab"));
    if (!file)
        return;
    std::fwrite(line.data(), 1, line.size(), file.get());
    std::fflush(file.get());
}
