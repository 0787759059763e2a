// The tag objects over a catalogue of JPEG files the test tags with the real
// metadata tool and imports: a file's tags counted and found by key, by
// short key and by short code; tag definitions with and without names of
// the store's language and a group; the changes of a repeatable tag
// (keywords) and of a one-value tag (title) as one table; Update and
// WriteBack read back with the sqlite3 program and the real tool; dates
// written with their zone's offset (in fresh processes under Berlin's zone
// and UTC); the version given its master's values with the propagation
// option on and not with it off; a read-only database, a file the disk
// refuses and a transaction that cannot begin.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "sq/RKSQLiteTesting.h"
#include "src/app/tests/atlclasses/TagDataCatalogue.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "win32/OleDateTime.h"
#include "win32/ScopeExit.h"

namespace {

// A key joins the group, the id, the tag and the index of its md_tag row with single backslashes,
// doubled here by the C++ literal. The row (120, 0, 2, 'title', 'Title', 0, ...) answers to
// XMP::dc\title\Title\0, since group 2 is XMP::dc.
constexpr const char16_t* kTagDataTestsSubject = u"XMP::dc\\subject\\Subject\\0";
constexpr const char16_t* kTagDataTestsTitle = u"XMP::dc\\title\\Title\\0";
constexpr const char16_t* kTagDataTestsDate = u"XMP::xmp\\CreateDate\\CreateDate\\0";

// Takes the getter as a member pointer, so one helper serves the nine text properties of ITagInfo.
// The text starts as null because the getter's failure is reported by EXPECT and does not stop the
// function.
std::string TagDataTestsText(ITagInfo* info, HRESULT (ITagInfo::*get)(BSTR*)) {
  BSTR text = nullptr;
  EXPECT_EQ((info->*get)(&text), S_OK);
  return plat::ToUtf8(filescripttest::Take(text));
}

class TagDataObject : public tagdatatest::Catalogue {
 protected:
  // Asks the metadata tool for what stands in the file itself, where Stored asks the database. A
  // write-back test needs both, as the two can differ. Several values of a tag come back one to a
  // line, such as "boat\nanchor".
  std::string Read(UINT file, const std::string& tag) { return wbtest::WriteBackDatabase::Read(db_->Posix(file), tag); }
  // The write-back of the file's object with the change made to the tag's values.
  VARIANT_BOOL ChangeAndWrite(UINT file, const char16_t* key, const std::function<void(ITagValues*)>& change,
                              bool flush, HRESULT expected = S_OK) {
    // Each call starts with a new TagData object and so from the values now stored. The change is
    // made to the TagValues object alone; Update must hand it to the TagData object before
    // WriteBack, or there is nothing changed to write. The checks are EXPECTs because an ASSERT
    // cannot be used in a function that returns a value.
    _com_ptr_t<ITagData> data = Data(file);
    _com_ptr_t<ITagValues> values = Values(data, key);
    change(values);
    EXPECT_EQ(data->Update(values), S_OK);
    // Set to the opposite of a refusal, so that a VARIANT_FALSE seen by the caller was really
    // written by WriteBack.
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(data->WriteBack(flush ? VARIANT_TRUE : VARIANT_FALSE, &result), expected);
    return result;
  }
};

// Covers the ways from a text to a tag, the failure for texts that lead to none, and the
// enumeration of the whole set.
TEST_F(TagDataObject, TagsAreCountedAndFoundByKeyShortKeyAndShortCode) {
  _com_ptr_t<ITagData> data = Data(1);
  LONG count = 0;
  ASSERT_EQ(data->get_Count(&count), S_OK);
  // File 1 keeps three tags: the two keyword lists (56 and 107) with two values each and the title
  // (120) with one. That is 2 + 2 + 1 = 5 values but a count of 3.
  EXPECT_EQ(count, 3) << "tags, not their five values";

  struct Case {
    const char16_t* key;
    UINT tag;
    std::vector<std::string> values;
  };
  // The same tag 107 is reached by the full key, by the key without its index and by the code
  // "Keywords", which the short-code table maps to the full key. "Title" and its full key lead to
  // 120 in the same way.
  const Case cases[] = {
      {kTagDataTestsSubject, 107, {"boat", "sea"}},
      {u"XMP::dc\\subject\\Subject", 107, {"boat", "sea"}},
      {u"Keywords", 107, {"boat", "sea"}},
      {u"Title", 120, {"Harbour at dawn"}},
      {kTagDataTestsTitle, 120, {"Harbour at dawn"}},
      // A tag the file has no value for.
      {kTagDataTestsDate, tagdatatest::kCreateDate, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.key));
    _com_ptr_t<ITagValues> values = Values(data, c.key);
    // A known tag without data still yields an object: it carries the tag's oid and counts zero
    // values. Only an unknown key gives no object, as the loop after this one checks.
    ASSERT_TRUE(values);
    EXPECT_EQ(Object(values).TagOid(), c.tag);
    EXPECT_EQ(Listed(values), c.values);
    ASSERT_EQ(values->get_Count(&count), S_OK);
    EXPECT_EQ(static_cast<size_t>(count), c.values.size());
  }
  // Three ways to miss: a key of the right shape that names no tag, a word that is no short code,
  // and a text with a backslash but too few parts for a key.
  for (const char16_t* unknown : {u"XMP::dc\\nothing\\Nothing\\0", u"NoSuchCode", u"a\\b"}) {
    SCOPED_TRACE(plat::ToUtf8(unknown));
    // A pointer that is neither null nor ever followed. If Values failed without clearing its out
    // parameter, the comparison with nullptr below would show it.
    ITagValues* values = reinterpret_cast<ITagValues*>(0x1);
    // Empties the thread's error object, so that the description read after the call cannot be
    // left over from an earlier one.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(data->Values(apptest::Bstr(unknown), &values), E_FAIL);
    EXPECT_EQ(values, nullptr);
    const filescripttest::ThreadError error = filescripttest::TakeThreadError();
    // rfind with position 0 can match at the start only, so this tests a prefix: the message must
    // begin with its number in brackets and an opening quote, whatever text follows.
    EXPECT_EQ(error.description.rfind(u"[45501] '", 0), 0u) << plat::ToUtf8(error.description);
    EXPECT_EQ(error.helpContext, 46000u);
  }

