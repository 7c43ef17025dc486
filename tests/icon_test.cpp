// vdp-icon: the icons keep the program's screen sharp at every size.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

#ifdef VDP_ICON_EXE
namespace {

// Every pixel of the orbit and of the axes in the 256x256 square at the screen's centre lands
// on a lit icon pixel: shrinking drops no part of a one-pixel line.
TEST(Icon, EverySizeKeepsTheOrbitAndTheAxesWhole) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string screenPath = (dir / "vdp-test-icon-screen.png").string();
  const CommandResult drawn = RunCommand(std::string(VDP_SCRIPT_EXE) + " --png " + screenPath + " " + VDP_ICON_SCRIPT);
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const RgbImage screen = ReadPng(screenPath);
  ASSERT_EQ(screen.width, 640);
  const int left = 320 - 128, top = 240 - 128;
  for (const int size : {48, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string iconPath = (dir / "vdp-test-icon.png").string();
    const CommandResult made =
        RunCommand(std::string(VDP_ICON_EXE) + " " + screenPath + " 256 " + std::to_string(size) + " " + iconPath);
    ASSERT_EQ(made.status, 0) << made.err;
    const RgbImage icon = ReadPng(iconPath);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    int lit = 0, missed = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        if (screen.At(left + x, top + y) == 0) continue;
        ++lit;
        if (icon.At(x * size / 256, y * size / 256) == 0) ++missed;
      }
    }
    EXPECT_GT(lit, 1000);
    EXPECT_EQ(missed, 0);
    if (size == 256) {
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(icon.At(x, y), screen.At(left + x, top + y)) << x << ", " << y;
    }
    std::filesystem::remove(iconPath);
  }
  std::filesystem::remove(screenPath);
}

}  // namespace
#endif
