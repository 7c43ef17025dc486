// vdp end to end: the real program in a window on a private X server, typed at and clicked on
// with xdotool, its window compared with what vdp-script draws for the same input; and vdp
// with no display at all.
//
// The window runs far longer than the scripted run it is compared with (millions of passes
// against 100000), so it may show a few more light-red pixels where the trajectory still
// settles onto the limit cycle: every light-red pixel of the script's picture must be light red
// in the window, the window may have at most kExtraPoints more, and every other pixel (axes,
// background, panel, texts) must be the same in both.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "instruments/strip.h"
#include "platform/font.h"
#include "tests/window/x11_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::uint32_t kLightRed = 0xFF5555;
constexpr std::uint32_t kGreen = 0x00AA00;
constexpr std::uint32_t kRed = 0xAA0000;
constexpr int kExtraPoints = 60;
// The instrument strip below the screen: the window shows a 640x(480 + kStripHeight) picture.
constexpr int kStripHeight = strip::kHeight;
constexpr int kPictureHeight = 480 + kStripHeight;
// On this desktop the largest whole factor that fits is 2: a 1280x1152 window.
constexpr int kDesktopWidth = 1400, kDesktopHeight = 1200;

// For sanitizer builds: what the libraries under SDL keep is no leak of vdp's.
const std::string kLeakCheck = "LSAN_OPTIONS=print_suppressions=0:suppressions=" VDP_LSAN_SUPPRESSIONS;

std::string MakeTempDir() {
  std::string path = (fs::temp_directory_path() / "vdp-window-test-XXXXXX").string();
  return mkdtemp(path.data()) ? path : "";
}

// The 640x480 screen shown in a window's contents: the screen and the strip below it scaled by
// a whole factor and centred, black around them. Fails unless every screen pixel is a uniform
// block (no smoothing) and the margins are black.
::testing::AssertionResult ScreenOf(const Image& shot, Image& screen) {
  const int factor = std::min(shot.width / 640, shot.height / kPictureHeight);
  if (factor < 1)
    return ::testing::AssertionFailure() << "window " << shot.width << "x" << shot.height << " is too small";
  const int left = (shot.width - 640 * factor) / 2, top = (shot.height - kPictureHeight * factor) / 2;
  screen = Image{640, 480, std::vector<std::uint32_t>(640 * 480)};
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const int sx = x - left, sy = y - top;
      const bool inside = sx >= 0 && sx < 640 * factor && sy >= 0 && sy < 480 * factor;
      const bool strip = sx >= 0 && sx < 640 * factor && sy >= 480 * factor && sy < kPictureHeight * factor;
      if (strip) continue;
      if (!inside) {
        if (shot.At(x, y) != 0)
          return ::testing::AssertionFailure() << "margin pixel (" << x << ", " << y << ") is not black";
        continue;
      }
      const std::uint32_t block = shot.At(left + sx / factor * factor, top + sy / factor * factor);
      if (shot.At(x, y) != block) {
        return ::testing::AssertionFailure() << "window pixel (" << x << ", " << y << ") differs from the rest of its "
                                             << factor << "x" << factor << " block";
      }
      screen.rgb[(sy / factor) * 640 + sx / factor] = block;
    }
  }
  return ::testing::AssertionSuccess();
}

// The smooth scaling of a full screen: the picture (the screen and the strip) fills the
// screen's height, centred, and window pixel x shows the average of the picture columns its
// span [(x - left) * 640 / width, (x - left + 1) * 640 / width) covers, weighted by the part
// covered; likewise for rows. The picture is read back from the window pixels that lie wholly
// inside one picture pixel (at a scale of 2 or more each picture pixel has one); every other
// window pixel must then be that average of them, to within rounding, and the margins black.
struct Smooth {
  int left, top, width, height;

  static Smooth Of(int windowWidth, int windowHeight, int pictureHeight = kPictureHeight) {
    const int height = windowHeight, width = windowHeight * 640 / pictureHeight;
    return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
  }
  // The first window pixel lying wholly inside picture pixel i of count along size pixels.
  static int Inside(int i, int size, int count) { return (i * size + count - 1) / count; }
  // The window pixel whose centre lies on picture pixel i and whose left or top edge does not:
  // a pick there must land on i.
  static int Straddling(int i, int size, int count) { return (2 * i * size - count + 2 * count - 1) / (2 * count); }
};

