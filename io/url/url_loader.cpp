// The URL loader: an address through the internet layer into a stream, and TCorvaneIO's load from it.
#include "io/url/url_loader.h"

#include "codecs/common/codec_guard.h"
#include "io/component/corvane_io.h"
#include "io/url/url_address.h"
#include "platform/base/internet.h"
#include "platform/base/streams.h"
#include "platform/base/strings.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr size_t kTransferBlock = 65536;
// Ten minutes carry the largest picture over a slow line; a server that drips or never ends meets the bound.
constinit std::atomic<int64_t> gURLTimeLimitMs{int64_t{10} * 60 * 1000};
// Without a known length there is no percentage to give, and the body is written in small blocks.
constexpr size_t kUnknownLengthBlock = 1024;

qm::TInternetService ServiceOf(TCVURLType Kind)
{
    switch (Kind) {
    case cvurlHTTPS:
        return qm::TInternetService::Https;
    case cvurlFTP:
        return qm::TInternetService::Ftp;
    default:
        return qm::TInternetService::Http;
    }
}

qm::TInternetRequest MakeRequest(const TCVURLAddress& Address, std::u16string_view ProxyAddress,
                                 std::u16string_view ProxyUser, std::u16string_view ProxyPassword)
{
    qm::TInternetRequest request;
    request.Service = ServiceOf(Address.Kind);
    request.Host = Address.Host;
    request.Port = static_cast<uint16_t>(Address.Port);
    request.Path = Address.Path;
    request.UserAgent = std::string(kURLUserAgent);
    request.BlockSize = kTransferBlock;
    request.MaxBytes = CVURLByteLimit();
    request.TotalTimeMs = CVGetURLTimeLimitMs();
    if (ProxyAddress.empty()) {
        request.User = Address.User;
        request.Password = Address.Password;
    } else {
        request.ProxyAddress = Utf16ToUtf8(ProxyAddress);
        request.ProxyUser = Utf16ToUtf8(ProxyUser);
        request.ProxyPassword = Utf16ToUtf8(ProxyPassword);
    }
    return request;
}

// Writes the body to the stream and reports progress against the announced length.
class TStreamReceiver : public qm::TInternetReceiver
{
public:
    TStreamReceiver(TStream& Stream, bool Ftp, const TCVProgressEvent& OnProgress, TObject* Sender,
                    std::atomic<bool>* Abort, std::string& Extension)
        : FStream(Stream), FFtp(Ftp), FOnProgress(OnProgress), FSender(Sender), FAbort(Abort), FExtension(Extension)
    {
    }

    int64_t GetLength() const { return FLength; }

    void Head(const qm::TInternetHead& Head) override
    {
        // An ftp server's size is not taken for a length: ftp transfers report no progress.
        if (FFtp)
            return;
        FExtension = CVContentTypeToExtension(Head.ContentType);
        FLength = Head.Length;
    }

    bool Body(const uint8_t* Data, size_t Size) override
    {
        const size_t block = FLength > 0 ? kTransferBlock : kUnknownLengthBlock;
        for (size_t done = 0; done < Size;) {
            const auto count = static_cast<int32_t>(std::min(Size - done, block));
            if (FStream.Write(Data + done, count) != count)
                return false;
            done += static_cast<size_t>(count);
            if (FLength > 0 && FOnProgress)
                FOnProgress(FSender, static_cast<int32_t>(static_cast<double>(FStream.GetSize()) *
                                                          (100.0 / static_cast<double>(FLength))));
            if (Cancelled())
                return false;
        }
        return true;
    }

    bool Cancelled() override { return FAbort != nullptr && FAbort->load(); }

private:
    TStream& FStream;
    bool FFtp;
    const TCVProgressEvent& FOnProgress;
    TObject* FSender;
    std::atomic<bool>* FAbort;
    std::string& FExtension;
    int64_t FLength = 0;
};

} // namespace

int64_t CVGetURLTimeLimitMs()
{
    return gURLTimeLimitMs.load(std::memory_order_relaxed);
}

void CVSetURLTimeLimitMs(int64_t Milliseconds)
{
    gURLTimeLimitMs.store(std::max<int64_t>(Milliseconds, 0), std::memory_order_relaxed);
}

int64_t CVURLByteLimit()
{
    // A stored picture holds its rows and a fraction more (row padding, filter bytes, stored deflate blocks); a
    // megabyte covers headers and metadata.
    const int64_t picture = qm::GetPictureLimit();
    return picture + picture / 4 + qm::kSmallPictureBytes;
}

bool CVGetFromURL(std::u16string_view URL, TStream* Stream, std::u16string_view ProxyAddress,
                  std::u16string_view ProxyUser, std::u16string_view ProxyPassword, const TCVProgressEvent& OnProgress,
                  TObject* Sender, std::atomic<bool>* Abort, std::string& Extension)
{
    Extension.clear();
    TCVURLAddress address;
    if (Stream == nullptr || !qm::InternetAvailable() || !CVParseURLAddress(Utf16ToUtf8(URL), address))
        return false;
    if (address.Kind == cvurlFTP)
        Extension = CVURLPathExtension(address.Path);
    TStreamReceiver receiver(*Stream, address.Kind == cvurlFTP, OnProgress, Sender, Abort, Extension);
    if (!qm::InternetGet(MakeRequest(address, ProxyAddress, ProxyUser, ProxyPassword), receiver))
        return false;
    // The layer checks the length the server announced as well; a stream that kept less is short all the same.
    return !receiver.Cancelled() && Stream->GetSize() >= receiver.GetLength();
}

void TCorvaneIO::LoadFromURL(const std::string& URL)
{
    if (StartAsync(TCVIOCall::ForURL(&TCorvaneIO::LoadFromURL, URL)))
        return;
    // The download is this load's reader: a flag left set by an earlier load must not stop it.
    FAborting = false;
    TMemoryStream stream;
    std::string extension;
    const TCVProgressEvent progress = [this](TObject* Sender, int32_t Percent) { DoIntProgress(Sender, Percent); };
    if (!CVGetFromURL(Utf8ToUtf16(URL), &stream, FProxyAddress, FProxyUser, FProxyPassword, progress, this, &FAborting,
                      extension)) {
        FailAndFinish();
        return;
    }
    stream.SetPosition(0);
    // The stream lives only for this call, so no worker may take the load over.
    const qm::TSynchronousScope synchronous(*this);
    LoadFromStream(&stream);
}
