// The print log of one test, read back as the texts of its render and strip lines.
#pragma once

#include "core/base/print_log.h"
#include "support/scratch_folder.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qm::test {

// The print log of one test: the texts of the render and strip lines, in order.
class PrintTrace
{
public:
    PrintTrace() { cvgPrintLogFileName = (FFolder.Path() / "print.log").string(); }
    ~PrintTrace() { cvgPrintLogFileName.clear(); }

    std::vector<std::string> Lines(bool stripsToo = true) const
    {
        std::ifstream in(FFolder.Path() / "print.log", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string> out;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            const size_t at = line.find(" : ");
            const std::string body = at == std::string::npos ? line : line.substr(at + 3);
            if (body.rfind("TCVBitmap.RenderToCanvas", 0) == 0 || (stripsToo && body.rfind("PrintPict", 0) == 0))
                out.push_back(body);
            start = end + 2;
        }
        return out;
    }
    const qm::test::TScratchFolder& Folder() const { return FFolder; }

private:
    qm::test::TScratchFolder FFolder;
};

} // namespace qm::test
