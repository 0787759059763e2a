#pragma once
// What the tests of the category tasks share: the texts and messages the
// tasks show, a category tree made through the engine, and the tree as one
// line of text that a table of cases compares.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TasksTestSupport.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"

namespace grouptaskstest {

inline std::string Strings() {
  using appevents::String;
  return String("VXR_TASKMAN_GROUP_GENERIC", "Category change") + String("VXR_TASKMAN_GROUP_ADD", "Add category") +
         String("VXR_TASKMAN_GROUP_ASSIGN", "Assign") + String("VXR_TASKMAN_GROUP_UNASSIGN", "Unassign") +
         String("VXR_CATEGORY_PROGRESSDLG_HEADLINE", "Refreshing categories") +
         String("VXR_CATEGORY_DD_REFRESH", "Refreshing") + String("VXR_CATEGORY_KEYWORDS_ASSIGN", "Keywords");
}

inline std::string Messages() {
  return "<msg resid=\"VXR_MSG_CATEGORY_DELETE_ALIAS\"><m xml:lang=\"x-default\"><cap>Delete the aliases too?</cap></m></msg>"
         "<msg resid=\"VXR_MSG_APP_BUSY_BACKGROUNDTASK\"><m xml:lang=\"x-default\"><cap>Busy in the background</cap></m></msg>";
}

// The catalogue with the category tasks' texts.
struct Program : taskstest::Catalogued {
  explicit Program(UINT fileCount) : Catalogued(fileCount, {}, Strings(), Messages()) {
    ready = ready && framed.program.App().StartTaskManagerForTesting();
  }
  CRKEngine5& Engine() { return *engine; }
  CRKTaskManager& Manager() { return *framed.program.App().GetTaskManager(); }
};

inline CRKGroup5 Record(CRKEngine5& engine, UINT id) {
  CRKGroup5 record;
  EXPECT_EQ(engine.GetGroup(id, &record), 10001u) << id;
  return record;
}

inline std::string Name(CRKEngine5& engine, UINT id) {
  CRKGroup5 record;
  if (engine.GetGroup(id, &record) != 10001u) return "?" + std::to_string(id);
  return plat::ToUtf8(record.Name().GetString());
}

// The keyword tags (hierarchical keywords, IPTC keywords, dc:subject) under
// their standard keys, put into the store's tables and into the store as a
// load of the tag list would, each in a group of its own.
inline void PutKeywordTags(CRKEngine5& engine) {
  struct KeywordTag {
    UINT oid;
    const char16_t* group;
    const char16_t* id;
    const char16_t* name;
  };
  const KeywordTag keywords[] = {{901, u"XMP::Lightroom", u"hierarchicalSubject", u"HierarchicalSubject"},
                                 {902, u"IPTC::ApplicationRecord", u"25", u"Keywords"},
                                 {903, u"XMP::dc", u"subject", u"Subject"}};
  VXMetabase& store = engine.Metabase();
  for (const KeywordTag& keyword : keywords) {
    CRKSQLite::CStatement group(&engine.DB());
    ASSERT_EQ(group.Prepare(u"INSERT INTO md_tag_group (oid, src, id) VALUES (?1, 1, ?2)"), 0);
    group.BindInt(1, keyword.oid);
    group.BindString(2, keyword.group);
    ASSERT_EQ(group.Execute(), 0);
    CRKSQLite::CStatement row(&engine.DB());
    ASSERT_EQ(row.Prepare(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, "
                          u"flags) VALUES (?1, 0, ?1, ?2, ?3, 0, 2, 'string', 0, 1, 2)"),
              0);
    row.BindInt(1, keyword.oid);
    row.BindString(2, keyword.id);
    row.BindString(3, keyword.name);
    ASSERT_EQ(row.Execute(), 0);
    auto tag = std::make_shared<VXMetabase::STag>();
    tag->oid = keyword.oid;
    tag->id = keyword.id;
    tag->tag = keyword.name;
    tag->flags = 2;
    tag->groupId = keyword.group;
    VXMetabase::STagGroup entry;
    entry.oid = keyword.oid;
    entry.src = VXMetabase::STagGroup::eSourceET;
    entry.id = keyword.group;
    entry.tags[tag->Key(entry.id)] = tag;
    store.AddGroupForTesting(entry);
  }
  store.PrepareStandardTagOids();
}

// The keyword tags and the keywords root's definition (one level over the
// hierarchical keywords, case kept), which keyword categories need to write
// their keywords; made before the keyword categories, since a new definition
// empties the root.
inline void DefineKeywordsRoot(CRKEngine5& engine) {
  PutKeywordTags(engine);
  VXDataGrouper::SData data;
  data.flags = VXDataGrouper::SData::eKeywords;
  VXDataGrouper::SLevel level;
  level.tag = engine.Metabase().GetTagOid(mbslot::kHierarchicalKeywords);
  level.flags = VXDataGrouper::SLevel::eEnabled | VXDataGrouper::SLevel::eTrimBlanks;
  level.normalize = VXDataGrouper::SLevel::eNormNone;
  data.levels.push_back(level);
  EXPECT_TRUE(engine.DataGrouperManager()->SetGroupData(engine.GetKeywordsGroupOid(), data));
}

// A category made through the engine; its id.
inline UINT Add(CRKEngine5& engine, const char16_t* name, UINT parent, DWORD flags = 0, UINT alias = 0) {
  CRKGroup5 record;
  record.Name() = name;
  record.Parent() = parent;
  record.Flags() = flags;
  record.Alias() = alias;
  EXPECT_EQ(engine.AddGroup(&record, false), 10001u) << plat::ToUtf8(name);
  return record.Oid();
}

// The categories in the order their parent shows them (sequence, then name).
inline std::vector<CRKGroup5> Shown(CRKEngine5& engine, const std::vector<UINT>& ids) {
  std::vector<CRKGroup5> records;
  for (UINT id : ids) {
    CRKGroup5 record;
    if (engine.GetGroup(id, &record) == 10001u) records.push_back(record);
  }
  std::sort(records.begin(), records.end());
  return records;
}

// "Name[Child Child]" in the order shown; an alias as "Name->Target", a
// formula category as "Name=", with sequences a sequence other than 0 as "#n".
inline std::string Subtree(CRKEngine5& engine, const CRKGroup5& record, bool sequences) {
  std::string text = plat::ToUtf8(record.Name().GetString());
  if (record.IsAlias()) text += "->" + Name(engine, record.Alias());
  if (!record.InfixExpr().empty()) text += "=";
  if (sequences && record.SortSequence() != 0) text += "#" + std::to_string(record.SortSequence());
  if (record.Children().empty()) return text;
  std::string children;
  for (const CRKGroup5& child : Shown(engine, record.Children()))
    children += (children.empty() ? "" : " ") + Subtree(engine, child, sequences);
  return text + "[" + children + "]";
}

// The top-level categories the catalogue holds now.
inline std::vector<UINT> TopLevel(CRKEngine5& engine) {
  std::vector<UINT> top;
  EXPECT_EQ(engine.GetTopLevelGroups(top), 10001u);
  return top;
}

// The top-level categories but those of a new catalogue (given), each with its sub-tree.
inline std::string Tree(CRKEngine5& engine, const std::vector<UINT>& skipped, bool sequences = false) {
  std::vector<UINT> top;
  for (UINT id : TopLevel(engine))
    if (std::find(skipped.begin(), skipped.end(), id) == skipped.end()) top.push_back(id);
  std::string text;
  for (const CRKGroup5& record : Shown(engine, top))
    text += (text.empty() ? "" : " ") + Subtree(engine, record, sequences);
  return text;
}

}  // namespace grouptaskstest
