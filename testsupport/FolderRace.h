#pragma once
// Changes a test makes to a watched tree at the moment a folder in it is
// about to get its own watch: the race of a folder that is renamed, moved or
// removed before it is watched, met every time instead of now and then.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "testsupport/Eventually.h"
#include "win32/DirectoryChanges.h"
#include "win32/TextConv.h"

namespace testsupport {

struct FolderRaceStep {
  enum Kind { Make, Move, Remove };
  std::u16string at;    // the folder about to be watched, relative to the watched folder ("s\\x")
  Kind kind;
  std::string path;     // what the step makes, moves or removes, relative POSIX path
  std::string to = {};  // where a move puts it
};

class FolderRace {
 public:
  // Each step is taken once, the first time its folder is about to be watched.
  FolderRace(std::filesystem::path root, std::vector<FolderRaceStep> steps)
      : root_(std::move(root)), steps_(std::move(steps)), taken_(steps_.size(), false),
        hook_([this](const std::u16string& name) { Take(name); }) {}

  // Waits until every step has been taken; the limit only bounds a hang.
  bool WaitTaken() const {
    return Eventually([this] { return taken_count_ >= steps_.size(); });
  }

 private:
  // On the reader's thread.
  void Take(const std::u16string& name) {
    for (size_t i = 0; i < steps_.size(); ++i) {
      if (taken_[i] || steps_[i].at != name) continue;
      const FolderRaceStep& s = steps_[i];
      std::error_code ec;
      if (s.kind == FolderRaceStep::Make) std::filesystem::create_directory(root_ / s.path, ec);
      if (s.kind == FolderRaceStep::Move) std::filesystem::rename(root_ / s.path, root_ / s.to, ec);
      if (s.kind == FolderRaceStep::Remove) std::filesystem::remove(root_ / s.path, ec);
      EXPECT_FALSE(ec) << s.path << " at " << plat::ToUtf8(name) << ": " << ec.message();
      taken_[i] = true;
      ++taken_count_;
    }
  }

  std::filesystem::path root_;
  std::vector<FolderRaceStep> steps_;
  std::vector<bool> taken_;
  std::atomic<size_t> taken_count_{0};
  plat::FolderWatchHookForTesting hook_;  // last: it ends before what it uses
};

}  // namespace testsupport
