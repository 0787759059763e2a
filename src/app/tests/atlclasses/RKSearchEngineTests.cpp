// The search object over a catalogue of twelve scanned files whose stored
// values the test writes: a description in every file, a caption, titles
// in two languages, and tags whose ids hold a quote and a piece of SQL.
// Covered, as one table of searches: an empty pattern; group filters by
// parts of the group ids in any case, with wildcards, with only
// separators, naming nothing; the special filters of the search tags and
// of the file names; a tag filter; the language omitted and given; the
// limit; terms that look like SQL compared as text. Then the scope (set
// empty, copied, cleared), the files of a search, the records as items,
// the search tags, and the objects made by their class objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "src/app/atlclasses/RKSearchEngine.h"
#include "src/app/atlclasses/RKSearchEngineResult.h"
#include "src/app/atlclasses/TagInfo.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/atlclasses/OrvidaModule.h"
#include "src/app/atlclasses/OrvidaObjectMap.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "src/app/tests/atlclasses/OutsideCaller.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Gui.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

// Writes a small metadata store by hand and checks what the search objects find in it. SetUp scans
// the files, enters groups and tags, and only then stores values, because each value refers to a
// file id from the scan and to a tag id. Search and Hits turn a result into pairs of file position
// and tag id, which Ordered puts in the order expected of the engine, so tests compare plain lists
// and not COM pointers. Tests of null pointers and of empty objects do without the catalogue.
enum : UINT {
  kDescription = 9101, kCaption = 9102, kTitle = 9103, kNote = 9104, kQuoted = 9105, kCrafted = 9106, kFileNameTag = 9107
};
// The tests need at least 7 files, as values go to files 1 to 6 and a search looks for f07. The 13
// records expected in the scope test are these 12 descriptions and one caption.
constexpr int kSearchFiles = 12;

// A tag of the fixture: its group's id, its own id and name.
struct SearchTestTag {
  // Serves as md_tag.oid, as tag_oid of the stored values and as the second half of a
  // SearchTestHit.
  UINT oid;
  const char16_t* group;
  const char16_t* id;
};
// PutTags gathers rows with the same group text, so the four XMP::dc tags share one group. If a
// filter term were pasted into the statement, the quote in O'Brien would end a literal early and
// OR 1=1 would let in every row.
const SearchTestTag kSearchTestTags[] = {
    {kDescription, u"EXIF::IFD0", u"ImageDescription"}, {kCaption, u"IPTC::ApplicationRecord", u"Caption-Abstract"},
    {kTitle, u"XMP::dc", u"title"},                     {kNote, u"XMP::dc", u"description"},
    {kQuoted, u"XMP::dc", u"O'Brien"},                  {kCrafted, u"XMP::dc", u"x') OR 1=1 -- note"},
    {kFileNameTag, u"Quelltar::Orvida", u"101100"},
};

// A record as the test compares it: file position (1 to 12) and tag.
using SearchTestHit = std::pair<int, UINT>;

// Automation passes an argument left out as VT_ERROR with DISP_E_PARAMNOTFOUND, which is not the
// same as an empty text or VT_EMPTY.
VARIANT SearchTestOmitted() { return _variant_t::Error(DISP_E_PARAMNOTFOUND); }
// No value becomes an omitted argument, while an empty text stays a text and is passed as such.
VARIANT SearchTestArgument(const std::optional<std::u16string>& text) {
  return text ? VARIANT(CString(text->c_str())) : SearchTestOmitted();
}

