#pragma once
// A virtual display (Xvfb) of the test's own, gone with the test. Its screen is kept in a
// file as well, so a test can take a picture of what the display shows.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Screenshot.h"

namespace testsupport {

class VirtualDisplay {
 public:
  VirtualDisplay() {
    // A number no other display of this machine holds (tests run side by side).
    number_ = 150 + static_cast<int>(getpid() % 100);
    while (std::filesystem::exists("/tmp/.X" + std::to_string(number_) + "-lock")) ++number_;
    char pattern[] = "/tmp/varokett-display-XXXXXX";
    if (mkdtemp(pattern) != nullptr) screenDir_ = pattern;
    pid_ = fork();
    if (pid_ == 0) {
      const std::string display = ":" + std::to_string(number_);
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-fbdir",
             screenDir_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number_);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) usleep(50'000);
    ready_ = std::filesystem::exists(socket);
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    if (!screenDir_.empty()) std::filesystem::remove_all(screenDir_, ignored);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ready() const { return ready_; }
  std::string name() const { return ":" + std::to_string(number_); }

  // What the display shows now (empty when its screen file cannot be read). Xvfb keeps the
  // screen as an X window dump: a header of big-endian 32-bit fields, a colour map, then rows
  // of 32-bit pixels top down.
  engine::Image Capture() const {
    engine::Image image;
    std::ifstream in(screenDir_ + "/Xvfb_screen0", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto field = [&](size_t i) -> uint32_t {
      const size_t at = i * 4;
      if (at + 4 > bytes.size()) return 0;
      return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    const uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    const uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const size_t pixels = size_t{headerSize} + size_t{colours} * 12;
    if (bitsPerPixel != 32 || width == 0 || pixels + size_t{bytesPerLine} * height > bytes.size()) return image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgba.resize(size_t{width} * height * 4);
    for (uint32_t row = 0; row < height; ++row) {
      const uint8_t* src = bytes.data() + pixels + size_t{row} * bytesPerLine;
      uint8_t* dst = image.rgba.data() + size_t{height - 1 - row} * width * 4;  // rows bottom-up
      for (uint32_t x = 0; x < width; ++x, src += 4, dst += 4) {
        // 0x00RRGGBB, least significant byte first when byteOrder is 0.
        const uint32_t p = byteOrder == 0 ? uint32_t{src[0]} | uint32_t{src[1]} << 8 | uint32_t{src[2]} << 16
                                          : uint32_t{src[3]} | uint32_t{src[2]} << 8 | uint32_t{src[1]} << 16;
        dst[0] = static_cast<uint8_t>(p >> 16);
        dst[1] = static_cast<uint8_t>(p >> 8);
        dst[2] = static_cast<uint8_t>(p);
        dst[3] = 255;
      }
    }
    return image;
  }

 private:
  int number_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string screenDir_;
};

}  // namespace testsupport
