#pragma once
// An engine on a database file of one test, and an event queue that keeps
// every event raised on it in order.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/FixtureTimer.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace catalogtest {

struct SeenEvent {
  UINT group;
  UINT code;
  UINT data1;
  UINT data2;
  bool operator==(const SeenEvent& o) const {
    return group == o.group && code == o.code && data1 == o.data1 && data2 == o.data2;
  }
};

inline std::ostream& operator<<(std::ostream& out, const SeenEvent& e) {
  return out << e.group << "/" << e.code << "(" << e.data1 << "," << e.data2 << ")";
}

// Keeps the events instead of queueing them, so that none merges with another.
class RecordingQueue : public VXEventQueue {
 public:
  bool RaiseEvent(VXEvent* event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back({event->Major(), event->Minor(), event->Data1(), event->Data2()});
    return true;
  }
  std::vector<SeenEvent> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<SeenEvent> seen_;
};

constexpr int kCatalogTestSync = 1;

// One database file; each engine opened on it is a fresh start of the program.
class CatalogDatabase {
 public:
  CatalogDatabase() : path_(dir_.Win(u"catalog.db")) {}

  const std::u16string& Path() const { return path_; }
  const testsupport::TestFolder& Folder() const { return dir_; }

  // A new file with the engine's transform store.
  CRKEngine5& CreateFile() {
    engine_.reset();
    engine_ = std::make_unique<CRKEngine5>();
    const auto create = [&] { return engine_->DB().Create(path_.c_str(), kCatalogTestSync, true, true, true); };
    EXPECT_EQ(testsupport::TimedFixture(testsupport::fixturekind::kCatalogue, create), 0);
    EXPECT_EQ(engine_->AttachBlobStoresForTesting(true), 0);
    engine_->SetEventQueue(&queue_);
    return *engine_;
  }
  // The existing file on a new engine (its catalogue not yet opened).
  CRKEngine5& Reconnect(bool readOnly = false, int busySeconds = 10) {
    engine_.reset();
    engine_ = std::make_unique<CRKEngine5>();
    EXPECT_EQ(engine_->DB().Open(path_.c_str(), kCatalogTestSync, readOnly, true, true, busySeconds), 0);
    EXPECT_EQ(engine_->AttachBlobStoresForTesting(!readOnly), 0);
    engine_->SetEventQueue(&queue_);
    return *engine_;
  }
  // Ends the engine; the file alone holds the data.
  void Disconnect() { engine_.reset(); }

  CRKEngine5& Engine() { return *engine_; }
  RecordingQueue& Queue() { return queue_; }

 private:
  testsupport::TestFolder dir_;
  std::u16string path_;
  RecordingQueue queue_;
  std::unique_ptr<CRKEngine5> engine_;
};

inline std::string Utf8(const std::u16string& text) { return plat::ToUtf8(text); }

}  // namespace catalogtest
