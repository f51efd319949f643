// The connection half of the HTTP client on Windows: WinHTTP, which checks certificates against the
// system store. An extra CA bundle (tests' local HTTPS peers) is not supported here yet.
#include <windows.h>
#include <winhttp.h>

#include <fmt/format.h>

#include <cstdint>
#include <cwchar>
#include <optional>

#include "platform/system.h"
#include "platform/utf16_win32.h"
#include "util/http_client.h"

namespace quenlow::http_client {

namespace {

struct InternetHandle {
  HINTERNET h = nullptr;
  ~InternetHandle() {
    if (h) WinHttpCloseHandle(h);
  }
};

[[noreturn]] void fail(const char* what) {
  const DWORD code = GetLastError();
  throw NetworkError(fmt::format("{} failed: error {}", what, code));
}

}  // namespace

struct Connection::Impl {
  Url url;
  Options options;
  HINTERNET session = nullptr;  // null until the first request, and after close()
  HINTERNET connect = nullptr;

  void open() {
    if (connect) return;
    session = WinHttpOpen(L"Quenlow", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session)  // before Windows 8.1 there is no automatic proxy
      session = WinHttpOpen(L"Quenlow", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session) fail("WinHttpOpen");
    const int ms = static_cast<int>(options.timeout.count());
    WinHttpSetTimeouts(session, ms, ms, ms, ms);
    connect = WinHttpConnect(session, platform::win::widen(url.host).c_str(),
                             static_cast<INTERNET_PORT>(url.port), 0);
    if (!connect) {
      close();
      fail("WinHttpConnect");
    }
  }

  // One request with an optional body; any status is a response, transport failures throw NetworkError.
  Response send(const wchar_t* verb, const std::string& target, const Headers& headers, const std::string& data);

  void close() {
    if (connect) WinHttpCloseHandle(connect);
    if (session) WinHttpCloseHandle(session);
    connect = session = nullptr;
  }
};

Connection::Connection(const Url& origin, Options options)
    : origin_(origin.origin()), impl_(std::make_unique<Impl>(Impl{origin, std::move(options)})) {
  std::filesystem::path extra = impl_->options.extra_ca_file;
  if (extra.empty())
    if (auto env = platform::env("HL_CATALOG_CA_FILE"); env && !env->empty()) extra = *env;
  // Trusting a file's certificates needs a custom verification step; refuse rather than silently ignore it.
  if (!extra.empty()) throw NetworkError("an extra CA file is not supported on Windows yet");
}

Connection::~Connection() { impl_->close(); }

void Connection::close() { impl_->close(); }

Response Connection::get(const std::string& target, const Headers& headers) {
  return impl_->send(L"GET", target, headers, {});
}

Response Connection::post_json(const std::string& target, const Headers& headers, const std::string& body) {
  Headers with_type = headers;
  with_type.emplace_back("Content-Type", "application/json");
  return impl_->send(L"POST", target, with_type, body);
}

Response Connection::Impl::send(const wchar_t* verb, const std::string& target, const Headers& headers,
                                 const std::string& data) {
  open();
  const bool https = url.scheme == "https";
  InternetHandle request{WinHttpOpenRequest(connect, verb, platform::win::widen(target).c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            https ? WINHTTP_FLAG_SECURE : 0)};
  if (!request.h) fail("WinHttpOpenRequest");
  // Redirects are the caller's business, as on Linux.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(request.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  std::wstring header_text;
  for (const auto& [k, v] : headers) header_text += platform::win::widen(k + ": " + v + "\r\n");
  const auto failed = [&](const char* what) {
    const DWORD code = GetLastError();
    close();
    return NetworkError(fmt::format("{} failed: error {}", what, code));
  };
  void* payload = data.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(data.data());
  const auto payload_size = static_cast<DWORD>(data.size());
  if (!WinHttpSendRequest(request.h, header_text.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : header_text.c_str(),
                          header_text.empty() ? 0 : static_cast<DWORD>(-1L), payload, payload_size, payload_size, 0))
    throw failed("sending the request");
  if (!WinHttpReceiveResponse(request.h, nullptr)) throw failed("receiving the reply");
  DWORD status = 0;
  DWORD size = sizeof status;
  WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                      &status, &size, WINHTTP_NO_HEADER_INDEX);
  // The promised length, when the reply gives one: a connection that closes before it is a failure
  // (WinHTTP may report such a cut-off reply as a normal end).
  std::optional<uint64_t> promised;
  wchar_t length_text[32] = {};
  DWORD length_size = sizeof length_text;
  if (WinHttpQueryHeaders(request.h, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length_text,
                          &length_size, WINHTTP_NO_HEADER_INDEX))
    promised = std::wcstoull(length_text, nullptr, 10);
  std::string body;
  const size_t limit = options.max_body_bytes;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.h, &available)) throw failed("reading the reply");
    if (available == 0) break;
    if (body.size() + available > limit) {
      close();
      throw NetworkError(fmt::format("reply larger than {} bytes", limit));
    }
    const size_t old = body.size();
    body.resize(old + available);
    DWORD read = 0;
    if (!WinHttpReadData(request.h, body.data() + old, available, &read)) throw failed("reading the reply");
    body.resize(old + read);
  }
  if (promised && body.size() != *promised) {
    close();
    throw NetworkError(fmt::format("the connection closed after {} of {} bytes", body.size(), *promised));
  }
  return Response{static_cast<int>(status), std::move(body)};
}

}  // namespace quenlow::http_client
