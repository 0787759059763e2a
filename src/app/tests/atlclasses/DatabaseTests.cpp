// The Database object on a written catalogue (DatabaseCatalogue.h): the open
// database's name, identity and state, followed across a close and an open
// of another database and a read-only one; the look-up of files by name or
// path as one table (plain and expression modes, a runaway expression); the
// tag keys and short codes as tables; the two name checks; every folder and
// the roots in the sorter's order on a tree of three levels; GetFile with the
// high half of the OID set; category formulas valid, matching nothing and
// broken; Application.Database handing out the application's one object;
// another program's object through the class object; the pointer checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/tests/atlclasses/DatabaseCatalogue.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "src/app/tests/atlclasses/OutsideCaller.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OffscreenGui.h"

namespace {

// Drives one script object through IDatabase and compares what it hands out with the catalogue
// that the base fixture wrote. Collections come back as interfaces, so helpers unwrap them to the
// C++ object and read its id list, while text and array results are turned into u16string values.
// Many tests are tables: a row holds the input and the expected result, and SCOPED_TRACE names the
// row that failed. The same object is asked again after the engine closes or opens a database, so
// an answer kept from earlier would show.
class DatabaseObject : public databasetest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    // Attach adopts the pointer without an AddRef; assigning it would add a second reference that
    // TearDown does not release.
    m_database.Attach(RKNewScriptObject<CDatabase>());
  }
  void TearDown() override {
    // Releases the object while the catalogue still stands; in the other order its release would
    // run after the base's tear-down.
    m_database = nullptr;
    Catalogue::TearDown();
  }

  // Reads the id list of the C++ object behind the interface, so a test can compare ids and their
  // order in one check. An object that cannot be unwrapped is reported as a failure and counts as
  // an empty list, and the test goes on.
  static std::vector<UINT> Ids(IFiles* files) {
    CFilesScript* collection = nullptr;
    EXPECT_EQ(RKGetScriptObject(files, IID_IFiles, &collection), S_OK);
    return collection ? collection->List() : std::vector<UINT>();
  }
  // The texts of an array result; "null array" for the type without one.
  static std::vector<std::u16string> Texts(const VARIANT& value) {
    EXPECT_EQ(value.vt, VT_ARRAY | VT_BSTR);
    std::vector<std::u16string> texts;
    // A null parray is kept apart from an allocated array of length zero: the first gives this
    // marker, the second an empty vector.
    if (value.parray == nullptr) return {u"null array"};
    // Both bounds are inclusive, so three entries from 0 give 0 and 2. Starting at 0 and -1 makes
    // the loop run no time if the bound calls write nothing.
    LONG low = 0, high = -1;
    SafeArrayGetLBound(value.parray, 1, &low);
    SafeArrayGetUBound(value.parray, 1, &high);
    for (LONG i = low; i <= high; ++i) {
      BSTR text = nullptr;
      // SafeArrayGetElement gives a copy of the string that the caller owns, so it goes through
      // Take like the BSTR results of the properties.
      EXPECT_EQ(SafeArrayGetElement(value.parray, &i, &text), S_OK);
      texts.push_back(filescripttest::Take(text));
    }
    return texts;
  }
  // The property helpers check S_OK themselves and return a plain value, so a failed call is
  // reported here and the comparison in the test still runs.
  std::u16string FileName() {
    BSTR name = nullptr;
    EXPECT_EQ(m_database->get_FileName(&name), S_OK);
    return filescripttest::Take(name);
  }
  std::u16string Guid() {
    BSTR guid = nullptr;
    EXPECT_EQ(m_database->get_GUID(&guid), S_OK);
    return filescripttest::Take(guid);
  }
  bool ReadOnly() {
    VARIANT_BOOL readOnly = VARIANT_FALSE;
    EXPECT_EQ(m_database->get_ReadOnly(&readOnly), S_OK);
    // The comparison is with VARIANT_TRUE, which is -1; another non-zero value such as 1 would
    // read as false here.
    return readOnly == VARIANT_TRUE;
  }
  // Counts the ids behind the collection and asks Files anew at each call, so the number belongs
  // to the database open at that moment.
  size_t FileCount() {
    _com_ptr_t<IFiles> files;
    EXPECT_EQ(m_database->Files(&files), S_OK);
    return files ? Ids(files).size() : 0;
  }

  // The object under test. It stays the same one through closes and opens within a test.
  _com_ptr_t<IDatabase> m_database;
};

