#pragma once
// A catalogue of a few files with a metadata store (the standard keyword
// tags), the data-driven category store with a definition of the keywords
// root that chooses the case rule and the normalisation, keyword categories
// built below the root, and readers of the keyword rows, the write-back rows
// and the category events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/DataGrouperTestSupport.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"

namespace groupopstest {

using sfvtest::kIPTCKeywords;
using sfvtest::kKeywords;
using sfvtest::kPDFKeywords;
using sfvtest::kSubject;

constexpr UINT kKeywordsRoot = 3;
constexpr DWORD kKeywordCategory = 0x20000 | 0x8000 | 0x20;

// Normalisations of the keywords root's first level: 0 keeps case (and the
// rows are matched with it), any other ignores it.
enum : int { eKeepCase = 0, eLowerCase = 1, eUpperCase = 2, eCapitalize = 3 };

class GroupOpsDatabase {
 public:
  explicit GroupOpsDatabase(int normalize = eKeepCase,
                            std::vector<std::u16string> names = {u"a.jpg", u"b.jpg", u"c.jpg", u"d.jpg"})
      : db_(std::move(names)) {
    EXPECT_TRUE(Engine().DataGrouperManager()->Create());
    SetNormalize(normalize);
    db_.Queue().Forget();
  }

  CRKEngine5& Engine() { return db_.Engine(); }
  VXMetabase& Store() { return db_.Store(); }
  sfvtest::SFVDatabase& Values() { return db_; }

  // Set before the keyword categories are made: a new definition empties the root.
  void SetNormalize(int normalize) {
    VXDataGrouper::SData data;
    data.flags = VXDataGrouper::SData::eKeywords;
    data.levels.push_back(groupertest::GrouperLevel(kKeywords));
    data.levels.front().normalize = normalize;
    ASSERT_TRUE(Engine().DataGrouperManager()->SetGroupData(kKeywordsRoot, data));
  }

  // A keyword category below the parent (the keywords root by default) with
  // its files assigned in the catalogue only; its id.
  UINT Add(const char16_t* name, UINT parent = kKeywordsRoot, std::vector<UINT> files = {}, DWORD flags = kKeywordCategory) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    group.Flags() = flags;
    for (UINT file : files) group.Files().Set(file, 32);
    const bool previous = Store().EnableGroupOperation(false);
    EXPECT_EQ(Engine().AddGroup(&group, false), 10001u) << sfvtest::Utf8(name);
    Store().EnableGroupOperation(previous);
    return group.Oid();
  }
  CRKGroup5 Group(UINT id) {
    CRKGroup5 group;
    EXPECT_EQ(Engine().GetGroup(id, &group), 10001u) << id;
    return group;
  }

  // The texts of the file's rows of the tag, sorted, as a second connection reads them.
  std::vector<std::string> Texts(UINT file, UINT tag) {
    std::vector<std::string> out;
    for (const std::string& row : db_.Rows(file)) {
      const size_t bar = row.find('|');
      if (std::stoul(row.substr(0, bar)) != tag) continue;
      // The text may hold bars itself; raw, language and flags hold none here.
      size_t end = row.size();
      for (int field = 0; field < 3; ++field) end = row.rfind('|', end - 1);
      out.push_back(row.substr(bar + 1, end - bar - 1));
    }
    return out;
  }
  // "tag|flags" of the file's rows of the hierarchical keywords.
  std::vector<std::string> KeywordRows(UINT file) {
    std::vector<std::string> out;
    for (const std::string& row : db_.Rows(file))
      if (row.rfind(std::to_string(kKeywords) + "|", 0) == 0) out.push_back(row);
    return out;
  }
  std::vector<std::string> WBRows(UINT file) { return db_.WBRows(file); }
  void PutKeyword(UINT file, const char16_t* text, UINT tag = kKeywords) { db_.PutRow(file, tag, text); }

  // The category and keyword events (10000/500 to 504 and 660 to 665), in order.
  std::vector<catalogtest::SeenEvent> Events() {
    std::vector<catalogtest::SeenEvent> out;
    for (const catalogtest::SeenEvent& e : db_.Events(10000))
      if ((e.code >= 500 && e.code <= 504) || (e.code >= 660 && e.code <= 665)) out.push_back(e);
    return out;
  }
  void Forget() { db_.Queue().Forget(); }

 private:
  sfvtest::SFVDatabase db_;
};

}  // namespace groupopstest
