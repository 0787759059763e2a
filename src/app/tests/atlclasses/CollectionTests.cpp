// The Collection object and the Collections list on the scanned files of
// filescripttest::Catalogue with the engine's default label definitions:
// the list against the collection manager's, the look-up by type, the
// positions refused, the names, changing a bookmark collection through the
// task (read back after the database is opened again, the undo list left
// alone), the refusals of computed and unknown collections and of a
// read-only database, and arguments that are no objects of ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "src/app/atlclasses/CollectionScript.h"
#include "src/app/atlclasses/CollectionsScript.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "win32/TextConv.h"

namespace {

// The bookmark collection's id. Get with ctypeBookmark has to find this same id, and the tests
// change its membership.
constexpr int kBookmarks = 2;
// The id of a computed collection: its members can be listed, but get_Mutable answers false, and
// Contains and the four changing members are refused with code 45013.
constexpr int kAddedToday = 71;

// Two ways lead to the same collections. Collection, All and FilesOf go through the script objects
// under test; Manager and Members ask the engine directly and serve as the reference. A test acts
// on one side and compares with the other, so a helper moved from one side to the other would make
// the tests compare a thing with itself.
class CollectionObjects : public filescripttest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    // A failed ASSERT inside a called function leaves only that function, so SetUp has to look for
    // the failure itself before it uses an engine that may not be there.
    if (HasFatalFailure()) return;
    Build(false);
    if (HasFatalFailure()) return;
    // The label look-ups, such as "Red", need these definitions.
    Engine().SetupDefaultLabelDefsForTesting();
    // The names run from batch\IMG_001.jpg to batch\IMG_020.jpg, so files[0] is the id of IMG_001.
    // Each is 17 characters long and fits the buffer with its terminator.
    for (int i = 1; i <= 20; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "batch\\IMG_%03d.jpg", i);
      files.push_back(Id(plat::FromUtf8(name)));
    }
    // Adding and removing through the script object runs a task, and ExpectUndoListEmpty reads the
    // same task manager, so it has to be running before a test body starts.
    ASSERT_TRUE(m_app.StartTaskManagerForTesting());
  }
  CRKCollectionManager& Manager() { return Engine().CollectionManager(); }
  static _com_ptr_t<ICollection> Collection(int id) {
    _com_ptr_t<ICollection> collection;
    // Attach takes the pointer over without an AddRef, so the smart pointer releases the reference
    // that came with the new object. The id is not checked here: Collection(777) gives an object
    // as well.
    collection.Attach(RKNewScriptObject<CCollectionScript>(id));
    return collection;
  }
  static _com_ptr_t<ICollections> All() {
    _com_ptr_t<ICollections> list;
    list.Attach(RKNewScriptObject<CCollectionsScript>());
    return list;
  }
  // Answers 0 for a null pointer, so 0 in an expected value stands for "no collection was found".
  static int IdOf(IUnknown* object) {
    if (object == nullptr) return 0;
    CCollectionScript* found = nullptr;
    EXPECT_EQ(RKGetScriptObject(object, IID_ICollection, &found), S_OK);
    return found ? found->CollectionId() : 0;
  }
  std::vector<UINT> Members(int id) {
    std::vector<UINT> ids;
    EXPECT_TRUE(Manager().GetCollectionOids(id, ids, false)) << id;
    return ids;
  }
  // The checks are EXPECT because a function with a return value cannot use ASSERT. When no set or
  // no object comes back, the result is an empty list and the failure is already recorded.
  std::vector<UINT> FilesOf(ICollection* collection) {
    _com_ptr_t<IFiles> set;
    EXPECT_EQ(collection->Files(&set), S_OK) << ErrorText();
    CFilesScript* object = nullptr;
    if (set) EXPECT_EQ(RKGetScriptObject(set.GetInterfacePtr(), IID_IFiles, &object), S_OK);
    return object ? object->List() : std::vector<UINT>{};
  }
  // ASSERT needs a function that returns void, so the result is not handed back. Both the close
  // and the open have to answer 10001.
  void Reopen(bool readOnly) {
    ASSERT_EQ(Engine().Close(nullptr, 0), 10001u);
    ASSERT_EQ(Open(readOnly), 10001u);
  }
  void ExpectUndoListEmpty(const char* after) { EXPECT_EQ(m_app.GetTaskManager()->UndoQueueLength(), 0u) << after; }
  static std::string ErrorText() { return plat::ToUtf8(filescripttest::TakeThreadError().description); }
  // Takes the list by value, so the caller's own order stays as it was.
  static std::vector<UINT> Sorted(std::vector<UINT> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  std::vector<UINT> files;
};

