// The URL loader: addresses split as the connection takes them (through the internet layer's seam), downloads
// from a server on 127.0.0.1 over http, https and ftp, the failures that must not pass for a picture, and
// TCorvaneIO's load from an address.
#include "../io_test_support.h"
#include "url_test_server.h"

#include "codecs/common/codec_guard.h"
#include "io/multi/corvane_mio.h"
#include "io/url/url_address.h"
#include "io/url/url_loader.h"
#include "platform/base/exceptions.h"
#include "platform/base/internet.h"
#include "platform/base/strings.h"
#include "support/test_paths.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// What a download through CVGetFromURL gave.
struct TDownload
{
    bool Ok = false;
    std::vector<uint8_t> Bytes;
    std::string Extension;
    std::vector<int32_t> Progress;
};

TDownload Download(const std::string& URL, const std::u16string& Proxy = u"", const std::u16string& ProxyUser = u"",
                   const std::u16string& ProxyPassword = u"", std::atomic<bool>* Abort = nullptr,
                   const std::function<void()>& OnProgress = nullptr)
{
    TDownload result;
    TMemoryStream stream;
    const TCVProgressEvent progress = [&](TObject*, int32_t Percent) {
        result.Progress.push_back(Percent);
        if (OnProgress)
            OnProgress();
    };
    result.Ok = CVGetFromURL(Utf8ToUtf16(URL), &stream, Proxy, ProxyUser, ProxyPassword, progress, nullptr, Abort,
                             result.Extension);
    const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
    result.Bytes.assign(bytes, bytes + stream.GetSize());
    return result;
}

std::string Text(const std::vector<uint8_t>& Bytes)
{
    return std::string(Bytes.begin(), Bytes.end());
}

// A transport that records the requests and answers with a head and a body in the blocks given.
struct TRecordingTransport
{
    std::vector<TInternetRequest> Requests;
    TInternetHead Head;
    std::vector<size_t> Blocks;

    TInternetTransport Transport()
    {
        return [this](const TInternetRequest& Request, TInternetReceiver& Receiver) {
            Requests.push_back(Request);
            Receiver.Head(Head);
            for (const size_t block : Blocks) {
                const std::vector<uint8_t> bytes(block, 0x5A);
                if (!Receiver.Body(bytes.data(), bytes.size()))
                    return false;
            }
            return true;
        };
    }
};

struct TParseCase
{
    const char* Name;
    const char* URL;
    const char16_t* Proxy;
    std::optional<TInternetRequest> Expected; // none: false without a connection
    const char* Extension;
};

TInternetRequest Expect(TInternetService Service, const char* Host, uint16_t Port, const char* User,
                        const char* Password, const char* Path)
{
    TInternetRequest request;
    request.Service = Service;
    request.Host = Host;
    request.Port = Port;
    request.User = User;
    request.Password = Password;
    request.Path = Path;
    return request;
}

TEST(URLLoader, AddressesReachTheConnectionAsTheirPartsSay)
{
    using enum TInternetService;
    const TParseCase cases[] = {
        {"ftp: the path without its slash, port 21, the extension in lower case", "ftp://127.0.0.1/pics/Photo.JPG", u"",
         Expect(Ftp, "127.0.0.1", 21, "", "", "pics/Photo.JPG"), "jpg"},
        {"a login and a port", "http://user:secret@127.0.0.1:8080/a.bmp", u"",
         Expect(Http, "127.0.0.1", 8080, "user", "secret", "/a.bmp"), ""},
        {"a port that is no number", "http://127.0.0.1:x8/a?b=1", u"", Expect(Http, "127.0.0.1", 80, "", "", "/a?b=1"),
         ""},
        {"a port past 16 bits", "http://127.0.0.1:65536/", u"", Expect(Http, "127.0.0.1", 80, "", "", "/"), ""},
        {"https in capitals", "HTTPS://127.0.0.1/p", u"", Expect(Https, "127.0.0.1", 443, "", "", "/p"), ""},
        {"a colon after the at sign belongs to the user", "http://me@127.0.0.1:81/", u"",
         Expect(Http, "127.0.0.1", 81, "me@127.0.0.1", "", "/"), ""},
        {"a long extension is cut", "ftp://127.0.0.1/a.ABCDEFGHIJKL", u"",
         Expect(Ftp, "127.0.0.1", 21, "", "", "a.ABCDEFGHIJKL"), "abcdefghij"},
        {"nothing after the host", "http://127.0.0.1", u"", std::nullopt, ""},
        {"a login without a colon", "http://me@127.0.0.1/a", u"", std::nullopt, ""},
        {"another scheme", "file://127.0.0.1/a", u"", std::nullopt, ""},
    };
    for (const TParseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingTransport recorder;
        const TInternetSeam seam(recorder.Transport());
        const TDownload got = Download(c.URL, c.Proxy);
        EXPECT_EQ(got.Ok, c.Expected.has_value());
        EXPECT_EQ(got.Extension, c.Extension);
        ASSERT_EQ(recorder.Requests.size(), c.Expected ? 1U : 0U);
        if (!c.Expected)
            continue;
        const TInternetRequest& r = recorder.Requests[0];
        EXPECT_EQ(r.Service, c.Expected->Service);
        EXPECT_EQ(r.Host, c.Expected->Host);
        EXPECT_EQ(r.Port, c.Expected->Port);
        EXPECT_EQ(r.User, c.Expected->User);
        EXPECT_EQ(r.Password, c.Expected->Password);
        EXPECT_EQ(r.Path, c.Expected->Path);
        EXPECT_EQ(r.UserAgent, "Mozilla/4.*");
        EXPECT_TRUE(r.ProxyAddress.empty());
    }
}

