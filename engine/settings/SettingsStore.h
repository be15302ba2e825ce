#pragma once

// The persistent key-value store that the host app and the module share.
//
// One SQLite file (WAL journal) holds a table of keys, each with either an integer or a
// text value. The host writes the launch settings from its own process while the module
// reads them, once per frame for some keys, from another; every read runs in its own short
// transaction, so it sees whatever the other process last committed. Reads never fail
// because a writer is busy, and writes wait a few seconds for a busy writer to finish.
//
// One instance belongs to one thread; open another instance for another thread or process.

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
 public:
  // Opens (creates) the store file, creating its parent folders. Throws std::runtime_error
  // naming the file and the reason when it cannot be opened, for instance when the file is
  // not a store at all. A file that is there is never replaced. A file this process may not
  // write is opened read-only: it is read, and writes throw.
  explicit SettingsStore(const std::string& path);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // The stored integer, else `default_value`. A text value, or an integer outside the range
  // of int, counts as absent.
  int GetInt(const std::string& key, int default_value) const;
  // The stored text, else `default_value`. An integer value counts as absent.
  std::string GetString(const std::string& key, const std::string& default_value) const;

  // Writes replace whatever the key held, of either kind. Throw std::runtime_error when the
  // store cannot be written (a read-only store never can).
  void SetInt(const std::string& key, int value);
  void SetString(const std::string& key, const std::string& value);

  bool HasKey(const std::string& key) const;

  struct Entry {
    std::string key;
    bool is_int;
    long long int_value;
    std::string text_value;
  };
  // Every entry, sorted by key.
  std::vector<Entry> List() const;

  const std::string& path() const { return path_; }

  // $XDG_DATA_HOME/kiln/settings.sqlite, or ~/.local/share/kiln/settings.sqlite when the
  // variable is unset or not an absolute path.
  static std::string DefaultPath();

 private:
  // A failed step or open carries SQLite's message and the file name.
  [[noreturn]] void Fail(const std::string& what) const;
  void Open(const std::string& name, int flags);
  void OpenReadOnly();
  void Exec(const char* sql);
  // The file holds the settings table.
  bool HasTable();
  sqlite3_stmt* Prepare(const char* sql);
  // Runs the cached lookup for `key`; true when a row was found, with the lookup positioned
  // on it.
  bool Find(const std::string& key) const;
  // Runs the upsert with the value already bound.
  void Write(const std::string& key);
  void WarnWrongKind(const std::string& key, const char* wanted) const;

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;  // none when read-only
  bool read_only_ = false;
  sqlite3_stmt* list_ = nullptr;
  // Keys already reported as holding the wrong kind, so a per-frame read logs once.
  mutable std::vector<std::string> warned_;
};

}  // namespace engine