::testing::AssertionResult SmoothScreenOf(const Image& shot, Image& screen) {
  const Smooth s = Smooth::Of(shot.width, shot.height);
  Image picture{640, kPictureHeight, std::vector<std::uint32_t>(640 * kPictureHeight)};
  for (int j = 0; j < kPictureHeight; ++j) {
    for (int i = 0; i < 640; ++i) {
      const int x = Smooth::Inside(i, s.width, 640), y = Smooth::Inside(j, s.height, kPictureHeight);
      if ((x + 1) * 640 > (i + 1) * s.width || (y + 1) * kPictureHeight > (j + 1) * s.height)
        return ::testing::AssertionFailure()
               << "picture pixel (" << i << ", " << j << ") has no window pixel inside it";
      picture.rgb[j * 640 + i] = shot.At(s.left + x, s.top + y);
    }
  }
  // The parts of picture pixels 0..count-1 that window pixel p of size covers.
  const auto parts = [](int p, int size, int count) {
    std::vector<std::pair<int, double>> out;
    const double from = static_cast<double>(p) * count / size, to = static_cast<double>(p + 1) * count / size;
    for (int i = static_cast<int>(from); i < count && i < to; ++i)
      out.emplace_back(i, (std::min<double>(to, i + 1) - std::max<double>(from, i)) / (to - from));
    return out;
  };
  std::vector<std::vector<std::pair<int, double>>> columnParts(s.width), rowParts(s.height);
  for (int p = 0; p < s.width; ++p) columnParts[p] = parts(p, s.width, 640);
  for (int p = 0; p < s.height; ++p) rowParts[p] = parts(p, s.height, kPictureHeight);
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const int px = x - s.left, py = y - s.top;
      const std::uint32_t got = shot.At(x, y);
      if (px < 0 || px >= s.width || py < 0 || py >= s.height) {
        if (got != 0) return ::testing::AssertionFailure() << "margin pixel (" << x << ", " << y << ") is not black";
        continue;
      }
      for (int shift : {16, 8, 0}) {
        double expected = 0;
        for (const auto& [j, wy] : rowParts[py])
          for (const auto& [i, wx] : columnParts[px]) expected += wx * wy * ((picture.At(i, j) >> shift) & 0xFF);
        if (std::abs(static_cast<double>((got >> shift) & 0xFF) - expected) > 1.01) {
          std::ostringstream covered;
          for (const auto& [j, wy] : rowParts[py])
            for (const auto& [i, wx] : columnParts[px])
              covered << " (" << i << ", " << j << ") " << std::hex << picture.At(i, j) << std::dec << " x" << wx * wy;
          return ::testing::AssertionFailure() << "window pixel (" << x << ", " << y << ") is " << std::hex << got
                                               << ", not the average of the picture pixels it covers:" << covered.str();
        }
      }
    }
  }
  screen = Image{640, 480, std::vector<std::uint32_t>(picture.rgb.begin(), picture.rgb.begin() + 640 * 480)};
  return ::testing::AssertionSuccess();
}

struct Rect {
  int left, top, right, bottom;  // inclusive
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The panel's lines of the last integrated point: they depend on how long the plot ran.
constexpr Rect kLastPointLines{170, 260, 479, 277};

struct Differences {
  int trajectory = 0;  // light-red pixels in the script's picture
  int extra = 0, missing = 0, different = 0;
  std::string where;
};

Differences Compare(const Image& window, const Image& script, const std::vector<Rect>& ignore) {
  Differences d;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t w = window.At(x, y), s = script.At(x, y);
      d.trajectory += s == kLightRed;
      if (w == s || std::any_of(ignore.begin(), ignore.end(), [&](const Rect& r) { return r.Contains(x, y); }))
        continue;
      int& count = w == kLightRed ? d.extra : s == kLightRed ? d.missing : d.different;
      if (&count != &d.extra && d.where.size() < 200) {
        char text[64];
        std::snprintf(text, sizeof text, " (%d, %d) window %06X script %06X;", x, y, w, s);
        d.where += text;
      }
      ++count;
    }
  }
  return d;
}

::testing::AssertionResult Report(bool same, const Differences& d) {
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << d.different << " pixels differ, " << d.missing << " of " << d.trajectory
                                       << " trajectory pixels missing, " << d.extra << " extra:" << d.where;
}

bool SizesAre640x480(const Image& a, const Image& b) {
  return a.width == 640 && a.height == 480 && b.width == 640 && b.height == 480;
}

// The same trajectory, run longer in the window: the rule at the top of this file.
::testing::AssertionResult SamePlot(const Image& window, const Image& script, const std::vector<Rect>& ignore = {}) {
  if (!SizesAre640x480(window, script)) return ::testing::AssertionFailure() << "the pictures are not both 640x480";
  const Differences d = Compare(window, script, ignore);
  return Report(d.different == 0 && d.missing == 0 && d.extra <= kExtraPoints, d);
}

// After a restart the trajectory begins with the step the previous one reached, which differs
// between the window and the scripted run; its points then fall a little differently on the
// fast parts of the cycle. Everything but the trajectory must still be the same, and at most
// 1 in 25 of the trajectory pixels may differ either way.
::testing::AssertionResult SimilarPlot(const Image& window, const Image& script) {
  if (!SizesAre640x480(window, script)) return ::testing::AssertionFailure() << "the pictures are not both 640x480";
  const Differences d = Compare(window, script, {});
  return Report(d.different == 0 && (d.missing + d.extra) * 25 <= d.trajectory, d);
}

