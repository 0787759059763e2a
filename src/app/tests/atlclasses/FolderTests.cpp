// The folder object and the folder collection over a catalogue the test
// writes and scans: every reading member against the engine's record and
// the disk (a table of folders: the root without files and parent, folders
// of many and of few files); changes through one object read back through
// another and after the database is opened again (colours with their flag
// bits, an out-of-range colour coding); a rename on disk and in the
// catalogue, and the names the engine refuses; every setter refused on a
// read-only database; a folder the catalogue does not know or dropped; Item
// by position and by path, the enumerator as a snapshot; late-bound calls
// as a script makes them; the File object's folder; the pointer checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/catalog/RKFolder5.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"

namespace {

// Copies the text up to its terminating null, so the result stays valid when the CString is a
// temporary, and comparisons can be made between plain u16string values.
std::u16string FolderTestsText(const CString& text) { return std::u16string(text.GetString()); }

// The folder id behind an object the members handed out (0 for Nothing).
UINT FolderTestsIdOf(IUnknown* object) {
  if (object == nullptr) return 0;
  CFolder* folder = nullptr;
  // A failed lookup is recorded without leaving the helper, so folder can still be null on the
  // next line. The answer is then 0, the same as for Nothing, and only the recorded failure tells
  // the two apart.
  EXPECT_EQ(RKGetScriptObject(object, IID_IRKFolder, &folder), S_OK);
  return folder ? folder->FolderId() : 0;
}

// The 64-bit OID is narrowed to UINT so that it compares with the file ids of the engine's record.
// A failing call leaves 0, with the failure recorded.
UINT FolderTestsFileIdOf(IFile* file) {
  ULONGLONG oid = 0;
  EXPECT_EQ(file->get_OID(&oid), S_OK);
  return static_cast<UINT>(oid);
}

// Wraps ids straight into script objects and loads engine records beside them, so that a test can
// compare the two views of one folder. The objects are made without asking the catalogue, which
// lets tests hold one for an id it lacks, such as 4000000.
class FolderObject : public filescripttest::Catalogue {
 protected:
  static _com_ptr_t<IRKFolder> Folder(UINT id) {
    _com_ptr_t<IRKFolder> folder;
    // Attach takes over the reference the new object comes with. A plain assignment would add a
    // second one that nothing here releases.
    folder.Attach(RKNewScriptObject<CFolder>(id));
    return folder;
  }
  // The ids go in as given, unsorted and with repeats: {named, batch, v10, named} makes a
  // collection whose Count is 4.
  static _com_ptr_t<IRKFolders> FolderList(const std::vector<UINT>& ids) {
    _com_ptr_t<IRKFolders> folders;
    folders.Attach(RKNewScriptObject<CFolders>(ids));
    return folders;
  }
  // FolderId answers 0 for a path without a folder, and this wrapper turns that into a test
  // failure. Tests that expect a folder to be absent call FolderId themselves.
  UINT Fid(const std::u16string& relative) const {
    const UINT id = FolderId(relative);
    EXPECT_NE(id, 0u) << plat::ToUtf8(relative);
    return id;
  }
  // Loads the record anew on each call. A record taken before a change keeps the old values, so
  // tests call this again after each change they want to see.
  CRKFolder5 FolderRecord(UINT id) {
    CRKFolder5 record;
    EXPECT_EQ(Engine().GetFolder(id, &record), 10001u) << id;
    return record;
  }
  // The Windows path of a folder of the tree in folder form.
  std::u16string FolderPath(const std::u16string& relative) const {
    // Win gives the path without a closing backslash, while the folder's Path ends in one. The
    // root, passed as an empty relative path, gets its backslash here too.
    CString path = Win(relative);
    path += u"\\";
    return FolderTestsText(path);
  }
  // Takes the getter as a member pointer, so one helper serves all the text properties. It expects
  // S_OK, so getters that should be refused are called directly instead.
  std::u16string Text(IRKFolder* folder, HRESULT (IRKFolder::*get)(BSTR*)) {
    BSTR text = nullptr;
    EXPECT_EQ((folder->*get)(&text), S_OK);
    return filescripttest::Take(text);
  }
  // The bytes of the folder's own files on disk.
  ULONGLONG DiskBytes(const std::string& relative) const {
    ULONGLONG bytes = 0;
    // directory_iterator does not descend, and sub-folders fail the regular-file test, so only
    // files directly in the folder add to the sum.
    for (const auto& entry : std::filesystem::directory_iterator(Posix(relative)))
      if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
  }
};

TEST_F(FolderObject, ReadingMembersGiveTheFoldersRecordAndItsDisk) {
  Build(false);
  // One folder per row: relative is its path in the catalogue and posix the same folder on disk. A
  // row with topLevel set expects Nothing as parent, the others expect the root.
  struct Row {
    const char16_t* relative;
    const char* posix;
    const char16_t* name;
    size_t files;
    bool topLevel;
  };
  const Row rows[] = {
      {u"", "", u"tree", 0, true},
      {u"batch", "batch", u"batch", size_t(kBatch), false},
      {u"named", "named", u"named", 3, false},
      {u"v1.0", "v1.0", u"v1.0", 1, false},
  };
  const UINT root = Fid(u"");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.posix);
    const UINT id = Fid(row.relative);
    const CRKFolder5 record = FolderRecord(id);
    _com_ptr_t<IRKFolder> folder = Folder(id);
    EXPECT_EQ(Text(folder, &IRKFolder::get_MediaID), FolderTestsText(record.MediaID()));
    EXPECT_EQ(Text(folder, &IRKFolder::get_MediaSerial), FolderTestsText(record.MediaSerial()));
    EXPECT_EQ(Text(folder, &IRKFolder::get_Comment), u"");
    EXPECT_EQ(Text(folder, &IRKFolder::get_Name), row.name);
    // Without a friendly name of its own the folder shows its name.
    EXPECT_EQ(Text(folder, &IRKFolder::get_FriendlyName), row.name);
    EXPECT_EQ(Text(folder, &IRKFolder::get_Path), FolderPath(row.relative));
    DATE updated = 0;
    ASSERT_EQ(folder->get_LastUpdate(&updated), S_OK);
    EXPECT_EQ(updated, record.LastUpdate());
    FolderColorCodeSettings coding = fccsInherit;
    // Starting at 1 shows up a getter that answers S_OK without writing, wherever the record's
    // colour is 0.
    ULONG text = 1, back = 1;
    ASSERT_EQ(folder->get_ColorCodeSettings(&coding), S_OK);
    ASSERT_EQ(folder->get_TextColor(&text), S_OK);
    ASSERT_EQ(folder->get_BackgroundColor(&back), S_OK);
    EXPECT_EQ(coding, static_cast<FolderColorCodeSettings>(record.ColorCodeSettings()));
    EXPECT_EQ(text, static_cast<ULONG>(record.TextColor()));
    EXPECT_EQ(back, static_cast<ULONG>(record.BackColor()));
    VARIANT_BOOL online = VARIANT_FALSE;
    ASSERT_EQ(folder->get_IsOnline(&online), S_OK);
    EXPECT_EQ(online, VARIANT_TRUE);
    // Again not 0, so that a folder without bytes of its own still proves that the total was
    // written.
    ULONGLONG bytes = 1;
    ASSERT_EQ(folder->get_TotalFileSize(&bytes), S_OK);
    EXPECT_EQ(bytes, DiskBytes(row.posix)) << "the folder's own files, not its sub-folders'";

