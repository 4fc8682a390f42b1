// Every rewrite of a TIFF file's pages keeps the EXIF and GPS directories of the pages it keeps: after it,
// exiftool and tiffinfo read the file without a warning and exiftool finds the camera fields. A page pointing at
// bytes no rewrite follows is refused, the file left as it was. Pages that share one Exif directory each keep it.
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff_handler.h"
#include "io/component/corvane_io.h"
#include "io/files/page_files.h"
#include "io/page_test_support.h"
#include "platform/base/component.h"
#include "support/tiff_metadata_tools.h"
#include "vector/view/corvane_vect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qm::test {
namespace {

class ExifRewrites : public testing::Test
{
protected:
    void SetUp() override { IO->SetAttachedCVBitmap(Picture.get()); }

    std::unique_ptr<TCVBitmap> Picture = BandedPicture(9, 7);
    TComponentPtr<TCorvaneIO> IO = MakeComponent<TCorvaneIO>(nullptr);
};

TEST_F(ExifRewrites, EveryRewriteKeepsTheCameraFieldsWhereTheToolsFindThem)
{
    struct TRewrite
    {
        const char* Name;
        // Rewrites the copy of exif-pages.tif at the path; returns the file whose first page had the fields.
        std::function<std::string(const std::string&, const TPagesFolder&)> Run;
    };
    const TRewrite rewrites[] = {
        {"tag editor",
         [](const std::string& Path, const TPagesFolder&) {
             TCVTIFFHandler tiff;
             EXPECT_TRUE(tiff.ReadFile(Path));
             tiff.SetValue(0, 305, ttAscii, std::string("quill"));
             EXPECT_TRUE(tiff.WriteFile(Path));
             return Path;
         }},
        {"page deleted after it",
         [](const std::string& Path, const TPagesFolder&) {
             EXPECT_EQ(DeleteTIFFIm(Path, 1), 1);
             return Path;
         }},
        {"page replaced after it",
         [this](const std::string& Path, const TPagesFolder&) {
             IO->Params().SetImageIndex(1);
             EXPECT_EQ(IO->ReplaceFileTIFF(Path), 2);
             return Path;
         }},
        {"page inserted before it",
         [this](const std::string& Path, const TPagesFolder&) {
             IO->Params().SetImageIndex(0);
             EXPECT_EQ(IO->InsertToFileTIFF(Path), 3);
             return Path;
         }},
        {"the file merged with itself",
         [](const std::string& Path, const TPagesFolder& Folder) {
             const std::string merged = Folder.File("merged.tif");
             InsertTIFFImageFile(Path, Path, merged, 1);
             return merged;
         }},
        {"page extracted",
         [](const std::string& Path, const TPagesFolder& Folder) {
             const std::string page = Folder.File("page.tif");
             ExtractTIFFImageFile(Path, page, 0);
             return page;
         }},
    };
    for (const TRewrite& rewrite : rewrites) {
        SCOPED_TRACE(rewrite.Name);
        TPagesFolder folder;
        const std::string path = folder.Copy("exif-pages.tif");
        const std::string result = rewrite.Run(path, folder);
        EXPECT_EQ(TiffToolWarnings(result), "");
        EXPECT_EQ(ExifCameraFields(result), kExifPagesCameraFields);
    }
}

// Two pages whose Exif entries name one directory: the tag editor and the objects stored in a page through it
// write each page with its camera fields, which exiftool finds on both.
TEST_F(ExifRewrites, PagesSharingOneExifDirectoryBothKeepIt)
{
    struct TRewrite
    {
        const char* Name;
        std::function<bool(const std::string&)> Run;
        bool PrivateTag; // the tools warn of the objects' tag, which only this program reads
    };
    const TRewrite rewrites[] = {
        {"tag editor",
         [](const std::string& Path) {
             TCVTIFFHandler tiff;
             if (!tiff.ReadFile(Path))
                 return false;
             tiff.SetValue(1, 305, ttAscii, std::string("quill"));
             return tiff.WriteFile(Path);
         },
         false},
        {"objects in a page",
         [](const std::string& Path) {
             auto vect = MakeComponent<TCorvaneVect>(nullptr);
             vect->GetCVBitmap()->Allocate(8, 6, cv24RGB);
             vect->AddNewObject(cvkBOX, TRect{1, 1, 5, 4}, 0x0000FF);
             return vect->SaveObjectsToTIFF(Path, 0);
         },
         true},
    };
    const auto dates = [](const std::string& Path) {
        return ToolText("exiftool -a -s3 -DateTimeOriginal " + Quoted(Path), "Debian package libimage-exiftool-perl");
    };
    for (const TRewrite& rewrite : rewrites) {
        SCOPED_TRACE(rewrite.Name);
        TPagesFolder folder;
        const std::string path = folder.Copy("shared-exif-pages.tif");
        ASSERT_EQ(dates(path), "2024:05:06 07:08:09\n2024:05:06 07:08:09\n") << "each page names the directory";
        EXPECT_TRUE(rewrite.Run(path));
        if (!rewrite.PrivateTag) {
            EXPECT_EQ(TiffToolWarnings(path), "");
        }
        EXPECT_EQ(dates(path), "2024:05:06 07:08:09\n2024:05:06 07:08:09\n");
    }
}

} // namespace
} // namespace qm::test
