// The TWAIN parameters over our source manager and SANE's test backend: the defaults of a single- and a
// multi-image owner, what a copy takes, the source list and the capabilities read once (also when nothing
// answers), choosing a source by name, and the log file.
#include "io/acquire/twain_params.h"
#include "io/component/corvane_io.h"
#include "io/component/io_unit.h"
#include "io/multi/corvane_mio.h"
#include "platform/services/twain/source_manager.h"
#include "platform/services/twain/twain_protocol.h"
#include "platform/services/twain/twain_records.h"
#include "support/sane_reference.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// SANE and the source manager start afresh for each test and are left the same way.
class TwainParams : public ::testing::Test
{
protected:
    // Acquire and capability reads in these tests go to SANE's test backend, which lists two
    // sources, "test:0" and "test:1". The counts and names expected below depend on that pair.
    void SetUp() override { qm::test::KeepTestBackendLoaded(); }
    void TearDown() override
    {
        // One test switches the source manager off. Switching it on here rather than in that test
        // covers a run that a fatal assertion cuts short, since TearDown still runs then and the
        // next test finds two sources again.
        qm::twain::SetSourceManagerInstalled(true);
        qm::twain::ResetSourceManager();
        qm::scanner::ShutdownScanners();
    }
};

// Holds for a fresh object and for one just reset. MultiImage is the expected value of exactly
// three switches: feeder, duplex and automatic feed. The other expectations are the same for each
// owner.
void ExpectDefaults(TCVTWainParams& P, bool MultiImage)
{
    // The fields are read directly, because a getter such as GetXResolution reads the capabilities
    // from the source on first use. That would replace the very defaults being checked and turn
    // GetCapabilitiesValid true.
    const TCVTWSourceCaps& c = P.SourceCaps;
    EXPECT_TRUE(P.ShowSourceUI);
    EXPECT_FALSE(P.SkipNegotiation);
    EXPECT_EQ(P.GetSelectedSource(), 0);
    EXPECT_FALSE(P.GetSourceListValid());
    EXPECT_FALSE(P.GetCapabilitiesValid());
    // Besides being empty, no list may carry a change mark, since a mark stands for a value the
    // program has requested.
    for (TCVList* list : SourceCapsLists(P.SourceCaps)) {
        EXPECT_EQ(list->GetCount(), 0);
        EXPECT_TRUE(list->GetChanged().IsEmpty());
    }
    EXPECT_EQ(c.XResolution.GetCurrentValue(), 0.0);
    EXPECT_EQ(c.XResolution.GetRangeMax(), 0.0);
    EXPECT_EQ(c.Gamma, 2.2);
    EXPECT_EQ(c.PhysicalHeight, 0.0);
    EXPECT_EQ(c.PhysicalWidth, 0.0);
    EXPECT_EQ(c.FeederEnabled, MultiImage);
    EXPECT_EQ(c.DuplexEnabled, MultiImage);
    EXPECT_EQ(c.AutoFeed, MultiImage);
    EXPECT_FALSE(c.AutoDeskew || c.AutoBorderDetection || c.AutoBright || c.AutoRotate);
    EXPECT_EQ(c.Filter, cvtwUndefined);
    EXPECT_EQ(c.Highlight, -1.0);
    EXPECT_EQ(c.Shadow, -1.0);
    EXPECT_FALSE(c.AcquireFrameEnabled);
    EXPECT_TRUE(c.Indicators);
    EXPECT_EQ(c.AcquireFrame.Left + c.AcquireFrame.Top + c.AcquireFrame.Right + c.AcquireFrame.Bottom, 0.0);
    EXPECT_TRUE(c.BufferedTransfer);
    EXPECT_TRUE(c.UseMemoryHandle);
    EXPECT_FALSE(c.FileTransfer);
    EXPECT_FALSE(c.UndefinedImageSize);
    // The joined text is empty only if each of the four strings is, so one comparison covers them
    // all.
    EXPECT_EQ(P.GetAppVersionInfo() + P.GetAppManufacturer() + P.GetAppProductFamily() + P.GetAppProductName(), "");
    EXPECT_EQ(P.LastResultCode, 0);
    EXPECT_EQ(P.LastResultText, "");
}

