// The clipboard-format name registry: one process-wide table of names, numbered from 0xC000.
#include "platform/base/clipboard_formats.h"

#include "platform/base/strings.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kLastFormat = 0xFFFF;

struct TFormatTable
{
    std::mutex Lock;
    std::vector<std::string> Names;                    // Names[i] is format 0xC000 + i, as first spelt
    std::unordered_map<std::string, uint32_t> Numbers; // upper-cased name -> format
};

TFormatTable& Table()
{
    // Made on first use and kept to the end of the process: a registration may come from any thread at any time.
    static TFormatTable* const table = new TFormatTable;
    return *table;
}

} // namespace

uint32_t RegisterClipboardFormat(const std::string& Name)
{
    if (Name.empty())
        return 0;
    TFormatTable& table = Table();
    const std::lock_guard<std::mutex> guard(table.Lock);
    std::string key = UpperCase(Name);
    if (const auto found = table.Numbers.find(key); found != table.Numbers.end())
        return found->second;
    const uint32_t format = CVFirstRegisteredClipboardFormat + static_cast<uint32_t>(table.Names.size());
    if (format > kLastFormat)
        return 0;
    table.Names.push_back(Name);
    table.Numbers.emplace(std::move(key), format);
    return format;
}

bool GetClipboardFormatName(uint32_t Format, std::string& Name)
{
    if (Format < CVFirstRegisteredClipboardFormat)
        return false;
    TFormatTable& table = Table();
    const std::lock_guard<std::mutex> guard(table.Lock);
    const size_t index = Format - CVFirstRegisteredClipboardFormat;
    if (index >= table.Names.size())
        return false;
    Name = table.Names[index];
    return true;
}

namespace qm {

void ResetClipboardFormats()
{
    TFormatTable& table = Table();
    const std::lock_guard<std::mutex> guard(table.Lock);
    table.Names.clear();
    table.Numbers.clear();
}

} // namespace qm
