// The metadata panel container over a real catalogue, store and tool, on
// the offscreen platform: merging the chosen files' values, saving the
// edits (only what changed, in one transaction with undo, or as rating and
// label tasks), the limit of merged files, a transaction that cannot begin.
#include <gtest/gtest.h>

#include "base/VXEvent.h"
#include "sq/RKSQLite.h"
#include "sq/RKSQLiteTesting.h"
#include "src/app/application/AppEvent.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "win32/ScopeExit.h"

namespace {


// The Part's cases of merging, each over files 1 .. n focused on 1.
TEST(ControlContainer, TheChosenFilesValuesMergeWithMixedMarks) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* what;
    UINT files;
    std::function<void(VXMetabase&)> put;
    UINT tag;
    containertest::Strings shown;
    bool severalRow;
    containertest::Strings title = {};  // the Title's merge too, when given
  };
  const std::vector<Case> cases = {
      {"the same Title", 2,
       [](VXMetabase& s) {
         containertest::Put(s, 1, containertest::kTitle, {u"Sea"});
         containertest::Put(s, 2, containertest::kTitle, {u"Sea"});
       },
       containertest::kTitle, {"Sea"}, false},
      {"different Titles", 2,
       [](VXMetabase& s) {
         containertest::Put(s, 1, containertest::kTitle, {u"Sea"});
         containertest::Put(s, 2, containertest::kTitle, {u"Lake"});
       },
       containertest::kTitle, {"Sea/mixed"}, true},
      {"a Headline on the second file only", 2,
       [](VXMetabase& s) {
         containertest::Put(s, 1, containertest::kTitle, {u"Sea"});
         containertest::Put(s, 2, containertest::kHeadline, {u"News"});
       },
       containertest::kHeadline, {"/mixed"}, true},
      {"keywords a, b and b, c", 2,
       [](VXMetabase& s) {
         containertest::Put(s, 1, containertest::kSubject, {u"a", u"b"});
         containertest::Put(s, 2, containertest::kSubject, {u"b", u"c"});
       },
       containertest::kSubject, {"a/mixed", "b", "c/mixed"}, true},
      // The third file meets the list the second one changed.
      {"keywords a, b and b, c and c, d", 3,
       [](VXMetabase& s) {
         containertest::Put(s, 1, containertest::kSubject, {u"a", u"b"});
         containertest::Put(s, 2, containertest::kSubject, {u"b", u"c"});
         containertest::Put(s, 3, containertest::kSubject, {u"c", u"d"});
       },
       containertest::kSubject, {"a/mixed", "b/mixed", "c/mixed", "d/mixed"}, true},
      {"keywords a, b and a, then a file with a Title only", 3,
       [](VXMetabase& s) {
         containertest::Put(s, 1, containertest::kSubject, {u"a", u"b"});
         containertest::Put(s, 2, containertest::kSubject, {u"a"});
         containertest::Put(s, 3, containertest::kTitle, {u"Sea"});
       },
       containertest::kSubject, {"a/mixed", "b/mixed"}, true},
      {"a third file without values", 3,
       [](VXMetabase& s) {
         containertest::Put(s, 1, containertest::kTitle, {u"Sea"});
         containertest::Put(s, 2, containertest::kTitle, {u"Sea"});
         containertest::Put(s, 1, containertest::kSubject, {u"b"});
         containertest::Put(s, 2, containertest::kSubject, {u"b"});
       },
       containertest::kSubject, {"b/mixed"}, true, {"Sea/mixed"}},
  };
  containertest::Program program(3);
  ASSERT_TRUE(program.ready);
  auto container = containertest::MakeContainer(program, 0, &program.framed.frame);
  ASSERT_NE(container, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (UINT id = 1; id <= 3; ++id)
      for (UINT tag : {UINT(containertest::kTitle), UINT(containertest::kHeadline), UINT(containertest::kSubject)})
        containertest::Put(program.Store(), id, tag, {});
    c.put(program.Store());
    container->InnerSetValues(containertest::Ids(c.files), 1);
    EXPECT_EQ(containertest::Shown(*container, c.tag), c.shown);
    CRKControlEditor* row = containertest::Row(*container, c.tag);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->HasSeveralValues(), c.severalRow);
    if (c.severalRow && c.tag != containertest::kSubject)
      EXPECT_EQ(row->GetDisplayText(), CString(u"(several values)"));
    if (!c.title.empty()) EXPECT_EQ(containertest::Shown(*container, containertest::kTitle), c.title);
    // The mixed mark of a value no file shares is drawn; a tag no file has draws nothing.
    const int ink = containertest::ValueInk(*container, containertest::kHeadline,
                                            program.framed.folder.Posix("merge.png"));
    if (c.tag == containertest::kHeadline)
      EXPECT_GT(ink, 0);
    else
      EXPECT_EQ(ink, 0);
  }
  EXPECT_FALSE(container->IsReadOnly());
}

