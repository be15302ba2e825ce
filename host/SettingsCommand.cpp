/*
 * Carries out the settings subcommands, each as one pass through WithStore, which opens the store,
 * runs the command's lambda and turns exceptions into a message. Values go to standard output and
 * errors to standard error. The return value is the exit code: 0 for success, 1 for an exception,
 * 2 for a key that is not there.
 */
#include "host/SettingsCommand.h"

#include <climits>
#include <iostream>

#include "engine/settings/SettingsStore.h"

namespace kiln::host {
namespace {

std::string StorePath(const std::string& store) {
  return store.empty() ? engine::SettingsStore::DefaultPath() : store;
}

bool ParseInt(const std::string& s, int* out) {
  if (s.empty()) return false;
  try {
    size_t used = 0;
    // Parsing as long long lets the range test catch values just past an int: 2147483648 parses
    // but is refused. "12a" uses 2 of its 3 characters and is refused too.
    long long v = std::stoll(s, &used);
    if (used != s.size() || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

template <class F>
int WithStore(const std::string& store, F f) {
  try {
    engine::SettingsStore s(StorePath(store));
    return f(s);
  } catch (const std::exception& e) {
    std::cerr << "kiln settings: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

int SettingsGet(const std::string& store, const std::string& key) {
  return WithStore(store, [&](engine::SettingsStore& s) {
    // Searching the list gives the entry with its stored type, so the caller need not know it.
    for (const auto& e : s.List()) {
      if (e.key != key) continue;
      if (e.is_int) {
        std::cout << e.int_value << "\n";
      } else {
        std::cout << e.text_value << "\n";
      }
      return 0;
    }
    std::cerr << "kiln settings: no key " << key << "\n";
    return 2;
  });
}

int SettingsSet(const std::string& store, const std::string& key, const std::string& value,
                bool as_text) {
  return WithStore(store, [&](engine::SettingsStore& s) {
    int v;
    if (!as_text && ParseInt(value, &v)) {
      s.SetInt(key, v);
    } else {
      s.SetString(key, value);
    }
    return 0;
  });
}

int SettingsList(const std::string& store) {
  return WithStore(store, [&](engine::SettingsStore& s) {
    for (const auto& e : s.List()) {
      if (e.is_int) {
        std::cout << e.key << "\t" << e.int_value << "\n";
      } else {
        // The quotes tell the text "5" from the integer 5.
        std::cout << e.key << "\t\"" << e.text_value << "\"\n";
      }
    }
    return 0;
  });
}

}  // namespace kiln::host
