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

// Every file of an archive, in the archive's order. Throws std::runtime_error when the bytes are no
// ZIP archive or an entry can't be read.
std::vector<Entry> read(std::string_view archive);

}  // namespace quenlow::zip