    _com_ptr_t<IFiles> files;
    ASSERT_EQ(folder->Files(&files), S_OK);
    LONG count = -1;
    ASSERT_EQ(files->get_Count(&count), S_OK);
    EXPECT_EQ(static_cast<size_t>(count), row.files);
    // Goes behind the interface to the C++ object for its ids. The count alone would accept the
    // right number of wrong files; comparing the vectors also checks their order.
    CFilesScript* list = nullptr;
    ASSERT_EQ(RKGetScriptObject(files.GetInterfacePtr(), IID_IFiles, &list), S_OK);
    EXPECT_EQ(list->List(), record.Files());

    _com_ptr_t<IRKFolders> children;
    ASSERT_EQ(folder->Children(&children), S_OK);
    // The same way in for the sub-folders: ids and order must equal the record's.
    CFolders* childList = nullptr;
    ASSERT_EQ(RKGetScriptObject(children.GetInterfacePtr(), IID_IRKFolders, &childList), S_OK);
    EXPECT_EQ(childList->List(), record.Children());

    // The value 1 is no object, it only marks the variable as unwritten. Parent has to replace it,
    // with null in the root's case, before the pointer is used below.
    IRKFolder* parent = reinterpret_cast<IRKFolder*>(0x1);
    ASSERT_EQ(folder->Parent(&parent), S_OK);
    EXPECT_EQ(FolderTestsIdOf(parent), row.topLevel ? 0u : root);
    // The pointer is raw, so the reference that Parent handed out is given back by hand.
    if (parent) parent->Release();

    IFile* thumbnail = reinterpret_cast<IFile*>(0x1);
    ASSERT_EQ(folder->get_FolderThumbnail(&thumbnail), S_OK);
    // A folder without files answers S_OK and Nothing, not an error, which is why the result is
    // asserted before this choice.
    if (row.files == 0) {
      EXPECT_EQ(thumbnail, nullptr);
    } else {
      ASSERT_NE(thumbnail, nullptr);
      EXPECT_EQ(FolderTestsFileIdOf(thumbnail), record.Thumbnail());
      // Keeps the comparison above from passing on two zeros, which would mean that neither side
      // knows a thumbnail.
      EXPECT_NE(record.Thumbnail(), 0u);
      thumbnail->Release();
    }
  }
  // The root's children hold the three folders of the tree (beside the engine's cache folder).
  const std::vector<UINT> children = FolderRecord(root).Children();
  // A count of exactly 1 fails for a missing child and for a doubled one. The size of the list is
  // not compared, because the root has a further child.
  for (const UINT child : {Fid(u"batch"), Fid(u"named"), Fid(u"v1.0")})
    EXPECT_EQ(std::count(children.begin(), children.end(), child), 1) << child;
}

