/*
 * Random bytes and SHA-256 through Windows BCrypt, with a failed call reported as
 * std::runtime_error.
 */
#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "util/crypto.h"

namespace quenlow::crypto {

namespace {
// An NTSTATUS is negative for warnings and errors; zero and above mean success.
bool ok(NTSTATUS status) { return status >= 0; }
}  // namespace

std::string random_bytes(size_t count) {
  std::string out(count, '\0');
  // The system-preferred generator: no algorithm handle to open or keep.
  if (count && !ok(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(count),
                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    throw std::runtime_error("the system's random source failed");
  return out;
}

std::string sha256_hex(std::string_view data) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (!ok(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    throw std::runtime_error("SHA-256 failed");
  unsigned char digest[32];
  BCRYPT_HASH_HANDLE hash = nullptr;
  // From here on failures are kept in `good` instead of thrown, so the handles below are released
  // on every path.
  bool good = ok(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0));
  // BCryptHashData takes a ULONG length: feed large inputs in pieces.
  for (size_t off = 0; good && off < data.size();) {
    // At most 1 GiB a piece, so 2.5 GiB goes in as three calls. Empty input makes none and still
    // gets its digest.
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(data.size() - off, 1u << 30));
    good = ok(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data() + off)), chunk, 0));
    off += chunk;
  }
  good = good && ok(BCryptFinishHash(hash, digest, sizeof digest, 0));
  // The hash goes before the provider it was created from, and the throw comes only after both.
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(alg, 0);
  if (!good) throw std::runtime_error("SHA-256 failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (unsigned char b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace quenlow::crypto