// Each test gets its own search object, still without a scope, and sets the search tags it needs
// itself.
class SearchEngineObject : public filescripttest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for here
    // before the work goes on.
    if (HasFatalFailure()) return;
    for (int i = 1; i <= kSearchFiles; ++i) WriteJpeg(Name(i));
    ASSERT_EQ(Scan({u""}), 10001u) << LogText();
    // Ids exist only after the scan. File i ends up at ids[i - 1], which PutValue, Position and
    // Ordered rely on.
    for (int i = 1; i <= kSearchFiles; ++i) ids.push_back(Id(plat::FromUtf8(Name(i))));
    // PutTags is a function of its own, so its failed ASSERTs would not stop SetUp without this
    // wrapper.
    ASSERT_NO_FATAL_FAILURE(PutTags());
    // The store's own tag of the file names, as its writer fills it.
    Engine().Metabase().SetTagOidForTesting(mbslot::kFileName, kFileNameTag);
    // Each file gets a description with its number, such as "harbour view 7", and its name without
    // the folder: substr(2) turns s/f07.jpg into f07.jpg.
    for (int i = 1; i <= kSearchFiles; ++i) {
      PutValue(i, kDescription, u"harbour view " + plat::FromUtf8(std::to_string(i)));
      PutValue(i, kFileNameTag, plat::FromUtf8(Name(i).substr(2)));
    }
    // File 1 now holds harbour in two tags. File 2 holds it in a second tag too, but stored with a
    // language, so a search that omits the language leaves that title out.
    PutValue(1, kCaption, u"harbour at night");
    PutValue(2, kTitle, u"Hafen harbour", u"de-de");
    PutValue(3, kTitle, u"Bucht", u"de-de");
    PutValue(3, kNote, u"Client O'Brien visits");
    PutValue(4, kNote, u"quay three");
    PutValue(5, kQuoted, u"quay one");
    PutValue(6, kCrafted, u"quay two");
    // Attach takes over the reference that comes with the new object; an assignment would add
    // another.
    engine.Attach(RKNewScriptObject<CRKSearchEngine>());
  }
  void TearDown() override {
    // The search object is released before the catalogue it searches is taken down.
    engine = nullptr;
    Catalogue::TearDown();
  }
  // Position 7 gives s/f07.jpg. With two digits no number is the beginning of another, as f1 would
  // be of f10.
  static std::string Name(int i) { return "s/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".jpg"; }

  // The groups and tags in md_tag and in the store's maps, beside what the database holds.
  void PutTags() {
    VXMetabase& store = Engine().Metabase();
    UINT groupOid = 9000;
    std::vector<std::u16string> groups;
    for (const SearchTestTag& t : kSearchTestTags) {
      // A group is written when its first tag comes up; later tags of it were already entered by
      // the inner loop.
      if (std::find(groups.begin(), groups.end(), t.group) != groups.end()) continue;
      groups.push_back(t.group);
      VXMetabase::STagGroup entry;
      // Counts up from 9001. The four groups end at 9004, clear of the tag ids that start at 9101.
      entry.oid = ++groupOid;
      entry.src = VXMetabase::STagGroup::eSourceET;
      entry.id = t.group;
      CRKSQLite::CStatement group(&Engine().DB());
      ASSERT_EQ(group.Prepare(u"INSERT INTO md_tag_group (oid, src, id) VALUES (?1, 1, ?2)"), 0);
      group.BindInt(1, entry.oid);
      group.BindString(2, t.group);
      ASSERT_EQ(group.Execute(), 0);
      // Goes over the whole table again, so the members of a group need not stand next to each
      // other.
      for (const SearchTestTag& member : kSearchTestTags) {
        // Compares the texts, since equal literals need not have equal addresses.
        if (std::u16string(member.group) != t.group) continue;
        CRKSQLite::CStatement row(&Engine().DB());
        // ?3 is used twice: the id also serves as the tag's name, as in the MakeTag call below.
        ASSERT_EQ(row.Prepare(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, "
                              u"flags) VALUES (?1, 0, ?2, ?3, ?3, 0, 2, 'string', 0, 1, 0)"),
                  0);
        row.BindInt(1, member.oid);
        row.BindInt(2, entry.oid);
        row.BindString(3, member.id);
        ASSERT_EQ(row.Execute(), 0);
        auto tag = metabasetest::MakeTag(member.oid, member.id, member.id);
        tag->groupId = entry.id;
        // The key is formed with the group's id, so the map entry, tag->groupId and entry.id have
        // to agree.
        entry.tags[tag->Key(entry.id)] = tag;
      }
      // Handed over last, when entry.tags holds all members of the group.
      store.AddGroupForTesting(entry);
    }
  }
  // Takes the file's position from 1 to 12, not its id; a null lang means a value without a
  // language.
  void PutValue(int file, UINT tag, const std::u16string& text, const char16_t* lang = nullptr) {
    CRKSQLite::CStatement row(&Engine().DB());
    ASSERT_EQ(row.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (?1,?2,?3,NULL,?4,0)"),
              0);
    row.BindInt(1, ids[static_cast<size_t>(file - 1)]);
    row.BindInt(2, tag);
    row.BindString(3, text.c_str());
    // No language is stored as NULL and not as an empty text. Searches that omit the language find
    // just these rows.
    if (lang)
      row.BindString(4, lang);
    else
      row.BindNull(4);
    ASSERT_EQ(row.Execute(), 0);
  }

  // The records of a search as (file position, tag), in the result's order.
  std::vector<SearchTestHit> Hits(IRKSearchEngineResult* result) const {
    // The order of the result is kept, so a comparison with an expected list also checks the
    // order.
    std::vector<SearchTestHit> hits;
    // Starts at -1, which no real count equals, so an untouched value is not taken for an empty
    // result.
    LONG count = -1;
    EXPECT_EQ(result->get_Count(&count), S_OK);
    // Items are numbered from 1 to Count, both included.
    for (LONG i = 1; i <= count; ++i) {
      VARIANT item;
      EXPECT_EQ(result->Item(VARIANT(i), &item), S_OK);
      _com_ptr_t<IRKSearchEngineResultItem> record;
      EXPECT_EQ(item.pdispVal->QueryInterface(IID_IRKSearchEngineResultItem, reinterpret_cast<void**>(&record)), S_OK);
      _com_ptr_t<IFile> file;
      EXPECT_EQ(record->get_File(&file), S_OK);
      // The interface is resolved to the object behind it, because the file id is read from the
      // implementation.
      CFileScript* object = nullptr;
      EXPECT_EQ(RKGetScriptObject(file.GetInterfacePtr(), IID_IFile, &object), S_OK);
      _com_ptr_t<ITagInfo> info;
      EXPECT_EQ(record->get_TagInfo(&info), S_OK);
      CTagInfo* tag = nullptr;
      // A record may come without tag information; its tag then counts as 0 below.
      if (info) EXPECT_EQ(RKGetScriptObject(info.GetInterfacePtr(), IID_ITagInfo, &tag), S_OK);
      // A file or tag that could not be read gives 0, which equals no expected pair, as positions
      // start at 1 and the tag ids at 9101.
      hits.emplace_back(Position(object ? object->FileId() : 0), tag ? tag->Tag().oid : 0);
    }
    return hits;
  }
  // The third entry of ids gives 3, and an id that is not among the scanned files gives 0.
  int Position(UINT fileId) const {
    const auto found = std::find(ids.begin(), ids.end(), fileId);
    return found == ids.end() ? 0 : static_cast<int>(found - ids.begin()) + 1;
  }
  // The records in the engine's order: file id, then tag id.
  std::vector<SearchTestHit> Ordered(std::vector<SearchTestHit> hits) const {
    // Sorts by the id behind each position, as the scan need not number the files in the order of
    // their names. Within a file, description 9101 comes before caption 9102. Positions must be 1
    // to 12: a 0 would read outside ids, so this is for expected lists and not for what Hits
    // returns.
    std::sort(hits.begin(), hits.end(), [&](const SearchTestHit& l, const SearchTestHit& r) {
      const UINT a = ids[static_cast<size_t>(l.first - 1)], b = ids[static_cast<size_t>(r.first - 1)];
      return a != b ? a < b : l.second < r.second;
    });
    return hits;
  }
  std::vector<SearchTestHit> Search(const std::u16string& pattern, const std::optional<std::u16string>& group = {},
                                    const std::optional<std::u16string>& tag = {},
                                    const std::optional<std::u16string>& lang = {}, VARIANT limit = SearchTestOmitted()) {
    // When no result comes back the list is empty, which a test expecting no records could not
    // tell from success; the check for S_OK does that.
    _com_ptr_t<IRKSearchEngineResult> result;
    EXPECT_EQ(engine->Query(apptest::Bstr(pattern), SearchTestArgument(group), SearchTestArgument(tag),
                            SearchTestArgument(lang), limit, &result),
              S_OK);
    return result ? Hits(result) : std::vector<SearchTestHit>();
  }
  std::vector<SearchTestHit> Descriptions() const {
    // The twelve records that a search for harbour finds in the EXIF group.
    std::vector<SearchTestHit> all;
    for (int i = 1; i <= kSearchFiles; ++i) all.emplace_back(i, kDescription);
    return Ordered(all);
  }
  std::vector<UINT> Listed(IFiles* files) const {
    // Reads the ids from the implementation in their stored order, so that comparisons with it
    // check the order too.
    CFilesScript* object = nullptr;
    EXPECT_EQ(RKGetScriptObject(files, IID_IFiles, &object), S_OK);
    return object ? object->List() : std::vector<UINT>();
  }

  // File ids by position: ids[0] belongs to file 1.
  std::vector<UINT> ids;
  _com_ptr_t<IRKSearchEngine> engine;
};

