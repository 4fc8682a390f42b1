// Library start-up and shut-down: unit order through recording hooks, reference counting, restart, failures.
#include "core/words/words.h"
#include "startup/startup.h"

#include "codecs/compression/ccitt_tables.h"
#include "codecs/j2k/j2k.h"
#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"
#include "core/colour/blend.h"
#include "render/cv_canvas.h"
#include "startup/library_units.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using qm::kLibraryUnitCount;
using qm::TLibraryUnit;
using qm::TUnitHooks;

// Shared by the recorders and the tests, with entries such as "init 3" and "fini 3" in call order.
// It is global because a hook takes no argument through which a log could be passed.
std::vector<std::string> gLog;
// Slot whose initialiser throws, -1 for none.
int32_t gFailingSlot = -1;

template <int32_t Slot>
void RecordInitialize()
{
    gLog.push_back("init " + std::to_string(Slot));
    // The entry is logged before the throw, so a failing slot leaves an "init" line with no
    // matching "fini".
    if (Slot == gFailingSlot)
        throw std::runtime_error("unit cannot start");
}

template <int32_t Slot>
void RecordFinalize()
{
    gLog.push_back("fini " + std::to_string(Slot));
}

// A hook has no parameter to tell it its slot, so the pack expansion instantiates a separate pair
// of functions per slot number; element 3 holds RecordInitialize<3> and RecordFinalize<3>.
template <int32_t... Slots>
constexpr std::array<TUnitHooks, sizeof...(Slots)> MakeRecorders(std::integer_sequence<int32_t, Slots...>)
{
    return {TUnitHooks{&RecordInitialize<Slots>, &RecordFinalize<Slots>}...};
}

constexpr auto kRecorders = MakeRecorders(std::make_integer_sequence<int32_t, kLibraryUnitCount>{});

// Builds the expected log in the order given: "init" with {0, 1} gives "init 0", "init 1". Order
// counts when the result is compared with gLog.
std::vector<std::string> Entries(const char* verb, std::initializer_list<int32_t> slots)
{
    std::vector<std::string> out;
    for (int32_t s : slots)
        out.push_back(std::string(verb) + " " + std::to_string(s));
    return out;
}

// Stops the library that the test main started, puts recorders into every slot, and puts everything back
// afterwards, the library running again as before.
class LibraryStartup : public testing::Test
{
protected:
    void SetUp() override
    {
        // Taken before the loop, since each stop lowers the live count; TearDown repeats the start
        // this many times.
        FSavedCount = qm::LibraryStartCount();
        for (int32_t i = 0; i < FSavedCount; ++i)
            CVFinalizeCorvane();
        // Must be copied before the loop below overwrites the slots, because TearDown restores the
        // hooks from this copy.
        FSaved = qm::UnitHookTable();
        for (int32_t i = 0; i < kLibraryUnitCount; ++i)
            qm::SetUnitHooks(static_cast<TLibraryUnit>(i), kRecorders[static_cast<size_t>(i)]);
        gLog.clear();
        gFailingSlot = -1;
    }

    void TearDown() override
    {
        // Some tests end with the library still started, so the remaining starts are undone before
        // the saved hooks go back and the real units start.
        while (qm::LibraryStartCount() > 0)
            CVFinalizeCorvane();
        for (int32_t i = 0; i < kLibraryUnitCount; ++i)
            qm::SetUnitHooks(static_cast<TLibraryUnit>(i), FSaved[static_cast<size_t>(i)]);
        for (int32_t i = 0; i < FSavedCount; ++i)
            CVInitializeCorvane();
    }

private:
    int32_t FSavedCount = 0;
    qm::TUnitHookTable FSaved{};
};

