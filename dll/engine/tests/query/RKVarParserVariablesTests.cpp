// Metadata, attribute and category variables of a file on a real database,
// read through the engine's context; and templates, or values read from
// files, that would expand without end.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/VXPropertySchema.h"
#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "dll/engine/tests/support/VarParserTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/query/RKVarParser.h"
#include "engine/query/RKVarParserContextEngine.h"
#include "sq/RKSQLite.h"
#include "testsupport/LogFile.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {

std::string VarVariablesUtf8(const CString& text) { return plat::ToUtf8(text.str()); }

// The engine context with the two category variables its owner registers.
class VarVariablesContext : public CRKVarParserContextEngine {
 public:
  explicit VarVariablesContext(CRKVarParser* parser) : CRKVarParserContextEngine(parser) {
    AddTemplate(VXPropertySchema::TypeString, 48, 0, u"File.Categories", 0, 0, u"", u"");
    AddTemplate(VXPropertySchema::TypeString, 153, 0, u"File.Categories.Direct", 0, 0, u"", u"");
    // Set before any file is chosen, and what the cases without a filter expect for a.jpg. With a
    // filter the value follows the file's own categories: c.jpg, which is in Alpha and Zoo, gives
    // Alpha;Zoo and not this text.
    VXPGetProperty(48)->SetString(u"Places|Berlin");
    VXPGetProperty(153)->SetString(u"Places|Berlin");
  }
};

// Files a, b and c with tags, attribute values and categories of their own.
class VarVariablesDatabase : public filestest::FilesDatabase {
 public:
  VarVariablesDatabase() {
    a_ = Id(u"a.jpg", Files());
    b_ = Id(u"b.jpg", Files());
    CRKSQLite& db = Engine().DB();
    // No tool: the tags are put in by hand.
    std::vector<sfvtest::TagSpec> tags = {{9001, u"XMP::vt", u"Title", u"Title", 0x8000},
                                          {9002, u"XMP::vt", u"Make", u"Make", 0},
                                          {9003, u"XMP::vt", u"Numbers", u"Numbers", 0x2},
                                          {9004, u"XMP::vt", u"Unused", u"Unused", 0}};
    // All names are stored before the next loop takes their c_str(). Doing both in one loop would
    // be wrong: a growing vector can move its strings, and pointers taken earlier would then
    // dangle.
    for (UINT i = 1; i <= kChain; ++i) names_.push_back(ChainName(i).str());
    for (UINT i = 1; i <= kChain; ++i)
      tags.push_back({9100 + i, u"XMP::vt", names_[i - 1].c_str(), names_[i - 1].c_str(), 0});
    sfvtest::PutTags(Engine(), tags);
    // Two rows of one tag in different languages; both are read and joined as Hello;Hallo.
    Value(a_, 9001, u"Hello", u"Hello", u"en");
    Value(a_, 9001, u"Hallo", u"Hallo", u"de");
    // Text and raw value differ, so that value:raw can be told from the default: canon against
    // Canon EOS.
    Value(a_, 9002, u"Canon EOS", u"canon", nullptr);
    Value(a_, 9003, u"1234", u"1234", nullptr);
    Value(a_, 9003, u"5", u"5", nullptr);
    Value(a_, 9003, u"-2", u"-2", nullptr);
    // A chain: each tag's value names the next tag twice.
    for (UINT i = 1; i <= kChain; ++i) {
      // T1 names T2 twice, T2 names T3 twice and so on, so expanding T1 in full would reach T30 2
      // to the power of 29 times, about 537 million. For the last tag this text would name T31,
      // which has no entry, and the line below stores end in its place.
      const CString next = u"{File.MD.XMP::vt\\" + ChainName(i + 1) + u"\\" + ChainName(i + 1) + u"}";
      Value(b_, 9100 + i, i < kChain ? (next + next).GetString() : u"end", nullptr, nullptr);
    }

    EXPECT_EQ(db.Execute(u"INSERT INTO vxsdb_domain (oid,class,name,desc,flags) VALUES (1,10,'Info','',0)"), 0);
    // None gets no rows in vxsdb_data, so its cases work on an empty list: avg gives 0.00, and
    // default applies.
    EXPECT_EQ(db.Execute(u"INSERT INTO vxsdb_attribute (oid,domain_oid,name,desc,flags,sort_order,dtype,currency_unit) "
                         u"VALUES (1,1,'Note','',0,0,10,''), (2,1,'Amount','',0,1,300,''), (3,1,'Price','',0,2,400,''), "
                         u"(4,1,'Cost','',0,3,450,'EUR'), (5,1,'None','',0,4,400,''), "
                         u"(6,1,'Delta','',0,5,300,'')"),
              0);
    // inst_oid numbers the values of one attribute. Note has two, and the second holds a metadata
    // variable that must be expanded when the attribute is read.
    EXPECT_EQ(db.Execute((u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES "
                         u"(" + Num(a_) + u",1,1,'first'), (" + Num(a_) + u",1,2,'second {File.MD.XMP::vt\\Make\\Make}'), "
                         u"(" + Num(a_) + u",2,1,'3'), (" + Num(a_) + u",2,2,'4'), (" + Num(a_) + u",3,1,'1.500000'), "
                         u"(" + Num(a_) + u",3,2,'2.250000'), (" + Num(a_) + u",4,1,'12.500000'), "
                         u"(" + Num(a_) + u",6,1,'-5'), (" + Num(a_) + u",6,2,'2')")
                             .c_str()),
              0);
    EXPECT_TRUE(Engine().SimpleDB().Open());

    CRKGroup5 places;
    places.Name() = u"Places";
    EXPECT_EQ(Engine().AddGroup(&places, false), 10001u);
    CRKGroup5 berlin;
    berlin.Name() = u"Berlin";
    berlin.Parent() = places.Oid();
    EXPECT_EQ(Engine().AddGroup(&berlin, false), 10001u);
    // Only Berlin is given the file. Places shows up in the results through the parent link, as
    // the first part of Places|Berlin.
    EXPECT_EQ(Engine().AddGroupFiles(berlin.Oid(), a_, false, 0), 10001u);
  }