// Every field away from its default, the read-only ones and the kept source manager included.
void ChangeEverything(TCVTWainParams& P)
{
    TCVTWSourceCaps& c = P.SourceCaps;
    P.ShowSourceUI = false;
    P.SkipNegotiation = true;
    // Two items in each list is a count that neither the defaults (0) nor a failed copy would
    // show. The Assign test looks for this 2.
    for (TCVList* list : SourceCapsLists(c))
        list->SetCount(2);
    c.XResolution.SetCurrentValue(150);
    c.XResolution.SetRangeMax(600);
    c.Gamma = 1.8;
    c.PhysicalHeight = 11;
    c.PhysicalWidth = 8.5;
    // These three are flipped rather than set, because their default depends on the owner: true
    // becomes false for a multi-image owner, and false becomes true for the others. A fixed value
    // would equal the default for one of the two kinds.
    c.FeederEnabled = !c.FeederEnabled;
    c.DuplexEnabled = !c.DuplexEnabled;
    c.AutoFeed = !c.AutoFeed;
    c.AutoDeskew = c.AutoBorderDetection = c.AutoBright = c.AutoRotate = true;
    c.Filter = cvtwGreen;
    c.Highlight = 250;
    c.Shadow = 5;
    c.AcquireFrameEnabled = true;
    c.Indicators = false;
    c.AcquireFrame = {1, 2, 3, 4};
    c.BufferedTransfer = false;
    c.UseMemoryHandle = false;
    c.FileTransfer = true;
    c.UndefinedImageSize = true;
    c.FeederLoaded = c.DuplexSupported = c.PaperDetectable = true;
    P.SetAppVersionInfo("2.0");
    P.SetAppManufacturer("Maker");
    P.SetAppProductFamily("Family");
    P.SetAppProductName("Product");
    // The session fields are filled in by hand here, with no source manager opened for them. A
    // caller has to empty SharedSession again before the parameters are destroyed.
    P.SharedSession.Library = true;
    P.SharedSession.Proxy = 77;
    P.LastResultCode = 9;
    P.LastResultText = "Unrecognized operation triplet.";
}

TEST_F(TwainParams, DefaultsFollowTheOwnersKindAndComeBackOnReset)
{
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    const TComponentPtr<TCorvaneMIO> mio = MakeComponent<TCorvaneMIO>(nullptr);
    TCVTWainParams loose(nullptr);
    struct TCase
    {
        // Params is a reference, so the loop changes the components' own parameters and not a
        // copy, even though the case itself is const.
        const char* Owner;
        TCVTWainParams& Params;
        bool MultiImage;
    };
    for (const TCase& k :
         {TCase{"single-image component", io->GetTWainParams(), false},
          TCase{"multi-image component", mio->GetTWainParams(), true}, TCase{"no owner", loose, false}}) {
        SCOPED_TRACE(k.Owner);
        // The first check shows that the constructor gives the defaults, the second that
        // SetDefaultParams brings them back from a state where they all differ. The second also
        // covers the result code and text, which ChangeEverything set to 9 and a message.
        ExpectDefaults(k.Params, k.MultiImage);
        ChangeEverything(k.Params);
        k.Params.SetDefaultParams();
        ExpectDefaults(k.Params, k.MultiImage);
        // What only the source reports, and the kept source manager, survive a reset.
        EXPECT_TRUE(k.Params.SourceCaps.FeederLoaded);
        EXPECT_TRUE(k.Params.SourceCaps.DuplexSupported);
        EXPECT_TRUE(k.Params.SourceCaps.PaperDetectable);
        EXPECT_TRUE(k.Params.SharedSession.Library);
        EXPECT_EQ(k.Params.SharedSession.Proxy, 77u);
        // Empties the hand-filled session, so that Library and the proxy value 77 are gone before
        // the owner or the loose object is destroyed.
        k.Params.SharedSession = {};
    }
    EXPECT_EQ(io->GetTWainParams().GetOwner(), io.get());
    EXPECT_EQ(mio->GetTWainParams().GetOwner(), mio.get());
}

