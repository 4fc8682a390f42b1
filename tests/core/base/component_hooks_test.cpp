// The hook table: a change of some slots keeps the others, and a reader never sees half a replacement.
#include "core/base/component_hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Each fake writes its own number here, so that no two of them share a body, which an optimiser could fold into
// one address.
std::atomic<int> gMarker{0};

// A complete table whose every slot holds a fake of set N, different in every slot from those of another set.
template <int N>
struct Fakes
{
    static void Unit() { gMarker = N; }
    static std::string Text(const TIOParamsVals&)
    {
        gMarker = N;
        return std::to_string(N);
    }
    static bool ToTIFF(TStream*, TObject*, TMemoryStream&)
    {
        gMarker = N;
        return true;
    }
    static bool Import(TCVBitmap&, std::span<const uint8_t>)
    {
        gMarker = N;
        return true;
    }
    // The dialog class is not known at this layer, so this fake makes no result; no test calls it.
    static std::unique_ptr<TCVPreviewDialog> Dialog(TCorvaneProc&) { throw N; }
    static TComponentPtr<TComponent> Vector()
    {
        gMarker = N;
        return nullptr;
    }

    static qm::TComponentHooks Table()
    {
        qm::TComponentHooks hooks;
        hooks.Units.fill({&Unit, &Unit});
        hooks.FileTypeStr = &Text;
        hooks.PictureToTIFF = &ToTIFF;
        hooks.ClipboardPNG = &Import;
        hooks.MetafileImport = &Import;
        hooks.PreviewDialog = &Dialog;
        hooks.VectorView = &Vector;
        return hooks;
    }
};

// Puts back the table the test main registered, whatever the test leaves.
class ComponentHooks : public testing::Test
{
protected:
    ~ComponentHooks() override { qm::SetComponentHooks(FSaved); }

private:
    const qm::TComponentHooks FSaved = qm::ComponentHooks();
};

TEST_F(ComponentHooks, ChangingSlotsKeepsTheOthers)
{
    const qm::TComponentHooks one = Fakes<1>::Table();
    qm::SetComponentHooks(one);

    qm::SetComponentHook(&qm::TComponentHooks::FileTypeStr, &Fakes<2>::Text);
    qm::SetComponentHook(&qm::TComponentHooks::MetafileImport, nullptr);
    qm::SetUnitHooks(qm::luWIA, {nullptr, &Fakes<2>::Unit});
    // A unit outside the table is ignored rather than written past the end.
    qm::SetUnitHooks(static_cast<qm::TLibraryUnit>(qm::kLibraryUnitCount), {&Fakes<2>::Unit, nullptr});

    qm::TComponentHooks expected = one;
    expected.FileTypeStr = &Fakes<2>::Text;
    expected.MetafileImport = nullptr;
    expected.Units[qm::luWIA] = {nullptr, &Fakes<2>::Unit};
    EXPECT_EQ(qm::ComponentHooks(), expected);
}

TEST_F(ComponentHooks, AReaderSeesTheOldTableOrTheNewOneWhileAnotherThreadRegisters)
{
    const qm::TComponentHooks one = Fakes<1>::Table();
    const qm::TComponentHooks two = Fakes<2>::Table();
    qm::SetComponentHooks(one);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            qm::SetComponentHooks(i % 2 == 0 ? two : one);
        done = true;
    });
    int reads = 0;
    int mixed = 0;
    while (!done) {
        const qm::TComponentHooks seen = qm::ComponentHooks();
        if (seen != one && seen != two)
            ++mixed;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
}

} // namespace