  static constexpr UINT kChain = 30;
  static CString ChainName(UINT i) {
    CString name;
    name.Format(u"T%u", i);
    return name;
  }
  UINT A() const { return a_; }
  UINT B() const { return b_; }
  // The engine's log as text.
  std::string Log() {
    // Without the flush, lines still in the log's buffer could be absent from the file read next.
    Engine().LogFile()->Flush();
    return testsupport::LogFileAsUtf8(Folder().Posix("engine.log"));
  }

 private:
  static std::u16string Num(UINT n) { return plat::FromUtf8(std::to_string(n)); }
  // A failed ASSERT returns from this function only, not from the constructor that calls it, so
  // one bad row fails the test but does not keep the later rows out.
  void Value(UINT file, UINT tag, const char16_t* text, const char16_t* raw, const char16_t* lang) {
    CRKSQLite::CStatement row(&Engine().DB());
    ASSERT_EQ(row.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES (?1, ?2, ?3, ?4, "
                          u"?5, 0)"),
              0);
    row.BindInt(1, file);
    row.BindInt(2, tag);
    row.BindString(3, text);
    // A null raw or lang is left unbound, and SQLite takes an unbound parameter as NULL.
    if (raw) row.BindString(4, raw);
    if (lang) row.BindString(5, lang);
    ASSERT_EQ(row.Execute(), 0);
  }

  UINT a_ = 0, b_ = 0;
  std::vector<std::u16string> names_;
};

struct VarVariablesCase {
  const char16_t* text;
  const char* english;
  const char* german;  // null: as in English
};

void VarVariablesCheck(VarVariablesDatabase& db, UINT file, const std::vector<VarVariablesCase>& cases) {
  for (const bool german : {false, true}) {
    varparsertest::ScopedNumberLocale locale(german ? "de_DE.UTF-8" : "en_US.UTF-8");
    // New for each locale, but shared by all cases of a pass, so a value or parameter left over
    // from one case would show up in the next.
    CRKVarParser parser(&db.Engine());
    VarVariablesContext context(&parser);
    // The variables in the cases name no file; this call decides whose values they read.
    context.SetFile(file, false);
    for (const VarVariablesCase& c : cases) {
      CString out;
      EXPECT_TRUE(parser.Parse(c.text, out, true, false, false));
      EXPECT_EQ(VarVariablesUtf8(out), german && c.german ? c.german : c.english)
          << VarVariablesUtf8(c.text) << (german ? " de" : " en");
    }
  }
}

