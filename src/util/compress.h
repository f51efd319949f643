// Compression of reply bodies: gzip through zlib and, where the build has the encoder, Brotli.
// Both at fast settings: a browser waits for the compressor, and on loopback bytes are cheap.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenlow::compress {

// zlib level 6 is its default: most of the size win of 9 in a fraction of the time.
inline constexpr int GZIP_LEVEL = 6;
// Brotli quality 4 compresses the 1 MB mission list in about 5 ms to 109 KB, where 5 takes twice as
// long (and its larger tables cost a first reply more) for 96 KB, and gzip 6 10 ms for 99 KB; quality
// 11 (the encoder's default) takes over a second for the same body.
inline constexpr int BROTLI_QUALITY = 4;

// A gzip member (RFC 1952) of `data`.
std::string gzip(std::string_view data, int level = GZIP_LEVEL);

// Whether this build can write Brotli (the Windows build has no encoder).
bool brotli_available();

// A Brotli stream of `data`; nothing when the build has no encoder or the encoder fails.
std::optional<std::string> brotli(std::string_view data, int quality = BROTLI_QUALITY);

}  // namespace quenlow::compress