TEST_F(SearchEngineObject, SearchesFindTheStoredValuesTheirFiltersNameAndNoTermChangesTheStatement) {
  // With the caption as the one search tag, @search_scope can reach a single one of the harbour
  // records.
  Engine().Metabase().SetSearchScopeForTesting({kCaption});
  // Becomes the 13 records of an unfiltered search: twelve descriptions and the caption of file 1.
  // The title of file 2 also holds the word but is stored with de-de.
  std::vector<SearchTestHit> harbour = Descriptions();
  harbour.emplace_back(1, kCaption);
  harbour = Ordered(harbour);
  const std::vector<SearchTestHit> descriptions = Descriptions();
  // A limit cuts the ordered list, so 5 keeps the records of the five lowest file ids.
  const std::vector<SearchTestHit> firstFive(descriptions.begin(), descriptions.begin() + 5);
  struct Case {
    const char* name;
    std::u16string pattern;
    std::optional<std::u16string> group, tag, lang;
    VARIANT limit;
    std::vector<SearchTestHit> hits;
  };
  // A term matches a part of an id, with _ for any one character: I_TC finds IPTC, and Caption
  // finds Caption-Abstract. A group term that names nothing drops the filter, so NoSuchGroup and
  // the upper-case @SEARCH_SCOPE give all 13 records. When both filters are given the tag filter
  // wins: Caption with EXIF still finds the caption, which is in IPTC. The pattern b finds both
  // Hafen harbour and Bucht, so case is ignored there as well.
  const Case cases[] = {
      {"an empty pattern", u"", {}, {}, {}, SearchTestOmitted(), {}},
      {"every tag, the language omitted: no value stored with one", u"harbour", {}, {}, {}, SearchTestOmitted(), harbour},
      {"one group", u"harbour", u"EXIF", {}, {}, SearchTestOmitted(), Descriptions()},
      {"two groups in lower case", u"harbour", u"exif;iptc", {}, {}, SearchTestOmitted(), harbour},
      {"a wildcard in a group term", u"harbour", u"I_TC", {}, {}, SearchTestOmitted(), {{1, kCaption}}},
      {"only a separator: no filter", u"harbour", u";", {}, {}, SearchTestOmitted(), harbour},
      {"separators around nothing in the tag filter", u"harbour", {}, u";;", {}, SearchTestOmitted(), harbour},
      {"a group naming nothing: no filter", u"harbour", u"NoSuchGroup", {}, {}, SearchTestOmitted(), harbour},
      {"a tag filter", u"harbour", {}, u"Caption", {}, SearchTestOmitted(), {{1, kCaption}}},
      {"a tag filter before a group filter", u"harbour", u"EXIF", u"Caption", {}, SearchTestOmitted(),
       {{1, kCaption}}},
      {"the search tags, the tag filter not looked at", u"harbour", u"@search_scope", u"ImageDescription", {},
       SearchTestOmitted(), {{1, kCaption}}},
      {"the special names with regard to case", u"harbour", u"@SEARCH_SCOPE", {}, {}, SearchTestOmitted(), harbour},
      {"a language", u"harbour", {}, {}, u"de-de", SearchTestOmitted(), {{2, kTitle}}},
      {"a language and a group", u"b", u"XMP", {}, u"de-de", SearchTestOmitted(), Ordered({{3, kTitle}, {2, kTitle}})},
      {"a limit of 0 is none", u"harbour", u"EXIF", {}, {}, VARIANT(LONG(0)), Descriptions()},
      {"a negative limit is none", u"harbour", u"EXIF", {}, {}, VARIANT(LONG(-3)), Descriptions()},
      {"a limit of 5 keeps the first 5", u"harbour", u"EXIF", {}, {}, VARIANT(LONG(5)), firstFive},
      {"a limit given as text", u"harbour", u"EXIF", {}, {}, VARIANT(CString(u"5")), firstFive},
      {"a limit that is no number is none", u"harbour", u"EXIF", {}, {}, VARIANT(CString(u"many")), Descriptions()},
      {"a quote in the pattern", u"O'Brien", {}, {}, {}, SearchTestOmitted(), {{3, kNote}}},
      {"every tag of the word", u"quay", {}, {}, {}, SearchTestOmitted(),
       Ordered({{4, kNote}, {5, kQuoted}, {6, kCrafted}})},
      {"a quote in a tag term", u"quay", {}, u"O'Brien", {}, SearchTestOmitted(), {{5, kQuoted}}},
      {"SQL in a tag term is only compared", u"quay", {}, u"x') OR 1=1 --", {}, SearchTestOmitted(), {{6, kCrafted}}},
      {"SQL in a group term names no group", u"quay", u"') OR 1=1 --", {}, {}, SearchTestOmitted(),
       Ordered({{4, kNote}, {5, kQuoted}, {6, kCrafted}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Search(c.pattern, c.group, c.tag, c.lang, c.limit), c.hits);
  }
  // No search tags: the search tags' search finds nothing.
  Engine().Metabase().SetSearchScopeForTesting({});
  // A group term that names nothing is dropped, but an empty set of search tags still filters and
  // lets nothing through.
  EXPECT_TRUE(Search(u"harbour", u"@search_scope").empty());
}

TEST_F(SearchEngineObject, TheFileNameFilterFindsFilesByTheirNamesOnly) {
  // The tag filter ImageDescription is set aside here; if it counted, f07 would not be found, as
  // the descriptions do not hold it.
  EXPECT_EQ(Search(u"f07", u"@search_filename", u"ImageDescription"), (std::vector<SearchTestHit>{{7, kFileNameTag}}));
  // Every description holds harbour, but no file name does.
  EXPECT_TRUE(Search(u"harbour", u"@search_filename").empty());
  // f07 is stored only under the file name tag, whose group is not EXIF.
  EXPECT_TRUE(Search(u"f07", u"EXIF").empty());
}

TEST_F(SearchEngineObject, TheScopeIsACopyAndAnEmptyOneFindsNothingUntilItIsCleared) {
  _com_ptr_t<IFiles> scope;
  EXPECT_EQ(engine->GetScope(&scope), S_OK);
  EXPECT_EQ(scope, nullptr) << "no scope before SetScope";

  // An empty collection is a scope of no files and not the lack of a scope: GetScope now gives a
  // collection, where it gave null before.
  ASSERT_EQ(engine->SetScope(Files({})), S_OK);
  EXPECT_TRUE(Search(u"harbour").empty());
  // Taking the address of a _com_ptr_t releases what it held, so one variable can receive each
  // answer in turn.
  ASSERT_EQ(engine->GetScope(&scope), S_OK);
  ASSERT_NE(scope, nullptr);
  EXPECT_TRUE(Listed(scope).empty());

  // The ids are copied: the collection changed afterwards changes nothing.
  _com_ptr_t<IFiles> given = Files({ids[2], ids[0]});
  ASSERT_EQ(engine->SetScope(given), S_OK);
  // File 6 has a description with harbour, so it would add a fourth record to the next search if
  // the scope shared this collection.
  ASSERT_EQ(given->AddFile(File(ids[5])), S_OK);
  // File 1 gives its description and caption, file 3 its description alone, as neither Bucht nor
  // its note holds the word.
  EXPECT_EQ(Search(u"harbour"), Ordered({{1, kDescription}, {1, kCaption}, {3, kDescription}}));
  ASSERT_EQ(engine->GetScope(&scope), S_OK);
  // The files were given as 3 and then 1; the scope lists them by ascending id.
  EXPECT_EQ(Listed(scope), (std::vector<UINT>{std::min(ids[0], ids[2]), std::max(ids[0], ids[2])}));
  given = nullptr;
  // The test has let go of its collection, and the scope still finds the same three records.
  EXPECT_EQ(Search(u"harbour").size(), 3u);

  ASSERT_EQ(engine->ClearScope(), S_OK);
  // Without a scope it is again the twelve descriptions and one caption.
  EXPECT_EQ(Search(u"harbour").size(), 13u);
  ASSERT_EQ(engine->GetScope(&scope), S_OK);
  EXPECT_EQ(scope, nullptr);

  // Only Files objects of ours are scopes.
  EXPECT_EQ(engine->SetScope(reinterpret_cast<IFiles*>(File(ids[0]).GetInterfacePtr())), E_POINTER);
  // Null is told apart from an object of another class, which gives E_POINTER above.
  EXPECT_EQ(engine->SetScope(nullptr), E_INVALIDARG);
  // The refused calls leave the search object without a scope, as ClearScope had left it.
  ASSERT_EQ(engine->GetScope(&scope), S_OK);
  EXPECT_EQ(scope, nullptr);
}

TEST_F(SearchEngineObject, QueryFilesListsEachFileOfTheRecordsOnceAscendingAndItsLimitCountsRecords) {
  struct Case {
    const char* name;
    std::optional<std::u16string> group;
    VARIANT limit;
  };
  // File 1's caption and description are two records of one file.
  const Case cases[] = {{"every tag", {}, SearchTestOmitted()},
                        {"one group, limited", u"EXIF", VARIANT(LONG(5))},
                        {"every tag, limited", {}, VARIANT(LONG(2))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _com_ptr_t<IFiles> files;
    ASSERT_EQ(engine->QueryFiles(apptest::Bstr(u"harbour"), SearchTestArgument(c.group), SearchTestOmitted(),
                                 SearchTestOmitted(), c.limit, &files),
              S_OK);
    ASSERT_NE(files, nullptr);
    std::vector<UINT> expected;
    // The expected files are worked out from the records of the same search with the same limit.
    // The limit applies before files are gathered: with 2, the description and caption of one file
    // can fill it and leave one file, not two.
    for (const SearchTestHit& hit : Search(u"harbour", c.group, {}, {}, c.limit))
      expected.push_back(ids[static_cast<size_t>(hit.first - 1)]);
    std::sort(expected.begin(), expected.end());
    // unique removes only neighbours that are equal, so the list has to be sorted first.
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(Listed(files), expected);
  }
  _com_ptr_t<IFiles> all;
  ASSERT_EQ(engine->QueryFiles(apptest::Bstr(u"harbour"), SearchTestOmitted(), SearchTestOmitted(),
                               SearchTestOmitted(), SearchTestOmitted(), &all),
            S_OK);
  // 13 records make 12 files, since file 1 is in two of them.
  EXPECT_EQ(Listed(all).size(), static_cast<size_t>(kSearchFiles));
}

TEST_F(SearchEngineObject, RecordsAreHandedOutAsNewItemsOfTheirFileTagValueAndLanguage) {
  _com_ptr_t<IRKSearchEngineResult> result;
  // Hafen occurs only in the title of file 2, which is stored with de-de, so exactly one record is
  // expected.
  ASSERT_EQ(engine->Query(apptest::Bstr(u"Hafen"), SearchTestOmitted(), SearchTestOmitted(),
                          VARIANT(CString(u"de-de")), SearchTestOmitted(), &result),
            S_OK);
  LONG count = 0;
  ASSERT_EQ(result->get_Count(&count), S_OK);
  ASSERT_EQ(count, 1);
  VARIANT first, again;
  VARIANT one(LONG(1));
  ASSERT_EQ(result->Item(one, &first), S_OK);
  ASSERT_EQ(result->Item(one, &again), S_OK);
  // Both items are still held here, so different addresses mean different objects.
  EXPECT_NE(first.pdispVal, again.pdispVal) << "a new item at every access";
  _com_ptr_t<IRKSearchEngineResultItem> item;
  ASSERT_EQ(first.pdispVal->QueryInterface(IID_IRKSearchEngineResultItem, reinterpret_cast<void**>(&item)), S_OK);
  VARIANT data;
  ASSERT_EQ(item->get_Data(&data), S_OK);
  EXPECT_EQ(data.vt, VT_BSTR);
  EXPECT_EQ(data.Text(), u"Hafen harbour") << "the whole stored value";
  BSTR lang = nullptr;
  ASSERT_EQ(item->get_LangID(&lang), S_OK);
  EXPECT_EQ(filescripttest::Take(lang), u"de-de");
  _com_ptr_t<ITagInfo> info;
  ASSERT_EQ(item->get_TagInfo(&info), S_OK);
  ASSERT_NE(info, nullptr);
  BSTR id = nullptr;
  ASSERT_EQ(info->get_ID(&id), S_OK);
  EXPECT_EQ(filescripttest::Take(id), u"title");

  // Positions outside 1 to Count and an index that is no number; the caller's index stays.
  for (VARIANT bad : {VARIANT(LONG(0)), VARIANT(LONG(2)), VARIANT(CString(u"x"))}) {
    SCOPED_TRACE(plat::ToUtf8(bad.Text().GetString()));
    // Starts as a number to show that a refused call still overwrites it, leaving VT_DISPATCH with
    // a null pointer.
    VARIANT got(LONG(9));
    // Clears what earlier calls left on this thread, so the check below sees only what Item does.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(result->Item(bad, &got), E_INVALIDARG);
    // A bad index is refused by the code alone, without error information.
    EXPECT_FALSE(filescripttest::TakeThreadError().present);
    EXPECT_EQ(got.vt, VT_DISPATCH);
    EXPECT_EQ(got.pdispVal, nullptr);
  }
  VARIANT asText(CString(u"1")), byText;
  // A text that reads as a number is accepted as a position.
  ASSERT_EQ(result->Item(asText, &byText), S_OK);
  EXPECT_EQ(asText.vt, VT_BSTR);

  // The enumerator walks every record; the result outlives its search object.
  engine = nullptr;
  _com_ptr_t<IUnknown> unknown;
  ASSERT_EQ(result->__NewEnum(&unknown), S_OK);
  _com_ptr_t<IEnumVARIANT> items;
  ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)), S_OK);
  int walked = 0;
  VARIANT next;
  // Next answers S_FALSE when no record is left, which ends the loop.
  while (items->Next(1, &next, nullptr) == S_OK) {
    EXPECT_EQ(next.vt, VT_DISPATCH);
    ++walked;
    // Emptied before the next call, which fills it as an output value.
    next = VARIANT();
  }
  EXPECT_EQ(walked, 1);
}

