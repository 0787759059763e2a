// The file members of the Category object on the scanned files of
// categorytest::Catalogue: a hundred files assigned through the task, the
// direct and the referenced sets (a child's file, an alias, "@All"),
// unassigning with the found answer, emptying, deleting the children with
// their aliases, the formula refused and stored, the refusals of a
// read-only database and of a deleted category, the data-driven refresh of
// an ordinary category; after every change the program's undo list is as
// it was. Arguments that are null or no objects of ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "src/app/tests/atlclasses/CategoryCatalogue.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Gui.h"
#include "win32/ScopeExit.h"

namespace {

// Drives the file members of Category through the script interfaces and checks their effect in the
// engine's own records. Starting data is mostly written with Engine().AddGroupFiles, past the
// members under test and past the task manager. SetUp puts one task into the undo list, and
// ExpectUndoListUnchanged looks for that very task after the script calls. DirectIds reads the
// engine, whereas FilesOf and Tested ask the members, so the two views can be set against each
// other. Reopen separates what was saved to the file from what is merely held in memory.
class CategoryFiles : public categorytest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    if (HasFatalFailure()) return;
    // files[i] is the id of the picture numbered i + 1: files[0] belongs to IMG_001.jpg and
    // files[149] to IMG_150.jpg. The tests pick their ranges by these indexes.
    for (int i = 1; i <= 150; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "batch\\IMG_%03d.jpg", i);
      files.push_back(Id(plat::FromUtf8(name)));
    }
    // The undo list holds one task of the user's: the scripts' changes leave it alone.
    ASSERT_TRUE(m_app.StartTaskManagerForTesting());
    auto* users = new CRKTaskGroup(false);
    // The task uses locked and the last file, so the categories the tests count files in start out
    // empty.
    ASSERT_TRUE(users->Assign(locked, std::vector<UINT>{files.back()}));
    m_app.GetTaskManager()->Add(users);
    usersTask = users;
    ASSERT_EQ(m_app.GetTaskManager()->UndoQueueLength(), 1u);
  }
  // The length alone would miss a task that took the place of the user's, so the top entry is
  // compared by address as well. The pointer is kept for this comparison and is not followed.
  void ExpectUndoListUnchanged(const char* after) {
    EXPECT_EQ(m_app.GetTaskManager()->UndoQueueLength(), 1u) << after;
    EXPECT_EQ(m_app.GetTaskManager()->GetTopUndo(), usersTask) << after;
  }
  std::vector<UINT> First(size_t count) const { return std::vector<UINT>(files.begin(), files.begin() + count); }
  // Convert gives the ids in ascending order, which is why the tests sort the ids they expect.
  std::vector<UINT> DirectIds(UINT id) {
    std::vector<UINT> ids;
    Group(id).Files().Convert(ids);
    return ids;
  }
  std::vector<UINT> FilesOf(UINT id, bool direct) {
    _com_ptr_t<IFiles> set;
    const HRESULT hr = direct ? Category(id)->DirectFiles(&set) : Category(id)->Files(&set);
    EXPECT_EQ(hr, S_OK) << ErrorText();
    return set ? IdsOf(set) : std::vector<UINT>{};
  }
  bool Tested(UINT category, UINT file, bool referenced) {
    // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an answer the member did not write
    // is noticed below.
    VARIANT_BOOL found = 5;
    const HRESULT hr = referenced ? Category(category)->HasFileReference(File(file), &found)
                                  : Category(category)->HasFile(File(file), &found);
    EXPECT_EQ(hr, S_OK) << ErrorText();
    EXPECT_TRUE(found == VARIANT_TRUE || found == VARIANT_FALSE);
    return found == VARIANT_TRUE;
  }

  std::vector<UINT> files;
  const VXTask* usersTask = nullptr;
};