TEST_F(TwainParams, AssignCopiesTheSettingsAndNothingTheSourceOrSessionOwns)
{
    const TComponentPtr<TCorvaneMIO> mio = MakeComponent<TCorvaneMIO>(nullptr);
    TCVTWainParams from(mio.get());
    // Asking for the count fills the source list, so there is a valid list to copy. Both this and
    // GetFromScanner come before ChangeEverything, as a later read would overwrite the changed
    // values with the device's.
    ASSERT_EQ(from.GetSourceCount(), 2);
    from.GetFromScanner();
    ChangeEverything(from);
    TCVTWainParams to(nullptr);
    to.Assign(from);

    EXPECT_FALSE(to.ShowSourceUI);
    EXPECT_TRUE(to.SkipNegotiation);
    EXPECT_TRUE(to.GetSourceListValid());
    // The name comes out of the copied list: the copy's session is still closed when it is checked
    // further down.
    EXPECT_EQ(to.GetSourceName(1), "test:1");
    const auto fromLists = SourceCapsLists(from.SourceCaps);
    const auto toLists = SourceCapsLists(to.SourceCaps);
    for (size_t i = 0; i < toLists.size(); ++i) {
        EXPECT_EQ(toLists[i]->GetCount(), 2) << i;
        // The change marks travel with the lists, so requests not yet sent are still pending in
        // the copy.
        EXPECT_EQ(toLists[i]->GetChanged(), fromLists[i]->GetChanged()) << i;
    }
    EXPECT_EQ(to.SourceCaps.XResolution.GetCurrentValue(), 150.0);
    EXPECT_EQ(to.SourceCaps.XResolution.GetRangeMax(), 600.0);
    const TCVTWSourceCaps& c = to.SourceCaps;
    EXPECT_EQ(c.Gamma, 1.8);
    EXPECT_EQ(c.PhysicalHeight, 11.0);
    EXPECT_EQ(c.PhysicalWidth, 8.5);
    EXPECT_EQ(c.FeederEnabled, from.SourceCaps.FeederEnabled);
    EXPECT_EQ(c.AutoFeed, from.SourceCaps.AutoFeed);
    EXPECT_EQ(c.DuplexEnabled, from.SourceCaps.DuplexEnabled);
    EXPECT_TRUE(c.AutoDeskew && c.AutoBorderDetection && c.AutoBright && c.AutoRotate);
    EXPECT_EQ(c.Filter, cvtwGreen);
    EXPECT_EQ(c.Highlight, 250.0);
    EXPECT_EQ(c.Shadow, 5.0);
    EXPECT_TRUE(c.AcquireFrameEnabled);
    EXPECT_FALSE(c.Indicators);
    EXPECT_EQ(c.AcquireFrame.Right, 3.0);
    EXPECT_EQ(c.AcquireFrame.Bottom, 4.0);
    EXPECT_FALSE(c.BufferedTransfer);
    EXPECT_FALSE(c.UseMemoryHandle);
    EXPECT_TRUE(c.FileTransfer);
    EXPECT_TRUE(c.UndefinedImageSize);
    EXPECT_EQ(to.GetAppVersionInfo(), "2.0");
    EXPECT_EQ(to.GetAppManufacturer(), "Maker");
    EXPECT_EQ(to.GetAppProductFamily(), "Family");
    EXPECT_EQ(to.GetAppProductName(), "Product");
    // Not copied: the owner, the read state of the capabilities, what the source reports, the session, the result.
    EXPECT_EQ(to.GetOwner(), nullptr);
    // Still false at this point because the checks above use plain fields and strings, none of
    // which starts a read from the source.
    EXPECT_FALSE(to.GetCapabilitiesValid());
    EXPECT_FALSE(c.FeederLoaded || c.DuplexSupported || c.PaperDetectable);
    EXPECT_FALSE(to.SharedSession.Library);
    EXPECT_EQ(to.SharedSession.Proxy, 0u);
    EXPECT_EQ(to.LastResultCode, 0);
    EXPECT_EQ(to.LastResultText, "");
    // The copy owns lists of its own.
    to.SourceCaps.StandardSize.Add(5);
    // The list copied into had two items and now has one more. The original keeps its 2, which it
    // would not if both shared one list.
    EXPECT_EQ(from.SourceCaps.StandardSize.GetCount(), 2);
    from.SharedSession = {};
}

