// Connections kept for reuse, and answers kept as the server's caching headers allow.

#include <gtest/gtest.h>
#include <httplib.h>
#include <stb_image_write.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/Http.h"
#include "engine/net/HttpCache.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/support/LoopbackServer.h"

namespace {

using engine::net::GetPicture;
using engine::net::GetText;
using engine::net::Options;
using engine::net::Request;

using kiln::test::AppendBytes;
using kiln::test::PumpUntilDone;

// Encodes one red and one blue pixel side by side; the row stride of 6 is 2 pixels of 3 bytes.
std::string Png() {
  std::string out;
  const unsigned char rgb[] = {255, 0, 0, 0, 0, 255};
  stbi_write_png_to_func(&AppendBytes, &out, 2, 1, 3, rgb, 6);
  return out;
}

// Serves four routes that differ in their caching headers: an ETag or a date that must be checked
// again, a copy that stays fresh for an hour, and an answer that must not be stored. The handlers
// run on the server's threads while the test reads and changes the counters, hence the atomics.
class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache belongs to the process, not to the fixture, so answers stored by an earlier test
    // could otherwise spoil the hit counts.
    engine::net::ClearCache();
    // A document that changes when the test says so; current copies cost a 304.
    server_->Get("/doc", [this](const httplib::Request& req, httplib::Response& res) {
      // Counts each request that reaches the server, including those answered with a 304;
      // not_modified_ counts the 304 answers among them.
      ++hits_;
      const std::string etag = "\"v" + std::to_string(version_.load()) + "\"";
      res.set_header("ETag", etag);
      res.set_header("Cache-Control", "no-cache");
      // The client has to return the tag exactly, quotes included. Once version_ goes from 1 to 2,
      // a request that still carries "v1" no longer matches and gets the full body.
      if (req.get_header_value("If-None-Match") == etag) {
        ++not_modified_;
        res.status = 304;
        return;
      }
      res.set_content("<doc v=\"" + std::to_string(version_.load()) + "\"/>", "application/xml");
    });
    server_->Get("/fresh.png", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_header("ETag", "\"p\"");
      res.set_header("Cache-Control", "max-age=3600");
      res.set_content(Png(), "image/png");
    });
    server_->Get("/dated.png", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits_;
      const std::string date = "Tue, 22 Dec 2026 10:00:00 GMT";
      res.set_header("Last-Modified", date);
      res.set_header("Cache-Control", "no-cache");
      // Compared as text without parsing the date, so the client must repeat Last-Modified
      // character for character.
      if (req.get_header_value("If-Modified-Since") == date) {
        ++not_modified_;
        res.status = 304;
        return;
      }
      res.set_content(Png(), "image/png");
    });
    server_->Get("/private", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits_;
      if (req.has_header("If-None-Match")) ++not_modified_;  // must never be asked so
      res.set_header("ETag", "\"s\"");
      res.set_header("Cache-Control", "no-store");
      res.set_content("secret", "text/plain");
    });
    // Keep-alive has to be on, as a server that closed after each answer would leave no connection
    // to share.
    server_.Start(/*keep_alive=*/true);
  }

  Request Text(const std::string& path, const Options& options = Options()) {
    Request r = GetText(server_.Url(path), options);
    // The ASSERT macros only work in functions that return void, so a request that does not finish
    // is recorded as a failure here and still returned.
    EXPECT_TRUE(PumpUntilDone(r));
    return r;
  }

  kiln::test::LoopbackServer server_;
  std::atomic<int> hits_{0};
  std::atomic<int> not_modified_{0};
  std::atomic<int> version_{1};
};

TEST_F(CacheTest, RequestsToOneServerShareOneConnection) {
  // The statistics are running totals for the process, so the test compares the difference: eight
  // transfers over one newly opened connection.
  const auto before = engine::net::GetStatistics();
  for (int i = 0; i < 8; ++i) {
    version_ = i;  // a new body each time: every answer is a full one
    EXPECT_EQ(Text("/doc").Text(), "<doc v=\"" + std::to_string(i) + "\"/>");
  }
  const auto after = engine::net::GetStatistics();
  EXPECT_EQ(after.transfers - before.transfers, 8);
  EXPECT_EQ(after.connections_opened - before.connections_opened, 1);
}

TEST_F(CacheTest, UnchangedDocumentCostsA304AndKeepsItsCopy) {
  const Request first = Text("/doc");
  EXPECT_FALSE(first.FromCache());
  // A serial other than 0 marks an answer that was stored. The later checks rely on it: the same
  // serial means the same stored copy, a new one means it was replaced.
  ASSERT_NE(first.CacheSerial(), 0u);

  const Request again = Text("/doc");
  EXPECT_EQ(not_modified_, 1);
  EXPECT_TRUE(again.FromCache());
  // The 304 does not show to the caller, who sees a success with the stored body.
  EXPECT_FALSE(again.TransportFailed() || again.HttpFailed());
  EXPECT_EQ(again.Text(), "<doc v=\"1\"/>");
  EXPECT_EQ(again.CacheSerial(), first.CacheSerial());

  version_ = 2;
  const Request changed = Text("/doc");
  EXPECT_FALSE(changed.FromCache());
  EXPECT_EQ(changed.Text(), "<doc v=\"2\"/>");
  EXPECT_NE(changed.CacheSerial(), first.CacheSerial());
  EXPECT_EQ(hits_, 3);  // "no-cache": asked every time
}

