#include "platform/gfx/shape_masks.h"

#include "platform/gfx/span_writer.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Shapes larger than this are drawn by Qt each time: their masks would cost more memory than they save.
constexpr int64_t kLargestSide = 256;
// The cache is emptied when it holds this many shapes (a view's worth of arrow heads fits many times over).
constexpr size_t kMostShapes = 4096;

// A lit run of a mask row: pixels [Left, Right) of row Y, relative to the points' top-left corner.
struct TRun
{
    int32_t Y, Left, Right;
};

using TMask = std::vector<TRun>;

std::atomic<bool> gMasksOn{true};

struct TMaskCache
{
    std::mutex Lock;
    std::unordered_map<std::string, std::shared_ptr<const TMask>> Masks;
};

TMaskCache& Cache()
{
    static TMaskCache cache;
    return cache;
}

// The style and the points relative to their corner, as bytes.
std::string KeyOf(const qm::TShapeStyle& style, std::span<const TPoint> points, TPoint corner)
{
    std::string key(sizeof style + points.size() * sizeof(TPoint), '\0');
    std::memcpy(key.data(), &style, sizeof style);
    char* p = key.data() + sizeof style;
    for (const TPoint& point : points) {
        const TPoint relative{point.X - corner.X, point.Y - corner.Y};
        std::memcpy(p, &relative, sizeof relative);
        p += sizeof relative;
    }
    return key;
}

// The pixels Draw lights, relative to the corner, on a scratch reaching Reach past the points' box on every side.
std::shared_ptr<const TMask> MaskOf(const TRect& box, int32_t reach, const std::function<void(QPainter&)>& draw)
{
    const int32_t width = box.Right - box.Left + 1 + 2 * reach;
    const int32_t height = box.Bottom - box.Top + 1 + 2 * reach;
    QImage scratch(width, height, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return nullptr;
    scratch.fill(0);
    {
        QPainter p(&scratch);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.translate(reach - box.Left, reach - box.Top);
        draw(p);
    }
    auto mask = std::make_shared<TMask>();
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int32_t x = 0; x < width;) {
            if (qAlpha(row[x]) == 0) {
                ++x;
                continue;
            }
            const int32_t left = x;
            while (x < width && qAlpha(row[x]) != 0)
                ++x;
            mask->push_back({y - reach, left - reach, x - reach});
        }
    }
    return mask;
}

std::shared_ptr<const TMask> CachedMask(const std::string& key, const TRect& box, int32_t reach,
                                        const std::function<void(QPainter&)>& draw)
{
    TMaskCache& cache = Cache();
    {
        const std::lock_guard<std::mutex> hold(cache.Lock);
        if (const auto found = cache.Masks.find(key); found != cache.Masks.end())
            return found->second;
    }
    std::shared_ptr<const TMask> mask = MaskOf(box, reach, draw);
    if (mask == nullptr)
        return nullptr;
    const std::lock_guard<std::mutex> hold(cache.Lock);
    if (cache.Masks.size() >= kMostShapes)
        cache.Masks.clear();
    cache.Masks.emplace(key, mask);
    return mask;
}

} // namespace

namespace qm {

bool DrawThroughMask(const TPixelSurface& Surface, uint32_t Argb, std::span<const TPoint> Points,
                     const TShapeStyle& Style, int32_t Reach, const std::function<void(QPainter&)>& Draw)
{
    if (!gMasksOn.load(std::memory_order_relaxed) || Points.empty() || Reach < 0 || Surface.IsEmpty())
        return false;
    TRect box{Points[0].X, Points[0].Y, Points[0].X, Points[0].Y};
    for (const TPoint& p : Points)
        box = {std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X), std::max(box.Bottom, p.Y)};
    const int64_t left = int64_t{box.Left} - Reach, top = int64_t{box.Top} - Reach;
    const int64_t right = int64_t{box.Right} + Reach, bottom = int64_t{box.Bottom} + Reach;
    if (left < 0 || top < 0 || right >= Surface.Width || bottom >= Surface.Height ||
        int64_t{box.Right} - box.Left > kLargestSide || int64_t{box.Bottom} - box.Top > kLargestSide ||
        Reach > kLargestSide)
        return false;
    const std::shared_ptr<const TMask> mask = CachedMask(KeyOf(Style, Points, {box.Left, box.Top}), box, Reach, Draw);
    if (mask == nullptr)
        return false;
    const TSpanWriter writer(Surface, Argb);
    for (const TRun& run : *mask)
        writer.Fill(int64_t{box.Left} + run.Left, int64_t{box.Top} + run.Y, int64_t{box.Left} + run.Right,
                    int64_t{box.Top} + run.Y + 1);
    return true;
}

void SetShapeMasks(bool On)
{
    gMasksOn.store(On, std::memory_order_relaxed);
}

} // namespace qm