TEST(URLLoader, AProxyCarriesItsOwnLoginInsteadOfTheAddresses)
{
    TRecordingTransport recorder;
    const TInternetSeam seam(recorder.Transport());
    ASSERT_TRUE(Download("http://user:secret@127.0.0.1:8080/a.bmp", u"127.0.0.1:3128", u"proxyuser", u"proxypw").Ok);
    ASSERT_EQ(recorder.Requests.size(), 1U);
    const TInternetRequest& r = recorder.Requests[0];
    EXPECT_EQ(r.Port, 8080);
    EXPECT_EQ(r.User, "");
    EXPECT_EQ(r.Password, "");
    EXPECT_EQ(r.ProxyAddress, "127.0.0.1:3128");
    EXPECT_EQ(r.ProxyUser, "proxyuser");
    EXPECT_EQ(r.ProxyPassword, "proxypw");
}

TEST(URLLoader, AMissingLayerFailsEveryAddress)
{
    const TInternetSeam missing(nullptr);
    EXPECT_FALSE(InternetAvailable());
    EXPECT_FALSE(Download("http://127.0.0.1/a.png").Ok);
}

TEST(URLLoader, TheContentTypeNamesTheExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"image/jpeg", "jpeg"}, {"image/svg+xml", "svg+xml"}, {"a/b/c", "b/c"}, {"text", ""}, {"", ""}};
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(CVContentTypeToExtension(type), extension) << type;
}

TEST(URLLoader, ProgressFollowsTheAnnouncedLengthAndIsSilentWithoutOne)
{
    TRecordingTransport recorder;
    const TInternetSeam seam(recorder.Transport());
    recorder.Head = {"image/png", 200000};
    recorder.Blocks = {65536, 65536, 65536, 3392};
    TDownload got = Download("http://127.0.0.1/a");
    EXPECT_TRUE(got.Ok);
    EXPECT_EQ(got.Extension, "png");
    EXPECT_EQ(got.Progress, (std::vector<int32_t>{32, 65, 98, 100}));

    recorder.Head = {"", 0};
    recorder.Blocks = {5000};
    got = Download("http://127.0.0.1/a");
    EXPECT_TRUE(got.Ok);
    EXPECT_EQ(got.Bytes.size(), 5000U);
    EXPECT_TRUE(got.Progress.empty());

    // A transport that delivers less than the announced length has not delivered the resource.
    recorder.Head = {"", 200000};
    recorder.Blocks = {65536};
    EXPECT_FALSE(Download("http://127.0.0.1/a").Ok);
}

