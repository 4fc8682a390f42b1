// Property pages of the media graph object: which element's pages each choice shows, checking without showing,
// changes applied only when confirmed, the chosen compressors' pages, the capture card's controls as the crossbar's
// and tuner's pages, and the DVD graph's pins, which have none.
#include "platform/devices/media/fake_video4linux.h"
#include "tests/io/media/fake_dvd_navigator.h"
#include "tests/io/media/media_test_support.h"

#include "platform/services/media_pages/media_property_dialog.h"
#include "platform/ui/windows/modal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace qm::test {

namespace media = qm::media;

namespace {

// Answers every property dialog: notes its caption and properties, sets Name to Value (when given) and gives
// Result. Lives as long as the answer is set.
class TPageAnswer
{
public:
    // Value is written into the dialog whatever Result is, so mrCancel with a Name imitates a user
    // who edits a field and then backs out.
    explicit TPageAnswer(TModalResult Result = mrOk, std::string Name = "", double Value = 0)
    {
        // The parameters are copied because they end with the constructor, while the answer is
        // called later. The object itself is captured by pointer, so it must stay where it is; the
        // deleted copy operations ensure that.
        qm::SetModalAnswer([=, this](TObject& Window) {
            // A cast to a reference throws std::bad_cast for another kind of window, so an
            // unexpected dialog cannot pass for a property page.
            auto& dialog = dynamic_cast<qm::TMediaPropertyDialog&>(Window);
            ++Shown;
            Caption = dialog.GetCaption();
            // Copied before the loop edits anything, so ValueOf gives the values the dialog opened
            // with, not the one set here.
            Seen = dialog.Properties();
            for (media::TMediaProperty& property : dialog.Properties())
                if (property.Name == Name)
                    property.Value = Value;
            return Result;
        });
    }
    // Clears the answer whoever set it last, so the lifetimes of two of these objects must not
    // overlap. The tests put them in separate blocks for that reason.
    ~TPageAnswer() { qm::SetModalAnswer({}); }
    TPageAnswer(const TPageAnswer&) = delete;
    TPageAnswer& operator=(const TPageAnswer&) = delete;

    // Gives nullopt both when no dialog has been shown yet and when the last one had no property
    // of that name.
    std::optional<double> ValueOf(const std::string& Name) const
    {
        for (const media::TMediaProperty& property : Seen)
            if (property.Name == Name)
                return property.Value;
        return std::nullopt;
    }

