#pragma once
// A program that records how it was started, for tests of whatever starts
// programs: "recorder" in a test folder appends a line to "runs" at each
// start, its working folder to "cwd", its environment to "env", its
// arguments each ended by a NUL to "argv" (exact whatever they hold: line
// breaks included), and one a line to "args" (each aside, then renamed, so
// that a test waiting for "args" sees it whole, and "cwd", "env" and "argv"
// before it).
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/TestFolder.h"

namespace testsupport {

inline void WriteArgumentRecorder(const TestFolder& dir) {
  dir.Write("recorder", "#!/bin/sh\necho run >> '" + dir.Posix("runs") + "'\npwd > '" + dir.Posix("cwd") +
                            "'\nenv > '" + dir.Posix("env.tmp") + "' && mv '" + dir.Posix("env.tmp") + "' '" +
                            dir.Posix("env") + "'\nprintf '%s\\0' \"$@\" > '" + dir.Posix("argv.tmp") + "' && mv '" +
                            dir.Posix("argv.tmp") + "' '" + dir.Posix("argv") + "'\nprintf '%s\\n' \"$@\" > '" +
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

// The arguments of the recorder's last start exactly as it was given them.
inline std::vector<std::string> RecordedArgv(const TestFolder& dir) {
  std::vector<std::string> arguments;
  const std::string text = dir.Read("argv");
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\0', start);
    arguments.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return arguments;
}

// File names that a start must hand over as one argument each, as they are:
// one that reads as an option, one with a line break, with blanks, with
// double quotes, and one with what a shell or a command line would act on.
inline const std::vector<std::string>& AwkwardFileNames() {
  static const std::vector<std::string> names = {
      "-n.txt", "--help.txt", "line\nbreak.txt", "two  blanks .txt", "say \"cheese\".txt",
      "back\\slash\\\" '$HOME' `x` %f.txt"};
  return names;
}

}  // namespace testsupport