// Takes one object through four states: first database open, second open, none open, first open
// again read-only. The first GUID is kept from the start because the last step has to find it
// again.
TEST_F(DatabaseObject, IdentityAndStateFollowTheDatabaseOpenNow) {
  const std::u16string first = FileName();
  EXPECT_EQ(first, Path(u"first").str());
  const std::u16string firstGuid = Guid();
  EXPECT_EQ(firstGuid, Engine().GetUniqueIDString().str());
  // An ASSERT, since the loop below tells hyphens from digits by position. Groups of 8, 4, 4, 4
  // and 12 digits with four hyphens make 36 characters, with no braces around them.
  ASSERT_EQ(firstGuid.size(), 36u);
  for (size_t i = 0; i < firstGuid.size(); ++i) {
    const char16_t c = firstGuid[i];
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(c, u'-') << i;
    else
      EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << i;
  }
  EXPECT_FALSE(ReadOnly());
  EXPECT_EQ(FileCount(), databasetest::kFiles);

  // The same object, once another database is open, answers for that one.
  ASSERT_EQ(Open(u"second", false), 10001u);
  EXPECT_EQ(FileName(), Path(u"second").str());
  EXPECT_NE(Guid(), firstGuid);
  EXPECT_EQ(Guid().size(), 36u);
  EXPECT_FALSE(ReadOnly());
  // The second database holds no files, so a count still at kFiles would betray an answer kept
  // from the first.
  EXPECT_EQ(FileCount(), 0u);

  // Closed: read-only, no name and no identity (the engine's last ones are not the open database's).
  Engine().Close(nullptr, 0);
  // With nothing open the three properties still return S_OK, which the helpers check; a script
  // can read the state without handling an error.
  EXPECT_TRUE(ReadOnly());
  EXPECT_EQ(FileName(), u"");
  EXPECT_EQ(Guid(), u"");

  ASSERT_EQ(Engine().Open(Path(u"first"), nullptr, 0, true, true, false), 10001u);
  EXPECT_TRUE(ReadOnly());
  // The same GUID as at the start, after another database was open in between: the identity goes
  // with the database and is not made anew at each open.
  EXPECT_EQ(Guid(), firstGuid);
}

// In plain mode a bare name is compared with file names and a full path with whole paths, both
// without regard to case: SUNSET.JPG finds two files, the full path one. Inner\sunset.jpg finds
// nothing, because part of a path equals neither a name nor a whole path.
TEST_F(DatabaseObject, GetFilesComparesNamesOrPathsAsTheNameAsks) {
  using namespace databasetest;
  struct Case {
    const char16_t* name;
    VARIANT_BOOL regExp;
    HRESULT result;
    std::vector<UINT> files;
  };
  // A literal backslash in an expression takes four in the source: C++ halves them and the
  // expression reads the remaining pair as one. Such a pair also turns the search to whole paths,
  // which is why archive finds its file. The single backslashes in the ^img_99 row do not: its ^
  // still stands at the start of the name, and the digit it demands gives 990 to 999 but not 99.
  const Case cases[] = {
      {u"SUNSET.JPG", VARIANT_FALSE, S_OK, {kSunsetInArchive, kSunsetInInner}},
      {u"c:\\fixture\\alpha\\inner\\Sunset.jpg", VARIANT_FALSE, S_OK, {kSunsetInInner}},
      {u"C:\\Fixture\\sunset.jpg", VARIANT_FALSE, S_OK, {}},
      {u"Inner\\sunset.jpg", VARIANT_FALSE, S_OK, {}},
      {u"^img_99\\d\\.jpg$", VARIANT_TRUE, S_OK, {990, 991, 992, 993, 994, 995, 996, 997, 998, 999}},
      // An expression without an escaped backslash sees names only.
      {u"alpha", VARIANT_TRUE, S_OK, {}},
      {u"^c:\\\\fixture\\\\alpha\\\\inner\\\\sun", VARIANT_TRUE, S_OK, {kSunsetInInner}},
      {u"archive\\\\.*sunset", VARIANT_TRUE, S_OK, {kSunsetInArchive}},
      // 1 is no VARIANT_TRUE: a plain comparison, where an expression searches.
      {u"img_99", 1, S_OK, {}},
      {u"img_99", VARIANT_TRUE, S_OK, {99, 990, 991, 992, 993, 994, 995, 996, 997, 998, 999}},
      {u"IMG_1.JPG$", VARIANT_TRUE, S_OK, {1}},
      {u"[", VARIANT_TRUE, E_INVALIDARG, {}},
      {u"[", VARIANT_FALSE, S_OK, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name) + (c.regExp == VARIANT_TRUE ? " as an expression" : " plain"));
    BSTR name = SysAllocString(c.name);
    _com_ptr_t<IFiles> files;
    EXPECT_EQ(m_database->GetFiles(name, c.regExp, &files), c.result);
    SysFreeString(name);
    // A refused expression leaves the out pointer null. Finding nothing is different: S_OK with an
    // empty collection, which is why the pointer is asserted below.
    if (c.result != S_OK) {
      EXPECT_FALSE(files);
      continue;
    }
    ASSERT_TRUE(files);
    const std::vector<UINT> found = Ids(files);
    // Compared unsorted, so the order of the ids is part of what a row expects.
    EXPECT_EQ(found, c.files);
  }
}