TEST_F(FolderObject, ChangesThroughOneObjectAreReadThroughAnotherAndStayStored) {
  Build(false);
  const UINT id = Fid(u"named");
  // The reader is made before anything is written. It can show the new values only if its getters
  // go to the catalogue at the time of the call, not to a copy taken when the object was made.
  _com_ptr_t<IRKFolder> writer = Folder(id), reader = Folder(id);
  ASSERT_EQ(writer->put_Comment(apptest::Bstr(u"Holiday, first week")), S_OK);
  ASSERT_EQ(writer->put_FriendlyName(apptest::Bstr(u"Pictures of the trip")), S_OK);
  // A coding the enumeration does not name is stored as given.
  ASSERT_EQ(writer->put_ColorCodeSettings(static_cast<FolderColorCodeSettings>(7)), S_OK);
  ASSERT_EQ(writer->put_TextColor(0x00123456u), S_OK);
  // Has to come before the background colour is set, since afterwards both bits are on and it
  // would no longer show that each setter raises its own. The mask leaves the record's other flag
  // bits out of the comparison.
  EXPECT_EQ(FolderRecord(id).Flags() & (CRKFolder5::eFlagTextColor | CRKFolder5::eFlagBackColor),
            DWORD(CRKFolder5::eFlagTextColor));
  ASSERT_EQ(writer->put_BackgroundColor(0x00ABCDEFu), S_OK);

  // An ASSERT inside the lambda leaves only the lambda, so the test goes on with the steps below
  // even when one of them fails.
  auto expectChanged = [&](IRKFolder* folder) {
    EXPECT_EQ(Text(folder, &IRKFolder::get_Comment), u"Holiday, first week");
    EXPECT_EQ(Text(folder, &IRKFolder::get_FriendlyName), u"Pictures of the trip");
    EXPECT_EQ(Text(folder, &IRKFolder::get_Name), u"named");
    // The start values differ from the expected ones, so a getter that writes nothing cannot pass.
    FolderColorCodeSettings coding = fccsNone;
    ULONG text = 0, back = 0;
    ASSERT_EQ(folder->get_ColorCodeSettings(&coding), S_OK);
    ASSERT_EQ(folder->get_TextColor(&text), S_OK);
    ASSERT_EQ(folder->get_BackgroundColor(&back), S_OK);
    EXPECT_EQ(static_cast<int>(coding), 7);
    EXPECT_EQ(text, 0x00123456u);
    EXPECT_EQ(back, 0x00ABCDEFu);
  };
  expectChanged(reader);
  const CRKFolder5 record = FolderRecord(id);
  EXPECT_EQ(record.Flags() & (CRKFolder5::eFlagTextColor | CRKFolder5::eFlagBackColor),
            DWORD(CRKFolder5::eFlagTextColor | CRKFolder5::eFlagBackColor));
  // An empty text clears the comment: a script writes "".
  ASSERT_EQ(apptest::Call(reader, u"Comment", {_variant_t(u"")}, nullptr, DISPATCH_PROPERTYPUT), S_OK);
  // This time the reader object wrote and the writer object reads, so the change is seen in the
  // other direction too.
  EXPECT_EQ(Text(writer, &IRKFolder::get_Comment), u"");
  // A text is stored again before the database closes. An empty comment after opening could not be
  // told from one that was never saved.
  ASSERT_EQ(writer->put_Comment(apptest::Bstr(u"kept")), S_OK);

  Engine().Close(nullptr, 0);
  // The false opens the database for writing; the read-only test passes true. New folder objects
  // are made afterwards, so the texts come from the opened database.
  ASSERT_EQ(Open(false), 10001u);
  EXPECT_EQ(Text(Folder(id), &IRKFolder::get_Comment), u"kept");
  EXPECT_EQ(Text(Folder(id), &IRKFolder::get_FriendlyName), u"Pictures of the trip");
}