TEST_F(CategoryFiles, AssignedFilesShowInTheDirectAndTheReferencedSets) {
  const std::vector<UINT> hundred = First(100);
  ASSERT_EQ(Category(child)->AssignFiles(Files(hundred)), S_OK) << ErrorText();
  ExpectUndoListUnchanged("AssignFiles");
  std::vector<UINT> sorted = hundred;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(DirectIds(child), sorted);
  EXPECT_EQ(FilesOf(child, true), sorted);
  EXPECT_EQ(FilesOf(child, false), sorted);
  EXPECT_EQ(FilesOf(alias, true), sorted) << "an alias lists its target's files";
  // Direct files are the category's own: none were given to top, while its referenced set takes in
  // those of child.
  EXPECT_TRUE(FilesOf(top, true).empty());
  EXPECT_EQ(FilesOf(top, false), sorted) << "the parent stands for its child's files";
  std::vector<UINT> everything;
  CBitVector all;
  ASSERT_EQ(Engine().GetFiles(all), 10001u);
  all.Convert(everything);
  EXPECT_EQ(FilesOf(CRKGroup5::kRootId, false), everything);

  const UINT inChild = hundred[10], outside = files[120];
  EXPECT_FALSE(Tested(top, inChild, false));
  EXPECT_TRUE(Tested(top, inChild, true));
  EXPECT_TRUE(Tested(child, inChild, false));
  EXPECT_FALSE(Tested(child, outside, true));
  // Direct assignments only: the parent no longer stands for its child's files.
  ASSERT_EQ(Category(top)->put_DirectAssignmentsOnly(VARIANT_TRUE), S_OK);
  // The same question was answered with yes above; the flag set in between makes the difference.
  EXPECT_FALSE(Tested(top, inChild, true));

  ASSERT_EQ(Category(sibling)->AssignFile(File(outside)), S_OK) << ErrorText();
  ExpectUndoListUnchanged("AssignFile");
  EXPECT_EQ(DirectIds(sibling), std::vector<UINT>{outside});
  const std::string log = AppLog();
  for (const char* name : {"CCategory::AssignFiles", "CCategory::AssignFile"})
    EXPECT_NE(log.find(name), std::string::npos) << name;
}

TEST_F(CategoryFiles, UnassigningTellsWhetherTheFileWasAssigned) {
  ASSERT_EQ(Engine().AddGroupFiles(child, First(20), false, 0), 10001u);
  VARIANT_BOOL found = 5;
  ASSERT_EQ(Category(child)->UnassignFile(File(files[3]), &found), S_OK) << ErrorText();
  EXPECT_EQ(found, VARIANT_TRUE);
  ASSERT_EQ(Category(child)->UnassignFile(File(files[3]), &found), S_OK);
  EXPECT_EQ(found, VARIANT_FALSE) << "the second time it was not assigned";
  // files[60] lies beyond the first 20. A file that was not assigned is an answer and not a
  // failure: S_OK with VARIANT_FALSE.
  ASSERT_EQ(Category(child)->UnassignFile(File(files[60]), &found), S_OK);
  EXPECT_EQ(found, VARIANT_FALSE);
  ExpectUndoListUnchanged("UnassignFile");
  EXPECT_EQ(DirectIds(child).size(), 19u);

  // files[3] is among these ten but already gone, which must not fail the call. The nine others
  // leave, and 19 - 9 = 10 remain: files[10] to files[19].
  ASSERT_EQ(Category(child)->UnassignFiles(Files(First(10))), S_OK) << ErrorText();
  ExpectUndoListUnchanged("UnassignFiles");
  std::vector<UINT> rest(files.begin() + 10, files.begin() + 20);
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(DirectIds(child), rest);

  ASSERT_EQ(Category(child)->UnassignAll(), S_OK) << ErrorText();
  ExpectUndoListUnchanged("UnassignAll");
  EXPECT_TRUE(DirectIds(child).empty());
  // Up to here the empty set could be a matter of memory alone; reading the database again shows
  // that it was saved.
  Reopen(false);
  EXPECT_TRUE(DirectIds(child).empty()) << "read from the file";
}