TEST_F(SearchEngineObject, TagsListsTheSearchTagsWithEmptyElementsForUnknownOnes) {
  // 987654 belongs to no tag of the store and stands in the middle, so a dropped element would
  // shift the title.
  Engine().Metabase().SetSearchScopeForTesting({kCaption, 987654, kTitle});
  VARIANT tags;
  ASSERT_EQ(engine->Tags(&tags), S_OK);
  EXPECT_EQ(tags.vt, VT_ARRAY | VT_VARIANT);
  std::vector<VARIANT> elements;
  ASSERT_TRUE(RKArrayElements(tags, elements));
  // An unknown id keeps its place, so elements can be matched to the search tags by position.
  ASSERT_EQ(elements.size(), 3u);
  std::vector<std::u16string> read;
  for (const VARIANT& element : elements) {
    // The element for an unknown tag holds no object, so it must not be read through pdispVal.
    if (element.vt != VT_DISPATCH) {
      read.push_back(u"<empty>");
      continue;
    }
    _com_ptr_t<ITagInfo> info;
    ASSERT_EQ(element.pdispVal->QueryInterface(IID_ITagInfo, reinterpret_cast<void**>(&info)), S_OK);
    BSTR id = nullptr;
    ASSERT_EQ(info->get_ID(&id), S_OK);
    read.push_back(filescripttest::Take(id));
  }
  EXPECT_EQ(read, (std::vector<std::u16string>{u"Caption-Abstract", u"<empty>", u"title"}));
}