TEST_F(CollectionObjects, TheListIsTheManagersInItsOrderAndTakesPositionsOnly) {
  std::vector<int> expected;
  // The reference is read from the manager before the list is made; its order counts too, since
  // the enumerated ids are compared as a sequence.
  Manager().GetCollections(expected);
  ASSERT_FALSE(expected.empty());
  _com_ptr_t<IDatabase> database;
  database.Attach(RKNewScriptObject<CDatabase>());
  _com_ptr_t<ICollections> list;
  ASSERT_EQ(database->Collections(&list), S_OK) << ErrorText();
  LONG count = 0;
  ASSERT_EQ(list->get_Count(&count), S_OK);
  EXPECT_EQ(count, static_cast<LONG>(expected.size()));

  _com_ptr_t<IUnknown> unknown;
  ASSERT_EQ(list->__NewEnum(&unknown), S_OK);
  _com_ptr_t<IEnumVARIANT> items;
  ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)), S_OK);
  // Filled by single steps of the enumerator. Next answers S_FALSE once nothing is left, which
  // ends the loop, so a list that stops early or repeats an item shows up as a different sequence.
  std::vector<int> visited;
  VARIANT item;
  ULONG fetched = 0;
  while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) visited.push_back(IdOf(item.pdispVal));
  EXPECT_EQ(visited, expected);

  VARIANT got;
  // Positions count from 1, so Item(2) has to be expected[1].
  ASSERT_EQ(list->Item(_variant_t(LONG(2)), &got), S_OK);
  EXPECT_EQ(IdOf(got.pdispVal), expected[1]);
  // One position below the range, one above it and one of the wrong type. With a count of 5 the
  // numbers refused are 0 and 6.
  const struct {
    const char* index;
    VARIANT value;
  } refused[] = {{"0", _variant_t(LONG(0))}, {"Count + 1", _variant_t(LONG(count + 1))}, {"a name", _variant_t(u"x")}};
  for (const auto& c : refused) {
    EXPECT_EQ(list->Item(c.value, &got), E_INVALIDARG) << c.index;
    // Before the first refusal, got still holds the collection from position 2. A null VT_DISPATCH
    // therefore shows that Item overwrites its result even when it refuses the index.
    EXPECT_EQ(got.vt, VT_DISPATCH) << c.index;
    EXPECT_EQ(got.pdispVal, nullptr) << c.index;
  }
}

