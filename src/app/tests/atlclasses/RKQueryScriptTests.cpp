// The query object over a catalogue of pictures the test writes: three
// byte copies, a second pair of copies, a picture with a copy of it resized
// through the image layer, and two unrelated pictures, their checksums and
// visual data computed by the update queue's workers. Covered: duplicates
// grouped by ascending original with similarity 100 and a scope limiting
// the members; values that are no scope; the resized copy found as the most
// similar picture, Type 7 as 2 and ShapeWeight without effect; files that
// are none or not ours; the result as a snapshot and its look-ups; the
// named filters loaded once, by exact name, and run as a chain; the result
// objects made by their class objects; a late-bound call with the optional
// arguments omitted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dll/engine/tests/query/VisualQueryTestSupport.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryFile.h"
#include "engine/query/RKQueryManager.h"
#include "src/app/atlclasses/RKQueryResult.h"
#include "src/app/atlclasses/RKQueryScript.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "win32/TextConv.h"

namespace {

// One entry of a result as scripts read it: the file and its similarity.
struct QueryTestEntry {
  UINT file = 0;
  double similarity = 0.0;
  // Similarities are compared as exact doubles, with no tolerance. Expected groups can therefore
  // say 100.0 outright, and two searches count as equal only when they give the very same values
  // in the same order.
  bool operator==(const QueryTestEntry& other) const { return file == other.file && similarity == other.similarity; }
};
// One group: the original (0 for none) and its entries.
struct QueryTestGroup {
  // The 0 comes from QueryTestFileId, which turns a null File pointer into 0, so a group without
  // original can be compared like one with an id.
  UINT original = 0;
  std::vector<QueryTestEntry> entries;
  bool operator==(const QueryTestGroup& other) const {
    return original == other.original && entries == other.entries;
  }
};
// GoogleTest finds this operator through the namespace of the type and uses it to print a failed
// comparison. A group of original 4 with the files 5 and 6 at full similarity reads {4: 5@100
// 6@100}.
std::ostream& operator<<(std::ostream& out, const QueryTestGroup& group) {
  out << "{" << group.original << ":";
  for (const QueryTestEntry& e : group.entries) out << " " << e.file << "@" << e.similarity;
  return out << "}";
}

// Reads the id from the CFileScript behind the interface. A null file is a valid answer here and
// gives 0; a pointer that yields no object also gives 0, but has already failed the expectation.
UINT QueryTestFileId(IFile* file) {
  if (file == nullptr) return 0;
  CFileScript* object = nullptr;
  EXPECT_EQ(RKGetScriptObject(file, IID_IFile, &object), S_OK);
  return object ? object->FileId() : 0;
}

// Every group through Item by position, every entry through the group's Item.
std::vector<QueryTestGroup> QueryTestGroups(IRKQueryResult* result) {
  std::vector<QueryTestGroup> groups;
  // Starts at -1 so that a get_Count which fails without writing leaves the loop below with no
  // pass.
  LONG count = -1;
  EXPECT_EQ(result->get_Count(&count), S_OK);
  for (LONG g = 1; g <= count; ++g) {
    // Fresh variants on each pass: Item may rewrite the index it is given, so the loop counter
    // itself is never handed out.
    VARIANT index(g), item;
    EXPECT_EQ(result->Item(&index, &item), S_OK);
    // A refused position leaves an empty object reference. The expectation above has recorded it,
    // and skipping the entry keeps the code below from calling through null.
    if (item.vt != VT_DISPATCH || item.pdispVal == nullptr) continue;
    _com_ptr_t<IRKQueryResultGroup> group;
    EXPECT_EQ(item.pdispVal->QueryInterface(IID_IRKQueryResultGroup, reinterpret_cast<void**>(&group)), S_OK);
    QueryTestGroup read;
    _com_ptr_t<IFile> original;
    EXPECT_EQ(group->get_Original(&original), S_OK);
    read.original = QueryTestFileId(original);
    LONG entries = -1;
    EXPECT_EQ(group->get_Count(&entries), S_OK);
    for (LONG e = 1; e <= entries; ++e) {
      VARIANT at(e), element;
      EXPECT_EQ(group->Item(&at, &element), S_OK);
      _com_ptr_t<IRKQueryResultItem> entry;
      EXPECT_EQ(element.pdispVal->QueryInterface(IID_IRKQueryResultItem, reinterpret_cast<void**>(&entry)), S_OK);
      QueryTestEntry value;
      _com_ptr_t<IFile> file;
      EXPECT_EQ(entry->get_File(&file), S_OK);
      value.file = QueryTestFileId(file);
      EXPECT_EQ(entry->get_Similarity(&value.similarity), S_OK);
      read.entries.push_back(value);
    }
    groups.push_back(read);
  }
  return groups;
}

// Takes the result anew on each call, so it shows what the query holds at that moment. To look at
// an earlier search again, keep its IRKQueryResult and use the overload above.
std::vector<QueryTestGroup> QueryTestGroups(IRKQuery* query) {
  _com_ptr_t<IRKQueryResult> result;
  EXPECT_EQ(query->get_Result(&result), S_OK);
  return result ? QueryTestGroups(result) : std::vector<QueryTestGroup>();
}

class QueryObject : public filescripttest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    // A fatal assertion in the base's SetUp only leaves that function, so control comes back here
    // and has to be stopped by hand. The same holds for the next step.
    if (HasFatalFailure()) return;
    RestartQueueWithTheRealTool();
    if (HasFatalFailure()) return;
    WritePattern("dup/a.jpg", 64, 48);
    // Copied as files instead of being encoded again, so the bytes, and with them the checksums,
    // are certain to be equal.
    for (const char* copy : {"dup/b.jpg", "dup/c.jpg"}) std::filesystem::copy_file(Posix("dup/a.jpg"), Posix(copy));
    // A chequerboard of squares ten pixels wide, 8 by 6 of them. The pixel (0, 0) has the sum 0
    // and is blue, (10, 0) has the sum 1 and is yellow, (10, 10) has the sum 2 and is blue again.
    WriteDrawn("pair/x.jpg", 80, 60, [](int x, int y) { return ((x / 10 + y / 10) % 2) ? RGB(250, 250, 20) : RGB(20, 20, 200); });
    std::filesystem::copy_file(Posix("pair/x.jpg"), Posix("pair/y.jpg"));
    // A picture and a copy of half its size made by the image layer.
    VXPIP big;
    // A gradient with no two columns far apart in colour: red runs from 0 at the left to 319 * 255
    // / 320 = 254 at the right, green from 0 to 253 downwards, blue stays at 128.
    visualtest::Draw(big, 320, 240, [](int x, int y) { return RGB(x * 255 / 320, y * 255 / 240, 128); });
    Save("big.jpg", big);
    VXPIP small;
    // Resized from the picture in memory, not from the saved file. The two are encoded separately
    // at different sizes, so they look alike but are no binary duplicates.
    ASSERT_TRUE(big.ResizeToNewImage(small, 160, 120, VXPIP::eResampleBilinear, false));
    Save("small.jpg", small);
    WriteDrawn("other1.jpg", 120, 90, [](int x, int) { return x < 60 ? RGB(230, 10, 10) : RGB(10, 10, 230); });
    WriteDrawn("other2.jpg", 90, 120, [](int, int y) { return y < 40 ? RGB(10, 200, 10) : RGB(250, 250, 250); });
    // The pictures must all be on disk by now, since the scan is what brings them into the
    // catalogue. The queues start only after it, and the log is printed if the scan ends
    // otherwise.
    ASSERT_EQ(Scan({u""}), 10001u) << LogText();
    Engine().StartBackgroundQueues();
    // The workers' checksums and visual data, each in its own row.
    ASSERT_TRUE(testsupport::Eventually([&] {
      return QueueRows().empty() && CountRows(u"SELECT COUNT(DISTINCT oid) FROM vxv_core") == 9;
    })) << LogText();
    // The catalogue names files with a backslash, while the calls that wrote them used a slash.
    // Tests must look ids up in the form given here.
    for (const std::u16string name : {u"dup\\a.jpg", u"dup\\b.jpg", u"dup\\c.jpg", u"pair\\x.jpg", u"pair\\y.jpg",
                                       u"big.jpg", u"small.jpg", u"other1.jpg", u"other2.jpg"})
      ids[name] = Id(name);
    // The wait looks at the queue and at vxv_core, not at the checksums themselves. A file left at
    // 0 would make the duplicate tests fail in a way that is hard to read, so it is caught here
    // with its name.
    for (const auto& [name, id] : ids) ASSERT_NE(Record(id).Properties().CRC, 0u) << plat::ToUtf8(name);
    // Attach takes over the reference the new object comes with and adds none, so the smart
    // pointer's release is the one that balances it.
    query.Attach(RKNewScriptObject<CRKQueryScript>());
  }
  void TearDown() override {
    // The fixture's reference to the query goes before the base takes the catalogue down.
    query = nullptr;
    Catalogue::TearDown();
  }
  void WriteDrawn(const std::string& relative, int width, int height, const std::function<COLORREF(int, int)>& color) {
    VXPIP picture;
    visualtest::Draw(picture, width, height, color);
    Save(relative, picture);
  }
  // Encodes the picture as JPG in memory and writes the bytes below the test's folder. A failed
  // assertion leaves only this function, so SetUp runs on, but GoogleTest does not start the test
  // body after a fatal failure in SetUp.
  void Save(const std::string& relative, VXPIP& picture) {
    VXBlob blob;
    ASSERT_TRUE(picture.SaveToMemory(blob, VXPIP::eFormatJPG, 24, 90, 0.1, true));
    // The length is passed along because JPG data contains zero bytes, at which a string built
    // from the pointer alone would end.
    Write(relative, std::string(reinterpret_cast<const char*>(blob.Buffer()), blob.Size()));
  }
  // The ids come in the order of the names, big.jpg first and small.jpg last, which need not be
  // the order of the ids. A search given this list cannot rely on it being sorted.
  std::vector<UINT> All() const {
    std::vector<UINT> all;
    for (const auto& [name, id] : ids) all.push_back(id);
    return all;
  }
  // Uses at(), so a misspelt name throws instead of quietly adding an entry with the id 0.
  UINT operator[](const std::u16string& name) const { return ids.at(name); }
  // The ids sorted, the first as the original.
  static std::pair<UINT, std::vector<UINT>> ByOriginal(std::vector<UINT> files) {
    std::sort(files.begin(), files.end());
    return {files.front(), std::vector<UINT>(files.begin() + 1, files.end())};
  }
  // Builds an expected group. The entries keep the order of the list, and comparing groups is
  // sensitive to it, so pass the files in the order the search should give.
  static QueryTestGroup Duplicates(UINT original, const std::vector<UINT>& files) {
    QueryTestGroup group{original, {}};
    for (UINT file : files) group.entries.push_back({file, 100.0});
    return group;
  }
  // The implementation behind the fixture's query, for what the interface does not offer, such as
  // the search kind and the loaded filters. The reference is good only while query holds the
  // object.
  CRKQueryScript& Object() {
    CRKQueryScript* object = nullptr;
    EXPECT_EQ(RKGetScriptObject(query.GetInterfacePtr(), IID_IRKQuery, &object), S_OK);
    return *object;
  }
  // The default scope is an empty variant, which means the whole database. The HRESULT is checked
  // here, and the returned value is the search's own answer.
  VARIANT_BOOL FindDuplicates(const std::vector<UINT>& originals, VARIANT scope = VARIANT()) {
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_EQ(query->FindBinaryDuplicates(Files(originals), scope, &found), S_OK);
    return found;
  }
  // Searches for one original and returns the entries of its group. The type and weight are plain
  // numbers so that tests can pass values outside the enumerations. The search must report a find
  // and give exactly one group; its result replaces the one the query held.
  std::vector<QueryTestEntry> Similar(UINT original, LONG type, LONG weight, ULONG most) {
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_EQ(query->FindVisuallySimilarFiles(Files({original}), VARIANT(), static_cast<VisualQueryType>(type),
                                              static_cast<VisualQueryShapeWeight>(weight), most, &found),
              S_OK);
    EXPECT_EQ(found, VARIANT_TRUE);
    const std::vector<QueryTestGroup> groups = QueryTestGroups(query);
    EXPECT_EQ(groups.size(), 1u);
    if (groups.empty()) return {};
    EXPECT_EQ(groups[0].original, original);
    return groups[0].entries;
  }

  std::map<std::u16string, UINT> ids;
  _com_ptr_t<IRKQuery> query;
};