TEST_F(FolderObject, ARenameMovesTheFolderOnDiskAndInTheCatalogue) {
  Build(false);
  const UINT id = Fid(u"named");
  // The file's id is taken while the old path still finds it. Asking by id after the rename then
  // shows that the same file record follows its folder.
  const UINT holiday = Id(u"named\\holiday.2026.jpg");
  _com_ptr_t<IRKFolder> folder = Folder(id);
  ASSERT_EQ(folder->put_Name(apptest::Bstr(u"Trip 2026")), S_OK) << AppLog();

  EXPECT_FALSE(std::filesystem::exists(Posix("named")));
  EXPECT_TRUE(std::filesystem::is_regular_file(Posix("Trip 2026/holiday.2026.jpg")));
  // The same id under the new name means that the folder was renamed, not dropped and added again.
  EXPECT_EQ(FolderId(u"Trip 2026"), id);
  // FolderId and not Fid, because here 0 is the wanted answer and Fid would report it as a
  // failure.
  EXPECT_EQ(FolderId(u"named"), 0u);
  EXPECT_EQ(Text(folder, &IRKFolder::get_Name), u"Trip 2026");
  EXPECT_EQ(Text(folder, &IRKFolder::get_Path), FolderPath(u"Trip 2026"));
  BSTR fileName = nullptr;
  ASSERT_EQ(File(holiday)->get_FileName(&fileName), S_OK);
  EXPECT_EQ(filescripttest::Take(fileName), FolderTestsText(Win(u"Trip 2026\\holiday.2026.jpg")));
  // Kept by the database, not only by this engine's memory.
  Engine().Close(nullptr, 0);
  ASSERT_EQ(Open(false), 10001u);
  EXPECT_EQ(FolderId(u"Trip 2026"), id);
}

// Names with a path in them, no name, a sibling's name and the folder's own:
// the engine's code and message, and nothing moves on disk.
TEST_F(FolderObject, NamesTheEngineRefusesLeaveTheFolderWhereItIs) {
  Build(false);
  const UINT id = Fid(u"named");
  // The code is the start of the expected description, up to and including the quote that opens
  // the message.
  struct Case {
    const char16_t* name;
    const char16_t* code;
  };
  const Case cases[] = {
      {u"..\\escaped", u"[16011] '"}, {u"../escaped", u"[16011] '"}, {u"sub\\dir", u"[16011] '"},
      {u"C:x", u"[16011] '"},         {u"..", u"[16011] '"},         {u"", u"[16011] '"},
      {u"batch", u"[16011] '"},       {u"named", u"[16004] '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name));
    // Error information belongs to the thread and outlives a call. Clearing it keeps the error of
    // one row from passing as that of the next.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(Folder(id)->put_Name(apptest::Bstr(c.name)), E_FAIL);
    const filescripttest::ThreadError error = filescripttest::TakeThreadError();
    // rfind with position 0 can match only at the very start, so this is a starts-with test.
    EXPECT_EQ(error.description.rfind(c.code, 0), 0u) << plat::ToUtf8(error.description);
    // The prefix "[16011] '" has 9 characters, so the description needs at least 11: the prefix, a
    // closing quote and one character of message between them.
    EXPECT_GT(error.description.size(), std::u16string(c.code).size() + 1) << "the code's own message";
    EXPECT_EQ(error.guid, IID_IRKFolder);
    EXPECT_EQ(error.helpContext, 46000u);
    // Checked after each name, so that a name which did move the folder is reported under its own
    // trace.
    EXPECT_TRUE(std::filesystem::is_regular_file(Posix("named/holiday.2026.jpg")));
    EXPECT_EQ(FolderId(u"named"), id);
  }
  // Both places a name with ".." could lead to are checked: counted from the folder itself it ends
  // inside the tree, counted from the folder's parent it ends beside the tree.
  EXPECT_FALSE(std::filesystem::exists(Posix("escaped")));
  EXPECT_FALSE(std::filesystem::exists(Posix("../escaped")));
}

TEST_F(FolderObject, EverySetterIsRefusedOnAReadOnlyDatabase) {
  Build(false);
  const UINT id = Fid(u"named");
  // Written while the database is still writable. The old text must be found again at the end,
  // which tells a refused write from one that emptied the comment.
  ASSERT_EQ(Folder(id)->put_Comment(apptest::Bstr(u"before")), S_OK);
  Engine().Close(nullptr, 0);
  ASSERT_EQ(Open(true), 10001u);
  _com_ptr_t<IRKFolder> folder = Folder(id);
  apptest::Bstr text(u"after");
  struct Case {
    const char* member;
    std::function<HRESULT()> call;
  };
  // The lambdas only hold the calls; each runs in the loop below, where its error can be fetched
  // before the next call. They refer to folder and text, which therefore have to live until the
  // loop ends.
  const Case cases[] = {
      {"Comment", [&] { return folder->put_Comment(text); }},
      {"Name", [&] { return folder->put_Name(text); }},
      {"FriendlyName", [&] { return folder->put_FriendlyName(text); }},
      {"ColorCodeSettings", [&] { return folder->put_ColorCodeSettings(fccsEnabled); }},
      {"TextColor", [&] { return folder->put_TextColor(0x10u); }},
      {"BackgroundColor", [&] { return folder->put_BackgroundColor(0x20u); }},
      // The refusal comes before the folder is looked for.
      {"Comment of an unknown folder", [&] { return Folder(4000000u)->put_Comment(text); }},
  };
  // Taken after the read-only opening and before the first setter, so any difference at the end
  // comes from the calls in the table.
  const CRKFolder5 before = FolderRecord(id);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    EXPECT_EQ(c.call(), E_FAIL);
    const filescripttest::ThreadError error = filescripttest::TakeThreadError();
    EXPECT_EQ(error.description.rfind(u"[45010] '", 0), 0u) << plat::ToUtf8(error.description);
    EXPECT_EQ(error.guid, IID_IRKFolder);
    EXPECT_EQ(error.helpContext, 46000u);
  }
  const CRKFolder5 after = FolderRecord(id);
  EXPECT_EQ(FolderTestsText(after.Comment()), u"before");
  // The record's own text is read here, since the object's FriendlyName falls back to the folder's
  // name and would not show an empty field.
  EXPECT_EQ(FolderTestsText(after.FriendlyNameText()), u"");
  EXPECT_EQ(after.ColorCodeSettings(), before.ColorCodeSettings());
  EXPECT_EQ(after.Flags(), before.Flags());
  EXPECT_TRUE(std::filesystem::is_directory(Posix("named")));
  // The table also tried to rename the folder to "after", so the disk must not show that name.
  EXPECT_FALSE(std::filesystem::exists(Posix("after")));
}

