// The Database object's changing members on filescripttest::Catalogue: a
// read-only and a closed database refuse every one with [45010] before
// anything on disk changes (RelocateFile alone is not refused); the
// arguments that are not ours or not there; stacks made with a top, with a
// number as the top, with Nothing and with no files, and dissolved twice;
// the texts of a copy or move the task refuses, each member's own;
// the rescans by mode, as the update queue's rows and the stored values
// read back show them, and a rescan the engine could not do.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/catalog/RKRelationManager.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/atlclasses/RKStack.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "sq/RKSQLiteTesting.h"
#include "testsupport/Eventually.h"
#include "testsupport/SQLiteWriteLock.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace {

// A text a script hands in, freed with the scope.
class DatabaseChangesText {
 public:
  // The length is passed explicitly, so an empty text becomes a real empty BSTR and not null. The
  // tests need both, since a member may answer them differently.
  explicit DatabaseChangesText(const std::u16string& text) : m_text(SysAllocStringLen(text.data(), UINT(text.size()))) {}
  ~DatabaseChangesText() { SysFreeString(m_text); }
  // A copy would hold the same BSTR, and the two destructors would free it twice.
  DatabaseChangesText(const DatabaseChangesText&) = delete;
  DatabaseChangesText& operator=(const DatabaseChangesText&) = delete;
  // Lends the text without giving it away. A temporary passed to a member lives until the end of
  // the full expression, which is long enough for the call.
  operator BSTR() const { return m_text; }

 private:
  BSTR m_text;
};

// Holds the Database object under test and makes the script objects passed to it. SetUp does not
// build the catalogue: each test calls Build first and only then asks for ids.
class DatabaseChanges : public filescripttest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    // The base class may have stopped at a failed ASSERT, which does not end this function by
    // itself.
    if (HasFatalFailure()) return;
    m_database.Attach(RKNewScriptObject<CDatabase>());
  }
  // Ids of consecutive files, by the number in the name: Batch(10, 2) gives those of IMG_010.jpg
  // and IMG_011.jpg. Index 0 therefore belongs to the number passed as first.
  std::vector<UINT> Batch(int first, int count) {
    std::vector<UINT> ids;
    for (int i = first; i < first + count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "batch\\IMG_%03d.jpg", i);
      ids.push_back(Id(plat::FromUtf8(name)));
    }
    return ids;
  }
  // The object can be made for an id that no folder has, such as 99999, so that the member called
  // with it has to notice.
  static _com_ptr_t<IRKFolder> FolderObject(UINT id) {
    _com_ptr_t<IRKFolder> folder;
    folder.Attach(RKNewScriptObject<CFolder>(id));
    return folder;
  }
  // Holds the id alone as far as the tests are concerned: the object can still be passed on after
  // its stack has been dissolved.
  static _com_ptr_t<IRKStack> StackObject(UINT id) {
    _com_ptr_t<IRKStack> stack;
    stack.Attach(RKNewScriptObject<CRKStack>(id));
    return stack;
  }
  // Every path below the tree with its size, for "nothing on disk changed".
  std::map<std::string, uintmax_t> DiskTree() const {
    std::map<std::string, uintmax_t> tree;
    // Folders are entered with size 0, so one that is added or removed shows as well. New content
    // of the same length would not show.
    for (const auto& e : std::filesystem::recursive_directory_iterator(Posix("")))
      tree[e.path().string()] = e.is_regular_file() ? e.file_size() : 0;
    return tree;
  }
  static std::string ErrorText() { return plat::ToUtf8(filescripttest::TakeThreadError().description); }
  // Gives 0 both for a file without a stack and for a query that fails.
  UINT StackOf(UINT file) {
    UINT stack = 0;
    return Engine().RelationManager().StackGetStack(file, eRelationStack, stack) ? stack : 0;
  }

  _com_ptr_t<IDatabase> m_database;
};

