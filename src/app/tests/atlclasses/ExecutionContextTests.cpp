// The execution context over a catalogue the test writes and scans (nested
// folders, a category tree with hand-assigned files, two collections): one
// table over every type of context with the files it stands for and what
// each Dropped member gives or refuses; the resolution's own flag; a
// context read again after the database changed and with no database; the
// Application object's context of every file; Basic scripts that walk the
// contexts through the scripting engine and print what the resolution
// gives; the pointer checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "script/ScriptEngine.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/Categories.h"
#include "src/app/atlclasses/CollectionsScript.h"
#include "src/app/atlclasses/ExecutionContext.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "win32/TextConv.h"

namespace {

// Builds a catalogue of nested folders, categories and collections and checks which files an
// execution context stands for. A context is a record of a type, a recursion code, ids and
// strings; the fixture wraps it in the script object and also resolves the same record through
// CRKIEManager, so the two answers can be compared. Further tests change or close the database
// between two reads, take the context from the Application object, and run Basic scripts whose
// printed text must agree with the C++ result. The ids gathered in SetUp are the values the tables
// are written in.
std::vector<UINT> ContextTestsSorted(std::vector<UINT> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Joins the lists without sorting or dropping repeats. It serves results whose parts follow the
// record's order while the ids within a part are sorted.
std::vector<UINT> ContextTestsJoined(std::initializer_list<std::vector<UINT>> parts) {
  std::vector<UINT> joined;
  for (const std::vector<UINT>& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// An object that cannot be unwrapped gives the single id 0xFFFFFFFF and not an empty list, because
// an empty list is the right answer in several rows and would look like one.
std::vector<UINT> ContextTestsFileIds(IFiles* files) {
  CFilesScript* object = nullptr;
  EXPECT_EQ(RKGetScriptObject(files, IID_IFiles, &object), S_OK);
  return object ? object->List() : std::vector<UINT>{{0xFFFFFFFFu}};
}

// The ids, one per line, as the scripts below print them.
std::string ContextTestsLines(const char* label, const std::vector<UINT>& ids) {
  // A line is label, space, id and CR LF, the line end that Debug.Print gives; file and 7 make
  // "file 7".
  std::string lines;
  for (const UINT id : ids) lines += std::string(label) + " " + std::to_string(id) + "\r\n";
  return lines;
}

// A host that keeps what the script printed and the errors it hit.
class ContextTestsHost : public plat::script::IScriptHost {
 public:
  // Output is appended, so a host gathers the text of a whole run; the tests make a new host for
  // each script they run.
  void OnDebugText(const CString& text) override { printed += plat::ToUtf8(text.view()); }
  // Errors are gathered as text and fail nothing by themselves. The tests show them when a call
  // fails, and the plug-in rows compare them with the empty text.
  void OnError(const plat::script::ScriptErrorInfo& error) override {
    errors += std::to_string(error.number) + " " + plat::ToUtf8(error.text.view()) + " at line " +
              std::to_string(error.line) + "\n";
  }
  std::string printed;
  std::string errors;
};

// Extends the base catalogue with two deeper folders, three categories and the contents of two
// collections, and keeps their ids in members for the tables.
class ExecutionContextObject : public filescripttest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    // A fatal failure in the base's SetUp returns from that function alone, so it has to be asked
    // for here; otherwise the steps below would run without a catalogue. The same holds after
    // Build.
    if (HasFatalFailure()) return;
    // A folder below "named" with one of its own below it.
    WritePattern("named/deep/inner.jpg", 10, 6);
    // This file lies two levels below named, so a search of named that went down one level alone
    // would miss it.
    WritePattern("named/deep/deeper/bottom.jpg", 6, 10);
    // Build comes after both files are written, so that the look-ups below find their ids.
    Build(false);
    if (HasFatalFailure()) return;
    root = Fid(u"");
    named = Fid(u"named");
    deep = Fid(u"named\\deep");
    deeper = Fid(u"named\\deep\\deeper");
    versioned = Fid(u"v1.0");
    holiday = Id(u"named\\holiday.2026.jpg");
    readme = Id(u"named\\README.jpg");
    plain = Id(u"named\\plain.png");
    inner = Id(u"named\\deep\\inner.jpg");
    bottom = Id(u"named\\deep\\deeper\\bottom.jpg");
    shot = Id(u"v1.0\\shot.jpg");
    for (const char16_t* name : {u"batch\\IMG_001.jpg", u"batch\\IMG_002.jpg", u"batch\\IMG_003.jpg",
                                 u"batch\\IMG_004.jpg", u"batch\\IMG_005.jpg"})
      batch.push_back(Id(name));
    ASSERT_EQ(Engine().GetFiles(all), 10001u);
    // The six beyond the batch are the files looked up by name above: holiday, readme, plain,
    // inner, bottom and shot. An extra or missing file would upset the rows that expect them all.
    ASSERT_EQ(all.size(), size_t(kBatch) + 6);

    // Trips (its own files) with Paris below it (another file); People.
    trips = AddCategory(0, u"Trips");
    // Paris holds shot, which is not in Trips itself. That one file is the whole difference
    // between Trips alone and Trips with its sub-categories.
    paris = AddCategory(trips, u"Paris");
    people = AddCategory(0, u"People");
    // batch[0] goes into Trips and into People, so a context of both has to give it once. The ids
    // are handed over with the higher position first, so a sorted answer differs from the order of
    // entry if ids rise with the position.
    ASSERT_EQ(Engine().AddGroupFiles(trips, std::vector<UINT>{batch[2], batch[0]}, false, 0), 10001u);
    ASSERT_EQ(Engine().AddGroupFiles(paris, std::vector<UINT>{shot}, false, 0), 10001u);
    ASSERT_EQ(Engine().AddGroupFiles(people, std::vector<UINT>{batch[1], batch[0]}, false, 0), 10001u);
    allFiles = Engine().GetAllGroupOid();

    bookmarks = CollectionOf(CRKCollectionManager::eTypeBookmarks);
    guarded = CollectionOf(CRKCollectionManager::eTypeProtected);
    // batch[4] goes into both collections: four entries, but three different files in a context of
    // the two.
    ASSERT_TRUE(Collections().CollectionAddFiles(bookmarks, {batch[4], holiday}, true));
    ASSERT_TRUE(Collections().CollectionAddFiles(guarded, {batch[1], batch[4]}, true));
  }

  // An ASSERT cannot stand in a function that returns a value, so a folder not found is reported
  // with its path and the 0 goes on to the caller.
  UINT Fid(const std::u16string& relative) const {
    const UINT id = FolderId(relative);
    EXPECT_NE(id, 0u) << plat::ToUtf8(relative);
    return id;
  }
  // Parent 0 puts the category at the top. AddGroup gets the record by address, and the new id is
  // read from that record after the call.
  UINT AddCategory(UINT parent, const char16_t* name) {
    CRKGroup5 record;
    record.Name() = name;
    record.Parent() = parent;
    EXPECT_EQ(Engine().AddGroup(&record, false), 10001u) << plat::ToUtf8(name);
    return record.Oid();
  }
  CRKCollectionManager& Collections() { return Engine().CollectionManager(); }
  // Gives the first collection of the type, because the tests know the type and not the id. The
  // manager counts in int and the context record in DWORD, hence the cast. None found is a test
  // failure and gives 0.
  DWORD CollectionOf(CRKCollectionManager::EType type) {
    std::vector<int> ids;
    Collections().GetCollections(ids);
    for (const int id : ids)
      if (Collections().GetCollectionType(id) == type) return static_cast<DWORD>(id);
    ADD_FAILURE() << "no collection of type " << type;
    return 0;
  }
  // SetContext runs before the object is handed out, so a test does not meet it without its
  // record. If creation fails the pointer stays null and the failure is already reported.
  static _com_ptr_t<IExecutionContext> Context(const SExecutionContext& record) {
    CExecutionContext* object = CExecutionContext::Create();
    EXPECT_NE(object, nullptr);
    if (object) object->SetContext(record);
    _com_ptr_t<IExecutionContext> context;
    if (object) EXPECT_EQ(RKHandOut(object, IID_IExecutionContext, &context), S_OK);
    return context;
  }
  // The second argument is the raw code 0, 1 or 2, not a yes or no; several rows rest on the
  // difference between 0 and 1.
  static SExecutionContext Record(LONG type, LONG recursive, std::vector<DWORD> ids,
                                  std::vector<CString> strings = {}) {
    SExecutionContext record;
    record.type = type;
    record.recursive = recursive;
    record.ids = std::move(ids);
    record.strings = std::move(strings);
    return record;
  }
  // A missing collection gives the marker id, so it cannot pass for a context without files.
  static std::vector<UINT> FilesOf(IExecutionContext* context) {
    _com_ptr_t<IFiles> files;
    EXPECT_EQ(context->Files(&files), S_OK);
    return files ? ContextTestsFileIds(files) : std::vector<UINT>{{0xFFFFFFFFu}};
  }
  static std::vector<UINT> Resolved(const SExecutionContext& record, int flag) {
    // The list starts with an id in it, so a resolution that appends to it, or leaves it alone,
    // shows up in the comparison.
    std::vector<UINT> files = {0xFFFFFFFFu};
    CRKIEManager::ResolveContextFiles(nullptr, record, files, flag);
    return files;
  }

  UINT root = 0, named = 0, deep = 0, deeper = 0, versioned = 0;
  UINT holiday = 0, readme = 0, plain = 0, inner = 0, bottom = 0, shot = 0;
  // Five ids of the batch, and the ids of the whole catalogue in the order in which the engine
  // gave them. The tests compare with that order unsorted.
  std::vector<UINT> batch, all;
  UINT trips = 0, paris = 0, people = 0, allFiles = 0;
  DWORD bookmarks = 0, guarded = 0;
};

// Which Dropped member answers a row, and what it hands out.
struct DroppedRow {
  const char* name;
  SExecutionContext record;
  // What Files has to give. The expected answer of the Dropped member is not in the row, since it
  // comes straight from the record's ids or strings.
  std::vector<UINT> files;
};

// Asks a context for its type, its recursion, its files and then the five Dropped members in turn.
// The new record, the database and the type without a meaning have no Dropped member of their own,
// so all five refuse them.
TEST_F(ExecutionContextObject, EveryTypeGivesItsFilesAndOnlyItsOwnDroppedMember) {
  // An id the catalogue does not hold. Resolving skips it without failing, while the Dropped
  // collection still lists it, because that collection gives the record's ids as they are.
  constexpr DWORD kUnknown = 987654;
  // The second path has letters outside ASCII, so a narrowing on the way to the script would
  // change it.
  const CString dropped[] = {u"C:\\Outside\\scan 1.tif", u"D:\\Photos\\ünïcode.jpg"};
  // The order of the files depends on the type. Folders keep the record's order with sorted ids
  // inside each; categories and collections give one sorted list without repeats; picked files
  // keep order and repeats. So People {1, 0} and Trips {2, 0}, as positions in the batch, give 0,
  // 1, 2, while the picked 2, 0, 2 stays as it is.
  const std::vector<DroppedRow> rows = {
      {"a new record", SExecutionContext(), {}},
      {"the database", Record(exctDB, 0, {}), all},
      // Code 0 reads as recursive but resolves as not: each folder's own
      // files, in the record's order; the root holds none, an unknown none.
      {"folders, code 0",
       Record(exctFolder, 0, {deep, root, versioned, kUnknown, named, deeper}),
       ContextTestsJoined({{inner}, {shot}, ContextTestsSorted({holiday, readme, plain}), {bottom}})},
      {"folders, code 2", Record(exctFolder, 2, {named}), ContextTestsSorted({holiday, readme, plain})},
      {"folders with their sub-folders",
       Record(exctFolder, 1, {deep, versioned}),
       ContextTestsJoined({ContextTestsSorted({inner, bottom}), {shot}})},
      {"the same folder twice: its files once", Record(exctFolder, 0, {versioned, versioned}), {shot}},
      // Hand-assigned only: Paris's file stays out.
      {"categories, code 0",
       Record(exctCategory, 0, {people, kUnknown, trips}),
       ContextTestsSorted({batch[0], batch[1], batch[2]})},
      {"categories with their sub-categories",
       Record(exctCategory, 1, {trips}),
       ContextTestsSorted({batch[0], batch[2], shot})},
      {"categories with the all-files one", Record(exctCategory, 0, {people, allFiles, trips}), all},
      {"collections",
       Record(exctCollection, 0, {guarded, kUnknown, bookmarks}),
       ContextTestsSorted({batch[1], batch[4], holiday})},
      {"files as picked", Record(exctFile, 0, {batch[2], batch[0], batch[2]}), {batch[2], batch[0], batch[2]}},
      {"files from outside", Record(exctHDROP, 0, {}, {dropped[0], dropped[1]}), {}},
      {"files from outside, none", Record(exctHDROP, 2, {}), {}},
      {"a type of no meaning", Record(70, 1, {batch[0]}), {}},
  };
  for (const DroppedRow& row : rows) {
    SCOPED_TRACE(row.name);
    _com_ptr_t<IExecutionContext> context = Context(row.record);
    ASSERT_TRUE(context);
    ExecutionContextDropType type = exctDB;
    ASSERT_EQ(context->get_Type(&type), S_OK);
    EXPECT_EQ(type, row.record.type);
    VARIANT_BOOL recursive = VARIANT_FALSE;
    ASSERT_EQ(context->get_Recursive(&recursive), S_OK);
    // Codes 0 and 1 read as true and 2 as false, yet only code 1 takes sub-folders into the files.
    // The property and the resolution read the same code differently.
    EXPECT_EQ(recursive, row.record.recursive != 2 ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(FilesOf(context), row.files);
    EXPECT_EQ(Resolved(row.record, 0), row.files) << "the object resolves as the manager does";

    // Each Dropped member: its own type's collection, else E_INVALIDARG
    // with no error information and Nothing.
    const auto expectRefused = [&](const char* member, HRESULT hr, bool nothing) {
      EXPECT_EQ(hr, E_INVALIDARG) << member;
      EXPECT_TRUE(nothing) << member;
      EXPECT_FALSE(filescripttest::TakeThreadError().present) << member;
    };
    // Removes an error object left by earlier work, since a refusal below has to leave none on the
    // thread.
    SetErrorInfo(0, nullptr);
    _com_ptr_t<IFiles> files;
    HRESULT hr = context->get_DroppedFiles(&files);
    if (row.record.type == exctFile) {
      ASSERT_EQ(hr, S_OK);
      EXPECT_EQ(ContextTestsFileIds(files), row.record.ids) << "order and repetitions kept";
    } else {
      expectRefused("DroppedFiles", hr, !files);
    }
    _com_ptr_t<IRKFolders> folders;
    hr = context->get_DroppedFolders(&folders);
    if (row.record.type == exctFolder) {
      ASSERT_EQ(hr, S_OK);
      CFolders* object = nullptr;
      ASSERT_EQ(RKGetScriptObject(folders.GetInterfacePtr(), IID_IRKFolders, &object), S_OK);
      EXPECT_EQ(object->List(), row.record.ids);
    } else {
      expectRefused("DroppedFolders", hr, !folders);
    }
    _com_ptr_t<ICategories> categories;
    hr = context->get_DroppedCategories(&categories);
    if (row.record.type == exctCategory) {
      ASSERT_EQ(hr, S_OK);
      CCategories* object = nullptr;
      ASSERT_EQ(RKGetScriptObject(categories.GetInterfacePtr(), IID_ICategories, &object), S_OK);
      EXPECT_EQ(object->Ids(), row.record.ids);
    } else {
      expectRefused("DroppedCategories", hr, !categories);
    }
    _com_ptr_t<ICollections> collections;
    hr = context->get_DroppedCollections(&collections);
    if (row.record.type == exctCollection) {
      ASSERT_EQ(hr, S_OK);
      CCollectionsScript* object = nullptr;
      ASSERT_EQ(RKGetScriptObject(collections.GetInterfacePtr(), IID_ICollections, &object), S_OK);
      // This collection keeps its ids as int, so the record's DWORD ids are converted before the
      // comparison.
      EXPECT_EQ(object->Ids(), std::vector<int>(row.record.ids.begin(), row.record.ids.end()));
    } else {
      expectRefused("DroppedCollections", hr, !collections);
    }
    // Starts as a number, so that a refusal has to reset the variant to VT_EMPTY and a success has
    // to replace it.
    VARIANT strings = VARIANT(LONG(7));
    hr = context->get_DroppedStrings(&strings);
    if (row.record.type == exctHDROP) {
      ASSERT_EQ(hr, S_OK);
      EXPECT_EQ(strings.vt, VT_ARRAY | VT_BSTR);
      std::vector<std::u16string> texts;
      // Without strings the variant may have the array type and a null pointer. The loop is then
      // skipped and the two empty lists compare equal.
      if (strings.parray != nullptr) {
        EXPECT_EQ(SafeArrayGetDim(strings.parray), 1u);
        LONG lower = -1, upper = -1;
        ASSERT_EQ(SafeArrayGetLBound(strings.parray, 1, &lower), S_OK);
        ASSERT_EQ(SafeArrayGetUBound(strings.parray, 1, &upper), S_OK);
        // The lower bound has to be 0, because the Basic script further down works out the number
        // of strings as UBound + 1.
        EXPECT_EQ(lower, 0);
        for (LONG i = lower; i <= upper; ++i) {
          BSTR text = nullptr;
          ASSERT_EQ(SafeArrayGetElement(strings.parray, &i, &text), S_OK);
          texts.push_back(filescripttest::Take(text));
        }
      }
      std::vector<std::u16string> wanted;
      for (const CString& text : row.record.strings) wanted.emplace_back(text.GetString());
      EXPECT_EQ(texts, wanted);
    } else {
      expectRefused("DroppedStrings", hr, strings.vt == VT_EMPTY);
    }
  }
}

// The flag follows sub-folders and sub-categories whatever the code says;
// the file list of a context is the record's either way.
TEST_F(ExecutionContextObject, TheResolutionsFlagRecursesWhateverTheCode) {
  // The three files of named itself, inner one level down and bottom two levels down: five files.
  const std::vector<UINT> namedTree = ContextTestsSorted({holiday, readme, plain, inner, bottom});
  const struct {
    const char* name;
    SExecutionContext record;
    // A folder gives the same five files with the flag for codes 0, 1 and 2, while without it code
    // 1 alone gives them. Picked files keep their repeat in both columns, and a record of type
    // exctNone gives nothing although it holds an id.
    std::vector<UINT> withoutFlag, withFlag;
  } rows[] = {
      {"folder, code 0", Record(exctFolder, 0, {named}), ContextTestsSorted({holiday, readme, plain}), namedTree},
      {"folder, code 2", Record(exctFolder, 2, {named}), ContextTestsSorted({holiday, readme, plain}), namedTree},
      {"folder, code 1", Record(exctFolder, 1, {named}), namedTree, namedTree},
      {"category, code 2", Record(exctCategory, 2, {trips}), ContextTestsSorted({batch[0], batch[2]}),
       ContextTestsSorted({batch[0], batch[2], shot})},
      {"files", Record(exctFile, 2, {shot, shot}), {shot, shot}, {shot, shot}},
      {"nothing", Record(exctNone, 1, {named}), {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The same record is resolved twice, so the flag is the one thing that differs between the two
    // calls.
    EXPECT_EQ(Resolved(row.record, 0), row.withoutFlag);
    EXPECT_EQ(Resolved(row.record, CRKIEManager::eResolveRecursive), row.withFlag);
  }
}

// The record holds ids: each Files call reads the database as it is then.
TEST_F(ExecutionContextObject, FilesReadTheDatabaseAtEachCall) {
  // The contexts are made before the database changes, so an answer that follows the change cannot
  // come from a list stored at their creation.
  _com_ptr_t<IExecutionContext> categories = Context(Record(exctCategory, 0, {people}));
  _com_ptr_t<IExecutionContext> collections = Context(Record(exctCollection, 0, {bookmarks}));
  _com_ptr_t<IExecutionContext> database = Context(Record(exctDB, 0, {}));
  _com_ptr_t<IExecutionContext> picked = Context(Record(exctFile, 0, {shot, batch[3]}));
  EXPECT_EQ(FilesOf(categories), ContextTestsSorted({batch[0], batch[1]}));
  // shot joins People and holiday leaves the bookmarks while the contexts exist. The next reads
  // have to show three files for the category and batch[4] alone for the collection.
  ASSERT_EQ(Engine().AddGroupFiles(people, std::vector<UINT>{shot}, false, 0), 10001u);
  ASSERT_TRUE(Collections().CollectionRemoveFiles(bookmarks, {holiday}, true));
  EXPECT_EQ(FilesOf(categories), ContextTestsSorted({batch[0], batch[1], shot}));
  EXPECT_EQ(FilesOf(collections), std::vector<UINT>{batch[4]});

  // No database: nothing to resolve but what was picked; no failure.
  ASSERT_EQ(Engine().Close(nullptr, 0), 10001u);
  for (IExecutionContext* context : {categories.GetInterfacePtr(), collections.GetInterfacePtr(),
                                     database.GetInterfacePtr()})
    EXPECT_EQ(FilesOf(context), std::vector<UINT>{});
  // A picked list is answered from the record's own ids, so closing the database takes nothing
  // from it.
  EXPECT_EQ(FilesOf(picked), (std::vector<UINT>{shot, batch[3]}));
  // Opens the database again, so the engine is left open as SetUp left it.
  ASSERT_EQ(Open(false), 10001u);
}

// The Application object's context: every file of the database, as picked files.
TEST_F(ExecutionContextObject, TheApplicationsContextHoldsEveryFile) {
  CApplication* application = nullptr;
  ASSERT_EQ(CApplication::CreateApplicationObject(&application), S_OK);
  _com_ptr_t<IApplication> owner;
  // owner takes over the reference that came with the new object; the raw pointer may be used for
  // as long as owner lives.
  owner.Attach(application);
  _com_ptr_t<IExecutionContext> context;
  ASSERT_EQ(application->get_ExecutionContext(&context), S_OK);
  ASSERT_TRUE(context);
  ExecutionContextDropType type = exctNone;
  ASSERT_EQ(context->get_Type(&type), S_OK);
  EXPECT_EQ(type, exctFile);
  _com_ptr_t<IFiles> dropped;
  ASSERT_EQ(context->get_DroppedFiles(&dropped), S_OK);
  // Compared unsorted: a context of picked files keeps the order it was given, which here is the
  // engine's own.
  EXPECT_EQ(ContextTestsFileIds(dropped), all);
  EXPECT_EQ(FilesOf(context), all);
  _com_ptr_t<IRKFolders> folders;
  EXPECT_EQ(context->get_DroppedFolders(&folders), E_INVALIDARG);
  EXPECT_FALSE(folders);

  // Each call makes a context of the database as it is then.
  ASSERT_EQ(Engine().Close(nullptr, 0), 10001u);
  // With no database open the property still succeeds and gives a context, one without files, so a
  // script can loop over it without an error.
  _com_ptr_t<IExecutionContext> closed;
  ASSERT_EQ(application->get_ExecutionContext(&closed), S_OK);
  EXPECT_EQ(FilesOf(closed), std::vector<UINT>{});
  EXPECT_EQ(FilesOf(context), all) << "an object keeps the ids it was made with";
  ASSERT_EQ(Open(false), 10001u);
}

// Basic scripts through the scripting engine, with the Application object
// attached as a script run has it: a plug-in's Run handed a context (as the
// plug-in run calls it), and Main reading the Application's own context.
// They print what the C++ resolution gives, and the dropped paths.
TEST_F(ExecutionContextObject, BasicScriptsWalkTheContextsAsTheResolutionDoes) {
  CApplication* application = nullptr;
  ASSERT_EQ(CApplication::CreateApplicationObject(&application), S_OK);
  _com_ptr_t<IApplication> owner;
  owner.Attach(application);
  // Run prints in a fixed order: type and recursion, the files, the dropped files (type 50) or
  // paths (type 60), and last the folders. On Error Resume Next stands after the file loops, so an
  // error in them still reaches the host. Err.Clear drops the error that UBound leaves for an
  // array without dimensions; without it the next check would take that error for a refusal by
  // DroppedFolders.
  const CString plugIn =
      u"Sub Run(Context As ExecutionContext)\n"
      u"  Debug.Print \"type \" & Context.Type & \" recursive \" & IIf(Context.Recursive, \"yes\", \"no\")\n"
      u"  Dim f, n\n"
      u"  For Each f In Context.Files\n"
      u"    Debug.Print \"file \" & f.OID\n"
      u"  Next\n"
      u"  If Context.Type = 50 Then\n"
      u"    For Each f In Context.DroppedFiles\n"
      u"      Debug.Print \"dropped \" & f.OID\n"
      u"    Next\n"
      u"  End If\n"
      u"  On Error Resume Next\n"
      u"  If Context.Type = 60 Then\n"
      u"    Dim s\n"
      u"    For Each s In Context.DroppedStrings\n"
      u"      Debug.Print \"path \" & s\n"
      u"    Next\n"
      u"    Debug.Print \"strings \" & (UBound(Context.DroppedStrings) + 1)\n"
      u"  End If\n"
      u"  Err.Clear\n"
      u"  Set n = Context.DroppedFolders\n"
      u"  If Err.Number <> 0 Then\n"
      u"    Debug.Print \"folders refused \" & Err.Number\n"
      u"  Else\n"
      u"    Debug.Print \"folders \" & n.Count\n"
      u"  End If\n"
      u"End Sub\n";
  // The file lines come from the C++ resolution, so a row states just what follows them. The
  // E_INVALIDARG of DroppedFolders reaches Basic as error 5. The folder row ends in "folders 2",
  // the number of ids in its record and not of the folders below them.
  const struct {
    const char* name;
    SExecutionContext record;
    std::string tail;  // after the files
  } rows[] = {
      {"picked files", Record(exctFile, 0, {batch[2], batch[0], batch[2]}),
       ContextTestsLines("dropped", {batch[2], batch[0], batch[2]}) + "folders refused 5\r\n"},
      {"folders", Record(exctFolder, 1, {deep, versioned}), "folders 2\r\n"},
      {"categories", Record(exctCategory, 2, {trips, allFiles}), "folders refused 5\r\n"},
      {"files from outside", Record(exctHDROP, 0, {}, {u"C:\\Outside\\a.tif", u"C:\\Outside\\b.tif"}),
       "path C:\\Outside\\a.tif\r\npath C:\\Outside\\b.tif\r\nstrings 2\r\nfolders refused 5\r\n"},
      // No strings: an array not dimensioned, which the loop walks no time
      // and whose UBound is an error (the count line is skipped).
      {"files from outside, none", Record(exctHDROP, 0, {}), "folders refused 5\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new host and engine for each row keep the output and the module of one row out of the
    // next. The host is declared first, so it is destroyed after the engine that was given its
    // address.
    ContextTestsHost host;
    plat::script::Engine engine(&host);
    engine.SetApplicationClass(static_cast<IApplication*>(application));
    // The type library is found through the object's type information and set before the module is
    // loaded, because Run names the type ExecutionContext in its parameter list.
    ITypeInfo* info = nullptr;
    ASSERT_EQ(application->GetTypeInfo(0, 1033, &info), S_OK);
    ITypeLib* library = nullptr;
    UINT index = 0;
    ASSERT_EQ(info->GetContainingTypeLib(&library, &index), S_OK);
    engine.SetTypeLibrary(library);
    // Gives back the references that GetContainingTypeLib and GetTypeInfo handed out.
    library->Release();
    info->Release();
    IDispatch* module = nullptr;
    ASSERT_EQ(engine.LoadModuleText(plugIn, u"C:\\Scripts\\plugin.bas", &module), S_OK) << host.errors;
    _com_ptr_t<IDispatch> held;
    // Takes over the module's reference, so it is released at the end of the row. As held is
    // declared after the engine, this happens before the engine goes.
    held.Attach(module);
    _com_ptr_t<IExecutionContext> context = Context(row.record);
    // The cast stores the context as an IDispatch, the form in which a script gets an object.
    std::vector<_variant_t> argument = {_variant_t(static_cast<IDispatch*>(context.GetInterfacePtr()))};
    EXPECT_EQ(apptest::Call(module, u"Run", argument, nullptr, DISPATCH_METHOD), S_OK) << host.errors;
    const std::string recursive = row.record.recursive != 2 ? "yes" : "no";
    // The file lines are made by resolving the same record with flag 0. For the picked files that
    // means "recursive yes" from code 0, three file lines with batch[2] first and last, then the
    // same three ids as dropped.
    EXPECT_EQ(host.printed, "type " + std::to_string(row.record.type) + " recursive " + recursive + "\r\n" +
                                ContextTestsLines("file", Resolved(row.record, 0)) + row.tail);
    // The refusals happen under On Error Resume Next, so the script deals with them itself and
    // none may reach the host.
    EXPECT_EQ(host.errors, "");
  }

  ContextTestsHost host;
  plat::script::Engine engine(&host);
  // No type library is set for this engine: Main declares its variables without types and reaches
  // the context through Application.
  engine.SetApplicationClass(static_cast<IApplication*>(application));
  // n starts Empty, counts as 0 in the first addition and so numbers the files from 1. Lines are
  // printed for the first three and the last two: with 11 files that is 1, 2, 3, 10 and 11. Item
  // counts from 1 too, so Item(1) is the first file.
  const CString main =
      u"Sub Main\n"
      u"  Dim c, f, n\n"
      u"  Set c = Application.ExecutionContext\n"
      u"  For Each f In c.Files\n"
      u"    n = n + 1\n"
      u"    If n <= 3 Or n > c.Files.Count - 2 Then Debug.Print \"file \" & f.OID\n"
      u"  Next\n"
      u"  Debug.Print \"dropped \" & c.DroppedFiles.Count & \" first \" & c.DroppedFiles.Item(1).OID\n"
      u"End Sub\n";
  ASSERT_EQ(engine.RunText(main, u"C:\\Scripts\\main.bas"), S_OK) << host.errors;
  // The list holds the five ids the loop prints. With fewer than five files the two ranges would
  // overlap and the script would print fewer lines; a catalogue of kBatch + 6 stays clear of that.
  EXPECT_EQ(host.printed, ContextTestsLines("file", {all[0], all[1], all[2], all[all.size() - 2], all.back()}) +
                              "dropped " + std::to_string(all.size()) + " first " + std::to_string(all[0]) + "\r\n");
}

TEST_F(ExecutionContextObject, PointersAreChecked) {
  // A context of picked files answers DroppedFiles and refuses the other Dropped members even with
  // a good pointer. For those the pointer has to be looked at before the type, or a null one would
  // get the refusal meant for the type.
  _com_ptr_t<IExecutionContext> context = Context(Record(exctFile, 0, {shot}));
  // The functions cast the untyped pointer to the member's own out type, which lets getters of
  // different signatures go through one shared check.
  const std::vector<filescripttest::PointerCase> cases = {
      {"__GetThis", [&](void* p) { return context->__GetThis(static_cast<ULONGLONG*>(p)); }},
      {"Type", [&](void* p) { return context->get_Type(static_cast<ExecutionContextDropType*>(p)); }},
      {"DroppedFiles", [&](void* p) { return context->get_DroppedFiles(static_cast<IFiles**>(p)); }},
      {"Recursive", [&](void* p) { return context->get_Recursive(static_cast<VARIANT_BOOL*>(p)); }},
      {"DroppedFolders", [&](void* p) { return context->get_DroppedFolders(static_cast<IRKFolders**>(p)); }},
      {"DroppedCategories", [&](void* p) { return context->get_DroppedCategories(static_cast<ICategories**>(p)); }},
      {"DroppedCollections",
       [&](void* p) { return context->get_DroppedCollections(static_cast<ICollections**>(p)); }},
      {"DroppedStrings", [&](void* p) { return context->get_DroppedStrings(static_cast<VARIANT*>(p)); }},
      {"Files", [&](void* p) { return context->Files(static_cast<IFiles**>(p)); }},
  };
  filescripttest::ExpectPointersRefused(cases, IID_IExecutionContext);
}

}  // namespace
