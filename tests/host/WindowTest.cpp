// The desktop window as a user meets it, on a virtual X server: it carries the app's icon,
// the window system may resize it, and after each resize the module draws at the new size
// exactly what it draws when started at that size.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/ImageCodec.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A child process with its output in a file; stopped (TERM, then KILL) when it goes.
class Child {
 public:
  Child(std::vector<std::string> args, const fs::path& output, std::vector<std::string> env = {}) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child's own variables first: the first of a name is the one read.
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) environment.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { Stop(); }
  bool running() const { return pid_ > 0; }
  // Exit code, or -1 when it had to be killed.
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

std::string Slurp(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Xvfb from the PATH or its usual place; empty when it is not installed.
std::string FindXvfb() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const fs::path p = fs::path(dir) / "Xvfb";
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return "";
}

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// What the window shows, as the X server holds it.
Image Grab(Display* x, Window w, int width, int height) {
  Image out;
  XImage* image = XGetImage(x, w, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int px = 0; px < width; ++px) {
      const unsigned long p = XGetPixel(image, px, y);
      unsigned char* o = &out.rgb[(static_cast<size_t>(y) * width + px) * 3];
      o[0] = (p >> 16) & 0xff;
      o[1] = (p >> 8) & 0xff;
      o[2] = p & 0xff;
    }
  }
  XDestroyImage(image);
  return out;
}

Image ReadPng(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  Image out;
  auto decoded = engine::render::DecodeImage(bytes);
  if (!decoded.picture) return out;
  const engine::Picture& p = *decoded.picture;
  out.width = p.width;
  out.height = p.height;
  for (size_t i = 0; i < p.rgba.size(); i += 4)
    out.rgb.insert(out.rgb.end(), &p.rgba[i], &p.rgba[i + 3]);
  return out;
}

void WritePng(const Image& image, const fs::path& file) {
  engine::Picture p(image.width, image.height);
  p.alpha = false;
  for (size_t i = 0, j = 0; i < image.rgb.size(); i += 3, j += 4) {
    p.rgba[j] = image.rgb[i];
    p.rgba[j + 1] = image.rgb[i + 1];
    p.rgba[j + 2] = image.rgb[i + 2];
    p.rgba[j + 3] = 255;
  }
  engine::render::WritePng(file.string(), p);
}

// Pixels whose colour differs by more than one step in some channel.
long Differing(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  long n = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > 1) {
        ++n;
        break;
      }
    }
  }
  return n;
}