// Other programs make both objects by their class ids through the program's
// object map; their calls arrive through this thread's messages.
// In a process of its own: the road's closing ends the process's service
// of other programs' calls, which later tests of this program rely on.
TEST_F(SearchEngineObject, AnotherProgramMakesSearchAndQueryObjectsByTheirClassIds) {
  if (!testsupport::InFreshProcess()) return;
  // The unknown id makes the second element that the tool prints as (empty) for Tags.
  Engine().Metabase().SetSearchScopeForTesting({kCaption, 987654});
  // The program serves other programs on its GUI thread, woken by the road's window.
  ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_atlclasses_tests"));
  ASSERT_TRUE(CRKGuiThreadRoad::Open());
  // Closes the road on every way out, including a failed ASSERT in the loop.
  auto closeRoad = plat::MakeScopeExit([] { CRKGuiThreadRoad::Close(); });
  // The map has to be filled before RegisterClassObjects, which offers the classes to other
  // programs.
  RKFillObjectMap();
  struct Call {
    const char* name;
    CLSID clsid;
    std::vector<std::string> calls;
    // One line for each call, as the wait below compares the number of line ends with
    // calls.size().
    std::string printed;
  };
  const Call calls[] = {
      {"search object", CLSID_RKSearchEngine, {"Tags", "ClearScope", "GetScope"}, "{(object), (empty)}\n(empty)\n(object)\n"},
      {"query object", CLSID_RKQuery, {"AddFilter(\"No such filter\")", "ClearFilters"}, "False\n(empty)\n"},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    const COutsideCallerForTesting caller(dir_, c.clsid);
    // Served in the caller's runtime folder.
    ASSERT_EQ(COrvidaModule::Instance().RegisterClassObjects(), S_OK);
    // Each object has its own output name, so the second wait does not count lines printed for the
    // first.
    const std::string out = dir_.Posix(std::string("automate-") + (c.clsid == CLSID_RKQuery ? "query" : "search"));
    const std::unique_ptr<testsupport::ProgramChild> tool = caller.Start(c.calls, out);
    // The tool's calls are served by this thread's messages. Calling Wait straight away would
    // leave the tool waiting for an answer and this thread waiting for the tool.
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      const std::string printed = testsupport::FileBytes(out + ".out");
      // Stops when every call has printed its line, or early when the tool reports an error, so a
      // failure does not use up the whole wait.
      return std::count(printed.begin(), printed.end(), '\n') == static_cast<long>(c.calls.size()) ||
             !tool->Err().empty();
    })) << tool->Err();
    EXPECT_EQ(tool->Wait(), 0) << tool->Err();
    EXPECT_EQ(testsupport::FileBytes(out + ".out"), c.printed);
    // Withdrawn at the end of each round, as the next one registers again with a caller of its
    // own.
    EXPECT_EQ(COrvidaModule::Instance().RevokeClassObjects(), S_OK);
  }
}