// The server's folder: a picture and a body of 300,000 bytes (several transfer blocks).
class URLServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Picture = ReadFileBytes(TestDataDir() + "/png/rgb8.png");
        Folder.Write("pic.png", Picture);
        Folder.Write("PIC.BMP", ReadFileBytes(TestDataDir() + "/bmp/im-24bit-topdown.bmp"));
        Big.resize(300000);
        for (size_t i = 0; i < Big.size(); ++i)
            Big[i] = static_cast<uint8_t>(i * 7 + i / 251);
        Folder.Write("big.bin", Big);
    }

    std::string Root() const { return Folder.File(""); }
    static std::string Script() { return TestDataDir() + "/url/serve.py"; }
    static std::string Certificate() { return TestDataDir() + "/url/cert.pem"; }

    TTempFolder Folder;
    std::vector<uint8_t> Picture;
    std::vector<uint8_t> Big;
};

TEST_F(URLServer, HttpDeliversTheBodyTheTypeAndTheProgress)
{
    const TURLTestServer server(Script(), {"http", Root()});
    ASSERT_NE(server.Port(), 0) << "the test server did not start";

    TDownload got = Download(server.Address("http", "/pic.png?type=image/png"));
    EXPECT_TRUE(got.Ok);
    EXPECT_EQ(got.Bytes, Picture);
    EXPECT_EQ(got.Extension, "png");
    ASSERT_FALSE(got.Progress.empty());
    EXPECT_EQ(got.Progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(got.Progress.begin(), got.Progress.end()));

    got = Download(server.Address("http", "/nolength/big.bin"));
    EXPECT_TRUE(got.Ok);
    EXPECT_EQ(got.Bytes, Big);
    EXPECT_TRUE(got.Progress.empty()) << "no length, no percentage";

    EXPECT_EQ(Text(Download(server.Address("http", "/echo/agent")).Bytes), "Mozilla/4.*");
    // "user:secret" in Base64.
    EXPECT_EQ(Text(Download("http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/echo/auth").Bytes),
              "Basic dXNlcjpzZWNyZXQ=");
}

TEST_F(URLServer, ThroughAProxyTheProxysLoginIsSent)
{
    // The server plays the proxy: the request names the whole address, and the proxy's login comes with it.
    const TURLTestServer proxy(Script(), {"http", Root()});
    ASSERT_NE(proxy.Port(), 0);
    const std::u16string address = Utf8ToUtf16("127.0.0.1:" + std::to_string(proxy.Port()));
    const TDownload got = Download("http://user:secret@127.0.0.1:8080/a.bmp", address, u"pu", u"pp");
    EXPECT_TRUE(got.Ok);
    // "pu:pp" in Base64; the address's own login stays at home.
    EXPECT_EQ(Text(got.Bytes), "proxy http://127.0.0.1:8080/a.bmp Basic cHU6cHA= -");
}

TEST_F(URLServer, ErrorPagesShortBodiesAndCancelledTransfersFail)
{
    const TURLTestServer server(Script(), {"http", Root()});
    ASSERT_NE(server.Port(), 0);
    EXPECT_FALSE(Download(server.Address("http", "/status/404")).Ok);
    EXPECT_FALSE(Download(server.Address("http", "/status/500")).Ok);
    EXPECT_FALSE(Download(server.Address("http", "/missing.png")).Ok);
    EXPECT_FALSE(Download(server.Address("http", "/short/big.bin")).Ok);

    std::atomic<bool> abort{false};
    const TDownload cancelled =
        Download(server.Address("http", "/big.bin"), u"", u"", u"", &abort, [&abort] { abort = true; });
    EXPECT_FALSE(cancelled.Ok);
    EXPECT_EQ(cancelled.Progress.size(), 1U) << "the transfer stops at the first block after the cancel";
    EXPECT_LT(cancelled.Bytes.size(), Big.size());
}

// A memory stream that runs out of memory once it holds Limit bytes, as a full machine would.
class TOutOfMemoryStream : public TMemoryStream
{
public:
    explicit TOutOfMemoryStream(int64_t Limit) : FLimit(Limit) {}
    int32_t Write(const void* Buffer, int32_t Count) override
    {
        if (GetSize() + Count > FLimit)
            throw EOutOfMemory("Out of memory while expanding memory stream");
        return TMemoryStream::Write(Buffer, Count);
    }

private:
    int64_t FLimit;
};