    int Shown = 0;
    std::string Caption;
    std::vector<media::TMediaProperty> Seen;
};

TEST(DirectShowPages, AFileSourcesPagesAreCheckedShownAndChangedWhenConfirmed)
{
    const TMediaTestBackend backend;
    TCVDirectShow graph;
    graph.MediaFileName = MediaFixture("clip20.avi");
    {
        const TPageAnswer answer;
        EXPECT_TRUE(graph.ShowPropertyPages(cvpVideoInput, cvtFilter, true)) << "connects first";
        EXPECT_TRUE(graph.GetGraphCreated());
        EXPECT_EQ(answer.Shown, 0) << "a check shows nothing";
    }
    {
        // The change goes in through the audio page and is read back through the video page, which
        // works because both choices lead to the same file source.
        const TPageAnswer answer(mrOk, "num-buffers", 7);
        EXPECT_TRUE(graph.ShowPropertyPages(cvpAudioInput, cvtFilter, false)) << "the file stands in for the device";
        EXPECT_EQ(answer.Caption, media::kFileSourceName);
        EXPECT_EQ(answer.ValueOf("name"), std::nullopt) << "the graph finds its elements by name";
    }
    {
        const TPageAnswer answer(mrCancel, "num-buffers", 9);
        // The result says that pages were shown, not that the change was accepted. The value goes
        // from 7, edited to 9 and cancelled, back to 7 at the next opening.
        EXPECT_TRUE(graph.ShowPropertyPages(cvpVideoInput, cvtFilter, false)) << "shown, though cancelled";
        EXPECT_EQ(answer.ValueOf("num-buffers"), 7) << "the confirmed change";
    }
    // This answer stays set to the end of the test; the calls after the next dialog only check, so
    // they leave it untouched.
    const TPageAnswer answer;
    EXPECT_TRUE(graph.ShowPropertyPages(cvpVideoInput, cvtFilter, false));
    EXPECT_EQ(answer.ValueOf("num-buffers"), 7) << "the cancelled change was not made";

    EXPECT_TRUE(graph.ShowPropertyPages(cvpVideoInput, cvtOutput, true));
    EXPECT_FALSE(graph.ShowPropertyPages(cvpVideoInput, cvtInput, true)) << "a source has no input";
    EXPECT_FALSE(graph.ShowPropertyPages(cvpVideoCodec, cvtFilter, true)) << "no compressor chosen";
    EXPECT_FALSE(graph.ShowPropertyPages(cvpTuner, cvtFilter, true)) << "no tuner";
}

// Each compressor has a 64-bit property from its encoder base; set past the top, it stops at the type's largest
// value, which reads back as the double nearest it.
TEST(DirectShowPages, TheChosenCompressorsPagesAreFoundAndTheir64BitRangesEndAtTheTop)
{
    const TMediaTestBackend backend;
    TCVDirectShow graph;
    graph.SetVideoInput(IndexOf(*graph.GetVideoInputs(), kTestCamera));
    graph.SetAudioInput(IndexOf(*graph.GetAudioInputs(), kTestMicrophone));
    const int32_t jpeg = IndexOf(*graph.GetVideoCodecs(), "JPEG image encoder");
    const int32_t flac = IndexOf(*graph.GetAudioCodecs(), "FLAC audio encoder");
    ASSERT_GE(jpeg, 0) << "gstreamer1.0-plugins-good holds jpegenc";
    ASSERT_GE(flac, 0) << "gstreamer1.0-plugins-good holds flacenc";
    // Both compressors are chosen before Connect, which is what puts them into the graph where
    // their pages can be found.
    graph.SetVideoCodec(jpeg);
    graph.SetAudioCodec(flac);
    graph.Connect();
    ASSERT_TRUE(graph.GetGraphCreated());
    // The largest unsigned value, 2^64 - 1, needs 64 significant bits and a double holds 53, so it
    // reads back as 2^64. In the same way the signed top, 2^63 - 1, reads back as 2^63.
    const struct
    {
        TCVPropertyPages Page;
        const char* Caption;
        const char* Property;
        double Top;
    } cases[] = {
        {cvpVideoCodec, media::kVideoCodecName, "min-force-key-unit-interval", std::ldexp(1.0, 64)}, // unsigned
        {cvpAudioCodec, media::kAudioCodecName, "tolerance", std::ldexp(1.0, 63)},                   // signed
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(graph.ShowPropertyPages(c.Page, cvtFilter, true)) << c.Caption;
        {
            // 1e30 lies far above 2^64, about 1.8e19. Converting such a double to an integer
            // without limiting it first would be undefined behaviour.
            const TPageAnswer answer(mrOk, c.Property, 1e30);
            EXPECT_TRUE(graph.ShowPropertyPages(c.Page, cvtFilter, false)) << c.Caption;
            EXPECT_EQ(answer.Caption, c.Caption);
        }
        // A second dialog is needed to see the result, as the first one recorded its values before
        // the edit. Cancelling keeps this look from changing anything.
        const TPageAnswer answer(mrCancel);
        EXPECT_TRUE(graph.ShowPropertyPages(c.Page, cvtFilter, false)) << c.Caption;
        // Exact comparison is sound here because powers of two have exact double forms.
        EXPECT_EQ(answer.ValueOf(c.Property), c.Top) << c.Caption;
    }
}

TEST(DirectShowPages, TheCardsControlsAreTheTunersAndCrossbarsPages)
{
    auto card = TFakeVideo4Linux::TvCard();
    TFakeTunerBackend backend(card);
    TCVDirectShow graph;
    graph.GetVideoInputs();
    graph.SetVideoInput(0);
    graph.Connect();
    EXPECT_TRUE(graph.ShowPropertyPages(cvpVideoInputSource, cvtFilter, true));
    {
        const TPageAnswer answer(mrOk, "Brightness", 200);
        EXPECT_TRUE(graph.ShowPropertyPages(cvpTuner, cvtFilter, false));
        // Still 128 although this answer sets 200, since the values are noted before the edit.
        EXPECT_EQ(answer.ValueOf("Brightness"), 128);
        EXPECT_EQ(answer.ValueOf("VCR Hack"), 0);
    }
    // Controls[0] is the card's brightness: the confirmed value went through to the device and did
    // not stay in the dialog.
    EXPECT_EQ(card->Controls[0].Value, 200);
    {
        // A value out of range is dropped, not limited as the encoders' properties are: 999 leaves
        // 200 standing, and the call still returns true because the page was shown.
        const TPageAnswer answer(mrOk, "Brightness", 999);
        EXPECT_TRUE(graph.ShowPropertyPages(cvpTuner, cvtFilter, false));
    }
    EXPECT_EQ(card->Controls[0].Value, 200) << "past the control's range";
    EXPECT_TRUE(graph.ShowPropertyPages(cvpVideoInput, cvtOutput, true)) << "the device element's own pad";
}

TEST(DirectShowPages, ADvdGraphsPinsHaveNoPages)
{
    auto disc = std::make_shared<TFakeDvdNavigator>();
    // Both a card and a disc are present and a video input is chosen, yet the disc path decides
    // which graph is built.
    TFakeTunerBackend backend(TFakeVideo4Linux::TvCard(), disc);
    TCVDirectShow graph;
    graph.GetVideoInputs();
    graph.SetVideoInput(0);
    graph.DiscPath = u"/dev/dvd";
    graph.Connect();
    ASSERT_TRUE(graph.GetGraphCreated());
    const TPageAnswer answer;
    // Four pages by three kinds make twelve requests. They ask to show, not just to check, so that
    // a page wrongly found would raise the count of dialogs.
    for (const TCVPropertyPages page : {cvpVideoInput, cvpAudioInput, cvpVideoInputSource, cvpTuner})
        for (const TCVPropertyPagesType kind : {cvtFilter, cvtInput, cvtOutput})
            EXPECT_FALSE(graph.ShowPropertyPages(page, kind, false)) << page << " " << kind;
    EXPECT_EQ(answer.Shown, 0);
}

} // namespace
} // namespace qm::test
