// GET /v1/files/groups: the selected files grouped by the day, month or year
// of their date or by the values of one tag (through the group cache), each
// group with its count and file records. The rest of the object is in
// OrvidaWebServices.cpp.
//
// The groups are made from files the session may see only (the selection
// is cut by ParseFileOids or GetSessionFiles), and each group is cut again
// before it is written, so no group counts or lists a forbidden file.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/VXGUID.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/core/RKEngine5.h"
#include "webservices/caches/RKWSGroupCache.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSACL.h"
#include "win32/WinString.h"

namespace {

// SetFiles takes a value along with the ids. GroupsFilesOf reads back the ids alone, so this
// number does not reach the reply.
constexpr double kGroupsFileValue = 100.0;
constexpr DWORD kGroupsEngineOk = 10001;

// A group record of one request: the base keeps its name protected.
class GroupsFileGroup : public CRKFileGroup {
 public:
  // The id and name are set here because code outside the class hierarchy cannot write the
  // protected members. The object is then held and used through the base pointer.
  GroupsFileGroup(int id, const CString& name) {
    m_nID = id;
    m_strName = name;
  }
};

// One accepted spelling of a request parameter and the flag bits it stands for in the group
// cache's lookup.
struct GroupsNamedValue {
  const char16_t* name;
  DWORD value;
};

// The values in this table and the next share no bit, so GroupFilesByTag can join one of each with
// a bitwise or. For example, raw with numdesc gives 64 | 8 = 72.
constexpr GroupsNamedValue kGroupsTagBy[] = {{u"formatted", 0}, {u"raw", 64}};
constexpr GroupsNamedValue kGroupsSortBy[] = {{u"asc", 1},     {u"desc", 2},     {u"numasc", 4},
                                              {u"numdesc", 8}, {u"rawasc", 512}, {u"rawdesc", 1024}};
// The names containing vxc- that GetGroupTag lets through. A new special tag has to be added here
// before a request can group by it.
constexpr const char16_t* kGroupsSpecialTags[] = {u"vxc-camera", u"vxc-hasgpsdata", u"vxc-dimensions",
                                                  u"vxc-file-extension"};

// The parameter's first value looked up exactly; the default when it is
// absent, false for a value not in the table.
template <size_t N>
bool GroupsReadNamed(CRKWSRequestInfo* request, const char16_t* name, const GroupsNamedValue (&table)[N],
                     DWORD& value) {
  CString text;
  // An absent parameter counts as success and leaves value untouched, so the caller must set its
  // default before the call.
  if (!request->GetParam(name, text)) return true;
  for (const GroupsNamedValue& entry : table)
    if (text == entry.name) {
      value = entry.value;
      return true;
    }
  return false;
}

std::vector<UINT> GroupsFilesOf(const CRKFileGroup& group) {
  std::vector<UINT> ids;
  for (const CRKFileGroup::SData& entry : group.Data()) ids.push_back(entry.m_nFileID);
  return ids;
}

// Adds one finished group and marks its files in grouped. A file may be marked by several groups.
// What is still unmarked at the end goes into the handler's last, ungrouped entry, so groups must
// be added through this function.
void GroupsAppend(std::vector<std::unique_ptr<CRKFileGroup>>& groups, CBitVector& grouped, int id, const CString& name,
                  const std::vector<UINT>& files) {
  auto group = std::make_unique<GroupsFileGroup>(id, name);
  group->SetFiles(files, kGroupsFileValue);
  for (const UINT file : files) grouped.Set(file);
  groups.push_back(std::move(group));
}

}  // namespace

