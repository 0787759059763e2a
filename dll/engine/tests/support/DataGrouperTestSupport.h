#pragma once
// A catalogue of named files with tag values in md_tag_data, an opened
// engine on it, and computed trees written as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/catalog/VXDataGrouper.h"
#include "engine/tests/support/CatalogTestSupport.h"
#include "testsupport/LogFile.h"
#include "testsupport/TagDataFixture.h"

namespace groupertest {

// Tags of the fixtures.
enum : UINT { kCamera = 10, kLens = 11, kKeywords = 12, kFocal = 13, kIso = 14 };

class GrouperDatabase {
 public:
  // Categories given have ids from 4 on.
  GrouperDatabase(const std::vector<std::u16string>& names, const std::vector<testsupport::TagRow>& rows,
                  const std::vector<CRKGroup5>& groups = {}) {
    CRKEngine5& engine = db_.CreateFile();
    EXPECT_TRUE(testsupport::WriteNamedFiles(engine.DB(), names));
    EXPECT_TRUE(testsupport::WriteTagData(engine.DB(), {kCamera, kLens, kKeywords, kFocal, kIso}, rows));
    if (!groups.empty()) {
      testsupport::CatalogTables tables(engine.DB());
      UINT last = 3;
      for (const CRKGroup5& group : groups) {
        EXPECT_EQ(tables.Put(group), 0);
        last = std::max(last, group.Oid());
      }
      EXPECT_EQ(tables.PutHeader(1, static_cast<UINT>(names.size()), last), 0);
    }
    db_.Reconnect().Catalog().Open();
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  catalogtest::CatalogDatabase& Database() { return db_; }

 private:
  catalogtest::CatalogDatabase db_;
};

// Files 1 to 8: a.jpg b.jpg c.nef d.jpg e.tif f.jpg g.jpg h.jpg. Cameras:
// 1, 2 Canon; 3, 4 Nikon; 5 Sony. Lenses: 1 EF50; 3, 4 AF50; 6 Lens6.
// Keywords: 1 Places|Europe|Paris, 2 Places|Europe|Rome, 3 Places|Asia|Tokyo.
inline std::vector<std::u16string> GrouperFileNames() {
  return {u"a.jpg", u"b.jpg", u"c.nef", u"d.jpg", u"e.tif", u"f.jpg", u"g.jpg", u"h.jpg"};
}

inline std::vector<testsupport::TagRow> GrouperRows() {
  return {
      {1, kCamera, u"Canon", {}, u""},   {2, kCamera, u"Canon", {}, u""},  {3, kCamera, u"Nikon", {}, u""},
      {4, kCamera, u"Nikon", {}, u""},   {5, kCamera, u"Sony", {}, u""},   {1, kLens, u"EF50", {}, u""},
      {3, kLens, u"AF50", {}, u""},      {4, kLens, u"AF50", {}, u""},     {6, kLens, u"Lens6", {}, u""},
      {1, kKeywords, u"Places|Europe|Paris", {}, u""}, {2, kKeywords, u"Places|Europe|Rome", {}, u""},
      {3, kKeywords, u"Places|Asia|Tokyo", {}, u""},
  };
}

// An enabled level of the tag; other flags as given (TrimBlanks without Other by default).
inline VXDataGrouper::SLevel GrouperLevel(UINT tag, DWORD flags = VXDataGrouper::SLevel::eTrimBlanks,
                                          const char16_t* othername = u"") {
  VXDataGrouper::SLevel level;
  level.tag = tag;
  level.flags = flags | VXDataGrouper::SLevel::eEnabled;
  level.othername = othername;
  return level;
}

// name, "~" for an Other node, "^" for an auto-group node, the node's own
// files in brackets, the children in braces; top nodes apart by blanks.
inline void GrouperRenderNode(const VXDataGrouperGroup& node, std::string& out) {
  out += plat::ToUtf8(node.Name().GetString());
  if (node.Flags() & VXDataGrouperGroup::eFlagOther) out += "~";
  if (node.Flags() & VXDataGrouperGroup::eFlagAutoGroup) out += "^";
  if (!node.Files().IsEmpty()) {
    std::vector<unsigned int> ids;
    node.Files().Convert(ids);
    out += "[";
    for (size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + std::to_string(ids[i]);
    out += "]";
  }
  if (node.Children().empty()) return;
  out += "{";
  for (size_t i = 0; i < node.Children().size(); ++i) {
    if (i) out += ",";
    GrouperRenderNode(*static_cast<const VXDataGrouperGroup*>(node.Children()[i]), out);
  }
  out += "}";
}

inline std::string GrouperRender(const VXDataGrouperGroup* root) {
  if (!root) return "(none)";
  std::string out;
  for (size_t i = 0; i < root->Children().size(); ++i) {
    if (i) out += " ";
    GrouperRenderNode(*static_cast<const VXDataGrouperGroup*>(root->Children()[i]), out);
  }
  return out;
}

// Every node's id differs from every other's.
inline bool GrouperIdsUnique(const VXDataGrouperGroup& node, std::set<int>& seen) {
  if (!seen.insert(node.ID()).second) return false;
  for (const VXGroupBase* child : node.Children())
    if (!GrouperIdsUnique(*static_cast<const VXDataGrouperGroup*>(child), seen)) return false;
  return true;
}

// The log as UTF-8.
inline std::string GrouperLogText(const testsupport::TestFolder& folder, const char* name) {
  return testsupport::LogTextOf(folder.Read(name));
}

// What the callback heard.
struct GrouperHeard {
  std::vector<std::pair<int, UINT>> messages;  // message, a
  bool refuseProgress = false;
  std::mutex mutex;
};

inline bool GrouperListen(VXDataGrouper::ECallbackMsg msg, ULONG_PTR user, UINT a, LONG) {
  auto* heard = reinterpret_cast<GrouperHeard*>(user);
  std::lock_guard<std::mutex> lock(heard->mutex);
  heard->messages.emplace_back(static_cast<int>(msg), a);
  return !(msg == VXDataGrouper::eMsgProgress && heard->refuseProgress);
}

}  // namespace groupertest