TEST_F(URLServer, MemoryRunningOutFailsTheDownload)
{
    const TURLTestServer server(Script(), {"http", Root()});
    ASSERT_NE(server.Port(), 0);
    for (const char* path : {"/big.bin", "/nolength/big.bin"}) {
        SCOPED_TRACE(path);
        TOutOfMemoryStream stream(100000);
        std::string extension;
        EXPECT_FALSE(CVGetFromURL(Utf8ToUtf16(server.Address("http", path)), &stream, u"", u"", u"", nullptr, nullptr,
                                  nullptr, extension));
        EXPECT_LE(stream.GetSize(), 100000);
    }
}

TEST_F(URLServer, HttpsRefusesAnUntrustedCertificateAndTakesATrustedOne)
{
    const TURLTestServer server(Script(), {"https", Root(), Certificate(), TestDataDir() + "/url/key.pem"});
    ASSERT_NE(server.Port(), 0);
    const std::string address = server.Address("https", "/pic.png");
    EXPECT_FALSE(Download(address).Ok) << "a self-signed certificate nobody trusts";
    const TInternetTrust trust(Certificate());
    const TDownload got = Download(address);
    EXPECT_TRUE(got.Ok);
    EXPECT_EQ(got.Bytes, Picture);
}

TEST_F(URLServer, RedirectsCrossBetweenHttpAndHttps)
{
    const TURLTestServer http(Script(), {"http", Root()});
    const TURLTestServer https(Script(), {"https", Root(), Certificate(), TestDataDir() + "/url/key.pem"});
    ASSERT_NE(http.Port(), 0);
    ASSERT_NE(https.Port(), 0);
    const std::string toHttps = http.Address("http", "/redirect?to=" + https.Address("https", "/pic.png"));
    EXPECT_FALSE(Download(toHttps).Ok) << "the target's certificate is checked as well";
    const TInternetTrust trust(Certificate());
    for (const std::string& address :
         {toHttps, https.Address("https", "/redirect?to=" + http.Address("http", "/pic.png"))}) {
        SCOPED_TRACE(address);
        const TDownload got = Download(address);
        EXPECT_TRUE(got.Ok);
        EXPECT_EQ(got.Bytes, Picture);
    }
}

TEST_F(URLServer, FtpReadsAnonymouslyAndWithALogin)
{
    const TURLTestServer server(Script(), {"ftp", Root()});
    ASSERT_NE(server.Port(), 0);
    const std::string port = std::to_string(server.Port());
    TDownload got = Download("ftp://127.0.0.1:" + port + "/pic.png");
    EXPECT_TRUE(got.Ok);
    EXPECT_EQ(got.Bytes, Picture);
    EXPECT_TRUE(got.Progress.empty()) << "ftp announces no length";

    got = Download("ftp://user:pw@127.0.0.1:" + port + "/PIC.BMP");
    EXPECT_TRUE(got.Ok);
    EXPECT_EQ(got.Extension, "bmp");
    EXPECT_EQ(got.Bytes, ReadFileBytes(TestDataDir() + "/bmp/im-24bit-topdown.bmp"));

    EXPECT_FALSE(Download("ftp://user:wrong@127.0.0.1:" + port + "/pic.png").Ok);
    EXPECT_FALSE(Download("ftp://127.0.0.1:" + port + "/missing.png").Ok);
}

TEST_F(URLServer, LoadFromURLLoadsByContentAndFinishesOnceEitherWay)
{
    const TURLTestServer server(Script(), {"http", Root()});
    ASSERT_NE(server.Port(), 0);
    struct TCase
    {
        const char* Path;
        bool Fails;
    };
    for (const TCase& c : {TCase{"/pic.png", false}, TCase{"/status/404", true}, TCase{"/short/big.bin", true},
                           TCase{"/big.bin", true}}) {
        SCOPED_TRACE(c.Path);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        ASSERT_TRUE(io->GetCVBitmap()->Allocate(2, 2, cv24RGB));
        TEventLog events(*io);
        // A flag left over from an earlier failure does not stop the download.
        io->SetAborting(true);
        io->LoadFromFile(server.Address("http", c.Path));
        EXPECT_EQ(io->GetAborting(), c.Fails);
        EXPECT_EQ(events.FinishCount(), 1);
        if (!c.Fails) {
            EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 19);
            EXPECT_EQ(io->Params().FileType, ioPNG);
        }
    }
}