TEST_F(QueryObject, BinaryDuplicatesAreGroupedByAscendingOriginalWithSimilarity100) {
  ASSERT_EQ(FindDuplicates(All()), VARIANT_TRUE);
  // The first of each set of copies is its original; a file without copies has no group.
  const auto [first, copies] = ByOriginal({(*this)[u"dup\\a.jpg"], (*this)[u"dup\\b.jpg"], (*this)[u"dup\\c.jpg"]});
  const auto [second, copy] = ByOriginal({(*this)[u"pair\\x.jpg"], (*this)[u"pair\\y.jpg"]});
  std::vector<QueryTestGroup> expected = {Duplicates(first, copies), Duplicates(second, copy)};
  // Either set of copies may have been scanned first, so the expected groups are put in order by
  // their ids. If a, b, c are 3, 4, 5 and x, y are 8, 9, the result must be {3: 4 5} and then {8:
  // 9}. The other four pictures must not appear.
  std::sort(expected.begin(), expected.end(), [](const auto& l, const auto& r) { return l.original < r.original; });
  EXPECT_EQ(QueryTestGroups(query), expected);
  EXPECT_EQ(Object().SearchKind(), CRKQueryScript::eKindBinaryDuplicates);
}

TEST_F(QueryObject, AScopeLimitsTheMembersAndValuesThatAreNoFilesAreNoScope) {
  const UINT a = (*this)[u"dup\\a.jpg"], b = (*this)[u"dup\\b.jpg"], c = (*this)[u"dup\\c.jpg"];
  const UINT x = (*this)[u"pair\\x.jpg"];
  // Of a's copies only c lies in the scope; x keeps its group, empty.
  VARIANT scope;
  // Detach gives up the smart pointer's reference and the variant takes it over, so the collection
  // lives as long as the variant does.
  scope.AttachDispatch(Files({c}).Detach());
  // Here a is the original because it was passed as such, even if b or c has a lower id. The copy
  // of x is outside the scope, so its group stays without entries.
  ASSERT_EQ(FindDuplicates({a, x}, scope), VARIANT_TRUE);
  std::vector<QueryTestGroup> expected = {Duplicates(a, {c}), Duplicates(x, {})};
  std::sort(expected.begin(), expected.end(), [](const auto& l, const auto& r) { return l.original < r.original; });
  EXPECT_EQ(QueryTestGroups(query), expected);

  // A number, a text, a File object and an empty value search the whole database.
  std::vector<std::pair<const char*, VARIANT>> noScopes = {{"number", VARIANT(LONG(7))},
                                                           {"text", VARIANT(CString(u"dup"))},
                                                           {"empty", VARIANT()}};
  VARIANT fileObject;
  // A File is an object too, but not a Files collection. Being an object is therefore not enough
  // for a value to count as a scope.
  fileObject.AttachDispatch(File(c).Detach());
  noScopes.emplace_back("File object", fileObject);
  for (const auto& [name, value] : noScopes) {
    SCOPED_TRACE(name);
    ASSERT_EQ(FindDuplicates({a}, value), VARIANT_TRUE);
    // a is the given original; its copies are listed whatever the scan order.
    std::vector<QueryTestGroup> groups = QueryTestGroups(query);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].original, a);
    std::vector<UINT> found;
    for (const QueryTestEntry& e : groups[0].entries) found.push_back(e.file);
    // Only the set of copies matters in this check, so both sides are sorted before they are
    // compared.
    std::sort(found.begin(), found.end());
    std::vector<UINT> want = {b, c};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
  }
}

