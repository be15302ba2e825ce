/*
 * Runs the HTTP client against a loopback server: text and picture downloads, limits, redirects,
 * time-outs, cancelling and certificates. The fixture registers its routes and then starts the
 * server. Tests fetch with BlockingGet, which returns a finished Response, or with GetText and
 * GetPicture, whose Request reports the outcome of an accepted address only after the main thread
 * pumps. Two failures are kept apart: an HTTP failure is an answer with an error status, a
 * transport failure means no usable result. The HTTPS test brings its own server and certificate.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/Http.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/support/LoopbackServer.h"

namespace {

using engine::net::BlockingGet;
using engine::net::GetPicture;
using engine::net::GetText;
using engine::net::Options;
using engine::net::Request;

using TestServer = kiln::test::LoopbackServer;

using kiln::test::AppendBytes;
using kiln::test::PumpUntilDone;

// A 3x2 picture whose top-left pixel is red and the rest blue.
std::vector<unsigned char> SamplePixels() {
  std::vector<unsigned char> rgb;
  // Six pixels of three bytes, 18 in all, row by row from the top, so index 0 is the top-left one.
  for (int i = 0; i < 6; ++i) {
    const bool red = i == 0;
    rgb.insert(rgb.end(), {static_cast<unsigned char>(red ? 255 : 0), 0,
                           static_cast<unsigned char>(red ? 0 : 255)});
  }
  return rgb;
}

std::string SamplePng() {
  std::string out;
  const auto rgb = SamplePixels();
  // The encoder passes its output to AppendBytes in pieces, with &out as the context pointer. The
  // last argument is the row stride: 3 pixels of 3 bytes, 9 in all.
  stbi_write_png_to_func(&AppendBytes, &out, 3, 2, 3, rgb.data(), 3 * 3);
  return out;
}

// A complete, well-formed picture, so when the client refuses it the reason is the format and not
// damage.
std::string SampleBmp() {
  std::string out;
  const auto rgb = SamplePixels();
  stbi_write_bmp_to_func(&AppendBytes, &out, 3, 2, 3, rgb.data());
  return out;
}

// Just over the default limit of 2048x2048 pixels, in one small file.
std::string OverDefaultLimitPng() {
  std::string out;
  // 2049 x 2048 is 4196352 pixels, one column of 2048 more than the limit of 4194304. The even
  // grey compresses well, which keeps the body small.
  const std::vector<unsigned char> grey(2049u * 2048u, 128);
  stbi_write_png_to_func(&AppendBytes, &out, 2049, 2048, 1, grey.data(), 2049);
  return out;
}

std::string SampleJpeg() {
  std::string out;
  const auto rgb = SamplePixels();
  // Quality 100 keeps the loss low enough for red and blue to stay apart in the loose comparison
  // of the decoding test.
  stbi_write_jpg_to_func(&AppendBytes, &out, 3, 2, 3, rgb.data(), 100);
  return out;
}

// Googletest builds a new fixture for each test, so a test may stop its server without touching
// the others.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The arrow reaches the httplib server for adding routes, the dot the wrapper that starts it,
    // stops it and builds addresses. Routes go in before Start, so the handler table does not
    // change while requests are served.
    server_->Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    server_->Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<html>gone</html>", "text/html");
    });
    server_->Get("/png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(SamplePng(), "image/png");
    });
    server_->Get("/jpeg", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(SampleJpeg(), "image/jpeg");
    });
    server_->Get("/bmp", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(SampleBmp(), "image/bmp");
    });
    server_->Get("/over-limit.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(OverDefaultLimitPng(), "image/png");
    });
    server_->Get("/broken.png", [](const httplib::Request&, httplib::Response& res) {
      // The signature takes 8 bytes and the header chunk 25, so 40 bytes keep the picture's size
      // readable but cut off its pixel data.
      res.set_content(SamplePng().substr(0, 40), "image/png");
    });
    server_->Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'x'), "text/plain");
    });
    // No length announced: the limit has to hold while the body streams in.
    server_->Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        const std::string chunk(1024, 'y');
        // sink.done() is not called here, so the body has no end of its own: it stops when a write
        // fails because the client has gone.
        return sink.write(chunk.data(), chunk.size());
      });
    });
    // Several megabytes of no announced length, in odd-sized chunks, and the same announced.
    server_->Get("/pattern", [](const httplib::Request& req, httplib::Response& res) {
      if (req.has_param("announced")) {
        res.set_content(Pattern(), "application/octet-stream");
        return;
      }
      res.set_chunked_content_provider(
          "application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
            // The body is 2621453 bytes, so it goes out as 337 chunks of 7777 and a last one of
            // 604. The offset counts the body bytes already sent.
            const std::string& all = Pattern();
            if (offset >= all.size()) {
              sink.done();
              return true;
            }
            const std::size_t n = std::min<std::size_t>(7777, all.size() - offset);
            return sink.write(all.data() + offset, n);
          });
    });
    server_->Get("/quick-enough", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.set_content("in time", "text/plain");
    });
    server_->Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      res.set_content("late", "text/plain");
    });
    server_->Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      // The number is how many redirects are still to come: /hop/2 leads to /hop/1, then /hop/0,
      // which answers with text.
      const int left = std::stoi(req.matches[1]);
      if (left == 0) {
        res.set_content("arrived", "text/plain");
      } else {
        res.set_redirect(server_.Url("/hop/" + std::to_string(left - 1)));
      }
    });
    server_->Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    server_.Start();
  }

  static const std::string& Pattern() {
    // Built once, on first use, and kept until the program ends. Initialising a function's static
    // is thread-safe in C++, which matters as both the server's threads and the test call this.
    static const std::string bytes = [] {
      std::string b((5u << 19) + 13, '\0');  // 2.5 MiB and a few bytes
      // The low byte of i * 131 repeats every 256 bytes. The i >> 11 term changes every 2048
      // bytes, so bytes 2048 apart differ and data shifted by that much does not compare equal.
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 131) ^ (i >> 11));
      return b;
    }();
    return bytes;
  }

  // Short limits for the time-out tests: half a second in total, against the 1.5 s that /slow
  // takes to answer.
  static Options Quick() {
    Options options;
    options.connect_timeout_ms = 1000;
    options.total_timeout_ms = 500;
    return options;
  }

  TestServer server_;
};

TEST_F(HttpTest, TextRequestCompletesThroughThePump) {
  Request request = GetText(server_.Url("/text"));
  EXPECT_FALSE(request.IsDone());  // nothing moves until the engine pumps
  // The count belongs to the module and not to this request, so one left running by an earlier
  // test would show up here.
  EXPECT_EQ(engine::net::RunningRequests(), 1);
  ASSERT_TRUE(PumpUntilDone(request));
  EXPECT_FALSE(request.TransportFailed());
  EXPECT_FALSE(request.HttpFailed());
  EXPECT_EQ(request.Status(), 200);
  EXPECT_EQ(request.Text(), "hello");
  EXPECT_TRUE(request.Error().empty());
  EXPECT_EQ(request.Picture(), nullptr);
  EXPECT_EQ(engine::net::RunningRequests(), 0);  // released once done
}

TEST_F(HttpTest, ErrorStatusIsAnHttpFailureWithItsStatusLineAndBody) {
  Request request = GetText(server_.Url("/missing"));
  ASSERT_TRUE(PumpUntilDone(request));
  // The exchange itself worked, so only the HTTP flag is set, and the server's error page stays
  // readable as the text.
  EXPECT_FALSE(request.TransportFailed());
  EXPECT_TRUE(request.HttpFailed());
  EXPECT_EQ(request.Status(), 404);
  EXPECT_NE(request.Error().find("404"), std::string::npos) << request.Error();
  EXPECT_EQ(request.Text(), "<html>gone</html>");

  const engine::net::Response blocking = BlockingGet(server_.Url("/missing"));
  EXPECT_FALSE(blocking.transport_failed);
  EXPECT_TRUE(blocking.http_failed);
  EXPECT_EQ(blocking.status, 404);
  EXPECT_NE(blocking.error.find("404"), std::string::npos);
}

TEST_F(HttpTest, BlockingGetReturnsTheBody) {
  const engine::net::Response response = BlockingGet(server_.Url("/text"));
  EXPECT_FALSE(response.transport_failed);
  EXPECT_FALSE(response.http_failed);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "hello");
}

TEST_F(HttpTest, PicturesAreDecodedFromPngAndJpeg) {
  for (const char* path : {"/png", "/jpeg"}) {
    SCOPED_TRACE(path);
    Request request = GetPicture(server_.Url(path));
    ASSERT_TRUE(PumpUntilDone(request));
    ASSERT_FALSE(request.TransportFailed()) << request.Error();
    engine::PictureRef picture = request.Picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    // The result has four channels although the sources have three: 3 x 2 x 4 is 24 bytes, with
    // alpha filled in as 255.
    ASSERT_EQ(picture->rgba.size(), 3u * 2u * 4u);
    // Top row first: the red pixel leads. JPEG is lossy, so compare loosely.
    const std::uint8_t* first = picture->Pixel(0, 0);
    const std::uint8_t* last = picture->Pixel(2, 1);
    EXPECT_GT(first[0], 150);
    EXPECT_LT(first[2], 100);
    EXPECT_LT(last[0], 100);
    EXPECT_GT(last[2], 150);
    EXPECT_EQ(first[3], 255);
  }
}

TEST_F(HttpTest, PictureThatDoesNotDecodeIsAFailedDownload) {
  // Only PNG and JPEG are read, though the decoder knows a BMP.
  for (const char* path : {"/broken.png", "/text", "/bmp"}) {
    SCOPED_TRACE(path);
    Request request = GetPicture(server_.Url(path));
    ASSERT_TRUE(PumpUntilDone(request));
    // The server answered these with status 200, so the failure comes from decoding. It is
    // reported as a transport failure, since HttpFailed is about the status.
    EXPECT_TRUE(request.TransportFailed());
    EXPECT_NE(request.Error().find("picture could not be decoded"), std::string::npos)
        << request.Error();
    EXPECT_EQ(request.Picture(), nullptr);
  }
  // An error page is reported as such, not as a picture that failed to decode.
  Request missing = GetPicture(server_.Url("/missing"));
  ASSERT_TRUE(PumpUntilDone(missing));
  EXPECT_FALSE(missing.TransportFailed());
  EXPECT_TRUE(missing.HttpFailed());
  EXPECT_EQ(missing.Picture(), nullptr);
}

TEST_F(HttpTest, PictureWithTooManyPixelsIsRefusedBeforeDecoding) {
  Options options;
  options.max_picture_pixels = 5;  // the sample has 6
  Request request = GetPicture(server_.Url("/png"), options);
  ASSERT_TRUE(PumpUntilDone(request));
  EXPECT_TRUE(request.TransportFailed());
  EXPECT_NE(request.Error().find("more than 5 pixels"), std::string::npos) << request.Error();

  // Without a limit of its own a request keeps to what the module's pictures need.
  Request large = GetPicture(server_.Url("/over-limit.png"));
  ASSERT_TRUE(PumpUntilDone(large));
  EXPECT_TRUE(large.TransportFailed());
  EXPECT_NE(large.Error().find("2049x2048 is more than 4194304 pixels"), std::string::npos)
      << large.Error();
}

// The transfer runs on its own thread: a main thread that does not pump for longer than
// the time-out (a long frame) neither stalls it nor makes it time out.
TEST_F(HttpTest, TransferGoesOnWhileTheMainThreadIsBusy) {
  Options options = Quick();
  // The answer comes after 300 ms, within this limit of 1000 ms, while the main thread sleeps for
  // 1500 ms. If the limit were checked only at the next pump, the request would wrongly count as
  // timed out.
  options.total_timeout_ms = 1000;
  Request request = GetText(server_.Url("/quick-enough"), options);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(request.IsDone());  // handed over only by the pump
  // One pump is enough, because the transfer has already finished on its own thread and only the
  // handing over is left.
  engine::net::Pump();
  ASSERT_TRUE(request.IsDone());
  EXPECT_FALSE(request.TransportFailed()) << request.Error();
  EXPECT_EQ(request.Text(), "in time");
}

TEST_F(HttpTest, OnlyHttpAndHttpsAddressesAreFetched) {
  for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                                "127.0.0.1/text", "", "not an address", "javascript:alert(1)"}) {
    SCOPED_TRACE(url);
    Request request = GetText(url);
    EXPECT_TRUE(request.IsDone());  // refused at once, nothing sent
    EXPECT_TRUE(request.TransportFailed());
    EXPECT_FALSE(request.Error().empty());
    const engine::net::Response blocking = BlockingGet(url);
    EXPECT_TRUE(blocking.transport_failed);
    EXPECT_FALSE(blocking.error.empty());
  }
  EXPECT_EQ(engine::net::RunningRequests(), 0);
}

TEST_F(HttpTest, RedirectsAreFollowedUpToTheLimit) {
  // /hop/5 takes five redirects to reach /hop/0 and must work; /hop/6 takes six and must fail.
  // Together they pin the limit at exactly five.
  const engine::net::Response within = BlockingGet(server_.Url("/hop/5"));
  EXPECT_FALSE(within.transport_failed) << within.error;
  EXPECT_EQ(within.body, "arrived");

  const engine::net::Response beyond = BlockingGet(server_.Url("/hop/6"));
  EXPECT_TRUE(beyond.transport_failed);
  EXPECT_FALSE(beyond.error.empty());

  Request async_beyond = GetText(server_.Url("/hop/6"));
  ASSERT_TRUE(PumpUntilDone(async_beyond));
  EXPECT_TRUE(async_beyond.TransportFailed());

  // A redirect may not lead away from http and https.
  const engine::net::Response to_file = BlockingGet(server_.Url("/to-file"));
  EXPECT_TRUE(to_file.transport_failed);
  // Entries for root in that file start with "root:", so finding it would mean the local file had
  // been read.
  EXPECT_EQ(to_file.body.find("root:"), std::string::npos);
}

TEST_F(HttpTest, BodyOverTheLimitFails) {
  Options options;
  // /big announces 4096 bytes, so its size is known up front. /endless sends 1024 at a time: the
  // first chunk just fills the limit and the second goes over it.
  options.max_body_bytes = 1024;
  for (const char* path : {"/big", "/endless"}) {
    SCOPED_TRACE(path);
    const engine::net::Response blocking = BlockingGet(server_.Url(path), options);
    EXPECT_TRUE(blocking.transport_failed);
    EXPECT_NE(blocking.error.find("larger than the limit"), std::string::npos) << blocking.error;

    Request request = GetText(server_.Url(path), options);
    ASSERT_TRUE(PumpUntilDone(request));
    EXPECT_TRUE(request.TransportFailed());
    EXPECT_NE(request.Error().find("larger than the limit"), std::string::npos);
  }
}

TEST_F(HttpTest, LargeBodiesArriveWholeWithOrWithoutAnAnnouncedLength) {
  for (const char* path : {"/pattern", "/pattern?announced=1"}) {
    SCOPED_TRACE(path);
    const engine::net::Response blocking = BlockingGet(server_.Url(path));
    EXPECT_EQ(blocking.error, "");
    // Compared inside EXPECT_TRUE so that a failure prints the size received, where EXPECT_EQ
    // would print both bodies of 2.5 MiB.
    EXPECT_TRUE(blocking.body == Pattern()) << blocking.body.size() << " bytes";
    Request request = GetText(server_.Url(path));
    ASSERT_TRUE(PumpUntilDone(request));
    EXPECT_TRUE(request.Text() == Pattern()) << request.Text().size() << " bytes";
    EXPECT_EQ(request.BytesReceived(), Pattern().size());
  }
}

TEST_F(HttpTest, StalledServerTimesOut) {
  const engine::net::Response blocking = BlockingGet(server_.Url("/slow"), Quick());
  EXPECT_TRUE(blocking.transport_failed);
  EXPECT_FALSE(blocking.error.empty());

  Request request = GetText(server_.Url("/slow"), Quick());
  ASSERT_TRUE(PumpUntilDone(request));
  EXPECT_TRUE(request.TransportFailed());
  // No status line arrived before the limit, so there is no HTTP error to report.
  EXPECT_FALSE(request.HttpFailed());
}

TEST_F(HttpTest, ClosedPortIsATransportFailure) {
  // The address is taken while the server still runs; after Stop nothing listens on that port.
  const std::string url = server_.Url("/text");
  server_.Stop();
  Request request = GetText(url, Quick());
  ASSERT_TRUE(PumpUntilDone(request));
  EXPECT_TRUE(request.TransportFailed());
  EXPECT_FALSE(request.Error().empty());
  EXPECT_TRUE(BlockingGet(url, Quick()).transport_failed);
}

TEST_F(HttpTest, DroppingTheLastHandleCancelsTheTransfer) {
  {
    // /slow keeps the transfer busy for 1.5 s, so it is still running when the handle goes out of
    // scope.
    Request request = GetText(server_.Url("/slow"));
    engine::net::Pump();
    EXPECT_EQ(engine::net::RunningRequests(), 1);
  }
  // The count drops as the handle is destroyed, without waiting for a pump.
  EXPECT_EQ(engine::net::RunningRequests(), 0);
  engine::net::Pump();  // nothing left that could point at the dropped request

  // Copies share one transfer and see the same outcome.
  Request first = GetText(server_.Url("/text"));
  Request second = first;
  // Only the first handle is pumped for; the second must be done as well because both refer to the
  // same transfer.
  ASSERT_TRUE(PumpUntilDone(first));
  EXPECT_TRUE(second.IsDone());
  EXPECT_EQ(second.Text(), "hello");
}

TEST_F(HttpTest, EmptyHandleReadsAsAFinishedFailure) {
  Request request;
  // A default-constructed handle counts as done, so a loop waiting on it ends at once instead of
  // running for ever.
  EXPECT_TRUE(request.IsDone());
  EXPECT_TRUE(request.TransportFailed());
  EXPECT_EQ(request.Picture(), nullptr);
}

// Writes a throw-away self-signed certificate and key that no trust store knows.
bool WriteSelfSignedCertificate(const std::string& cert_path, const std::string& key_path) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = X509_new();
  if (!key || !cert) return false;
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  // Valid for 3600 seconds from now, so the certificate has not expired when the test uses it.
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, which together with signing by its own key makes the
  // certificate self-signed. This comes before X509_sign because the signature covers these
  // fields.
  X509_set_issuer_name(cert, name);
  // X509_sign returns the signature's length, or 0 on failure, hence the comparison.
  bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
  FILE* cert_file = std::fopen(cert_path.c_str(), "w");
  FILE* key_file = std::fopen(key_path.c_str(), "w");
  // No cipher and no passphrase are given, so the key is written unencrypted and the server can
  // load it without asking. If an earlier step failed, nothing is written, but the files opened
  // above are still closed below.
  ok = ok && cert_file && key_file && PEM_write_X509(cert_file, cert) &&
       PEM_write_PrivateKey(key_file, key, nullptr, nullptr, 0, nullptr, nullptr);
  if (cert_file) std::fclose(cert_file);
  if (key_file) std::fclose(key_file);
  // The certificate holds its own reference to the key, so freeing both here does not release
  // anything twice.
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

TEST(HttpsTest, UntrustedCertificateIsRefused) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("kiln-net-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string cert = (dir / "cert.pem").string();
  const std::string key = (dir / "key.pem").string();
  ASSERT_TRUE(WriteSelfSignedCertificate(cert, key));

  TestServer server(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
  // Without this check a server that failed to load its files would also give a transport failure,
  // and the test would pass without a certificate having been refused.
  ASSERT_TRUE(server->is_valid());
  server->Get("/text", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secret", "text/plain");
  });
  server.Start();

  const engine::net::Response blocking = BlockingGet(server.Url("/text", "https"));
  EXPECT_TRUE(blocking.transport_failed);
  // The empty body shows that the client dropped the connection before any of the answer reached
  // the caller.
  EXPECT_TRUE(blocking.body.empty());

  Request request = GetText(server.Url("/text", "https"));
  ASSERT_TRUE(PumpUntilDone(request));
  EXPECT_TRUE(request.TransportFailed());
  EXPECT_TRUE(request.Text().empty());

  server.Stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
