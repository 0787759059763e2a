// The thesaurus tasks on the engine's live thesaurus over a real store and
// settings: a keyword tag's values become the missing elements of its entry
// (the entry made first when the tag has none), paths in the store's "a|b|c"
// form add their missing levels, and Undo through the task manager deletes
// exactly what was added; invalid and duplicate names are told and leave
// the single-path task off the stack, while in the list form a duplicate
// counts as done; an Undo whose transaction cannot begin deletes nothing.
// The manager-window task snapshots a working copy of 10,000 elements and
// puts it back byte for byte, with its modified flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TasksTestSupport.h"
#include "base/RKMemFile.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/metabase/VXThesaurus.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksThesaurus.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kThesTaskKeywords = wbtest::kSubject;
constexpr UINT kThesTaskHierarchy = wbtest::kHierarchical;

std::string ThesTaskMessage(const char* id, const char* text) {
  return std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + text + "</cap></m></msg>";
}

// The program and its frame, and a store with the keyword tags whose
// settings hold the engine's live thesaurus, lent to the application.
struct ThesTaskProgram {
  ThesTaskProgram()
      : framed(taskstest::Strings() + appevents::String("VXR_TASKMAN_THESAURUS_ADDELEM", "Add to thesaurus"),
               taskstest::Messages() + ThesTaskMessage("VXR_MSG_MDCONTAINER_THES_INVALID_NAME", "Invalid name") +
                   ThesTaskMessage("VXR_MSG_MDCONTAINER_THES_DUPLICATE_NAME", "Duplicate name")) {
    db.Load({u"f1.jpg"});
    CRKEngine5& engine = db.Engine();
    ready = framed.ready && !::testing::Test::HasFatalFailure() && engine.Settings()->Attach(&engine.DB(), u"dbset");
    thesaurus = &engine.CreateThesaurusForTesting();
    ready = ready && thesaurus->Create() == 10001u;
    framed.program.App().LendEngineForTesting(&engine);
    ready = ready && framed.program.App().StartTaskManagerForTesting();
    if (ready) framed.program.App().GetTaskManager()->Clear();
  }
  ~ThesTaskProgram() { framed.program.App().LendEngineForTesting(nullptr); }
  CRKTaskManager& Manager() { return *framed.program.App().GetTaskManager(); }
  std::string Said(const std::function<void()>& calls) { return appevents::Said(framed.folder, calls); }

  appevents::Framed framed;
  wbtest::WriteBackDatabase db;
  VXThesaurus* thesaurus = nullptr;
  bool ready = false;
};

VXThesaurus::SElement ThesTaskElement(const CString& name, const char16_t* lang = u"en") {
  VXThesaurus::SElement element;
  element.Names.emplace_back(CString(lang), name, CString());
  return element;
}

template <typename... Numbers>
CString ThesTaskText(const char16_t* format, Numbers... numbers) {
  CString text;
  text.Format(format, numbers...);
  return text;
}

// "path" lines of every element of the entry by their first names.
void ThesTaskWalk(const std::vector<VXThesaurus::SElement>& elements, const std::string& prefix,
                  std::vector<std::string>& out) {
  for (const VXThesaurus::SElement& element : elements) {
    const std::string name = element.Names.empty() ? "?" : plat::ToUtf8(element.Names.front().Value().view());
    out.push_back(prefix + name);
    ThesTaskWalk(element.Elements, prefix + name + "|", out);
  }
}

std::vector<std::string> ThesTaskPaths(VXThesaurus& thesaurus, const CString& entryID) {
  VXThesaurus::STEntry* entry = nullptr;
  std::vector<std::string> out;
  if (!thesaurus.GetEntry(entryID, entry)) return {"no entry"};
  ThesTaskWalk(entry->Elements, "", out);
  // Sorting is the thesaurus's business; what is there is the point here.
  std::sort(out.begin(), out.end());
  return out;
}

// The thesaurus as its settings value holds it, read again from the store.
std::vector<std::string> ThesTaskStoredPaths(CRKEngine5& engine, const CString& entryID) {
  VXThesaurus reread(&engine, false);
  if (reread.Open() != 10001u) return {"unreadable"};
  return ThesTaskPaths(reread, entryID);
}

std::vector<std::string> ThesTaskEntries(VXThesaurus& thesaurus) {
  std::vector<std::string> ids;
  for (const VXThesaurus::STEntry& entry : thesaurus.Entries()) ids.push_back(plat::ToUtf8(entry.ID.view()));
  return ids;
}