TEST_F(DatabaseChanges, AReadOnlyOrClosedDatabaseRefusesEveryChangeBeforeItLooksAtAnything) {
  Build(false);
  const std::vector<UINT> ids = Batch(1, 3);
  const UINT folder = FolderId(u"named");
  UINT stack = 0;
  // Made while the database can still be written, so that DeleteStack gets a stack that exists.
  // Its files 10 and 11 are not among the files 1 to 3 used by the other calls.
  ASSERT_TRUE(Engine().RelationManager().StackStackFiles(Batch(10, 2), 0, &stack));
  const DatabaseChangesText target(Win(u"named").str());
  const DatabaseChangesText name(u"renamed.jpg");
  const DatabaseChangesText fresh(Win(u"fresh").str());
  // The folder must exist before the disk is recorded below. It gives AddFolder a valid target, so
  // a refusal cannot be put down to a missing folder.
  std::filesystem::create_directories(Posix("fresh"));
  struct Case {
    const char* member;
    std::function<HRESULT(IDatabase&)> call;
  };
  // Makes a new object per call, so no case works with one that an earlier case or the other state
  // of the database has used.
  const auto file = [&] { return File(ids[0]); };
  const auto files = [&] { return Files(ids); };
  const Case cases[] = {
      {"DeleteFile", [&](IDatabase& d) { return d.DeleteFile(file()); }},
      {"DeleteFiles", [&](IDatabase& d) { return d.DeleteFiles(files()); }},
      {"RemoveFile", [&](IDatabase& d) { return d.RemoveFile(file()); }},
      {"RemoveFiles", [&](IDatabase& d) { return d.RemoveFiles(files()); }},
      {"CopyFile", [&](IDatabase& d) { return d.CopyFile(file(), FolderObject(folder)); }},
      {"CopyFileToNamedFolder", [&](IDatabase& d) { return d.CopyFileToNamedFolder(file(), target); }},
      {"CopyFiles", [&](IDatabase& d) { return d.CopyFiles(files(), FolderObject(folder)); }},
      {"CopyFilesToNamedFolder", [&](IDatabase& d) { return d.CopyFilesToNamedFolder(files(), target); }},
      {"MoveFile", [&](IDatabase& d) { return d.MoveFile(file(), FolderObject(folder)); }},
      {"MoveFileToNamedFolder", [&](IDatabase& d) { return d.MoveFileToNamedFolder(file(), target); }},
      {"MoveFiles", [&](IDatabase& d) { return d.MoveFiles(files(), FolderObject(folder)); }},
      {"MoveFilesToNamedFolder", [&](IDatabase& d) { return d.MoveFilesToNamedFolder(files(), target); }},
      {"RenameFile", [&](IDatabase& d) { return d.RenameFile(file(), name); }},
      {"CreateStack",
       [&](IDatabase& d) {
         // Takes whatever the member might hand out and releases it with the scope. Only the
         // result matters here.
         _com_ptr_t<IRKStack> made;
         return d.CreateStack(files(), VARIANT(), &made);
       }},
      {"DeleteStack", [&](IDatabase& d) { return d.DeleteStack(StackObject(stack)); }},
      {"Rescan", [&](IDatabase& d) { return d.Rescan(files(), frmCache); }},
      {"RelocateFolder", [&](IDatabase& d) { return d.RelocateFolder(FolderObject(folder), target); }},
      {"DeleteFolder", [&](IDatabase& d) { return d.DeleteFolder(FolderObject(folder)); }},
      {"RemoveFolder", [&](IDatabase& d) { return d.RemoveFolder(FolderObject(folder), VARIANT_TRUE); }},
      {"CreateFolders",
       [&](IDatabase& d) {
         _com_ptr_t<IRKFolders> made;
         return d.CreateFolders(FolderObject(folder), DatabaseChangesText(u"x;y"), &made);
       }},
      {"AddFolder", [&](IDatabase& d) { return d.AddFolder(fresh, VARIANT_TRUE); }},
  };
  // Both records are taken before the first refusal. They are compared after both passes, so a
  // change made by any of the calls would show.
  const std::map<std::string, uintmax_t> disk = DiskTree();
  const std::map<UINT, std::string> queue = QueueRows();
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "read-only");
    // Closing comes first in both passes: the read-only pass opens the database again, the closed
    // pass leaves it shut.
    Engine().Close(nullptr, 0);
    if (!closed) ASSERT_EQ(Open(true), 10001u);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.member);
      SetErrorInfo(0, nullptr);
      // The arguments are ones the members could work with, so a failure here comes from the state
      // of the database.
      EXPECT_EQ(c.call(*m_database), E_FAIL);
      const filescripttest::ThreadError error = filescripttest::TakeThreadError();
      EXPECT_EQ(plat::ToUtf8(error.description).rfind("[45010] '", 0), 0u) << plat::ToUtf8(error.description);
      // The error information has to name the interface whose member refused, which a script's
      // host can read along with the text.
      EXPECT_EQ(error.guid, IID_IDatabase);
    }
    // The relocation is the task's to refuse: false, no refusal of the member.
    VARIANT_BOOL relocated = VARIANT_TRUE;
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(m_database->RelocateFile(File(ids[0]), FolderObject(folder), VARIANT(), &relocated), S_OK);
    EXPECT_EQ(relocated, VARIANT_FALSE);
    // The task may leave a text of its own, but not the refusal that the other members give.
    EXPECT_EQ(ErrorText().find("[45010]"), std::string::npos);
  }
  EXPECT_EQ(DiskTree(), disk);
  // The queue and the stack are looked at once the database is open for writing again, the state
  // in which they were made.
  ASSERT_EQ(Open(false), 10001u);
  EXPECT_EQ(QueueRows(), queue);
  EXPECT_NE(StackOf(Batch(10, 1)[0]), 0u);
  EXPECT_NE(Engine().GetFile(Win(u"batch\\IMG_001.jpg"), 0), 0u);
}