TEST_F(CollectionObjects, GetFindsACollectionByItsType) {
  // A label collection of the definitions, asked for in another case.
  const int red = Manager().CollectionForLabel(CString(u"Red"));
  // 0 is also what the unknown label is expected to give. Without this check a missing "Red" would
  // let the row "rED" pass by finding nothing.
  ASSERT_NE(red, 0);
  // For a type without a name look-up the type's value becomes the id, unchecked: ctypeBookmark
  // gives 2 and 777 gives 777. Labels and relation masters are looked up by name, and their
  // expected ids come from the manager where the test does not fix them.
  const struct {
    const char* what;
    CollectionType type;
    const char16_t* name;  // null: omitted, the library's default "0"
    int id;
  } cases[] = {
      {"bookmarks", ctypeBookmark, nullptr, kBookmarks},
      {"a value no collection has", static_cast<CollectionType>(777), nullptr, 777},
      {"no label", ctypeLabel, u"", 11001},
      {"a label in another case", ctypeLabel, u"rED", red},
      {"an unknown label", ctypeLabel, u"No such label", 0},
      {"a relation master named 0", ctypeRelationMaster, nullptr,
       Manager().GetCollection(ctypeRelationMaster, CString(u"0"), false)},
  };
  for (const auto& c : cases) {
    _com_ptr_t<ICollection> found;
    // The caller owns a string passed in, so each one is freed after the call, and found does not
    // depend on it.
    BSTR name = SysAllocString(c.name ? c.name : u"0");
    // Finding nothing is no error: the unknown label answers S_OK too, and only the id 0 tells it
    // apart.
    EXPECT_EQ(All()->Get(c.type, name, &found), S_OK) << c.what;
    SysFreeString(name);
    EXPECT_EQ(IdOf(found.GetInterfacePtr()), c.id) << c.what;
  }
  // The unchecked id answers its ID but has no name.
  BSTR text = nullptr;
  // Clears what earlier calls left on the thread, so that the check after the two failures speaks
  // about them alone: E_FAIL without an error description.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(Collection(777)->get_Name(&text), E_FAIL);
  EXPECT_EQ(Collection(777)->get_QualifiedName(&text), E_FAIL);
  EXPECT_FALSE(filescripttest::TakeThreadError().present);
  INT id = 0;
  EXPECT_EQ(Collection(777)->get_ID(&id), S_OK);
  EXPECT_EQ(id, 777);

  ASSERT_EQ(Collection(11001)->get_QualifiedName(&text), S_OK);
  const std::u16string qualified = filescripttest::Take(text);
  // The manager's qualified name with a backslash as separator is the reference. The next check
  // makes sure that a separator really occurs, as a bare name would not show which one is used.
  EXPECT_EQ(qualified, std::u16string(Manager().GetCollectionQualifiedName(11001, CString(u"\\")).GetString()));
  EXPECT_NE(qualified.find(u'\\'), std::u16string::npos) << plat::ToUtf8(qualified);
  ASSERT_EQ(Collection(kBookmarks)->get_Name(&text), S_OK);
  EXPECT_EQ(filescripttest::Take(text), std::u16string(Manager().GetCollectionName(kBookmarks, false).GetString()));
}