Window FindWindow(Display* x, Window parent, const std::string& title) {
  Window root_return, parent_return, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(x, parent, &root_return, &parent_return, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
    if (!found) found = FindWindow(x, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = FindXvfb();
    if (xvfb_.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian: xvfb, xauth); no window";
    char pattern[] = "/tmp/kiln_window_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    // The server picks a free display and writes its number to the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    server_ = std::make_unique<Child>(
        std::vector<std::string>{xvfb_, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "2400x2400x24", "-nolisten", "tcp"},
        dir_ / "xvfb.log");
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[32];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << Slurp(dir_ / "xvfb.log");
    display_name_ = ":" + number.substr(0, number.find('\n'));
    x_ = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(x_, nullptr) << display_name_;
    // A request that fails (a window that went) fails its check, not the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void TearDown() override {
    if (x_) XCloseDisplay(x_);
    server_.reset();
    if (!dir_.empty() && !getenv("KILN_KEEP_WINDOW_SHOTS")) fs::remove_all(dir_);
  }

  // The picture `kiln` draws off-screen when started at that size.
  Image Reference(int width, int height) {
    const fs::path shot =
        dir_ / ("reference_" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    const std::string command = "'" + std::string(KILN_BINARY) + "' run --headless --settings '" +
                                (dir_ / "reference.sqlite").string() + "' --scene-id -2 --screen " +
                                std::to_string(width) + "x" + std::to_string(height) +
                                " --screenshot '" + shot.string() + "@1' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadPng(shot);
  }

  // Waits until the window shows `wanted`; the last picture grabbed, saved beside the run.
  Image AwaitPicture(Window w, const Image& wanted, const std::string& name) {
    Image shown;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x_, w, &a) && a.map_state == IsViewable && a.width == wanted.width &&
          a.height == wanted.height) {
        shown = Grab(x_, w, a.width, a.height);
        if (Differing(shown, wanted) == 0) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (shown.width > 0) WritePng(shown, dir_ / (name + ".png"));
    return shown;
  }

  // `kiln run` in a window of the server with these arguments, and its window.
  std::unique_ptr<Child> StartKiln(const std::vector<std::string>& args, Window* window) {
    std::vector<std::string> argv = {
        KILN_BINARY, "run", "--settings", (dir_ / "settings.sqlite").string(), "--seconds", "120"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Under the leak checker the session bus's own buffer is not counted.
    const char* lsan = getenv("LSAN_OPTIONS");
    const std::string leaks = std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : "") +
                              "suppressions=" + WINDOW_LEAKS_FILE;
    auto kiln = std::make_unique<Child>(
        argv, dir_ / "kiln.log",
        std::vector<std::string>{"DISPLAY=" + display_name_, "SDL_AUDIODRIVER=dummy", leaks});
    *window = 0;
    for (auto deadline = Clock::now() + std::chrono::seconds(20);
         kiln->running() && !*window && Clock::now() < deadline;) {
      *window = FindWindow(x_, DefaultRootWindow(x_), "Kiln");
      if (!*window) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return kiln;
  }

  std::string xvfb_;
  fs::path dir_;
  std::unique_ptr<Child> server_;
  std::string display_name_;
  Display* x_ = nullptr;
};

TEST_F(WindowTest, TheWindowHasTheIconAndFollowsResizesWithTheScreen) {
  const Image start = Reference(1280, 720), wide = Reference(2340, 1080),
              tall = Reference(1080, 2340);
  ASSERT_GT(start.width, 0);
  ASSERT_GT(wide.width, 0);
  ASSERT_GT(tall.width, 0);

  Window w = 0;
  auto kiln = StartKiln({"--scene-id", "-2"}, &w);
  ASSERT_NE(w, 0u) << Slurp(dir_ / "kiln.log");

  // The icon: the window manager's property holds width, height and the pixels.
  Atom icon = XInternAtom(x_, "_NET_WM_ICON", False), type;
  int format;
  unsigned long items = 0, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(x_, w, icon, 0, 2, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data),
            Success);
  ASSERT_EQ(items, 2u) << "no icon";
  const auto* size = reinterpret_cast<unsigned long*>(data);
  EXPECT_EQ(size[0], 64u);
  EXPECT_EQ(size[1], 64u);
  XFree(data);
  // Resizable: the window does not pin its largest size to its smallest.
  XSizeHints hints;
  long supplied = 0;
  if (XGetWMNormalHints(x_, w, &hints, &supplied)) {
    EXPECT_FALSE((hints.flags & PMaxSize) && (hints.flags & PMinSize) &&
                 hints.max_width == hints.min_width && hints.max_height == hints.min_height)
        << "the window keeps one size";
  }

  EXPECT_EQ(Differing(AwaitPicture(w, start, "window_1280x720"), start), 0);
  for (const Image* wanted : {&wide, &tall}) {
    const std::string name =
        "window_" + std::to_string(wanted->width) + "x" + std::to_string(wanted->height);
    SCOPED_TRACE(name);
    // Dragged to the corner and resized, so the whole window is on the server's screen.
    XMoveResizeWindow(x_, w, 0, 0, wanted->width, wanted->height);
    XSync(x_, False);
    EXPECT_EQ(Differing(AwaitPicture(w, *wanted, name), *wanted), 0)
        << "the window does not show the screen drawn at its size (" << dir_ / (name + ".png")
        << ")\n"
        << Slurp(dir_ / "kiln.log");
  }
  EXPECT_EQ(kiln->Stop(), 0) << Slurp(dir_ / "kiln.log");
  const std::string log = Slurp(dir_ / "kiln.log");
  EXPECT_NE(log.find("Screen resized to 2340x1080 with the window"), std::string::npos) << log;
  EXPECT_NE(log.find("Screen resized to 1080x2340 with the window"), std::string::npos) << log;
}

TEST_F(WindowTest, AScreenFixedToLandscapeIsShownWholeInATallWindow) {
  // The tracker fixes landscape when it starts; without a feed it stays on its loading
  // screen, which is enough to see where the picture goes.
  Window w = 0;
  auto kiln = StartKiln(
      {"--scene-id", "1", "--game-id", "1", "--set", "gameDataBaseUrl=http://127.0.0.1:9/", "--set",
       "resourceStoreBaseUrl=http://127.0.0.1:9/store/"},
      &w);
  ASSERT_NE(w, 0u) << Slurp(dir_ / "kiln.log");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  XMoveResizeWindow(x_, w, 0, 0, 1080, 2340);
  XSync(x_, False);
  // The 2340x1080 screen at 1080/2340 of its size: 1080x498 from row 921, black around.
  auto band_lit = [](const Image& image, int top, int bottom) {
    long lit = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const unsigned char* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
        lit += (p[0] | p[1] | p[2]) != 0;
      }
    }
    return lit;
  };
  Image shown;
  for (auto deadline = Clock::now() + std::chrono::seconds(20); Clock::now() < deadline;) {
    XWindowAttributes a;
    if (XGetWindowAttributes(x_, w, &a) && a.map_state == IsViewable && a.width == 1080 &&
        a.height == 2340) {
      shown = Grab(x_, w, a.width, a.height);
      if (band_lit(shown, 0, 915) == 0 && band_lit(shown, 1425, 2340) == 0 &&
          band_lit(shown, 925, 1415) > 1080 * 490 / 2)
        break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_EQ(shown.width, 1080);
  WritePng(shown, dir_ / "window_tracker_1080x2340.png");
  EXPECT_EQ(band_lit(shown, 0, 915), 0) << "above the picture";
  EXPECT_EQ(band_lit(shown, 1425, 2340), 0) << "below the picture";
  EXPECT_GT(band_lit(shown, 925, 1415), 1080 * 490 / 2) << "the picture";
  EXPECT_EQ(kiln->Stop(), 0);
  const std::string log = Slurp(dir_ / "kiln.log");
  EXPECT_NE(log.find("Screen resized to 2340x1080 with the window (kept in the orientation the "
                     "module fixed)"),
            std::string::npos)
      << log;
}

}  // namespace
