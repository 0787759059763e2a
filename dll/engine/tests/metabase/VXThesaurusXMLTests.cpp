// The thesaurus's XML and text forms on real files, and combining two
// thesauri: round trips of every field, the reading errors, documents with
// type declarations refused, files in three encodings, and failed exports
// that leave the older file as it was; random trees through the text and
// XML forms, and failed imports that leave the thesaurus as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "dll/engine/tests/metabase/ThesaurusEditTestSupport.h"
#include "engine/metabase/VXMetabase.h"

namespace {

using namespace thesaurustest;

constexpr const char16_t* kFilesVKW = Thesaurus::VIRTUAL_KEYWORDS;

// Everything the XML form carries, and a flag bit and a tag it does not.
std::vector<STEntry> XMLSample() {
  // The key holds an ampersand and quotes, and the German description below holds angle brackets,
  // so the export has to escape attribute values for the file to read back at all.
  SElement dog = Elem(u"D", u"Dog", {Elem(u"P", u"Puppy", {}, SElement::eFlagSubElements)}, SElement::eFlagExcluded,
                      {VXLangString(u"en", u"Hound"), VXLangString(u"de", u"Hund")}, u"k & \"1\"");
  dog.Names.push_back(Name(u"de", u"Hund", u"Ein <Tier>"));
  dog.Names[0].Desc = u"An animal";
  dog.SortType = Thesaurus::eSortAlphabeticalNoCaseDesc;
  // Positions matter to the round-trip test, which rebuilds its expectation by index: 9999 must
  // stay the last tag so that pop_back removes it, and the group carrying the extra bit 0x800 must
  // stay at Elements[1].
  STEntry keywords = Entry(kFilesVKW, u"Keywords", {dog, Elem(u"G", u"Group", {}, SElement::eFlagGroup | 0x800)},
                           {sfvtest::kIPTCKeywords, sfvtest::kSubject, 9999});
  keywords.Flags = STEntry::eFlagShowKey | STEntry::eFlagKeyIsValue;
  keywords.SortType = Thesaurus::eSortSmart;
  keywords.Names.push_back(VXLangString(u"de", u"Stichwörter"));
  // An entry with no elements goes along so that the empty case makes the round trip too.
  return {keywords, Entry(u"E2", u"Other", {})};
}

// The entries go in verbatim, with no escaping or checking, so callers can pass broken or
// incomplete markup on purpose.
std::string XMLDocument(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<vx_thesaurus><thesaurus>" + entries +
         "</thesaurus></vx_thesaurus>\n";
}

class ThesaurusFiles : public LiveThesaurus {
 public:
  std::string File(const char* name) { return db_.Folder().Posix(name); }
  CString Win(const char16_t* name) { return CString(db_.Folder().Win(name).c_str()); }
  // Names of what lies in the test folder, without contents. Comparing the list before and after a
  // call shows whether it left an extra file behind.
  std::vector<std::string> FolderFiles() {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(db_.Folder().Posix()))
      names.push_back(item.path().filename().string());
    // directory_iterator gives no fixed order, so two listings can be compared only once sorted.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ThesaurusFiles, AnXMLRoundTripKeepsEveryFieldItCarries) {
  Thesaurus original(&Engine(), false);
  original.SetLangID(u"en");
  original.Entries() = XMLSample();
  ASSERT_TRUE(original.ExportXML(Win(u"t.xml")));

  const std::string text = db_.Folder().Read("t.xml");
  // The first three bytes are the UTF-8 byte order mark, which has to come before the XML
  // declaration.
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  // In this regex syntax a dot does not match a line end, so each loose part stays within its own
  // line and the CR LF pairs must be matched explicitly. Time, namespace and vendor are left open
  // because the test has no fixed value for them.
  EXPECT_TRUE(std::regex_search(text, std::regex("^\xEF\xBB\xBF<\\?xml version=\"1.0\" encoding=\"utf-8\" \\?>\r\n"
                                                 "<!-- .*[0-9]{4}.* -->\r\n"
                                                 "<!-- This is an automatically created file. File created .+ -->\r\n"
                                                 "<vx_thesaurus xmlns:vxthes=\"[^\"]+\" vendor=\"[^\"]+\" "
                                                 "version=\"1.0.0\">")))
      << text.substr(0, 400);
  // Tags are written as a path of names rather than as their number, which is why a number without
  // a known tag, such as 9999, cannot make the trip.
  EXPECT_NE(text.find("<mdkey>IPTC::ApplicationRecord\\25\\Keywords</mdkey>"), std::string::npos);
  EXPECT_NE(text.find("sortorder=\"alphabeticalnocase.desc\""), std::string::npos);

  // Reading into a second object makes sure that what is compared came from the file and not from
  // the memory of the first one.
  Thesaurus read(&Engine(), false);
  read.SetLangID(u"en");
  CString error;
  ASSERT_TRUE(read.ImportXML(Win(u"t.xml"), error)) << U8(error);
  // A return of true is not enough, since ImportXML can also return true with a message when it
  // stopped part of the way through.
  EXPECT_TRUE(error.IsEmpty()) << U8(error);

