/*
 * Random bytes and SHA-256 through OpenSSL, with a library failure reported as std::runtime_error.
 */
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "util/crypto.h"

namespace quenlow::crypto {

std::string random_bytes(size_t count) {
  std::string out(count, '\0');
  // RAND_bytes returns 1 on success. A count of zero skips the call and gives an empty string.
  if (count && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("the system's random source failed");
  return out;
}

std::string sha256_hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned i = 0; i < len; ++i) {
    // High half first, so the byte 0xAF becomes "af".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace quenlow::crypto
