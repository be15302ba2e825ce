/*
 * Exercises the key-value settings store against real SQLite files, from one connection, from two
 * in one process and from separate processes. The fixture gives each test a fresh temporary
 * folder, and the tests open stores on a path inside it. Other writers are played either by raw
 * SQLite calls or by a probe program started through the shell, whose output and exit status carry
 * the result back. Shared state is the file itself, so the order of opening, writing and waiting
 * for a child decides what a read may return.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/settings/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kiln_settings_XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array, and dir_ is
    // taken from it afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "settings.sqlite").string();
  }
  // Runs after the test body, when the stores local to it are already closed, and removes whatever
  // SQLite left beside the file too.
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the probe program against the store; returns its first output line.
  std::string Probe(const std::string& args) {
    // The shell splits args at spaces, so "set-int scene_id 1" reaches the probe as three
    // arguments.
    const std::string command = std::string(SETTINGS_PROBE) + " " + path_ + " " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    // Zero-filled because a set command prints nothing: fgets then leaves the buffer alone and
    // success reads as "".
    char line[64] = {};
    std::fgets(line, sizeof line, pipe);
    // Waits for the child to exit, so its write is finished before the caller reads the store.
    int status = pclose(pipe);
    return status == 0 ? std::string(line) : "probe failed";
  }

  // Writes a value the way another writer might, bypassing the store's own setters.
  void RawWrite(const std::string& key, sqlite3_int64 value) {
    // The settings table must exist already, so a SettingsStore has to have opened path_ before
    // this is called.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings VALUES (?1, ?2)", -1, &s, nullptr),
        SQLITE_OK);
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    // Bound as 64 bits so that a test can store an integer wider than the int that SetInt is
    // given.
    sqlite3_bind_int64(s, 2, value);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    sqlite3_close(db);
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(SettingsStoreTest, IntegersAndTextsAreKeptApartAndDefaultsFillTheGaps) {
  engine::SettingsStore store(path_);
  EXPECT_EQ(store.GetInt("scene_id", -1), -1);
  EXPECT_EQ(store.GetString("game_id", ""), "");
  EXPECT_FALSE(store.HasKey("scene_id"));

  store.SetInt("scene_id", 1);
  store.SetInt("enable_sim", -2);
  store.SetString("game_id", "2023-09-10_KC");
  store.SetString("empty", "");
  // The explicit length keeps the NUL and what follows: 29 characters stand before it, then the
  // NUL and "tail" make 34. Without the length the string would end at the NUL.
  const std::string awkward = std::string("a'b\"; DROP TABLE settings; --\0tail", 34);
  store.SetString(awkward, awkward);

  struct Case {
    const char* what;
    std::string key;
    int int_read;           // GetInt(key, 7)
    std::string text_read;  // GetString(key, "dflt")
  };
  // The defaults 7 and "dflt" match no stored value, so a fallback can't be mistaken for a hit.
  // Each key is read as both kinds, and the kind it does not hold must give the default.
  const Case cases[] = {
      {"stored integer", "scene_id", 1, "dflt"},
      {"negative integer", "enable_sim", -2, "dflt"},
      {"stored text", "game_id", 7, "2023-09-10_KC"},
      {"empty text is a value, not an absence", "empty", 7, ""},
      {"quotes, SQL and a NUL byte are plain data", awkward, 7, awkward},
      {"absent key", "facepaint_url", 7, "dflt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(store.GetInt(c.key, 7), c.int_read);
    EXPECT_EQ(store.GetString(c.key, "dflt"), c.text_read);
  }
  EXPECT_TRUE(store.HasKey("empty"));
  // Five distinct keys were set; reading the absent one must not have added a sixth.
  EXPECT_EQ(store.List().size(), 5u);

  // A write replaces a value of the other kind.
  store.SetString("scene_id", "1");
  // The text "1" is not converted to a number, so the integer read falls back to -1.
  EXPECT_EQ(store.GetInt("scene_id", -1), -1);
  EXPECT_EQ(store.GetString("scene_id", ""), "1");
  store.SetInt("scene_id", 0);
  EXPECT_EQ(store.GetInt("scene_id", -1), 0);
}

TEST_F(SettingsStoreTest, WrongKindIsLoggedOnceNotEveryFrame) {
  engine::SetStderrLogging(false);
  {
    engine::SettingsStore store(path_);
    // Widened before adding, as INT_MAX + 1 would overflow an int. The result, 2147483648, is an
    // integer in the file but does not fit GetInt's result, so it counts as the wrong kind.
    RawWrite("big", sqlite3_int64{INT_MAX} + 1);
    store.SetString("scene_id", "one");
    // Capture starts after the writes, so the lines counted below come from the reads.
    engine::LogCapture log;
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(store.GetInt("scene_id", -1), -1);
      EXPECT_EQ(store.GetInt("big", 5), 5);
    }
    // Three frames with two bad reads each make six reads but two lines, one for each key.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.Contains("\"scene_id\""));
    EXPECT_TRUE(log.Contains("\"big\""));
  }
  engine::SetStderrLogging(true);
}

TEST_F(SettingsStoreTest, ListIsSortedByKeyWithKinds) {
  engine::SettingsStore store(path_);
  store.SetString("game_id", "g1");
  store.SetInt("scene_id", 1);
  store.SetInt("enable_ad", 0);
  // The keys were written in the order game_id, scene_id, enable_ad, so insertion order would fail
  // the checks below.
  auto entries = store.List();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "enable_ad");
  EXPECT_TRUE(entries[0].is_int);
  EXPECT_EQ(entries[0].int_value, 0);
  EXPECT_EQ(entries[1].key, "game_id");
  EXPECT_FALSE(entries[1].is_int);
  EXPECT_EQ(entries[1].text_value, "g1");
  EXPECT_EQ(entries[2].key, "scene_id");
  EXPECT_EQ(entries[2].int_value, 1);
}

TEST_F(SettingsStoreTest, ReaderSeesAnotherConnectionsWriteOnItsNextRead) {
  // Both connections stay open throughout; a value remembered by the first from an earlier read
  // would show up as a stale -1 or -2.
  engine::SettingsStore module(path_);
  engine::SettingsStore host(path_);
  EXPECT_EQ(module.GetInt("scene_id", -1), -1);
  host.SetInt("scene_id", -2);
  EXPECT_EQ(module.GetInt("scene_id", -1), -2);
  host.SetInt("scene_id", 1);
  EXPECT_EQ(module.GetInt("scene_id", -1), 1);
}

TEST_F(SettingsStoreTest, ReaderSeesAnotherProcesssWrites) {
  engine::SettingsStore module(path_);
  EXPECT_EQ(module.GetInt("scene_id", -1), -1);
  ASSERT_EQ(Probe("set-int scene_id 1"), "");
  // A text made of digits must stay text across processes, so GetString finds "42" rather than its
  // default.
  ASSERT_EQ(Probe("set-text game_id 42"), "");
  EXPECT_EQ(module.GetInt("scene_id", -1), 1);
  EXPECT_EQ(module.GetString("game_id", ""), "42");
}

TEST_F(SettingsStoreTest, BusyWriterDelaysNeitherReadsNorLaterWritesIntoFailure) {
  engine::SettingsStore module(path_);
  // Commits a 0 for the later read to find. It differs from both the default -1 and the 1 that the
  // probe writes but has not yet committed.
  module.SetInt("scene_id", 0);
  const std::string command = std::string(SETTINGS_PROBE) + " " + path_ + " hold 400 scene_id 1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[32] = {};
  // Blocks until the probe reports, which it does after its insert and before its 400 ms sleep, so
  // the checks that follow start while the lock is held.
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  ASSERT_STREQ(line, "locked\n");

  // The other process holds the write lock: reads see the last commit...
  EXPECT_EQ(module.GetInt("scene_id", -1), 0);
  // ...and a write waits for the lock instead of failing.
  EXPECT_NO_THROW(module.SetString("game_id", "g"));
  // Returns once the probe has committed and exited; from here its 1 must be visible, and the
  // module's own write must have survived beside it.
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(module.GetInt("scene_id", -1), 1);
  EXPECT_EQ(module.GetString("game_id", ""), "g");
}

// The host and the module open the same store, the first time both at once (a host that
// reads while the module writes its launch settings): neither open nor write may fail.
TEST_F(SettingsStoreTest, ProcessesOpeningANewStoreAtOnceAllGetIt) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // The side files go as well, since SQLite could otherwise take a log left from the previous
    // round as belonging to the new file.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path_ + suffix);
    std::vector<FILE*> pipes;
    for (int i = 0; i < 8; ++i) {
      const std::string command = std::string(SETTINGS_PROBE) + " " + path_ + " set-int key" +
                                  std::to_string(i) + " " + std::to_string(i) + " 2>&1";
      // popen returns without waiting, so all eight children are started before the first is
      // collected and they compete to create the store.
      pipes.push_back(popen(command.c_str(), "r"));
    }
    for (FILE* pipe : pipes) {
      ASSERT_NE(pipe, nullptr);
      char line[256] = {};
      // The first output line is kept as the failure message; 2>&1 in the command brings error
      // output into it.
      const bool said = std::fgets(line, sizeof line, pipe) != nullptr;
      EXPECT_EQ(pclose(pipe), 0) << (said ? line : "");
    }
    engine::SettingsStore store(path_);
    // Each child wrote its own key, so a lost write shows as -1 for that number.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(store.GetInt("key" + std::to_string(i), -1), i);
  }
}

TEST_F(SettingsStoreTest, FileThatIsNotAStoreIsAClearErrorAndIsLeftAlone) {
  const std::string garbage(4096, 'x');
  { std::ofstream(path_, std::ios::binary) << garbage; }
  try {
    engine::SettingsStore store(path_);
    FAIL() << "opened a file that is not a store";
  } catch (const std::runtime_error& e) {
    // The message must name the path as well as SQLite's reason, so that a user can tell which
    // file is at fault.
    EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
  }
  std::ifstream in(path_, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), garbage);
}

TEST_F(SettingsStoreTest, CreatesMissingFoldersButReportsAnUnusablePath) {
  // Neither "a" nor "b" exists yet; opening the store has to create both.
  const std::string nested = (dir_ / "a" / "b" / "settings.sqlite").string();
  engine::SettingsStore store(nested);
  store.SetInt("k", 3);
  EXPECT_EQ(store.path(), nested);
  EXPECT_TRUE(fs::exists(nested));

  // A folder where the file should be cannot become a store.
  fs::create_directories(dir_ / "taken");
  EXPECT_THROW(engine::SettingsStore((dir_ / "taken").string()), std::runtime_error);
}

// The module may be given a store it cannot write: the host's, in a folder of the host's.
// Run as root, the probe plays a user without the rights (root writes anything); run as
// anyone else, the file and folder lose their write permission.
TEST_F(SettingsStoreTest, AReadOnlyStoreIsStillReadAndRefusesWrites) {
  {
    // The inner scope closes this connection before the permissions change, so the probe meets a
    // store nobody has open.
    engine::SettingsStore host(path_);
    host.SetInt("scene_id", 5);
  }
  const bool root = geteuid() == 0;
  if (root && std::system("command -v setpriv > /dev/null") != 0) {
    GTEST_SKIP() << "run as root without setpriv: no user without write rights to play";
  }
  // The prefix ends in a space because the program path is appended directly. Clearing the groups
  // keeps root's group rights from reaching the other user.
  const std::string as_other = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // Unlike Probe, this returns all output, errors included, along with whether the exit status was
  // zero, since the tests look at both the log line and the value. A failed popen counts as
  // failure through the -1.
  const auto probe = [&](const std::string& args) {
    const std::string command = as_other + SETTINGS_PROBE + " " + path_ + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char line[512];
    while (pipe && std::fgets(line, sizeof line, pipe)) out += line;
    const int status = pipe ? pclose(pipe) : -1;
    return std::make_pair(status == 0, out);
  };
  // With a writable folder, side files can still be created next to the read-only store; with a
  // closed one they can't. Reading has to work both ways.
  for (const bool folder_writable : {true, false}) {
    SCOPED_TRACE(folder_writable ? "file read-only" : "file and folder read-only");
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (root) {
      // The folder is the other user's own, or root's and closed to it.
      ASSERT_EQ(chown(dir_.c_str(), folder_writable ? 65534 : 0, 0), 0);
      fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    } else {
      // Execute permission stays on in the closed case, as without it the file inside could not be
      // reached at all.
      fs::permissions(dir_, folder_writable ? fs::perms::owner_all
                                            : fs::perms::owner_read | fs::perms::owner_exec);
    }
    const auto [read, value] = probe("get-int scene_id -1");
    EXPECT_TRUE(read) << value;
    EXPECT_NE(value.find("read-only"), std::string::npos) << "a line says why: " << value;
    // Picks the last line: the search starts before the final newline, so "note\n5\n" gives "5\n".
    // With no earlier newline, rfind gives npos, and adding 1 wraps to 0, which takes the whole
    // text.
    EXPECT_EQ(value.substr(value.rfind('\n', value.size() - 2) + 1), "5\n") << value;
    const auto [wrote, why] = probe("set-int scene_id 1");
    EXPECT_FALSE(wrote);
    EXPECT_NE(why.find("cannot write \"scene_id\": the store is read-only"), std::string::npos)
        << why;
    // Still 5, so the refused write changed nothing. The leading newline also demands that a line
    // precedes the value.
    EXPECT_NE(probe("get-int scene_id -1").second.find("\n5\n"), std::string::npos);
  }
  if (root) {
    ASSERT_EQ(chown(dir_.c_str(), 0, 0), 0);
  }
  // Gives the folder back its write permission, which TearDown needs to delete the entries when
  // not run as root.
  fs::permissions(dir_, fs::perms::owner_all);
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
  // The same file, writable again, is written as before.
  engine::SettingsStore store(path_);
  store.SetInt("scene_id", 1);
  EXPECT_EQ(store.GetInt("scene_id", -1), 1);
}

TEST(SettingsStoreDefaultPath, FollowsXdgDataHome) {
  const char* saved_xdg = getenv("XDG_DATA_HOME");
  // Copied because the setenv calls below may invalidate what getenv returned; afterwards the
  // pointer serves just to tell whether the variable was set.
  const std::string saved = saved_xdg ? saved_xdg : "";
  const char* home = getenv("HOME");

  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(engine::SettingsStore::DefaultPath(), "/data/home/kiln/settings.sqlite");
  // A relative value is not a valid base folder and is ignored.
  setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(engine::SettingsStore::DefaultPath(),
            std::string(home) + "/.local/share/kiln/settings.sqlite");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(engine::SettingsStore::DefaultPath(),
            std::string(home) + "/.local/share/kiln/settings.sqlite");

  // If the variable was unset at the start, the unsetenv above has already restored that state.
  if (saved_xdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