// Pixel for pixel the same inside a rectangle.
::testing::AssertionResult SameRegion(const Image& window, const Image& script, const Rect& r) {
  if (!SizesAre640x480(window, script)) return ::testing::AssertionFailure() << "the pictures are not both 640x480";
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      if (window.At(x, y) != script.At(x, y)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The plot has started: the horizontal axis is on the screen.
bool AxesShown(const Image& shot) {
  Image screen;
  return ScreenOf(shot, screen) && screen.At(0, 240) == 0x555555;
}

// The menu is open: the background is green.
bool MenuShown(const Image& shot) { return shot.At(0, 0) == kGreen; }

// The program waits for the click on a new start point: the strip says so in yellow, below the
// screen.
bool Picking(const Image& shot) {
  for (int y = shot.height * 480 / kPictureHeight; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (shot.At(x, y) == 0xFFFF55) return true;
  return false;
}

// The top 640x480 of a picture of the window: the screen without the strip.
Image Top(const Image& picture) {
  Image top{640, 480, std::vector<std::uint32_t>(640 * 480)};
  if (picture.width == 640 && picture.height >= 480) std::copy_n(picture.rgb.begin(), 640 * 480, top.rgb.begin());
  return top;
}

// vdp-script's picture at the end of a script.
Image ScriptPicture(const std::string& dir, const std::string& script) {
  const std::string scriptPath = dir + "/input.vdp", pngPath = dir + "/script.png";
  std::ofstream(scriptPath) << script;
  const ShellResult run = Shell(std::string(VDP_SCRIPT_EXE) + " --png " + pngPath + " " + scriptPath, 60);
  EXPECT_EQ(run.status, 0) << "vdp-script failed on:\n" << script;
  const std::optional<Image> image = ReadPng(pngPath);
  EXPECT_TRUE(image) << "no picture from vdp-script";
  return image.value_or(Image{});
}

// vdp-script's composed picture at the end of a script with the views shown, cut to its top
// 640x480: the screen with the layers.
Image ScriptViews(const std::string& dir, const std::string& script, const std::string& views) {
  const std::string scriptPath = dir + "/input.vdp", pngPath = dir + "/views.png";
  std::ofstream(scriptPath) << script;
  const ShellResult run =
      Shell(std::string(VDP_SCRIPT_EXE) + " --views " + views + " --views-png " + pngPath + " " + scriptPath, 60);
  EXPECT_EQ(run.status, 0) << "vdp-script failed on:\n" << script;
  const std::optional<Image> image = ReadPng(pngPath);
  EXPECT_TRUE(image) << "no picture from vdp-script";
  return Top(image.value_or(Image{}));
}

constexpr std::uint32_t kCycleColor = 0x3CE6C8;  // the true cycle's own colour

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the window tests cannot run";
    ASSERT_TRUE(Installed("xdotool")) << "the window tests need xdotool (Debian package xdotool)";
    std::string error;
    ASSERT_TRUE(server_.Start(desktopWidth_, desktopHeight_, error)) << error;
    client_.emplace(server_.Display());
    ASSERT_TRUE(client_->Connected()) << "cannot connect to Xvfb on " << server_.Display();
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
  }

  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Starts vdp (with these options) on the private server and waits for its window.
  void StartVdp(std::vector<std::string> options = {}) {
    options.insert(options.begin(), VDP_EXE);
    ASSERT_TRUE(
        vdp_.Start(options, {"DISPLAY=" + server_.Display(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", kLeakCheck}, dir_));
    const ShellResult found = Xdotool("search --sync --onlyvisible --name ^vdp");
    ASSERT_EQ(found.status, 0) << "no vdp window appeared; vdp said: " << vdp_.Stderr();
    window_ = std::stoul(found.out);
    // Without a window manager the keyboard goes where the focus is put.
    ASSERT_EQ(Xdotool("windowfocus --sync " + std::to_string(window_)).status, 0);
  }

  ShellResult Xdotool(const std::string& arguments) {
    return Shell("DISPLAY=" + server_.Display() + " xdotool " + arguments, 20);
  }

  // Keys by their X names, typed with a pause between them.
  void Keys(const std::string& names) { ASSERT_EQ(Xdotool("key --delay 150 " + names).status, 0) << names; }

  std::optional<Image> Capture() { return client_->Capture(window_); }

  // The window's contents as soon as ready says they show what is awaited (captured every
  // 50 ms, at most 15 s).
  Image CaptureWhen(const std::function<bool(const Image&)>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    for (;;) {
      std::optional<Image> shot = Capture();
      if (shot && ready(*shot)) return *shot;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the window never showed what was awaited";
        return shot ? *shot : Image{};
      }
      std::this_thread::sleep_for(50ms);
    }
  }

  // The window's contents once two captures 300 ms apart show the same screen (at most 15 s;
  // the strip's figures go on changing), checked for scaling and margins and turned back into
  // the 640x480 screen.
  Image SettledScreen(const std::function<bool(const Image&)>& ready = nullptr) {
    std::optional<Image> before = Capture();
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    const auto screenOf = [this](const std::optional<Image>& shot) {
      Image screen;
      if (shot) (void)read_(*shot, screen);
      return screen.rgb;
    };
    for (;;) {
      std::this_thread::sleep_for(300ms);
      std::optional<Image> now = Capture();
      const bool settled = before && now && before->width == now->width && before->height == now->height &&
                           !screenOf(now).empty() && screenOf(before) == screenOf(now);
      if ((settled && (!ready || ready(*now))) || std::chrono::steady_clock::now() > deadline) {
        EXPECT_TRUE(settled) << "the window did not settle";
        Image screen;
        if (now) {
          EXPECT_TRUE(read_(*now, screen));
        }
        return screen;
      }
      before = std::move(now);
    }
  }

  // Waits for vdp to end; its exit code, or -1 when it did not end within 10 s.
  int ExitCode() {
    const std::optional<int> code = vdp_.Wait(10s);
    return code.value_or(-1);
  }

  int desktopWidth_ = kDesktopWidth, desktopHeight_ = kDesktopHeight;
  // How SettledScreen reads the screen out of the window's contents.
  std::function<::testing::AssertionResult(const Image&, Image&)> read_ = ScreenOf;
  XServer server_;
  std::optional<XClient> client_;
  std::string dir_;
  Process vdp_;
  unsigned long window_ = 0;
};

// The plot, then Print Screen, then a resize, then Esc.
TEST_F(WindowTest, ShowsThePlotSavesItAndScalesToTheWindow) {
  StartVdp();
  const Image script = ScriptPicture(dir_, "run 100000\n");
  const std::optional<Image> first = Capture();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 1280);
  EXPECT_EQ(first->height, 2 * kPictureHeight);
  const Image screen = SettledScreen(AxesShown);
  EXPECT_TRUE(SamePlot(screen, script));

  // Print Screen never overwrites: with files of the names of the next seconds already there,
  // the picture gets the suffix -1.
  std::vector<std::string> taken;
  const std::time_t now = std::time(nullptr);
  for (int second = 0; second < 4; ++second) {
    const std::time_t at = now + second;
    std::tm local{};
    localtime_r(&at, &local);
    char name[32];
    std::strftime(name, sizeof name, "vdp-%Y%m%d-%H%M%S", &local);
    taken.push_back(name);
    std::ofstream(dir_ + "/" + name + ".png");
  }
  Keys("Print");
  std::string saved;
  for (int tries = 0; tries < 100 && saved.empty(); ++tries) {
    std::this_thread::sleep_for(50ms);
    for (const std::string& name : taken) {
      if (fs::exists(dir_ + "/" + name + "-1.png")) saved = dir_ + "/" + name + "-1.png";
    }
  }
  ASSERT_FALSE(saved.empty()) << "Print Screen saved no vdp-YYYYMMDD-HHMMSS-1.png";
  // Written: the strip's help line says where it went, in white.
  CaptureWhen([](const Image& shot) {
    const int factor = shot.height / kPictureHeight;
    for (int y = factor * (480 + 44); y < factor * (480 + 52); ++y)
      for (int x = 0; x < shot.width; ++x)
        if (shot.At(x, y) == 0xFFFFFF) return true;
    return false;
  });
  for (const std::string& name : taken)
    EXPECT_EQ(fs::file_size(dir_ + "/" + name + ".png"), 0u) << name << " was overwritten";
  // What the window shows: the screen and the strip below it.
  const std::optional<Image> picture = ReadPng(saved);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->height, kPictureHeight);
  EXPECT_TRUE(SamePlot(Top(*picture), script));

  // A window of other proportions: the largest whole factor that fits (1), centred.
  ASSERT_EQ(Xdotool("windowsize --sync " + std::to_string(window_) + " 1000 600").status, 0);
  const Image resized = SettledScreen([](const Image& shot) { return shot.width == 1000 && shot.height == 600; });
  EXPECT_TRUE(SamePlot(resized, script));

  Keys("Escape");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(vdp_.Stdout(), "");
}

// F12 saves the plotted orbit since its start as CSV, with the true orbit's columns while its
// view is shown; the program never sees the key (no menu opens).
TEST_F(WindowTest, F12SavesThePlottedOrbitAsCsv) {
  StartVdp({"--views", "orbit"});
  SettledScreen(AxesShown);
  Keys("F12");
  std::string saved;
  for (int tries = 0; tries < 100 && saved.empty(); ++tries) {
    std::this_thread::sleep_for(50ms);
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("vdp-orbit-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".csv")
        saved = entry.path().string();
    }
  }
  ASSERT_FALSE(saved.empty()) << "F12 saved no vdp-orbit-YYYYMMDD-HHMMSS.csv";
  std::this_thread::sleep_for(300ms);
  std::ifstream in(saved);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "t,x,y,true_x,true_y");
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    // From the default start (0, 0) the true point never moves.
    ASSERT_EQ(line.substr(line.size() - 4), ",0,0") << line;
  }
  EXPECT_GT(lines, 1000);
  const Image screen = SettledScreen();
  EXPECT_NE(screen.At(0, 0), kGreen) << "F12 opened the menu";
  Keys("Escape");
  EXPECT_EQ(ExitCode(), 0);
}

