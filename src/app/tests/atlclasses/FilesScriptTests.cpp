// The Files collection: one table of changes (moves, removals of a file the
// list holds twice, additions and removals of itself, copies, the four
// combinations and an unknown one), each checked for the list's order and
// for Contains of every file involved; one table of look-ups (every key
// form of Item, keys with points in folder names, a dropped file before a
// match, positions out of range, booleans, Get with a high half); the
// enumeration of a scanned folder through Invoke; a script's own collection
// through the class object; the pointer checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "com/Connect.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"

namespace {


// The helpers read a collection only through its public interface, so order and membership are
// checked as a script would see them. They are static because the change functions and loops need
// no fixture state from them.
class FilesCollection : public filescripttest::Catalogue {
 protected:
  // The collection's list, read through its items in order.
  static std::vector<UINT> Listed(IFiles* files) {
    std::vector<UINT> ids;
    LONG count = 0;
    EXPECT_EQ(files->get_Count(&count), S_OK);
    // Positions count from 1 up to and including Count; position 0 is an error, as the look-up
    // table below shows.
    for (LONG i = 1; i <= count; ++i) {
      VARIANT item;
      EXPECT_EQ(files->Item(VARIANT(i), &item), S_OK);
      ids.push_back(FileIdOf(item));
    }
    return ids;
  }
  static UINT FileIdOf(const VARIANT& item) {
    // A result that is Nothing gives 0, the same value the look-up table uses for "not found". One
    // comparison therefore covers hits and misses.
    if (item.vt != VT_DISPATCH || item.pdispVal == nullptr) return 0;
    _com_ptr_t<IFile> file;
    void* asked = nullptr;
    if (FAILED(item.pdispVal->QueryInterface(IID_IFile, &asked))) return 0;
    // QueryInterface already added a reference, so it is attached and not assigned; assigning
    // would add a second one that nobody releases.
    file.Attach(static_cast<IFile*>(asked));
    ULONGLONG oid = 0;
    file->get_OID(&oid);
    // Keeps the low 32 bits of the OID, which is where the file id is.
    return static_cast<UINT>(oid);
  }
  static bool Holds(IFiles* files, UINT id) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    EXPECT_EQ(files->Contains(File(id), &answer), S_OK);
    return answer == VARIANT_TRUE;
  }
};

