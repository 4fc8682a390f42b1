// DVD navigation of the media graph object against a navigator that writes down its commands: each command with
// its arguments, and the disc's properties by name, as the disc gives them and when it gives nonsense.
#include "platform/devices/media/fake_video4linux.h"
#include "tests/io/media/fake_dvd_navigator.h"
#include "tests/io/media/media_test_support.h"

#include <gtest/gtest.h>

namespace qm::test {

namespace media = qm::media;

namespace {

// A DVD graph over the fake navigator.
struct TDvdGraph
{
    // Declared ahead of Backend, whose initialiser takes it, because members are built in
    // declaration order. The shared pointer lets a test set answers and read commands after the
    // backend has been given the same navigator.
    std::shared_ptr<TFakeDvdNavigator> Disc = std::make_shared<TFakeDvdNavigator>();
    // The null first argument stands where other tests pass a fake card. Coming before Graph, the
    // backend is in place when Graph is built and outlives it, since members are destroyed in
    // reverse order.
    TFakeTunerBackend Backend{nullptr, Disc};
    TCVDirectShow Graph;
    // The disc path has to be set before Connect: without it the connect builds the standard
    // graph, as a later test relies on.
    TDvdGraph()
    {
        Graph.DiscPath = u"/dev/dvd";
        Graph.Connect();
    }
};

TEST(DirectShowDvd, EachCommandReachesTheNavigatorWithItsArguments)
{
    TDvdGraph dvd;
    ASSERT_TRUE(dvd.Graph.GetGraphCreated()) << "gstreamer1.0-plugins-bad holds the DVD element";
    dvd.Graph.DVDSelectAt(120, -4);
    dvd.Graph.DVDActivateButton();
    dvd.Graph.DVDPlayAt(3, 7);
    // With five arguments the overload starts at a time instead of a chapter: title 2 at 1 h, 2
    // min, 3 s, frame 4.
    dvd.Graph.DVDPlayAt(2, 1, 2, 3, 4);
    // The time fields are cut to their low eight bits: 300 - 256 = 44 and 256 - 256 = 0, while 59
    // fits and passes unchanged.
    dvd.Graph.DVDPlayAt(1, 300, 0, 59, 256); // a byte of each
    dvd.Graph.DVDShowMenu(cvdmTITLE);
    dvd.Graph.DVDShowMenu(cvdmCHAPTER);
    // The flag alone picks the direction, so the speed stays positive both ways.
    dvd.Graph.DVDPlayAdvanced(true, 2.0);
    dvd.Graph.DVDPlayAdvanced(false, 0.5);
    // Comparing the whole list also fixes the order and shows that connecting sent no command of
    // its own.
    EXPECT_EQ(dvd.Disc->Commands, (std::vector<std::string>{
                                      "SelectAt 120 -4",
                                      "ActivateButton",
                                      "PlayChapter 3 7",
                                      "PlayAtTime 2 1 2 3 4",
                                      "PlayAtTime 1 44 0 59 0",
                                      "ShowMenu 2",
                                      "ShowMenu 7",
                                      "PlayForwards 2.000000",
                                      "PlayBackwards 0.500000",
                                  }));
}

TEST(DirectShowDvd, PropertiesByNameAsTheDiscGivesThem)
{
    TDvdGraph dvd;
    TFakeDvdNavigator& disc = *dvd.Disc;
    // Read back below as 2 volumes, this being volume 1, side 2, with 12 titles.
    disc.VolumeAnswer = media::TDvdVolumes{2, 1, 2, 12};
    disc.DiscIdAnswer = 0xFEDCBA9876543210;
    // Chapters by title: title 1 has 4 and title 3 has 15, so the answer shows which title was
    // asked about.
    disc.ChapterAnswers = {{1, 4}, {3, 15}};
    disc.LocationAnswer = media::TDvdLocation{5, 9, {1, 2, 3, 4}};
    // Hours of three digits show that the two-digit padding is a minimum and cuts nothing off.
    disc.TotalAnswer = media::TDvdTimeCode{123, 4, 56, 0};
    const struct
    {
        const char* Name;
        const char* Parameter;
        const char* Expected;
    } cases[] = {
        {"NUMOFVOLUMES", "", "2"},
        {"volume", "", "1"},
        {"Side", "", "2"},
        {"NumOfTitles", "", "12"},
        {"DISCID", "", "FEDCBA9876543210"},
        {"NUMOFCHAPTERS", "3", "15"},
        {"NUMOFCHAPTERS", "x", "4"}, // not a number: title 1
        {"NUMOFCHAPTERS", "", "Invalid Property"},
        {"TITLE", "", "5"},
        {"chapter", "", "9"},
        {"time", "", "01:02:03:04"},
        {"Time", "", "01:02:03:04"},
        {"TOTALTITLETIME", "", "123:04:56:00"},
        {"LENGTH", "", "Invalid Property"},
        {"", "", "Invalid Property"},
    };
    // The names come in mixed case because the lookup ignores case. The order of the rows matters
    // for the list of chapter questions checked next.
    for (const auto& c : cases)
        EXPECT_EQ(dvd.Graph.DVDGetProperty(c.Name, c.Parameter), c.Expected) << c.Name << " " << c.Parameter;
    EXPECT_EQ(disc.ChapterQuestions, (std::vector<int32_t>{3, 1})) << "an empty parameter asks nothing";
    // A small number shows the padding: leading zeros fill the text up to 16 hexadecimal digits.
    disc.DiscIdAnswer = 0x0123;
    EXPECT_EQ(dvd.Graph.DVDGetProperty("discid", ""), "0000000000000123");
}

TEST(DirectShowDvd, ValuesPastWhatADiscHoldsAreInvalid)
{
    TDvdGraph dvd;
    TFakeDvdNavigator& disc = *dvd.Disc;
    // The parameter is always "1" so that NUMOFCHAPTERS gets past its check for an empty parameter
    // and reaches the navigator's answer.
    const auto ask = [&](const char* Name) { return dvd.Graph.DVDGetProperty(Name, "1"); };
    // Nothing answered.
    for (const char* name : {"NUMOFVOLUMES", "DISCID", "NUMOFCHAPTERS", "TITLE", "TIME", "TOTALTITLETIME"})
        EXPECT_EQ(ask(name), "Invalid Property") << name;

    // Each field is judged by itself: the count of 2 is still given, while volume 3, side 3 and
    // 100 titles are each refused.
    disc.VolumeAnswer = media::TDvdVolumes{2, 3, 3, 100};
    EXPECT_EQ(ask("NUMOFVOLUMES"), "2");
    EXPECT_EQ(ask("VOLUME"), "Invalid Property") << "volume 3 of 2";
    EXPECT_EQ(ask("SIDE"), "Invalid Property");
    EXPECT_EQ(ask("NUMOFTITLES"), "Invalid Property");
    disc.VolumeAnswer = media::TDvdVolumes{0, 0, 1, 1};
    EXPECT_EQ(ask("NUMOFTITLES"), "Invalid Property") << "a disc of no volumes says nothing";
    disc.ChapterAnswers = {{1, 1000}};
    EXPECT_EQ(ask("NUMOFCHAPTERS"), "Invalid Property");
    // Title 0, chapter 1000 and minute 60 are each out of range, so none of the three properties
    // can be read from this location.
    disc.LocationAnswer = media::TDvdLocation{0, 1000, {0, 60, 0, 0}};
    EXPECT_EQ(ask("TITLE"), "Invalid Property");
    EXPECT_EQ(ask("CHAPTER"), "Invalid Property");
    EXPECT_EQ(ask("TIME"), "Invalid Property");
    // Frames count from 0, so at 30 a second the last is 29 and 30 is refused.
    disc.TotalAnswer = media::TDvdTimeCode{0, 0, 0, 30};
    EXPECT_EQ(ask("TOTALTITLETIME"), "Invalid Property");
}

TEST(DirectShowDvd, WithoutADvdGraphNothingIsAskedOrSent)
{
    auto disc = std::make_shared<TFakeDvdNavigator>();
    // The disc has a valid answer ready, so the empty result below can only come from the graph
    // not asking.
    disc->VolumeAnswer = media::TDvdVolumes{1, 1, 1, 1};
    TFakeTunerBackend backend(nullptr, disc);
    TCVDirectShow graph;
    graph.Connect(); // the standard graph
    graph.DVDActivateButton();
    graph.DVDShowMenu(cvdmROOT);
    // An empty string, not "Invalid Property": the latter is what a DVD graph says when the disc
    // gives no usable value.
    EXPECT_EQ(graph.DVDGetProperty("NUMOFVOLUMES", ""), "");
    EXPECT_TRUE(disc->Commands.empty());
}

} // namespace

namespace {

TEST(DirectShowDvd, TheDvdElementWithoutADiscTakesNothingAndSaysNothing)
{
    const TMediaTestBackend backend;
    TCVDirectShow graph;
    graph.DiscPath = u"/dev/dvd";
    graph.Connect();
    ASSERT_TRUE(graph.GetGraphCreated());
    graph.DVDActivateButton();
    graph.DVDSelectAt(1, 1);
    graph.DVDShowMenu(cvdmROOT);
    graph.DVDPlayAt(1, 1);
    graph.DVDPlayAdvanced(true, 2);
    // The graph is a DVD graph, so unanswered questions give "Invalid Property" and not the empty
    // string of a standard graph.
    for (const char* name : {"NUMOFTITLES", "DISCID", "TITLE", "TOTALTITLETIME"})
        EXPECT_EQ(graph.DVDGetProperty(name, "1"), "Invalid Property") << name;
    // The commands return nothing, so the unchanged state is the sign that none of them started
    // playback.
    EXPECT_EQ(graph.State(), gsStopped);
}

} // namespace
} // namespace qm::test