// A menu session typed at the window: open the menu, set Sx to 60, close it, quit.
TEST_F(WindowTest, MenuSessionFromTheKeyboard) {
  StartVdp();
  SettledScreen(AxesShown);
  Keys("s");
  const Image menu = SettledScreen([](const Image& shot) { return shot.At(0, 0) == kGreen; });
  EXPECT_EQ(menu.At(0, 0), kGreen) << "the background is not green while the menu is open";
  EXPECT_EQ(menu.At(165, 165), kRed) << "no red panel";
  EXPECT_TRUE(SamePlot(menu, ScriptPicture(dir_, "run 100000\ntype s\n"), {kLastPointLines}));

  Keys("s 6 0 Return");
  const Image entered = SettledScreen();
  EXPECT_TRUE(
      SamePlot(entered, ScriptPicture(dir_, "run 100000\ntype s\ntype s\ntype 60\nkey Enter\n"), {kLastPointLines}));

  Keys("Escape");
  const Image narrower = SettledScreen([](const Image& shot) { return shot.At(0, 0) == 0; });
  EXPECT_TRUE(SimilarPlot(
      narrower, ScriptPicture(dir_, "run 100000\ntype s\ntype s\ntype 60\nkey Enter\nkey Esc\nrun 1000000\n")));

  Keys("Escape");
  EXPECT_EQ(ExitCode(), 0);
}