  // What comes back: the unknown tag and the unnamed flag bit are gone.
  std::vector<STEntry> expected = XMLSample();
  expected[0].MDKeys.pop_back();
  // The sample set eFlagGroup | 0x800 here; the XML form has an attribute for the group flag but
  // nothing for the other bit.
  expected[0].Elements[1].Flags = SElement::eFlagGroup;
  Thesaurus want(&Engine(), false);
  want.SetLangID(u"en");
  want.Entries() = expected;
  // The comparison depends on order, so the expected copy is put into the order an import leaves:
  // entries and elements sorted, and names sorted within each of them.
  want.SortEntries(want.Entries(), Thesaurus::eSortAlphabetical, true, nullptr);
  for (STEntry& entry : want.Entries())
    for (SElement& e : entry.Elements) std::stable_sort(e.Names.begin(), e.Names.end(), [](auto& a, auto& b) {
        // The cast picks the comparison VXLangString defines, the same one the entry names use
        // below. Only top-level elements are visited, which is enough because the nested Puppy is
        // given a single name.
        return static_cast<const VXLangString&>(a) < b;
      });
  for (STEntry& entry : want.Entries()) std::stable_sort(entry.Names.begin(), entry.Names.end());
  EXPECT_EQ(Stored(read), Stored(want));
}

TEST_F(ThesaurusFiles, ReadingErrorsSayWhatIsWrong) {
  // Most cases put this whole entry before the faulty one. That decides the result: with one entry
  // already read, ImportXML keeps it, returns true and reports the fault in the error text; with
  // none read it returns false.
  const std::string good = "<tentry xml:id=\"T1\"><names><name xml:lang=\"en\">One</name></names></tentry>";
  // Each case expects one entry, for two different reasons: after true it is T1 from the file,
  // after false it is OLD, which was there before. The count alone cannot tell them apart, so the
  // loop also checks the id.
  const struct {
    const char* what;
    std::string document;
    bool result;
    const char* error;
    size_t entries;
  } cases[] = {
      {"a duplicate entry id", XMLDocument(good + good), true, "Duplicate ID T1 for tentry", 1},
      {"a duplicate element id",
       XMLDocument(good + "<tentry><names><name xml:lang=\"en\">Two</name></names><elements>"
                          "<elem xml:id=\"X\"><e xml:lang=\"en\">a</e><elem xml:id=\"X\"><e xml:lang=\"en\">b</e>"
                          "</elem></elem></elements></tentry>"),
       true, "Duplicate ID X for elem", 1},
      {"a wrong root", "<other><thesaurus>" + good + "</thesaurus></other>", false,
       "This document is not of the right kind, or does not use the correct syntax.", 1},
      {"a bad entry sortorder",
       XMLDocument(good + "<tentry sortorder=\"sideways\"><names><name xml:lang=\"en\">Two</name></names></tentry>"),
       true, "Invalid sortorder for tentry", 1},
      {"a bad element sortorder",
       XMLDocument(good + "<tentry><names><name xml:lang=\"en\">Two</name></names><elements><elem sortorder=\"x\">"
                          "<e xml:lang=\"en\">a</e></elem></elements></tentry>"),
       true, "Invalid sortorder for elem", 1},
      {"a name without xml:lang",
       XMLDocument(good + "<tentry><names><name>Two</name></names></tentry>"), true,
       "Missing xml:lang attribute in name", 1},
      {"an e without xml:lang",
       XMLDocument(good + "<tentry><names><name xml:lang=\"en\">Two</name></names><elements><elem><e>a</e></elem>"
                          "</elements></tentry>"),
       true, "Missing xml:lang attribute in e", 1},
      {"a synonym without xml:lang",
       XMLDocument(good + "<tentry><names><name xml:lang=\"en\">Two</name></names><elements><elem>"
                          "<e xml:lang=\"en\">a</e><synonyms><s>b</s></synonyms></elem></elements></tentry>"),
       true, "Missing xml:lang attribute in synonym", 1},
      {"an entry without names", XMLDocument(good + "<tentry xml:id=\"T2\"/>"), true, "Missing name node for tentry", 1},
      {"an mdkey of two parts",
       XMLDocument(good + "<tentry xml:id=\"T2\"><names><name xml:lang=\"en\">Two</name></names>"
                          "<mdkeys><mdkey>XMP::dc\\subject</mdkey></mdkeys></tentry>"),
       true, "Invalid mdkey format for tentry T2", 1},
      {"an mdkey of an unknown tag",
       XMLDocument(good + "<tentry><names><name xml:lang=\"en\">Two</name></names>"
                          "<mdkeys><mdkey> XMP::dc\\nothing\\Nothing </mdkey></mdkeys></tentry>"),
       true, "Failed to lookup tag for mdkey XMP::dc\\nothing\\Nothing", 1},
      {"a bad showkey",
       XMLDocument(good + "<tentry showkey=\"perhaps\"><names><name xml:lang=\"en\">Two</name></names></tentry>"),
       true, "Invalid showkey attribute", 1},
      {"a bad group flag",
       XMLDocument(good + "<tentry><names><name xml:lang=\"en\">Two</name></names><elements><elem group=\"2\">"
                          "<e xml:lang=\"en\">a</e></elem></elements></tentry>"),
       true, "Invalid group attribute", 1},
      {"the first entry failing", XMLDocument("<tentry/>" + good), false,
       "This document is not of the right kind, or does not use the correct syntax.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_.Folder().Write("case.xml", c.document);
    Thesaurus t(&Engine(), false);
    // An entry that is in none of the documents, so its survival or disappearance shows whether
    // the import replaced the contents.
    t.Entries() = {Entry(u"OLD", u"Old", {})};
    CString error;
    EXPECT_EQ(t.ImportXML(Win(u"case.xml"), error), c.result);
    // The whole message is compared. In the unknown tag case the document has blanks around the
    // mdkey and the message has none, so the text is trimmed before the lookup.
    EXPECT_EQ(U8(error), c.error);
    EXPECT_EQ(t.Entries().size(), c.entries);
    // What was read replaced the thesaurus; a failed import kept it.
    EXPECT_EQ(t.Entries().empty() ? "" : U8(t.Entries()[0].ID), c.result ? "T1" : "OLD");
  }
}

TEST_F(ThesaurusFiles, SortOrdersIdsAndFlagsAreRead) {
  // Spellings the reader has to accept: an upper-case sort order, "yes", "1" and "true" as flag
  // values, an upper-case language code and a key with blanks around it.
  db_.Folder().Write(
      "t.xml", XMLDocument("<tentry sortorder=\"ALPHABETICAL.DESC\" keyisvalue=\"yes\"><names>"
                           "<name xml:lang=\"EN\">One</name></names><elements>"
                           "<elem sortorder=\"alphabetical.desc\" key=\"  k  \" exclude=\"1\" subelems=\"true\">"
                           "<e xml:lang=\"en\" desc=\"d\">a</e></elem></elements></tentry>"));
  Thesaurus t(&Engine(), false);
  CString error;
  ASSERT_TRUE(t.ImportXML(Win(u"t.xml"), error)) << U8(error);
  const STEntry& entry = t.Entries()[0];
  EXPECT_EQ(entry.SortType, Thesaurus::eSortAlphabeticalDesc);
  EXPECT_EQ(entry.Flags, STEntry::eFlagKeyIsValue);
  // The XML reader turns the code EN into lower case. The text import does not: it keeps a code as
  // the caller gave it.
  EXPECT_EQ(U8(entry.Names[0].LangID()), "en");
  // Without xml:id an entry and an element get new ids.
  const std::regex guid("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}");
  EXPECT_TRUE(std::regex_match(U8(entry.ID), guid)) << U8(entry.ID);
  const SElement& e = entry.Elements[0];
  EXPECT_TRUE(std::regex_match(U8(e.ID), guid));
  // The entry's id is generated here, so the element can hold it only if the import passes the new
  // id on to the elements.
  EXPECT_EQ(U8(e.EntryID), U8(entry.ID));
  EXPECT_EQ(e.SortType, Thesaurus::eSortAlphabeticalDesc);
  EXPECT_EQ(U8(e.Key), "k");
  // Comparing the exact value also shows that the absent group attribute sets no bit.
  EXPECT_EQ(e.Flags, SElement::eFlagExcluded | SElement::eFlagSubElements);
  EXPECT_EQ(U8(e.Names[0].Desc), "d");
}

TEST_F(ThesaurusFiles, DocumentTypeDeclarationsAreRefusedAndNothingIsExpanded) {
  // A readable file with a word found nowhere else, so that any expansion of the entity pointing
  // to it could be recognised in the output.
  db_.Folder().Write("secret.txt", "SECRET");
  const std::string entry = "<tentry><names><name xml:lang=\"en\">&x;</name></names></tentry>";
  // Three kinds of declaration: an entity that names a local file, entities nested in entities,
  // and an external DTD on the loopback address. In the second, a has 10 characters, b is 5 times
  // a, so 50, and x is 5 times b, so 250; small enough that size alone is no ground for refusal.
  const std::string documents[] = {
      "<?xml version=\"1.0\"?>\n<!DOCTYPE vx_thesaurus [<!ENTITY x SYSTEM \"file://" + File("secret.txt") +
          "\">]>\n<vx_thesaurus><thesaurus>" + entry + "</thesaurus></vx_thesaurus>",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE vx_thesaurus [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">"
      "<!ENTITY x \"&b;&b;&b;&b;&b;\">]>\n<vx_thesaurus><thesaurus>" + entry + "</thesaurus></vx_thesaurus>",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE vx_thesaurus SYSTEM \"http://127.0.0.1:9/t.dtd\">\n"
      "<vx_thesaurus><thesaurus>" + entry + "</thesaurus></vx_thesaurus>",
  };
  for (const std::string& document : documents) {
    db_.Folder().Write("dtd.xml", document);
    Thesaurus t(&Engine(), false);
    CString error;
    EXPECT_FALSE(t.ImportXML(Win(u"dtd.xml"), error));
    // Only the start of the message is fixed. The line number and the parser's own words follow it
    // and may differ from case to case.
    const std::string prefix = "Error in configuration file " + U8(Win(u"dtd.xml")) + ", line ";
    EXPECT_EQ(U8(error).substr(0, prefix.size()), prefix) << U8(error);
    EXPECT_EQ(U8(error).find("SECRET"), std::string::npos);
    // The thesaurus started empty, so any entry here would have come from the refused document.
    EXPECT_TRUE(t.Entries().empty());
  }
}

TEST_F(ThesaurusFiles, AFailedExportLeavesTheOlderFileAsItWas) {
  Thesaurus t(&Engine(), false);
  t.Entries() = XMLSample();
  db_.Folder().Write("t.xml", "older");
  db_.Folder().Write("t.txt", "older");
  // Taken after both older files are written, so the list holds them and anything more found later
  // was left by an export.
  const std::vector<std::string> before = FolderFiles();
  // Makes the exports below fail partway on request. The setting lasts until it is set to 0, so it
  // covers the XML and the text export alike.
  t.SetExportFailsAfterForTesting(2);
  EXPECT_FALSE(t.ExportXML(Win(u"t.xml")));
  EXPECT_FALSE(t.ExportText(Win(u"t.txt"), CString(kFilesVKW), CString(u"en"), 2));
  EXPECT_EQ(db_.Folder().Read("t.xml"), "older");
  EXPECT_EQ(db_.Folder().Read("t.txt"), "older");
  EXPECT_EQ(FolderFiles(), before);  // nothing left aside either

  // Into a folder that does not exist nothing is written.
  t.SetExportFailsAfterForTesting(0);
  // With the forced failure switched off, the missing folder alone has to make these two calls
  // fail.
  EXPECT_FALSE(t.ExportXML(Win(u"missing\\t.xml")));
  EXPECT_FALSE(t.ExportText(Win(u"missing\\t.txt"), CString(kFilesVKW), CString(u"en"), 0));
  // Here the folder exists and the entry id is what cannot be found; the export must fail without
  // adding a file.
  EXPECT_FALSE(t.ExportText(Win(u"t.txt"), CString(u"NONE"), CString(u"en"), 0));
  EXPECT_EQ(FolderFiles(), before);

  // The same object and path now succeed, which shows that the earlier failures came from the
  // forced error and not from the data or the folder.
  ASSERT_TRUE(t.ExportXML(Win(u"t.xml")));
  EXPECT_NE(db_.Folder().Read("t.xml"), "older");
}

// ---- round trips and failed imports

// A random element tree in the text form: depth by TABs (at most one level
// deeper than the line before), groups in brackets, synonyms in braces, names
// with blanks, XML's special characters and letters beyond ASCII, and both
// kinds of line end. The same seed gives the same tree.
std::string ThesaurusXMLRandomTree(unsigned seed) {
  // No part holds a TAB, a line end, a bracket, a brace, a bar or a backslash, so a name cannot
  // change the line structure by accident; brackets and braces come only from the choice of kind
  // below.
  static const char* const kParts[] = {"ka", "Lo", "mi", "NE", "su", "t\xC3\xA4", "\xC3\x9F", "&", "<b>",
                                       "\"q\"", "'", "7", "\xE6\x97\xA5", "x y"};
  // The standard fixes the numbers mt19937 produces but not how uniform_int_distribution maps
  // them, so a seed reported by a failing run is sure to give the same tree only with the same
  // standard library.
  std::mt19937 random(seed);
  // Returns 0 to n - 1. The argument must be at least 1, because n is unsigned and 0 - 1 would
  // wrap to the largest value.
  auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  // The byte order mark has the import read the bytes as UTF-8, which the parts beyond ASCII need.
  std::string text = "\xEF\xBB\xBF";
  size_t depth = 0;
  const size_t lines = 1 + pick(40);
  for (size_t i = 0; i < lines; ++i) {
    // After a line at depth 2, pick(4) gives 0 to 3: back to any outer level, a sibling, or one
    // level deeper. The first line has no parent and must be at depth 0.
    depth = i == 0 ? 0 : pick(depth + 2);
    std::string name;
    for (size_t parts = 1 + pick(3); parts > 0; --parts) name += kParts[pick(std::size(kParts))];
    // About one line in ten becomes a group and one in ten a synonym; the rest are plain elements.
    // A synonym may also come on the very first line, before any element.
    const size_t kind = pick(10);
    if (kind == 0) name = "[" + name + "]";
    if (kind == 1) name = "{" + name + "}";
    text += std::string(depth, '\t') + name + (pick(2) ? "\r\n" : "\n");
  }
  return text;
}

// Counts through the whole tree, since an id starting with a digit may sit at any level. The check
// for an empty id must come first, before its first character is read.
size_t ThesaurusXMLIdsFromADigit(const std::vector<SElement>& elements) {
  size_t count = 0;
  for (const SElement& e : elements)
    count += (!e.ID.IsEmpty() && e.ID[0] >= u'0' && e.ID[0] <= u'9') + ThesaurusXMLIdsFromADigit(e.Elements);
  return count;
}

TEST_F(ThesaurusFiles, RandomTextTreesComeBackWholeThroughTheXMLForm) {
  size_t fromADigit = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    const std::string tree = ThesaurusXMLRandomTree(seed);
    db_.Folder().Write("tree.txt", tree);
    Thesaurus made(&Engine(), false);
    made.SetLangID(u"en");
    // ImportText fills an entry that is already there and fails for an unknown id, so the entry
    // has to be added before the tree is read.
    ASSERT_EQ(made.AddEntry(Entry(kFilesVKW, u"Keywords", {})), Thesaurus::Ok);
    ASSERT_TRUE(made.ImportText(CString(kFilesVKW), Win(u"tree.txt"), CString(u"en"), 2)) << tree;
    ASSERT_TRUE(made.ExportXML(Win(u"tree.xml")));
    // These are ids the text import gave out itself, as the text form carries none. They are
    // summed over the 200 trees because a single small tree might have no such id.
    fromADigit += ThesaurusXMLIdsFromADigit(made.Entries()[0].Elements);

    Thesaurus read(&Engine(), false);
    read.SetLangID(u"en");
    CString error;
    ASSERT_TRUE(read.ImportXML(Win(u"tree.xml"), error)) << U8(error) << "\n" << tree;
    EXPECT_TRUE(error.IsEmpty()) << U8(error);
    // The tree compared is the one the text import made, so this checks the XML form alone; how
    // the text is understood is checked by the text tests further down.
    EXPECT_EQ(Stored(read), Stored(made)) << tree;
  }
  EXPECT_GT(fromADigit, 0u);  // the ids that libxml2 takes for no names were there
}

TEST_F(ThesaurusFiles, AFailedImportLeavesTheThesaurusAsItWas) {
  // This is the fixture's own thesaurus rather than a local one, so the database behind it can be
  // checked as well as the memory.
  Thesaurus& t = T();
  ASSERT_EQ(t.AddEntry(Entry(kFilesVKW, u"Keywords", {})), Thesaurus::Ok);
  // Any fixed seed would do; a random tree gives the file some depth and size before it is cut.
  db_.Folder().Write("tree.txt", ThesaurusXMLRandomTree(7));
  ASSERT_TRUE(t.ImportText(CString(kFilesVKW), Win(u"tree.txt"), CString(u"en"), 2));
  Thesaurus::SHistory history(kFilesVKW);
  // One recent item, so the test can also tell whether a failed import drops the history that goes
  // with the entry.
  history.AddRecent(Thesaurus::SHistoryItem(VXLangString(u"en", u"kept"), 1, 0));
  t.SetHistory(history);
  ASSERT_TRUE(t.ExportXML(Win(u"whole.xml")));
  // The export without its two comment lines, which carry the time.
  auto exported = [this](const char* name) {
    const std::string text = db_.Folder().Read(name);
    // If the root tag is missing, find returns npos and substr would throw; min turns that into
    // the length of the text, so the result is an empty string and the comparison fails normally.
    return text.substr(std::min(text.find("<vx_thesaurus"), text.size()));
  };
  const std::string whole = db_.Folder().Read("whole.xml");
  const std::string before = Stored(t);
  const std::string exportedBefore = exported("whole.xml");
  // The state is recorded in several forms, in memory, as an export and as bytes in the database,
  // because a failed import could disturb one and leave the others intact.
  const std::string inDatabase = StoredBytes();

  // The bad group value sits in the first entry, so nothing complete has been read and the import
  // has to fail outright. The id 2B is used again at the end of the test.
  const std::string badFlag = "<tentry xml:id=\"1A\"><names><name xml:lang=\"en\">One</name></names><elements>"
                              "<elem xml:id=\"2B\" group=\"2\"><e xml:lang=\"en\">a</e></elem></elements></tentry>";
  const struct {
    const char* what;
    std::string document;
  } cases[] = {
      {"a truncated file", whole.substr(0, whole.size() / 2)},
      {"a file cut before its last line", whole.substr(0, whole.rfind("</vx_thesaurus>"))},
      {"an element with a bad flag", XMLDocument(badFlag)},
      {"an element name without a language",
       XMLDocument("<tentry><names><name xml:lang=\"en\">One</name></names><elements><elem xml:id=\"2B\">"
                   "<e>a</e></elem></elements></tentry>")},
      {"a wrong root", "<other><thesaurus>" + badFlag + "</thesaurus></other>"},
      {"an empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_.Folder().Write("bad.xml", c.document);
    CString error;
    EXPECT_FALSE(t.ImportXML(Win(u"bad.xml"), error));
    // Unlike a partly read file, these all return false, and the caller still has to get a
    // message, even for a file of no bytes.
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_TRUE(Stored(t) == before);  // the export below shows what differs
    ASSERT_TRUE(t.ExportXML(Win(u"after.xml")));
    EXPECT_EQ(exported("after.xml"), exportedBefore);
    Thesaurus::SHistory kept;
    ASSERT_TRUE(t.GetHistory(CString(kFilesVKW), kept, CString(), false));
    // The single item added before the loop must still be there after each refused file.
    EXPECT_EQ(kept.Items[Thesaurus::SHistory::eItemRecent].size(), 1u);
  }
  CString error;
  EXPECT_FALSE(t.ImportXML(Win(u"missing.xml"), error));
  EXPECT_EQ(Stored(t), before);
  // Checked once, after all the refused files and the missing one, so a write by any of them would
  // show.
  EXPECT_EQ(StoredBytes(), inDatabase);
  // The ids of a refused file were never taken.
  SElement fresh = Elem(u"2B", u"Fresh");
  // The id 2B appeared in several of the refused documents. That it can be added now shows it was
  // not left marked as in use.
  EXPECT_EQ(t.AddElem(CString(kFilesVKW), nullptr, true, fresh, 0), Thesaurus::Ok);

  // The import replaces the whole contents, so the element just added disappears and the state is
  // again the one recorded before the failures.
  ASSERT_TRUE(t.ImportXML(Win(u"whole.xml"), error)) << U8(error);
  EXPECT_EQ(Stored(t), before);
}

// ---- text

class ThesaurusText : public ThesaurusFiles {
 public:
  void SetUp() override {
    // The base class has to run first, since T() and events_ belong to what it prepares. Taking
    // the events afterwards drops the one raised by adding the entry, so a test starts with none.
    ThesaurusFiles::SetUp();
    T().AddEntry(Entry(kFilesVKW, u"Keywords", {}));
    events_.Take();
  }
  // Looked up anew on each call rather than kept, because an import may rebuild what the entry
  // holds.
  STEntry& Keywords() {
    STEntry* entry = nullptr;
    EXPECT_TRUE(T().GetEntry(CString(kFilesVKW), entry));
    return *entry;
  }
  // The tree as lines: depth dashes, the name, "[g]" for groups, synonyms in braces.
  static void Outline(const std::vector<SElement>& list, int depth, std::vector<std::string>& out) {
    // Parents come before their children, and siblings and synonyms keep the order they have in
    // memory, so the result shows sorting as well as structure. Each element needs at least one
    // name. Birds with a synonym Fowl below Animals gives "-Birds{Fowl}".
    for (const SElement& e : list) {
      std::string line(depth, '-');
      line += U8(e.Names[0].Value());
      if (e.Group()) line += "[g]";
      for (const VXLangString& s : e.Synonyms) line += "{" + U8(s.Value()) + "}";
      out.push_back(line);
      Outline(e.Elements, depth + 1, out);
    }
  }
  std::vector<std::string> Outline() {
    std::vector<std::string> out;
    Outline(Keywords().Elements, 0, out);
    return out;
  }
  // Writes the bytes unchanged and reads them as English into the Keywords entry. Flag 1 keeps the
  // existing elements, 2 reads brackets as groups, 4 makes groups of upper-case names. The file
  // in.txt stays in the folder for later calls.
  bool Import(const std::string& bytes, UINT flags) {
    db_.Folder().Write("in.txt", bytes);
    return T().ImportText(CString(kFilesVKW), Win(u"in.txt"), CString(u"en"), flags);
  }
};

TEST_F(ThesaurusText, LinesBecomeElementsByTheirDepth) {
  // A synonym belongs to the latest element one level above its own line: {Fowl} after two TABs
  // goes to Birds, after one TAB to Animals, even though Robin was read in between. The import
  // also sorts siblings, so B before A in the file comes out as A, B, and 2024 stands before
  // Paris; 2024 has no letters and does not become a group.
  const struct {
    const char* what;
    std::string text;
    UINT flags;
    std::vector<std::string> outline;
  } cases[] = {
      {"a synonym below its element", "Animals\n\tBirds\n\t\t{Fowl}\n\t\tRobin\n", 0,
       {"Animals", "-Birds{Fowl}", "--Robin"}},
      {"a synonym one level up", "Animals\r\n\tBirds\r\n\t\tRobin\r\n\t{Fowl}\r\n", 0,
       {"Animals{Fowl}", "-Birds", "--Robin"}},
      {"line ends of every kind, blank lines", "B\r\rA\r\t  \n\tC\n\t\tD\t\n", 0, {"A", "-C", "--D", "B"}},
      {"a repeated name takes the deeper lines", "Animals\n\tCats\nAnimals\n\tDogs\n", 0,
       {"Animals", "-Cats", "-Dogs"}},
      {"brackets make groups with flag 2", "[Places]\n\tParis\n", 2, {"Places[g]", "-Paris"}},
      {"brackets are names without it", "[Places]\n", 0, {"[Places]"}},
      {"upper case makes groups with flag 4", "PLACES\n\tParis\n\t2024\n", 4, {"PLACES[g]", "-2024", "-Paris"}},
      {"a line under a refused one is skipped", "A|B\n\tC\nD\n", 0, {"D"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without flag 1 an import replaces the elements, so the cases can share one entry without
    // seeing each other's results. A refused line does not make the import fail: A|B is dropped
    // together with C below it, D is still read, and the result is true.
    ASSERT_TRUE(Import(c.text, c.flags));
    EXPECT_EQ(Outline(), c.outline);
    EXPECT_TRUE(StoredMatchesMemory());
  }
  // Flag 1 keeps what the entry had; a repeated name merges into it.
  ASSERT_TRUE(Import("Z\nD\n\tE\n", 1));
  // This builds on the last case of the table, which left just D. Z is new, and the D in the file
  // is matched with the existing one, which receives E.
  EXPECT_EQ(Outline(), (std::vector<std::string>{"D", "-E", "Z"}));
  // An unreadable file changes nothing.
  EXPECT_FALSE(T().ImportText(CString(kFilesVKW), Win(u"none.txt"), CString(u"en"), 0));
  EXPECT_EQ(Outline().size(), 3u);
  // The file in.txt exists from the calls above, so only the unknown entry id can be the reason
  // for this failure.
  EXPECT_FALSE(T().ImportText(CString(u"NONE"), Win(u"in.txt"), CString(u"en"), 0));
}

TEST_F(ThesaurusText, FilesAreReadInTheirEncoding) {
  // The same two lines in three encodings. The UTF-16 bytes need the explicit length of 20 because
  // they contain zeros, at which a plain C string would end. Literals are split after a mark
  // because a hex escape takes in every hex digit that follows, and the C of Caf is one.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBF" "Caf\xC3\xA9\r\n\tT\xC3\xA9"},
      {"UTF-16LE with a mark", std::string("\xFF\xFE" "C\0a\0f\0\xE9\0\r\0\n\0\t\0T\0\xE9\0", 20)},
      {"ANSI", "Caf\xE9\r\n\tT\xE9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Import(c.bytes, 0));
    // The last case has no mark, and its byte E9 followed by a line end is not valid UTF-8, so it
    // can come out right only if it is read in the ANSI code page.
    EXPECT_EQ(Outline(), (std::vector<std::string>{"Caf\xC3\xA9", "-T\xC3\xA9"}));
  }
}

TEST_F(ThesaurusText, AnExportReadsBackWithGroupsAndSynonyms) {
  ASSERT_TRUE(Import("Animals\n\tBirds\n\t\t{Fowl}\n\t\tRobin\n[Places]\n\tParis\n", 2));
  SElement* birds = nullptr;
  ASSERT_TRUE(Keywords().GetElemByValue(VXLangString(u"en", u"Birds"), birds));
  // A synonym in another language than the one exported; it must not show up in the English file
  // below.
  ASSERT_EQ(T().AddSynonym(birds->ID, VXLangString(u"de", u"Vögel"), 0), Thesaurus::Ok);
  // The bits mean something else here than in an import. Flag 1 puts brackets around the top-level
  // Animals although it is no group, but not around Birds, which has a child too; flag 2 writes
  // the synonyms.
  ASSERT_TRUE(T().ExportText(Win(u"out.txt"), CString(kFilesVKW), CString(u"en"), 1 | 2));
  EXPECT_EQ(db_.Folder().Read("out.txt"),
            "\xEF\xBB\xBF[Animals]\r\n\tBirds\r\n\t\t{Fowl}\r\n\t\tRobin\r\n[Places]\r\n\tParis\r\n");
  ASSERT_TRUE(T().ExportText(Win(u"plain.txt"), CString(kFilesVKW), CString(u"en"), 0));
  // With no flags the synonyms are left out, yet Places keeps its brackets because it really is a
  // group.
  EXPECT_EQ(db_.Folder().Read("plain.txt"), "\xEF\xBB\xBF" "Animals\r\n\tBirds\r\n\t\tRobin\r\n[Places]\r\n\tParis\r\n");
  // Elements without a name in the language are left out with their subtree.
  EXPECT_TRUE(T().ExportText(Win(u"de.txt"), CString(kFilesVKW), CString(u"de"), 2));
  // Just the byte order mark: no element has a German name, and the German synonym of Birds does
  // not count as one.
  EXPECT_EQ(db_.Folder().Read("de.txt"), "\xEF\xBB\xBF");

  db_.Folder().Write("in.txt", db_.Folder().Read("out.txt"));
  ASSERT_TRUE(T().ImportText(CString(kFilesVKW), Win(u"in.txt"), CString(u"en"), 2));
  // The trip is not neutral when flag 1 was used: Animals had brackets in the file and comes back
  // as a real group. The German synonym is gone, since the file lacked it and the import replaced
  // the elements.
  EXPECT_EQ(Outline(), (std::vector<std::string>{"Animals[g]", "-Birds{Fowl}", "--Robin", "Places[g]", "-Paris"}));
}

// Siblings in name order: an import sorts the entry, memory keeps its own order.
std::vector<std::string> ThesaurusTextSortedOutline(std::vector<SElement> list, int depth = 0) {
  // The list is passed by value, so sorting it does not touch the thesaurus. Names are compared as
  // UTF-8 bytes; siblings need different names, as std::sort gives equal ones no fixed order.
  std::sort(list.begin(), list.end(), [](const SElement& a, const SElement& b) {
    return U8(a.Names[0].Value()) < U8(b.Names[0].Value());
  });
  std::vector<std::string> out;
  for (const SElement& e : list) {
    std::string line(depth, '-');
    line += U8(e.Names[0].Value());
    if (e.Group()) line += "[g]";
    std::vector<std::string> synonyms;
    for (const VXLangString& s : e.Synonyms) synonyms.push_back("{" + U8(s.Value()) + "}");
    // Synonyms are sorted as well, so a different order of them does not count as a difference
    // between two trees.
    std::sort(synonyms.begin(), synonyms.end());
    for (const std::string& s : synonyms) line += s;
    out.push_back(line);
    // The returned vector lives until the loop ends and nobody else uses it, so its strings can be
    // moved out.
    for (std::string& child : ThesaurusTextSortedOutline(e.Elements, depth + 1)) out.push_back(std::move(child));
  }
  return out;
}

TEST_F(ThesaurusText, NamesThePlainFormWouldMisreadAreExportedEscapedAndReadBack) {
  const auto syn = [](const char16_t* name) { return VXLangString(u"en", name); };
  // Groups, plain elements and synonyms whose names hold brackets or braces at the start, at the
  // end, on both sides and in the middle, next to ordinary ones for comparison.
  STEntry tree = Entry(kFilesVKW, u"Keywords",
                       {Elem(u"1", u"P", {Elem(u"2", u"x")}, SElement::eFlagGroup),
                        Elem(u"3", u"[P", {Elem(u"4", u"y")}, SElement::eFlagGroup),
                        Elem(u"5", u"P]", {}, SElement::eFlagGroup),
                        Elem(u"6", u"[Q]"),
                        Elem(u"7", u"{S}"),
                        Elem(u"8", u"a[b]c"),
                        Elem(u"9", u"R", {}, 0, {syn(u"{T}"), syn(u"[U]"), syn(u"V")}),
                        Elem(u"10", u"Plain", {Elem(u"11", u"Child"), Elem(u"12", u"{open")}, SElement::eFlagGroup)});
  // Assigned straight to the entry in memory, with the order given above, which is not the order
  // an import would leave. The export works from this state, and the later import brings memory
  // and store together again.
  Keywords().Elements = tree.Elements;
  const std::vector<std::string> before = ThesaurusTextSortedOutline(Keywords().Elements);
  // The group [P is written as [\[P], the element [Q] as \[Q] and the synonym {T} as {\{T}}. The
  // element {open stays plain, because without a closing brace it would not be read as a synonym,
  // while a[b]c does get the backslash.
  ASSERT_TRUE(T().ExportText(Win(u"out.txt"), CString(kFilesVKW), CString(u"en"), 2));
  // A backslash, which no name may hold, starts the text of a name that would
  // read back otherwise; every other name keeps the plain form.
  EXPECT_EQ(db_.Folder().Read("out.txt"),
            "\xEF\xBB\xBF[P]\r\n\tx\r\n"
            "[\\[P]\r\n\ty\r\n"
            "[\\P]]\r\n"
            "\\[Q]\r\n"
            "\\{S}\r\n"
            "\\a[b]c\r\n"
            "R\r\n\t{\\{T}}\r\n\t{\\[U]}\r\n\t{V}\r\n"
            "[Plain]\r\n\tChild\r\n\t{open\r\n");

  db_.Folder().Write("in.txt", db_.Folder().Read("out.txt"));
  ASSERT_TRUE(T().ImportText(CString(kFilesVKW), Win(u"in.txt"), CString(u"en"), 2));
  // Equal outlines mean that the backslashes were taken off again and that groups, children and
  // synonyms ended up where they were.
  EXPECT_EQ(ThesaurusTextSortedOutline(Keywords().Elements), before);
  EXPECT_TRUE(StoredMatchesMemory());
  // Without flag 2 brackets are no group, as in the plain form.
  ASSERT_TRUE(T().ImportText(CString(kFilesVKW), Win(u"in.txt"), CString(u"en"), 0));
  const std::vector<std::string> plain = ThesaurusTextSortedOutline(Keywords().Elements);
  // The line [\[P] is now an ordinary name: its outer brackets stay part of it and only the
  // backslash goes, which leaves [[P]. The line \[Q] gives [Q] with or without the flag.
  EXPECT_NE(std::find(plain.begin(), plain.end(), "[[P]"), plain.end());
  EXPECT_NE(std::find(plain.begin(), plain.end(), "[Q]"), plain.end());
}

TEST_F(ThesaurusText, AnEmptyEntryExportedReadsBackEmpty) {
  // A file of no bytes is a valid import that leaves the entry empty, unlike a file that cannot be
  // read, which fails and changes nothing.
  ASSERT_TRUE(Import("", 0));
  ASSERT_TRUE(Outline().empty());
  ASSERT_TRUE(T().ExportText(Win(u"empty.txt"), CString(kFilesVKW), CString(u"en"), 0));
  ASSERT_EQ(db_.Folder().Read("empty.txt"), "\xEF\xBB\xBF");
  // The file now holds three bytes and no text; the mark must not become an element's name.
  ASSERT_TRUE(T().ImportText(CString(kFilesVKW), Win(u"empty.txt"), CString(u"en"), 0));
  EXPECT_EQ(Outline(), std::vector<std::string>{});
  EXPECT_TRUE(StoredMatchesMemory());
}

TEST_F(ThesaurusText, AnImportedValueKeepsItsLanguageCodeAsGiven) {
  db_.Folder().Write("in.txt", "Haus\n");
  // Called directly because the Import helper fixes the language to "en".
  ASSERT_TRUE(T().ImportText(CString(kFilesVKW), Win(u"in.txt"), CString(u"DE"), 0));
  ASSERT_EQ(Keywords().Elements.size(), 1u);
  const SElement& house = Keywords().Elements[0];
  ASSERT_EQ(house.Names.size(), 1u);
  EXPECT_EQ(U8(house.Names[0].LangID()), "DE");
  EXPECT_EQ(U8(house.Names[0].Value()), "Haus");
  EXPECT_TRUE(house.Names[0].Desc.IsEmpty());
  // The constructor keeps the given case of the code as well, so nothing is changed between the
  // caller and the stored value.
  const VXThesaurus::SValue made(u"EN-us", u"Text", u"about it");
  EXPECT_EQ(U8(made.LangID()), "EN-us");
  EXPECT_EQ(U8(made.Value()), "Text");
  EXPECT_EQ(U8(made.Desc), "about it");
}

// ---- combining

TEST_F(ThesaurusFiles, MergingAddsNewEntriesAndMergesKnownOnes) {
  Thesaurus mine(&Engine(), false);
  // Both sides know A and B; C and X exist only here, D only on the other side. Elements are
  // matched by id, so the differing names show whose text won.
  SElement a = Elem(u"A", u"Animals", {Elem(u"B", u"Birds"), Elem(u"C", u"Cats")});
  a.Names[0].Desc = u"mine";
  mine.Entries() = {Entry(u"E1", u"Mine", {a, Elem(u"X", u"Extra")})};
  Thesaurus theirs(&Engine(), false);
  SElement ta = Elem(u"A", u"Fauna", {Elem(u"B", u"Aves"), Elem(u"D", u"Dogs")});
  ta.Names[0].Desc = u"theirs";
  ta.Names.push_back(Name(u"de", u"Tiere"));
  ta.Key = u"their key";
  STEntry te = Entry(u"E1", u"Theirs", {ta});
  te.Names.push_back(VXLangString(u"de", u"Ihre"));
  // The new entry comes before the known one, so the list of entries grows before E1 is merged,
  // and the merge has to find E1 correctly after that.
  theirs.Entries() = {Entry(u"NEW", u"New", {}), te};

  // By default the other side wins on shared elements and both sides' extra ones stay. Flag 1
  // keeps the old entry name beside the new ones; 2 drops Cats but leaves Extra at the top; 4
  // drops both; 8 keeps our names and description, while Dogs and the German name still join.
  const struct {
    UINT flags;
    std::vector<std::string> entryNames;
    std::vector<std::string> top;
    std::vector<std::string> children;
    const char* desc;
  } cases[] = {
      {0, {"Theirs", "Ihre"}, {"Fauna", "Extra"}, {"Aves", "Cats", "Dogs"}, "theirs"},
      {1, {"Mine", "Theirs", "Ihre"}, {"Fauna", "Extra"}, {"Aves", "Cats", "Dogs"}, "theirs"},
      {2, {"Theirs", "Ihre"}, {"Fauna", "Extra"}, {"Aves", "Dogs"}, "theirs"},
      {4, {"Theirs", "Ihre"}, {"Fauna"}, {"Aves", "Dogs"}, "theirs"},
      {8, {"Theirs", "Ihre"}, {"Animals", "Extra"}, {"Birds", "Cats", "Dogs"}, "mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // A fresh copy for each case, so that no merge builds on the result of the one before.
    Thesaurus t(mine);
    ASSERT_TRUE(t.Merge(theirs, c.flags));
    ASSERT_EQ(t.Entries().size(), 2u);
    EXPECT_EQ(U8(t.Entries()[1].ID), "NEW");  // appended, and the following entry still merged
    const STEntry& merged = t.Entries()[0];
    std::vector<std::string> names;
    for (const VXLangString& n : merged.Names) names.push_back(U8(n.Value()));
    EXPECT_EQ(names, c.entryNames);
    // Finds the English name by its language, because a merge may add names and the position is
    // not what the test is about.
    auto english = [](const SElement& e) -> const Thesaurus::SValue& {
      size_t index = 0;
      EXPECT_TRUE(Thesaurus::FindByLang(e.Names, CString(u"en"), index));
      return e.Names[index];
    };
    std::vector<std::string> top;
    for (const SElement& e : merged.Elements) top.push_back(U8(english(e).Value()));
    EXPECT_EQ(top, c.top);
    std::vector<std::string> children;
    for (const SElement& e : merged.Elements[0].Elements) children.push_back(U8(english(e).Value()));
    EXPECT_EQ(children, c.children);
    const SElement& first = merged.Elements[0];
    EXPECT_EQ(U8(english(first).Desc), c.desc);
    EXPECT_EQ(first.Names.size(), 2u);  // the new language joined
    // Our element has no key. The other side's key is taken over with flag 2 and not in the other
    // cases, even where its name and description win.
    EXPECT_EQ(U8(first.Key), c.flags & 2 ? "their key" : "");
  }
}

TEST_F(ThesaurusFiles, ImportingReplacesEntriesServingTheSameTagsAndAddsTheRest) {
  Thesaurus& t = T();
  // This entry serves tags 5 and 6 and shares 6 with THEIRS, which is enough for a match although
  // the ids differ. KEEP serves 8, which no incoming entry does.
  t.AddEntry(Entry(u"MINE", u"Mine", {Elem(u"A", u"Old")}, {5, 6}));
  t.AddEntry(Entry(u"KEEP", u"Keep", {}, {8}));
  events_.Take();
  Thesaurus other(&Engine(), false);
  other.Entries() = {Entry(u"THEIRS", u"Theirs", {Elem(u"N", u"New")}, {6}), Entry(u"ADDED", u"Added", {}, {9})};
  ASSERT_TRUE(t.Import(other, false));
  STEntry* mine = nullptr;
  ASSERT_TRUE(t.GetEntry(CString(u"MINE"), mine));
  EXPECT_EQ(U8(mine->Names[0].Value()), "Theirs");
  // The tags are replaced, not joined: 5 is gone. The entry does keep its own id, so references to
  // MINE remain valid.
  EXPECT_EQ(mine->MDKeys, std::vector<UINT>({6}));
  ASSERT_EQ(mine->Elements.size(), 1u);
  // The element came from an entry called THEIRS, so its link to the entry had to be rewritten to
  // the id that was kept.
  EXPECT_EQ(U8(mine->Elements[0].EntryID), "MINE");
  STEntry* found = nullptr;
  EXPECT_TRUE(t.GetEntry(CString(u"ADDED"), found));
  EXPECT_TRUE(t.GetEntry(CString(u"KEEP"), found));
  EXPECT_FALSE(t.GetEntry(CString(u"THEIRS"), found));
  EXPECT_EQ(events_.Take(), (std::vector<SEditEvent>{{10, "ADDED", ""}}));  // only the added entry is announced

  ASSERT_TRUE(t.Import(other, true));
  // With true as second argument the old contents go altogether: MINE and KEEP are gone, and the
  // two incoming entries stand under their own ids.
  ASSERT_EQ(t.Entries().size(), 2u);
  EXPECT_TRUE(t.GetEntry(CString(u"THEIRS"), found));
}

}  // namespace