// Saving: each row a change typed into the panel over files 1 .. n, checked
// in the store, in the files as the tool reads them after write-back, and
// on the undo stack; undo takes every file back.
TEST(ControlContainer, SavingWritesWhatChangedWithUndo) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,1,1,1,1,1,1");
  containertest::Program program(20);
  ASSERT_TRUE(program.ready);
  VXMetabase& store = program.Store();
  auto container = containertest::MakeContainer(program, 0, &program.framed.frame);
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetPanelCount(), 0) << "no panel without a focused file";

  {
    SCOPED_TRACE("a Title typed for 3 of 3 files, a mixed Headline left alone");
    containertest::Put(store, 1, containertest::kHeadline, {u"One"});
    containertest::Put(store, 2, containertest::kHeadline, {u"Two"});
    container->InnerSetValues(containertest::Ids(3), 1);
    containertest::Type(*container, containertest::kTitle, u"Harbour");
    ASSERT_TRUE(container->IsModified());
    const DWORD before = program.Tasks().UndoQueueLength();
    ASSERT_TRUE(container->WriteBack(0, 0));
    EXPECT_FALSE(container->IsModified());
    for (UINT id = 1; id <= 3; ++id) EXPECT_EQ(containertest::Texts(store, id, containertest::kTitle), containertest::Strings{"Harbour"}) << id;
    EXPECT_EQ(containertest::Texts(store, 1, containertest::kHeadline), containertest::Strings{"One"});
    EXPECT_EQ(containertest::Texts(store, 2, containertest::kHeadline), containertest::Strings{"Two"});
    EXPECT_EQ(containertest::Texts(store, 3, containertest::kHeadline), containertest::Strings{});
    ASSERT_EQ(program.Tasks().UndoQueueLength(), before + 1);
    EXPECT_NE(dynamic_cast<CRKTaskMetabase*>(program.Tasks().GetTopUndo()), nullptr);
    CRKTaskMetabase writer(false);
    appevents::Said(program.framed.folder, [&] { writer.WriteBack(containertest::Ids(3), nullptr); });
    for (UINT id = 1; id <= 3; ++id) EXPECT_EQ(containertest::FileTag(program, id, "XMP-dc:Title"), "Harbour") << id;
    EXPECT_EQ(containertest::FileTag(program, 1, "XMP-photoshop:Headline"), "One");
    EXPECT_EQ(containertest::FileTag(program, 2, "XMP-photoshop:Headline"), "Two");
    EXPECT_EQ(containertest::FileTag(program, 3, "XMP-photoshop:Headline"), "");

    SCOPED_TRACE("undo restores every file");
    ASSERT_TRUE(program.Tasks().Undo());
    for (UINT id = 1; id <= 3; ++id) EXPECT_EQ(containertest::Texts(store, id, containertest::kTitle), containertest::Strings{}) << id;
    EXPECT_EQ(containertest::Texts(store, 2, containertest::kHeadline), containertest::Strings{"Two"});
  }
  {
    SCOPED_TRACE("a keyword added to 3 files with different keywords");
    containertest::Put(store, 1, containertest::kSubject, {u"a", u"b"});
    containertest::Put(store, 2, containertest::kSubject, {u"b", u"c"});
    containertest::Put(store, 3, containertest::kSubject, {u"d"});
    container->InnerSetValues(containertest::Ids(3), 1);
    ASSERT_EQ(containertest::Shown(*container, containertest::kSubject), (containertest::Strings{"a/mixed", "b/mixed", "c/mixed", "d/mixed"}));
    containertest::Type(*container, containertest::kSubject, u"a;b;c;d;new");
    ASSERT_TRUE(container->WriteBack(0, 0));
    EXPECT_EQ(containertest::Texts(store, 1, containertest::kSubject), (containertest::Strings{"a", "b", "new"}));
    EXPECT_EQ(containertest::Texts(store, 2, containertest::kSubject), (containertest::Strings{"b", "c", "new"}));
    EXPECT_EQ(containertest::Texts(store, 3, containertest::kSubject), (containertest::Strings{"d", "new"}));

    SCOPED_TRACE("a keyword removed from the files that have it");
    container->InnerSetValues(containertest::Ids(3), 1);
    containertest::Type(*container, containertest::kSubject, u"a;c;d;new");
    ASSERT_TRUE(container->WriteBack(0, 0));
    EXPECT_EQ(containertest::Texts(store, 1, containertest::kSubject), (containertest::Strings{"a", "new"}));
    EXPECT_EQ(containertest::Texts(store, 2, containertest::kSubject), (containertest::Strings{"c", "new"}));
    EXPECT_EQ(containertest::Texts(store, 3, containertest::kSubject), (containertest::Strings{"d", "new"}));
    CRKTaskMetabase writer(false);
    appevents::Said(program.framed.folder, [&] { writer.WriteBack(containertest::Ids(3), nullptr); });
    EXPECT_EQ(containertest::FileTag(program, 2, "XMP-dc:Subject"), "c\nnew");
  }
  {
    SCOPED_TRACE("only the rating of 20 files: one rating task, no transaction");
    container->InnerSetValues(containertest::Ids(20), 1);
    containertest::Type(*container, containertest::kRating, u"3");
    const DWORD before = program.Tasks().UndoQueueLength();
    ASSERT_TRUE(container->WriteBack(0, 0));
    ASSERT_EQ(program.Tasks().UndoQueueLength(), std::min<DWORD>(before + 1, CRKTaskManager::kMaxTasks));
    EXPECT_NE(dynamic_cast<CRKTaskMetabaseRating*>(program.Tasks().GetTopUndo()), nullptr);
    for (UINT id = 1; id <= 20; ++id) EXPECT_EQ(containertest::Texts(store, id, containertest::kRating), containertest::Strings{"3"}) << id;
  }
  {
    SCOPED_TRACE("the rating and the Title: both through the transaction");
    container->InnerSetValues(containertest::Ids(2), 1);
    containertest::Type(*container, containertest::kRating, u"5");
    containertest::Type(*container, containertest::kTitle, u"Pier");
    ASSERT_TRUE(container->WriteBack(0, 0));
    EXPECT_NE(dynamic_cast<CRKTaskMetabase*>(program.Tasks().GetTopUndo()), nullptr);
    for (UINT id = 1; id <= 2; ++id) {
      EXPECT_EQ(containertest::Texts(store, id, containertest::kRating), containertest::Strings{"5"}) << id;
      EXPECT_EQ(containertest::Texts(store, id, containertest::kTitle), containertest::Strings{"Pier"}) << id;
    }
    EXPECT_EQ(containertest::Texts(store, 3, containertest::kRating), containertest::Strings{"3"});
  }
}