// Two clicks: the first starts the pick, the second, on pixel (600, 60), sets the start point,
// which the menu then shows.
TEST_F(WindowTest, MouseClickSetsTheStartPoint) {
  StartVdp();
  SettledScreen(AxesShown);
  // Window pixel (1201, 121) lies in the 2x2 block of screen pixel (600, 60).
  ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(window_) + " 1201 121 click 1").status, 0);
  CaptureWhen(Picking);
  ASSERT_EQ(Xdotool("click 1").status, 0);
  const std::string pick = "run 100000\nmouse 1 600 60\nmouse 0 600 60\nmouse 1 600 60\nmouse 0 600 60\n";
  EXPECT_TRUE(SimilarPlot(SettledScreen(), ScriptPicture(dir_, pick + "run 1000000\n")));
  Keys("s");
  const Image menu = SettledScreen([](const Image& shot) { return shot.At(0, 0) == kGreen; });
  constexpr Rect kStartPointLines{160, 190, 480, 207};
  EXPECT_TRUE(SameRegion(menu, ScriptPicture(dir_, pick + "run 1000\ntype s\n"), kStartPointLines));
  Keys("Escape Escape");
  EXPECT_EQ(ExitCode(), 0);
}

// The strip below the screen, read off the window: a line of text where the font puts it,
// the pause control, and a click on the strip that the program never sees.
TEST_F(WindowTest, StripShowsTheInstrumentsAndTakesItsOwnClicks) {
  StartVdp();
  SettledScreen(AxesShown);
  // Strip pixel (x, y) of a 2x capture; text line n of the strip has its top at row 4 + 10n.
  const auto stripPixel = [](const Image& shot, int x, int y) { return shot.At(2 * x, 2 * (480 + y)); };
  // Whether line n shows the text from the column on, drawn by the screen's font in that colour
  // on the background.
  const auto shows = [&](const Image& shot, int line, const std::string& text, std::uint32_t color, int column = 0,
                         std::uint32_t background = 0) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
          const bool on = kFont8x8[static_cast<unsigned char>(text[i])][row] & (0x80 >> col);
          const int x = (column + static_cast<int>(i)) * 8 + col;
          if (stripPixel(shot, x, 4 + 10 * line + row) != (on ? color : background)) return false;
        }
      }
    }
    return true;
  };
  const auto line = [&](const Image& shot, int n) {
    std::vector<std::uint32_t> pixels;
    for (int y = 4 + 10 * n; y < 12 + 10 * n; ++y)
      for (int x = 0; x < 640; ++x) pixels.push_back(stripPixel(shot, x, y));
    return pixels;
  };
  // The true cycle comes from a background computation: wait for it.
  const Image shot = CaptureWhen([&](const Image& shot) {
    return shows(shot, 1, "true cycle (K 2): T 7.62987448  A 2.019891385  off by +", 0x55FF55);
  });
  EXPECT_TRUE(shows(shot, 4, "any key: menu \xFA K X Y S Z E W in menu", 0x00AAAA));
  EXPECT_TRUE(shows(shot, 0, "t ", 0xFFFFFF));

  // Pause (the control at strip columns 416..471 of line 3): its label turns to "run", and t
  // stands still while the strip is drawn on (the point under the pointer, on line 2, follows
  // the pointer) until it runs on.
  const std::string pause = "mousemove --window " + std::to_string(window_) + " 880 1036 click 1";
  const auto labelled = [&](const char* label) {
    return [&, label](const Image& shot) { return shows(shot, 3, label, 0xFFFFFF, 52, 0x0000AA); };
  };
  ASSERT_EQ(Xdotool(pause).status, 0);
  const Image pausedShot = CaptureWhen(labelled(" run   "));
  const auto paused = line(pausedShot, 0), pointerBefore = line(pausedShot, 2);
  ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(window_) + " 400 300").status, 0);
  const Image later = CaptureWhen([&](const Image& shot) { return line(shot, 2) != pointerBefore; });
  EXPECT_EQ(line(later, 0), paused) << "t went on while paused";
  ASSERT_EQ(Xdotool(pause).status, 0);
  const Image running = CaptureWhen([&](const Image& shot) { return line(shot, 0) != paused; });
  EXPECT_TRUE(labelled(" pause ")(running)) << "t went on, but the control did not say so";

  // A click on the strip starts no pick: a key then opens the menu at once.
  ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(window_) + " 100 1000 click 1").status, 0);
  Keys("s");
  const Image menu = SettledScreen([](const Image& shot) { return shot.At(0, 0) == kGreen; });
  EXPECT_EQ(menu.At(0, 0), kGreen) << "the key did not open the menu";
  Keys("Escape Escape");
  EXPECT_EQ(ExitCode(), 0);
}

// vdp on a desktop of another size.
template <int Width, int Height>
class DesktopTest : public WindowTest {
 protected:
  void SetUp() override {
    desktopWidth_ = Width;
    desktopHeight_ = Height;
    WindowTest::SetUp();
  }
};

// A 1200-row display with a sharp 2x picture (1092 rows): F11 makes the window the whole
// screen with the picture smoothly scaled to its 1200 rows; the program sees no key, a pick
// lands on the picture pixel under the pointer, F11 again brings back the sharp 2x window, and
// the strip's control fills the screen as F11 does.
class FullScreenTest : public DesktopTest<1920, 1200> {};

