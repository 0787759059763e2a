// The Database object's folder members on filescripttest::Catalogue:
// folders made below a parent (their ids level by level), names that would
// reach outside what they say refused before anything is made, a full path
// below the test's folder; a disk folder added alone or with its tree; a
// folder removed with or without its sub-folders (the disk untouched); a
// relocation without a target; a file's record relocated with and without a
// name, and onto its own place; the members' omitted arguments through
// Invoke, as a script leaves them out.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/atlclasses/RKStack.h"
#include "engine/catalog/RKRelationManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "win32/TextConv.h"

namespace {

class DatabaseFoldersText {
 public:
  explicit DatabaseFoldersText(const std::u16string& text) : m_text(SysAllocStringLen(text.data(), UINT(text.size()))) {}
  ~DatabaseFoldersText() { SysFreeString(m_text); }
  DatabaseFoldersText(const DatabaseFoldersText&) = delete;
  DatabaseFoldersText& operator=(const DatabaseFoldersText&) = delete;
  operator BSTR() const { return m_text; }

 private:
  BSTR m_text;
};

class DatabaseFolders : public filescripttest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    if (HasFatalFailure()) return;
    m_database.Attach(RKNewScriptObject<CDatabase>());
    Build(false);
  }
  static _com_ptr_t<IRKFolder> FolderObject(UINT id) {
    _com_ptr_t<IRKFolder> folder;
    folder.Attach(RKNewScriptObject<CFolder>(id));
    return folder;
  }
  static std::vector<UINT> Ids(IRKFolders* folders) {
    CFolders* object = nullptr;
    EXPECT_EQ(RKGetScriptObject(folders, IID_IRKFolders, &object), S_OK);
    return object ? object->List() : std::vector<UINT>{};
  }
  std::vector<std::string> DiskTree() const {
    std::vector<std::string> tree;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Posix("")))
      tree.push_back(e.path().string());
    std::sort(tree.begin(), tree.end());
    return tree;
  }
  size_t FolderCount() {
    _com_ptr_t<IRKFolders> all;
    EXPECT_EQ(m_database->Folders(&all), S_OK);
    return all ? Ids(all).size() : 0;
  }
  static std::string ErrorText() { return plat::ToUtf8(filescripttest::TakeThreadError().description); }

  _com_ptr_t<IDatabase> m_database;
};

TEST_F(DatabaseFolders, NamesMakeFoldersBelowTheParentAndFullPathsTheirLevels) {
  const UINT parent = FolderId(u"named");
  _com_ptr_t<IRKFolders> made;
  ASSERT_EQ(m_database->CreateFolders(FolderObject(parent), DatabaseFoldersText(u"a;b;;c"), &made), S_OK)
      << ErrorText();
  const std::vector<UINT> expected = {FolderId(u"named\\a"), FolderId(u"named\\b"), FolderId(u"named\\c")};
  EXPECT_EQ(Ids(made), expected);
  for (const char* name : {"named/a", "named/b", "named/c"})
    EXPECT_TRUE(std::filesystem::is_directory(Posix(name))) << name;

  // A full path below the test's folder: both levels made, the upper first.
  const std::u16string deeper = Win(u"new\\deeper").str();
  _com_ptr_t<IRKFolders> levels;
  ASSERT_EQ(m_database->CreateFolders(FolderObject(parent), DatabaseFoldersText(deeper), &levels), S_OK)
      << ErrorText();
  EXPECT_EQ(Ids(levels), (std::vector<UINT>{FolderId(u"new"), FolderId(u"new\\deeper")}));
  EXPECT_TRUE(std::filesystem::is_directory(Posix("new/deeper")));
  // The same as a script on this system writes it.
  _com_ptr_t<IRKFolders> posix;
  ASSERT_EQ(m_database->CreateFolders(FolderObject(parent), DatabaseFoldersText(plat::FromUtf8(Posix("new/posix"))),
                                      &posix),
            S_OK)
      << ErrorText();
  EXPECT_EQ(Ids(posix), (std::vector<UINT>{FolderId(u"new\\posix")}));
  EXPECT_TRUE(std::filesystem::is_directory(Posix("new/posix")));

  // Only separators: no names at all, no error information.
  _com_ptr_t<IRKFolders> none;
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(m_database->CreateFolders(FolderObject(parent), DatabaseFoldersText(u";;"), &none), E_INVALIDARG);
  EXPECT_FALSE(filescripttest::TakeThreadError().present);
  EXPECT_EQ(none, nullptr);
}