TEST_F(FilesCollection, ChangesKeepTheListOrderAndContainsAgreesWithIt) {
  // A starting list, one change, the HRESULT of that change and the complete list expected
  // afterwards. Refused changes give their unchanged start as the list.
  struct Case {
    const char* what;
    std::vector<UINT> start;
    std::function<HRESULT(IFiles*)> change;
    HRESULT result;
    std::vector<UINT> list;
  };
  // AddFile and RemoveFile work on the list in place: taking 5 out of {5, 3, 5} drops its first
  // occurrence and leaves {3, 5}. The four combinations rebuild it as ascending ids without
  // repetitions, so even NOT with the absent file 7 turns {5, 3, 5} into {3, 5}.
  const Case cases[] = {
      {"a file held twice, removed once, stays a member", {5, 3, 5},
       [](IFiles* f) { return f->RemoveFile(File(5)); }, S_OK, {3, 5}},
      {"held twice, removed twice, is gone", {5, 3, 5},
       [](IFiles* f) {
         // Only the second removal's result is compared with the table; the first is judged by the
         // final list.
         f->RemoveFile(File(5));
         return f->RemoveFile(File(5));
       },
       S_OK, {3}},
      {"an added member moves to the end", {1, 2, 3}, [](IFiles* f) { return f->AddFile(File(1)); }, S_OK, {2, 3, 1}},
      {"a new file is appended far beyond the bits", {1}, [](IFiles* f) { return f->AddFile(File(70000)); }, S_OK,
       {1, 70000}},
      {"removing an absent file changes nothing", {1, 2}, [](IFiles* f) { return f->RemoveFile(File(3)); }, S_OK,
       {1, 2}},
      {"adding itself keeps a list without repetitions", {1, 2, 3}, [](IFiles* f) { return f->AddFiles(f); }, S_OK,
       {1, 2, 3}},
      {"removing itself empties it", {1, 2, 3}, [](IFiles* f) { return f->RemoveFiles(f); }, S_OK, {}},
      {"removing others in their order", {1, 2, 3, 4}, [](IFiles* f) { return f->RemoveFiles(Files({4, 9, 2})); },
       S_OK, {1, 3}},
      {"a copy keeps order and repetitions", {1}, [](IFiles* f) { return f->Copy(Files({5, 3, 5})); }, S_OK,
       {5, 3, 5}},
      {"cleared", {4, 8}, [](IFiles* f) { return f->Clear(); }, S_OK, {}},
      {"OR of {9, 2} and {4} ascends", {9, 2}, [](IFiles* f) { return f->CombineFiles(Files({4}), rkboOR); }, S_OK,
       {2, 4, 9}},
      {"AND keeps the common files", {9, 2, 4}, [](IFiles* f) { return f->CombineFiles(Files({4, 9, 11}), rkboAND); },
       S_OK, {4, 9}},
      {"XOR keeps the files of one side", {1, 2}, [](IFiles* f) { return f->CombineFiles(Files({2, 300}), rkboXOR); },
       S_OK, {1, 300}},
      {"NOT of an absent file only orders and drops repetitions", {5, 3, 5},
       [](IFiles* f) { return f->CombineFile(File(7), rkboNOT); }, S_OK, {3, 5}},
      {"NOT of a member takes it out", {5, 3, 5}, [](IFiles* f) { return f->CombineFile(File(5), rkboNOT); }, S_OK,
       {3}},
      {"OR with itself", {3, 1, 3}, [](IFiles* f) { return f->CombineFiles(f, rkboOR); }, S_OK, {1, 3}},
      {"operation 4 is refused and changes nothing", {9, 2},
       [](IFiles* f) { return f->CombineFiles(Files({4}), static_cast<RKBoolOp>(4)); }, E_INVALIDARG, {9, 2}},
      {"operation -1 is refused for one file too", {9, 2},
       [](IFiles* f) { return f->CombineFile(File(4), static_cast<RKBoolOp>(-1)); }, E_INVALIDARG, {9, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a collection of its own, so rows can be added or reordered freely.
    _com_ptr_t<IFiles> files = Files(c.start);
    EXPECT_EQ(c.change(files), c.result);
    EXPECT_EQ(Listed(files), c.list);
    // Membership is probed for every id that was there before or should be there after, plus 4, 7
    // and 70000. For {5, 3, 5} with 5 removed twice that is 3, 4, 5, 7 and 70000, of which only 3
    // may be a member.
    std::set<UINT> involved(c.start.begin(), c.start.end());
    involved.insert(c.list.begin(), c.list.end());
    for (UINT probe : {4u, 7u, 70000u}) involved.insert(probe);
    for (UINT id : involved) {
      // The expected membership comes from the expected list itself, so a Contains that falls out
      // of step with the list fails here even when the order is right.
      const bool listed = std::find(c.list.begin(), c.list.end(), id) != c.list.end();
      EXPECT_EQ(Holds(files, id), listed) << "file " << id;
    }
  }
}

TEST_F(FilesCollection, ItemFindsByPositionAndByEveryFormOfKey) {
  Build(false);
  // The ids are looked up before the removal below, because the dropped file's id is still needed
  // for the list.
  const UINT holiday = Id(u"named\\holiday.2026.jpg"), shot = Id(u"v1.0\\shot.jpg"), seven = Id(u"batch\\IMG_007.jpg"),
             dropped = Id(u"batch\\IMG_008.jpg");
  ASSERT_EQ(Engine().RemoveFile(dropped, false, false), 10001u);
  // A file the catalogue dropped stands before every match.
  const std::vector<UINT> list = {dropped, holiday, shot, seven};
  const std::u16string root = Win(u"").GetString();
  // A found value of 0 stands for an item that is Nothing. It goes with S_OK for a key that
  // matches no file and with E_INVALIDARG for an unusable index.
  struct Case {
    const char* what;
    VARIANT index;
    HRESULT result;
    UINT found;  // 0: Nothing
  };
  auto text = [](const std::u16string& key) { return VARIANT(CString(key.c_str())); };
  // Numbers are positions and texts are keys. True becomes -1 and False 0, both outside 1 to 4. A
  // key's last point decides how it is compared: "holiday.2026" counts as a name with extension,
  // so it does not match holiday.2026.jpg, while "img_007" has no point and matches without one.
  // In a full path a point in a folder name has the same effect, so "\v1.0\shot" finds nothing
  // until ".jpg" is added.
  const Case cases[] = {
      {"position 1", VARIANT(LONG(1)), S_OK, dropped},
      {"position 4 as a double", VARIANT(4.0), S_OK, seven},
      {"position 2 as a text is a key", text(u"2"), S_OK, 0},
      {"position 0", VARIANT(LONG(0)), E_INVALIDARG, 0},
      {"Count + 1", VARIANT(LONG(5)), E_INVALIDARG, 0},
      {"a negative position", VARIANT(LONG(-1)), E_INVALIDARG, 0},
      {"True converts like -1", VARIANT(true), E_INVALIDARG, 0},
      {"False converts like 0", VARIANT(false), E_INVALIDARG, 0},
      {"Nothing converts to no number", VARIANT(static_cast<IDispatch*>(nullptr)), E_INVALIDARG, 0},
      {"a name without extension in any case", text(u"img_007"), S_OK, seven},
      {"a name with extension in any case", text(u"HOLIDAY.2026.JPG"), S_OK, holiday},
      {"a name with two points is a name with extension", text(u"holiday.2026"), S_OK, 0},
      {"blanks around a key", text(u"  Img_007\t"), S_OK, seven},
      {"a full path with extension", text(root + u"\\BATCH\\img_007.JPG"), S_OK, seven},
      {"a full path without extension", text(root + u"\\named\\Holiday.2026"), S_OK, 0},
      {"a full path without extension, no point in it", text(root + u"\\batch\\IMG_007"), S_OK, seven},
      {"a point in a folder name compares whole paths", text(root + u"\\v1.0\\shot"), S_OK, 0},
      {"the whole path under the folder with a point", text(root + u"\\V1.0\\SHOT.jpg"), S_OK, shot},
      {"slashes are not backslashes", text(u"C:/nowhere/img_007.jpg"), S_OK, 0},
      {"the dropped file's own name", text(u"IMG_008"), S_OK, 0},
      {"an empty key", text(u"   "), E_INVALIDARG, 0},
  };
  // All rows share this one collection, which also tests that no look-up, successful or refused,
  // disturbs the next.
  _com_ptr_t<IFiles> files = Files(list);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as the number 99, so finding VT_DISPATCH afterwards shows that the item was
    // overwritten, in the refused cases too.
    VARIANT item(LONG(99));
    EXPECT_EQ(files->Item(c.index, &item), c.result);
    EXPECT_EQ(item.vt, VT_DISPATCH);
    EXPECT_EQ(FileIdOf(item), c.found);
    EXPECT_EQ(Listed(files), list);
    // A look-up changes no membership, the dropped file's included.
    for (UINT id : list) EXPECT_TRUE(Holds(files, id)) << "file " << id;
    // A file that was never put in the list must stay outside it; without this, a Contains that
    // always answered yes would pass.
    EXPECT_FALSE(Holds(files, Id(u"batch\\IMG_009.jpg")));
  }
  // A key by reference is a key.
  BSTR key = SysAllocString(u"IMG_007");
  VARIANT item;
  // The variant holds the address of key and not a copy of the text, so the string is freed only
  // after the call.
  ASSERT_EQ(files->Item(VARIANT::ByRef(VT_BSTR, &key), &item), S_OK);
  EXPECT_EQ(FileIdOf(item), seven);
  SysFreeString(key);
  // Get by id: the high half is ignored; an id outside gives Nothing.
  for (const auto& [oid, expected] : std::vector<std::pair<ULONGLONG, UINT>>{
           {(0xABCDull << 32) | shot, shot}, {seven, seven}, {999999, 0}}) {
    // A deliberately invalid non-null pointer: Get has to overwrite it with an object or with
    // null, or the use below would crash.
    IFile* got = reinterpret_cast<IFile*>(0x1);
    ASSERT_EQ(files->Get(oid, &got), S_OK);
    ULONGLONG gotOid = 0;
    if (got) got->get_OID(&gotOid);
    // For 999999 no object comes back, so gotOid keeps its 0 and matches the expected value. For
    // the first row only the low half, the id of shot, is compared.
    EXPECT_EQ(static_cast<UINT>(gotOid), expected) << oid;
    if (got) got->Release();
  }
  // A new collection: no items.
  _com_ptr_t<IFiles> empty = Files({});
  // Starts at 7 so that a count left unwritten cannot pass for the expected 0.
  LONG count = 7;
  ASSERT_EQ(empty->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(empty->Item(VARIANT(LONG(1)), &item), E_INVALIDARG);
}

// The scanned batch through late binding: the enumerator the name
// "__NewEnum" gives, items' Size and Name as a script reads them.
TEST_F(FilesCollection, TheEnumeratorHandsOutEveryFileInListOrderThroughInvoke) {
  Build(false);
  std::vector<UINT> ids;
  // The ids are collected from the highest image number down to 1. An enumerator that went by name
  // or in scan order instead of list order would then give a different sequence.
  for (int i = kBatch; i >= 1; --i) {
    char name[32];
    std::snprintf(name, sizeof name, "batch\\IMG_%03d.jpg", i);
    ids.push_back(Id(plat::FromUtf8(name)));
  }
  _com_ptr_t<IFiles> files = Files(ids);
  DISPPARAMS none;
  VARIANT result;
  // DISPID_NEWENUM is the id Automation reserves for a collection's enumerator. It is asked for as
  // method and property at once, and the result comes as a plain IUnknown that still has to be
  // queried for IEnumVARIANT.
  ASSERT_EQ(files->Invoke(DISPID_NEWENUM, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result,
                          nullptr, nullptr),
            S_OK);
  ASSERT_EQ(result.vt, VT_UNKNOWN);
  void* asked = nullptr;
  ASSERT_EQ(result.punkVal->QueryInterface(IID_IEnumVARIANT, &asked), S_OK);
  _com_ptr_t<IEnumVARIANT> enumerator;
  enumerator.Attach(static_cast<IEnumVARIANT*>(asked));
  // Later changes of the collection do not reach the enumerator.
  ASSERT_EQ(files->Clear(), S_OK);
  std::vector<UINT> seen;
  std::u16string names;
  VARIANT item;
  ULONG fetched = 0;
  // Fetches one item at a time; at the end Next no longer returns S_OK, which stops the loop. The
  // comparison with ids afterwards catches an enumeration that ends too early.
  while (enumerator->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    seen.push_back(FileIdOf(item));
    IDispatch* file = item.pdispVal;
    VARIANT size, name;
    // Members are called by dispatch id: 8 gives the size as an unsigned 64-bit value and 5 the
    // name.
    ASSERT_EQ(file->Invoke(8, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &size, nullptr, nullptr), S_OK);
    EXPECT_EQ(size.vt, VT_UI8);
    EXPECT_EQ(size.ullVal, scantest::JpegBytes().size());
    ASSERT_EQ(file->Invoke(5, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &name, nullptr, nullptr), S_OK);
    // Only the first name is kept. The list begins with the highest number, so it must be IMG_300,
    // and it comes without the extension.
    if (seen.size() == 1) names = name.Text().GetString();
  }
  EXPECT_EQ(seen, ids);
  EXPECT_EQ(names, u"IMG_300");
}

TEST_F(FilesCollection, AScriptMakesItsOwnCollectionThroughTheClassObject) {
  // The class object is used as COM would use it: made, asked for one instance without an outer
  // object, then released. The collection has to go on working after its factory is gone.
  IClassFactory* factory = CFilesScript::MakeClassFactory();
  void* made = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IFiles, &made), S_OK);
  factory->Release();
  _com_ptr_t<IFiles> files;
  files.Attach(static_cast<IFiles*>(made));
  LONG count = 3;
  ASSERT_EQ(files->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(files->AddFile(File(12)), S_OK);
  EXPECT_TRUE(Holds(files, 12));
  // An argument that is ours but of another kind is no file.
  _com_ptr_t<IFiles> other = Files({1});
  // The cast passes a Files object where a File is expected. The call must recognise the wrong
  // kind and leave the list with 12 alone.
  EXPECT_EQ(files->AddFile(reinterpret_cast<IFile*>(other.GetInterfacePtr())), E_POINTER);
  EXPECT_EQ(Listed(files), std::vector<UINT>{12});
}

TEST_F(FilesCollection, EveryMemberChecksItsPointersWithTheClasssErrorInformation) {
  _com_ptr_t<IFiles> files = Files({1, 2});
  // Each entry wraps one member so that the shared check can put a pointer of its choice in the
  // tested position while the other arguments stay valid. The flag is true where the pointer
  // receives a result and false where it is an object passed in.
  const std::vector<filescripttest::PointerCase> cases = {
      {"__GetThis", [&](void* p) { return files->__GetThis(static_cast<ULONGLONG*>(p)); }, true},
      {"Count", [&](void* p) { return files->get_Count(static_cast<LONG*>(p)); }, true},
      {"Item", [&](void* p) { return files->Item(VARIANT(LONG(1)), static_cast<VARIANT*>(p)); }, true},
      {"__NewEnum", [&](void* p) { return files->get___NewEnum(static_cast<IUnknown**>(p)); }, true},
      {"Get", [&](void* p) { return files->Get(1, static_cast<IFile**>(p)); }, true},
      {"Contains result", [&](void* p) { return files->Contains(File(1), static_cast<VARIANT_BOOL*>(p)); }, true},
      {"Contains file", [&](void* p) {
         // Contains has two pointers and so two entries; here the result pointer is valid, so only
         // the file argument can cause the refusal.
         VARIANT_BOOL answer = 0;
         return files->Contains(static_cast<IFile*>(p), &answer);
       }, false},
      {"AddFile", [&](void* p) { return files->AddFile(static_cast<IFile*>(p)); }, false},
      {"RemoveFile", [&](void* p) { return files->RemoveFile(static_cast<IFile*>(p)); }, false},
      {"AddFiles", [&](void* p) { return files->AddFiles(static_cast<IFiles*>(p)); }, false},
      {"RemoveFiles", [&](void* p) { return files->RemoveFiles(static_cast<IFiles*>(p)); }, false},
      {"Copy", [&](void* p) { return files->Copy(static_cast<IFiles*>(p)); }, false},
      {"CombineFile", [&](void* p) { return files->CombineFile(static_cast<IFile*>(p), rkboOR); }, false},
      {"CombineFiles", [&](void* p) { return files->CombineFiles(static_cast<IFiles*>(p), rkboOR); }, false},
  };
  filescripttest::ExpectPointersRefused(cases, IID_IFiles);
  // The list must still hold both files: a member that did part of its work before checking its
  // pointer would show here.
  EXPECT_EQ(Listed(files), (std::vector<UINT>{1, 2}));
}

}  // namespace