// An entry of its own serving the tag, with the named top-level elements.
CString ThesTaskEntry(VXThesaurus& thesaurus, const char16_t* id, UINT tag,
                      std::initializer_list<const char16_t*> elements) {
  VXThesaurus::STEntry entry;
  entry.ID = id;
  entry.MDKeys.push_back(tag);
  entry.Names.emplace_back(CString(), id);
  EXPECT_EQ(thesaurus.AddEntry(entry), VXThesaurus::Ok);
  for (const char16_t* name : elements) {
    VXThesaurus::SElement element = ThesTaskElement(name);
    EXPECT_EQ(thesaurus.AddElem(entry.ID, nullptr, false, element, 0), VXThesaurus::Ok);
  }
  return entry.ID;
}

}  // namespace

TEST(TaskThesaurus, AKeywordTagsValuesBecomeTheMissingElementsAndUndoDeletesThem) {
  if (!testsupport::InFreshProcess()) return;
  ThesTaskProgram program;
  ASSERT_TRUE(program.ready);
  VXThesaurus& thesaurus = *program.thesaurus;
  CRKEngine5& engine = program.db.Engine();
  const CString keywords = ThesTaskEntry(thesaurus, u"KW", kThesTaskKeywords, {u"Beach"});
  const std::vector<std::string> entriesBefore = ThesTaskEntries(thesaurus);

  {
    SCOPED_TRACE("the tag has an entry: only the values it lacks are added");
    auto* task = new CRKTaskThesaurus;
    ASSERT_TRUE(task->AddElement(kThesTaskKeywords, u"Sun; Beach;;Sea", u"en", 0));
    EXPECT_EQ(task->Kind(), CRKTaskThesaurus::eKindElements);
    EXPECT_EQ(task->AddedElements().size(), 2u);
    EXPECT_TRUE(task->CanUndo());
    EXPECT_EQ(task->Name(), CString(u"Add to thesaurus"));
    EXPECT_EQ(ThesTaskPaths(thesaurus, keywords), (std::vector<std::string>{"Beach", "Sea", "Sun"}));
    EXPECT_EQ(ThesTaskStoredPaths(engine, keywords), (std::vector<std::string>{"Beach", "Sea", "Sun"}));
    program.Manager().Add(task);
    ASSERT_EQ(program.Manager().UndoQueueLength(), 1u);
    ASSERT_TRUE(program.Manager().Undo());
    EXPECT_EQ(ThesTaskPaths(thesaurus, keywords), std::vector<std::string>{"Beach"});
    EXPECT_EQ(ThesTaskStoredPaths(engine, keywords), std::vector<std::string>{"Beach"});
  }
  {
    SCOPED_TRACE("every value is there already: nothing to undo");
    auto* task = new CRKTaskThesaurus;
    EXPECT_TRUE(task->AddElement(kThesTaskKeywords, u"beach", u"en", 0));
    EXPECT_FALSE(task->CanUndo());
    program.Manager().Add(task);
    EXPECT_EQ(program.Manager().UndoQueueLength(), 0u);
  }
  {
    SCOPED_TRACE("the tag has no entry: the entry is made under the tag's key, and Undo deletes it whole");
    const CString key = engine.Metabase().GetTagKey(kThesTaskHierarchy);
    ASSERT_FALSE(key.IsEmpty());
    auto* task = new CRKTaskThesaurus;
    ASSERT_TRUE(task->AddElement(kThesTaskHierarchy, u"Red;Blue", u"DE", 0));
    EXPECT_EQ(task->Kind(), CRKTaskThesaurus::eKindEntry);
    EXPECT_EQ(task->EntryID(), key);
    VXThesaurus::STEntry* entry = nullptr;
    ASSERT_TRUE(thesaurus.GetEntry(kThesTaskHierarchy, entry));
    EXPECT_EQ(entry->ID, key);
    ASSERT_EQ(entry->Names.size(), 2u);
    EXPECT_EQ(entry->Names[0].LangID(), CString());
    EXPECT_EQ(entry->Names[1].LangID(), CString(u"de"));
    EXPECT_EQ(entry->Names[1].Value(), key);
    EXPECT_EQ(ThesTaskPaths(thesaurus, key), (std::vector<std::string>{"Blue", "Red"}));
    program.Manager().Add(task);
    ASSERT_TRUE(program.Manager().Undo());
    EXPECT_FALSE(thesaurus.GetEntry(kThesTaskHierarchy, entry));
    EXPECT_EQ(ThesTaskEntries(thesaurus), entriesBefore);
    EXPECT_EQ(ThesTaskPaths(thesaurus, keywords), std::vector<std::string>{"Beach"});
  }
}

