#pragma once
// A short MP3 file without tags: silent MPEG-1 layer III frames at 128 kbit/s
// and 44.1 kHz, enough for an MPEG reader to find and check its first frame.
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

inline void WriteMpegFrames(const std::string& posixPath, int frames = 8) {
  // 144 * 128000 / 44100 bytes a frame, no padding.
  constexpr size_t kFrameBytes = 417;
  std::vector<char> frame(kFrameBytes, 0);
  frame[0] = static_cast<char>(0xFF);
  frame[1] = static_cast<char>(0xFB);
  frame[2] = static_cast<char>(0x90);
  frame[3] = static_cast<char>(0x44);
  std::ofstream out(posixPath, std::ios::binary);
  for (int i = 0; i < frames; ++i) out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
}

}  // namespace testsupport
