// Downloads from http, https and ftp addresses into a stream (the loaders of both I/O components call it).
#pragma once

#include "core/base/defs.h"

#include <atomic>
#include <string>
#include <string_view>

class TObject;
class TStream;

// The user agent every http and https request names.
inline constexpr std::string_view kURLUserAgent = "Mozilla/4.*";

// The longest a download may take, connecting included, before it fails: 10 minutes unless a program sets
// another (0: no bound but the stall rule). Process-wide, read by every download as it starts; safe from any thread.
int64_t CVGetURLTimeLimitMs();
void CVSetURLTimeLimitMs(int64_t Milliseconds);

// The most bytes a download takes: a little over the largest picture the codecs may allocate (the codec
// guard's limit), with room for a format's headers and row overhead. No picture the codecs would read is larger.
int64_t CVURLByteLimit();

// Downloads the resource the address names (CVParseURLAddress) and writes it to Stream from its position; the
// progress percentage and the length check use the stream's whole size, so Stream is expected to be empty.
// With a proxy address, the connection goes through it with the proxy's login, and the address's own login is
// not sent. Progress (trunc(size x 100 / length)) is reported after each block of at most 65,536 bytes when the
// server announced a length; without one, the body is written in blocks of 1,024 bytes with no progress.
// Extension: http and https, the content type's (CVContentTypeToExtension); ftp, the path's.
// False when the internet layer is missing, the address does not parse, nothing can be connected or opened, the
// server answers with a status of 400 or more, an https certificate fails its checks, the body is shorter than
// announced, the body grows past CVURLByteLimit, the transfer runs past CVGetURLTimeLimitMs, the stream takes
// fewer bytes than given, or Abort is set during the transfer; the bytes written until then stay in the stream.
bool CVGetFromURL(std::u16string_view URL, TStream* Stream, std::u16string_view ProxyAddress,
                  std::u16string_view ProxyUser, std::u16string_view ProxyPassword, const TCVProgressEvent& OnProgress,
                  TObject* Sender, std::atomic<bool>* Abort, std::string& Extension);
