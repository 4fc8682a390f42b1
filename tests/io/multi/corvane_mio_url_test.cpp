// The thumbnail view's loads from addresses, from a server on the loopback address: multi-image content loads from
// memory, other content through a temporary file that is gone afterwards and never leaves the temporary folder.
#include "../url/url_test_server.h"
#include "mio_test_support.h"

#include "core/base/io_globals.h"
#include "core/base/temp_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qm::test {
namespace {

class MIOFromURL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Served.Write("four.tif", ReadFileBytes(MioFixture("four.tif")));
        Served.Write("pic.png", ReadFileBytes(MioFixture("anim_frame0.png")));
        std::filesystem::create_directory(Scratch.File("tmp"));
        FOldTempPath = DefTEMPPATH;
        DefTEMPPATH = Scratch.File("tmp") + "/";
    }
    void TearDown() override { DefTEMPPATH = FOldTempPath; }

    std::vector<std::string> TemporaryFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Scratch.File("tmp")))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TTempFolder Served;
    TTempFolder Scratch;

private:
    std::string FOldTempPath;
};

TEST_F(MIOFromURL, TIFFLoadsFromMemoryAndOtherContentThroughATemporaryFile)
{
    const TURLTestServer server(TestDataDir() + "/url/serve.py", {"http", Served.File("")});
    ASSERT_NE(server.Port(), 0) << "the test server did not start";

    TMioView v;
    const std::string tiff = server.Address("http", "/four.tif?type=image/tiff");
    v.MIO->LoadFromURL(tiff);
    EXPECT_FALSE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
    ASSERT_EQ(v.View->GetImageCount(), 4);
    EXPECT_EQ(v.MIO->GetParams(3)->FileName, tiff);
    EXPECT_EQ(v.MIO->GetParams(3)->FileType, ioTIFF);
    EXPECT_TRUE(TemporaryFiles().empty());

    // An address given as a file name is loaded from the address.
    v.ClearEvents();
    v.MIO->LoadFromFile(server.Address("http", "/pic.png?type=image/png"));
    EXPECT_FALSE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
    ASSERT_EQ(v.View->GetImageCount(), 5);
    ExpectSamePicture(*v.Picture(4), *ReadToolPNG(MioFixture("anim_frame0.png")));
    EXPECT_TRUE(TemporaryFiles().empty()) << "the temporary file is removed";

    v.ClearEvents();
    v.MIO->LoadFromURL(server.Address("http", "/status/404"));
    EXPECT_TRUE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
    EXPECT_EQ(v.View->GetImageCount(), 5);
}

// The server names the extension: one that is not plain letters and digits is not put on the file name.
TEST_F(MIOFromURL, AServersExtensionNeverLeadsOutOfTheTemporaryFolder)
{
    const TURLTestServer server(TestDataDir() + "/url/serve.py", {"http", Served.File("")});
    ASSERT_NE(server.Port(), 0) << "the test server did not start";
    TMioView v;
    // The folder a name with "../../../x" appended would pass through, made beforehand so that such a name
    // could be created: it would land in the scratch folder above the temporary one.
    SeedTempFileNames(87);
    const std::string next = CVGetTempFileName2();
    SeedTempFileNames(87);
    std::filesystem::create_directory(next + "...");
    // Looked for while the load runs: the temporary file is removed when it ends.
    bool escaped = false;
    v.MIO->OnFinishWork = [&](TObject*) { escaped = std::filesystem::exists(Scratch.File("x")); };
    v.MIO->LoadFromURL(server.Address("http", "/pic.png?type=image%2F..%2F..%2F..%2Fx"));
    EXPECT_FALSE(escaped);
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{std::filesystem::path(next + "...").filename().string()});
}

// The bytes name the picture, as they do for the single-picture component: no content type, a long one, one with
// a path in it or a wrong one all load the PNG.
TEST_F(MIOFromURL, APictureLoadsWhateverContentTypeTheServerSends)
{
    const TURLTestServer server(TestDataDir() + "/url/serve.py", {"http", Served.File("")});
    ASSERT_NE(server.Port(), 0) << "the test server did not start";
    const std::string longType = "image/" + std::string(300, 'x');
    for (const std::string& type : {std::string("none"), longType, std::string("image%2F..%2Fpng"),
                                    std::string("text/plain"), std::string("image/jpeg")}) {
        SCOPED_TRACE(type);
        TMioView v;
        v.MIO->LoadFromURL(server.Address("http", "/pic.png?type=" + type));
        EXPECT_FALSE(v.MIO->GetAborting());
        EXPECT_EQ(v.Finishes, 1);
        ASSERT_EQ(v.View->GetImageCount(), 1);
        ExpectSamePicture(*v.Picture(0), *ReadToolPNG(MioFixture("anim_frame0.png")));
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
    }
}

} // namespace
} // namespace qm::test