TEST_F(CategoryFiles, DeletingTheChildrenTakesTheirAliasesAlong) {
  ASSERT_EQ(Category(top)->DeleteChildren(), S_OK) << ErrorText();
  ExpectUndoListUnchanged("DeleteChildren");
  // child, leaf and sibling lie below top. The alias lies at the top level and goes because its
  // target child does. With a null record the call just tells whether the id is known.
  for (UINT id : {child, leaf, sibling, alias}) EXPECT_EQ(Engine().GetGroup(id, nullptr), 10020u) << id;
  EXPECT_TRUE(Group(top).Children().empty());
  // Nothing below: nothing to delete, and no failure for it.
  ASSERT_EQ(Category(top)->DeleteChildren(), S_OK) << ErrorText();
  Reopen(false);
  EXPECT_EQ(Engine().GetGroup(child, nullptr), 10020u);
  EXPECT_EQ(Engine().GetGroup(top, nullptr), 10001u);
}

TEST_F(CategoryFiles, AFormulaIsStoredOnlyWhenItParses) {
  // child gets files[0] to files[99] and other gets files[50] to files[149], so the AND below
  // leaves files[50] to files[99], which are IMG_051 to IMG_100.
  ASSERT_EQ(Engine().AddGroupFiles(child, First(100), false, 0), 10001u);
  const std::vector<UINT> later(files.begin() + 50, files.begin() + 150);
  ASSERT_EQ(Engine().AddGroupFiles(other, later, false, 0), 10001u);
  const UINT formula = Add(0, u"Both");

  BSTR message = nullptr;
  VARIANT_BOOL success = 5;
  ASSERT_EQ(Category(formula)->SetFormula(apptest::Bstr(u"\"Top|Child\" AND \"Other\""), &message, &success), S_OK)
      << ErrorText();
  EXPECT_EQ(success, VARIANT_TRUE);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(filescripttest::Take(message), u"");
  ExpectUndoListUnchanged("SetFormula");
  std::vector<UINT> both(files.begin() + 50, files.begin() + 100);
  std::sort(both.begin(), both.end());
  EXPECT_EQ(FilesOf(formula, false), both);
  BSTR stored = nullptr;
  ASSERT_EQ(Category(formula)->get_Formula(&stored), S_OK);
  // Kept as the member gives it, to be compared after each refusal and after reopening; its
  // wording need not be that of the input.
  const std::u16string kept = filescripttest::Take(stored);
  EXPECT_NE(kept, u"");

  // One names no existing category, one refers to the category that holds the formula, and one
  // leaves a parenthesis open.
  const struct {
    const char16_t* text;
  } refused[] = {{u"\"Top|Child\" AND \"Nowhere\""}, {u"\"Both\""}, {u"\"Top|Child\" AND ("}};
  for (const auto& r : refused) {
    SCOPED_TRACE(plat::ToUtf8(r.text));
    // The same text is parsed on a copy of the record to learn the code and position the message
    // must carry. The copy is not written back, so the stored formula is untouched by this.
    CRKGroup5 copy = Group(formula);
    const CRKGroupParser::SError parsed = copy.SetExpression(Engine().Catalog(), r.text);
    ASSERT_NE(parsed.Code, 10001);
    success = 5;
    // A formula that does not parse is no failed call: the HRESULT is S_OK, and the refusal is
    // told by success and message.
    ASSERT_EQ(Category(formula)->SetFormula(apptest::Bstr(r.text), &message, &success), S_OK);
    EXPECT_EQ(success, VARIANT_FALSE);
    // A negative position is given as 0, so a code without a place still ends in "at position 0".
    const std::string expected = "'" + plat::ToUtf8(CRKResManager::Instance()->GetErrorMessage(DWORD(parsed.Code)).GetString()) +
                                 "' at position " + std::to_string(std::max(parsed.Position, 0));
    EXPECT_EQ(plat::ToUtf8(filescripttest::Take(message)), expected);
    ASSERT_EQ(Category(formula)->get_Formula(&stored), S_OK);
    EXPECT_EQ(filescripttest::Take(stored), kept) << "the stored formula stays";
  }
  Reopen(false);
  ASSERT_EQ(Category(formula)->get_Formula(&stored), S_OK);
  EXPECT_EQ(filescripttest::Take(stored), kept) << "read from the file";
  EXPECT_EQ(FilesOf(formula, false), both);
  EXPECT_NE(AppLog().find("CCategory::SetFormula"), std::string::npos);
}