  // The enumerator: one TagValues object per tag, in ascending tag id.
  IUnknown* unknown = nullptr;
  // The enumerator arrives as a plain IUnknown. QueryInterface adds a reference of its own, so the
  // first one is released at once and Attach takes over the second without adding another.
  ASSERT_EQ(data->get___NewEnum(&unknown), S_OK);
  void* asked = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, &asked), S_OK);
  unknown->Release();
  _com_ptr_t<IEnumVARIANT> enumerator;
  enumerator.Attach(static_cast<IEnumVARIANT*>(asked));
  std::vector<UINT> tags;
  VARIANT item;
  ULONG fetched = 0;
  // Next hands over a reference inside the VARIANT. Clear gives it back before the next round
  // overwrites the item, and the tag's oid is copied out before that.
  while (enumerator->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    CTagValues* values = nullptr;
    ASSERT_EQ(RKGetScriptObject(item.pdispVal, IID_ITagValues, &values), S_OK);
    tags.push_back(values->TagOid());
    item.Clear();
  }
  EXPECT_EQ(tags, (std::vector<UINT>{56, 107, 120}));
}

// Follows one change through its three stages: the TagValues object, the TagData object after
// Update, and the database, which stays as it was because WriteBack is not called.
TEST_F(TagDataObject, ChangesReachTheTagDataOnlyThroughUpdate) {
  _com_ptr_t<ITagData> data = Data(1);
  _com_ptr_t<ITagValues> values = Values(data, u"Keywords");
  // Receives the answers of Add, Remove and Replace in turn; this test checks their HRESULTs and
  // the resulting lists, not the flag.
  VARIANT_BOOL added = VARIANT_FALSE;
  ASSERT_EQ(values->Add(_variant_t(u"anchor"), VARIANT_TRUE, &added), S_OK);
  ASSERT_EQ(values->Remove(_variant_t(u"sea"), &added), S_OK);
  // Values makes a new object from what the TagData object holds at that moment, so this list
  // shows the TagData object's state and not that of the changed object.
  EXPECT_EQ(Listed(Values(data, u"Keywords")), (std::vector<std::string>{"boat", "sea"}));
  ASSERT_EQ(data->Update(values), S_OK);
  // The removed value keeps its place and is only marked deleted, while the new one goes to the
  // end: boat, sea becomes boat, -sea, anchor.
  EXPECT_EQ(Listed(Values(data, u"Keywords")), (std::vector<std::string>{"boat", "-sea", "anchor"}));
  // A value handed out, and the TagData object after its Update, keep what
  // they were given when the TagValues object changes again.
  VARIANT first;
  // Positions start at 1, so this is "boat". The object is taken before the Replace below and has
  // to go on answering "boat" after it.
  ASSERT_EQ(values->Item(VARIANT(LONG(1)), &first), S_OK);
  ASSERT_EQ(values->Replace(_variant_t(u"boat"), _variant_t(u"ship"), &added), S_OK);
  EXPECT_EQ(Listed(values), (std::vector<std::string>{"ship", "-sea", "anchor"}));
  EXPECT_EQ(Listed(Values(data, u"Keywords")), (std::vector<std::string>{"boat", "-sea", "anchor"}));
  VARIANT text;
  ASSERT_EQ(apptest::Call(first.pdispVal, u"Value", {}, &text), S_OK);
  EXPECT_EQ(std::u16string(text.Text().GetString()), u"boat");
  // A tag without data before gets its entry.
  _com_ptr_t<ITagValues> date = Values(data, kTagDataTestsDate);
  // The file has no date, so the object starts empty. Update then has no entry to exchange and
  // must add one, which takes the count from 3 to 4.
  ASSERT_EQ(date->Set(_variant_t(u"2020:01:02 03:04:05")), S_OK);
  ASSERT_EQ(data->Update(date), S_OK);
  LONG count = 0;
  ASSERT_EQ(data->get_Count(&count), S_OK);
  EXPECT_EQ(count, 4);
  // Nothing reached the database.
  EXPECT_EQ(Stored(1, 107), (std::vector<std::string>{"boat", "sea"}));
  EXPECT_EQ(Stored(1, tagdatatest::kCreateDate), std::vector<std::string>{});
  // Objects that are no TagValues of ours are refused.
  EXPECT_EQ(data->Update(nullptr), E_INVALIDARG);
  _com_ptr_t<IFile> file;
  file.Attach(RKNewScriptObject<CFileScript>(1u));
  // The pointer really belongs to a File object. The cast can be used here because a COM interface
  // begins with the slots of IUnknown, so a QueryInterface through it reaches the File object,
  // which does not offer ITagValues. The answer differs from that for null: E_POINTER against
  // E_INVALIDARG.
  EXPECT_EQ(data->Update(reinterpret_cast<ITagValues*>(file.GetInterfacePtr())), E_POINTER);
}