TEST(TaskThesaurus, PathsAddTheirMissingLevelsAndUndoLeavesTheOthers) {
  if (!testsupport::InFreshProcess()) return;
  ThesTaskProgram program;
  ASSERT_TRUE(program.ready);
  VXThesaurus& thesaurus = *program.thesaurus;
  const CString places = ThesTaskEntry(thesaurus, u"PL", kThesTaskKeywords, {u"Europe"});
  {
    auto* task = new CRKTaskThesaurus;
    ASSERT_TRUE(task->AddElemFromPath(places, u"Europe|France", nullptr, u"en"));
    program.Manager().Add(task);
  }
  const std::vector<std::string> before{"Europe", "Europe|France"};
  ASSERT_EQ(ThesTaskPaths(thesaurus, places), before);
  program.Manager().Clear();

  auto* task = new CRKTaskThesaurus;
  ASSERT_TRUE(task->AddElemFromPath(places, {u"Europe|France|Paris", u"", u"Asia|Japan", u"europe|Spain"}, nullptr,
                                    u"en", 0));
  EXPECT_EQ(task->Kind(), CRKTaskThesaurus::eKindElements);
  EXPECT_EQ(task->AddedElements().size(), 4u) << "Paris, Asia, Japan, Spain";
  EXPECT_EQ(ThesTaskPaths(thesaurus, places), (std::vector<std::string>{"Asia", "Asia|Japan", "Europe", "Europe|France",
                                                                        "Europe|France|Paris", "Europe|Spain"}));
  program.Manager().Add(task);
  ASSERT_TRUE(program.Manager().Undo());
  EXPECT_EQ(ThesTaskPaths(thesaurus, places), before);
  EXPECT_EQ(ThesTaskStoredPaths(program.db.Engine(), places), before);

  // No such entry: nothing to do, and nothing to undo.
  auto* none = new CRKTaskThesaurus;
  EXPECT_TRUE(none->AddElemFromPath(u"NOSUCHENTRY", u"a|b", nullptr, u"en"));
  EXPECT_FALSE(none->CanUndo());
  delete none;
}