TEST_F(FullScreenTest, F11FillsTheScreenAndPicksFollowTheScaling) {
  StartVdp();
  SettledScreen(AxesShown);
  Keys("F11");
  read_ = SmoothScreenOf;
  const auto full = [](const Image& shot) { return shot.width == 1920 && shot.height == 1200; };
  const Image screen = SettledScreen(full);
  const std::optional<Image> shot = Capture();
  ASSERT_TRUE(shot && full(*shot));
  // F11 is no key of the program's: the plot goes on, no menu.
  EXPECT_TRUE(SimilarPlot(screen, ScriptPicture(dir_, "run 1000000\n")));
  // The horizontal axis, one screen row, shows at least half grey on some window row.
  const Smooth s = Smooth::Of(1920, 1200);
  int darkest = 0;
  for (int y = s.top + 239 * s.height / kPictureHeight; y <= s.top + 241 * s.height / kPictureHeight; ++y)
    darkest = std::max(darkest, static_cast<int>(shot->At(s.left + 20, y) & 0xFF));
  EXPECT_GE(darkest, 0x55 / 2) << "the horizontal axis is not visible";

  // A screen pixel near (600, 102) is picked at the window pixel whose centre lies on it but
  // whose left and top edges lie on the pixel before it: the first such column and row.
  int column = 600, row = 102;
  const auto straddles = [](int i, int size, int count) {
    return (Smooth::Straddling(i, size, count) * count / size) == i - 1;
  };
  while (column < 640 && !straddles(column, s.width, 640)) ++column;
  while (row < 480 && !straddles(row, s.height, kPictureHeight)) ++row;
  ASSERT_LT(column, 640);
  ASSERT_LT(row, 480);
  const int x = s.left + Smooth::Straddling(column, s.width, 640),
            y = s.top + Smooth::Straddling(row, s.height, kPictureHeight);
  ASSERT_EQ((x - s.left) * 640 / s.width, column - 1);
  ASSERT_EQ((y - s.top) * kPictureHeight / s.height, row - 1);
  ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(window_) + " " + std::to_string(x) + " " +
                    std::to_string(y) + " click 1")
                .status,
            0);
  CaptureWhen(Picking);
  ASSERT_EQ(Xdotool("click 1").status, 0);
  const std::string at = std::to_string(column) + " " + std::to_string(row);
  const std::string pick =
      "run 100000\nmouse 1 " + at + "\nmouse 0 " + at + "\nmouse 1 " + at + "\nmouse 0 " + at + "\n";
  Keys("s");
  const Image menu = SettledScreen([this](const Image& shot) {
    Image screen;
    return read_(shot, screen) && screen.At(0, 0) == kGreen;
  });
  constexpr Rect kStartPointLines{160, 190, 480, 207};
  EXPECT_TRUE(SameRegion(menu, ScriptPicture(dir_, pick + "run 1000\ntype s\n"), kStartPointLines));

  Keys("Escape F11");
  read_ = ScreenOf;
  const Image back =
      SettledScreen([](const Image& shot) { return shot.width == 1280 && shot.height == 2 * kPictureHeight; });
  EXPECT_EQ(back.At(0, 240), 0x555555u) << "the sharp 2x window did not come back";

  // The strip's "full screen" control (strip columns 536..639 of line 5) does what F11 does.
  read_ = SmoothScreenOf;
  ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(window_) + " 1180 1077 click 1").status, 0);
  SettledScreen(full);
  const std::optional<Image> again = Capture();
  ASSERT_TRUE(again && full(*again)) << "the strip's control did not fill the screen";
  Keys("Escape");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(vdp_.Stderr(), "");
}

// The axes' pixels of the script's picture (those the start of the trajectory does not cover)
// that show at least half grey at the window pixel whose centre lies on them, in a window
// picture scaled smoothly as s.
int AxisPixelsShown(const Image& script, const Image& shot, const Smooth& s) {
  int shown = 0;
  for (int j = 0; j < 480; ++j) {
    for (int i = 0; i < 640; ++i) {
      if (script.At(i, j) != 0x555555) continue;
      const int x = Smooth::Straddling(i, s.width, 640), y = Smooth::Straddling(j, s.height, kPictureHeight);
      shown += (shot.At(s.left + x, s.top + y) & 0xFF) >= 0x55 / 2;
    }
  }
  return shown;
}

// A 1080p projector, where no whole factor fits: in full screen the picture fills the screen's
// 1080 rows, black bars beside it, and each pixel of the axes (one-pixel lines) shows at least
// half grey at the window pixel whose centre lies on it.
class ProjectorTest : public DesktopTest<1920, 1080> {};

TEST_F(ProjectorTest, FullScreenScalesThePictureToTheScreensRows) {
  StartVdp();
  Keys("F11");
  const Smooth s = Smooth::Of(1920, 1080);
  ASSERT_EQ(s.height, 1080);
  const Image script = ScriptPicture(dir_, "run 100\n");
  const int axes = static_cast<int>(std::count(script.rgb.begin(), script.rgb.end(), 0x555555u));
  ASSERT_GT(axes, 1000);
  int axis = 0;
  std::optional<Image> shot;
  for (int tries = 0; tries < 50; ++tries, std::this_thread::sleep_for(100ms)) {
    shot = Capture();
    ASSERT_TRUE(shot);
    if (shot->width != 1920 || shot->height != 1080) continue;
    axis = AxisPixelsShown(script, *shot, s);
    if (axis == axes) break;
  }
  ASSERT_EQ(shot->width, 1920);
  ASSERT_EQ(shot->height, 1080);
  EXPECT_EQ(axis, axes) << "axis pixels not visible";
  EXPECT_EQ(shot->At(s.left - 1, 540), 0u) << "no black bar beside the picture";
  EXPECT_EQ(shot->At(s.left + s.width, 540), 0u) << "no black bar beside the picture";
  Keys("Escape");
  EXPECT_EQ(ExitCode(), 0);
}

