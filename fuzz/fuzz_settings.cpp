// The launch settings as a hostile or broken host could leave them in the shared store:
// any kind of value (integers of any size, reals, texts with any bytes, blobs, nulls) under
// each key, and tables of another shape. The module's reads must answer the stored value
// or the default, never fail, and never change what the host wrote.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/UrlEncoding.h"
#include "engine/settings/SettingsStore.h"
#include "engine/settings/SharedSettings.h"
#include "module/launch/AppControllerBinding.h"
#include "module/launch/LaunchSettings.h"

namespace {

namespace LS = kiln::LaunchSettings;

// What the host left under one key.
struct Stored {
  int type = SQLITE_NULL;  // 0: absent
  sqlite3_int64 integer = 0;
  double real = 0;
  std::string bytes;
};

void Check(bool holds) {
  if (!holds) std::abort();
}

void Exec(sqlite3* db, const std::string& sql) {
  Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK);
}

// The table as the host made it: the store's own shape, or one with a declared type that
// converts values, or none at all.
const char* const kTables[] = {
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value TEXT)",
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER)",
    "CREATE TABLE settings (key, value)",
    "CREATE TABLE settings (name TEXT, data BLOB)",
    "",
};

// Writes the host's side with SQLite directly, bypassing the store's typed writes.
void WriteHostFile(const std::string& path, const char* table,
                   const std::vector<std::pair<std::string, Stored>>& entries) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db) == SQLITE_OK);
  Exec(db, "PRAGMA journal_mode=WAL");
  Exec(db, "PRAGMA synchronous=OFF");
  if (*table) Exec(db, table);
  sqlite3_stmt* insert = nullptr;
  if (*table && sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings VALUES (?1, ?2)", -1,
                                   &insert, nullptr) == SQLITE_OK) {
    for (const auto& [key, value] : entries) {
      if (value.type == 0) continue;
      sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      switch (value.type) {
        case SQLITE_INTEGER:
          sqlite3_bind_int64(insert, 2, value.integer);
          break;
        case SQLITE_FLOAT:
          sqlite3_bind_double(insert, 2, value.real);
          break;
        case SQLITE_TEXT:
          sqlite3_bind_text(insert, 2, value.bytes.data(), static_cast<int>(value.bytes.size()),
                            SQLITE_STATIC);
          break;
        case SQLITE_BLOB:
          sqlite3_bind_blob(insert, 2, value.bytes.data(), static_cast<int>(value.bytes.size()),
                            SQLITE_STATIC);
          break;
        default:
          sqlite3_bind_null(insert, 2);
          break;
      }
      sqlite3_step(insert);  // a NOT NULL key column may refuse a row; the rest go in
      sqlite3_reset(insert);
    }
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

// Every row of the host's table as SQLite now holds it, for comparison after the reads.
std::string Snapshot(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM settings ORDER BY 1", -1, &s, nullptr) == SQLITE_OK) {
      while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
          out += std::to_string(sqlite3_column_type(s, c)) + ":";
          const void* blob = sqlite3_column_blob(s, c);
          if (blob) out.append(static_cast<const char*>(blob), sqlite3_column_bytes(s, c));
          out += '\x1f';
        }
        out += '\x1e';
      }
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

void RemoveStore(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
}

// Only unreserved characters and %XX escapes, and never a bare "." or "..".
bool Encoded(const std::string& text) {
  auto unreserved = [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
           ch == '-' || ch == '.' || ch == '_' || ch == '~';
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        return false;
      }
      i += 2;
    } else if (!unreserved(text[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    engine::SetStderrLogging(false);
    // In memory when the machine has a memory file system: a store is made per input.
    const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm")
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
    return (folder / ("kiln_fuzz_settings_" + std::to_string(::getpid()) + ".sqlite")).string();
  }();
  FuzzedDataProvider in(data, size);
  const char* table = kTables[in.ConsumeIntegralInRange<size_t>(0, std::size(kTables) - 1)];
  const bool store_shape = table == kTables[0];

  const char* const keys[] = {LS::kSceneId, LS::kGameId, LS::kEnableSim, LS::kEnableAd,
                              LS::kFacepaintUrl};
  std::vector<std::pair<std::string, Stored>> entries;
  for (const char* key : keys) {
    Stored v;
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
      case 0:
        v.type = 0;
        break;
      case 1:
        v.type = SQLITE_INTEGER;
        v.integer = in.ConsumeBool() ? in.ConsumeIntegralInRange<sqlite3_int64>(-3, 3)
                                     : in.ConsumeIntegral<sqlite3_int64>();
        break;
      case 2:
        v.type = SQLITE_FLOAT;
        v.real = in.ConsumeFloatingPoint<double>();
        break;
      case 3:
        v.type = SQLITE_TEXT;
        v.bytes = in.ConsumeRandomLengthString(256);
        break;
      case 4:
        v.type = SQLITE_BLOB;
        v.bytes = in.ConsumeRandomLengthString(256);
        break;
      default:
        v.type = SQLITE_NULL;
        break;
    }
    entries.emplace_back(key, v);
  }
  // A few keys of the host's own that the module does not know.
  while (in.remaining_bytes() > 0 && entries.size() < 8) {
    Stored v{SQLITE_TEXT, 0, 0, in.ConsumeRandomLengthString(64)};
    entries.emplace_back(in.ConsumeRandomLengthString(32), v);
  }

  RemoveStore(path);
  WriteHostFile(path, table, entries);
  const std::string before = Snapshot(path);

  engine::UseSettingsFile(path);
  for (size_t k = 0; k < std::size(keys); ++k) {
    const Stored& v = entries[k].second;
    const int n = LS::GetInt(keys[k], -7);
    const std::string s = LS::GetString(keys[k], "default");
    if (store_shape) {
      // In the store's own shape every value keeps its kind, so the answers are exact.
      const bool in_range =
          v.type == SQLITE_INTEGER && v.integer >= INT_MIN && v.integer <= INT_MAX;
      Check(n == (in_range ? static_cast<int>(v.integer) : -7));
      Check(s == (v.type == SQLITE_TEXT ? v.bytes : std::string("default")));
    }
  }
  const std::string game_id = LS::GetString(LS::kGameId, "");
  Check(Encoded(engine::net::EncodeQueryValue(game_id)));
  const std::string segment = engine::net::EncodePathSegment(game_id);
  Check(Encoded(segment) && segment != "." && segment != "..");
  kiln::AppControllerBinding::GameCenterLink();
  try {
    engine::Settings().List();
  } catch (const std::runtime_error&) {
  }
  // The host's values stay as they were: the module only reads them.
  engine::UseSettingsFile(path);  // closes the module's connection
  Check(Snapshot(path) == before);

  // The one key the module writes reads back as written.
  const int scene = static_cast<int>(entries[0].second.integer);
  if (LS::SetInt(LS::kSceneId, scene) && store_shape) {
    Check(LS::GetInt(LS::kSceneId, -7) == scene);
  }
  engine::UseSettingsFile(path);
  return 0;
}