TEST_F(DatabaseChanges, ArgumentsThatAreNullNotOursOrNotThereAnswerAsThePatternSays) {
  Build(false);
  const std::vector<UINT> ids = Batch(1, 2);
  const UINT folder = FolderId(u"named");
  struct Case {
    const char* what;
    std::function<HRESULT(IDatabase&)> call;
    HRESULT result;
    const char* text;  // the error text's start; null: no error information
  };
  CRKFolder5 record;
  // Asks the engine itself for the code of an unknown folder, so the expected text follows the
  // engine and no number has to be written down here.
  const DWORD unknown = Engine().GetFolder(99999, &record);
  ASSERT_NE(unknown, 10001u);
  // Must stay alive as long as the cases, which keep plain pointers into its characters.
  const std::string unknownText = "[" + std::to_string(unknown) + "] '";
  // Null arguments are answered in two ways, depending on the member: E_POINTER without error
  // information, as from MoveFile and Rescan, or E_INVALIDARG with a text, as from CopyFile,
  // RenameFile and DeleteStack. A list without files is no error for Rescan.
  const Case cases[] = {
      {"MoveFile to Nothing", [&](IDatabase& d) { return d.MoveFile(File(ids[0]), nullptr); }, E_POINTER, nullptr},
      {"CopyFile to Nothing", [&](IDatabase& d) { return d.CopyFile(File(ids[0]), nullptr); }, E_INVALIDARG,
       "Unknown Error"},
      {"CopyFile of Nothing", [&](IDatabase& d) { return d.CopyFile(nullptr, FolderObject(folder)); }, E_INVALIDARG,
       "Unknown Error"},
      {"a Files object as the File", [&](IDatabase& d) {
         // The first cast takes the plain pointer out of the smart pointer, the second merely
         // changes its type. The member thus gets a live object of the wrong kind.
         return d.DeleteFile(reinterpret_cast<IFile*>(static_cast<IFiles*>(Files(ids))));
       }, E_POINTER, nullptr},
      {"a folder of another database", [&](IDatabase& d) { return d.CopyFile(File(ids[0]), FolderObject(99999)); },
       E_FAIL, unknownText.c_str()},
      {"files moved to a folder of another database",
       [&](IDatabase& d) { return d.MoveFiles(Files(ids), FolderObject(99999)); }, E_FAIL, unknownText.c_str()},
      {"RenameFile without a name", [&](IDatabase& d) { return d.RenameFile(File(ids[0]), nullptr); }, E_INVALIDARG,
       "Unknown Error"},
      {"Rescan of Nothing", [&](IDatabase& d) { return d.Rescan(nullptr, frmNormal); }, E_POINTER, nullptr},
      {"Rescan of no files", [&](IDatabase& d) { return d.Rescan(Files({}), frmForce); }, S_OK, nullptr},
      {"DeleteStack of Nothing", [&](IDatabase& d) { return d.DeleteStack(nullptr); }, E_INVALIDARG, "Unknown Error"},
  };
  const std::map<std::string, uintmax_t> disk = DiskTree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(c.call(*m_database), c.result);
    const filescripttest::ThreadError error = filescripttest::TakeThreadError();
    // Works in both directions: a missing text fails, and so does a text where none is expected.
    EXPECT_EQ(error.present, c.text != nullptr) << plat::ToUtf8(error.description);
    if (c.text) EXPECT_EQ(plat::ToUtf8(error.description).rfind(c.text, 0), 0u) << plat::ToUtf8(error.description);
  }
  EXPECT_EQ(DiskTree(), disk);
  // The path still leads to the same id, so none of the refused calls moved, renamed or removed
  // the record.
  EXPECT_EQ(Engine().GetFile(Win(u"batch\\IMG_001.jpg"), 0), ids[0]);
}