TEST_F(QueryObject, TheResizedCopyIsTheMostSimilarPictureWhateverTheShapeWeight) {
  const UINT big = (*this)[u"big.jpg"], small = (*this)[u"small.jpg"];
  const std::vector<QueryTestEntry> balanced = Similar(big, rkvqtShapeandColorFavorSameOrientation, rkvqswBalanced, 3);
  ASSERT_FALSE(balanced.empty());
  EXPECT_EQ(balanced[0].file, small);
  EXPECT_LE(balanced.size(), 3u);
  // The comparison is strict: no other picture may tie with the resized copy for the first place.
  // The order among the others is left open.
  for (size_t i = 1; i < balanced.size(); ++i) EXPECT_LT(balanced[i].similarity, balanced[0].similarity);
  EXPECT_EQ(Object().SearchKind(), CRKQueryScript::eKindVisuallySimilar);
  // A type outside the enumeration is the layout favouring the orientation;
  // the shape weight changes nothing.
  EXPECT_EQ(Similar(big, 7, rkvqswBalanced, 3), balanced);
  for (LONG weight : {LONG(rkvqswMinimal), LONG(rkvqswVeryStrong), LONG(99)}) {
    SCOPED_TRACE(weight);
    EXPECT_EQ(Similar(big, rkvqtShapeandColorFavorSameOrientation, weight, 3), balanced);
  }
  // The dominant colours find it as well.
  const std::vector<QueryTestEntry> colours = Similar(big, rkvqtDominantColors, rkvqswBalanced, 1);
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(colours[0].file, small);
}