// A desktop 800 rows high, where 1x would leave a third of it empty: the window opens 800 rows
// high with the picture scaled smoothly by 1.47, and each pixel of the axes (one-pixel lines)
// shows at least half grey at the window pixel whose centre lies on it.
class LowDesktopTest : public DesktopTest<1400, 800> {};

TEST_F(LowDesktopTest, OpensFilledAndKeepsOnePixelLinesVisible) {
  StartVdp();
  const Smooth s = Smooth::Of(800 * 640 / kPictureHeight, 800);
  std::optional<Image> shot = Capture();
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width, s.width);
  ASSERT_EQ(shot->height, 800);
  const Image script = ScriptPicture(dir_, "run 100\n");
  // The axes' pixels that the start of the trajectory does not cover.
  const int axes = static_cast<int>(std::count(script.rgb.begin(), script.rgb.end(), 0x555555u));
  ASSERT_GT(axes, 1000);
  int axis = 0;
  for (int tries = 0; tries < 50; ++tries, std::this_thread::sleep_for(100ms)) {
    shot = Capture();
    ASSERT_TRUE(shot);
    axis = AxisPixelsShown(script, *shot, s);
    if (axis == axes) break;
  }
  EXPECT_EQ(axis, axes) << "axis pixels not visible";
  Keys("Escape");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(vdp_.Stderr(), "");
}

// The toggles of the strip's last line show the layers over the screen, pixel for pixel as
// vdp-script composes them after the same input, and hide them again.
TEST_F(WindowTest, ViewTogglesShowTheLayersAsTheComposedPicture) {
  StartVdp();
  SettledScreen(AxesShown);
  // The toggles cycle, nullclines and field at strip row 58 (line 5), in a 2x window.
  const std::string at = "mousemove --window " + std::to_string(window_);
  for (const int x : {75, 160, 244}) ASSERT_EQ(Xdotool(at + " " + std::to_string(2 * x) + " 1076 click 1").status, 0);
  Keys("s");
  const auto menuWithCycle = [](const Image& shot) {
    return shot.At(0, 0) == kGreen && std::count(shot.rgb.begin(), shot.rgb.end(), kCycleColor) > 1000;
  };
  const Image layered = SettledScreen(menuWithCycle);
  const Image composed = ScriptViews(dir_, "run 100000\ntype s\n", "cycle,nullclines,field");
  EXPECT_TRUE(SamePlot(layered, composed, {kLastPointLines}));
  EXPECT_GT(std::count(composed.rgb.begin(), composed.rgb.end(), kCycleColor), 1000);

  for (const int x : {75, 160, 244}) ASSERT_EQ(Xdotool(at + " " + std::to_string(2 * x) + " 1076 click 1").status, 0);
  const Image plain =
      SettledScreen([](const Image& shot) { return std::count(shot.rgb.begin(), shot.rgb.end(), kCycleColor) == 0; });
  EXPECT_TRUE(SamePlot(plain, ScriptPicture(dir_, "run 100000\ntype s\n"), {kLastPointLines}));
  Keys("Escape Escape");
  EXPECT_EQ(ExitCode(), 0);
}

// vdp --views starts with the views shown: the layers over the screen and the time panel
// below the strip, the window sized by the scaling's rule for the taller picture.
template <int Width, int Height>
class ViewsTest : public DesktopTest<Width, Height> {
 protected:
  // Starts vdp with the cycle and the time panel: its window opens width x height, filled by
  // the picture, and shows the true cycle and the panel's x(t).
  void StartsWithTheViews(int width, int height) {
    this->StartVdp({"--views", "cycle,time"});
    const std::optional<Image> first = this->Capture();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, width);
    EXPECT_EQ(first->height, height);
    std::optional<Image> shot;
    for (int tries = 0; tries < 50; ++tries) {
      shot = this->Capture();
      ASSERT_TRUE(shot);
      if (std::count(shot->rgb.begin(), shot->rgb.end(), kCycleColor) > 1000) break;
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_GT(std::count(shot->rgb.begin(), shot->rgb.end(), kCycleColor), 1000) << "no true cycle";
    // The panel's x(t) in its own orange, below the strip.
    constexpr int kTaller = kPictureHeight + 160;
    int orange = 0;
    for (int y = (kPictureHeight * shot->height + kTaller - 1) / kTaller; y < shot->height; ++y)
      for (int x = 0; x < shot->width; ++x) orange += shot->At(x, y) == 0xF08C3C;
    EXPECT_GT(orange, 200) << "no x(t) below the strip";
    this->Keys("Escape");
    EXPECT_EQ(this->ExitCode(), 0);
  }
};

// On the usual desktop 1x would leave much of its height empty (the picture without the panel
// opens sharp at 2x): the window fills the height, smoothly scaled.
using UsualDesktopViewsTest = ViewsTest<kDesktopWidth, kDesktopHeight>;
TEST_F(UsualDesktopViewsTest, StartsWithTheViewsAskedFor) {
  StartsWithTheViews(kDesktopHeight * 640 / (kPictureHeight + 160), kDesktopHeight);
}

