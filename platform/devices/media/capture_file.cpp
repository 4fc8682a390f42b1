// The capture graph's file: recorded beside the user's file and put in its place by the replacing write.
#include "platform/devices/media/capture_file.h"

#include "platform/base/exceptions.h"
#include "platform/base/replacing_file.h"

#include <gst/gst.h>

#include <utility>

namespace qm::media {

TCaptureFile::TCaptureFile(GstElement* Sink, std::string Target)
    : FSink(GST_ELEMENT(gst_object_ref(Sink))), FTarget(std::move(Target))
{
    Prepare();
}

TCaptureFile::~TCaptureFile()
{
    FFile.reset();
    gst_object_unref(FSink);
}

void TCaptureFile::Prepare()
{
    if (FFile)
        return;
    try {
        FFile = std::make_unique<TReplacingFile>(FTarget);
    } catch (const Exception& error) {
        FFailure = error.Message();
    }
    GiveSink(FFile ? FFile->Name().c_str() : nullptr);
}

void TCaptureFile::GiveSink(const char* FileName)
{
    // No name rather than the target's: a sink that cannot start is a capture that fails, where one that wrote the
    // target in place would cut the user's file.
    g_object_set(FSink, "location", FileName, nullptr);
}

bool TCaptureFile::Finish(bool Complete, const std::string& Reason)
{
    if (!FFile)
        return false;
    const auto file = std::move(FFile);
    // Until Prepare gives it another, the sink has nothing to write to.
    GiveSink(nullptr);
    if (!Complete) {
        const std::string why = Reason.empty() ? "the capture stopped before its stream ended" : Reason;
        FFailure = "Cannot write \"" + FTarget + "\": " + why;
        return false;
    }
    if (!file->Commit()) {
        FFailure = file->Failure();
        return false;
    }
    FFailure.clear();
    return true;
}

} // namespace qm::media