TEST_F(CacheTest, PicturesAreDownloadedAndDecodedOnceWhileCurrent) {
  for (const char* path : {"/fresh.png", "/dated.png"}) {
    SCOPED_TRACE(path);
    // Both paths share the counters, so they start from zero for each.
    hits_ = 0;
    not_modified_ = 0;
    Request first = GetPicture(server_.Url(path));
    ASSERT_TRUE(PumpUntilDone(first));
    ASSERT_NE(first.Picture(), nullptr) << first.Error();
    Request again = GetPicture(server_.Url(path));
    ASSERT_TRUE(PumpUntilDone(again));
    // The very picture decoded the first time.
    EXPECT_EQ(again.Picture(), first.Picture());
    EXPECT_TRUE(again.FromCache());
    if (std::string(path) == "/fresh.png") {
      EXPECT_EQ(hits_, 1);  // fresh for an hour: not even asked
    } else {
      EXPECT_EQ(hits_, 2);
      EXPECT_EQ(not_modified_, 1);
    }
  }
  // A smaller limit than the one the stored picture passed still holds.
  Options tight;
  // The stored picture has 2x1 = 2 pixels, so a limit of 1 must refuse it although a fresh copy is
  // at hand.
  tight.max_picture_pixels = 1;
  Request small = GetPicture(server_.Url("/fresh.png"), tight);
  ASSERT_TRUE(PumpUntilDone(small));
  EXPECT_TRUE(small.TransportFailed());
  EXPECT_EQ(small.Picture(), nullptr);
}

TEST_F(CacheTest, APictureAskedForAgainWhileItsDownloadRunsSharesIt) {
  hits_ = 0;
  // Three asks at once; the first handle is dropped before the answer: the download goes on
  // for the others.
  auto first = std::make_unique<Request>(GetPicture(server_.Url("/fresh.png")));
  Request second = GetPicture(server_.Url("/fresh.png"));
  Request third = GetPicture(server_.Url("/fresh.png"));
  // Dropped before the first pump, so the shared download cannot yet have been handed over to any
  // of the three.
  first.reset();
  ASSERT_TRUE(PumpUntilDone(second));
  ASSERT_TRUE(PumpUntilDone(third));
  ASSERT_NE(second.Picture(), nullptr) << second.Error();
  // Equal pointers show that the picture was also decoded once, not just fetched once.
  EXPECT_EQ(third.Picture(), second.Picture());
  EXPECT_EQ(hits_, 1);
}

TEST_F(CacheTest, RevalidateAsksEvenWhenFreshAndNoStoreIsNeverKept) {
  Request first = GetPicture(server_.Url("/fresh.png"));
  ASSERT_TRUE(PumpUntilDone(first));
  Options ask;
  ask.revalidate = true;
  Request asked = GetPicture(server_.Url("/fresh.png"), ask);
  ASSERT_TRUE(PumpUntilDone(asked));
  // The route ignores If-None-Match and sends the whole picture again, so the second hit is a full
  // answer.
  EXPECT_EQ(hits_, 2);
  ASSERT_NE(asked.Picture(), nullptr);

  hits_ = 0;
  Text("/private");
  Text("/private");
  EXPECT_EQ(hits_, 2);
  // Needs no reset above, because the /fresh.png handler does not touch this counter.
  EXPECT_EQ(not_modified_, 0);
}

TEST(HttpCachePolicyTest, CacheControlDirectives) {
  using engine::net::HttpCache;
  struct Case {
    const char* header;
    bool store;
    bool no_cache;
    long max_age;
  };
  // A max_age of -1 means that none was given, while an unreadable or negative age counts as 0,
  // which is stale at once. Directive names match in any case, and quotes around a number are
  // accepted.
  const Case cases[] = {
      {"", true, false, -1},
      {"no-cache", true, true, -1},
      {"No-Store", false, false, -1},
      {"public, max-age=60", true, false, 60},
      {"max-age=\"30\", must-revalidate", true, false, 30},
      {"max-age=soon", true, false, 0},
      {"max-age=-5", true, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.header);
    const HttpCache::Policy p = HttpCache::ParsePolicy(k.header);
    EXPECT_EQ(p.store, k.store);
    EXPECT_EQ(p.no_cache, k.no_cache);
    EXPECT_EQ(p.max_age, k.max_age);
  }
}

TEST(HttpCacheBoundTest, LeastRecentlyUsedGoesFirst) {
  // Three bodies of 1000 bytes fill the 3000 exactly, so whatever else an entry is charged for
  // pushes the third one over the limit and forces an eviction.
  engine::net::HttpCache cache(3000);
  engine::net::Response r;
  r.status = 200;
  r.etag = "\"x\"";
  // All entries get this same time, so the eviction order can come only from the order of use.
  const auto now = engine::net::HttpCache::Clock::now();
  for (const char* key : {"a", "b"}) cache.Store(key, r, std::string(1000, 'x'), nullptr, now);
  ASSERT_NE(cache.Find("a"), nullptr);  // "b" is now the least recently used
  cache.Store("c", r, std::string(1000, 'x'), nullptr, now);
  EXPECT_EQ(cache.Find("b"), nullptr);
  EXPECT_NE(cache.Find("a"), nullptr);
  EXPECT_NE(cache.Find("c"), nullptr);
  EXPECT_LE(cache.bytes(), 3000u);
  // An answer larger than the whole cache is not kept at all.
  EXPECT_EQ(cache.Store("d", r, std::string(5000, 'x'), nullptr, now), nullptr);
}

}  // namespace
