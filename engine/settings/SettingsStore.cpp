#include "engine/settings/SettingsStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/UserFolders.h"

namespace engine {
namespace {

// Long enough to ride out the host committing a batch of settings, short enough that a
// stuck writer shows up as an error rather than a frozen frame for good.
constexpr int kBusyTimeoutMs = 3000;

// The value column has no declared type, so SQLite keeps each value's own kind: integers
// stay integers and texts stay texts, which is what tells the two apart on reading.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

// Ends the statement's implicit read transaction so the next read sees fresh commits, and
// drops the bound key, which is only borrowed.
class StatementScope {
 public:
  explicit StatementScope(sqlite3_stmt* s) : s_(s) {}
  ~StatementScope() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;

 private:
  sqlite3_stmt* s_;
};

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
  sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string ColumnText(sqlite3_stmt* s, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, column)))
              : std::string();
}

// The file name as an SQLite URI: every byte but the plain ones percent-encoded, so no
// character of the name can add a parameter.
std::string FileUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

}  // namespace

SettingsStore::SettingsStore(const std::string& path) : path_(path) {
  std::filesystem::path file(path);
  if (file.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
      throw std::runtime_error("settings store " + path +
                               ": cannot create its folder: " + ec.message());
    }
  }
  Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  try {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // SQLite opens a file this process may not write read-only. Such a store is still read;
    // only writes fail, so nothing that would write (the journal mode, the table) is tried.
    read_only_ = sqlite3_db_readonly(db_, "main") == 1;
    if (read_only_) {
      OpenReadOnly();
    } else {
      // The first statements read the file header, so this is where a file that is not a
      // store is found out.
      Exec("PRAGMA journal_mode=WAL");
      Exec("PRAGMA synchronous=NORMAL");
      Exec(kSchema);
    }
    const bool empty = read_only_ && !HasTable();
    select_ = Prepare(empty ? "SELECT NULL WHERE ?1 IS NULL AND 0"
                            : "SELECT value FROM settings WHERE key = ?1");
    list_ = Prepare(empty ? "SELECT NULL, NULL WHERE 0"
                          : "SELECT key, value FROM settings ORDER BY key");
    if (!read_only_) {
      upsert_ = Prepare("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
    }
  } catch (...) {
    for (sqlite3_stmt* s : {select_, upsert_, list_}) sqlite3_finalize(s);
    sqlite3_close(db_);
    throw;
  }
}

void SettingsStore::Open(const std::string& name, int flags) {
  const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("settings store " + path_ + ": cannot open: " + reason);
  }
  sqlite3_extended_result_codes(db_, 1);
}

