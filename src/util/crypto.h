// Random bytes, SHA-256 and URL-safe Base64. OpenSSL on Linux; the Windows side uses BCrypt.
#pragma once

#include <string>
#include <string_view>

namespace quenlow::crypto {

// Bytes from the system's cryptographically secure source; throws on failure.
std::string random_bytes(size_t count);

// Lower-case hex SHA-256 digest.
std::string sha256_hex(std::string_view data);

// URL-safe Base64 ("-" and "_") without padding.
std::string base64url(std::string_view bytes);

// True when both texts are equal, in time that depends only on their lengths.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace quenlow::crypto