TEST_F(DatabaseFolders, ANameThatWouldReachElsewhereRefusesTheWholeCallBeforeAnythingIsMade) {
  const UINT parent = FolderId(u"named");
  const std::u16string tree = Win(u"").str();
  const std::u16string refused[] = {u"..",
                                    u".",
                                    u"..\\x",
                                    u"a\\..\\b",
                                    u"ok;..\\escaped",
                                    u"relative\\path",
                                    u"trailing.",
                                    u"trailing ",
                                    u"x:y",
                                    u"nul",
                                    tree + u"\\p\\..\\q",
                                    tree + u"\\.\\q",
                                    tree + u"\\bad.\\q",
                                    u"\\\\server"};
  const std::vector<std::string> disk = DiskTree();
  const size_t folders = FolderCount();
  for (const std::u16string& names : refused) {
    SCOPED_TRACE(plat::ToUtf8(names));
    _com_ptr_t<IRKFolders> made;
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(m_database->CreateFolders(FolderObject(parent), DatabaseFoldersText(names), &made), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), "Unknown Error");
    EXPECT_EQ(made, nullptr);
  }
  EXPECT_EQ(DiskTree(), disk);
  EXPECT_EQ(FolderCount(), folders);
  EXPECT_FALSE(std::filesystem::exists(dir_.Posix("x"))) << "nothing beside the tree";
  EXPECT_FALSE(std::filesystem::exists(dir_.Posix("escaped")));
}

TEST_F(DatabaseFolders, AFolderIsAddedAloneOrWithItsTree) {
  WriteJpeg("added/one.jpg");
  WriteJpeg("added/sub/two.jpg");
  const DatabaseFoldersText path(Win(u"added").str());
  ASSERT_EQ(m_database->AddFolder(path, 1), S_OK) << ErrorText();
  EXPECT_NE(FileId(u"added\\one.jpg"), 0u);
  EXPECT_EQ(FileId(u"added\\sub\\two.jpg"), 0u) << "1 is not -1: the folder alone";
  ASSERT_EQ(m_database->AddFolder(path, VARIANT_TRUE), S_OK) << ErrorText();
  EXPECT_NE(FileId(u"added\\sub\\two.jpg"), 0u);
  // Its POSIX path, as a script on this system writes it.
  WriteJpeg("posix/three.jpg");
  ASSERT_EQ(m_database->AddFolder(DatabaseFoldersText(plat::FromUtf8(Posix("posix"))), VARIANT_TRUE), S_OK)
      << ErrorText();
  EXPECT_NE(FileId(u"posix\\three.jpg"), 0u);
  // No full path: not the drive's root, not the current folder.
  for (const char16_t* name : {u"", u"added", u"..\\added"}) {
    SCOPED_TRACE(plat::ToUtf8(name));
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(m_database->AddFolder(DatabaseFoldersText(name), VARIANT_TRUE), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), "Unknown Error");
  }
}

