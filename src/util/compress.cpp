#include "util/compress.h"

#include <zlib.h>

#include <memory>
#include <stdexcept>

#ifdef QUENLOW_HAVE_BROTLI
#include <brotli/encode.h>
#endif

namespace quenlow::compress {

namespace {

// Room for the worst case, as the compressors want it: not zeroed, so only the pages the output
// reaches are ever touched. The result is copied out at its own size (a cached reply keeps its
// 100 KB, not the megabyte of room it was written in).
std::unique_ptr<char[]> scratch(size_t bytes) { return std::unique_ptr<char[]>(new char[bytes]); }

}  // namespace

std::string gzip(std::string_view data, int level) {
  z_stream z{};
  // windowBits 15 + 16 writes the gzip wrapper instead of zlib's.
  if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip: can't start the compressor");
  const size_t bound = deflateBound(&z, static_cast<uLong>(data.size())) + 32;
  const auto out = scratch(bound);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.get());
  z.avail_out = static_cast<uInt>(bound);
  const int rc = deflate(&z, Z_FINISH);
  const size_t written = bound - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("gzip: the compressor failed");
  return std::string(out.get(), written);
}

bool brotli_available() {
#ifdef QUENLOW_HAVE_BROTLI
  return true;
#else
  return false;
#endif
}

std::optional<std::string> brotli(std::string_view data, int quality) {
#ifdef QUENLOW_HAVE_BROTLI
  size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) return std::nullopt;
  const auto out = scratch(size);
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.get())))
    return std::nullopt;
  return std::string(out.get(), size);
#else
  (void)data;
  (void)quality;
  return std::nullopt;
#endif
}

}  // namespace quenlow::compress
