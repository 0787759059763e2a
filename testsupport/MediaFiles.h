#pragma once
// Media files tests write with GStreamer's own command-line tool: a
// tone as WAV, and a test picture as motion-JPEG AVI.
#include <filesystem>
#include <string>

#include "testsupport/ToolOutput.h"

namespace testsupport {

// A mono 44.1 kHz tone of the given tenths of a second; false when the tool failed.
inline bool WriteToneWav(const std::string& path, int tenths) {
  testsupport::ToolOutput({"gst-launch-1.0", "-q", "audiotestsrc", "samplesperbuffer=4410",
                           "num-buffers=" + std::to_string(tenths), "!",
                           "audio/x-raw,rate=44100,channels=1,format=S16LE", "!", "wavenc", "!", "filesink",
                           "location=" + path});
  return std::filesystem::exists(path) && std::filesystem::file_size(path) > 44;
}

// frames pictures of width x height at 10 frames a second.
inline bool WriteTestAvi(const std::string& path, int width, int height, int frames) {
  testsupport::ToolOutput({"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=" + std::to_string(frames), "!",
                           "video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
                               ",framerate=10/1",
                           "!", "jpegenc", "!", "avimux", "!", "filesink", "location=" + path});
  return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0;
}

}  // namespace testsupport
