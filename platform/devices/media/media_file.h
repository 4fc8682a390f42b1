// A file the media layer reads by itself, closed when its handle goes.
#pragma once

#include <cstdio>
#include <memory>

namespace qm::media {

struct TFileCloser
{
    void operator()(std::FILE* File) const { std::fclose(File); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

} // namespace qm::media