void SettingsStore::OpenReadOnly() {
  // A store in WAL mode is read through its shared-memory file, which a folder this process
  // may not write cannot give it. Nobody without the folder can change the store either,
  // so it is then read as it stands in its file.
  const int rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  if (rc == SQLITE_READONLY_DIRECTORY || rc == SQLITE_READONLY_CANTINIT) {
    sqlite3_close(db_);
    db_ = nullptr;
    Open(FileUri(path_) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    Log("settings store " + path_ +
        ": read-only, in a folder that cannot be written; read as it stands");
  } else if (rc != SQLITE_OK) {
    Fail("cannot open");  // a file that is not a store shows here
  } else {
    Log("settings store " + path_ + ": read-only; settings are read but cannot be changed");
  }
  Exec("SELECT count(*) FROM sqlite_schema");
}

SettingsStore::~SettingsStore() {
  for (sqlite3_stmt* s : {select_, upsert_, list_}) sqlite3_finalize(s);
  sqlite3_close(db_);
}

void SettingsStore::Fail(const std::string& what) const {
  throw std::runtime_error("settings store " + path_ + ": " + what + ": " + sqlite3_errmsg(db_));
}

bool SettingsStore::HasTable() {
  sqlite3_stmt* s =
      Prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'settings'");
  const int rc = sqlite3_step(s);
  sqlite3_finalize(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("cannot open");
  return rc == SQLITE_ROW;
}

namespace {

// Runs `step` until it is not refused as busy, for at most the busy timeout. A process that
// opens a new store while another sets up its journal mode and table is told "busy" at once,
// without SQLite's busy handler (where waiting could deadlock), so the set-up waits here.
template <typename Step>
int UntilNotBusy(Step step) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    const int rc = step();
    const int primary = rc & 0xff;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
        std::chrono::steady_clock::now() >= until) {
      return rc;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

void SettingsStore::Exec(const char* sql) {
  if (UntilNotBusy([&] { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }) !=
      SQLITE_OK) {
    Fail("cannot open");
  }
}

sqlite3_stmt* SettingsStore::Prepare(const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (UntilNotBusy([&] {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
      }) != SQLITE_OK) {
    Fail("cannot prepare a statement");
  }
  return s;
}

bool SettingsStore::Find(const std::string& key) const {
  BindText(select_, 1, key);
  int rc = sqlite3_step(select_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) {
    // A read that fails (the file damaged under us, a writer stuck past the time-out) is
    // reported and answered with the default, so a per-frame reader carries on.
    LogError("settings store " + path_ + ": cannot read \"" + key + "\": " + sqlite3_errmsg(db_));
  }
  return false;
}

void SettingsStore::WarnWrongKind(const std::string& key, const char* wanted) const {
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  Log("settings store: \"" + key + "\" does not hold " + wanted + "; using the default");
}

int SettingsStore::GetInt(const std::string& key, int default_value) const {
  StatementScope scope(select_);
  if (!Find(key)) return default_value;
  if (sqlite3_column_type(select_, 0) != SQLITE_INTEGER) {
    WarnWrongKind(key, "an integer");
    return default_value;
  }
  sqlite3_int64 value = sqlite3_column_int64(select_, 0);
  if (value < INT_MIN || value > INT_MAX) {
    WarnWrongKind(key, "an integer in range");
    return default_value;
  }
  return static_cast<int>(value);
}

std::string SettingsStore::GetString(const std::string& key,
                                     const std::string& default_value) const {
  StatementScope scope(select_);
  if (!Find(key)) return default_value;
  if (sqlite3_column_type(select_, 0) != SQLITE_TEXT) {
    WarnWrongKind(key, "a text");
    return default_value;
  }
  return ColumnText(select_, 0);
}

bool SettingsStore::HasKey(const std::string& key) const {
  StatementScope scope(select_);
  return Find(key);
}

void SettingsStore::Write(const std::string& key) {
  if (read_only_) {
    throw std::runtime_error("settings store " + path_ + ": cannot write \"" + key +
                             "\": the store is read-only");
  }
  StatementScope scope(upsert_);
  BindText(upsert_, 1, key);
  if (sqlite3_step(upsert_) != SQLITE_DONE) Fail("cannot write \"" + key + "\"");
  // A key that changes kind may be read correctly again.
  std::erase(warned_, key);
}

void SettingsStore::SetInt(const std::string& key, int value) {
  if (upsert_) sqlite3_bind_int64(upsert_, 2, value);
  Write(key);
}

void SettingsStore::SetString(const std::string& key, const std::string& value) {
  if (upsert_) BindText(upsert_, 2, value);
  Write(key);
}

std::vector<SettingsStore::Entry> SettingsStore::List() const {
  StatementScope scope(list_);
  std::vector<Entry> entries;
  int rc;
  while ((rc = sqlite3_step(list_)) == SQLITE_ROW) {
    Entry e{ColumnText(list_, 0), sqlite3_column_type(list_, 1) == SQLITE_INTEGER, 0, {}};
    if (e.is_int) {
      e.int_value = sqlite3_column_int64(list_, 1);
    } else {
      e.text_value = ColumnText(list_, 1);
    }
    entries.push_back(std::move(e));
  }
  if (rc != SQLITE_DONE) {
    LogError("settings store " + path_ + ": cannot list: " + sqlite3_errmsg(db_));
  }
  return entries;
}

std::string SettingsStore::DefaultPath() {
  return (UserDataFolder() / "kiln" / "settings.sqlite").string();
}

}  // namespace engine