TEST(SearchEngineObjects, EveryMemberChecksItsPointersWithTheClasssErrorInformation) {
  _com_ptr_t<IRKSearchEngine> engine;
  engine.Attach(RKNewScriptObject<CRKSearchEngine>());
  const VARIANT none = SearchTestOmitted();
  // Each row hands its pointer on to one member, cast to the type that member takes. SetScope is
  // the one row whose pointer is an input and not a place for a result.
  filescripttest::ExpectPointersRefused(
      {
          {"Query",
           [&](void* p) {
             return engine->Query(apptest::Bstr(u"x"), none, none, none, none,
                                  static_cast<IRKSearchEngineResult**>(p));
           }},
          {"QueryFiles",
           [&](void* p) {
             return engine->QueryFiles(apptest::Bstr(u"x"), none, none, none, none, static_cast<IFiles**>(p));
           }},
          {"Tags", [&](void* p) { return engine->Tags(static_cast<VARIANT*>(p)); }},
          {"SetScope", [&](void* p) { return engine->SetScope(static_cast<IFiles*>(p)); }, false},
          {"GetScope", [&](void* p) { return engine->GetScope(static_cast<IFiles**>(p)); }},
      },
      IID_IRKSearchEngine);
  _com_ptr_t<IRKSearchEngineResult> result;
  // Made without a search, so it holds no records and position 1 in the Item row names nothing.
  result.Attach(RKNewScriptObject<CRKSearchEngineResult>());
  filescripttest::ExpectPointersRefused(
      {
          {"Count", [&](void* p) { return result->get_Count(static_cast<LONG*>(p)); }},
          {"__NewEnum", [&](void* p) { return result->__NewEnum(static_cast<IUnknown**>(p)); }},
          {"Item", [&](void* p) { return result->Item(VARIANT(LONG(1)), static_cast<VARIANT*>(p)); }},
      },
      IID_IRKSearchEngineResult);
  _com_ptr_t<IRKSearchEngineResultItem> item;
  // An item that belongs to no record; its pointers are checked all the same.
  item.Attach(RKNewScriptObject<CRKSearchEngineResultItem>());
  filescripttest::ExpectPointersRefused(
      {
          {"File", [&](void* p) { return item->get_File(static_cast<IFile**>(p)); }},
          {"TagInfo", [&](void* p) { return item->get_TagInfo(static_cast<ITagInfo**>(p)); }},
          {"Data", [&](void* p) { return item->get_Data(static_cast<VARIANT*>(p)); }},
          {"LangID", [&](void* p) { return item->get_LangID(static_cast<BSTR*>(p)); }},
      },
      IID_IRKSearchEngineResultItem);
}