// The TagValues objects of one tag, the TagValue objects they hand out and
// the TagData object start from one shared record: a change through any of
// them reaches none of the others, also when it comes after the others
// were made.
TEST_F(TagDataObject, ObjectsSharingATagsRecordNeverSeeEachOthersChanges) {
  // The objects are made first and changed afterwards. A change must therefore copy the shared
  // record before it writes, or the new text would turn up in the lists of the others.
  _com_ptr_t<ITagData> data = Data(1);
  _com_ptr_t<ITagValues> first = Values(data, u"Keywords");
  _com_ptr_t<ITagValues> second = Values(data, u"Keywords");
  VARIANT boat;
  // Taken from the second object while its list is unchanged; it is read again only after both
  // objects and the TagData object have moved on.
  ASSERT_EQ(second->Item(VARIANT(LONG(1)), &boat), S_OK);
  VARIANT_BOOL done = VARIANT_FALSE;
  ASSERT_EQ(first->Replace(_variant_t(u"boat"), _variant_t(u"ship"), &done), S_OK);
  EXPECT_EQ(Listed(first), (std::vector<std::string>{"ship", "sea"}));
  EXPECT_EQ(Listed(second), (std::vector<std::string>{"boat", "sea"}));
  EXPECT_EQ(Listed(Values(data, u"Keywords")), (std::vector<std::string>{"boat", "sea"}));
  // The Update changes the TagData object's set, not the objects made from it before.
  ASSERT_EQ(data->Update(first), S_OK);
  EXPECT_EQ(Listed(second), (std::vector<std::string>{"boat", "sea"}));
  EXPECT_EQ(Listed(Values(data, u"Keywords")), (std::vector<std::string>{"ship", "sea"}));
  // Nor does it reach the store's cached values, which a new object reads.
  EXPECT_EQ(Listed(Values(Data(1), u"Keywords")), (std::vector<std::string>{"boat", "sea"}));
  // Nor does a change of the object the value came from reach the value.
  ASSERT_EQ(second->Remove(_variant_t(u"boat"), &done), S_OK);
  // The second object now differs from the TagData object in both ways: its own "boat" is deleted,
  // and it knows nothing of "ship". The TagData object's list is read again next to show that no
  // Update means no effect.
  EXPECT_EQ(Listed(second), (std::vector<std::string>{"-boat", "sea"}));
  EXPECT_EQ(Listed(Values(data, u"Keywords")), (std::vector<std::string>{"ship", "sea"}));
  VARIANT text;
  ASSERT_EQ(apptest::Call(boat.pdispVal, u"Value", {}, &text), S_OK);
  EXPECT_EQ(std::u16string(text.Text().GetString()), u"boat");
  // Releases the value object that the VARIANT holds.
  boat.Clear();
  // The objects the enumerator hands out share the set in the same way.
  IUnknown* unknown = nullptr;
  ASSERT_EQ(data->get___NewEnum(&unknown), S_OK);
  _com_ptr_t<IUnknown> held;
  // Takes over the reference handed out, so it is released at the end of the test even if an
  // ASSERT below leaves early.
  held.Attach(unknown);
  void* asked = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, &asked), S_OK);
  _com_ptr_t<IEnumVARIANT> enumerator;
  enumerator.Attach(static_cast<IEnumVARIANT*>(asked));
  // The objects are kept rather than dropped in the loop: the change below must come when all
  // three have been handed out and are alive together.
  std::vector<_com_ptr_t<ITagValues>> listed;
  VARIANT item;
  ULONG fetched = 0;
  while (enumerator->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    void* values = nullptr;
    ASSERT_EQ(item.pdispVal->QueryInterface(IID_ITagValues, &values), S_OK);
    // The new list element takes over the reference QueryInterface gave, so clearing the item
    // afterwards releases only the VARIANT's own.
    listed.emplace_back().Attach(static_cast<ITagValues*>(values));
    item.Clear();
  }
  ASSERT_EQ(listed.size(), 3u);
  // The enumeration goes by ascending tag oid (56, 107, 120), so index 1 is the keywords' object.
  // The check guards the lines below, which expect the keyword texts.
  ASSERT_EQ(Object(listed[1]).TagOid(), 107u);
  ASSERT_EQ(listed[1]->Add(_variant_t(u"anchor"), VARIANT_TRUE, &done), S_OK);
  EXPECT_EQ(Listed(listed[1]), (std::vector<std::string>{"ship", "sea", "anchor"}));
  EXPECT_EQ(Listed(Values(data, u"Keywords")), (std::vector<std::string>{"ship", "sea"}));
}

// What the store tells of a definition: its key, group and short code.
TEST_F(TagDataObject, TagInfoGivesWhatTheStoreKnowsOfTheDefinition) {
  _com_ptr_t<ITagData> data = Data(1);
  struct Case {
    const char* what;
    // A function rather than a ready object, so that it is made inside the loop, where a failure
    // is reported with the name of its case.
    std::function<_com_ptr_t<ITagInfo>()> info;
    // The expected texts in the order named here, which must be the order of the getters in the
    // members array below; the two lists are compared position by position.
    std::vector<std::string> texts;  // Key, ID, Tag, Name, Description, GroupID, GroupName, ShortCode, NativeType
    bool writable, repeatable;
  };
  // Makes a function for later use. The key is captured by value, since it is a parameter gone by
  // then, and the TagData object by reference, which works because it lives as long as the cases.
  auto ofValues = [&](const char16_t* key) {
    return [&data, key] {
      ITagInfo* info = nullptr;
      EXPECT_EQ(Values(data, key)->get_TagInfo(&info), S_OK);
      _com_ptr_t<ITagInfo> held;
      held.Attach(info);
      return held;
    };
  };
  // Reaches the definition through the tag's first value. It needs a tag that has one, so it suits
  // the title but not the date, which is empty in file 1.
  auto ofValue = [&](const char16_t* key) {
    return [&data, key] {
      VARIANT item;
      EXPECT_EQ(Values(data, key)->Item(VARIANT(LONG(1)), &item), S_OK);
      void* asked = nullptr;
      EXPECT_EQ(item.pdispVal->QueryInterface(IID_ITagValue, &asked), S_OK);
      _com_ptr_t<ITagValue> value;
      value.Attach(static_cast<ITagValue*>(asked));
      ITagInfo* info = nullptr;
      EXPECT_EQ(value->get_TagInfo(&info), S_OK);
      _com_ptr_t<ITagInfo> held;
      held.Attach(info);
      return held;
    };
  };
  // A definition filled in by hand under an oid the catalogue does not use. Its id and tag come
  // from the structure itself; key, group and short code would have to come from the store and so
  // stay empty.
  VXMetabase::STag lonely;
  lonely.oid = 4000;
  lonely.id = u"lonely";
  lonely.tag = u"Lonely";
  // Group 2 has the name "Dublin Core" in md_tag_group_name, so GroupID and GroupName differ for
  // the first two cases. The date's group has no name there, and GroupName repeats the id,
  // XMP::xmp. A tag without names answers Name with its own tag text, but a missing description
  // stays empty.
  const Case cases[] = {
      {"a repeatable tag of a named group, with a short code",
       ofValues(u"Keywords"),
       {"XMP::dc\\subject\\Subject\\0", "subject", "Subject", "Subject", "", "XMP::dc", "Dublin Core", "Keywords",
        "string"},
       true,
       true},
      {"a one-value tag, through one of its values",
       ofValue(u"Title"),
       {"XMP::dc\\title\\Title\\0", "title", "Title", "Title", "", "XMP::dc", "Dublin Core", "Title", "lang-alt"},
       true,
       false},
      {"a group without names, no short code",
       ofValues(kTagDataTestsDate),
       {"XMP::xmp\\CreateDate\\CreateDate\\0", "CreateDate", "CreateDate", "CreateDate", "", "XMP::xmp", "XMP::xmp",
        "", "date"},
       true,
       false},
      {"a definition the store does not know: no key, group or short code",
       [&] {
         _com_ptr_t<ITagInfo> held;
         held.Attach(RKNewScriptObject<CTagInfo>(lonely));
         return held;
       },
       {"", "lonely", "Lonely", "Lonely", "", "", "", "", ""},
       false,
       false},
  };
  using Get = HRESULT (ITagInfo::*)(BSTR*);
  // Keep this order in step with the texts of the cases; a getter moved here without its text
  // would be compared with its neighbour's.
  const Get members[] = {&ITagInfo::get_Key,         &ITagInfo::get_ID,          &ITagInfo::get_Tag,
                         &ITagInfo::get_Name,        &ITagInfo::get_Description, &ITagInfo::get_GroupID,
                         &ITagInfo::get_GroupName,   &ITagInfo::get_ShortCode,   &ITagInfo::get_NativeType};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _com_ptr_t<ITagInfo> info = c.info();
    ASSERT_TRUE(info);
    std::vector<std::string> texts;
    for (Get get : members) texts.push_back(TagDataTestsText(info, get));
    EXPECT_EQ(texts, c.texts);
    // 1 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that leaves its out
    // parameter untouched fails in either case.
    VARIANT_BOOL writable = 1, repeatable = 1;
    ASSERT_EQ(info->get_Writable(&writable), S_OK);
    ASSERT_EQ(info->get_Repeatable(&repeatable), S_OK);
    EXPECT_EQ(writable, c.writable ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(repeatable, c.repeatable ? VARIANT_TRUE : VARIANT_FALSE);
  }
}

