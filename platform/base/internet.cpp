// The internet layer over libcurl.
#include "platform/base/internet.h"

#include "platform/base/types.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

namespace qm {

namespace {

// The layer's process-wide state: written by start-up, shut-down and the test seams, read by every download.
constinit std::mutex gLock;
constinit bool gStarted = false;
// The innermost live seam, or nil; a seam with an empty transport makes the layer missing.
constinit const TInternetSeam* gSeam = nullptr;
QM_CONSTINIT_STRING std::string gTrustFile;

// How long a connection may take to open; how long the whole transfer may run is the request's.
constexpr long kConnectTimeoutMs = 30000;
// A transfer that stalls (under a byte a second for a minute) ends as a failure, so that a server that stops
// sending without closing cannot hold a load open for ever.
constexpr long kStallBytesPerSecond = 1;
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 10;
// What libcurl takes from the socket at once: fewer, larger reads keep up with a fast server; the receiver still
// gets the body in blocks of the request's size.
constexpr long kReceiveBuffer = 512L * 1024;

struct TCurlDeleter
{
    void operator()(CURL* Handle) const { curl_easy_cleanup(Handle); }
    void operator()(CURLU* Handle) const { curl_url_cleanup(Handle); }
};
using TCurlHandle = std::unique_ptr<CURL, TCurlDeleter>;
using TCurlURL = std::unique_ptr<CURLU, TCurlDeleter>;

const char* SchemeOf(TInternetService Service)
{
    switch (Service) {
    case TInternetService::Http:
        return "http";
    case TInternetService::Https:
        return "https";
    case TInternetService::Ftp:
        return "ftp";
    }
    return "http";
}

// Spaces, control characters and bytes above 127 are escaped, so that no request line or header can be cut or
// extended by what an address holds; escapes already written stay as they are.
std::string EscapeUnsafe(std::string_view Text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Text.size());
    for (const char c : Text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The address as libcurl takes it, built part by part so that a host is only ever a host: a host curl refuses
// (a "@", a "/", a space) fails the request instead of being read as something else.
TCurlURL MakeURL(const TInternetRequest& Request)
{
    TCurlURL url(curl_url());
    if (!url)
        return nullptr;
    const bool ftp = Request.Service == TInternetService::Ftp;
    std::string path = ftp ? "/" + Request.Path : Request.Path;
    std::string query;
    const size_t question = ftp ? std::string::npos : path.find('?');
    if (question != std::string::npos) {
        query = path.substr(question + 1);
        path.resize(question);
    }
    bool ok = curl_url_set(url.get(), CURLUPART_SCHEME, SchemeOf(Request.Service), 0) == CURLUE_OK &&
              curl_url_set(url.get(), CURLUPART_HOST, Request.Host.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url.get(), CURLUPART_PATH, EscapeUnsafe(path).c_str(), 0) == CURLUE_OK;
    if (ok && Request.Port != 0)
        ok = curl_url_set(url.get(), CURLUPART_PORT, std::to_string(Request.Port).c_str(), 0) == CURLUE_OK;
    if (ok && question != std::string::npos)
        ok = curl_url_set(url.get(), CURLUPART_QUERY, EscapeUnsafe(query).c_str(), 0) == CURLUE_OK;
    return ok ? std::move(url) : nullptr;
}

// One transfer's link between libcurl's callbacks and the receiver.
struct TTransfer
{
    CURL* Handle;
    TInternetReceiver& Receiver;
    size_t BlockSize;
    bool HeadSent = false;

    void SendHead()
    {
        if (HeadSent)
            return;
        HeadSent = true;
        TInternetHead head;
        char* type = nullptr;
        if (curl_easy_getinfo(Handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
            head.ContentType = type;
        curl_off_t length = -1;
        if (curl_easy_getinfo(Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            head.Length = length;
        Receiver.Head(head);
    }
};

size_t OnWrite(char* Data, size_t Size, size_t Count, void* User)
{
    auto& transfer = *static_cast<TTransfer*>(User);
    const size_t total = Size * Count;
    // No C++ exception may cross libcurl's C frames: a receiver that raises stops the transfer.
    try {
        transfer.SendHead();
        for (size_t done = 0; done < total;) {
            const size_t block = std::min(total - done, transfer.BlockSize);
            if (transfer.Receiver.Cancelled() ||
                !transfer.Receiver.Body(reinterpret_cast<const uint8_t*>(Data) + done, block))
                return 0;
            done += block;
        }
    } catch (...) {
        return 0;
    }
    return total;
}

int OnTransferInfo(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    try {
        return static_cast<TTransfer*>(User)->Receiver.Cancelled() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

bool SetOptions(CURL* Handle, CURLU* URL, const TInternetRequest& Request, TTransfer& Transfer,
                const std::string& TrustFile)
{
    const bool ftp = Request.Service == TInternetService::Ftp;
    bool ok = curl_easy_setopt(Handle, CURLOPT_CURLU, URL) == CURLE_OK;
    // libcurl checks a redirect's target against this list as well, so http and https allow each other.
    ok = ok && curl_easy_setopt(Handle, CURLOPT_PROTOCOLS_STR, ftp ? "ftp" : "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(Handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(Handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(Handle, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond) == CURLE_OK;
    ok = ok && curl_easy_setopt(Handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds) == CURLE_OK;
    // libcurl ends the transfer at the time itself as well, however it is waiting then.
    if (ok && Request.TotalTimeMs > 0)
        ok = curl_easy_setopt(Handle, CURLOPT_TIMEOUT_MS, static_cast<long>(Request.TotalTimeMs)) == CURLE_OK;
    // A body announced longer than the bound fails before any of it is taken.
    if (ok && Request.MaxBytes > 0)
        ok = curl_easy_setopt(Handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Request.MaxBytes)) == CURLE_OK;
    ok = ok && curl_easy_setopt(Handle, CURLOPT_BUFFERSIZE, kReceiveBuffer) == CURLE_OK;
    ok = ok && curl_easy_setopt(Handle, CURLOPT_WRITEFUNCTION, &OnWrite) == CURLE_OK;
    ok = ok && curl_easy_setopt(Handle, CURLOPT_WRITEDATA, &Transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(Handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(Handle, CURLOPT_XFERINFOFUNCTION, &OnTransferInfo) == CURLE_OK;
    ok = ok && curl_easy_setopt(Handle, CURLOPT_XFERINFODATA, &Transfer) == CURLE_OK;
    // An error page is not the resource: a status of 400 or more fails before any of its body is delivered.
    ok = ok && curl_easy_setopt(Handle, CURLOPT_FAILONERROR, 1L) == CURLE_OK;
    // https checks the chain, the name and the dates (libcurl's defaults, stated so that they stay).
    ok = ok && curl_easy_setopt(Handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(Handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (ok && !TrustFile.empty())
        ok = curl_easy_setopt(Handle, CURLOPT_CAINFO, TrustFile.c_str()) == CURLE_OK;
    if (ok && !ftp) {
        ok = curl_easy_setopt(Handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK &&
             curl_easy_setopt(Handle, CURLOPT_USERAGENT, Request.UserAgent.c_str()) == CURLE_OK &&
             curl_easy_setopt(Handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
             curl_easy_setopt(Handle, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
             curl_easy_setopt(Handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    }
    if (ok && (!Request.User.empty() || !Request.Password.empty())) {
        ok = curl_easy_setopt(Handle, CURLOPT_USERNAME, Request.User.c_str()) == CURLE_OK &&
             curl_easy_setopt(Handle, CURLOPT_PASSWORD, Request.Password.c_str()) == CURLE_OK;
    }
    // An empty proxy turns off the one libcurl would take from the environment.
    ok = ok && curl_easy_setopt(Handle, CURLOPT_PROXY, Request.ProxyAddress.c_str()) == CURLE_OK;
    if (ok && (!Request.ProxyUser.empty() || !Request.ProxyPassword.empty())) {
        ok = curl_easy_setopt(Handle, CURLOPT_PROXYUSERNAME, Request.ProxyUser.c_str()) == CURLE_OK &&
             curl_easy_setopt(Handle, CURLOPT_PROXYPASSWORD, Request.ProxyPassword.c_str()) == CURLE_OK;
    }
    return ok;
}

// The request's bounds kept around any transport, libcurl's or a seam's: a body past MaxBytes and a transfer past
// TotalTimeMs stop it. The time is asked between blocks and while the transfer waits (libcurl asks Cancelled at
// least once a second), so a server that sends nothing or drips is stopped as well.
class TBoundedReceiver : public TInternetReceiver
{
public:
    TBoundedReceiver(const TInternetRequest& Request, TInternetReceiver& Receiver)
        : FReceiver(Receiver), FMaxBytes(Request.MaxBytes), FTotalTime(Request.TotalTimeMs),
          FStart(std::chrono::steady_clock::now())
    {
    }

    void Head(const TInternetHead& Head) override { FReceiver.Head(Head); }

    bool Body(const uint8_t* Data, size_t Size) override
    {
        FBytes += static_cast<int64_t>(Size);
        if (FMaxBytes > 0 && FBytes > FMaxBytes)
            return false;
        return !OutOfTime() && FReceiver.Body(Data, Size);
    }

    bool Cancelled() override { return OutOfTime() || FReceiver.Cancelled(); }

private:
    bool OutOfTime() const
    {
        return FTotalTime > 0 && std::chrono::steady_clock::now() - FStart >= std::chrono::milliseconds(FTotalTime);
    }

    TInternetReceiver& FReceiver;
    int64_t FMaxBytes;
    int64_t FTotalTime;
    int64_t FBytes = 0;
    std::chrono::steady_clock::time_point FStart;
};

bool CurlGet(const TInternetRequest& Request, TInternetReceiver& Receiver, const std::string& TrustFile)
{
    if (Request.BlockSize == 0)
        return false;
    TCurlURL url = MakeURL(Request);
    TCurlHandle handle(curl_easy_init());
    if (!url || !handle)
        return false;
    TTransfer transfer{handle.get(), Receiver, Request.BlockSize};
    if (!SetOptions(handle.get(), url.get(), Request, transfer, TrustFile))
        return false;
    // libcurl reports a body cut short of its announced length (CURLE_PARTIAL_FILE) as well.
    if (curl_easy_perform(handle.get()) != CURLE_OK)
        return false;
    try {
        transfer.SendHead();
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace

void InternetStartup()
{
    const std::lock_guard lock(gLock);
    if (!gStarted)
        gStarted = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

void InternetShutdown()
{
    const std::lock_guard lock(gLock);
    if (gStarted)
        curl_global_cleanup();
    gStarted = false;
}

bool InternetAvailable()
{
    const std::lock_guard lock(gLock);
    return gStarted && (gSeam == nullptr || static_cast<bool>(gSeam->GetTransport()));
}

bool InternetGet(const TInternetRequest& Request, TInternetReceiver& Receiver)
{
    TInternetTransport seam;
    std::string trustFile;
    {
        const std::lock_guard lock(gLock);
        if (!gStarted || (gSeam != nullptr && !gSeam->GetTransport()))
            return false;
        if (gSeam != nullptr)
            seam = gSeam->GetTransport();
        trustFile = gTrustFile;
    }
    TBoundedReceiver bounded(Request, Receiver);
    return seam ? seam(Request, bounded) : CurlGet(Request, bounded, trustFile);
}

TInternetSeam::TInternetSeam(TInternetTransport Transport) : FTransport(std::move(Transport))
{
    const std::lock_guard lock(gLock);
    FPrevious = std::exchange(gSeam, this);
}

TInternetSeam::~TInternetSeam()
{
    const std::lock_guard lock(gLock);
    gSeam = FPrevious;
}

TInternetTrust::TInternetTrust(std::string CertificateFile)
{
    const std::lock_guard lock(gLock);
    FPrevious = std::exchange(gTrustFile, std::move(CertificateFile));
}

TInternetTrust::~TInternetTrust()
{
    const std::lock_guard lock(gLock);
    gTrustFile = std::move(FPrevious);
}

} // namespace qm