TEST_F(TwainParams, CapabilitiesAreReadFromTheSelectedSourceOnFirstUse)
{
    TCVTWainParams p(nullptr);
    // A request set before the capabilities are read gives way to the source's value.
    p.SetAutoDeskew(true);
    // Both requests are the opposite of what is expected after the read: deskew goes from true to
    // false, indicators from false to true. Setting them starts no read, as the next line shows.
    p.SetIndicators(false);
    EXPECT_FALSE(p.GetCapabilitiesValid());
    // This first getter triggers the read of all capabilities, not just of the resolution. The
    // reference stays usable for the checks below.
    TCVDoubleList& x = p.GetXResolution();
    EXPECT_TRUE(p.GetCapabilitiesValid());
    EXPECT_FALSE(p.GetAutoDeskew()) << "the test device has no deskew: the default of an unread capability";
    EXPECT_TRUE(p.GetIndicators());
    EXPECT_EQ(x.GetRangeMin(), 1.0);
    EXPECT_EQ(x.GetRangeMax(), 1200.0);
    EXPECT_EQ(x.GetRangeStep(), 1.0);
    EXPECT_EQ(x.GetCurrentValue(), 75.0);
    EXPECT_EQ(p.GetPixelType().GetCount(), 3) << "grey, colour, and black and white as grey at one bit";
    EXPECT_EQ(p.GetPixelType().GetCurrentValue(), 2) << "colour";
    EXPECT_EQ(p.GetBitDepth().GetCurrentValue(), 24);
    // What the device lacks takes the reader's defaults.
    EXPECT_EQ(p.GetXScaling().GetCount(), 1);
    EXPECT_EQ(p.GetXScaling().GetItem(0), 1.0);
    EXPECT_EQ(p.GetOrientation().GetItem(0), 0);
    EXPECT_EQ(p.GetGamma(), 2.2);
    EXPECT_EQ(p.GetHighlight(), -1.0);
    EXPECT_EQ(p.GetFilter(), cvtwUndefined);
    // Values read are no requests.
    for (TCVList* list : SourceCapsLists(p.SourceCaps))
        EXPECT_TRUE(list->GetChanged().IsEmpty());
    EXPECT_EQ(p.GetAcquireFrame(3), 0.0);
    EXPECT_EQ(p.GetAcquireFrame(4), 0.0);
    p.SetAcquireFrame(4, 9);
    // Index 2 gives back its own 1.5 and not the 9 stored just before, so one edge of the frame
    // does not disturb another.
    p.SetAcquireFrame(2, 1.5);
    EXPECT_EQ(p.GetAcquireFrame(2), 1.5);
    EXPECT_EQ(p.GetDefaultSource(), 0);
    EXPECT_TRUE(p.Update()) << "the requests are sent and the values read back";
    EXPECT_TRUE(p.GetCapabilitiesValid());
}

// The source manager, with the filter the test source lacks answered as this value.
uint32_t gReportedFilter = 0;
// Has the signature of DSM_Entry, so it can take its place in SharedSession.Entry. A plain
// function pointer carries no state, which is why the value to report sits in a global.
uint16_t EntryReportingFilter(std::span<uint8_t> Origin, std::span<const uint8_t> Destination, uint32_t DG,
                              uint16_t DAT, uint16_t MSG, std::span<uint8_t> Data)
{
    using namespace qm::twain;
    // The order of the conditions matters: Data holds a capability record only when DAT is
    // DAT_CAPABILITY, so it must not be read as one before that is known. Anything but a get of
    // the filter goes on to the real entry.
    if (DAT == DAT_CAPABILITY && MSG == MSG_GET && ReadCapability(Data)->Cap == ICAP_FILTER) {
        TContainer filter;
        filter.Items = {gReportedFilter};
        // The answer is a container with a single item, its handle written into the caller's
        // record. By TWAIN's rules the application that asked frees it.
        WriteCapability({ICAP_FILTER, TWON_ONEVALUE, WriteContainer(filter)}, Data);
        return TWRC_SUCCESS;
    }
    return DSM_Entry(Origin, Destination, DG, DAT, MSG, Data);
}

TEST_F(TwainParams, TheSourcesFilterIsReadAndOneOfNoKnownValueIsNone)
{
    struct TCase
    {
        uint32_t Reported;
        TCVTWFilter Filter;
    };
    // The expected result follows the low byte of the reported value: 0x100 has low byte 0 and
    // gives red like 0, while 0xFFFF has 255, which is no known filter. 8 is the last known value
    // here and 9 the first beyond it.
    for (const TCase& k : {TCase{0, cvtwRed}, TCase{3, cvtwNone}, TCase{8, cvtwBlack}, TCase{9, cvtwUndefined},
                           TCase{0xFE, cvtwUndefined}, TCase{0x100, cvtwRed}, TCase{0xFFFF, cvtwUndefined}}) {
        SCOPED_TRACE(k.Reported);
        gReportedFilter = k.Reported;
        // A new object for each case, because capabilities are read once and a reused one would
        // keep the first case's filter.
        TCVTWainParams p(nullptr);
        p.SharedSession.Library = true;
        // With Library already set, the session counts as open and this entry is used as it
        // stands. GetFilter then makes the read go through it.
        p.SharedSession.Entry = &EntryReportingFilter;
        EXPECT_EQ(p.GetFilter(), k.Filter);
        EXPECT_EQ(p.GetXResolution().GetRangeMax(), 1200.0) << "the rest still comes from the source";
    }
}

