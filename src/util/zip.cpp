/*
 * Packs named byte strings into a zip archive held in memory and unpacks one again, both through
 * libzip. write adds the entries to an archive over a growable buffer, closes it, which does the
 * compressing, and then reads the buffer back. read opens the caller's bytes in place and copies
 * out each entry. A libzip failure is thrown as std::runtime_error. storable_name is a separate
 * check that neither of them calls.
 */
#include "util/zip.h"

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace quenlow::zip {

namespace {

// Ties libzip's error to a scope; text() copies the message, whose memory belongs to the error.
struct ErrorText {
  zip_error_t error;
  ErrorText() { zip_error_init(&error); }
  ~ErrorText() { zip_error_fini(&error); }
  std::string text() { return zip_error_strerror(&error); }
};

[[noreturn]] void fail(const std::string& what, const std::string& why) {
  throw std::runtime_error("zip: " + what + ": " + why);
}

// The whole content of a source that libzip has written into.
std::string source_bytes(zip_source_t* src) {
  if (zip_source_open(src) < 0) fail("reading the archive", zip_error_strerror(zip_source_error(src)));
  std::string out;
  char buffer[64 * 1024];
  for (;;) {
    const zip_int64_t n = zip_source_read(src, buffer, sizeof buffer);
    if (n < 0) {
      zip_source_close(src);
      fail("reading the archive", zip_error_strerror(zip_source_error(src)));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  zip_source_close(src);
  return out;
}

}  // namespace

std::string write(const std::vector<Entry>& entries) {
  // libzip removes an archive left without entries instead of writing one; the empty archive is
  // its end record alone.
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  ErrorText err;
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err.error);
  if (!src) fail("creating the archive", err.text());
  // Drops our reference on every way out, throws included. A failed open leaves the source with
  // us, so this covers that case too.
  std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(src, &zip_source_free);
  zip_t* archive = zip_open_from_source(src, ZIP_TRUNCATE, &err.error);
  if (!archive) fail("creating the archive", err.text());
  // Our own reference: zip_close gives up the archive's, and the bytes are read after it.
  zip_source_keep(src);
  // Never returns, since fail throws. The reason is copied first because its text belongs to the
  // archive being discarded.
  auto give_up = [&](const std::string& what) {
    const std::string why = zip_strerror(archive);
    zip_discard(archive);
    fail(what, why);
  };
  for (const Entry& e : entries) {
    // The entry reads straight from `entries`, which outlives zip_close below.
    zip_source_t* data = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
    if (!data) give_up("adding " + e.name);
    // On success the archive owns `data`; on failure it is still ours and must be freed. Without
    // ZIP_FL_OVERWRITE a name already added is a failure.
    const zip_int64_t index = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      give_up("adding " + e.name);
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) < 0)
      give_up("compressing " + e.name);
  }
  // A failed close leaves the archive open, so give_up still has to discard it.
  if (zip_close(archive) < 0) give_up("writing the archive");
  return source_bytes(src);
}

// Accepts strict UTF-8 without control characters (below 0x20, 0x7F, and U+0080 to U+009F). An
// empty name passes.
bool storable_name(std::string_view name) {
  size_t i = 0;
  while (i < name.size()) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    const size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > name.size()) return false;
    // Keeps the lead byte's payload bits; each later byte adds six. C3 A9 gives 3, then 3 << 6 |
    // 0x29 = 0xE9.
    uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(name[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest code point that needs this length; anything lower is an overlong form, as E0 80
    // AF, which decodes to 0x2F.
    const uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp < 0xA0)) return false;
    i += len;
  }
  return true;
}

// Entries come back in archive order. The first failure throws, so no partial list is returned.
std::vector<Entry> read(std::string_view bytes) {
  ErrorText err;
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err.error);
  if (!src) fail("opening the archive", err.text());
  zip_t* archive = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err.error);
  if (!archive) {
    zip_source_free(src);
    fail("opening the archive", err.text());
  }
  // From here the archive owns the source, and discarding it releases both. Nothing was changed,
  // so there is nothing to write back.
  std::unique_ptr<zip_t, decltype(&zip_discard)> close(archive, &zip_discard);
  std::vector<Entry> out;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) < 0) fail("reading an entry", zip_strerror(archive));
    Entry e;
    e.name = st.name ? st.name : "";
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (!file) fail("opening " + e.name, zip_strerror(archive));
    char buffer[64 * 1024];
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) e.data.append(buffer, static_cast<size_t>(n));
    const bool broken = n < 0;
    // Copied before zip_fclose, which frees the file and its error; the throw waits until the file
    // is closed.
    const std::string why = broken ? zip_error_strerror(zip_file_get_error(file)) : "";
    zip_fclose(file);
    if (broken) fail("reading " + e.name, why);
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace quenlow::zip
