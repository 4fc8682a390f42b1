// The filter registry: owned copies of the records with their names, filled at start-up with the presets.
#include "processing/filters/filter_registry.h"

#include "platform/base/lists.h"

#include <memory>
#include <vector>

namespace {

struct TNamedFilter
{
    TGraphFilter Filter;
    std::string Name;
};

// The records are held one by one, so that a pointer handed out stays valid while filters are added.
constinit std::unique_ptr<std::vector<std::unique_ptr<TNamedFilter>>> gFilters;

struct TPreset
{
    const char* Name;
    TGraphFilter Filter;
};

constexpr TPreset kPresets[] = {
    {"None", {{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, 0}},
    {"Blur", {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 9}},
    {"Edges", {{{1, 1, 1}, {1, -8, 1}, {1, 1, 1}}, 1}},
    {"Emboss", {{{-1, 0, 1}, {-1, 1, 1}, {-1, 0, 1}}, 1}},
    {"High Pass 1", {{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}, 1}},
    {"High Pass 2", {{{-1, -1, -1}, {-1, 9, -1}, {-1, -1, -1}}, 1}},
    {"High Pass 3", {{{1, -2, 1}, {-2, 5, -2}, {1, -2, 1}}, 1}},
    {"Low Pass 1", {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 10}},
    {"Low Pass 2", {{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}, 16}},
};

TNamedFilter& Entry(int32_t Index)
{
    qm::CheckListIndex(Index, CVGetFiltersCount());
    return *(*gFilters)[static_cast<size_t>(Index)];
}

} // namespace

int32_t CVAddNewFilter(const TGraphFilter& Filter, const std::string& Name)
{
    if (!gFilters)
        gFilters = std::make_unique<std::vector<std::unique_ptr<TNamedFilter>>>();
    gFilters->push_back(std::make_unique<TNamedFilter>(TNamedFilter{Filter, Name}));
    return static_cast<int32_t>(gFilters->size() - 1);
}

TGraphFilter* CVGetFilter(int32_t Index)
{
    return &Entry(Index).Filter;
}

std::string CVGetFilterName(int32_t Index)
{
    return Entry(Index).Name;
}

int32_t CVGetFiltersCount()
{
    return gFilters ? static_cast<int32_t>(gFilters->size()) : 0;
}

namespace qm {

void CreateFilterRegistry()
{
    gFilters = std::make_unique<std::vector<std::unique_ptr<TNamedFilter>>>();
    for (const TPreset& preset : kPresets)
        CVAddNewFilter(preset.Filter, preset.Name);
}

void FreeFilterRegistry()
{
    gFilters.reset();
}

} // namespace qm