TEST(TaskThesaurus, InvalidAndDuplicateNamesAreTold) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,1,1");
  ThesTaskProgram program;
  ASSERT_TRUE(program.ready);
  VXThesaurus& thesaurus = *program.thesaurus;
  const CString entry = ThesTaskEntry(thesaurus, u"KW", kThesTaskKeywords, {});
  // A name whose language code differs only in case is not the path's level
  // in "en", yet the same name to the thesaurus.
  VXThesaurus::SElement held = ThesTaskElement(u"Dog", u"EN");
  ASSERT_EQ(thesaurus.AddElem(entry, nullptr, false, held, 0), VXThesaurus::Ok);

  struct Case {
    const char* what;
    std::vector<CString> paths;  // one: the single-path form
    bool result;
    std::string said;
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {"an invalid level", {u"Cats\\Tabby"}, false, "MessageBox []: Invalid name -> 1\n", {"Dog"}},
      {"a duplicate name", {u"Dog"}, false, "MessageBox []: Duplicate name -> 1\n", {"Dog"}},
      {"list: a duplicate last counts as done", {u"Cat", u"Dog"}, true, "MessageBox []: Duplicate name -> 1\n",
       {"Cat", "Dog"}},
      {"list: an invalid path last fails", {u"Cat", u"Cats\\Tabby"}, false, "MessageBox []: Invalid name -> 1\n",
       {"Cat", "Dog"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* task = new CRKTaskThesaurus;
    bool result = !c.result;
    const std::string said = program.Said([&] {
      result = c.paths.size() == 1 ? task->AddElemFromPath(entry, c.paths[0], nullptr, u"en")
                                   : task->AddElemFromPath(entry, c.paths, nullptr, u"en", 0);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(task->CanUndo(), !task->AddedElements().empty());
    EXPECT_EQ(ThesTaskPaths(thesaurus, entry), c.after);
    if (result) {
      program.Manager().Add(task);
      ASSERT_TRUE(program.Manager().Undo());
    } else {
      // The caller deletes a task that failed; the list form may have added
      // a path before the last one failed.
      EXPECT_TRUE(c.paths.size() > 1 || !task->CanUndo()) << "a refused single path is not undoable";
      delete task;
      VXThesaurus::SElement* cat = nullptr;
      for (const std::string& path : ThesTaskPaths(thesaurus, entry))
        if (path == "Cat" && thesaurus.GetElemFromPath(entry, u"Cat", cat, nullptr, true, true))
          ASSERT_TRUE(thesaurus.DeleteElem(CString(cat->ID), 0));
    }
    EXPECT_EQ(ThesTaskPaths(thesaurus, entry), std::vector<std::string>{"Dog"});
  }
}

TEST(TaskThesaurus, AnUndoWhoseTransactionCannotBeginDeletesNothing) {
  if (!testsupport::InFreshProcess()) return;
  ThesTaskProgram program;
  ASSERT_TRUE(program.ready);
  VXThesaurus& thesaurus = *program.thesaurus;
  const CString entry = ThesTaskEntry(thesaurus, u"KW", kThesTaskKeywords, {});
  CRKTaskThesaurus task;
  ASSERT_TRUE(task.AddElement(kThesTaskKeywords, u"Sun;Sea", u"en", 0));
  {
    CSQLiteTransaction reading(&program.db.Engine().DB(), false, u"a reader of the test", __LINE__);
    ASSERT_TRUE(reading.BeginTrans(false, true));
    EXPECT_FALSE(task.Undo());
    reading.Rollback();
  }
  EXPECT_EQ(ThesTaskPaths(thesaurus, entry), (std::vector<std::string>{"Sea", "Sun"}));
  EXPECT_TRUE(task.Undo());
  EXPECT_TRUE(ThesTaskPaths(thesaurus, entry).empty());
}

TEST(TaskThesaurusThesMgrWnd, TheSnapshotPutsBackTenThousandElementsByteForByteAndTheModifiedFlag) {
  if (!testsupport::InFreshProcess()) return;
  ThesTaskProgram program;
  ASSERT_TRUE(program.ready);
  // The window's working copy: a thesaurus of its own, not the engine's.
  VXThesaurus working(&program.db.Engine(), false);
  VXThesaurus::STEntry entry;
  entry.ID = u"BIG";
  entry.Names.emplace_back(CString(), u"Big");
  for (int top = 0; top < 100; ++top) {
    VXThesaurus::SElement parent = ThesTaskElement(ThesTaskText(u"Top %03d", top), u"en");
    parent.ID = ThesTaskText(u"T%03d", top);
    for (int child = 0; child < 99; ++child) {
      VXThesaurus::SElement leaf = ThesTaskElement(ThesTaskText(u"Leaf %03d.%02d", top, child), u"en");
      leaf.ID = ThesTaskText(u"T%03d.%02d", top, child);
      leaf.ParentID = parent.ID;
      leaf.EntryID = entry.ID;
      leaf.Synonyms.emplace_back(CString(u"en"), ThesTaskText(u"Alias %d", child).GetString());
      parent.Elements.push_back(leaf);
    }
    parent.EntryID = entry.ID;
    entry.Elements.push_back(parent);
  }
  ASSERT_EQ(working.AddEntry(entry), VXThesaurus::Ok);
  auto bytes = [&] {
    CRKMemFile file(false, 1 << 20, 1 << 20);
    EXPECT_TRUE(working.Store(file));
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetFileSize()));
  };
  const std::string before = bytes();
  bool modified = false;

  auto* task = new CRKTaskThesaurusThesMgrWnd(working, modified);
  EXPECT_TRUE(task->CanUndo());
  EXPECT_EQ(task->ID(), CString(rktask::kIdThesaurusManager));
  const DWORD empty = task->GetMemorySize();
  ASSERT_TRUE(task->Run());
  EXPECT_GE(task->GetMemorySize(), empty + before.size());
  // The window edits; a second run before the next edit keeps the first state.
  VXThesaurus::SElement extra = ThesTaskElement(u"Extra");
  ASSERT_EQ(working.AddElem(entry.ID, nullptr, false, extra, 0), VXThesaurus::Ok);
  modified = true;
  ASSERT_TRUE(task->Run());
  ASSERT_TRUE(working.DeleteElem(u"T042.07", 0));
  ASSERT_NE(bytes(), before);

  program.Manager().Add(task);
  ASSERT_TRUE(program.Manager().Undo());
  EXPECT_FALSE(modified);
  EXPECT_TRUE(bytes() == before) << "the working copy differs from the snapshot";

  // Finalizing drops the snapshot of a task still on the stack.
  CRKTaskThesaurusThesMgrWnd kept(working, modified);
  ASSERT_TRUE(kept.Run());
  EXPECT_TRUE(kept.HasSnapshot());
  EXPECT_TRUE(kept.Finalize());
  EXPECT_FALSE(kept.HasSnapshot());
}
