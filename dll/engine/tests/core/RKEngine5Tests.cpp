// The engine's first members: its texts, its events and the file
// transforms it keeps in its own blob store.
#include <gtest/gtest.h>

#include <vector>

#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKFileTransform5.h"

namespace {


TEST(Engine5, TextsOfTheSpecialCategoriesHaveTheirDefaults) {
  CRKEngine5 engine;
  struct Case {
    int id;
    const char16_t* text;
  };
  // The five ids cover both outcomes: 5011 and 5021 start with a text, the other three start
  // empty, so a default put on the wrong id shows. The id is streamed so that a failure names its
  // case.
  for (const Case c : {Case{5000, u""}, Case{5010, u""}, Case{5011, u"@Builder"}, Case{5020, u""},
                       Case{5021, u"@Keywords"}})
    EXPECT_EQ(engine.GetTextOption(c.id), CString(c.text)) << c.id;
  // The new text goes in through the property with the same id, so GetTextOption has to read the
  // property and not a fixed default.
  engine.VXPGetProperty(5011)->SetString(u"Sammler");
  EXPECT_EQ(engine.GetTextOption(5011), CString(u"Sammler"));
  // The engine's own queue takes events from the start; without a queue nothing is raised and nothing fails.
  EXPECT_TRUE(engine.EQAdd(10000, 240, 1, 0, nullptr, nullptr, 0));
  // The same EQAdd call follows with the same arguments, so its changed result can come only from
  // the missing queue.
  engine.SetEventQueue(nullptr);
  EXPECT_FALSE(engine.EQAdd(10000, 240, 1, 0, nullptr, nullptr, 0));
  EXPECT_FALSE(engine.IsReadOnly());
}

// Keeps each event whole.
class Engine5WholeEvents : public VXEventQueue {
 public:
  bool RaiseEvent(VXEvent* event) override {
    // The copy lets a test read the event after EQAdd has returned, whatever becomes of the
    // pointer by then.
    seen.push_back(*event);
    return true;
  }
  std::vector<VXEvent> seen;
};

TEST(Engine5, AnEventCarriesItsCallersFlagsAsItsSender) {
  CRKEngine5 engine;
  Engine5WholeEvents queue;
  engine.SetEventQueue(&queue);
  ASSERT_TRUE(engine.EQAdd(10000, 700, 3, 4, u"one", nullptr, 0xCAFEF00Du));
  ASSERT_TRUE(engine.EQAdd(5200, 1, 0, 0, nullptr, nullptr, 0));
  ASSERT_EQ(queue.seen.size(), 2u);
  const VXEvent& sent = queue.seen[0];
  // EQAdd's last argument comes back as SourceID, its third and fourth as Data1 and Data2. The
  // priority of 100 is not passed by the caller.
  EXPECT_EQ(sent.SourceID(), 0xCAFEF00Du);
  EXPECT_EQ(sent.Priority(), 100);
  EXPECT_EQ(sent.Data1(), 3u);
  EXPECT_EQ(sent.Data2(), 4u);
  EXPECT_EQ(sent.String1(), CString(u"one"));
  EXPECT_TRUE(sent.String2().IsEmpty());
  EXPECT_EQ(queue.seen[1].SourceID(), 0u);
  // The queue is declared after the engine and is destroyed before it, so it is detached here
  // while both still exist.
  engine.SetEventQueue(nullptr);
}

TEST(Engine5, FileTransformsAreStoredRemovedAndAnnounced) {
  catalogtest::CatalogDatabase db;
  CRKEngine5& engine = db.CreateFile();
  CRKFileTransform5 read;
  // The list starts with a rotation in it, so finding it empty below proves that GetFileTransforms
  // clears the caller's list even when nothing is stored.
  read.Rotate(180, false);
  EXPECT_EQ(engine.GetFileTransforms(7, &read), 10020u);
  EXPECT_TRUE(read.Transforms().empty());
  EXPECT_EQ(engine.GetFileTransforms(7, nullptr), 10020u);

  CRKFileTransform5 list;
  list.Rotate(-90, false);
  list.Mirror(false);
  // Forgets the events of the setup, so the comparison below sees only what SetFileTransforms
  // raises.
  db.Queue().Forget();
  ASSERT_EQ(engine.SetFileTransforms(7, &list, true), 10001u);
  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{{10000, 240, 7, 0}}));

  // Another start of the engine reads what was stored.
  db.Disconnect();
  CRKEngine5& again = db.Reconnect();
  EXPECT_EQ(again.GetFileTransforms(7, nullptr), 10001u);
  ASSERT_EQ(again.GetFileTransforms(7, &read), 10001u);
  ASSERT_EQ(read.Transforms().size(), 2u);
  // The order of the list has to survive storing: the rotation was added first and the mirroring
  // last.
  EXPECT_EQ(read.Transforms().front().m_fAngle, -90.0f);
  EXPECT_EQ(read.Transforms().back().m_eType, CRKFileTransform5::STransform::eMirror);

  // An empty list removes them.
  db.Queue().Forget();
  CRKFileTransform5 empty;
  EXPECT_EQ(again.SetFileTransforms(7, &empty, true), 10001u);
  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{{10000, 240, 7, 0}}));
  EXPECT_EQ(again.GetFileTransforms(7, &read), 10020u);
  EXPECT_TRUE(read.Transforms().empty());
  // A null list is answered with 10020 here, when nothing is stored for the object any more.
  EXPECT_EQ(again.SetFileTransforms(7, nullptr, true), 10020u);
}

TEST(Engine5, ReadOnlyFollowsTheConnection) {
  catalogtest::CatalogDatabase db;
  // The catalogue is made first, over a writable connection, because a read-only one could not
  // create its tables.
  db.CreateFile().Catalog().Create();
  db.Disconnect();
  EXPECT_TRUE(db.Reconnect(true).IsReadOnly());
  CBitVector files;
  EXPECT_EQ(db.Engine().GetFiles(files), 10001u);
}

}  // namespace
