#include "posix/Inotify.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "testsupport/Eventually.h"

namespace {

// Appends one raw event as the kernel writes it: the header, then the name
// padded with NULs to padTo bytes.
void AppendRaw(std::vector<char>& out, int wd, uint32_t mask, uint32_t cookie, const std::string& name,
               size_t padTo) {
  inotify_event header{};
  header.wd = wd;
  header.mask = mask;
  header.cookie = cookie;
  header.len = uint32_t(padTo);
  const char* h = reinterpret_cast<const char*>(&header);
  out.insert(out.end(), h, h + sizeof header);
  std::string padded = name;
  padded.resize(padTo, '\0');
  out.insert(out.end(), padded.begin(), padded.end());
}

TEST(InotifyParse, ReadsEveryWholeEventAndDropsACutOne) {
  struct Case {
    const char* what;
    size_t cut;  // bytes taken off the end of the buffer
    size_t expected;
  };
  const Case cases[] = {
      {"whole buffer", 0, 3},
      {"last name cut short", 1, 2},
      {"only the last header left, cut", 16 + sizeof(inotify_event) - 4, 2},
      {"last event gone entirely", 16 + sizeof(inotify_event), 2},
  };
  std::vector<char> raw;
  AppendRaw(raw, 1, IN_CREATE, 0, "a.jpg", 16);
  AppendRaw(raw, 1, IN_IGNORED, 0, "", 0);
  AppendRaw(raw, 7, IN_MOVED_FROM | IN_ISDIR, 42, "Fotos \xc3\xa9t\xc3\xa9", 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Off by one byte, so that the headers are not where inotify_event wants them.
    std::vector<char> shifted(raw.size() + 1);
    std::memcpy(shifted.data() + 1, raw.data(), raw.size());
    const auto events = posix::ParseInotifyEvents(shifted.data() + 1, raw.size() - c.cut);
    ASSERT_EQ(events.size(), c.expected);
    EXPECT_EQ(events[0].wd, 1);
    EXPECT_EQ(events[0].mask, uint32_t(IN_CREATE));
    EXPECT_EQ(events[0].name, "a.jpg");  // without its padding
    EXPECT_EQ(events[1].mask, uint32_t(IN_IGNORED));
    EXPECT_EQ(events[1].name, "");
    if (c.expected == 3) {
      EXPECT_EQ(events[2].wd, 7);
      EXPECT_EQ(events[2].mask, uint32_t(IN_MOVED_FROM | IN_ISDIR));
      EXPECT_EQ(events[2].cookie, 42u);
      EXPECT_EQ(events[2].name, "Fotos \xc3\xa9t\xc3\xa9");  // bytes as they are
    }
  }
}

TEST(InotifyParse, EmptyAndShortBuffersHaveNoEvents) {
  char bytes[sizeof(inotify_event)] = {};
  EXPECT_TRUE(posix::ParseInotifyEvents(bytes, 0).empty());
  EXPECT_TRUE(posix::ParseInotifyEvents(bytes, sizeof bytes - 1).empty());
}

// Collects what the reader hands over, for a test thread to wait on.
class Collector final : public posix::InotifyClient {
 public:
  int QuietAfterMs() override { return -1; }
  void OnEvents(const std::vector<posix::InotifyEvent>& events) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.insert(m_events.end(), events.begin(), events.end());
    m_changed.notify_all();
  }
  void OnQuiet() override {}

  // Waits for an event on wd with the mask bit and the name, woken by each
  // handing over; the limit only bounds a hang.
  bool WaitFor(int wd, uint32_t bit, const std::string& name) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, testsupport::kHangLimit, [&] {
      for (const auto& e : m_events)
        if (e.wd == wd && (e.mask & bit) && e.name == name) return true;
      return false;
    });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<posix::InotifyEvent> m_events;
};

TEST(Inotify, DeliversTheChangesOfAWatchedFolder) {
  char folder[] = "/tmp/inotify-test-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string root = folder;
  // Never destroyed: the reader runs until the process ends.
  auto* collector = new Collector;
  auto* inotify = new posix::Inotify(*collector);
  EXPECT_FALSE(inotify->Started());
  ASSERT_EQ(inotify->Start(), 0);
  ASSERT_EQ(inotify->Start(), 0);  // once only
  EXPECT_TRUE(inotify->Started());
  const int wd = inotify->AddWatch(root, IN_CREATE | IN_DELETE);
  ASSERT_GE(wd, 0);
  std::ofstream(root + "/new.txt") << "x";
  EXPECT_TRUE(collector->WaitFor(wd, IN_CREATE, "new.txt"));
  ASSERT_EQ(::unlink((root + "/new.txt").c_str()), 0);
  EXPECT_TRUE(collector->WaitFor(wd, IN_DELETE, "new.txt"));
  inotify->RemoveWatch(wd);
  EXPECT_TRUE(collector->WaitFor(wd, IN_IGNORED, ""));
  EXPECT_EQ(::rmdir(folder), 0);
}

TEST(Inotify, AMissingFolderCannotBeWatched) {
  auto* collector = new Collector;
  auto* inotify = new posix::Inotify(*collector);
  ASSERT_EQ(inotify->Start(), 0);
  errno = 0;
  EXPECT_EQ(inotify->AddWatch("/tmp/inotify-test-no-such-folder/x", IN_CREATE), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
