#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine::bundles {

// Packs assets into bundle bytes. The same assets always give the same bytes (sorted names,
// a fixed time stamp), so an unchanged folder keeps its version hash and the copies cached
// on phones stay current.
class BundleWriter {
 public:
  // False with `error` set when the name would leave the bundle or repeats one already
  // added (letter case ignored). Names are stored in lower case.
  bool Add(const std::string& name, std::string bytes, std::string* error);
  // Null with `error` set on failure.
  std::optional<std::string> Write(std::string* error);

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name;
    std::string bytes;
  };
  std::vector<Entry> entries_;
  std::set<std::string> names_;
};

}  // namespace engine::bundles