// Indexes count from zero: in 1234;5;-2 index:1 is 5, and index:3 lies beyond the end, so default
// steps in. numformat works on each value, and the sign counts towards the width: INT,06 makes -2
// into -00002. sum gives 1234 + 5 - 2 = 1237, written with two decimals and the separators of the
// locale, which is why it has a German text of its own.
TEST(RKVarParserVariables, MetadataValuesOfTheCurrentFile) {
  VarVariablesDatabase db;
  VarVariablesCheck(db, db.A(),
                    {
                        {u"{File.MD.XMP::vt\\Title\\Title}", "Hello;Hallo", nullptr},
                        {u"{File.MD.XMP::vt\\Make\\Make}", "Canon EOS", nullptr},
                        {u"{File.MD.XMP::vt\\Make\\Make|value:RAW}", "canon", nullptr},
                        {u"{File.MD.XMP::vt\\Make\\Make|value:raw;to_upper}", "CANON", nullptr},
                        {u"{File.MD.XMP::vt\\Numbers\\Numbers}", "1234;5;-2", nullptr},
                        {u"{File.MD.XMP::vt\\Numbers\\Numbers|numformat:INT,06}", "001234;000005;-00002", nullptr},
                        {u"{File.MD.XMP::vt\\Numbers\\Numbers|count:true}", "3", nullptr},
                        {u"{File.MD.XMP::vt\\Numbers\\Numbers|sum:true}", "1,237.00", "1.237,00"},
                        {u"{File.MD.XMP::vt\\Numbers\\Numbers|index:LAST}", "-2", nullptr},
                        {u"{File.MD.XMP::vt\\Numbers\\Numbers|index:FIRST}", "1234", nullptr},
                        {u"{File.MD.XMP::vt\\Numbers\\Numbers|index:1}", "5", nullptr},
                        {u"{File.MD.XMP::vt\\Numbers\\Numbers|index:3;default:out}", "out", nullptr},
                        {u"{File.MD.XMP::vt\\Numbers\\Numbers|limit:2}", "1234;5", nullptr},
                        {u"[{File.MD.XMP::vt\\Numbers\\Numbers|limit:0}]", "[]", nullptr},
                        // An unknown tag gives nothing, not even its default.
                        {u"[{File.MD.XMP::vt\\Nope\\Nope|default:d}]", "[]", nullptr},
                        {u"{File.MD.XMP::vt\\Unused\\Unused|default:d}", "d", nullptr},
                        {u"{File.MD.XMP::vt\\Unused\\Unused|count:true}", "0", nullptr},
                        {u"{File.MD.XMP::vt\\Unused\\Unused|avg:true}", "0.00", "0,00"},
                    });
}

// Amount holds 3 and 4: the sum is 7, and the average 3.5 is cut to 3. Price holds 1.5 and 2.25:
// the average 1.875 is first written as 1.88, and FLOAT,0,3 then makes 1.880 of it. In contrast to
// an unknown metadata tag, an unknown attribute does get its default.
TEST(RKVarParserVariables, AttributeValuesOfTheCurrentFile) {
  VarVariablesDatabase db;
  VarVariablesCheck(db, db.A(),
                    {
                        // A value holding a variable is expanded.
                        {u"{File.AT.Info.Note}", "first;second Canon EOS", nullptr},
                        {u"{File.AT.Info.Note|index:LAST}", "second Canon EOS", nullptr},
                        {u"{File.AT.Info.Note|limit:1}", "first", nullptr},
                        {u"{File.AT.Info.Note|count:true}", "2", nullptr},
                        {u"{File.AT.Info.Amount|sum:true}", "7", nullptr},
                        {u"{File.AT.Info.Amount|avg:true}", "3", nullptr},
                        {u"{File.AT.Info.Price|sum:true}", "3.75", "3,75"},
                        // The average is formatted first, then the number format reads it.
                        {u"{File.AT.Info.Price|avg:true;numformat:FLOAT,0,3}", "1.880", nullptr},
                        {u"{File.AT.Info.None|avg:true}", "0.00", "0,00"},
                        // Whole numbers sum with their sign.
                        {u"{File.AT.Info.Delta|sum:true}", "-3", nullptr},
                        {u"{File.AT.Info.None|default:empty}", "empty", nullptr},
                        {u"{File.AT.Info.Nope|default:unknown}", "unknown", nullptr},
                    });
}

// The filter is a pattern searched without regard to case, so ber finds Berlin. level picks one
// part of Places|Berlin: 0 is Places and 1 is Berlin. A negative number counts from the end, so -2
// is Places again, and 2 is beyond the path and gives nothing.
TEST(RKVarParserVariables, CategoriesByFilterAndLevel) {
  VarVariablesDatabase db;
  VarVariablesCheck(db, db.A(),
                    {
                        {u"{File.Categories}", "Places|Berlin", nullptr},
                        {u"{File.Categories|filter:.}", "Places|Berlin", nullptr},
                        {u"{File.Categories|filter:ber}", "Places|Berlin", nullptr},
                        {u"{File.Categories.Direct|filter:.}", "Places|Berlin", nullptr},
                        {u"{File.Categories|filter:.;count:true}", "1", nullptr},
                        {u"{File.Categories|filter:.;level:leaf}", "Berlin", nullptr},
                        {u"{File.Categories|filter:.;level:ROOT}", "Places", nullptr},
                        {u"{File.Categories|filter:.;level:0}", "Places", nullptr},
                        {u"{File.Categories|filter:.;level:1}", "Berlin", nullptr},
                        {u"{File.Categories|filter:.;level:-2}", "Places", nullptr},
                        {u"[{File.Categories|filter:.;level:2}]", "[]", nullptr},
                        {u"{File.Categories|filter:nothing;default:none}", "none", nullptr},
                        // A pattern that does not compile gives the empty value.
                        {u"[{File.Categories|filter:(}]", "[]", nullptr},
                        {u"{File.Categories|count:true}", "1", nullptr},
                    });
}