// The task's code in the brackets; the text is that of the code itself for
// the single-file members and CopyFiles, that of the code minus 10000 for
// CopyFilesToNamedFolder.
TEST_F(DatabaseChanges, ACopyOrMoveTheTaskRefusesGivesTheCodeWithTheMembersText) {
  Build(false);
  const std::vector<UINT> ids = Batch(1, 2);
  const DatabaseChangesText nowhere(Win(u"nowhere\\deeper").str());
  struct Case {
    const char* member;
    std::function<HRESULT(IDatabase&)> call;
    // For a code of 10005, say, a shift of 10000 makes the lookup ask for 20005, while 0 asks for
    // 10005. The number in the brackets is the code itself in both cases.
    int shift;  // added to the code for the text's number
  };
  const Case cases[] = {
      {"CopyFileToNamedFolder", [&](IDatabase& d) { return d.CopyFileToNamedFolder(File(ids[0]), nowhere); }, 10000},
      {"CopyFilesToNamedFolder", [&](IDatabase& d) { return d.CopyFilesToNamedFolder(Files(ids), nowhere); }, 0},
      {"MoveFileToNamedFolder of Nothing", [&](IDatabase& d) { return d.MoveFileToNamedFolder(File(ids[0]), nullptr); },
       10000},
      {"MoveFilesToNamedFolder", [&](IDatabase& d) { return d.MoveFilesToNamedFolder(Files(ids), nowhere); }, 10000},
      // No full path: refused before the engine could read it as the root or the current folder.
      {"MoveFilesToNamedFolder to an empty path",
       [&](IDatabase& d) { return d.MoveFilesToNamedFolder(Files(ids), DatabaseChangesText(u"")); }, 10000},
      {"CopyFilesToNamedFolder to a relative path",
       [&](IDatabase& d) { return d.CopyFilesToNamedFolder(Files(ids), DatabaseChangesText(u"batch")); }, 0},
      {"CopyFileToNamedFolder to the parent folder",
       [&](IDatabase& d) { return d.CopyFileToNamedFolder(File(ids[0]), DatabaseChangesText(u"..")); }, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    SetErrorInfo(0, nullptr);
    ASSERT_EQ(c.call(*m_database), E_FAIL);
    const std::string text = ErrorText();
    ASSERT_EQ(text.rfind("[", 0), 0u) << text;
    // Skips the bracket, and stoul stops at the closing one. The check above has to come first, as
    // stoul throws on a text without a leading number.
    const DWORD code = static_cast<DWORD>(std::stoul(text.substr(1)));
    EXPECT_NE(code, 10001u);
    // Compares the whole text, so the brackets, the quotes and the message looked up with the
    // member's shift must all match.
    EXPECT_EQ(text, "[" + std::to_string(code) + "] '" +
                        plat::ToUtf8(CRKResManager::Instance()->GetErrorMessage(code + c.shift).view()) + "'");
  }
  // A target that does not exist must not be created on the way to the refusal.
  EXPECT_FALSE(std::filesystem::exists(Posix("nowhere")));
  EXPECT_FALSE(std::filesystem::exists("/IMG_001.jpg")) << "the root of the drive";
  EXPECT_FALSE(std::filesystem::exists("IMG_001.jpg")) << "the current folder";
  // Both files keep their paths and ids, so a refused move has not touched the first file before
  // failing either.
  EXPECT_EQ(Engine().GetFile(Win(u"batch\\IMG_001.jpg"), 0), ids[0]);
  EXPECT_EQ(Engine().GetFile(Win(u"batch\\IMG_002.jpg"), 0), ids[1]);
}

TEST_F(DatabaseChanges, StacksAreMadeWithTheTopAsked) {
  Build(false);
  struct Case {
    const char* what;
    // A function and not a value, because the top is one of the files in current, which the loop
    // replaces before each call.
    std::function<VARIANT()> top;
    HRESULT result;
    int topIndex;  // of the files; -1: no stack
  };
  int n = 0;
  const auto fileTop = [&](int index, const std::vector<UINT>& ids) {
    VARIANT top;
    top.AttachDispatch(RKNewScriptObject<CFileScript>(ids[static_cast<size_t>(index)]));
    return top;
  };
  std::vector<UINT> current;
  const Case cases[] = {
      {"a File as the top", [&] { return fileTop(2, current); }, S_OK, 2},
      {"a number as the top: no chosen top", [&] {
         VARIANT top;
         top.vt = VT_I4;
         // Read as an index, 2 would make the third file the top. The case expects the first, so
         // the number must have been ignored.
         top.lVal = 2;
         return top;
       }, S_OK, 0},
      {"no top", [] { return VARIANT(); }, S_OK, 0},
      {"Nothing as the top", [] {
         VARIANT top;
         top.vt = VT_DISPATCH;
         // An object variant holding null is how a script's Nothing arrives. It is refused, unlike
         // the empty variant of the case before, which means that no top was asked for.
         top.pdispVal = nullptr;
         return top;
       }, E_POINTER, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each case three files of its own: 1 to 3, 4 to 6, 7 to 9 and 10 to 12. With shared
    // files a stack from an earlier case would affect the next.
    current = Batch(1 + 3 * n++, 3);
    _com_ptr_t<IRKStack> made;
    SetErrorInfo(0, nullptr);
    ASSERT_EQ(m_database->CreateStack(Files(current), c.top(), &made), c.result) << ErrorText();
    if (c.topIndex < 0) {
      EXPECT_EQ(made, nullptr);
      // The refusal has to come before the stack is made, so the files are still without one.
      EXPECT_EQ(StackOf(current[0]), 0u);
      EXPECT_FALSE(filescripttest::TakeThreadError().present);
      continue;
    }
    ASSERT_NE(made, nullptr);
    CRKStack* object = nullptr;
    ASSERT_EQ(RKGetScriptObject(made.GetInterfacePtr(), IID_IRKStack, &object), S_OK);
    // The object must stand for the stack the engine has stored, and the loop below makes sure
    // that the three files are in that same stack.
    EXPECT_EQ(object->StackId(), StackOf(current[0]));
    for (UINT id : current) EXPECT_EQ(StackOf(id), object->StackId()) << id;
    _com_ptr_t<IFile> top;
    ASSERT_EQ(made->get_Top(&top), S_OK);
    CFileScript* topFile = nullptr;
    ASSERT_EQ(RKGetScriptObject(top.GetInterfacePtr(), IID_IFile, &topFile), S_OK);
    // Compares ids, since get_Top may hand out another object than the one passed in as the top.
    EXPECT_EQ(topFile->FileId(), current[static_cast<size_t>(c.topIndex)]);
  }
  // No files: refused without error information.
  _com_ptr_t<IRKStack> none;
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(m_database->CreateStack(Files({}), VARIANT(), &none), E_INVALIDARG);
  EXPECT_FALSE(filescripttest::TakeThreadError().present);
  EXPECT_EQ(none, nullptr);
}

TEST_F(DatabaseChanges, AStackDissolvedOnceIsGoneTheSecondTime) {
  Build(false);
  const std::vector<UINT> ids = Batch(1, 3);
  UINT stack = 0;
  // Stacked through the engine and not through CreateStack, so this test depends on DeleteStack
  // alone.
  ASSERT_TRUE(Engine().RelationManager().StackStackFiles(ids, ids[1], &stack));
  const std::u16string id = plat::FromUtf8(std::to_string(stack));
  // Makes sure the row is there first. Without this the count of 0 after the removal would prove
  // nothing.
  ASSERT_GT(CountRows((u"SELECT COUNT(*) FROM rel_stack WHERE oid = " + id).c_str()), 0);
  _com_ptr_t<IRKStack> object = StackObject(stack);
  ASSERT_EQ(m_database->DeleteStack(object), S_OK) << ErrorText();
  EXPECT_EQ(CountRows((u"SELECT COUNT(*) FROM rel_stack WHERE oid = " + id).c_str()), 0);
  // The members of a stack lie in a table of their own and have to go too, or rows would be left
  // pointing to a stack that is gone.
  EXPECT_EQ(CountRows((u"SELECT COUNT(*) FROM rel_stack_elem WHERE soid = " + id).c_str()), 0);
  for (UINT file : ids) EXPECT_EQ(StackOf(file), 0u);
  SetErrorInfo(0, nullptr);
  // The object still carries the old id, so the member has to find out that no such stack exists
  // any more.
  EXPECT_EQ(m_database->DeleteStack(object), E_FAIL);
  const filescripttest::ThreadError error = filescripttest::TakeThreadError();
  EXPECT_EQ(plat::ToUtf8(error.description).rfind("[45012] '", 0), 0u) << plat::ToUtf8(error.description);
  // Unlike the refusals of a read-only database, this error names the interface of the stack,
  // although a member of the Database object was called.
  EXPECT_EQ(error.guid, IID_IRKStack);
}

TEST_F(DatabaseChanges, RescansQueueOrRereadByModeAndAnUnknownModeDoesNothing) {
  Build(false);
  const std::vector<UINT> ids = Batch(1, 2);
  struct Case {
    const char* what;
    // A plain int, so that a case can also carry 7, for which no mode is expected to act.
    int mode;
    const char* queued;  // each file's new row ("type:flags"); null: none
  };
  const Case cases[] = {
      {"an unchanged file checked", frmNormal, nullptr},
      {"cache images", frmCache, "3:24"},
      {"cache images of JPEG files too", frmCacheJPEG, "3:56"},
      {"mode 7", 7, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the queue before each mode, so the rows found afterwards come from this rescan.
    ASSERT_EQ(Engine().UpdateQueue().RemoveEntry(0, CRKEngineUpdateQueue::eAll), 10001u);
    ASSERT_TRUE(QueueRows().empty());
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(m_database->Rescan(Files(ids), static_cast<FileRescanMode>(c.mode)), S_OK) << ErrorText();
    std::map<UINT, std::string> expected;
    // Without an expected row the map stays empty, and the comparison then demands that nothing
    // was queued. Otherwise both files must have the same row and no other file may have one.
    if (c.queued)
      for (UINT id : ids) expected[id] = c.queued;
    EXPECT_EQ(QueueRows(), expected);
  }

  // The attributes: a file grown on disk is read again, its record only.
  Write("batch/IMG_001.jpg", scantest::JpegBytes() + std::string(100, '\0'));
  // The file has already grown on disk, but the record still holds the old size until the rescan
  // reads it. The difference must be exactly the 100 bytes appended.
  const ULONGLONG before = Record(ids[0]).Properties().Size;
  ASSERT_EQ(m_database->Rescan(Files({ids[0]}), frmAttributes), S_OK) << ErrorText();
  EXPECT_EQ(Record(ids[0]).Properties().Size, before + 100);
}

TEST_F(DatabaseChanges, ARescanTheEngineCouldNotDoIsAFailureWithItsText) {
  Build(false);
  const std::vector<UINT> ids = Batch(1, 2);
  // Holds the write lock of the database file from outside the engine. The statement needs that
  // lock whether or not it finds a row to delete.
  testsupport::SQLiteWriteLock lock(dir_.Posix("db.rkd5"), "DELETE FROM updqueue WHERE oid = 0");
  ASSERT_TRUE(lock.Held());
  // Shortens the time the engine waits for the lock, so the rescan gives up soon. The former value
  // is returned and kept.
  const DWORD busy = plat::sq::SetBusyTimeForTesting(Engine().DB(), 200);
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(m_database->Rescan(Files(ids), frmForce), E_FAIL);
  // Put back before the results are checked, so a failing expectation cannot leave the short time
  // in force.
  plat::sq::SetBusyTimeForTesting(Engine().DB(), busy);
  const filescripttest::ThreadError error = filescripttest::TakeThreadError();
  EXPECT_EQ(plat::ToUtf8(error.description).rfind("[10000] '", 0), 0u) << plat::ToUtf8(error.description);
  EXPECT_EQ(error.helpContext, 46000u);
}

// The real tool writes a new rating into a file; the metadata rescan of
// more files than the task reads at once hands them to the update queue,
// whose workers read them with the real tool and replace the stored value.
TEST_F(DatabaseChanges, AMetadataRescanReplacesTheStoredValueWithTheFilesNewOne) {
  Build(true);
  // A fatal failure inside Build only leaves Build, so the test has to stop here by itself.
  if (HasFatalFailure()) return;
  const std::vector<UINT> ids = Batch(1, 25);
  // The batch starts at 1, so index 4 is IMG_005.jpg, the file the tool writes to below.
  const UINT id = ids[4];
  const auto rating = [&] {
    // Starts below any expected rating, so a call that fails without setting it cannot pass for
    // the new value.
    double value = -1;
    EXPECT_EQ(File(id)->get_Rating(&value), S_OK);
    return value;
  };
  // The new rating has to differ from the stored one, or the change could not be seen.
  ASSERT_NE(rating(), 4.0);
  // The option -overwrite_original keeps the tool from leaving a backup copy beside the file. An
  // empty output counts as a failed run.
  ASSERT_FALSE(testsupport::ToolOutputOnce(
                   {"exiftool", "-overwrite_original", "-XMP-xmp:Rating=4", Posix("batch/IMG_005.jpg")})
                   .empty());
  EXPECT_NE(rating(), 4.0) << "not read before the rescan";
  ASSERT_EQ(m_database->Rescan(Files(ids), frmMetadata), S_OK) << ErrorText();
  // The workers run on their own time, so the test polls. It waits for the file's row to leave the
  // queue and for the new value to be readable, as either alone could be seen while the work is
  // still going on.
  EXPECT_TRUE(testsupport::Eventually([&] { return QueueRows().count(id) == 0 && rating() == 4.0; })) << AppLog();
}

}  // namespace