TEST_F(URLServer, ACancelDuringTheDownloadFailsTheLoad)
{
    const TURLTestServer server(Script(), {"http", Root()});
    ASSERT_NE(server.Port(), 0);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    ASSERT_TRUE(io->GetCVBitmap()->Allocate(2, 2, cv24RGB));
    int finishes = 0;
    io->OnProgress = [&io](TObject*, int32_t) { io->SetAborting(true); };
    io->OnFinishWork = [&finishes](TObject*) { ++finishes; };
    io->LoadFromURL(server.Address("http", "/big.bin"));
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 2);
}

TEST_F(URLServer, AnAsynchronousLoadOnAViewFinishesOnce)
{
    const TURLTestServer server(Script(), {"http", Root()});
    ASSERT_NE(server.Port(), 0);
    auto view = MakeComponent<TIOViewDouble>(nullptr);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    int finishes = 0;
    view->OnFinishWork = [&](TObject*) { ++finishes; };
    io->OnFinishWork = [](TObject*) {};
    io->SetAttachedCorvane(view.get());
    io->SetAsyncMode(true);
    io->LoadFromURL(server.Address("http", "/pic.png"));
    io->WaitThreads(false);
    view->DeliverPosted();
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(view->Picture->GetWidth(), 19);
    EXPECT_EQ(io->Params().FileType, ioPNG);
}

// A server that never ends its body fills no more than the byte bound, and one that drips (2 bytes every 0.9 s,
// which passes the stall rule) holds no load past the time bound: each fails soon, through every way a picture is
// loaded from an address.
TEST_F(URLServer, EndlessAndDrippingServersFailWithinTheirBounds)
{
    const TURLTestServer server(Script(), {"http", Root()});
    ASSERT_NE(server.Port(), 0);
    struct TBounds
    {
        int64_t SavedPicture = GetPictureLimit();
        int64_t SavedTime = CVGetURLTimeLimitMs();
        ~TBounds()
        {
            SetPictureLimit(SavedPicture);
            CVSetURLTimeLimitMs(SavedTime);
        }
    } restore;
    SetPictureLimit(int64_t{1} << 20);
    ASSERT_LT(CVURLByteLimit(), int64_t{4} << 20);

    // Each way in: true when it failed as it should.
    struct TEntry
    {
        const char* What;
        std::function<bool(const std::string& URL)> Fails;
    };
    const TEntry entries[] = {
        {"CVGetFromURL",
         [](const std::string& URL) {
             TMemoryStream stream;
             std::string extension;
             const bool ok =
                 CVGetFromURL(Utf8ToUtf16(URL), &stream, u"", u"", u"", nullptr, nullptr, nullptr, extension);
             EXPECT_LE(stream.GetSize(), CVURLByteLimit());
             return !ok;
         }},
        {"TCorvaneIO::LoadFromURL",
         [](const std::string& URL) {
             auto io = MakeComponent<TCorvaneIO>(nullptr);
             io->LoadFromURL(URL);
             return io->GetAborting();
         }},
        {"TCorvaneIO::LoadFromFile of an address",
         [](const std::string& URL) {
             auto io = MakeComponent<TCorvaneIO>(nullptr);
             io->LoadFromFile(URL);
             return io->GetAborting();
         }},
        {"TCorvaneMIO::LoadFromURL",
         [](const std::string& URL) {
             auto view = MakeComponent<TCorvaneMView>(nullptr);
             view->GetCorvaneMIO()->LoadFromURL(URL);
             return view->GetCorvaneMIO()->GetAborting() && view->GetImageCount() == 0;
         }},
        {"TCorvaneMIO::LoadFromFile of an address",
         [](const std::string& URL) {
             auto view = MakeComponent<TCorvaneMView>(nullptr);
             view->GetCorvaneMIO()->LoadFromFile(URL);
             return view->GetCorvaneMIO()->GetAborting() && view->GetImageCount() == 0;
         }},
    };
    struct TServerCase
    {
        const char* Path;
        int64_t TimeLimitMs; // the endless body must meet the byte bound long before this one
    };
    for (const TServerCase& c : {TServerCase{"/endless/pic.png", 20000}, TServerCase{"/drip/big.bin", 300}}) {
        CVSetURLTimeLimitMs(c.TimeLimitMs);
        for (const TEntry& e : entries) {
            SCOPED_TRACE(std::string(c.Path) + " through " + e.What);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_TRUE(e.Fails(server.Address("http", c.Path)));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        }
    }
}

} // namespace
} // namespace qm::test