TEST(RKVarParserVariables, FilteredCategoriesFollowTheTreeOrder) {
  VarVariablesDatabase db;
  const UINT c = db.Id(u"c.jpg", db.Files());
  // Zoo is created and assigned first, so the expected Alpha;Zoo cannot come from the order of
  // insertion.
  for (const char16_t* name : {u"Zoo", u"Alpha"}) {
    CRKGroup5 group;
    group.Name() = name;
    ASSERT_EQ(db.Engine().AddGroup(&group, false), 10001u);
    ASSERT_EQ(db.Engine().AddGroupFiles(group.Oid(), c, false, 0), 10001u);
  }
  VarVariablesCheck(db, c, {{u"{File.Categories.Direct|filter:.}", "Alpha;Zoo", nullptr}, {u"{File.Categories.Direct|filter:O}", "Zoo", nullptr}});
}

TEST(RKVarParserVariables, ValuesNamingOtherTagsStopAtTheLimitsLoggedOnce) {
  VarVariablesDatabase db;
  CRKVarParser parser(&db.Engine());
  VarVariablesContext context(&parser);
  context.SetFile(db.B(), false);
  CString out;
  const auto start = std::chrono::steady_clock::now();
  // The angle brackets are plain text around the variable; the check of out[0] below shows that
  // such text stays in place although the expansion was cut off. Reaching a limit is no failure:
  // Parse still returns true.
  ASSERT_TRUE(parser.Parse(u"<{File.MD.XMP::vt\\T1\\T1}>", out, true, false, false));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
  // The bound is twice kMaxOutput, which leaves room for variables copied as text after the stop.
  EXPECT_LE(out.GetLength(), 2 * CRKVarParser::kMaxOutput);
  // Some leaves were reached before the stop; what is left stays as text.
  EXPECT_GE(out.Find(u"end"), 0);
  EXPECT_GE(out.Find(u"{File.MD.XMP::vt\\T"), 0);
  EXPECT_EQ(out[0], u'<');
  const std::string log = db.Log();
  const std::string stop = "beyond its limits";
  const size_t first = log.find(stop);
  EXPECT_NE(first, std::string::npos);
  // One line for the whole expansion: the search goes on behind the first hit and must find no
  // second, however many variables were left unexpanded.
  EXPECT_EQ(log.find(stop, first + 1), std::string::npos);

  // The next expansion has its own limits, and is logged again.
  context.SetFile(db.A(), false);
  // The same parser is used again, so limits still used up from the call before would leave this
  // variable as text.
  ASSERT_TRUE(parser.Parse(u"{File.MD.XMP::vt\\Make\\Make}", out, true, false, false));
  EXPECT_EQ(VarVariablesUtf8(out), "Canon EOS");
}

TEST(RKVarParserVariables, DeeplyNestedOrdinaryTemplatesExpandInFull) {
  CRKVarParser parser(nullptr);
  varparsertest::TextContext context(&parser);
  std::string expected = "end";
  // Built from the inside out: V20 is end, and each Vn before it holds the next variable in angle
  // brackets. V1 thus expands through 19 further levels to end within 19 pairs of brackets, and
  // expected grows by one pair per step.
  for (int i = 20; i >= 1; --i) {
    const CString name = CString(u"V") + CString(plat::FromUtf8(std::to_string(i)).c_str());
    const CString inner = CString(u"V") + CString(plat::FromUtf8(std::to_string(i + 1)).c_str());
    context.Set(name, i == 20 ? CString(u"end") : u"<{" + inner + u"}>");
    if (i < 20) expected = "<" + expected + ">";
  }
  CString out;
  ASSERT_TRUE(parser.Parse(u"{V1}", out, true, false, false));
  EXPECT_EQ(VarVariablesUtf8(out), expected);
  // Twenty defaults, each inside the one before.
  context.Set(u"Empty", u"");
  CString text = u"{Empty|default:end}";
  // Nineteen wraps around the first template make twenty. Empty has no text at any level, so each
  // default is needed, and end is reached only through all of them.
  for (int i = 0; i < 19; ++i) text = u"{Empty|default:" + text + u"}";
  ASSERT_TRUE(parser.Parse(text, out, true, false, false));
  EXPECT_EQ(VarVariablesUtf8(out), "end");
}

}  // namespace