TEST_F(LibraryStartup, RunsInitialisersInTableOrderAndFinalisersBackwards)
{
    CVInitializeCorvane();
    // The recorders follow kLibraryUnitCount, but these slot lists and the literal 12 and 24 sizes
    // do not; a change in the number of units needs them updated.
    EXPECT_EQ(gLog, Entries("init", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    gLog.clear();
    CVFinalizeCorvane();
    EXPECT_EQ(gLog, Entries("fini", {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(LibraryStartup, OnlyTheFirstStartAndTheLastStopDoWork)
{
    CVInitializeCorvane();
    CVInitializeCorvane();
    EXPECT_EQ(gLog.size(), 12u);
    EXPECT_EQ(qm::LibraryStartCount(), 2);
    gLog.clear();
    CVFinalizeCorvane();
    EXPECT_TRUE(gLog.empty()) << "the library must keep running after one of two shut-downs";
    CVFinalizeCorvane();
    EXPECT_EQ(gLog.size(), 12u);
    EXPECT_EQ(qm::LibraryStartCount(), 0);
}

TEST_F(LibraryStartup, StartsAgainAfterACompleteShutDown)
{
    CVInitializeCorvane();
    CVFinalizeCorvane();
    gLog.clear();
    CVInitializeCorvane();
    EXPECT_EQ(gLog, Entries("init", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(qm::LibraryStartCount(), 1);
}

TEST_F(LibraryStartup, ShutDownWithoutStartUpDoesNothing)
{
    CVFinalizeCorvane();
    CVFinalizeCorvane();
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(qm::LibraryStartCount(), 0);
    // The count did not go below zero: one start-up and one shut-down still make a whole cycle.
    CVInitializeCorvane();
    CVFinalizeCorvane();
    // Twelve "init" entries plus twelve "fini" entries.
    EXPECT_EQ(gLog.size(), 24u);
}

TEST_F(LibraryStartup, SkipsEmptySlots)
{
    qm::SetUnitHooks(qm::luVect, {});
    // The two halves of a slot are independent: slot 4, wholly empty, is missing from both lists,
    // while slot 10 lacks only its "init" entry and its finaliser still runs.
    qm::SetUnitHooks(qm::luWIA, {nullptr, &RecordFinalize<qm::luWIA>});
    CVInitializeCorvane();
    EXPECT_EQ(gLog, Entries("init", {0, 1, 2, 3, 5, 6, 7, 8, 9, 11}));
    gLog.clear();
    CVFinalizeCorvane();
    EXPECT_EQ(gLog, Entries("fini", {11, 10, 9, 8, 7, 6, 5, 3, 2, 1, 0}));
}

TEST_F(LibraryStartup, StopsTheUnitsThatStartedWhenOneFails)
{
    // This is slot 5: its initialiser is entered and throws, slots 6 to 11 are never reached, and
    // only 4 down to 0 are finalised, not 5 itself.
    gFailingSlot = qm::luCorvaneIO;
    EXPECT_THROW(CVInitializeCorvane(), std::runtime_error);
    std::vector<std::string> expected = Entries("init", {0, 1, 2, 3, 4, 5});
    const std::vector<std::string> stops = Entries("fini", {4, 3, 2, 1, 0});
    expected.insert(expected.end(), stops.begin(), stops.end());
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(qm::LibraryStartCount(), 0);

    // The failed start left the count at 0, so the next one is again a first start and runs all
    // twelve initialisers.
    gFailingSlot = -1;
    gLog.clear();
    CVInitializeCorvane();
    EXPECT_EQ(gLog.size(), 12u);
}

TEST_F(LibraryStartup, ShutDownStopsTheUnitsThatStartedEvenWhenTheTableChanged)
{
    CVInitializeCorvane();
    // Emptied while the library runs. A shut-down that read the current table would log 11
    // entries; 12 shows that it uses the hooks that were started.
    qm::SetUnitHooks(qm::luTextC, {});
    gLog.clear();
    CVFinalizeCorvane();
    EXPECT_EQ(gLog.size(), 12u);
    EXPECT_EQ(gLog[1], "fini 10");
}

// The library's own units: a restart puts back what the utilities and definitions units set.
TEST(LibraryStartupState, RestartResetsTheUnitGlobals)
{
    // Each value differs from the one expected after the restart, so a unit that failed to reset
    // its global would be noticed.
    CVDefMinFileSize = 12345;
    CVDefDialogCenter = [](HWND) {};
    cvgOpSys = cvosWinXP;
    gRedToGrayCoef = 30;
    CVSetTranslationWord(msGerman, CVMSG_OK, u"");
    // Only the last stop and the first start do work, so every outstanding start must be undone.
    // With 3 running: three stops, one start, then two more from the loop beginning at 1.
    const int32_t running = qm::LibraryStartCount();
    for (int32_t i = 0; i < running; ++i)
        CVFinalizeCorvane();
    CVInitializeCorvane();
    for (int32_t i = 1; i < running; ++i)
        CVInitializeCorvane();
    EXPECT_EQ(CVDefMinFileSize, -1);
    EXPECT_EQ(CVDefDialogCenter, nullptr);
    EXPECT_EQ(cvgOpSys, cvosUnknown);
    // The three grey weights are percentages that add up to 100: 21 + 71 + 8.
    EXPECT_EQ(gRedToGrayCoef, 21);
    EXPECT_EQ(gGreenToGrayCoef, 71);
    EXPECT_EQ(gBlueToGrayCoef, 8);
    EXPECT_EQ(CosineBlendTable[0], 0);
    EXPECT_EQ(CosineBlendTable[127], 64);
    EXPECT_EQ(CosineBlendTable[255], 128);
    EXPECT_EQ(cvmsg(CVMSG_OK, msEnglish), u"OK") << "the built-in words are filled in at start-up";
    // The German word was set to an empty string above, so text here shows that the restart filled
    // it again.
    EXPECT_FALSE(cvMessages[msGerman][CVMSG_OK].empty());
    // With nothing running at the beginning, both loops did nothing and the single start left the
    // count at 1; this stop brings it back to 0.
    if (running == 0)
        CVFinalizeCorvane();
}

TEST(LibraryStartupState, ImagingUnitsFillTheirSlotsFromTheStart)
{
    EXPECT_EQ(qm::GetUnitHooks(qm::luGdiPlus).Initialize, &CVInitialize_cvgdiplus);
    EXPECT_EQ(qm::GetUnitHooks(qm::luDefs).Initialize, &CVInitialize_qucvdefs);
    EXPECT_EQ(qm::GetUnitHooks(qm::luUtils).Initialize, &CVInitialize_qucvutils);
    EXPECT_EQ(qm::GetUnitHooks(qm::luJ2000).Initialize, &CVInitialize_cvj2000);
    EXPECT_NE(qm::GetUnitHooks(qm::luCorvaneProc).Initialize, nullptr);
    EXPECT_EQ(qm::GetUnitHooks(qm::luTifCCITT).Initialize, &CVInitialize_tifccitt);
    EXPECT_EQ(qm::GetUnitHooks(qm::luTifCCITT).Finalize, &CVFinalize_tifccitt);
    EXPECT_EQ(qm::GetUnitHooks(qm::luCorvaneView).Initialize, nullptr) << "a component slot before registration";
    EXPECT_EQ(int(cvosWinVista), 8);
}

// A registration fills the whole table, the library's own slots empty: start-up still runs the library's units
// there, and the registered ones elsewhere.
TEST(LibraryStartupState, ARegisteredTableKeepsTheLibrarysOwnUnits)
{
    // The registration is global state, so it is kept here and put back before the checks, where a
    // failed one cannot leave it changed for later tests.
    const qm::TComponentHooks saved = qm::ComponentHooks();
    qm::TComponentHooks registered;
    registered.Units[qm::luCorvaneView] = kRecorders[qm::luCorvaneView];
    qm::SetComponentHooks(registered);
    // A copy by value, so the checks still see the table as it was during the registration.
    const qm::TUnitHookTable units = qm::UnitHookTable();
    qm::SetComponentHooks(saved);
    EXPECT_EQ(units[qm::luGdiPlus].Initialize, &CVInitialize_cvgdiplus);
    EXPECT_EQ(units[qm::luTifCCITT].Finalize, &CVFinalize_tifccitt);
    EXPECT_EQ(units[qm::luCorvaneView], kRecorders[qm::luCorvaneView]);
    // Neither the library nor this registration fills the slot, so it stays empty.
    EXPECT_TRUE(units[qm::luWIA].IsEmpty());
}

} // namespace