// Works in two stages: CreateFileGroups collects all groups in memory, then AddFileGroup writes
// each one and adds to the total. A false from any step ends the work before the list is attached
// to root.
bool COrvidaWebServices::HandlerGET_FilesGroups(CRKWSRequestInfo* request) {
  return AnswerDataRequest(
      request, u"COrvidaWebServices::HandlerGET_FilesGroups", [&](const std::shared_ptr<VXJSONNode>& root) {
        std::vector<UINT> files;
        bool selected = false;
        if (!ParseFileOids(request, files, &selected)) return false;
        // The selected flag tells a missing selection from one that came out empty. Without it, a
        // selection that leaves no file would widen to all files of the session.
        if (files.empty() && !selected) GetSessionFiles(request, files);
        std::vector<std::unique_ptr<CRKFileGroup>> groups;
        CBitVector grouped;
        if (!CreateFileGroups(request, files, groups, grouped)) return false;
        auto list = std::make_shared<VXJSONNode>(u"groups", VXJSONNode::TypeArray);
        UINT total = 0;
        for (const auto& group : groups)
          if (!AddFileGroup(request, group->ID(), group->Name(), GroupsFilesOf(*group), list, total)) return false;
        // Collects files that no grouping took, such as those the engine could not read for a date
        // or that have no value for the tag.
        std::vector<UINT> ungrouped;
        for (const UINT file : files)
          if (!grouped.Test(file)) ungrouped.push_back(file);
        // The remaining files form one more entry after the real groups, with id 0 and a generated
        // name. Date groups count from 1, so they do not share that id.
        if (!ungrouped.empty()) {
          CString guid;
          VXGUID::GenerateGUID(guid, false, false);
          if (!AddFileGroup(request, 0, guid, ungrouped, list, total)) return false;
        }
        root->AddElement(list);
        // Counts the groups vector, so the ungrouped entry is not in it, while the total below
        // includes its files. Grouping three files by day and month, with two on the same day and
        // one unreadable, gives numberOfGroups 2 and groupCountTotal 2 + 2 + 1 = 5.
        root->AddElement(std::make_shared<VXJSONNode>(u"numberOfGroups", static_cast<UINT>(groups.size())));
        root->AddElement(std::make_shared<VXJSONNode>(u"groupCountTotal", total));
        return true;
      });
}

// Takes the ids by value because it cuts, sorts and thins them in place. This must happen before
// groupCount is written, so that the count matches the records listed. The records are requested
// in ascending id order.
bool COrvidaWebServices::AddFileGroup(CRKWSRequestInfo* request, int id, const CString& name, std::vector<UINT> files,
                                      const std::shared_ptr<VXJSONNode>& groupsNode, UINT& total) {
  RestrictToSession(request, files, CRKWSACL::SACLSet::eFiles);
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  std::shared_ptr<VXJSONNode> group = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  group->AddElement(std::make_shared<VXJSONNode>(u"id", static_cast<LONG>(id)));
  group->AddElement(std::make_shared<VXJSONNode>(u"name", name));
  group->AddElement(std::make_shared<VXJSONNode>(u"groupCount", static_cast<UINT>(files.size())));
  total += static_cast<UINT>(files.size());
  // Without a fields parameter the records are written. A fields parameter that is present but has
  // no values leaves them out, and the group then carries just its id, name and count.
  const CRKWSRequestInfo::SValues* fields = request->GetParam(u"fields");
  const bool recordsWanted = !fields || !fields->values.empty();
  if (recordsWanted && !JSONFiles(request, files, group, 0, 0, false)) return false;
  groupsNode->AddElement(group);
  return true;
}

// Runs the requested groupings in the order given and appends their results to one vector, so a
// file can appear under a day and again under a tag value. A kind that is none of the four names
// is passed over and adds no group.
bool COrvidaWebServices::CreateFileGroups(CRKWSRequestInfo* request, const std::vector<UINT>& files,
                                          std::vector<std::unique_ptr<CRKFileGroup>>& groups, CBitVector& grouped) {
  groups.clear();
  grouped.Reset();
  const CRKWSRequestInfo::SValues* groupBy = request->GetParam(u"groupby");
  if (!groupBy || groupBy->values.empty()) {
    InvalidJSONParameter(request, u"groupby", u"groupby parameter missing or invalid.");
    return false;
  }
  bool emptyGroups = false;
  request->GetParam(u"emptygroups", emptyGroups);
  // Each value is copied because trimming and lowering change it in place. A value of " Day " is
  // thus handled as day.
  for (CString kind : groupBy->values) {
    kind.Trim();
    kind.MakeLower();
    if (kind == u"day" || kind == u"month" || kind == u"year")
      GroupFilesByDate(files, kind, groups, grouped);
    else if (kind == u"tag" && !GroupFilesByTag(request, files, emptyGroups, groups, grouped))
      return false;
  }
  return true;
}

// The keys are zero-padded, so the map's text order is also the order in time: 2024-03 comes
// before 2024-10. Ids restart at 1 with each call, so they are unique within one date grouping but
// not across day and month together.
void COrvidaWebServices::GroupFilesByDate(const std::vector<UINT>& files, const CString& groupBy,
                                          std::vector<std::unique_ptr<CRKFileGroup>>& groups, CBitVector& grouped) {
  std::map<CString, std::vector<UINT>> byKey;
  for (const UINT id : files) {
    CRKCatFile5 file;
    // A file the engine cannot read stays among the ungrouped.
    if (m_engine->GetFile(id, &file) != kGroupsEngineOk) continue;
    byKey[DateGroupKey(file.GetEffectiveDate(), groupBy)].push_back(id);
  }
  int next = 1;
  for (const auto& [key, ids] : byKey) GroupsAppend(groups, grouped, next++, key, ids);
}