// A call that has no place for the message changes nothing.
TEST_F(CategoryFiles, ArgumentsThatAreNullOrNoObjectsOfOursAreRefused) {
  VARIANT_BOOL success = 5;
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(Category(top)->SetFormula(apptest::Bstr(u"\"Other\""), nullptr, &success), E_INVALIDARG);
  EXPECT_TRUE(filescripttest::TakeThreadError().present);
  BSTR message = nullptr;
  EXPECT_EQ(Category(top)->SetFormula(nullptr, &message, &success), E_INVALIDARG);
  EXPECT_EQ(Category(top)->SetFormula(apptest::Bstr(u"\"Other\""), &message, nullptr), E_INVALIDARG);
  EXPECT_TRUE(Group(top).StackExpr().empty());

  VARIANT_BOOL found = 5;
  EXPECT_EQ(Category(top)->AssignFile(nullptr), E_INVALIDARG);
  EXPECT_EQ(Category(top)->AssignFiles(nullptr), E_INVALIDARG);
  EXPECT_EQ(Category(top)->UnassignFiles(nullptr), E_INVALIDARG);
  EXPECT_EQ(Category(top)->UnassignFile(nullptr, &found), E_INVALIDARG);
  EXPECT_EQ(Category(top)->UnassignFile(File(files[0]), nullptr), E_INVALIDARG);
  EXPECT_EQ(Category(top)->HasFile(nullptr, &found), E_INVALIDARG);
  EXPECT_EQ(Category(top)->HasFileReference(File(files[0]), nullptr), E_INVALIDARG);

  // Objects of ours of another class, handed in where files are expected.
  _com_ptr_t<ICategory> notAFile = Category(other);
  // The cast goes through IUnknown, whose three methods sit at the start of each COM interface. A
  // callee may thus use QueryInterface to find that this is no file, but a call to a member of
  // IFile would land in another interface's table.
  IFile* asFile = reinterpret_cast<IFile*>(static_cast<IUnknown*>(notAFile.GetInterfacePtr()));
  IFiles* asFiles = reinterpret_cast<IFiles*>(static_cast<IUnknown*>(notAFile.GetInterfacePtr()));
  SetErrorInfo(0, nullptr);
  // Null is answered with E_INVALIDARG, an object of the wrong class with E_POINTER, and the
  // latter leaves no error information.
  EXPECT_EQ(Category(top)->AssignFile(asFile), E_POINTER);
  EXPECT_EQ(Category(top)->AssignFiles(asFiles), E_POINTER);
  EXPECT_EQ(Category(top)->UnassignFiles(asFiles), E_POINTER);
  EXPECT_EQ(Category(top)->UnassignFile(asFile, &found), E_POINTER);
  EXPECT_EQ(Category(top)->HasFile(asFile, &found), E_POINTER);
  EXPECT_EQ(Category(top)->HasFileReference(asFile, &found), E_POINTER);
  EXPECT_FALSE(filescripttest::TakeThreadError().present);
  EXPECT_TRUE(Group(top).Files().IsEmpty());
}