// A second connection holds the write lock: the user is told, nothing is
// written, and the edit stays for another try that then succeeds.
TEST(ControlContainer, ATransactionThatCannotBeginKeepsTheEdits) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1");
  containertest::Program program(2);
  ASSERT_TRUE(program.ready);
  auto container = containertest::MakeContainer(program, 0, &program.framed.frame);
  ASSERT_NE(container, nullptr);
  container->InnerSetValues(containertest::Ids(2), 1);
  containertest::Type(*container, containertest::kTitle, u"Locked");
  const DWORD before = program.Tasks().UndoQueueLength();
  bool saved = true;
  {
    // The engine waits a fifth of a second for the lock, not the program's time.
    const DWORD busy = plat::sq::SetBusyTimeForTesting(program.Engine().DB(), 200);
    auto restore = plat::MakeScopeExit([&] { plat::sq::SetBusyTimeForTesting(program.Engine().DB(), busy); });
    CRKSQLite other;
    ASSERT_EQ(other.Open(program.Engine().DB().GetFileName().GetString(), 1, false, true, true, 0), 0);
    ASSERT_EQ(other.Execute(u"BEGIN IMMEDIATE"), 0);
    const std::string said = appevents::Said(program.framed.folder, [&] { saved = container->WriteBack(0, 0); });
    EXPECT_EQ(said, "MessageBox []: Database busy -> 1\n");
    other.Execute(u"ROLLBACK");
  }
  EXPECT_FALSE(saved);
  EXPECT_TRUE(container->IsModified());
  EXPECT_EQ(program.Tasks().UndoQueueLength(), before);
  EXPECT_EQ(containertest::Texts(program.Store(), 1, containertest::kTitle), containertest::Strings{});
  ASSERT_TRUE(container->WriteBack(0, 0));
  EXPECT_EQ(containertest::Texts(program.Store(), 2, containertest::kTitle), containertest::Strings{"Locked"});
}