// On a taller desktop the picture with the panel opens sharp at 2x.
using TallDesktopViewsTest = ViewsTest<1400, 1500>;
TEST_F(TallDesktopViewsTest, StartsWithTheViewsAskedFor) { StartsWithTheViews(1280, 2 * (kPictureHeight + 160)); }

// Every way to end vdp from outside the program's own keys, wherever it is waiting.
TEST_F(WindowTest, EndsTheOrderlyWayOrOnCtrlBreak) {
  struct Case {
    const char* name;
    const char* before;           // xdotool arguments that bring vdp where it waits, or ""
    bool (*there)(const Image&);  // the window shows it waits there
    std::function<void()> end;
    int exitCode;
    const char* out;
  };
  const auto close = [this] { ASSERT_TRUE(client_->RequestClose(window_)); };
  const Case cases[] = {
      {"Esc in the plot", "", AxesShown, [this] { Keys("Escape"); }, 0, ""},
      {"window closed in the plot", "", AxesShown, close, 0, ""},
      {"window closed in the menu", "key s", MenuShown, close, 0, ""},
      {"window closed in the entry field", "key --delay 150 s s 6", MenuShown, close, 0, ""},
      {"window closed during a pick", "click 1", Picking, close, 0, ""},
      {"window destroyed from outside", "", AxesShown,
       [this] { ASSERT_EQ(Xdotool("windowclose " + std::to_string(window_)).status, 0); }, 0, ""},
      {"Ctrl+Pause", "", AxesShown, [this] { Keys("ctrl+Pause"); }, 255, "^C\n"},
      {"Ctrl+C in the terminal", "", AxesShown, [this] { vdp_.Signal(SIGINT); }, 255, "^C\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartVdp();
    if (*c.before) {
      ASSERT_EQ(Xdotool(c.before).status, 0);
    }
    CaptureWhen(c.there);
    c.end();
    EXPECT_EQ(ExitCode(), c.exitCode);
    EXPECT_EQ(vdp_.Stdout(), c.out);
    EXPECT_EQ(vdp_.Stderr(), "");
  }
}

// What the window tells the window manager: its title in UTF-8, and that it is never to be
// made smaller than the screen with the instrument strip below it.
TEST_F(WindowTest, TellsTheWindowManagerItsTitleAndSmallestSize) {
  StartVdp();
  EXPECT_EQ(client_->Property(window_, "_NET_WM_NAME"), "UTF8_STRING vdp \xE2\x80\x94 Van der Pol phase plane");
  EXPECT_EQ(client_->Property(window_, "WM_NAME"), "STRING vdp - Van der Pol phase plane");
  EXPECT_EQ(client_->MinimumSize(window_), std::make_pair(640, 480 + strip::kHeight));
  Keys("Escape");
  EXPECT_EQ(ExitCode(), 0);
}

// No display: the graphics start-up report on the terminal, then one key ends it.
// The X server ends under vdp, in the plot and in the menu: vdp must end by itself, with a
// message and a non-zero exit code, neither hanging nor crashing.
TEST_F(WindowTest, EndsWithAFailureWhenTheDisplayGoesAway) {
  for (const char* before : {"", "key s", "key --delay 150 s s 6"}) {
    SCOPED_TRACE(*before ? before : "in the plot");
    if (!client_) {
      std::string error;
      ASSERT_TRUE(server_.Start(kDesktopWidth, kDesktopHeight, error)) << error;
      client_.emplace(server_.Display());
    }
    StartVdp();
    if (*before) {
      ASSERT_EQ(Xdotool(before).status, 0);
    }
    CaptureWhen(*before ? MenuShown : AxesShown);
    client_.reset();  // this test's own connection must not outlive the server either
    server_.Stop();
    const int code = ExitCode();
    EXPECT_NE(code, -1) << "vdp did not end";
    EXPECT_NE(code, 0);
    EXPECT_LT(code, 128) << "vdp died of a signal";
    EXPECT_NE(vdp_.Stderr(), "");
  }
}

TEST(NoDisplay, ReportsTheFailureAndEndsAfterAKey) {
  struct Case {
    const char* name;
    const char* driver;  // SDL_VIDEODRIVER, or nullptr for unset
    const char* input;
  };
  const Case cases[] = {
      {"any video driver, a key", nullptr, "x"},
      {"the X11 driver, a key", "x11", "x"},
      {"end of input", nullptr, ""},
  };
  const std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Process vdp;
    // Without XDG_RUNTIME_DIR too: no library's complaint joins the report.
    std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR", kLeakCheck};
    if (c.driver) env.push_back(std::string("SDL_VIDEODRIVER=") + c.driver);
    ASSERT_TRUE(vdp.Start({VDP_EXE}, env, dir, c.input));
    EXPECT_EQ(vdp.Wait(10s).value_or(-1), 1);
    EXPECT_EQ(vdp.Stdout(), "Graphics ERROR!!! (-2)\nGraphics hardware not detected\n");
    // One line beside it on what to do instead, and no library's complaint.
    EXPECT_EQ(vdp.Stderr(),
              "vdp: no display for the window: run it on a desktop (DISPLAY or WAYLAND_DISPLAY set), or without one "
              "as vdp-script (see vdp-script --help)\n");
  }
  fs::remove_all(dir);
}

}  // namespace
