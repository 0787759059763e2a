// GET /v1/files/metadata: the stored metadata values of the selected files,
// per file every requested tag that has values, with its id, key, display
// name and its values formatted and raw. The rest of the object is in
// OrvidaWebServices.cpp.
//
// The selection passes the session's access set in ParseFileOids, so no
// value of a file the session may not see is read.
#include <map>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/VXRegExp.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/WinString.h"

namespace {

// The display name's format: localised, with its group.
constexpr UINT kMetadataNameFormat = VXMetabase::eFormatLocalized | VXMetabase::eFormatGroup;

// The members of a tag object "fields" asks for; all five without it.
struct MetadataFields {
  explicit MetadataFields(const CRKWSRequestInfo& request) {
    const CRKWSRequestInfo::SValues* fields = request.GetParam(u"fields");
    if (!fields) return;
    id = fields->HasValue(u"id");
    key = fields->HasValue(u"key");
    name = fields->HasValue(u"name");
    value = fields->HasValue(u"value");
    raw = fields->HasValue(u"rawvalue");
  }
  bool id = true, key = true, name = true, value = true, raw = true;
};

// The tag ids of the group of exactly this name; false when there is none.
bool MetadataGroupTags(VXMetabase& store, const CString& name, CBitVector& tags) {
  std::vector<VXMetabase::STagGroup> groups;
  // The selector compares without regard to case; the name must match exactly.
  store.SelectGroups(u"^" + VXRegExp::Escape(name) + u"$", CString(), VXMetabase::eSelectGroupId, groups, nullptr,
                     nullptr);
  for (const VXMetabase::STagGroup& group : groups) {
    if (group.id != name) continue;
    for (const auto& [key, tag] : group.tags)
      if (tag) tags.Set(tag->oid);
    return true;
  }
  return false;
}

std::shared_ptr<VXJSONNode> MetadataTagValues(const std::vector<VXMetabase::STagValue>& values,
                                              const MetadataFields& fields) {
  auto list = std::make_shared<VXJSONNode>(u"values", VXJSONNode::TypeArray);
  for (const VXMetabase::STagValue& value : values) {
    auto node = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
    if (fields.value) node->AddElement(std::make_shared<VXJSONNode>(u"value", value.value.Value()));
    if (fields.raw && !value.raw.Value().IsEmpty())
      node->AddElement(std::make_shared<VXJSONNode>(u"rawvalue", value.raw.Value()));
    list->AddElement(node);
  }
  return list;
}

// The file's object: its "id" and the "tagdata" of the tags (ascending)
// that hold values.
std::shared_ptr<VXJSONNode> MetadataFileObject(const VXMetabase& store, UINT file,
                                               const VXMetabase::CTagValues& values, const std::vector<UINT>& tags,
                                               const MetadataFields& fields) {
  auto object = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  object->AddElement(std::make_shared<VXJSONNode>(u"id", file));
  auto tagdata = std::make_shared<VXJSONNode>(u"tagdata", VXJSONNode::TypeArray);
  for (const UINT tag : tags) {
    std::vector<VXMetabase::STagValue> tagValues;
    if (!values.GetValue(tag, tagValues) || tagValues.empty()) continue;
    auto node = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
    if (fields.id) node->AddElement(std::make_shared<VXJSONNode>(u"id", tag));
    if (fields.key) node->AddElement(std::make_shared<VXJSONNode>(u"key", store.GetTagKey(tag)));
    if (fields.name) {
      CString name;
      store.GetFormattedTagName(tag, kMetadataNameFormat, name);
      node->AddElement(std::make_shared<VXJSONNode>(u"name", name));
    }
    node->AddElement(MetadataTagValues(tagValues, fields));
    tagdata->AddElement(node);
  }
  object->AddElement(tagdata);
  return object;
}

}  // namespace

bool COrvidaWebServices::HandlerGET_FilesMetadata(CRKWSRequestInfo* request) {
  return AnswerDataRequest(request, u"COrvidaWebServices::HandlerGET_FilesMetadata",
                           [&](const std::shared_ptr<VXJSONNode>& root) {
    std::vector<UINT> files;
    if (!ParseFileOids(request, files, nullptr)) return false;
    VXMetabase& store = m_engine->Metabase();
    CBitVector requested;
    if (const CRKWSRequestInfo::SValues* groups = request->GetParam(u"groups"))
      for (const CString& name : groups->values)
        if (!MetadataGroupTags(store, name, requested)) {
          InvalidJSONParameter(request, u"groups", u"The groups parameter contains invalid group names.");
          return false;
        }
    std::vector<UINT> tagIds;
    if (const CRKWSRequestInfo::SValues* tags = request->GetParam(u"tags")) {
      if (!ParseTags(tags->values, tagIds)) {
        InvalidJSONParameter(request, u"tags", u"The tags parameter contains invalid tag names.");
        return false;
      }
      for (const UINT tag : tagIds) requested.Set(tag);
    }
    const MetadataFields fields(*request);
    auto list = std::make_shared<VXJSONNode>(u"files", VXJSONNode::TypeArray);
    std::map<UINT, VXMetabase::CTagValues> values;
    // Values that cannot be read answer an empty list.
    if (!files.empty() && store.GetFileValues(files, values, nullptr, nullptr)) {
      std::vector<UINT> requestedList;
      requested.Convert(requestedList);
      for (const UINT file : files) {
        const auto found = values.find(file);
        if (found == values.end()) continue;
        // The store answers a set for every file asked for, empty when it has no values.
        CBitVector present;
        found->second.GetTags(present);
        if (present.IsEmpty()) continue;
        std::vector<UINT> own;
        if (requestedList.empty()) present.Convert(own);
        list->AddElement(
            MetadataFileObject(store, file, found->second, requestedList.empty() ? own : requestedList, fields));
      }
    }
    root->AddElement(list);
    return true;
  });
}