// An id the catalogue never had, and a folder removed after its object was made.
TEST_F(FolderObject, AFolderTheCatalogueDoesNotKnowAnswersWithoutChangingAnything) {
  Build(false);
  const UINT removed = Fid(u"v1.0");
  // The object has to be made before the removal: it stands for a script that still holds a folder
  // which has since been dropped.
  _com_ptr_t<IRKFolder> made = Folder(removed);
  // With false the folder leaves the catalogue only; the end of the test finds its directory still
  // on disk.
  ASSERT_EQ(Engine().RemoveFolder(removed, false), 10001u);
  for (const UINT id : {removed, 4000000u}) {
    SCOPED_TRACE(id);
    _com_ptr_t<IRKFolder> folder = id == removed ? made : Folder(id);
    // Cleared once per id, because the check further down expects that none of the refused calls
    // up to there left any error information.
    SetErrorInfo(0, nullptr);
    // Getters of the record leave the caller's variables as they were.
    BSTR kept = SysAllocString(u"kept");
    const std::vector<HRESULT (IRKFolder::*)(BSTR*)> texts = {
        &IRKFolder::get_MediaID, &IRKFolder::get_MediaSerial, &IRKFolder::get_Comment,
        &IRKFolder::get_Name,    &IRKFolder::get_Path,        &IRKFolder::get_FriendlyName};
    for (auto get : texts) {
      // Each getter receives a copy of the same pointer, and the comparison is on the address, not
      // on the text. The string stays the test's own and is freed once, after the loop.
      BSTR text = kept;
      EXPECT_EQ((folder->*get)(&text), E_INVALIDARG);
      EXPECT_EQ(text, kept);
    }
    SysFreeString(kept);
    DATE updated = 5;
    EXPECT_EQ(folder->get_LastUpdate(&updated), E_INVALIDARG);
    EXPECT_EQ(updated, 5);
    ULONG color = 9;
    EXPECT_EQ(folder->get_TextColor(&color), E_INVALIDARG);
    EXPECT_EQ(folder->get_BackgroundColor(&color), E_INVALIDARG);
    EXPECT_EQ(color, 9u);
    FolderColorCodeSettings coding = fccsInherit;
    EXPECT_EQ(folder->get_ColorCodeSettings(&coding), E_INVALIDARG);
    EXPECT_EQ(coding, fccsInherit);
    IRKFolder* parent = reinterpret_cast<IRKFolder*>(0x1);
    EXPECT_EQ(folder->Parent(&parent), E_INVALIDARG);
    IFile* thumbnail = reinterpret_cast<IFile*>(0x1);
    EXPECT_EQ(folder->get_FolderThumbnail(&thumbnail), E_INVALIDARG);
    // The object members say Nothing first and fail.
    IRKFolders* children = reinterpret_cast<IRKFolders*>(0x1);
    // Here the result is E_FAIL, not the E_INVALIDARG of the record's getters, and the out pointer
    // is set to null.
    EXPECT_EQ(folder->Children(&children), E_FAIL);
    EXPECT_EQ(children, nullptr);
    IFiles* files = reinterpret_cast<IFiles*>(0x1);
    EXPECT_EQ(folder->Files(&files), E_FAIL);
    EXPECT_EQ(files, nullptr);
    // Setters change nothing; the record's load refuses them as for getters.
    EXPECT_EQ(folder->put_Comment(apptest::Bstr(u"x")), E_INVALIDARG);
    EXPECT_EQ(folder->put_TextColor(1), E_INVALIDARG);
    EXPECT_EQ(folder->put_ColorCodeSettings(fccsEnabled), E_INVALIDARG);
    // Must stay ahead of put_Name, the one call for this folder that is expected to leave error
    // information.
    EXPECT_FALSE(filescripttest::TakeThreadError().present);
    VARIANT_BOOL online = VARIANT_TRUE;
    // The exception among the getters: an unknown folder is simply not online, so the call
    // succeeds and has to turn the True into False.
    EXPECT_EQ(folder->get_IsOnline(&online), S_OK);
    EXPECT_EQ(online, VARIANT_FALSE);
    // The rename reports the engine's "unknown folder".
    EXPECT_EQ(folder->put_Name(apptest::Bstr(u"other")), E_FAIL);
    EXPECT_EQ(filescripttest::TakeThreadError().description.rfind(u"[10020] '", 0), 0u);
  }
  // Neither the removal nor the refused rename touched the directory.
  EXPECT_TRUE(std::filesystem::is_directory(Posix("v1.0")));
  EXPECT_FALSE(std::filesystem::exists(Posix("other")));
}