// The nested stars let a backtracking matcher split a run of a's in exponentially many ways when
// no b follows. The call has to end such a search itself and answer as it does for an expression
// that does not compile.
TEST_F(DatabaseObject, ARunawayExpressionEndsAsAnInvalidArgumentWithinASecond) {
  BSTR name = SysAllocString(u"(a*)*b");
  _com_ptr_t<IFiles> files;
  // steady_clock does not jump when the system time is changed, so the difference is the real
  // length of the call.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(m_database->GetFiles(name, VARIANT_TRUE, &files), E_INVALIDARG);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(files);
  SysFreeString(name);
}

// Calls GetFiles by its dispatch id, as a late-bound script does, and passes the name without the
// mode.
TEST_F(DatabaseObject, GetFilesThroughInvokeTakesTheOmittedModeAsPlain) {
  VARIANT args[1] = {VARIANT(u"sunset.jpg")};
  DISPPARAMS params;
  params.rgvarg = args;
  params.cArgs = 1;
  VARIANT result;
  ASSERT_EQ(m_database->Invoke(26, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(result.vt, VT_DISPATCH);
  void* asked = nullptr;
  // The result carries an IDispatch, so the collection's own interface is asked for.
  // QueryInterface adds a reference for the caller, and Attach takes that one over without adding
  // another.
  ASSERT_EQ(result.pdispVal->QueryInterface(IID_IFiles, &asked), S_OK);
  _com_ptr_t<IFiles> files;
  files.Attach(static_cast<IFiles*>(asked));
  EXPECT_EQ(Ids(files), (std::vector<UINT>{databasetest::kSunsetInArchive, databasetest::kSunsetInInner}));
}

// The two arguments search different parts of a key: the group pattern looks at the part before
// the first backslash, the tag pattern at the tag. A key has to match both: dc leaves the two
// XMP-dc keys, and TITLE then leaves one of them.
TEST_F(DatabaseObject, TagKeysAreSelectedByCaseInsensitiveSearchesAndSorted) {
  struct Case {
    const char* what;
    VARIANT group;
    VARIANT tag;
    HRESULT result;
    std::vector<std::u16string> keys;
  };
  // A VT_ERROR variant with DISP_E_PARAMNOTFOUND is how COM marks an optional argument that was
  // left out. Here it has to select as much as an empty text does.
  const VARIANT missing = _variant_t::Error(DISP_E_PARAMNOTFOUND);
  const std::vector<std::u16string> all = {u"EXIF\\Make\\Make\\0", u"EXIF\\Model\\Model\\0",
                                           u"IPTC\\Keywords\\Keywords\\0", u"XMP-dc\\subject\\Subject\\0",
                                           u"XMP-dc\\title\\Title\\0"};
  const Case cases[] = {
      {"both missing: every key, sorted", missing, missing, S_OK, all},
      {"both empty texts", VARIANT(u""), VARIANT(u""), S_OK, all},
      {"a lower-case group pattern inside an upper-case id", VARIANT(u"xi"), missing, S_OK,
       {u"EXIF\\Make\\Make\\0", u"EXIF\\Model\\Model\\0"}},
      {"an anchored group pattern", VARIANT(u"^xmp"), missing, S_OK,
       {u"XMP-dc\\subject\\Subject\\0", u"XMP-dc\\title\\Title\\0"}},
      {"a tag pattern over every group", missing, VARIANT(u"^m"), S_OK,
       {u"EXIF\\Make\\Make\\0", u"EXIF\\Model\\Model\\0"}},
      {"both patterns", VARIANT(u"dc"), VARIANT(u"TITLE"), S_OK, {u"XMP-dc\\title\\Title\\0"}},
      {"no group matches", VARIANT(u"nowhere"), missing, S_OK, {u"null array"}},
      {"a group pattern that does not compile", VARIANT(u"["), missing, E_INVALIDARG, {}},
      {"a tag pattern that does not compile", missing, VARIANT(u"(x"), E_INVALIDARG, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The result starts with a text in it, so a successful call that writes nothing fails the type
    // check in Texts.
    VARIANT tags(u"left over");
    // Clears the thread's error object, so that one found after the call was set by this row and
    // not by an earlier one.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(m_database->GetMetadataTags(c.group, c.tag, &tags), c.result);
    if (c.result != S_OK) {
      EXPECT_FALSE(filescripttest::TakeThreadError().present) << "no error text";
      continue;
    }
    EXPECT_EQ(Texts(tags), c.keys);
  }
}

// An entry is code, key and name joined by bars. The language changes the name alone: mk reads
// Camera make for en and Kamerahersteller for DE. The empty language gives the same texts as en,
// and the title reads Titel in each of the three rows.
TEST_F(DatabaseObject, ShortCodesNameTheirTagAndTheirNameInTheLanguageSorted) {
  struct Case {
    const char16_t* lang;
    std::vector<std::u16string> codes;
  };
  const Case cases[] = {
      {u"en",
       {u"Ab|IPTC\\Keywords\\Keywords\\0|Keywords", u"mk|EXIF\\Make\\Make\\0|Camera make",
        u"ti|XMP-dc\\title\\Title\\0|Titel"}},
      {u"DE",
       {u"Ab|IPTC\\Keywords\\Keywords\\0|Keywords", u"mk|EXIF\\Make\\Make\\0|Kamerahersteller",
        u"ti|XMP-dc\\title\\Title\\0|Titel"}},
      {u"",
       {u"Ab|IPTC\\Keywords\\Keywords\\0|Keywords", u"mk|EXIF\\Make\\Make\\0|Camera make",
        u"ti|XMP-dc\\title\\Title\\0|Titel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.lang));
    BSTR lang = SysAllocString(c.lang);
    VARIANT codes(u"left over");
    EXPECT_EQ(m_database->GetMetadataShortCodes(lang, &codes), S_OK);
    SysFreeString(lang);
    EXPECT_EQ(Texts(codes), c.codes);
  }
  // With no store to ask (no engine) there are none: the array type with no array.
  m_app.LendEngineForTesting(nullptr);
  VARIANT none;
  // The language is null here as well, and the call still has to succeed.
  EXPECT_EQ(m_database->GetMetadataShortCodes(nullptr, &none), S_OK);
  // The one element is the marker that Texts gives for a null array, not a short code.
  EXPECT_EQ(Texts(none), std::vector<std::u16string>{u"null array"});
}

// The attribute check is the stricter one: a dot, a backslash, the euro sign and # pass in a
// category name and fail in an attribute name. The bar, the @, the double quote and the empty name
// fail in both, while spaces and digits pass in both.
TEST_F(DatabaseObject, NameChecksLookAtTheNameAlone) {
  struct Case {
    const char16_t* name;
    bool category;
    bool attribute;
  };
  const Case cases[] = {
      {u"", false, false},          {u"a|b", false, false},         {u"a@b", false, false},
      {u"a\"b", false, false},      {u"Holiday 2024", true, true},  {u"C4", true, true},
      {u"a.b", true, false},        {u"a\\b", true, false},         {u"a\u20ACb", true, false},
      {u"a#b", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name));
    BSTR name = SysAllocString(c.name);
    // Both start as VARIANT_TRUE, so a refusal has to be written by the call and cannot be left
    // over from the start value.
    VARIANT_BOOL category = VARIANT_TRUE, attribute = VARIANT_TRUE;
    EXPECT_EQ(m_database->IsValidCategoryName(name, &category), S_OK);
    EXPECT_EQ(m_database->IsValidAttributeName(name, &attribute), S_OK);
    SysFreeString(name);
    EXPECT_EQ(category, c.category ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(attribute, c.attribute ? VARIANT_TRUE : VARIANT_FALSE);
  }
}

TEST_F(DatabaseObject, FoldersComeInTheSortersOrderNotTheTrees) {
  struct Case {
    const char* what;
    // A pointer to member lets one loop drive both calls, which have the same signature.
    HRESULT (IDatabase::*member)(IRKFolders**);
    std::vector<UINT> folders;
  };
  // By location: C:\Archive\, C:\Fixture\, C:\Fixture\Alpha\, its Inner\, C:\Fixture\Zeta\.
  const Case cases[] = {{"every folder", &IDatabase::Folders, {5, 1, 3, 4, 2}},
                        {"the roots", &IDatabase::RootFolders, {5, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _com_ptr_t<IRKFolders> folders;
    ASSERT_EQ((m_database->*c.member)(&folders), S_OK);
    CFolders* collection = nullptr;
    ASSERT_EQ(RKGetScriptObject(folders, IID_IRKFolders, &collection), S_OK);
    EXPECT_EQ(collection->List(), c.folders);
  }
}

TEST_F(DatabaseObject, GetFileTakesTheLowHalfOfTheOid) {
  _com_ptr_t<IFile> file;
  // The argument holds 0xABCD in its upper 32 bits and 42 in the lower ones. The upper half has to
  // be ignored, not refused, so the file found is number 42.
  ASSERT_EQ(m_database->GetFile((0xABCDull << 32) | 42u, &file), S_OK);
  ASSERT_TRUE(file);
  BSTR name = nullptr;
  ASSERT_EQ(file->get_FileName(&name), S_OK);
  EXPECT_EQ(filescripttest::Take(name), u"C:\\Fixture\\Zeta\\IMG_42.jpg");
  // An unknown id is "nothing", no failure.
  _com_ptr_t<IFile> none;
  // 1u << 31 lies wholly in the lower half, so it survives the cut and is looked up as an id,
  // which no file here has.
  EXPECT_EQ(m_database->GetFile(1u << 31, &none), S_OK);
  EXPECT_FALSE(none);
}

TEST_F(DatabaseObject, CategoryFormulasAreEvaluatedOrTheirErrorIsGiven) {
  struct Case {
    const char16_t* formula;
    bool valid;
    std::vector<UINT> files;
    // The end of the message of an invalid formula (its position counts in
    // the trimmed formula).
    const char16_t* messageEnd;
  };
  // Expected files of the first formula: 60 is the least common multiple of 4, 5 and 6, so the
  // list runs 60, 120, 180 and on up to kFiles.
  std::vector<UINT> sixties;
  for (UINT id = 60; id <= databasetest::kFiles; id += 60) sixties.push_back(id);
  // Without its leading space the third formula has 18 characters: 4 for the quoted C4, a space, 3
  // for AND, a space and 9 for the quoted Nowhere. Its message names position 18; a count that
  // took in the space would be one higher.
  const Case cases[] = {
      {u"  \"C4\" AND \"C5\" AND \"C6\" \t", true, sixties, u""},
      {u"\"C5\" NOT \"C5\"", true, {}, u""},
      {u" \"C4\" AND \"Nowhere\"", false, {}, u"' at position 18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.formula));
    BSTR formula = SysAllocString(c.formula);
    _com_ptr_t<IFiles> files;
    BSTR message = nullptr;
    // Starts as the opposite of what the row expects, so the row fails if the call does not write
    // the result.
    VARIANT_BOOL result = c.valid ? VARIANT_FALSE : VARIANT_TRUE;
    // A broken formula is no failed call: it gives S_OK, VARIANT_FALSE, a message and an empty
    // collection. GetFiles differs, as it refuses a bad expression and hands out no collection.
    EXPECT_EQ(m_database->CategoryFormula(formula, &files, &message, &result), S_OK);
    SysFreeString(formula);
    EXPECT_EQ(result, c.valid ? VARIANT_TRUE : VARIANT_FALSE);
    const std::u16string text = filescripttest::Take(message);
    ASSERT_TRUE(files);
    EXPECT_EQ(Ids(files), c.files);
    if (c.valid) {
      EXPECT_EQ(text, u"");
      continue;
    }
    const std::u16string end(c.messageEnd);
    // Leaves room for the opening quote and at least one more character before the expected end,
    // and keeps the substr below from starting before the text.
    ASSERT_GT(text.size(), end.size() + 1) << plat::ToUtf8(text);
    EXPECT_EQ(text.front(), u'\'');
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << plat::ToUtf8(text);
    EXPECT_NE(AppLog().find(plat::ToUtf8(text)), std::string::npos) << "logged as a warning";
  }
}

TEST_F(DatabaseObject, TheApplicationHandsOutItsOneObjectOpenDatabaseOrNot) {
  m_app.CreateDatabaseObjectForTesting();
  CDatabase* kept = m_app.GetDatabaseObject();
  ASSERT_NE(kept, nullptr);
  _com_ptr_t<IApplication> application;
  application.Attach(RKNewScriptObject<CApplication>());
  // The order matters: the open case runs first, and the closed one ends the database for the rest
  // of the test.
  for (bool open : {true, false}) {
    SCOPED_TRACE(open ? "open" : "closed");
    if (!open) Engine().Close(nullptr, 0);
    _com_ptr_t<IDatabase> database;
    ASSERT_EQ(application->get_Database(&database), S_OK);
    // Both sides are brought to IDatabase*, so that the same interface address is compared and not
    // the address of the class with that of an interface.
    EXPECT_EQ(static_cast<IDatabase*>(database), static_cast<IDatabase*>(kept));
  }
  // From here on kept must not be used. The property then answers E_FAIL with a null pointer and
  // makes no new object in its place.
  m_app.ReleaseApplicationObjectForTesting();
  EXPECT_EQ(m_app.GetDatabaseObject(), nullptr);
  _com_ptr_t<IDatabase> none;
  EXPECT_EQ(application->get_Database(&none), E_FAIL);
  EXPECT_FALSE(none);
}

// Another program makes its own Database object through the class object;
// it answers for the database open here, as the application's object does.
TEST_F(DatabaseObject, AnotherProgramsObjectAnswersForTheOpenDatabase) {
  const COutsideCallerForTesting caller(folder_, CLSID_Database);
  _com_ptr_t<IClassFactory> factory;
  factory.Attach(CDatabase::MakeClassFactory());
  DWORD cookie = 0;
  // REGCLS_MULTIPLEUSE lets one registration serve more than one creation, and CLSCTX_LOCAL_SERVER
  // offers it to other processes. The cookie is needed to revoke it at the end.
  ASSERT_EQ(CoRegisterClassObject(CLSID_Database, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);

  const std::string out = folder_.Posix("automate");
  const std::unique_ptr<testsupport::ProgramChild> tool = caller.Start({"FileName", "GUID"}, out);
  // The calls arrive through this thread's messages.
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    // Two line ends mean that both values, the file name and the GUID, are printed. Text on the
    // child's error output also ends the wait, so a failing child is reported without waiting for
    // output that will not come.
    const std::string printed = testsupport::FileBytes(out + ".out");
    return std::count(printed.begin(), printed.end(), '\n') == 2 || !tool->Err().empty();
  })) << tool->Err();
  // Wait comes after the pumping: blocking this thread earlier would leave the child's calls
  // unanswered while the child waits for them.
  EXPECT_EQ(tool->Wait(), 0) << tool->Err();
  EXPECT_EQ(testsupport::FileBytes(out + ".out"),
            plat::ToUtf8(Path(u"first").view()) + "\n" + plat::ToUtf8(Engine().GetUniqueIDString().view()) + "\n");
  // Takes the class object back, so that the registration does not outlast the test.
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
}

TEST_F(DatabaseObject, OutPointersAndNamesAreChecked) {
  IDatabase* db = m_database;
  BSTR text = SysAllocString(u"x");
  const VARIANT missing = _variant_t::Error(DISP_E_PARAMNOTFOUND);
  // A case fixes the other arguments and leaves one out pointer open, so that members with
  // different signatures fit one shared check.
  const std::vector<filescripttest::PointerCase> cases = {
      {"FileName", [&](void* p) { return db->get_FileName(static_cast<BSTR*>(p)); }},
      {"GUID", [&](void* p) { return db->get_GUID(static_cast<BSTR*>(p)); }},
      {"MetadataLangID", [&](void* p) { return db->get_MetadataLangID(static_cast<BSTR*>(p)); }},
      {"GetMetadataShortCodes", [&](void* p) { return db->GetMetadataShortCodes(text, static_cast<VARIANT*>(p)); }},
      {"GetMetadataTags",
       [&](void* p) { return db->GetMetadataTags(missing, missing, static_cast<VARIANT*>(p)); }},
      {"IsValidCategoryName", [&](void* p) { return db->IsValidCategoryName(text, static_cast<VARIANT_BOOL*>(p)); }},
      {"IsValidAttributeName",
       [&](void* p) { return db->IsValidAttributeName(text, static_cast<VARIANT_BOOL*>(p)); }},
      {"Files", [&](void* p) { return db->Files(static_cast<IFiles**>(p)); }},
      {"GetFile", [&](void* p) { return db->GetFile(1, static_cast<IFile**>(p)); }},
      {"Folders", [&](void* p) { return db->Folders(static_cast<IRKFolders**>(p)); }},
      {"RootFolders", [&](void* p) { return db->RootFolders(static_cast<IRKFolders**>(p)); }},
      {"GetFiles", [&](void* p) { return db->GetFiles(text, VARIANT_FALSE, static_cast<IFiles**>(p)); }},
      {"GetFiles without a name", [&](void*) {
         // Ignores the pointer it is given and passes a null name with a valid out pointer; the
         // false after the function marks such a case for the shared check.
         _com_ptr_t<IFiles> files;
         return db->GetFiles(nullptr, VARIANT_FALSE, &files);
       }, false},
      {"CategoryFormula's files", [&](void* p) {
         // CategoryFormula has three out pointers. Its first three cases leave open one each and
         // give the other two real storage, so that a refusal can be traced to a single pointer.
         BSTR message = nullptr;
         VARIANT_BOOL result;
         return db->CategoryFormula(text, static_cast<IFiles**>(p), &message, &result);
       }},
      {"CategoryFormula's message", [&](void* p) {
         _com_ptr_t<IFiles> files;
         VARIANT_BOOL result;
         return db->CategoryFormula(text, &files, static_cast<BSTR*>(p), &result);
       }},
      {"CategoryFormula's result", [&](void* p) {
         _com_ptr_t<IFiles> files;
         BSTR message = nullptr;
         return db->CategoryFormula(text, &files, &message, static_cast<VARIANT_BOOL*>(p));
       }},
      {"CategoryFormula without a formula", [&](void*) {
         _com_ptr_t<IFiles> files;
         BSTR message = nullptr;
         VARIANT_BOOL result;
         return db->CategoryFormula(nullptr, &files, &message, &result);
       }, false},
  };
  filescripttest::ExpectPointersRefused(cases, IID_IDatabase);
  SysFreeString(text);
  // ReadOnly stands outside the table and is checked for its result code alone.
  EXPECT_EQ(db->get_ReadOnly(nullptr), E_POINTER);
}

}  // namespace