TEST_F(QueryObject, FilesThatAreNoneOrNotOursChangeNeitherResultNorKind) {
  ASSERT_EQ(FindDuplicates(All()), VARIANT_TRUE);
  // The state that each refused call below must leave alone. It comes from a duplicate search, so
  // a visual search that set its kind before checking its files would show up.
  const std::vector<QueryTestGroup> before = QueryTestGroups(query);
  ASSERT_EQ(before.size(), 2u);
  struct Call {
    const char* name;
    std::function<HRESULT(IFiles*)> call;
  };
  VARIANT_BOOL found = VARIANT_TRUE;
  const std::vector<Call> calls = {
      {"FindBinaryDuplicates", [&](IFiles* f) { return query->FindBinaryDuplicates(f, VARIANT(), &found); }},
      {"FindVisuallySimilarFiles",
       [&](IFiles* f) {
         return query->FindVisuallySimilarFiles(f, VARIANT(), rkvqtShapeandColor, rkvqswBalanced, 50, &found);
       }},
      {"ApplyFilters", [&](IFiles* f) { return query->ApplyFilters(f); }},
  };
  const _com_ptr_t<IFiles> none = Files({});
  const _com_ptr_t<IFile> notFiles = File((*this)[u"big.jpg"]);
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    // The error object belongs to the thread and outlives a call. Clearing it first makes sure
    // that what is taken afterwards was raised by this call.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(c.call(none), E_FAIL);
    const filescripttest::ThreadError error = filescripttest::TakeThreadError();
    EXPECT_TRUE(error.present);
    // The number and the resource manager's message of 55400.
    EXPECT_EQ(CString(error.description.c_str()),
              u"[45400] '" + CRKResManager::Instance()->GetErrorMessage(55400) + u"'");
    EXPECT_EQ(error.helpContext, 46000u);
    // Ours, but a File object where a Files collection belongs.
    EXPECT_EQ(c.call(reinterpret_cast<IFiles*>(notFiles.GetInterfacePtr())), E_POINTER);
    EXPECT_EQ(c.call(nullptr), E_INVALIDARG);
    EXPECT_EQ(QueryTestGroups(query), before);
    EXPECT_EQ(Object().SearchKind(), CRKQueryScript::eKindBinaryDuplicates);
  }
}