// Names and descriptions in the store's language ("en"), else English, else
// neutral, else (names only) the tag's own name.
TEST_F(TagDataObject, TagInfoNamesFallBackToEnglishNeutralAndTheTagsName) {
  // The same texts serve as names and as descriptions, so each case shows where the two agree and
  // that they part only at the last step of the fallback.
  struct Case {
    const char* what;
    std::vector<VXLangString> texts;
    const char* name;
    const char* description;
  };
  // The German text comes first in the lists, so a getter that simply took the first entry would
  // fail. With German alone the name falls back to the tag's "Subject", while the description is
  // empty rather than German.
  const Case cases[] = {
      {"the store's language", {{u"de", u"Stichwort"}, {u"en", u"Keyword"}}, "Keyword", "Keyword"},
      {"another English", {{u"de", u"Stichwort"}, {u"en-gb", u"Key word"}}, "Key word", "Key word"},
      {"neutral", {{u"de", u"Stichwort"}, {u"", u"Keyword (neutral)"}}, "Keyword (neutral)", "Keyword (neutral)"},
      {"German only", {{u"de", u"Stichwort"}}, "Subject", ""},
      {"none", {}, "Subject", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VXMetabase::STag tag;
    // Fills a local copy of the real definition. The texts put into it below reach the CTagInfo
    // object made from it, while the store's own definition keeps its names.
    ASSERT_TRUE(db_->Store().GetTag(107, tag, nullptr, true));
    tag.names = c.texts;
    tag.descriptions = c.texts;
    _com_ptr_t<ITagInfo> info;
    info.Attach(RKNewScriptObject<CTagInfo>(tag));
    EXPECT_EQ(TagDataTestsText(info, &ITagInfo::get_Name), c.name);
    EXPECT_EQ(TagDataTestsText(info, &ITagInfo::get_Description), c.description);
  }
}

// One step of a change: the member, its texts, and what it answers.
struct TagDataStep {
  // kAdd and kAddTwice call the same member and differ in its Unique argument: true for the first,
  // which will not append an equal text again, false for the second, which will.
  enum Op { kClear, kSet, kSetRaw, kAdd, kAddTwice, kAddRaw, kRemove, kRemoveRaw, kReplace, kSort } op;
  const char16_t* text = u"";
  const char16_t* other = u"";
  HRESULT hr = S_OK;
  // The flag expected from the member. Steps without such an answer keep the default, because the
  // runner reports false for them.
  bool result = false;
};

// Runs one step and passes on the member's HRESULT. Clear, Set, SetRaw and Sort have no flag to
// give, so result is set to false first and the caller can compare it after any step.
HRESULT TagDataTestsRun(ITagValues* values, const TagDataStep& step, VARIANT_BOOL& result) {
  result = VARIANT_FALSE;
  const _variant_t text(step.text), other(step.other);
  switch (step.op) {
    case TagDataStep::kClear: return values->Clear();
    case TagDataStep::kSet: return values->Set(text);
    case TagDataStep::kSetRaw: return values->SetRaw(text);
    case TagDataStep::kAdd: return values->Add(text, VARIANT_TRUE, &result);
    case TagDataStep::kAddTwice: return values->Add(text, VARIANT_FALSE, &result);
    case TagDataStep::kAddRaw: return values->AddRaw(text, VARIANT_TRUE, &result);
    case TagDataStep::kRemove: return values->Remove(text, &result);
    case TagDataStep::kRemoveRaw: return values->RemoveRaw(text, &result);
    case TagDataStep::kReplace: return values->Replace(text, other, &result);
    case TagDataStep::kSort: return values->Sort();
  }
  // Reached only by a value outside the enumeration, since each enumerator returns from the
  // switch.
  return E_UNEXPECTED;
}

// Keywords are repeatable, the title is not; "-" marks a value deleted, "raw:" a raw one.
TEST_F(TagDataObject, ChangesOfARepeatableTagAndOfAOneValueTag) {
  using S = TagDataStep;
  struct Case {
    const char* what;
    const char16_t* key;
    // Run in order on one object, so a later step sees what the earlier ones left.
    std::vector<TagDataStep> steps;
    std::vector<std::string> listed;
  };
  // On keywords a Set first marks what is there as deleted, then appends: boat, sea becomes -boat,
  // -sea, one, and the second Set gives -boat, -sea, -one, two. On the title it takes the place of
  // the one value, leaving just "two". An Add that revives a deleted text answers false, as
  // nothing was appended.
  const Case cases[] = {
      {"Clear keeps the keywords, deleted", u"Keywords", {{S::kClear}}, {"-boat", "-sea"}},
      {"Clear keeps the title, deleted", u"Title", {{S::kClear}}, {"-Harbour at dawn"}},
      {"Set twice on keywords keeps the old ones deleted",
       u"Keywords",
       {{S::kSet, u"one"}, {S::kSet, u"two"}},
       {"-boat", "-sea", "-one", "two"}},
      {"Set twice on the title leaves one value", u"Title", {{S::kSet, u"one"}, {S::kSet, u"two"}}, {"two"}},
      {"SetRaw on the title leaves one value", u"Title", {{S::kSetRaw, u"Raw title"}}, {"raw:Raw title"}},
      {"SetRaw on keywords keeps the old ones deleted", u"Keywords", {{S::kSetRaw, u"k"}}, {"-boat", "-sea", "raw:k"}},
      {"Add of an existing text revives it",
       u"Keywords",
       {{S::kClear}, {S::kAdd, u"boat", u"", S_OK, false}},
       {"boat", "-sea"}},
      {"Add of a text differing in case appends it",
       u"Keywords",
       {{S::kAdd, u"Boat", u"", S_OK, true}},
       {"boat", "sea", "Boat"}},
      {"Add without Unique appends a duplicate", u"Keywords", {{S::kAddTwice, u"boat", u"", S_OK, true}},
       {"boat", "sea", "boat"}},
      {"AddRaw of a new raw text appends it", u"Keywords", {{S::kAddRaw, u"raw", u"", S_OK, true}},
       {"boat", "sea", "raw:raw"}},
      {"Add after Clear on the title is refused",
       u"Title",
       {{S::kClear}, {S::kAdd, u"new", u"", E_FAIL, false}},
       {"-Harbour at dawn"}},
      {"Remove on the title is always refused",
       u"Title",
       {{S::kRemove, u"Harbour at dawn", u"", E_FAIL, false}, {S::kRemoveRaw, u"x", u"", E_FAIL, false}},
       {"Harbour at dawn"}},
      {"Remove marks the keyword deleted", u"Keywords", {{S::kRemove, u"sea", u"", S_OK, true}}, {"boat", "-sea"}},
      {"Remove of a text that is not there", u"Keywords", {{S::kRemove, u"Sea", u"", S_OK, false}}, {"boat", "sea"}},
      {"Replace changes every equal value",
       u"Keywords",
       {{S::kAddTwice, u"sea", u"", S_OK, true}, {S::kReplace, u"sea", u"ocean", S_OK, true}},
       {"boat", "ocean", "ocean"}},
      {"Replace on the title", u"Title", {{S::kReplace, u"Harbour at dawn", u"Harbour at noon", S_OK, true}},
       {"Harbour at noon"}},
      // The imported values have no language, a script's are in the store's.
      {"Sort orders by language, then by text",
       u"Keywords",
       {{S::kAdd, u"zebra", u"", S_OK, true}, {S::kAdd, u"anchor", u"", S_OK, true}, {S::kSort}},
       {"boat", "sea", "anchor", "zebra"}},
  };
  // One TagData object serves all cases. No case calls Update, so each new TagValues object starts
  // again from boat and sea, or from the one title.
  _com_ptr_t<ITagData> data = Data(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _com_ptr_t<ITagValues> values = Values(data, c.key);
    for (const TagDataStep& step : c.steps) {
      VARIANT_BOOL result = VARIANT_TRUE;
      SetErrorInfo(0, nullptr);
      EXPECT_EQ(TagDataTestsRun(values, step, result), step.hr) << plat::ToUtf8(step.text);
      EXPECT_EQ(result, step.result ? VARIANT_TRUE : VARIANT_FALSE) << plat::ToUtf8(step.text);
      // The steps expected to fail do so with the same numbered message, whether it is an Add or a
      // Remove on the one-value tag. The list compared after the steps shows that the refused step
      // changed nothing.
      if (step.hr == E_FAIL) {
        const filescripttest::ThreadError error = filescripttest::TakeThreadError();
        EXPECT_EQ(error.description.rfind(u"[45502] '", 0), 0u) << plat::ToUtf8(error.description);
      }
    }
    EXPECT_EQ(Listed(values), c.listed);
  }
}

TEST_F(TagDataObject, ItemGivesEachRecordAndRefusesPositionsOutside) {
  _com_ptr_t<ITagValues> values = Values(Data(1), u"Keywords");
  // Marks both keywords deleted, and the cases below still reach them: Item counts the records in
  // the list, deleted ones included, so positions 1 and 2 stay valid.
  ASSERT_EQ(values->Clear(), S_OK);
  struct Case {
    VARIANT index;
    HRESULT hr;
    const char16_t* text;
  };
  // A text that reads as a number is accepted as a position, so u"2" gives "sea". Of two records,
  // 0 and 3 lie just outside the range 1 to 2, and "first" is no number at all.
  const Case cases[] = {
      {VARIANT(LONG(1)), S_OK, u"boat"},       {VARIANT(LONG(2)), S_OK, u"sea"},
      {VARIANT(u"2"), S_OK, u"sea"},          {VARIANT(LONG(0)), E_INVALIDARG, nullptr},
      {VARIANT(LONG(3)), E_INVALIDARG, nullptr}, {VARIANT(u"first"), E_INVALIDARG, nullptr},
  };
  for (const Case& c : cases) {
    VARIANT item;
    EXPECT_EQ(values->Item(c.index, &item), c.hr);
    // Holds for refusals too: the result is then an object of value null, not an empty VARIANT.
    // The check comes before pdispVal is read, as that member means something only with this type.
    ASSERT_EQ(item.vt, VT_DISPATCH);
    if (c.text == nullptr) {
      EXPECT_EQ(item.pdispVal, nullptr);
      continue;
    }
    VARIANT text;
    ASSERT_EQ(apptest::Call(item.pdispVal, u"Value", {}, &text), S_OK);
    EXPECT_EQ(std::u16string(text.Text().GetString()), c.text);
  }
}

// What a script reads of a value through IDispatch::Invoke (Value and
// RAWValue put straight into the result) answers as the interface's
// dispatch table answers, for the reads that go straight and for the calls
// that do not (other flags, arguments, an interface id, no result).
TEST_F(TagDataObject, AValueReadThroughInvokeAnswersAsTheDispatchTable) {
  // The two texts differ in their letters, so a mix-up of Value and RAWValue would show.
  VXMetabase::STagValue stored(7);
  stored.value = VXLangString(u"en", u"harbour at dawn");
  stored.raw = VXLangString(CString(), u"Harbour_at_dawn");
  _com_ptr_t<ITagValue> held;
  // The plain class pointer is kept beside the owning one because the test calls two
  // implementations of Invoke, and the second can be named only through the class. The object
  // lives as long as held does.
  CTagValue* value = RKNewScriptObject<CTagValue>(std::make_shared<const VXMetabase::STagValue>(stored));
  held.Attach(value);
  VARIANT argument(LONG(1));
  DISPID named = DISPID_PROPERTYPUT;
  // The members are the arguments, the ids of the named ones, and the counts of both. A property
  // put names its new value with DISPID_PROPERTYPUT, as Automation requires, hence the extra
  // pointer and the second 1 in the last set.
  DISPPARAMS none{}, one{&argument, nullptr, 1, 0}, put{&argument, &named, 1, 1};
  struct Case {
    const char* name;
    DISPID id;
    WORD flags;
    DISPPARAMS* params;
    bool result;
    bool otherInterface;
    const char16_t* text;  // null: no text expected
  };
  constexpr WORD kGet = DISPATCH_PROPERTYGET, kMethod = DISPATCH_METHOD;
  // The first four are reads that must give a text. The others change one thing each, such as the
  // flags or the interface id, and are judged only by whether both ways answer alike.
  const Case cases[] = {
      {"Value", DISPID_VALUE, kGet, &none, true, false, u"harbour at dawn"},
      {"Value, no parameters", DISPID_VALUE, kGet, nullptr, true, false, u"harbour at dawn"},
      {"Value as a script's call", DISPID_VALUE, kGet | kMethod, &none, true, false, u"harbour at dawn"},
      {"RAWValue", 11, kGet, &none, true, false, u"Harbour_at_dawn"},
      {"Value called as a method", DISPID_VALUE, kMethod, &none, true, false, nullptr},
      {"Value with an argument", DISPID_VALUE, kGet, &one, true, false, nullptr},
      {"Value put", DISPID_VALUE, DISPATCH_PROPERTYPUT, &put, true, false, nullptr},
      {"Value of another interface", DISPID_VALUE, kGet, &none, true, true, nullptr},
      {"Value without a result", DISPID_VALUE, kGet, &none, false, false, nullptr},
      {"TagInfo", 1, kGet, &none, true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VARIANT straight, table;
    // Both start from the same odd value, so a way that writes the argument index where the other
    // leaves it alone is found out.
    UINT errStraight = 99, errTable = 99;
    const IID& iid = c.otherInterface ? IID_ITagValue : IID_NULL;
    const HRESULT hrStraight = value->Invoke(c.id, iid, 0, c.flags, c.params, c.result ? &straight : nullptr,
                                             nullptr, &errStraight);
    // Naming the base class switches off the virtual call, so this runs the general implementation
    // on the same object with the same arguments.
    const HRESULT hrTable = value->plat::com::IDispatchImpl<ITagValue>::Invoke(
        c.id, iid, 0, c.flags, c.params, c.result ? &table : nullptr, nullptr, &errTable);
    EXPECT_EQ(hrStraight, hrTable);
    EXPECT_EQ(errStraight, errTable);
    EXPECT_EQ(straight.vt, table.vt);
    // Equality alone would also hold if both ways failed alike, so the plain reads are checked
    // against the known text as well.
    if (c.text != nullptr) {
      EXPECT_EQ(hrStraight, S_OK);
      EXPECT_EQ(straight.vt, VT_BSTR);
      EXPECT_EQ(std::u16string(straight.Text().GetString()), c.text);
    }
    if (straight.vt == VT_BSTR) {
      EXPECT_EQ(straight.Text(), table.Text());
    }
  }
}

// Two tags are changed in separate objects and gathered by two Updates, then one WriteBack stores
// both and writes the file.
TEST_F(TagDataObject, UpdateAndWriteBackWithFlushReachTheDatabaseAndTheFile) {
  _com_ptr_t<ITagData> data = Data(1);
  _com_ptr_t<ITagValues> keywords = Values(data, u"Keywords"), title = Values(data, u"Title");
  VARIANT_BOOL done = VARIANT_FALSE;
  ASSERT_EQ(keywords->Remove(_variant_t(u"sea"), &done), S_OK);
  ASSERT_EQ(keywords->Add(_variant_t(u"anchor"), VARIANT_TRUE, &done), S_OK);
  ASSERT_EQ(title->Set(_variant_t(u"Harbour at noon")), S_OK);
  ASSERT_EQ(data->Update(keywords), S_OK);
  ASSERT_EQ(data->Update(title), S_OK);
  VARIANT result;
  // Called by name through IDispatch, as a script would, so the answer arrives as a VARIANT whose
  // type is checked along with its value.
  ASSERT_EQ(apptest::Call(data, u"WriteBack", {_variant_t(true)}, &result), S_OK) << AppLog();
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE) << AppLog();

  // Stored sorts by text, which puts "anchor" first. The file, read two lines further down, keeps
  // the order of the list: "boat", then the appended "anchor". The deleted "sea" is gone from
  // both.
  EXPECT_EQ(Stored(1, 107), (std::vector<std::string>{"anchor", "boat"}));
  EXPECT_EQ(Stored(1, tagdatatest::kTitle), std::vector<std::string>{"Harbour at noon"});
  EXPECT_EQ(Read(1, "XMP-dc:Subject"), "boat\nanchor");
  EXPECT_EQ(Read(1, "XMP-dc:Title"), "Harbour at noon");
  EXPECT_EQ(db_->PendingRows(1), 0) << "written into the file";
  // A new object sees what was stored.
  EXPECT_EQ(Listed(Values(Data(1), u"Title")), std::vector<std::string>{"Harbour at noon"});
}

TEST_F(TagDataObject, ClearedValuesAreDeletedByTheWriteBack) {
  EXPECT_EQ(ChangeAndWrite(1, u"Keywords", [](ITagValues* values) { EXPECT_EQ(values->Clear(), S_OK); }, true),
            VARIANT_TRUE)
      << AppLog();
  // The records marked deleted by Clear lead to rows removed, not to empty ones kept.
  EXPECT_EQ(Stored(1, 107), std::vector<std::string>{});
  EXPECT_EQ(Read(1, "XMP-dc:Subject"), "");
  // The title was never passed to Update, so clearing the keywords must leave it in the file.
  EXPECT_EQ(Read(1, "XMP-dc:Title"), "Harbour at dawn");
}

// A date-time tag takes the offset of the local zone at the date written:
// Berlin's summer offset whatever the season of the run, and none at UTC.
// Each zone in a process of its own, set before the engine's threads run.
class TagDataDates : public TagDataObject {
 protected:
  // The constructor runs before SetUp, which therefore skips Build and leaves it to WriteDate.
  TagDataDates() { buildInSetUp_ = false; }
  void WriteDate(const char* zone, const std::string& expected) {
    const testsupport::ScopedTimeZone local(zone);
    Build();
    // A failed ASSERT inside Build returns only from Build, so the failure has to be asked for
    // here before the catalogue is used.
    ASSERT_FALSE(HasFatalFailure());
    // The date carries no zone. The first of May lies in Berlin's summer time, so 13:45:10 must
    // become 13:45:10.00+02:00, with the clock time unchanged.
    const VARIANT date = VARIANT::Of(VT_DATE, DATE(COleDateTime(2024, 5, 1, 13, 45, 10)));
    EXPECT_EQ(ChangeAndWrite(1, kTagDataTestsDate, [&](ITagValues* values) { EXPECT_EQ(values->Set(date), S_OK); }, true),
              VARIANT_TRUE)
        << AppLog();
    EXPECT_EQ(Stored(1, tagdatatest::kCreateDate), std::vector<std::string>{expected});
    EXPECT_EQ(Read(1, "XMP-xmp:CreateDate"), expected);
  }
};

TEST_F(TagDataDates, InBerlinWithTheSummerOffset) {
  // The zone is set and the catalogue built only where this answers true; otherwise the body ends
  // here without touching the environment.
  if (!testsupport::InFreshProcess()) return;
  WriteDate("Europe/Berlin", "2024:05:01 13:45:10.00+02:00");
}

TEST_F(TagDataDates, AtUTCWithoutAnOffset) {
  if (!testsupport::InFreshProcess()) return;
  WriteDate("UTC", "2024:05:01 13:45:10.00");
}

// One rule set with the key "XMP", the name the test gives when it links the files. Its command
// covers the XMP tags as a whole, the title among them.
constexpr const char16_t* kTagDataTestsRules =
    uR"(<propagation><rules>
  <ruleset key="XMP"><name lang="en">XMP</name><rule><command>-xmp:all</command></rule></ruleset>
</rules></propagation>)";