TEST_F(FolderObject, TheFileObjectHandsOutItsFolder) {
  Build(false);
  const UINT file = Id(u"v1.0\\shot.jpg");
  IRKFolder* folder = reinterpret_cast<IRKFolder*>(0x1);
  ASSERT_EQ(File(file)->Folder(&folder), S_OK);
  _com_ptr_t<IRKFolder> held;
  // held takes over the reference and releases it when the test ends. The raw pointer stays usable
  // beside it and can be reused below without losing the object.
  held.Attach(folder);
  EXPECT_EQ(FolderTestsIdOf(folder), Fid(u"v1.0"));
  EXPECT_EQ(Text(folder, &IRKFolder::get_Name), u"v1.0");
  // A file the catalogue does not know has no folder.
  folder = reinterpret_cast<IRKFolder*>(0x1);
  EXPECT_EQ(File(4000000u)->Folder(&folder), E_FAIL);
  EXPECT_EQ(folder, nullptr);
}

// Adds nothing to the fixture; the type of its own gives the collection's tests their own suite
// name while they share the helpers.
class FolderCollection : public FolderObject {};

TEST_F(FolderCollection, ItemFindsByPositionAndByPath) {
  Build(false);
  const UINT batch = Fid(u"batch"), named = Fid(u"named"), v10 = Fid(u"v1.0");
  // The named folder stands at positions 1 and 4, so the positions are seen to count entries and
  // not distinct folders.
  _com_ptr_t<IRKFolders> folders = FolderList({named, batch, v10, named});
  LONG count = 0;
  ASSERT_EQ(folders->get_Count(&count), S_OK);
  EXPECT_EQ(count, 4);
  // Win adds no closing backslash, and MakeUpper changes the whole path, not just the folder's
  // name. The match therefore has to ignore both differences.
  CString upper = Win(u"BATCH");
  upper.MakeUpper();
  // Two kinds of miss are kept apart: a usable path that matches no entry gives S_OK with Nothing,
  // while a position outside 1 to 4, a blank text or a value that is no number gives E_INVALIDARG.
  struct Case {
    const char* what;
    VARIANT index;
    HRESULT result;
    UINT folder;  // 0: Nothing
  };
  BSTR byReference = SysAllocString(FolderPath(u"v1.0").c_str());
  // The variant holds the address of byReference, not its text, so the string has to stay
  // allocated until the loop is through.
  const VARIANT reference = VARIANT::ByRef(VT_BSTR, &byReference);
  const Case cases[] = {
      {"first", VARIANT(LONG(1)), S_OK, named},
      {"second", VARIANT(LONG(2)), S_OK, batch},
      {"last", VARIANT(LONG(4)), S_OK, named},
      {"third", VARIANT(LONG(3)), S_OK, v10},
      {"a double", VARIANT(2.0), S_OK, batch},
      {"zero", VARIANT(LONG(0)), E_INVALIDARG, 0},
      {"count + 1", VARIANT(LONG(5)), E_INVALIDARG, 0},
      {"negative", VARIANT(LONG(-1)), E_INVALIDARG, 0},
      {"path", VARIANT(FolderPath(u"batch").c_str()), S_OK, batch},
      {"path in capitals, no backslash, blanks around",
       VARIANT((u"  " + FolderTestsText(upper) + u" \t").c_str()), S_OK, batch},
      {"path by reference", reference, S_OK, v10},
      {"path no folder of the list has", VARIANT(FolderPath(u"").c_str()), S_OK, 0},
      {"a name alone", VARIANT(u"batch"), S_OK, 0},
      {"empty", VARIANT(u""), E_INVALIDARG, 0},
      {"blanks", VARIANT(u"   "), E_INVALIDARG, 0},
      {"no number", VARIANT(static_cast<IDispatch*>(nullptr)), E_INVALIDARG, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VARIANT item;
    EXPECT_EQ(folders->Item(c.index, &item), c.result);
    // The type is VT_DISPATCH for the refused calls as well, with a null pointer inside, so a
    // caller can read pdispVal whatever the result was.
    EXPECT_EQ(item.vt, VT_DISPATCH);
    EXPECT_EQ(FolderTestsIdOf(item.pdispVal), c.folder);
  }
  SysFreeString(byReference);
  // A folder gone from the catalogue before the match: no answer rather than a later one.
  ASSERT_EQ(Engine().RemoveFolder(named, false), 10001u);
  VARIANT item;
  // The removed folder is at position 1 and the wanted one at 2. The search meets the missing
  // record first and fails there, though the same path was found in the table above.
  EXPECT_EQ(folders->Item(VARIANT(FolderPath(u"batch").c_str()), &item), E_FAIL);
  // By position the collection hands out the id it holds.
  ASSERT_EQ(folders->Item(VARIANT(LONG(1)), &item), S_OK);
  // The object comes back although its folder is gone, as an entry found by position is not looked
  // up in the catalogue.
  EXPECT_EQ(FolderTestsIdOf(item.pdispVal), named);
}

TEST_F(FolderCollection, TheEnumeratorIsASnapshotInCollectionOrder) {
  Build(false);
  // The root stands in the middle and the order is not the tree's, so an enumerator that sorted by
  // path would be noticed.
  const std::vector<UINT> ids = {Fid(u"v1.0"), Fid(u""), Fid(u"batch")};
  struct Case {
    const char* what;
    std::vector<UINT> ids;
  };
  const Case cases[] = {{"three", ids}, {"empty", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _com_ptr_t<IRKFolders> folders = FolderList(c.ids);
    LONG count = -1;
    ASSERT_EQ(folders->get_Count(&count), S_OK);
    EXPECT_EQ(static_cast<size_t>(count), c.ids.size());
    IUnknown* unknown = nullptr;
    ASSERT_EQ(folders->get___NewEnum(&unknown), S_OK);
    void* asked = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, &asked), S_OK);
    // QueryInterface added a reference of its own for the pointer in asked. The first one can go
    // now, and Attach below takes the second without adding a third.
    unknown->Release();
    _com_ptr_t<IEnumVARIANT> enumerator;
    enumerator.Attach(static_cast<IEnumVARIANT*>(asked));
    // The folders' records change; the enumerator's objects are made already.
    folders = nullptr;
    // The test's reference to the collection has been given up by now, so the enumerator must be
    // able to deliver its items without the caller keeping the collection.
    std::vector<UINT> seen;
    VARIANT item;
    ULONG fetched = 0;
    // Next answers S_FALSE once fewer items are left than asked for, which ends the loop. For the
    // empty collection that is the first call, and seen stays empty.
    while (enumerator->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      EXPECT_EQ(item.vt, VT_DISPATCH);
      seen.push_back(FolderTestsIdOf(item.pdispVal));
      // Releases the object held by the variant before the next round writes over it.
      item.Clear();
    }
    EXPECT_EQ(seen, c.ids);
  }
}

