#pragma once

// Reading the scene tree that `kiln run --dump` writes.

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace kiln::test {

// An object of a dump (or of one snapshot of --dump-every) by path from a root, or null.
inline nlohmann::json FindInDump(const nlohmann::json& dump, const std::string& path) {
  const nlohmann::json* level = &dump["objects"];
  const nlohmann::json* found = nullptr;
  std::stringstream parts(path);
  for (std::string name; std::getline(parts, name, '/');) {
    found = nullptr;
    for (const auto& o : *level) {
      if (o["name"] == name) found = &o;
    }
    if (!found) return nullptr;
    level = &(*found)["children"];
  }
  return found ? *found : nlohmann::json();
}

}  // namespace kiln::test