TEST(SearchEngineResultObjects, MadeByTheirClassObjectsTheyAreEmpty) {
  void* made = nullptr;
  IClassFactory* factory = CRKSearchEngineResult::MakeClassFactory();
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IRKSearchEngineResult, &made), S_OK);
  // The result keeps living on the reference that CreateInstance gave.
  factory->Release();
  _com_ptr_t<IRKSearchEngineResult> result;
  // Takes over the reference in made without adding one, which leaves made free to receive the
  // next object.
  result.Attach(static_cast<IRKSearchEngineResult*>(made));
  LONG count = -1;
  EXPECT_EQ(result->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);

  factory = CRKSearchEngineResultItem::MakeClassFactory();
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IRKSearchEngineResultItem, &made), S_OK);
  factory->Release();
  _com_ptr_t<IRKSearchEngineResultItem> item;
  item.Attach(static_cast<IRKSearchEngineResultItem*>(made));
  _com_ptr_t<IFile> file;
  EXPECT_EQ(item->get_File(&file), S_OK);
  // Having no file is not an error: the call succeeds and gives null.
  EXPECT_EQ(file, nullptr);
  VARIANT data;
  EXPECT_EQ(item->get_Data(&data), S_OK);
  // An item without a value gives an empty text and not VT_EMPTY, so a caller can read it as text
  // in either case.
  EXPECT_EQ(data.vt, VT_BSTR);
  EXPECT_EQ(data.Text(), u"");
  BSTR lang = nullptr;
  EXPECT_EQ(item->get_LangID(&lang), S_OK);
  EXPECT_EQ(filescripttest::Take(lang), u"");
}

}  // namespace