TEST_F(QueryObject, AResultReadBeforeTheNextSearchKeepsItsGroupsAndRefusesPositionsOutside) {
  ASSERT_EQ(FindDuplicates(All()), VARIANT_TRUE);
  _com_ptr_t<IRKQueryResult> first;
  ASSERT_EQ(query->get_Result(&first), S_OK);
  const std::vector<QueryTestGroup> duplicates = QueryTestGroups(first);
  ASSERT_EQ(duplicates.size(), 2u);
  // Called only for its effect: it replaces the query's result while first still holds the old
  // one.
  Similar((*this)[u"big.jpg"], rkvqtShapeandColor, rkvqswBalanced, 2);
  EXPECT_EQ(QueryTestGroups(first), duplicates);
  EXPECT_NE(QueryTestGroups(query), duplicates);
  // The query may go: the result holds none of it.
  query = nullptr;
  EXPECT_EQ(QueryTestGroups(first), duplicates);

  // Positions outside 1 to Count, and an index that is no number, give an empty object reference.
  VARIANT index(LONG(1)), item;
  ASSERT_EQ(first->Item(&index, &item), S_OK);
  _com_ptr_t<IRKQueryResultGroup> group;
  ASSERT_EQ(item.pdispVal->QueryInterface(IID_IRKQueryResultGroup, reinterpret_cast<void**>(&group)), S_OK);
  struct Outside {
    const char* name;
    VARIANT index;
  };
  // Two groups were asserted above, so 3 is one past the last position. The text "a" cannot be
  // turned into a number, unlike the "2" further down.
  const Outside outside[] = {{"0", VARIANT(LONG(0))}, {"Count + 1", VARIANT(LONG(3))}, {"text", VARIANT(CString(u"a"))}};
  for (const Outside& o : outside) {
    SCOPED_TRACE(o.name);
    // The index is copied since Item may change it. The output starts as the number 5, so finding
    // an empty object reference afterwards proves that Item wrote it even though it failed.
    VARIANT at = o.index, got(LONG(5));
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(first->Item(&at, &got), E_INVALIDARG);
    // A refused position is reported by the return value alone and raises no error information.
    EXPECT_FALSE(filescripttest::TakeThreadError().present);
    EXPECT_EQ(got.vt, VT_DISPATCH);
    EXPECT_EQ(got.pdispVal, nullptr);
  }
  // One past the last entry: a group of two copies is asked for its third. Groups refuse positions
  // as the result does.
  VARIANT beyond(static_cast<LONG>(duplicates[0].entries.size() + 1)), entry;
  EXPECT_EQ(group->Item(&beyond, &entry), E_INVALIDARG);
  // A number given as text is taken, and the caller's index becomes the number.
  VARIANT asText(CString(u"2")), second;
  ASSERT_EQ(first->Item(&asText, &second), S_OK);
  EXPECT_EQ(asText.vt, VT_I4);
  EXPECT_EQ(asText.lVal, 2);

  // The enumerators walk the same groups and entries in the same order.
  _com_ptr_t<IUnknown> unknown;
  ASSERT_EQ(first->__NewEnum(&unknown), S_OK);
  _com_ptr_t<IEnumVARIANT> groups;
  ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&groups)), S_OK);
  std::vector<UINT> originals;
  VARIANT next;
  // Next returns S_FALSE at the end, which ends the loop. The pointer for the number fetched may
  // be null because one element is asked for at a time.
  while (groups->Next(1, &next, nullptr) == S_OK) {
    _com_ptr_t<IRKQueryResultGroup> walked;
    ASSERT_EQ(next.pdispVal->QueryInterface(IID_IRKQueryResultGroup, reinterpret_cast<void**>(&walked)), S_OK);
    _com_ptr_t<IFile> original;
    ASSERT_EQ(walked->get_Original(&original), S_OK);
    originals.push_back(QueryTestFileId(original));
    _com_ptr_t<IFiles> files;
    ASSERT_EQ(walked->get_Files(&files), S_OK);
    CFilesScript* listed = nullptr;
    ASSERT_EQ(RKGetScriptObject(files.GetInterfacePtr(), IID_IFiles, &listed), S_OK);
    std::vector<UINT> members;
    // The current original has just been added, so the size less one is the position of this
    // group: on the first pass 1 - 1 = 0. Files must list the same ids as the entries, in the same
    // order.
    for (const QueryTestEntry& e : duplicates[originals.size() - 1].entries) members.push_back(e.file);
    EXPECT_EQ(listed->List(), members);
    // Next fills its output without releasing what is in it, as is usual for COM out arguments, so
    // the variant is emptied before each further call.
    next = VARIANT();
  }
  EXPECT_EQ(originals, (std::vector<UINT>{duplicates[0].original, duplicates[1].original}));
}