// As a script walks the tree: late-bound calls by name, the enumerator by its dispatch id.
TEST_F(FolderCollection, AScriptWalksTheTreeByName) {
  Build(false);
  _com_ptr_t<IRKFolder> root = Folder(Fid(u""));
  VARIANT children;
  ASSERT_EQ(apptest::Call(root, u"Children", {}, &children), S_OK);
  ASSERT_EQ(children.vt, VT_DISPATCH);
  VARIANT count;
  ASSERT_EQ(apptest::Call(children.pdispVal, u"Count", {}, &count), S_OK);
  EXPECT_EQ(count.vt, VT_I4);
  // The expected number is read from the engine's record and not fixed, since the root also has a
  // child the test did not write.
  EXPECT_EQ(static_cast<size_t>(count.lVal), FolderRecord(Fid(u"")).Children().size());
  VARIANT found;
  // Item gets the full path with its closing backslash; a name alone would find Nothing.
  ASSERT_EQ(apptest::Call(children.pdispVal, u"Item", {_variant_t(FolderPath(u"named").c_str())}, &found), S_OK);
  ASSERT_EQ(found.vt, VT_DISPATCH);
  VARIANT name, files, parent;
  ASSERT_EQ(apptest::Call(found.pdispVal, u"Name", {}, &name), S_OK);
  EXPECT_EQ(apptest::TextOf(name), "named");
  ASSERT_EQ(apptest::Call(found.pdispVal, u"Files", {}, &files), S_OK);
  ASSERT_EQ(files.vt, VT_DISPATCH);
  ASSERT_EQ(apptest::Call(files.pdispVal, u"Count", {}, &count), S_OK);
  EXPECT_EQ(count.lVal, 3);
  ASSERT_EQ(apptest::Call(found.pdispVal, u"Parent", {}, &parent), S_OK);
  ASSERT_EQ(parent.vt, VT_DISPATCH);
  EXPECT_EQ(FolderTestsIdOf(parent.pdispVal), Fid(u""));
  // A script has no enumeration type, so the value travels as a plain LONG and has to be converted
  // on its way to the setter.
  ASSERT_EQ(apptest::Call(found.pdispVal, u"ColorCodeSettings", {_variant_t(LONG(fccsEnabled))}, nullptr,
                          DISPATCH_PROPERTYPUT),
            S_OK);
  EXPECT_EQ(FolderRecord(Fid(u"named")).ColorCodeSettings(), DWORD(fccsEnabled));
  DISPPARAMS none{};
  VARIANT enumerator;
  // Invoked directly, because the enumerator is asked for by its fixed id and not by a name. Both
  // flags are given together, as Automation clients do when they cannot tell a method from a
  // property.
  ASSERT_EQ(children.pdispVal->Invoke(DISPID_NEWENUM, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none,
                                      &enumerator, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(enumerator.vt, VT_UNKNOWN);
}

// Each getter with a null and with a read-only out pointer; each text setter with a null text.
TEST_F(FolderCollection, EveryMemberChecksItsPointersWithTheClasssErrorInformation) {
  Build(false);
  _com_ptr_t<IRKFolder> folder = Folder(Fid(u"named"));
  auto b = [](void* p) { return static_cast<BSTR*>(p); };
  // Each case wraps one call and casts the untyped pointer to what the member expects. The false
  // on the three setters marks that their pointer is an input text, not a variable to be written.
  const std::vector<filescripttest::PointerCase> folderCases = {
      {"__GetThis", [&](void* p) { return folder->__GetThis(static_cast<ULONGLONG*>(p)); }},
      {"MediaID", [&](void* p) { return folder->get_MediaID(b(p)); }},
      {"MediaSerial", [&](void* p) { return folder->get_MediaSerial(b(p)); }},
      {"Comment", [&](void* p) { return folder->get_Comment(b(p)); }},
      {"Name", [&](void* p) { return folder->get_Name(b(p)); }},
      {"Path", [&](void* p) { return folder->get_Path(b(p)); }},
      {"LastUpdate", [&](void* p) { return folder->get_LastUpdate(static_cast<DATE*>(p)); }},
      {"Children", [&](void* p) { return folder->Children(static_cast<IRKFolders**>(p)); }},
      {"Files", [&](void* p) { return folder->Files(static_cast<IFiles**>(p)); }},
      {"Parent", [&](void* p) { return folder->Parent(static_cast<IRKFolder**>(p)); }},
      {"IsOnline", [&](void* p) { return folder->get_IsOnline(static_cast<VARIANT_BOOL*>(p)); }},
      {"TotalFileSize", [&](void* p) { return folder->get_TotalFileSize(static_cast<ULONGLONG*>(p)); }},
      {"FolderThumbnail", [&](void* p) { return folder->get_FolderThumbnail(static_cast<IFile**>(p)); }},
      {"FriendlyName", [&](void* p) { return folder->get_FriendlyName(b(p)); }},
      {"ColorCodeSettings",
       [&](void* p) { return folder->get_ColorCodeSettings(static_cast<FolderColorCodeSettings*>(p)); }},
      {"TextColor", [&](void* p) { return folder->get_TextColor(static_cast<ULONG*>(p)); }},
      {"BackgroundColor", [&](void* p) { return folder->get_BackgroundColor(static_cast<ULONG*>(p)); }},
      {"put Comment", [&](void* p) { return folder->put_Comment(static_cast<BSTR>(p)); }, false},
      {"put Name", [&](void* p) { return folder->put_Name(static_cast<BSTR>(p)); }, false},
      {"put FriendlyName", [&](void* p) { return folder->put_FriendlyName(static_cast<BSTR>(p)); }, false},
  };
  filescripttest::ExpectPointersRefused(folderCases, IID_IRKFolder);
  // The cases included put_Name with a null text, which must not have renamed the directory.
  EXPECT_TRUE(std::filesystem::is_directory(Posix("named")));

  _com_ptr_t<IRKFolders> folders = FolderList({Fid(u"named")});
  // Item is given position 1, valid in this collection of one folder, so a refusal can only come
  // from its result pointer.
  const std::vector<filescripttest::PointerCase> collectionCases = {
      {"__GetThis", [&](void* p) { return folders->__GetThis(static_cast<ULONGLONG*>(p)); }},
      {"Count", [&](void* p) { return folders->get_Count(static_cast<LONG*>(p)); }},
      {"Item", [&](void* p) { return folders->Item(VARIANT(LONG(1)), static_cast<VARIANT*>(p)); }},
      {"__NewEnum", [&](void* p) { return folders->get___NewEnum(static_cast<IUnknown**>(p)); }},
  };
  // The collection's errors must name its own interface, which is why its cases are run apart from
  // the folder's.
  filescripttest::ExpectPointersRefused(collectionCases, IID_IRKFolders);
}

}  // namespace