// Checks all parameters before asking the cache, and answers the request itself whenever it
// returns false.
bool COrvidaWebServices::GroupFilesByTag(CRKWSRequestInfo* request, const std::vector<UINT>& files, bool emptyGroups,
                                         std::vector<std::unique_ptr<CRKFileGroup>>& groups, CBitVector& grouped) {
  CString tagName;
  if (!GetGroupTag(request, tagName)) return false;
  // These are the defaults for absent parameters: formatted values in ascending order, which makes
  // the lookup flags 1 | 0 = 1.
  DWORD tagBy = 0, sortBy = 1;
  if (!GroupsReadNamed(request, u"grouptagby", kGroupsTagBy, tagBy)) {
    InvalidJSONParameter(request, u"grouptagby", u"Invalid groupby value specified. Supported are 'value' or 'raw'.");
    return false;
  }
  if (!GroupsReadNamed(request, u"grouptagsortby", kGroupsSortBy, sortBy)) {
    InvalidJSONParameter(
        request, u"grouptagsortby",
        u"Invalid value specified. Allowed values: 'asc','desc','numasc','numdesc','rawasc','rawdesc'.");
    return false;
  }
  auto* cache = static_cast<CRKWSGroupCache*>(m_caches[eCacheGroup].get());
  // A missing cache and a tag without data both end in a null pointer and get the same answer
  // below.
  const CRKWSGroupCache::DataPtr data = cache ? cache->GetData(tagName, sortBy | tagBy) : nullptr;
  if (!data) {
    InvalidJSONParameter(request, u"grouptag", u"The tag name is invalid or does not exist.");
    return false;
  }
  // The cached items are not limited to this request's files, so each is intersected with the
  // selection. With files 3 and 7 selected, an item holding 7, 3, 7, 9 becomes 3, 7.
  const CBitVector listed(files);
  for (const VXMetabase::SGroupResultItem& item : data->Items) {
    std::vector<UINT> common;
    for (const UINT file : item.Oids)
      if (listed.Test(file)) common.push_back(file);
    std::sort(common.begin(), common.end());
    common.erase(std::unique(common.begin(), common.end()), common.end());
    if (!common.empty() || emptyGroups) GroupsAppend(groups, grouped, static_cast<int>(item.Index), item.Value, common);
  }
  return true;
}

// Checks the form of the name and nothing more. Whether an ordinary tag exists shows later, when
// the cache returns no data for it.
bool COrvidaWebServices::GetGroupTag(CRKWSRequestInfo* request, CString& tagName) {
  tagName.Empty();
  const CRKWSRequestInfo::SValues* tag = request->GetParam(u"grouptag");
  if (!tag) {
    InvalidJSONParameter(request, u"grouptag", u"grouptag parameter missing.");
    return false;
  }
  if (tag->values.size() != 1) {
    InvalidJSONParameter(request, u"grouptag", u"Invalid number of group tags. Specify exactly one tag.");
    return false;
  }
  tagName = tag->values.front();
  // The text is searched for anywhere in the name, not just at its start. A name containing it
  // must equal one of the special tags.
  if (tagName.Find(u"vxc-") < 0) return true;
  for (const char16_t* special : kGroupsSpecialTags)
    if (tagName == special) return true;
  InvalidJSONParameter(request, u"grouptag",
                       u"Unknown special vxc-tag. Check the documentation for a list of special tags available.");
  return false;
}

// For 7 March 2024 this gives 2024-03-07, 2024-03 or 2024. Any kind other than day or month falls
// to the year form, so the caller filters the kinds first.
CString COrvidaWebServices::DateGroupKey(const COleDateTime& date, const CString& groupBy) {
  CString key;
  if (groupBy == u"day")
    key.Format(u"%04d-%02d-%02d", date.GetYear(), date.GetMonth(), date.GetDay());
  else if (groupBy == u"month")
    key.Format(u"%04d-%02d", date.GetYear(), date.GetMonth());
  else
    key.Format(u"%04d", date.GetYear());
  return key;
}
