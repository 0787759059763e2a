// The File object over a catalogue the test writes and scans: every reading
// member against the engine's record and the file on disk (paths, names with
// two points and none, sizes, UTC times, lifetime ids, pixel sizes and
// depths, format class and tag, on-line and read-only state); a file the
// catalogue dropped; the checksum put; version relations and their colour,
// labels and their colours, propagation refused for a non-master; the
// rating through its task on a writable and a read-only database (read back
// with the sqlite3 program); the members that wait for later classes; the
// pointer checks of every member and an exception inside one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "base/VXGUID.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngineFaults.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "testsupport/ToolOutput.h"

namespace {


// The modification time of a file on disk as the automation's date, in UTC.
DATE FileScriptDiskTime(const std::string& posix) {
  // Zeroed, so that a failed stat, which is reported but does not stop the test, gives the fixed
  // date 25569.0 and not a random one.
  struct stat info{};
  EXPECT_EQ(::stat(posix.c_str(), &info), 0) << posix;
  // An automation date counts days from 30 December 1899, and 1 January 1970 is day 25569. A file
  // changed 43200 seconds after that gives 25569.5. The fraction of a second is dropped, so
  // callers must allow for up to a second of difference.
  return 25569.0 + static_cast<double>(info.st_mtim.tv_sec) / 86400.0;
}

// What the sqlite3 program reads of the database through its own connection.
std::string FileScriptQuery(const std::string& file, const std::string& sql) {
  // The text comes back as the program prints it, line end included: a single value 4 is "4\n",
  // and no matching row is an empty string.
  return testsupport::ToolOutput({"sqlite3", file, sql});
}

// Adds nothing to the catalogue fixture but the name of the test group. Each test calls Build
// itself, with true where pixel sizes and depths must have been read before the checks begin.
class FileObject : public filescripttest::Catalogue {};

TEST_F(FileObject, ReadingMembersGiveWhatTheEngineAndTheFilesSay) {
  Build(true);
  // One name loses its extension in the catalogue and on disk alike.
  const UINT readme = Id(u"named\\README.jpg");
  // The id was looked up under the old name and is kept for the README row below. Record and disk
  // must both change, otherwise the size, time and on-line checks of that row would look for a
  // file that is not there.
  CRKCatFile5 renamed = Record(readme);
  renamed.Properties().Name = u"README";
  ASSERT_EQ(Engine().SetFile(&renamed, true, 0), 10001u);
  std::filesystem::rename(Posix("named/README.jpg"), Posix("named/README"));

  struct Row {
    const char16_t* relative;
    const char* posix;
    const char16_t* nameExt;
    const char16_t* name;
    const char16_t* ext;
    ULONG width, height;
    USHORT bpp;
    const char16_t* fileClass;
    const char16_t* tag;
  };
  // The rows differ where a path can be split wrongly: "holiday.2026.jpg" divides at its last
  // point, and the point in the folder "v1.0" is no extension. README has lost its extension and
  // so its class and format tag, yet keeps the 8 x 8 pixels and 24 bits read before the rename.
  const Row rows[] = {
      {u"named\\holiday.2026.jpg", "named/holiday.2026.jpg", u"holiday.2026.jpg", u"holiday.2026", u".jpg", 40, 24,
       24, u"image", u"JPEG"},
      {u"named\\plain.png", "named/plain.png", u"plain.png", u"plain", u".png", 20, 10, 32, u"image", u"PNG"},
      {u"v1.0\\shot.jpg", "v1.0/shot.jpg", u"shot.jpg", u"shot", u".jpg", 12, 20, 24, u"image", u"JPEG"},
      {u"batch\\IMG_007.jpg", "batch/IMG_007.jpg", u"IMG_007.jpg", u"IMG_007", u".jpg", 16, 16, 24, u"image", u"JPEG"},
      {u"named\\README", "named/README", u"README", u"README", u"", 8, 8, 24, u"", u""},
  };
  const std::regex ltidForm("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.posix);
    // The std::u16string makes this a comparison of text; two plain literals would compare as
    // addresses.
    const UINT id = row.relative == std::u16string(u"named\\README") ? readme : Id(row.relative);
    const CRKCatFile5 record = Record(id);
    _com_ptr_t<IFile> file = File(id);
    // One variable serves all text members. Take frees the string, so it must follow each
    // successful call before the next one overwrites the pointer.
    BSTR text = nullptr;
    ULONGLONG oid = 0;
    ASSERT_EQ(file->get_OID(&oid), S_OK);
    EXPECT_EQ(oid, id);
    ASSERT_EQ(file->get_FileName(&text), S_OK);
    EXPECT_EQ(filescripttest::Take(text), std::u16string(Win(row.relative).GetString()));
    ASSERT_EQ(file->get_NameExt(&text), S_OK);
    EXPECT_EQ(filescripttest::Take(text), row.nameExt);
    ASSERT_EQ(file->get_Name(&text), S_OK);
    EXPECT_EQ(filescripttest::Take(text), row.name);
    ASSERT_EQ(file->get_Ext(&text), S_OK);
    EXPECT_EQ(filescripttest::Take(text), row.ext);
    ULONGLONG size = 0;
    ASSERT_EQ(file->get_Size(&size), S_OK);
    EXPECT_EQ(size, std::filesystem::file_size(Posix(row.posix)));
    DATE modified = 0;
    ASSERT_EQ(file->get_LastModified(&modified), S_OK);
    // The member must repeat the record's time exactly, while the disk is compared to within one
    // second (1/86400 of a day), because the expected time has whole seconds only.
    EXPECT_EQ(modified, record.Properties().LastUpdated);
    EXPECT_NEAR(modified, FileScriptDiskTime(Posix(row.posix)), 1.0 / 86400.0);
    ASSERT_EQ(file->get_LTID(&text), S_OK);
    const std::string ltid = plat::ToUtf8(filescripttest::Take(text));
    EXPECT_TRUE(std::regex_match(ltid, ltidForm)) << ltid;
    const GUID guid = record.Properties().Ltid;
    // The two flags give the form the expression above demands: lower-case digits with hyphens and
    // no braces.
    EXPECT_EQ(ltid, plat::ToUtf8(VXGUID::GUIDToString(guid, true, false).GetString()));
    ULONG width = 0, height = 0, crc = 0;
    USHORT bpp = 0;
    ASSERT_EQ(file->get_Width(&width), S_OK);
    ASSERT_EQ(file->get_Height(&height), S_OK);
    ASSERT_EQ(file->get_BPP(&bpp), S_OK);
    EXPECT_EQ(width, row.width);
    EXPECT_EQ(height, row.height);
    EXPECT_EQ(bpp, row.bpp);
    ASSERT_EQ(file->get_CRC(&crc), S_OK);
    EXPECT_EQ(crc, record.Properties().CRC);
    ASSERT_EQ(file->get_FileClass(&text), S_OK);
    EXPECT_EQ(filescripttest::Take(text), row.fileClass);
    ASSERT_EQ(file->get_FileFormat(&text), S_OK);
    EXPECT_EQ(filescripttest::Take(text), row.tag);
    // Both start as the opposite of the expected answer, so a member that succeeds without writing
    // its value is caught.
    VARIANT_BOOL online = VARIANT_FALSE, readOnly = VARIANT_TRUE;
    ASSERT_EQ(file->get_Online(&online), S_OK);
    ASSERT_EQ(file->get_ReadOnly(&readOnly), S_OK);
    EXPECT_EQ(online, VARIANT_TRUE);
    EXPECT_EQ(readOnly, VARIANT_FALSE);
  }
  // A file the disk refuses to change is read-only; one gone from disk is off-line.
  ::chmod(Posix("named/plain.png").c_str(), 0444);
  // The one variable serves both checks: it goes from false to true for the read-only file, then
  // back to false for the missing one, so each answer has to be written to pass.
  VARIANT_BOOL state = VARIANT_FALSE;
  ASSERT_EQ(File(Id(u"named\\plain.png"))->get_ReadOnly(&state), S_OK);
  EXPECT_EQ(state, VARIANT_TRUE);
  // Only the disk file goes; the catalogue still has the record, so Id finds it and Online has to
  // look at the disk.
  std::filesystem::remove(Posix("v1.0/shot.jpg"));
  ASSERT_EQ(File(Id(u"v1.0\\shot.jpg"))->get_Online(&state), S_OK);
  EXPECT_EQ(state, VARIANT_FALSE);
}

TEST_F(FileObject, AFileTheCatalogueDroppedKeepsItsIdWhileRecordMembersFail) {
  Build(false);
  const UINT id = Id(u"batch\\IMG_010.jpg");
  // Created while the record still exists. The loop below treats it like an object whose id was
  // never in the catalogue, and both must answer alike.
  _com_ptr_t<IFile> file = File(id);
  ASSERT_EQ(Engine().RemoveFile(id, false, false), 10001u);
  // The thread's error information is checked below: none is left from before.
  SetErrorInfo(0, nullptr);
  for (_com_ptr_t<IFile> gone : {file, File(4000000u)}) {
    ULONGLONG oid = 0;
    ASSERT_EQ(gone->get_OID(&oid), S_OK);
    EXPECT_TRUE(oid == id || oid == 4000000u) << oid;
    // The caller's variables stay as they were.
    BSTR kept = SysAllocString(u"kept");
    BSTR text = kept;
    EXPECT_EQ(gone->get_FileName(&text), E_FAIL);
    // This compares the pointers, not the letters: the failed call must neither free nor replace
    // the caller's string, which is still freed once below.
    EXPECT_EQ(text, kept);
    EXPECT_EQ(gone->get_LTID(&text), E_FAIL);
    EXPECT_EQ(text, kept);
    SysFreeString(kept);
    ULONGLONG size = 77;
    EXPECT_EQ(gone->get_Size(&size), E_FAIL);
    EXPECT_EQ(size, 77u);
    DATE modified = 5;
    EXPECT_EQ(gone->get_LastModified(&modified), E_FAIL);
    EXPECT_EQ(modified, 5);
    // The pixel members say 0 first.
    ULONG width = 9;
    EXPECT_EQ(gone->get_Width(&width), E_FAIL);
    EXPECT_EQ(width, 0u);
    // A missing record is a bare E_FAIL. None of the failures above may leave error information,
    // unlike the refusals on a read-only database, which carry a code and a help context.
    EXPECT_FALSE(filescripttest::TakeThreadError().present);
    // Members that need no record answer as the engine does.
    VARIANT_BOOL online = VARIANT_TRUE;
    EXPECT_EQ(gone->get_Online(&online), S_OK);
    EXPECT_EQ(online, VARIANT_FALSE);
    DOUBLE rating = 3;
    // A file without a record reads as unrated, 0 with S_OK, the same answer as for a known file
    // that has no rating yet.
    EXPECT_EQ(gone->get_Rating(&rating), S_OK);
    EXPECT_EQ(rating, 0);
  }
}

TEST_F(FileObject, TheChecksumIsStoredOnAWritableDatabaseAndRefusedOnAReadOnlyOne) {
  Build(false);
  const UINT id = Id(u"batch\\IMG_020.jpg");
  // Every call here makes a new File object, so the value read back cannot come from something the
  // writing object remembered.
  ASSERT_EQ(File(id)->put_CRC(0xDEADBEEFu), S_OK);
  EXPECT_EQ(Record(id).Properties().CRC, 0xDEADBEEFu);
  ULONG crc = 0;
  ASSERT_EQ(File(id)->get_CRC(&crc), S_OK);
  EXPECT_EQ(crc, 0xDEADBEEFu);
  // The database must be closed before it is opened again as read-only. No File object is held
  // across this; the id is enough to go on with.
  Engine().Close(nullptr, 0);
  ASSERT_EQ(Open(true), 10001u);
  EXPECT_EQ(File(id)->put_CRC(7), E_FAIL);
  const filescripttest::ThreadError error = filescripttest::TakeThreadError();
  // With a start position of 0, rfind can match at the front only, so this tests that the
  // description begins with the code.
  EXPECT_EQ(error.description.rfind(u"[45010]", 0), 0u) << plat::ToUtf8(error.description);
  EXPECT_EQ(error.helpContext, 46000u);
  EXPECT_EQ(Record(id).Properties().CRC, 0xDEADBEEFu);
  // Also when the file is unknown: the refusal comes first.
  EXPECT_EQ(File(4000000u)->put_CRC(7), E_FAIL);
}

// A master with two manual versions under a coloured definition, files
// with defined, undefined and colourless labels.
TEST_F(FileObject, RelationsLabelsAndPropagationAnswerForEachKindOfFile) {
  Build(false);
  const UINT master = Id(u"batch\\IMG_001.jpg"), first = Id(u"batch\\IMG_002.jpg"),
             second = Id(u"batch\\IMG_003.jpg"), unrelated = Id(u"batch\\IMG_004.jpg");
  CRKRelationManager& relations = Engine().RelationManager();
  SRelationDef def;
  def.Name = u"Edits";
  def.Type = eRelationVersion;
  // The colour checks need the show-colour flag and the Propagate calls below the propagate flag,
  // both on an enabled definition.
  def.Flags = SRelationDef::eFlagEnabled | SRelationDef::eFlagShowColor | SRelationDef::eFlagPropagate;
  def.Color = 0x00336699;
  // The definition must be added before the relation is made: the relation refers to def.Oid,
  // which the test never sets itself.
  ASSERT_TRUE(relations.AddDef(def));
  ASSERT_TRUE(relations.CreateManualRelation(master, std::vector<UINT>{first, second}, def.Oid));

  struct Relation {
    const char* what;
    UINT id;
    bool master, version, manualMaster, manualVersion, coloured;
  };
  // The relation is a manual one, so the plain and the manual answers agree in every row. The
  // colour is reported for the master as well as for its versions.
  const Relation relationRows[] = {{"the master", master, true, false, true, false, true},
                                   {"a version", first, false, true, false, true, true},
                                   {"the other version", second, false, true, false, true, true},
                                   {"an unrelated file", unrelated, false, false, false, false, false}};
  for (const Relation& row : relationRows) {
    SCOPED_TRACE(row.what);
    _com_ptr_t<IFile> file = File(row.id);
    VARIANT_BOOL bits[4] = {};
    ASSERT_EQ(file->get_IsMaster(&bits[0]), S_OK);
    ASSERT_EQ(file->get_IsVersion(&bits[1]), S_OK);
    ASSERT_EQ(file->get_IsManualMaster(&bits[2]), S_OK);
    ASSERT_EQ(file->get_IsManualVersion(&bits[3]), S_OK);
    EXPECT_EQ(bits[0] == VARIANT_TRUE, row.master);
    EXPECT_EQ(bits[1] == VARIANT_TRUE, row.version);
    EXPECT_EQ(bits[2] == VARIANT_TRUE, row.manualMaster);
    EXPECT_EQ(bits[3] == VARIANT_TRUE, row.manualVersion);
    // Neither start value is right for the unrelated file: the call must succeed and still write
    // colour 0 and false.
    ULONG color = 12345;
    VARIANT_BOOL found = VARIANT_TRUE;
    ASSERT_EQ(file->get_GetVersionColor(&color, &found), S_OK);
    EXPECT_EQ(found == VARIANT_TRUE, row.coloured);
    EXPECT_EQ(color, row.coloured ? 0x00336699u : 0u);
  }

  // Propagation: refused for every file but a master, also on a writable
  // database; a master propagates to all its versions or to those of a set.
  for (UINT id : {first, unrelated}) {
    // The database is writable here, so code 45012 speaks of the file's role and cannot be
    // mistaken for the read-only refusal 45010.
    EXPECT_EQ(File(id)->Propagate(VARIANT(static_cast<IDispatch*>(nullptr))), E_FAIL);
    const filescripttest::ThreadError error = filescripttest::TakeThreadError();
    EXPECT_EQ(error.description.rfind(u"[45012]", 0), 0u) << plat::ToUtf8(error.description);
    EXPECT_EQ(error.helpContext, 46000u);
  }
  // A set with one of the two versions. The variant is built from the bare interface pointer, and
  // this variable keeps the set alive during the call.
  _com_ptr_t<IFiles> onlyFirst = Files({first});
  EXPECT_EQ(File(master)->Propagate(VARIANT(static_cast<IDispatch*>(onlyFirst.GetInterfacePtr()))), S_OK)
      << AppLog();
  // DISP_E_PARAMNOTFOUND is how automation passes an optional argument that was left out; here it
  // means all versions.
  EXPECT_EQ(File(master)->Propagate(VARIANT::Error(DISP_E_PARAMNOTFOUND)), S_OK) << AppLog();

  // Labels: the colour of a flagged definition, the name of an undefined
  // label and of one whose definition is not flagged, nothing without one.
  Engine().XMPSetLabelDefs({{u"Review", COLORREF(0x00563412), 1}, {u"Muted", COLORREF(0x00FFFFFF), 0}});
  struct Label {
    const char16_t* label;
    const char16_t* color;
  };
  // A COLORREF holds its bytes as blue, green, red, so 0x00563412 has red 12, green 34 and blue 56
  // and must read "#123456". "review" misses the definition "Review" because case counts, and
  // "Muted" has a definition whose flag is 0; both answer with the label itself.
  const Label labelRows[] = {{u"Review", u"#123456"}, {u"review", u"review"}, {u"Muted", u"Muted"},
                             {u"Holiday", u"Holiday"}, {u"", u""}};
  for (const Label& row : labelRows) {
    SCOPED_TRACE(plat::ToUtf8(row.label));
    // All rows write to the same file, each replacing the label before it. The empty last row
    // therefore shows that "Holiday" can be cleared.
    _com_ptr_t<IFile> file = File(unrelated);
    BSTR label = SysAllocString(row.label);
    ASSERT_EQ(file->put_Label(label), S_OK) << AppLog();
    SysFreeString(label);
    BSTR text = nullptr;
    ASSERT_EQ(file->get_Label(&text), S_OK);
    EXPECT_EQ(filescripttest::Take(text), row.label);
    ASSERT_EQ(file->get_LabelColor(&text), S_OK);
    EXPECT_EQ(filescripttest::Take(text), row.color);
  }
}

TEST_F(FileObject, TheRatingReachesTheStoreAndARefusedOneLeavesIt) {
  Build(false);
  const UINT id = Id(u"batch\\IMG_030.jpg");
  const std::string db = dir_.Posix("db.rkd5");
  // The value is part of the condition, so the answer is "4\n" while a 4 is stored for the file
  // and empty if another rating has replaced it.
  const std::string sql = "SELECT tdata FROM md_tag_data WHERE oid = " + std::to_string(id) + " AND tdata = '4';";
  DOUBLE rating = 9;
  ASSERT_EQ(File(id)->get_Rating(&rating), S_OK);
  EXPECT_EQ(rating, 0) << "no rating yet";
  ASSERT_EQ(File(id)->put_Rating(4), S_OK) << AppLog();
  ASSERT_EQ(File(id)->get_Rating(&rating), S_OK);
  EXPECT_EQ(rating, 4);
  // The engine still has the database open; the rating must already be visible to a second
  // connection, not just held in memory.
  EXPECT_EQ(FileScriptQuery(db, sql), "4\n");

  Engine().Close(nullptr, 0);
  ASSERT_EQ(Open(true), 10001u);
  EXPECT_EQ(File(id)->put_Rating(2), E_FAIL);
  const filescripttest::ThreadError error = filescripttest::TakeThreadError();
  EXPECT_EQ(error.description.rfind(u"[45010]", 0), 0u) << plat::ToUtf8(error.description);
  EXPECT_EQ(error.guid, IID_IFile);
  // The refused 2 must show neither through the member nor in the table, so both are read again.
  ASSERT_EQ(File(id)->get_Rating(&rating), S_OK);
  EXPECT_EQ(rating, 4);
  EXPECT_EQ(FileScriptQuery(db, sql), "4\n");
}

TEST_F(FileObject, MembersOfLaterClassesSayNothingAndNotImplemented) {
  Build(false);
  _com_ptr_t<IFile> file = File(Id(u"batch\\IMG_040.jpg"));
  struct Case {
    const char* member;
    std::function<HRESULT(void**)> call;
  };
  // The cast lets members with different interface types share one table; a further member needs
  // just its name and a call.
  const Case cases[] = {
      {"Categories", [&](void** p) { return file->Categories(0, 0, reinterpret_cast<ICategories**>(p)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    // A pointer that is neither null nor usable: the member has to overwrite it with null even
    // though it fails, or a caller might release it.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(c.call(&out), E_NOTIMPL);
    EXPECT_EQ(out, nullptr);
    const filescripttest::ThreadError error = filescripttest::TakeThreadError();
    EXPECT_TRUE(error.present);
    EXPECT_NE(error.description.find(plat::FromUtf8(c.member)), std::u16string::npos);
  }
}

// Each member with a null and with a read-only out pointer.
TEST_F(FileObject, EveryMemberChecksItsPointersWithTheClasssErrorInformation) {
  Build(false);
  _com_ptr_t<IFile> file = File(Id(u"batch\\IMG_050.jpg"));
  auto b = [](void* p) { return static_cast<BSTR*>(p); };
  auto vb = [](void* p) { return static_cast<VARIANT_BOOL*>(p); };
  // The calls capture the file by reference, so it must outlive the table. A member that wrote
  // through its pointer without checking would crash on the read-only page instead of returning
  // E_INVALIDARG.
  const std::vector<filescripttest::PointerCase> cases = {
      {"__GetThis", [&](void* p) { return file->__GetThis(static_cast<ULONGLONG*>(p)); }},
      {"OID", [&](void* p) { return file->get_OID(static_cast<ULONGLONG*>(p)); }},
      {"FileName", [&](void* p) { return file->get_FileName(b(p)); }},
      {"NameExt", [&](void* p) { return file->get_NameExt(b(p)); }},
      {"Name", [&](void* p) { return file->get_Name(b(p)); }},
      {"Ext", [&](void* p) { return file->get_Ext(b(p)); }},
      {"CRC", [&](void* p) { return file->get_CRC(static_cast<ULONG*>(p)); }},
      {"Size", [&](void* p) { return file->get_Size(static_cast<ULONGLONG*>(p)); }},
      {"LastModified", [&](void* p) { return file->get_LastModified(static_cast<DATE*>(p)); }},
      {"Online", [&](void* p) { return file->get_Online(vb(p)); }},
      {"ReadOnly", [&](void* p) { return file->get_ReadOnly(vb(p)); }},
      {"LTID", [&](void* p) { return file->get_LTID(b(p)); }},
      {"FileClass", [&](void* p) { return file->get_FileClass(b(p)); }},
      {"FileFormat", [&](void* p) { return file->get_FileFormat(b(p)); }},
      {"Width", [&](void* p) { return file->get_Width(static_cast<ULONG*>(p)); }},
      {"Height", [&](void* p) { return file->get_Height(static_cast<ULONG*>(p)); }},
      {"BPP", [&](void* p) { return file->get_BPP(static_cast<USHORT*>(p)); }},
      {"Folder", [&](void* p) { return file->Folder(static_cast<IRKFolder**>(p)); }},
      {"Collections", [&](void* p) { return file->Collections(static_cast<ICollections**>(p)); }},
      {"History", [&](void* p) { return file->History(static_cast<IFileHistory**>(p)); }},
      {"IsMaster", [&](void* p) { return file->get_IsMaster(vb(p)); }},
      {"IsVersion", [&](void* p) { return file->get_IsVersion(vb(p)); }},
      {"IsManualMaster", [&](void* p) { return file->get_IsManualMaster(vb(p)); }},
      {"IsManualVersion", [&](void* p) { return file->get_IsManualVersion(vb(p)); }},
      {"GetVersionColor result", [&](void* p) {
         // This member has two out pointers. Each of its two rows passes a good local for one, so
         // that the refusal can only be due to the other.
         ULONG color = 0;
         return file->get_GetVersionColor(&color, vb(p));
       }},
      {"GetVersionColor colour", [&](void* p) {
         VARIANT_BOOL found = 0;
         return file->get_GetVersionColor(static_cast<ULONG*>(p), &found);
       }},
      {"Rating", [&](void* p) { return file->get_Rating(static_cast<DOUBLE*>(p)); }},
      {"Label", [&](void* p) { return file->get_Label(b(p)); }},
      {"LabelColor", [&](void* p) { return file->get_LabelColor(b(p)); }},
      {"AttributeDeleteItems", [&](void* p) { return file->AttributeDeleteItems(nullptr, vb(p)); }},
      {"AttributeData", [&](void* p) { return file->AttributeData(nullptr, static_cast<IRKAttributeItems**>(p)); }},
      {"AttributeCreateItem",
       [&](void* p) { return file->AttributeCreateItem(nullptr, static_cast<IRKAttributeItem**>(p)); }},
  };
  filescripttest::ExpectPointersRefused(cases, IID_IFile);
}

TEST_F(FileObject, AnExceptionInsideAMemberIsOneLogLineAndAFailure) {
  Build(false);
  const UINT id = Id(u"batch\\IMG_060.jpg");
  // The length of the log so far; cutting it off below leaves only what the failing call added.
  // AppLog flushes first, so no earlier line can turn up late.
  const size_t before = AppLog().size();
  VARIANT_BOOL online = VARIANT_TRUE;
  {
    // The fault lasts as long as this object, so the block must close before the member is
    // expected to work again.
    const RKEngineFileOnlineFaultForTesting fault(id);
    EXPECT_EQ(File(id)->get_Online(&online), E_FAIL);
  }
  // It started as true, so the member wrote false although it failed.
  EXPECT_EQ(online, VARIANT_FALSE);
  const std::string added = AppLog().substr(before);
  size_t lines = 0;
  // Counts how often the class's source path appears in the added text. One means that the
  // exception was logged once and not again on its way out.
  for (size_t at = added.find("atlclasses/FileScript"); at != std::string::npos;
       at = added.find("atlclasses/FileScript", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << added;
  EXPECT_NE(added.find("RKException: 10002"), std::string::npos) << added;
  // The fault gone, the member answers again.
  EXPECT_EQ(File(id)->get_Online(&online), S_OK);
  EXPECT_EQ(online, VARIANT_TRUE);
}

}  // namespace