TEST_F(QueryObject, NamedFiltersLoadOnceByTheirExactNamesAndRunAsAChain) {
  // Two stored definitions over the file names: "b" finds b and big, "i" only big.
  CRKQueryManager* manager = Engine().QueryManager();
  CRKQueryStack stack;
  // The pattern is held against the file's name and not its folder: "i" also occurs in the folder
  // pair, yet only big.jpg may pass. New pictures in the fixture must keep both letters out of
  // their names, or the expected lists below change.
  for (const auto& [name, part] : {std::pair{u"Named b", u"b"}, std::pair{u"Named i", u"i"}}) {
    auto* definition = new CRKQuery(manager);
    stack.push_back(definition);
    definition->Name() = name;
    definition->EnableQuery(CRKQueryBase::eQueryFileName, true);
    auto* names = static_cast<CRKQueryFileName*>(definition->GetQuery(CRKQueryBase::eQueryFileName));
    // The settings are read, changed and set back as a whole, so everything but the pattern keeps
    // its default.
    CRKQueryFileName::SParams params = names->Params();
    params.Pattern = part;
    names->SetParams(params);
  }
  ASSERT_TRUE(manager->StoreQueries(stack));

  VARIANT names;
  ASSERT_EQ(query->GetFilters(&names), S_OK);
  EXPECT_EQ(names.vt, VT_ARRAY | VT_BSTR);
  std::vector<VARIANT> listed;
  ASSERT_TRUE(RKArrayElements(names, listed));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].Text(), u"Named b");
  EXPECT_EQ(listed[1].Text(), u"Named i");

  // Loading nothing gives an empty result.
  ASSERT_EQ(FindDuplicates(All()), VARIANT_TRUE);
  // With no filter loaded the call succeeds and empties the result, instead of letting all files
  // through. The duplicates found just before make the change visible.
  ASSERT_EQ(query->ApplyFilters(Files(All())), S_OK);
  EXPECT_EQ(QueryTestGroups(query), std::vector<QueryTestGroup>());
  EXPECT_EQ(Object().SearchKind(), CRKQueryScript::eKindBinaryDuplicates) << "filters keep the search kind";

  struct Load {
    const char16_t* name;
    VARIANT_BOOL found;
  };
  // The rows build on each other. The second "Named b" is reported as found although it is already
  // loaded; a different case, a mere beginning of the name and an unknown name are not found.
  const Load loads[] = {{u"Named b", VARIANT_TRUE}, {u"Named b", VARIANT_TRUE}, {u"named b", VARIANT_FALSE},
                        {u"Named", VARIANT_FALSE}, {u"Unknown", VARIANT_FALSE}};
  for (const Load& l : loads) {
    SCOPED_TRACE(plat::ToUtf8(l.name));
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_EQ(query->AddFilter(apptest::Bstr(l.name), &found), S_OK);
    EXPECT_EQ(found, l.found);
  }
  // One entry after two successful calls: loading a filter again does not add it twice.
  EXPECT_EQ(Object().LoadedFilters(), std::vector<CString>{u"Named b"});
  const UINT b = (*this)[u"dup\\b.jpg"], big = (*this)[u"big.jpg"];
  ASSERT_EQ(query->ApplyFilters(Files(All())), S_OK);
  const std::vector<QueryTestGroup> first = QueryTestGroups(query);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].original, 0u) << "a group without original has Nothing";
  std::vector<UINT> found;
  for (const QueryTestEntry& e : first[0].entries) found.push_back(e.file);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<UINT>{std::min(b, big), std::max(b, big)}));

  // The second narrows what the first let through; within b alone nothing is left.
  VARIANT_BOOL loaded = VARIANT_FALSE;
  ASSERT_EQ(query->AddFilter(apptest::Bstr(u"Named i"), &loaded), S_OK);
  ASSERT_EQ(query->ApplyFilters(Files(All())), S_OK);
  // The nine files pass the first filter as b and big, and the second leaves big. Files let
  // through by filters carry the similarity 100 and form one group without original.
  EXPECT_EQ(QueryTestGroups(query), (std::vector<QueryTestGroup>{{0, {{big, 100.0}}}}));
  ASSERT_EQ(query->ApplyFilters(Files({b})), S_OK);
  // Counts entries and not groups, so both an empty result and a group without entries are
  // accepted.
  size_t left = 0;
  for (const QueryTestGroup& group : QueryTestGroups(query)) left += group.entries.size();
  EXPECT_EQ(left, 0u);

  ASSERT_EQ(query->ClearFilters(), S_OK);
  EXPECT_TRUE(Object().LoadedFilters().empty());
}