TEST_F(DatabaseFolders, RemovingKeepsTheSubFoldersOnlyForMinusOneAndNeverTouchesTheDisk) {
  struct Case {
    const char* what;
    VARIANT_BOOL keep;
    bool subKept;
  };
  const Case cases[] = {{"1", 1, false}, {"0", VARIANT_FALSE, false}, {"-1", VARIANT_TRUE, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string top = "rm" + std::to_string(++n);
    WriteJpeg(top + "/x.jpg");
    WriteJpeg(top + "/sub/y.jpg");
    const std::u16string top16 = plat::FromUtf8(top);
    ASSERT_EQ(m_database->AddFolder(DatabaseFoldersText(Win(top16).str()), VARIANT_TRUE), S_OK) << ErrorText();
    const UINT folder = FolderId(top16);
    ASSERT_NE(FolderId(top16 + u"\\sub"), 0u);
    const std::vector<std::string> disk = DiskTree();
    ASSERT_EQ(m_database->RemoveFolder(FolderObject(folder), c.keep), S_OK) << ErrorText();
    EXPECT_EQ(FolderId(top16), 0u);
    EXPECT_EQ(FileId(top16 + u"\\x.jpg"), 0u);
    EXPECT_EQ(FolderId(top16 + u"\\sub") != 0, c.subKept);
    EXPECT_EQ(FileId(top16 + u"\\sub\\y.jpg") != 0, c.subKept);
    EXPECT_EQ(DiskTree(), disk);
  }
}

// A relative target counts as none: it would name a place below the current folder.
TEST_F(DatabaseFolders, ARelocationWithoutATargetIsTheTasksRefusal) {
  const UINT folder = FolderId(u"named");
  const std::string expected =
      "[10002] '" + plat::ToUtf8(CRKResManager::Instance()->GetErrorMessage(20002).view()) + "'";
  for (const char16_t* target : {u"", u"elsewhere", u"..\\elsewhere"}) {
    SCOPED_TRACE(plat::ToUtf8(target));
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(m_database->RelocateFolder(FolderObject(folder), DatabaseFoldersText(target)), E_FAIL);
    EXPECT_EQ(ErrorText(), expected);
    EXPECT_EQ(FolderId(u"named"), folder);
  }
}

TEST_F(DatabaseFolders, AFilesRecordIsRelocatedUnderItsOwnOrTheGivenName) {
  const UINT target = FolderId(u"v1.0");
  struct Case {
    const char* what;
    std::u16string file;
    VARIANT name;
    VARIANT_BOOL result;
    std::u16string after;  // the file's place in the catalogue afterwards
  };
  VARIANT none;
  const VARIANT given = _variant_t(_bstr_t(CString(u"moved.jpg")));
  VARIANT notText;
  notText.AttachDispatch(RKNewScriptObject<CFolder>(target));
  Case cases[] = {
      {"no name", u"batch\\IMG_001.jpg", none, VARIANT_TRUE, u"v1.0\\IMG_001.jpg"},
      {"a name that is no text", u"batch\\IMG_002.jpg", notText, VARIANT_TRUE, u"v1.0\\IMG_002.jpg"},
      {"a name", u"batch\\IMG_003.jpg", given, VARIANT_TRUE, u"v1.0\\moved.jpg"},
      {"onto its own place", u"named\\README.jpg", none, VARIANT_FALSE, u"named\\README.jpg"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UINT id = Id(c.file);
    const UINT folder = c.result == VARIANT_TRUE ? target : FolderId(u"named");
    VARIANT_BOOL result = 5;
    ASSERT_EQ(m_database->RelocateFile(File(id), FolderObject(folder), c.name, &result), S_OK) << ErrorText();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(FileId(c.after), id);
  }
  // The disk is not touched: the files stay where they were.
  EXPECT_TRUE(std::filesystem::exists(Posix("batch/IMG_003.jpg")));
  EXPECT_FALSE(std::filesystem::exists(Posix("v1.0/moved.jpg")));
}

// Objects as a script hands them in: one reference each, for the variant.
VARIANT DatabaseFoldersArgument(IDispatch* object) {
  VARIANT argument;
  argument.AttachDispatch(object);
  return argument;
}

TEST_F(DatabaseFolders, ThroughInvokeTheOmittedArgumentsTakeTheirDefaults) {
  WriteJpeg("omitted/x.jpg");
  WriteJpeg("omitted/sub/y.jpg");
  ASSERT_EQ(m_database->AddFolder(DatabaseFoldersText(Win(u"omitted").str()), VARIANT_TRUE), S_OK) << ErrorText();
  const UINT top = FolderId(u"omitted");
  ASSERT_NE(FolderId(u"omitted\\sub"), 0u);
  const auto invoke = [&](DISPID member, std::vector<VARIANT> reversed, VARIANT* result) {
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return m_database->Invoke(member, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
  };
  VARIANT result;
  // RemoveFolder(Folder): KeepSubFolders false, the sub-folders go too.
  ASSERT_EQ(invoke(115, {DatabaseFoldersArgument(RKNewScriptObject<CFolder>(top))}, &result), S_OK) << ErrorText();
  EXPECT_EQ(FolderId(u"omitted\\sub"), 0u);

  // RelocateFile(File, Folder): the file keeps its name.
  const UINT id = Id(u"batch\\IMG_007.jpg");
  ASSERT_EQ(invoke(111,
                   {DatabaseFoldersArgument(RKNewScriptObject<CFolder>(FolderId(u"v1.0"))),
                    DatabaseFoldersArgument(RKNewScriptObject<CFileScript>(id))},
                   &result),
            S_OK)
      << ErrorText();
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  EXPECT_EQ(FileId(u"v1.0\\IMG_007.jpg"), id);

  // CreateStack(Files): no chosen top, the first file heads it.
  const std::vector<UINT> files = {Id(u"batch\\IMG_010.jpg"), Id(u"batch\\IMG_011.jpg")};
  VARIANT stack;
  ASSERT_EQ(invoke(150, {DatabaseFoldersArgument(RKNewScriptObject<CFilesScript>(files))}, &stack), S_OK)
      << ErrorText();
  ASSERT_EQ(stack.vt, VT_DISPATCH);
  UINT stackId = 0;
  ASSERT_TRUE(Engine().RelationManager().StackGetStack(files[1], eRelationStack, stackId));
  CRKStack* made = nullptr;
  ASSERT_EQ(RKGetScriptObject(stack.pdispVal, IID_IRKStack, &made), S_OK);
  EXPECT_EQ(made->StackId(), stackId);

  // Rescan(Files): the normal check, nothing to do for unchanged files.
  ASSERT_EQ(invoke(30, {DatabaseFoldersArgument(RKNewScriptObject<CFilesScript>(files))}, &result), S_OK)
      << ErrorText();
}

}  // namespace