// 1001 files: the metadata pane shows the focused file alone, read-only,
// with the popup each time and the message once; the keywords pane merges.
TEST(ControlContainer, BeyondTheLimitTheFocusedFileShowsReadOnly) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  containertest::Program program(1001);
  ASSERT_TRUE(program.ready);
  containertest::Put(program.Store(), 1, containertest::kTitle, {u"Sea"});
  containertest::Put(program.Store(), 2, containertest::kTitle, {u"Lake"});
  CRKControlContainerWnd::ResetTooManyMessagesForTesting();
  auto container = containertest::MakeContainer(program, 0, &program.framed.frame);
  ASSERT_NE(container, nullptr);
  std::string said;
  for (int round = 0; round < 2; ++round) {
    said += appevents::Said(program.framed.folder, [&] { container->InnerSetValues(containertest::Ids(1001), 1); });
    EXPECT_TRUE(container->HasTooManyFiles());
    EXPECT_TRUE(container->IsReadOnly());
    EXPECT_EQ(containertest::Shown(*container, containertest::kTitle), containertest::Strings{"Sea"});
    CRKControlEditor* row = containertest::Row(*container, containertest::kTitle);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->GetFlags() & CRKControlBase::eFlagReadOnly);
  }
  EXPECT_EQ(said, "MessageBox []: Too many files -> 1\n") << "the message once per run";
  auto keywords = containertest::MakeContainer(program, 10, &program.framed.frame);
  ASSERT_NE(keywords, nullptr);
  keywords->InnerSetValues(containertest::Ids(1001), 1);
  EXPECT_FALSE(keywords->HasTooManyFiles());
  EXPECT_EQ(containertest::Shown(*keywords, containertest::kTitle), containertest::Strings{"Sea/mixed"});
  EXPECT_FALSE(keywords->IsReadOnly());
}

