#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct zip;

namespace engine::bundles {

// Packs assets into bundle bytes. The same assets always give the same bytes (sorted names,
// a fixed time stamp), so an unchanged folder keeps its version hash and the copies cached
// on phones stay current.
class BundleWriter {
 public:
  // False with `error` set when the name would leave the bundle or repeats one already
  // added (letter case ignored). Names are stored in lower case.
  bool Add(const std::string& name, std::string bytes, std::string* error);
  // The same for the regular file at `path` of `size` bytes. It is read only while the
  // bundle is written, a piece at a time, and must then still be a regular file of that
  // size.
  bool AddFile(const std::string& name, const std::filesystem::path& path, std::uint64_t size,
               std::string* error);
  // Null with `error` set on failure.
  std::optional<std::string> Write(std::string* error);
  // Writes the bundle to `path` instead, without holding it in memory; false with `error`
  // set on failure, and then no file is left at `path`.
  bool WriteFile(const std::filesystem::path& path, std::string* error);

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name;
    std::string bytes;
    std::filesystem::path file;  // when set, the bytes come from here
    std::uint64_t file_size = 0;
  };
  bool Claim(const std::string& name, std::string* error);
  // Adds every entry to the open archive; false with `error` set (the archive is left to
  // the caller to discard).
  bool AddEntries(zip* archive, std::string* error);

  std::vector<Entry> entries_;
  std::set<std::string> names_;
};

}  // namespace engine::bundles