TEST_F(TagDataObject, TheVersionReceivesTheValuesWhileThePropagationOptionIsOn) {
  ASSERT_TRUE(db_->Store().LoadPropagation(metabasetest::XmlRoot(kTagDataTestsRules)));
  // Makes file 2 a version of file 1 under the rule set "XMP". The rules are loaded first, so the
  // key is known when it is used.
  db_->Versions(0, {u"XMP"}, 1, {2});
  struct Case {
    const char* what;
    __int64 option;
    const char16_t* title;
    const char* versionTitle;
  };
  // The order matters: with the option off, file 2 must still have no title, which could no longer
  // be told once the other case had given it one. The titles differ so that each round is a change
  // of its own.
  const Case cases[] = {{"off", 0, u"Quiet harbour", ""}, {"on", 1, u"Busy harbour", "Busy harbour"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db_->Engine().VXPGetProperty(71)->SetInt(c.option);
    EXPECT_EQ(ChangeAndWrite(1, u"Title", [&](ITagValues* values) { EXPECT_EQ(values->Set(_variant_t(c.title)), S_OK); },
                             true),
              VARIANT_TRUE)
        << AppLog();
    EXPECT_EQ(Read(1, "XMP-dc:Title"), plat::ToUtf8(c.title));
    EXPECT_EQ(Read(2, "XMP-dc:Title"), c.versionTitle);
  }
}

TEST_F(TagDataObject, AReadOnlyDatabaseIsRefusedWithAFalseResult) {
  db_->DB().Close();
  // Opens the same database again with the third argument true, which makes it read-only; the test
  // further down that needs a writing connection passes false there.
  ASSERT_EQ(db_->DB().Open(db_->Path().c_str(), 1, true, true, true, 15), 0);
  SetErrorInfo(0, nullptr);
  // Set and Update still succeed, as they work on the objects in memory. The refusal comes from
  // WriteBack, with an error and a false result together.
  EXPECT_EQ(ChangeAndWrite(1, u"Title", [](ITagValues* values) { EXPECT_EQ(values->Set(_variant_t(u"x")), S_OK); },
                           true, E_FAIL),
            VARIANT_FALSE);
  const filescripttest::ThreadError error = filescripttest::TakeThreadError();
  EXPECT_EQ(error.description.rfind(u"[45010] '", 0), 0u) << plat::ToUtf8(error.description);
  EXPECT_EQ(Stored(1, tagdatatest::kTitle), std::vector<std::string>{"Harbour at dawn"});
}

TEST_F(TagDataObject, AFileTheDiskRefusesGivesAFalseResultAndTheLogNamesIt) {
  // Takes away the write permission of the file alone; the database can still be written.
  // WriteBack then answers S_OK with a false result, unlike the E_FAIL for a read-only database.
  ASSERT_EQ(::chmod(db_->Posix(1).c_str(), 0444), 0);
  EXPECT_EQ(ChangeAndWrite(1, u"Title", [](ITagValues* values) { EXPECT_EQ(values->Set(_variant_t(u"Kept")), S_OK); },
                           true),
            VARIANT_FALSE);
  EXPECT_NE(AppLog().find(db_->Posix(1)), std::string::npos) << AppLog();
  EXPECT_EQ(Read(1, "XMP-dc:Title"), "Harbour at dawn");
  // The value is stored and waits for the next write-back.
  EXPECT_EQ(Stored(1, tagdatatest::kTitle), std::vector<std::string>{"Kept"});
  // The rows still pending are what a later write-back has to work from, so a failed file must not
  // clear them.
  EXPECT_GT(db_->PendingRows(1), 0);
}

// Another connection holds the write lock past the busy time-out.
TEST_F(TagDataObject, ATransactionThatCannotBeginChangesNothing) {
  // The engine waits a fifth of a second for the lock, not the program's time.
  const DWORD busy = plat::sq::SetBusyTimeForTesting(db_->DB(), 200);
  // Puts back the earlier time-out however the test ends, including by a failed ASSERT.
  auto restore = plat::MakeScopeExit([&] { plat::sq::SetBusyTimeForTesting(db_->DB(), busy); });
  CRKSQLite other;
  ASSERT_EQ(other.Open(db_->Path().c_str(), 1, false, true, true, 1), 0);
  // Counted before the lock is taken and compared at the end, so the test does not depend on how
  // many rows the import left pending.
  const __int64 pending = db_->PendingRows(1);
  // IMMEDIATE takes SQLite's write lock at once, without a write having to happen. Others can
  // still read, so the file's values are found and it is the engine's own transaction that fails
  // to start.
  ASSERT_EQ(other.Execute(u"BEGIN IMMEDIATE"), 0);
  EXPECT_EQ(ChangeAndWrite(1, u"Title", [](ITagValues* values) { EXPECT_EQ(values->Set(_variant_t(u"Late")), S_OK); },
                           false),
            VARIANT_FALSE);
  // Gives up the lock before the results are checked; nothing was written under it.
  ASSERT_EQ(other.Execute(u"ROLLBACK"), 0);
  other.Close();
  EXPECT_NE(AppLog().find("beginning the transaction"), std::string::npos) << AppLog();
  EXPECT_EQ(Stored(1, tagdatatest::kTitle), std::vector<std::string>{"Harbour at dawn"});
  EXPECT_EQ(db_->PendingRows(1), pending);
}

}  // namespace

