/*
 * Names a file after the local time, creates it under the first free variant of that name, and
 * hands the open stream to the caller's write function. The stream is opened and closed here, so
 * write must leave it open.
 */
#include "backends/sdl/screenshot.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace screenshot {

std::string Save(bool (*write)(std::FILE* file)) { return Save(write, nullptr, "png"); }

std::string Save(bool (*write)(std::FILE* file), const char* kind, const char* extension) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char time[32], stamp[48];
  std::strftime(time, sizeof time, "%Y%m%d-%H%M%S", &local);
  std::snprintf(stamp, sizeof stamp, "vdp-%s%s%s", kind ? kind : "", kind ? "-" : "", time);
  // A second save within one second finds the plain name taken and gets -1. An open error other
  // than EEXIST ends the search.
  for (int n = 0; n < 1000; ++n) {
    char name[64];
    if (n == 0) {
      std::snprintf(name, sizeof name, "%s.%s", stamp, extension);
    } else {
      std::snprintf(name, sizeof name, "%s-%d.%s", stamp, n, extension);
    }
    // Created here or not at all: an existing picture is never overwritten.
    std::FILE* file = std::fopen(name, "wbx");
    if (!file) {
      if (errno == EEXIST) continue;
      std::fprintf(stderr, "vdp: cannot save %s: %s\n", name, std::strerror(errno));
      return std::string("not saved: ") + std::strerror(errno);
    }
    // fclose runs whatever write returned, and its own failure counts too, because buffered bytes
    // may fail to reach the disk only then.
    const bool written = write(file);
    if (std::fclose(file) != 0 || !written) {
      std::fprintf(stderr, "vdp: cannot write %s\n", name);
      std::remove(name);
      return std::string("not saved: cannot write ") + name;
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(name, error);
    return "saved " + (error ? std::string(name) : path.string());
  }
  std::fprintf(stderr, "vdp: cannot save: too many files named %s\n", stamp);
  return "not saved: too many files of this second";
}

}  // namespace screenshot