// A store that fails for one of the chosen files: the transaction rolls
// back, no file keeps the value, no undo step is left behind and the edit
// stays.
TEST(ControlContainer, ASaveThatFailsMidwayLeavesNothingAndNoUndoStep) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(2);
  ASSERT_TRUE(program.ready);
  auto container = containertest::MakeContainer(program, 0, &program.framed.frame);
  ASSERT_NE(container, nullptr);
  // The database refuses file 2's rows, after file 1's were stored.
  ASSERT_EQ(program.db.DB().Execute(u"CREATE TRIGGER refuse BEFORE INSERT ON md_tag_data WHEN NEW.oid = 2 "
                                    u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  container->InnerSetValues({1, 2}, 1);
  containertest::Type(*container, containertest::kTitle, u"Half");
  const DWORD before = program.Tasks().UndoQueueLength();
  EXPECT_FALSE(container->WriteBack(0, 0));
  EXPECT_TRUE(container->IsModified()) << "the edit stays for another try";
  EXPECT_EQ(program.Tasks().UndoQueueLength(), before);
  EXPECT_EQ(containertest::Texts(program.Store(), 1, containertest::kTitle), containertest::Strings{});
  EXPECT_EQ(containertest::Texts(program.Store(), 2, containertest::kTitle), containertest::Strings{});
}

// With propagation on, the undo step records the versions that receive
// the masters' metadata too.
TEST(ControlContainer, WithPropagationTheUndoStepHoldsTheRelatedFiles) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(3);
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.Store().LoadPropagation(metabasetest::XmlRoot(
      uR"(<propagation><rules><ruleset key="XMP"><name lang="en">XMP</name><rule><command>-xmp:all</command></rule>
          </ruleset></rules></propagation>)")));
  program.db.Versions(0, {u"XMP"}, 1, {3});
  program.Engine().VXPGetProperty(71)->SetInt(1);
  auto container = containertest::MakeContainer(program, 0, &program.framed.frame);
  ASSERT_NE(container, nullptr);
  container->InnerSetValues({1, 2}, 1);
  containertest::Type(*container, containertest::kTitle, u"Spread");
  ASSERT_TRUE(container->WriteBack(0, 0));
  auto* undo = dynamic_cast<CRKTaskMetabase*>(program.Tasks().GetTopUndo());
  ASSERT_NE(undo, nullptr);
  std::vector<UINT> recorded;
  for (const auto& entry : undo->OldValues()) recorded.push_back(entry.first);
  EXPECT_EQ(recorded, (std::vector<UINT>{1, 2, 3}));
}

// Only the metadata group's codes reload the panel: code 600 of another
// group, or for a file not chosen, or over an edit, arms nothing.
TEST(ControlContainer, OnlyTheMetadataGroupsEventsArmTheReload) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(3);
  ASSERT_TRUE(program.ready);
  auto container = containertest::MakeContainer(program, 0, &program.framed.frame);
  ASSERT_NE(container, nullptr);
  container->SetFiles({1, 2}, 1, true);
  container->InnerSetValues({1, 2}, 1);
  struct Case {
    const char* what;
    UINT group, code, file;
    bool edit, armed;
  };
  const Case cases[] = {
      {"code 600 of the metadata group for a chosen file", 10000, 600, 2, false, true},
      {"code 600 of another group", 5300, 600, 2, false, false},
      {"code 600 for a file not chosen", 10000, 600, 3, false, false},
      {"code 600 over an edit", 10000, 600, 2, true, false},
      {"a metadata group operation", 10000, 660, 0, false, true},
      {"another group's operation code", 5300, 660, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    container->InnerSetValues({1, 2}, 1);
    ASSERT_FALSE(container->IsReloadArmedForTesting());
    if (c.edit) containertest::Type(*container, containertest::kTitle, u"Typed");
    VXEvent engineEvent(SEventID{c.group, c.code}, c.file, 0, nullptr, nullptr, nullptr, 0, 0);
    container->OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &engineEvent));
    EXPECT_EQ(container->IsReloadArmedForTesting(), c.armed);
    if (c.armed) {
      ASSERT_TRUE(testsupport::PumpUntil([&] { return !container->IsReloadArmedForTesting(); }));
    }
    container->RefreshPanels();
  }
}

}  // namespace
