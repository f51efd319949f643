// ZIP archives in memory, through libzip: written with deflate, read back whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenlow::zip {

// One file of an archive: its name inside the archive (UTF-8, "/" between folders) and its bytes.
struct Entry {
  std::string name;
  std::string data;
};

// An archive holding `entries` in this order, each compressed with deflate. Throws
// std::runtime_error when libzip refuses (two entries with the same name, a name it can't store).
std::string write(const std::vector<Entry>& entries);

// Whether an entry can carry this name: UTF-8 text (no overlong forms, surrogates or bytes that
// aren't UTF-8) without control characters. libzip refuses some of the others and would store the
// rest as names other tools read differently.
bool storable_name(std::string_view name);

// Every file of an archive, in the archive's order. Throws std::runtime_error when the bytes are no
// ZIP archive or an entry can't be read.
std::vector<Entry> read(std::string_view archive);

}  // namespace quenlow::zip
