// The internet layer: one GET of an http, https or ftp resource over libcurl, the library's global set-up and
// clean-up, and the seams through which tests replace the transport or trust a certificate of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qm {

enum class TInternetService : uint8_t
{
    Http,
    Https,
    Ftp,
};

// One download. Credentials and proxy fields that are empty are not sent.
struct TInternetRequest
{
    TInternetService Service = TInternetService::Http;
    std::string Host;
    // 0: the service's default port.
    uint16_t Port = 0;
    // The login on the server.
    std::string User;
    std::string Password;
    // http and https: the object from its leading "/" on, query included; ftp: the file below the login folder,
    // without a leading "/".
    std::string Path;
    // Empty: a direct connection (the environment's proxy variables are ignored). The proxy's own login.
    std::string ProxyAddress;
    std::string ProxyUser;
    std::string ProxyPassword;
    std::string UserAgent;
    // Bytes handed to the receiver at most per call.
    size_t BlockSize = 65536;
    // The most body bytes the transfer takes: a body that grows past them fails there. 0: no bound.
    int64_t MaxBytes = 0;
    // The longest the whole transfer may take, from the first connection to the last byte: a transfer still
    // running then fails. 0: no bound (a stall still ends it).
    int64_t TotalTimeMs = 0;
};

// What the server announced before the body.
struct TInternetHead
{
    // The Content-Type value as sent; empty when none was.
    std::string ContentType;
    // The announced body length; 0 when none was (always for ftp).
    int64_t Length = 0;
};

// Where a download goes. Head comes once, before the first bytes (or at the end of an empty body).
class TInternetReceiver
{
public:
    virtual ~TInternetReceiver() = default;
    virtual void Head(const TInternetHead& Head) = 0;
    // At most BlockSize bytes of the body; false stops the transfer, which then fails.
    virtual bool Body(const uint8_t* Data, size_t Size) = 0;
    // Asked while the transfer waits as well as between blocks: true stops it, and it fails.
    virtual bool Cancelled() = 0;
};

// Set-up and clean-up of libcurl for the whole process (the I/O unit's start-up and shut-down). Until set up, the
// layer is missing.
void InternetStartup();
void InternetShutdown();
// Whether downloads can run: set up, and not made missing by a test.
bool InternetAvailable();

// Runs the download to its end; http and https follow redirects between the two (at most 10), and send the login
// only to the host named. True only when the whole body arrived: a missing layer, a host that cannot be
// reached, a status of 400 or more, a certificate that fails its checks (chain, name, dates), a body shorter than
// announced, a transfer that stalls (under a byte a second for a minute), a body past the request's MaxBytes, a
// transfer that runs past its TotalTimeMs, a receiver that stops or cancels: false. The two bounds hold for a
// seam's transport as well.
bool InternetGet(const TInternetRequest& Request, TInternetReceiver& Receiver);

// Test seams ---------------------------------------------------------------------------------------------------

// What InternetGet runs in place of libcurl while a seam is alive.
using TInternetTransport = std::function<bool(const TInternetRequest& Request, TInternetReceiver& Receiver)>;

// While alive, the layer runs Transport instead of libcurl; an empty Transport makes the layer missing. Seams
// nest; the previous one comes back when this one ends.
class TInternetSeam
{
public:
    explicit TInternetSeam(TInternetTransport Transport);
    ~TInternetSeam();
    TInternetSeam(const TInternetSeam&) = delete;
    TInternetSeam& operator=(const TInternetSeam&) = delete;

    const TInternetTransport& GetTransport() const { return FTransport; }

private:
    TInternetTransport FTransport;
    const TInternetSeam* FPrevious = nullptr;
};

// While alive, https trusts the certificates of this PEM file instead of the system's authorities.
class TInternetTrust
{
public:
    explicit TInternetTrust(std::string CertificateFile);
    ~TInternetTrust();
    TInternetTrust(const TInternetTrust&) = delete;
    TInternetTrust& operator=(const TInternetTrust&) = delete;

private:
    std::string FPrevious;
};

} // namespace qm
