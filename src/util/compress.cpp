#include "util/compress.h"

#include <zlib.h>

#include <stdexcept>

#ifdef QUENLOW_HAVE_BROTLI
#include <brotli/encode.h>
#endif

namespace quenlow::compress {

std::string gzip(std::string_view data, int level) {
  z_stream z{};
  // windowBits 15 + 16 writes the gzip wrapper instead of zlib's.
  if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip: can't start the compressor");
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  const size_t written = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("gzip: the compressor failed");
  out.resize(written);
  return out;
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
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    return std::nullopt;
  out.resize(size);
  return out;
#else
  (void)data;
  (void)quality;
  return std::nullopt;
#endif
}

}  // namespace quenlow::compress