TEST_F(QueryObject, ALateBoundSearchTakesTheDefaultsOfTheOmittedArguments) {
  // FindVisuallySimilarFiles with only the originals: Type 2, at most 50 matches.
  VARIANT originals;
  originals.AttachDispatch(Files({(*this)[u"big.jpg"]}).Detach());
  // One positional argument and no named ones. Invoke has to supply the scope, type, weight and
  // limit itself, and the method's answer comes back in the result variant as a boolean.
  DISPPARAMS params{&originals, nullptr, 1, 0};
  VARIANT result;
  ASSERT_EQ(query->Invoke(101, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  _com_ptr_t<IRKQueryResult> late;
  // Read before the next search, which gives the query another result. The comparison then runs
  // the same search with all arguments spelt out. As the weight has no effect, this cannot tell
  // which weight was the default.
  ASSERT_EQ(query->get_Result(&late), S_OK);
  const std::vector<QueryTestGroup> groups = QueryTestGroups(late);
  EXPECT_EQ(Similar((*this)[u"big.jpg"], rkvqtShapeandColorFavorSameOrientation, rkvqswBalanced, 50),
            groups.empty() ? std::vector<QueryTestEntry>() : groups[0].entries);
}

TEST(QueryObjects, EveryMemberChecksItsPointersWithTheClasssErrorInformation) {
  _com_ptr_t<IRKQuery> query;
  query.Attach(RKNewScriptObject<CRKQueryScript>());
  _com_ptr_t<IFiles> files;
  files.Attach(RKNewScriptObject<CFilesScript>(std::vector<UINT>{1}));
  VARIANT_BOOL found = VARIANT_FALSE;
  // Each row names a member and a call that puts the pointer p in the place to be tried. The rows
  // ending in false are those where p stands for an input argument instead of an output.
  filescripttest::ExpectPointersRefused(
      {
          {"Result", [&](void* p) { return query->get_Result(static_cast<IRKQueryResult**>(p)); }},
          {"FindBinaryDuplicates result",
           [&](void* p) { return query->FindBinaryDuplicates(files, VARIANT(), static_cast<VARIANT_BOOL*>(p)); }},
          {"FindBinaryDuplicates files",
           [&](void* p) { return query->FindBinaryDuplicates(static_cast<IFiles*>(p), VARIANT(), &found); }, false},
          {"FindVisuallySimilarFiles result",
           [&](void* p) {
             return query->FindVisuallySimilarFiles(files, VARIANT(), rkvqtShapeandColor, rkvqswBalanced, 50,
                                                    static_cast<VARIANT_BOOL*>(p));
           }},
          {"GetFilters", [&](void* p) { return query->GetFilters(static_cast<VARIANT*>(p)); }},
          {"AddFilter result",
           [&](void* p) { return query->AddFilter(apptest::Bstr(u"x"), static_cast<VARIANT_BOOL*>(p)); }},
          {"AddFilter name", [&](void* p) { return query->AddFilter(static_cast<BSTR>(p), &found); }, false},
          {"ApplyFilters", [&](void* p) { return query->ApplyFilters(static_cast<IFiles*>(p)); }, false},
      },
      IID_IRKQuery);
  _com_ptr_t<IRKQueryResult> result;
  result.Attach(RKNewScriptObject<CRKQueryResult>());
  // An ordinary index, so that in the two Item rows below the output pointer is what is being
  // tried.
  VARIANT index(LONG(1));
  filescripttest::ExpectPointersRefused(
      {
          {"Count", [&](void* p) { return result->get_Count(static_cast<LONG*>(p)); }},
          {"__NewEnum", [&](void* p) { return result->__NewEnum(static_cast<IUnknown**>(p)); }},
          {"Item", [&](void* p) { return result->Item(&index, static_cast<VARIANT*>(p)); }},
      },
      IID_IRKQueryResult);
  _com_ptr_t<IRKQueryResultGroup> group;
  group.Attach(RKNewScriptObject<CRKQueryResultGroup>());
  filescripttest::ExpectPointersRefused(
      {
          {"Original", [&](void* p) { return group->get_Original(static_cast<IFile**>(p)); }},
          {"Count", [&](void* p) { return group->get_Count(static_cast<LONG*>(p)); }},
          {"Files", [&](void* p) { return group->get_Files(static_cast<IFiles**>(p)); }},
          {"__NewEnum", [&](void* p) { return group->__NewEnum(static_cast<IUnknown**>(p)); }},
          {"Item", [&](void* p) { return group->Item(&index, static_cast<VARIANT*>(p)); }},
      },
      IID_IRKQueryResultGroup);
  _com_ptr_t<IRKQueryResultItem> item;
  item.Attach(RKNewScriptObject<CRKQueryResultItem>());
  filescripttest::ExpectPointersRefused(
      {
          {"File", [&](void* p) { return item->get_File(static_cast<IFile**>(p)); }},
          {"Similarity", [&](void* p) { return item->get_Similarity(static_cast<double*>(p)); }},
      },
      IID_IRKQueryResultItem);
}

TEST(QueryResultObjects, MadeByTheirClassObjectsTheyAreEmpty) {
  // A new object of the class through its class object, as the interface.
  const auto make = [](IClassFactory* factory, REFIID iid, auto& out) {
    void* made = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, iid, &made), S_OK);
    factory->Release();
    out.Attach(static_cast<std::remove_pointer_t<decltype(out.GetInterfacePtr())>*>(made));
  };
  _com_ptr_t<IRKQueryResult> result;
  make(CRKQueryResult::MakeClassFactory(), IID_IRKQueryResult, result);
  EXPECT_TRUE(QueryTestGroups(result).empty());
  _com_ptr_t<IRKQueryResultGroup> group;
  make(CRKQueryResultGroup::MakeClassFactory(), IID_IRKQueryResultGroup, group);
  // Starts at -1 so that the 0 expected below must have been written by the object.
  LONG count = -1;
  EXPECT_EQ(group->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  _com_ptr_t<IFile> original;
  // Having no original is a regular state: the call succeeds and gives null, which scripts see as
  // Nothing.
  EXPECT_EQ(group->get_Original(&original), S_OK);
  EXPECT_EQ(original, nullptr);
  _com_ptr_t<IRKQueryResultItem> item;
  make(CRKQueryResultItem::MakeClassFactory(), IID_IRKQueryResultItem, item);
  // The variable starts at 0, so the 100 is the object's own. An entry that no search has filled
  // already has full similarity, though it has no file.
  double similarity = 0;
  EXPECT_EQ(item->get_Similarity(&similarity), S_OK);
  EXPECT_EQ(similarity, 100.0);
  _com_ptr_t<IFile> file;
  EXPECT_EQ(item->get_File(&file), S_OK);
  EXPECT_EQ(file, nullptr);
}

}  // namespace
