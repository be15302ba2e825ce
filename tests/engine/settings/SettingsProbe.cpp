// Plays the host's side of the store from its own process:
//   settings_probe PATH set-int KEY VALUE
//   settings_probe PATH set-text KEY VALUE
//   settings_probe PATH hold MILLISECONDS KEY VALUE
//   settings_probe PATH get-int KEY DEFAULT   (prints the value)
// `hold` takes the write lock, writes KEY as an integer, prints "locked", keeps the
// transaction open for the given time and then commits, like a slow host.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "engine/settings/SettingsStore.h"

int main(int argc, char** argv) try {
  if (argc < 5) return 2;
  const std::string path = argv[1];
  const std::string command = argv[2];
  if (command == "set-int") {
    engine::SettingsStore(path).SetInt(argv[3], std::atoi(argv[4]));
    return 0;
  }
  if (command == "get-int") {
    std::printf("%d\n", engine::SettingsStore(path).GetInt(argv[3], std::atoi(argv[4])));
    return 0;
  }
  if (command == "set-text") {
    engine::SettingsStore(path).SetString(argv[3], argv[4]);
    return 0;
  }
  if (command == "hold" && argc >= 6) {
    engine::SettingsStore create_schema(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 1;
    sqlite3_busy_timeout(db, 3000);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings VALUES (?1, ?2)", -1, &insert,
                           nullptr) != SQLITE_OK) {
      return 1;
    }
    sqlite3_bind_text(insert, 1, argv[4], -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 2, std::atoi(argv[5]));
    if (sqlite3_step(insert) != SQLITE_DONE) return 1;
    sqlite3_finalize(insert);
    std::printf("locked\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
    int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
  }
  return 2;
} catch (const std::exception& e) {
  std::printf("%s\n", e.what());
  return 1;
}