TEST_F(CollectionObjects, ChangingABookmarkCollectionRunsTheTaskAndIsStored) {
  _com_ptr_t<ICollection> bookmarks = Collection(kBookmarks);
  // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that leaves the flag unwritten
  // cannot pass.
  VARIANT_BOOL flag = 5;
  ASSERT_EQ(bookmarks->get_Mutable(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  ASSERT_EQ(bookmarks->Contains(File(files[0]), &flag), S_OK) << ErrorText();
  EXPECT_EQ(flag, VARIANT_FALSE);

  ASSERT_EQ(bookmarks->AddFile(File(files[0])), S_OK) << ErrorText();
  ASSERT_EQ(bookmarks->Contains(File(files[0]), &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  // files[0] is among the ten although it was added just before; adding it again must not list it
  // twice.
  const std::vector<UINT> ten(files.begin(), files.begin() + 10);
  ASSERT_EQ(bookmarks->AddFiles(Files(ten)), S_OK) << ErrorText();
  ASSERT_EQ(bookmarks->RemoveFiles(Files({files[1], files[2]})), S_OK) << ErrorText();
  ASSERT_EQ(bookmarks->RemoveFile(File(files[3])), S_OK) << ErrorText();
  ExpectUndoListEmpty("the four changes");
  // Ten files less files[1], files[2] and files[3] leave seven. The result is compared with the
  // sorted ids because the collection lists its files in ascending order.
  std::vector<UINT> expected = {files[0], files[4], files[5], files[6], files[7], files[8], files[9]};
  EXPECT_EQ(FilesOf(bookmarks), Sorted(expected));

  // What the row in the file holds.
  Reopen(false);
  // Asked twice after the reopening, once from the manager and once through a new script object,
  // so that a change held only in memory would be missed by both.
  EXPECT_EQ(Members(kBookmarks), Sorted(expected));
  EXPECT_EQ(FilesOf(Collection(kBookmarks)), Sorted(expected));

  // The task refuses an empty list.
  for (const bool add : {true, false}) {
    // Uses the object made before the database was reopened; it still reaches the collection of
    // its id.
    const HRESULT hr = add ? bookmarks->AddFiles(Files({})) : bookmarks->RemoveFiles(Files({}));
    EXPECT_EQ(hr, E_FAIL);
    // rfind with position 0 can match only at the start, so this tests that the text begins with
    // the code, whatever message follows. The other checks of codes in this file work the same
    // way.
    EXPECT_EQ(ErrorText().rfind("[10503] '", 0), 0u) << (add ? "AddFiles" : "RemoveFiles");
  }
  ExpectUndoListEmpty("the refused changes");
  const std::string log = AppLog();
  for (const char* name : {"CCollectionScript::AddFile", "CCollectionScript::RemoveFiles"})
    EXPECT_NE(log.find(name), std::string::npos) << name;
}

// Every member that needs the collection, on a computed one, an unknown id
// and a read-only database.
TEST_F(CollectionObjects, ComputedUnknownAndReadOnlyCollectionsAreRefused) {
  VARIANT_BOOL flag = 5;
  _com_ptr_t<IFiles> set;
  // The lambdas make their File and Files objects when they are called, so the same table serves
  // again after the reopening. The last field marks the members that write; only these are
  // repeated on the read-only database.
  const struct {
    const char* member;
    std::function<HRESULT(ICollection*)> call;
    bool changes;
  } members[] = {
      {"Contains", [&](ICollection* c) { return c->Contains(File(files[0]), &flag); }, false},
      {"AddFile", [&](ICollection* c) { return c->AddFile(File(files[0])); }, true},
      {"AddFiles", [&](ICollection* c) { return c->AddFiles(Files({files[0]})); }, true},
      {"RemoveFile", [&](ICollection* c) { return c->RemoveFile(File(files[0])); }, true},
      {"RemoveFiles", [&](ICollection* c) { return c->RemoveFiles(Files({files[0]})); }, true},
  };
  // Files scanned now are in the computed collection of today's additions,
  // whose membership is still not answered.
  ASSERT_FALSE(Members(kAddedToday).empty());
  // For a computed collection this is a plain answer, S_OK with false. Only an unknown id makes
  // get_Mutable fail.
  ASSERT_EQ(Collection(kAddedToday)->get_Mutable(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // The code tells the two reasons apart: 45013 for a collection that is computed, 45012 for an id
  // that no collection has.
  for (const auto& m : members) {
    EXPECT_EQ(m.call(Collection(kAddedToday)), E_FAIL) << m.member;
    EXPECT_EQ(ErrorText().rfind("[45013] '", 0), 0u) << m.member;
    EXPECT_EQ(m.call(Collection(999999)), E_FAIL) << m.member;
    EXPECT_EQ(ErrorText().rfind("[45012] '", 0), 0u) << m.member;
  }
  // These two have to find the collection as well, unlike get_ID, which answers for an id nobody
  // has. The loop may run over a temporary vector because a range-for keeps it alive to its end.
  for (const auto& read :
       std::vector<std::function<HRESULT()>>{[&] { return Collection(999999)->get_Mutable(&flag); },
                                             [&] { return Collection(999999)->Files(&set); }}) {
    EXPECT_EQ(read(), E_FAIL);
    EXPECT_EQ(ErrorText().rfind("[45012] '", 0), 0u);
  }
  // The refused additions and removals changed nothing.
  EXPECT_EQ(Members(kAddedToday).size(), static_cast<size_t>(kBatch + 4));

  // Put in through the manager while writing is still possible, so that the refused removals have
  // a member they could have taken out.
  ASSERT_EQ(Manager().CollectionAddFiles(kBookmarks, {files[0]}, true), true);
  Reopen(true);
  for (const auto& m : members) {
    if (!m.changes) continue;
    EXPECT_EQ(m.call(Collection(kBookmarks)), E_FAIL) << m.member;
    EXPECT_EQ(ErrorText().rfind("[45010] '", 0), 0u) << m.member;
  }
  // Exactly the one file from before: neither the additions nor the removals got through.
  EXPECT_EQ(Members(kBookmarks), std::vector<UINT>{files[0]});
  ASSERT_EQ(Collection(kBookmarks)->Contains(File(files[0]), &flag), S_OK) << "reading works";
  EXPECT_EQ(flag, VARIANT_TRUE);
}

TEST_F(CollectionObjects, ArgumentsThatAreNoObjectsOfOursAreRefused) {
  _com_ptr_t<ICollection> bookmarks = Collection(kBookmarks);
  // A Files object where a File is wanted, and the reverse.
  _com_ptr_t<IFiles> keep = Files({files[0]});
  // The cast changes only the pointer's type; behind it is still a Files object. The callee has to
  // find out what it was given before it calls a method through it. The smart pointers keep both
  // objects alive, since the raw pointers own nothing.
  IFile* filesAsFile = reinterpret_cast<IFile*>(keep.GetInterfacePtr());
  _com_ptr_t<IFile> keepFile = File(files[0]);
  IFiles* fileAsFiles = reinterpret_cast<IFiles*>(keepFile.GetInterfacePtr());
  VARIANT_BOOL flag = 5;
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(bookmarks->Contains(filesAsFile, &flag), E_POINTER);
  EXPECT_EQ(bookmarks->AddFile(filesAsFile), E_POINTER);
  EXPECT_EQ(bookmarks->AddFiles(fileAsFiles), E_POINTER);
  EXPECT_EQ(bookmarks->RemoveFiles(fileAsFiles), E_POINTER);
  // A foreign object is refused with the bare E_POINTER and no error description, unlike the
  // refusals that carry a code in brackets.
  EXPECT_FALSE(filescripttest::TakeThreadError().present);
  EXPECT_TRUE(Members(kBookmarks).empty());

  // Each row passes the pointer under test and keeps the other arguments valid, so only that
  // pointer can be the reason. Contains has two rows, one for its result and one for its file. The
  // rows ending in false are those where the pointer is an input.
  filescripttest::ExpectPointersRefused(
      {
          {"ID", [&](void* p) { return bookmarks->get_ID(static_cast<INT*>(p)); }},
          {"Name", [&](void* p) { return bookmarks->get_Name(static_cast<BSTR*>(p)); }},
          {"QualifiedName", [&](void* p) { return bookmarks->get_QualifiedName(static_cast<BSTR*>(p)); }},
          {"Files", [&](void* p) { return bookmarks->Files(static_cast<IFiles**>(p)); }},
          {"Mutable", [&](void* p) { return bookmarks->get_Mutable(static_cast<VARIANT_BOOL*>(p)); }},
          {"Contains", [&](void* p) { return bookmarks->Contains(File(files[0]), static_cast<VARIANT_BOOL*>(p)); }},
          {"Contains File", [&](void* p) { return bookmarks->Contains(static_cast<IFile*>(p), &flag); }, false},
          {"AddFile", [&](void* p) { return bookmarks->AddFile(static_cast<IFile*>(p)); }, false},
          {"AddFiles", [&](void* p) { return bookmarks->AddFiles(static_cast<IFiles*>(p)); }, false},
          {"RemoveFile", [&](void* p) { return bookmarks->RemoveFile(static_cast<IFile*>(p)); }, false},
          {"RemoveFiles", [&](void* p) { return bookmarks->RemoveFiles(static_cast<IFiles*>(p)); }, false},
      },
      IID_ICollection);
  _com_ptr_t<ICollections> all = All();
  filescripttest::ExpectPointersRefused(
      {
          {"Count", [&](void* p) { return all->get_Count(static_cast<LONG*>(p)); }},
          {"Item", [&](void* p) { return all->Item(_variant_t(LONG(1)), static_cast<VARIANT*>(p)); }},
          {"__NewEnum", [&](void* p) { return all->__NewEnum(static_cast<IUnknown**>(p)); }},
          {"Get", [&](void* p) { return all->Get(ctypeBookmark, nullptr, static_cast<ICollection**>(p)); }},
      },
      IID_ICollections);
}

// A File's Collections: the deepest collections that hold the file, each
// standing for its parents, in ascending id order; a snapshot.
TEST_F(CollectionObjects, AFilesCollectionsAreTheDeepestThatHoldIt) {
  ASSERT_TRUE(Manager().CollectionAddFiles(kBookmarks, {files[0]}, true));
  ASSERT_TRUE(Manager().CollectionContainsFile(kAddedToday, files[1]));
  const CRKCollection* today = Manager().GetCollection(kAddedToday, false);
  // Guards the next line, which goes through both pointers to reach the parent's id.
  ASSERT_TRUE(today != nullptr && today->Parent() != nullptr);
  const int addedRoot = today->Parent()->ID();
  // Reads the File's list into plain ids. If no list comes back, count stays 0 and the ids are
  // empty, with the failure recorded.
  auto collectionsOf = [&](UINT id) {
    _com_ptr_t<ICollections> list;
    EXPECT_EQ(File(id)->Collections(&list), S_OK) << ErrorText();
    std::vector<int> ids;
    LONG count = 0;
    if (list) EXPECT_EQ(list->get_Count(&count), S_OK);
    for (LONG i = 1; i <= count; ++i) {
      VARIANT item;
      EXPECT_EQ(list->Item(_variant_t(i), &item), S_OK);
      ids.push_back(IdOf(item.pdispVal));
    }
    return ids;
  };
  const struct {
    const char* what;
    UINT file;
    bool bookmarked;
  } cases[] = {{"a bookmarked file", files[0], true}, {"a file without a bookmark", files[1], false}};
  for (const auto& c : cases) {
    const std::vector<int> ids = collectionsOf(c.file);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << c.what;
    // Counting, instead of searching, also catches a collection that is listed twice.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kBookmarks), c.bookmarked ? 1 : 0) << c.what;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kAddedToday), 1) << c.what;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), addedRoot), 0) << c.what << ": a parent stands behind its child";
    // Checks one direction: no listed collection lacks the file. That the expected ones are
    // present is checked by the counts above.
    for (int id : ids) EXPECT_TRUE(Manager().CollectionContainsFile(id, c.file)) << c.what << " in " << id;
  }
  // Taken when asked: a bookmark set afterwards is not in the list.
  _com_ptr_t<ICollections> before;
  ASSERT_EQ(File(files[1])->Collections(&before), S_OK);
  LONG count = 0;
  ASSERT_EQ(before->get_Count(&count), S_OK);
  ASSERT_TRUE(Manager().CollectionAddFiles(kBookmarks, {files[1]}, true));
  LONG later = 0;
  ASSERT_EQ(before->get_Count(&later), S_OK);
  EXPECT_EQ(later, count);
  // A list asked for now has the bookmark. This shows that the change took place and that the
  // older list's count stayed the same because it is a snapshot.
  const std::vector<int> now = collectionsOf(files[1]);
  EXPECT_EQ(std::count(now.begin(), now.end(), kBookmarks), 1);
}

}  // namespace
