// The file a capture graph records into: a hidden file beside the user's, which takes its place only once the
// capture has ended well.
#pragma once

#include <memory>
#include <string>

typedef struct _GstElement GstElement;

namespace qm {
class TReplacingFile;
}

namespace qm::media {

// Gives a file sink (any element with a "location" it writes to) a hidden file beside Target, made as every
// replacing write makes its own (platform/base/replacing_file.h): a capture killed, failed or stopped before its
// stream ended leaves a file at Target byte for byte as it was. Where no file can be made beside Target (a folder
// that takes none, another user's link in a shared folder), the sink gets no name at all, so that its start fails
// as it fails for a file it cannot open, and Target is never written in place.
class TCaptureFile
{
public:
    // Sink is held, and given its first hidden file at once.
    TCaptureFile(GstElement* Sink, std::string Target);
    // A hidden file still there is removed: its capture never ended well.
    ~TCaptureFile();
    TCaptureFile(const TCaptureFile&) = delete;
    TCaptureFile& operator=(const TCaptureFile&) = delete;

    // Gives the sink a hidden file to record into, when it has none. Only while the sink has no file open (its
    // graph stopped or ready).
    void Prepare();
    // For the sink, once it has closed its file (its graph stopped): the file takes Target's place when Complete
    // (the end of the stream reached the sink, and nothing failed since it opened the file), and is removed
    // otherwise, Reason (when given) telling why. False when the capture was not put in place, with the reason in
    // Failure. The sink has no hidden file afterwards.
    bool Finish(bool Complete, const std::string& Reason = {});
    // Why the last capture was not put in place, or no hidden file could be made; empty when nothing failed.
    const std::string& Failure() const { return FFailure; }

private:
    // The file the sink writes: the hidden file's name, or none.
    void GiveSink(const char* FileName);

    GstElement* FSink = nullptr;
    std::string FTarget;
    std::unique_ptr<TReplacingFile> FFile;
    std::string FFailure;
};

} // namespace qm::media
