#pragma once
// A live thesaurus on a real database: the engine's own thesaurus over the
// settings store, a queue that records its events with their texts, and the
// thesaurus as the database holds it, read back from the stored value.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "dll/engine/tests/metabase/ThesaurusTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXThesaurus.h"
#include "sq/VXSettingsStore.h"

namespace thesaurustest {

// Code, first and second text of each event of the thesaurus's group.
struct SEditEvent {
  UINT code;
  std::string text1, text2;
  bool operator==(const SEditEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SEditEvent& e) {
  return out << "{" << e.code << "," << e.text1 << "," << e.text2 << "}";
}

class EditEventQueue : public VXEventQueue {
 public:
  bool RaiseEvent(VXEvent* event) override {
    if (event->Major() != 5000) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back({event->Minor(), U8(event->String1()), U8(event->String2())});
    return true;
  }
  std::vector<SEditEvent> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SEditEvent> seen;
    seen.swap(seen_);
    return seen;
  }

 private:
  std::mutex mutex_;
  std::vector<SEditEvent> seen_;
};

class LiveThesaurus : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(Engine().Settings()->Attach(&Engine().DB(), u"dbset"));
    Engine().SetEventQueue(&events_);
    thesaurus_ = &Engine().CreateThesaurusForTesting();
    thesaurus_->SetLangID(u"en");
  }
  void TearDown() override { Engine().SetEventQueue(&db_.Queue()); }
  CRKEngine5& Engine() { return db_.Engine(); }
  Thesaurus& T() { return *thesaurus_; }

  // The thesaurus as the database holds it.
  std::string StoredBytes() {
    CRKMemFile file(false, 4096, 4096);
    if (!Engine().Settings()->GetFile(u"thesaurus", &file)) return "<none>";
    return ReadAll(file);
  }
  bool StoredMatchesMemory() { return StoredBytes() == Stored(T()); }

  sfvtest::SFVDatabase db_;
  EditEventQueue events_;
  Thesaurus* thesaurus_ = nullptr;
};

}  // namespace thesaurustest