TEST_F(CategoryFiles, OnAReadOnlyDatabaseEachChangeReportsItsForm) {
  // Has to come before the reopening, as the engine could no longer write afterwards.
  ASSERT_EQ(Engine().AddGroupFiles(child, First(5), false, 0), 10001u);
  Reopen(true);
  VARIANT_BOOL flag = 5;
  BSTR message = nullptr;
  // Members that take one file, and SetFormula, report 45010; those that work on a set or on the
  // whole category report 10501.
  const struct {
    const char* member;
    std::function<HRESULT(ICategory*)> call;
    const char* number;
  } changes[] = {
      {"AssignFile", [&](ICategory* c) { return c->AssignFile(File(files[40])); }, "[45010] '"},
      {"UnassignFile", [&](ICategory* c) { return c->UnassignFile(File(files[0]), &flag); }, "[45010] '"},
      {"SetFormula", [&](ICategory* c) { return c->SetFormula(apptest::Bstr(u"\"Other\""), &message, &flag); },
       "[45010] '"},
      {"AssignFiles", [&](ICategory* c) { return c->AssignFiles(Files(First(40))); }, "[10501] '"},
      {"UnassignFiles", [&](ICategory* c) { return c->UnassignFiles(Files(First(2))); }, "[10501] '"},
      {"UnassignAll", [&](ICategory* c) { return c->UnassignAll(); }, "[10501] '"},
      {"DeleteChildren", [&](ICategory* c) { return c->DeleteChildren(); }, "[10501] '"},
  };
  for (const auto& c : changes) {
    EXPECT_EQ(c.call(Category(child)), E_FAIL) << c.member;
    const std::string text = ErrorText();
    EXPECT_EQ(text.rfind(c.number, 0), 0u) << c.member << ": " << text;
  }
  EXPECT_EQ(DirectIds(child).size(), 5u);
  EXPECT_EQ(Engine().GetGroup(leaf, nullptr), 10001u);
  EXPECT_TRUE(Group(child).StackExpr().empty());
  // Reading works.
  EXPECT_EQ(FilesOf(child, true).size(), 5u);
  EXPECT_TRUE(Tested(top, files[0], true));
}

TEST_F(CategoryFiles, ADeletedCategoryFailsWithTheLookupOrTheTasksText) {
  // The object is made while the category exists and outlives it; each member has to find out by
  // itself that the id is gone.
  _com_ptr_t<ICategory> gone = Category(sibling);
  ASSERT_EQ(Engine().RemoveGroup(sibling), 10001u);
  _com_ptr_t<IFiles> set;
  VARIANT_BOOL flag = 5;
  BSTR text = nullptr;
  // Members that look the record up first give 10020. Assigning, and unassigning one file, get as
  // far as their task and give 10503 from there.
  const struct {
    const char* member;
    std::function<HRESULT()> call;
    const char* number;
  } members[] = {
      {"Files", [&] { return gone->Files(&set); }, "[10020] '"},
      {"DirectFiles", [&] { return gone->DirectFiles(&set); }, "[10020] '"},
      {"HasFile", [&] { return gone->HasFile(File(files[0]), &flag); }, "[10020] '"},
      {"Formula", [&] { return gone->get_Formula(&text); }, "[10020] '"},
      {"SetFormula", [&] { return gone->SetFormula(apptest::Bstr(u"\"Other\""), &text, &flag); }, "[10020] '"},
      {"UnassignAll", [&] { return gone->UnassignAll(); }, "[10020] '"},
      {"DeleteChildren", [&] { return gone->DeleteChildren(); }, "[10020] '"},
      {"Refresh", [&] { return gone->Refresh(); }, "[10020] '"},
      {"AssignFile", [&] { return gone->AssignFile(File(files[0])); }, "[10503] '"},
      {"AssignFiles", [&] { return gone->AssignFiles(Files(First(3))); }, "[10503] '"},
      {"UnassignFile", [&] { return gone->UnassignFile(File(files[0]), &flag); }, "[10503] '"},
  };
  for (const auto& m : members) {
    EXPECT_EQ(m.call(), E_FAIL) << m.member;
    const std::string error = ErrorText();
    EXPECT_EQ(error.rfind(m.number, 0), 0u) << m.member << ": " << error;
  }
  EXPECT_EQ(set.GetInterfacePtr(), nullptr);
  ExpectUndoListUnchanged("the failures");
}

