#pragma once
// A program that records how it was started, for tests of whatever starts
// programs: "recorder" in a test folder appends a line to "runs" at each
// start, its working folder to "cwd", and its arguments, one a line, to
// "args" (aside, then renamed, so that a test waiting for "args" sees it
// whole, and "cwd" before it).
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/TestFolder.h"

namespace testsupport {

inline void WriteArgumentRecorder(const TestFolder& dir) {
  dir.Write("recorder", "#!/bin/sh\necho run >> '" + dir.Posix("runs") + "'\npwd > '" + dir.Posix("cwd") +
                            "'\nprintf '%s\\n' \"$@\" > '" +
                            dir.Posix("args.tmp") + "' && mv '" + dir.Posix("args.tmp") + "' '" + dir.Posix("args") +
                            "'\n");
  std::filesystem::permissions(dir.Posix("recorder"), std::filesystem::perms::owner_all);
}

// The arguments of the recorder's last start, one a line.
inline std::vector<std::string> RecordedArguments(const TestFolder& dir) {
  std::vector<std::string> lines;
  const std::string text = dir.Read("args");
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

}  // namespace testsupport