TEST_F(TwainParams, NothingInstalledIsReadOnceAndMarkedRead)
{
    qm::twain::SetSourceManagerInstalled(false);
    TCVTWainParams p(nullptr);
    EXPECT_EQ(p.GetSourceCount(), 0);
    EXPECT_TRUE(p.GetSourceListValid());
    EXPECT_EQ(p.GetSourceName(0), "");
    // This getter attempts the read, finds no manager and falls back to the default. The attempt
    // still counts as the one read, so the valid flag is set over empty lists.
    EXPECT_EQ(p.GetGamma(), 2.2);
    EXPECT_TRUE(p.GetCapabilitiesValid());
    EXPECT_EQ(p.GetXResolution().GetCount(), 0);
    EXPECT_FALSE(p.SharedSession.Library);
    EXPECT_FALSE(p.GetFromScanner());
    // Installed now: the marks hold until the defaults are reset or another source is selected.
    qm::twain::SetSourceManagerInstalled(true);
    EXPECT_EQ(p.GetSourceCount(), 0);
    EXPECT_EQ(p.GetXResolution().GetRangeMax(), 0.0);
    // The reset clears both marks, so the next count and the next getter ask again and now find
    // the two sources and the device's range.
    p.SetDefaultParams();
    EXPECT_EQ(p.GetSourceCount(), 2);
    EXPECT_TRUE(p.SharedSession.Library);
    EXPECT_EQ(p.GetXResolution().GetRangeMax(), 1200.0);
    p.FreeResources();
    EXPECT_FALSE(p.SharedSession.Library);
    // The entry pointer is cleared along with Library, so nothing can call through it after the
    // release.
    EXPECT_EQ(p.SharedSession.Entry, nullptr);
}

TEST_F(TwainParams, SourcesAreChosenByTheBeginningOfTheirNames)
{
    TCVTWainParams p(nullptr);
    ASSERT_EQ(p.GetSourceCount(), 2);
    EXPECT_EQ(p.GetSourceName(0), "test:0");
    // Two sources make 0 and 1 the valid indices. One past the end and a negative index both give
    // an empty name instead of failing.
    EXPECT_EQ(p.GetSourceName(2), "");
    EXPECT_EQ(p.GetSourceName(-1), "");
    // The same index does nothing; another reads that source's capabilities at once.
    p.SetSelectedSource(0);
    EXPECT_FALSE(p.GetCapabilitiesValid());
    struct TCase
    {
        const char* Name;
        bool Found;
        int32_t Selected;
    };
    // Case is ignored and the first match wins: "Test:" begins both names and selects 0. "test:1x"
    // is longer than the name it resembles, so it matches none, and a name not found leaves the
    // selection alone. The cases run in order on one object.
    for (const TCase& k : {TCase{"TEST:1", true, 1}, TCase{"", true, 0}, TCase{"Test:", true, 0},
                           TCase{"test:1x", false, 0}, TCase{"scanner", false, 0}}) {
        SCOPED_TRACE(k.Name);
        EXPECT_EQ(p.SelectSourceByName(k.Name), k.Found);
        EXPECT_EQ(p.GetSelectedSource(), k.Selected);
    }
    EXPECT_TRUE(p.GetCapabilitiesValid());
}

TEST_F(TwainParams, ApplicationStringsAndTheLogFile)
{
    TCVTWainParams p(nullptr);
    p.SetAppProductName(std::string(40, 'a'));
    // 40 characters are cut to 32, the length TWAIN's identity record has room for. The shorter
    // name below comes back unchanged.
    EXPECT_EQ(p.GetAppProductName(), std::string(32, 'a'));
    p.SetAppManufacturer("short");
    EXPECT_EQ(p.GetAppManufacturer(), "short");

    const qm::test::TScratchFolder folder;
    const std::string log = folder.Prefix() + "twain.log";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // SetLogFile runs. The size of 0 afterwards therefore means the old content was dropped.
    std::ofstream(log) << "an earlier session\n";
    p.SetLogFile(log);
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
    // One name for the whole program, whichever parameters set it.
    EXPECT_EQ(TCVTWainParams(nullptr).GetLogFile(), log);
    EXPECT_EQ(cvgTWainLogName, log);
    // The name outlives p because it belongs to the whole program. Left set, later tests would
    // still have this file as their log.
    p.SetLogFile("");
    EXPECT_EQ(p.GetLogFile(), "");
}

} // namespace