TEST_F(CategoryFiles, RefreshOfAnOrdinaryCategoryAndOfNothingPendingChangesNothing) {
  ASSERT_EQ(Engine().AddGroupFiles(child, First(3), false, 0), 10001u);
  const std::vector<UINT> before = DirectIds(child);
  // An ordinary category has nothing to refresh, which counts as success, unlike the deleted one
  // that fails with 10020.
  ASSERT_EQ(Category(child)->Refresh(), S_OK);
  ASSERT_EQ(Category(child)->RefreshAll(), S_OK);
  EXPECT_EQ(DirectIds(child), before);
  EXPECT_EQ(Group(places).Children(), (std::vector<UINT>{paris, automatic}));
  ExpectUndoListUnchanged("Refresh");
}

// An HTML template's script calls from a worker thread: the member runs
// there, its task on the GUI thread (where every task runs) while the
// worker waits.
// In a process of its own: the road's closing ends the process's service
// of other programs' calls, which later tests of this program rely on.
TEST_F(CategoryFiles, AWorkersAssignmentRunsItsTaskOnTheGuiThread) {
  if (!testsupport::InFreshProcess()) return;
  // The thread running the test has to be the GUI thread, because it pumps below and its id is
  // looked for in the task's log lines.
  ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_atlclasses_tests"));
  ASSERT_TRUE(CRKGuiThreadRoad::Open());
  auto closeRoad = plat::MakeScopeExit([] { CRKGuiThreadRoad::Close(); });
  _com_ptr_t<ICategory> category = Category(sunset);
  _com_ptr_t<IFiles> some = Files(First(7));
  // done is polled while the worker runs and so is atomic. workerId and assigned are plain and may
  // be read only after join.
  std::atomic<bool> done{false};
  HRESULT assigned = S_FALSE;
  DWORD workerId = 0;
  std::thread worker([&] {
    workerId = ::GetCurrentThreadId();
    assigned = category->AssignFiles(some);
    done = true;
  });
  // The worker waits for a task that runs on this thread, so its messages must be served here;
  // joining at once would leave both waiting for each other.
  const bool finished = testsupport::PumpUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(assigned, S_OK) << ErrorText();
  EXPECT_EQ(DirectIds(sunset).size(), 7u);
  // The mark is the thread id in upper-case hex with at least four digits: 171 gives [00AB].
  const auto threadMark = [](DWORD id) {
    char mark[24];
    std::snprintf(mark, sizeof mark, "[%04X]", static_cast<unsigned>(id));
    return std::string(mark);
  };
  const auto linesWith = [](const std::string& log, const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
      // A last line without a line break gives npos, which min turns into the end of the text. For
      // a text of size 3 with its break at 1, the ends are 1 and 3, and start then becomes 4,
      // which ends the loop.
      const size_t end = std::min(log.find('\n', start), log.size());
      const std::string line = log.substr(start, end - start);
      if (line.find(text) != std::string::npos) lines.push_back(line);
      start = end + 1;
    }
    return lines;
  };
  const std::vector<std::string> member = linesWith(AppLog(), "CCategory::AssignFiles");
  ASSERT_FALSE(member.empty());
  EXPECT_NE(member.front().find(threadMark(workerId)), std::string::npos) << member.front();
  const std::vector<std::string> task = linesWith(LogText(), "CRKTaskGroup::Assign");
  ASSERT_FALSE(task.empty()) << LogText();
  // Each line that names the task must carry this thread's id and not the worker's; a single one
  // from the wrong thread fails the test.
  for (const std::string& line : task) {
    EXPECT_EQ(line.find(threadMark(workerId)), std::string::npos) << line;
    EXPECT_NE(line.find(threadMark(::GetCurrentThreadId())), std::string::npos) << line;
  }
  ExpectUndoListUnchanged("a worker's AssignFiles");
}

}  // namespace