namespace {

// The store refuses the title's new text part-way through the file's values
// (a trigger of the test's): the keyword stored before it goes again.
TEST_F(TagDataObject, AStoreThatFailsPartWayKeepsNoneOfTheValues) {
  // RAISE(ABORT) undoes the statement that fired the trigger but leaves the transaction and its
  // earlier statements standing. The keyword "fine" can therefore vanish only if the store rolls
  // the transaction back itself.
  ASSERT_EQ(db_->DB().Execute(u"CREATE TRIGGER tagdata_refuses BEFORE INSERT ON md_tag_data "
                              u"WHEN NEW.tdata = 'poison' BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  _com_ptr_t<ITagData> data = Data(1);
  _com_ptr_t<ITagValues> keywords = Values(data, u"Keywords"), title = Values(data, u"Title");
  VARIANT_BOOL added = VARIANT_FALSE;
  ASSERT_EQ(keywords->Add(_variant_t(u"fine"), VARIANT_TRUE, &added), S_OK);
  // The text the trigger waits for; Set and Update accept it, as the database sees it only in
  // WriteBack.
  ASSERT_EQ(title->Set(_variant_t(u"poison")), S_OK);
  ASSERT_EQ(data->Update(keywords), S_OK);
  ASSERT_EQ(data->Update(title), S_OK);
  const __int64 pending = db_->PendingRows(1);
  // Begins as true, so the false expected below must come from the call, which reports this
  // failure through the result and not through its HRESULT.
  VARIANT_BOOL result = VARIANT_TRUE;
  EXPECT_EQ(data->WriteBack(VARIANT_TRUE, &result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  EXPECT_NE(AppLog().find("storing the values failed"), std::string::npos) << AppLog();
  EXPECT_EQ(Stored(1, 107), (std::vector<std::string>{"boat", "sea"}));
  EXPECT_EQ(Stored(1, tagdatatest::kTitle), std::vector<std::string>{"Harbour at dawn"});
  EXPECT_EQ(db_->PendingRows(1), pending);
  // The write to the file was asked for with VARIANT_TRUE, yet it must not happen once storing has
  // failed, or file and database would disagree.
  EXPECT_EQ(Read(1, "XMP-dc:Subject"), "boat\nsea");
}

// Each member with a null and with a read-only out pointer; the key with a null text.
TEST_F(TagDataObject, EveryMemberChecksItsPointersWithTheClasssErrorInformation) {
  // The lines up to the tables below obtain one live object of each of the four interfaces, each
  // reached from the one before as a script would reach it.
  _com_ptr_t<ITagData> data = Data(1);
  _com_ptr_t<ITagValues> values = Values(data, u"Keywords");
  VARIANT item;
  ASSERT_EQ(values->Item(VARIANT(LONG(1)), &item), S_OK);
  void* asked = nullptr;
  ASSERT_EQ(item.pdispVal->QueryInterface(IID_ITagValue, &asked), S_OK);
  _com_ptr_t<ITagValue> value;
  value.Attach(static_cast<ITagValue*>(asked));
  ITagInfo* rawInfo = nullptr;
  ASSERT_EQ(values->get_TagInfo(&rawInfo), S_OK);
  _com_ptr_t<ITagInfo> info;
  info.Attach(rawInfo);
  // The cases receive their pointer untyped, so that one checker can serve getters of different
  // types; these two spare the casts used most.
  auto b = [](void* p) { return static_cast<BSTR*>(p); };
  auto vb = [](void* p) { return static_cast<VARIANT_BOOL*>(p); };
  const _variant_t text(u"boat");
  // Each case passes the pointer it is given as the member's out parameter. The key's case
  // differs: the pointer stands for the key text, the out parameter is a valid one, and the false
  // after it marks that it is no out pointer.
  const std::vector<filescripttest::PointerCase> dataCases = {
      {"Count", [&](void* p) { return data->get_Count(static_cast<LONG*>(p)); }},
      {"__NewEnum", [&](void* p) { return data->get___NewEnum(static_cast<IUnknown**>(p)); }},
      {"Values", [&](void* p) { return data->Values(apptest::Bstr(u"Keywords"), static_cast<ITagValues**>(p)); }},
      {"Values key", [&](void* p) {
         ITagValues* out = nullptr;
         return data->Values(static_cast<BSTR>(p), &out);
       }, false},
      {"WriteBack", [&](void* p) { return data->WriteBack(VARIANT_FALSE, vb(p)); }},
  };
  filescripttest::ExpectPointersRefused(dataCases, IID_ITagData);
  const std::vector<filescripttest::PointerCase> valuesCases = {
      {"TagInfo", [&](void* p) { return values->get_TagInfo(static_cast<ITagInfo**>(p)); }},
      {"Count", [&](void* p) { return values->get_Count(static_cast<LONG*>(p)); }},
      {"__NewEnum", [&](void* p) { return values->get___NewEnum(static_cast<IUnknown**>(p)); }},
      {"Item", [&](void* p) { return values->Item(VARIANT(LONG(1)), static_cast<VARIANT*>(p)); }},
      {"Add", [&](void* p) { return values->Add(text, VARIANT_TRUE, vb(p)); }},
      {"AddRaw", [&](void* p) { return values->AddRaw(text, VARIANT_TRUE, vb(p)); }},
      {"Replace", [&](void* p) { return values->Replace(text, text, vb(p)); }},
      {"ReplaceRaw", [&](void* p) { return values->ReplaceRaw(text, text, vb(p)); }},
      {"Remove", [&](void* p) { return values->Remove(text, vb(p)); }},
      {"RemoveRaw", [&](void* p) { return values->RemoveRaw(text, vb(p)); }},
  };
  filescripttest::ExpectPointersRefused(valuesCases, IID_ITagValues);
  // "boat" is in the list, so a Remove that acted before checking its pointer would leave "-boat",
  // and an AddRaw would append "raw:boat". The unchanged list shows that the pointer is checked
  // first.
  EXPECT_EQ(Listed(values), (std::vector<std::string>{"boat", "sea"})) << "a refused member changes nothing";
  const std::vector<filescripttest::PointerCase> valueCases = {
      {"TagInfo", [&](void* p) { return value->get_TagInfo(static_cast<ITagInfo**>(p)); }},
      {"Value", [&](void* p) { return value->get_Value(b(p)); }},
      {"RAWValue", [&](void* p) { return value->get_RAWValue(b(p)); }},
  };
  filescripttest::ExpectPointersRefused(valueCases, IID_ITagValue);
  // The texts and flags of a definition, checked against its own interface id, since the error
  // information has to name the interface whose member was called.
  const std::vector<filescripttest::PointerCase> infoCases = {
      {"Writable", [&](void* p) { return info->get_Writable(vb(p)); }},
      {"NativeType", [&](void* p) { return info->get_NativeType(b(p)); }},
      {"Key", [&](void* p) { return info->get_Key(b(p)); }},
      {"Repeatable", [&](void* p) { return info->get_Repeatable(vb(p)); }},
      {"ID", [&](void* p) { return info->get_ID(b(p)); }},
      {"Tag", [&](void* p) { return info->get_Tag(b(p)); }},
      {"Name", [&](void* p) { return info->get_Name(b(p)); }},
      {"Description", [&](void* p) { return info->get_Description(b(p)); }},
      {"GroupID", [&](void* p) { return info->get_GroupID(b(p)); }},
      {"GroupName", [&](void* p) { return info->get_GroupName(b(p)); }},
      {"ShortCode", [&](void* p) { return info->get_ShortCode(b(p)); }},
  };
  filescripttest::ExpectPointersRefused(infoCases, IID_ITagInfo);
}

}  // namespace
