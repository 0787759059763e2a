// GET /v1/attributes/schema and /v1/attributes: the attribute sets of the
// engine's attribute database with their attributes, and the values of one
// set per instance or per selected file. The rest of the object is in
// OrvidaWebServices.cpp.
//
// Values of a file set belong to files: a session whose files are
// restricted reads the instances of the files it may see only, also when it
// asks for the whole set, and a selection that the access set empties
// reads nothing rather than everything.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/core/RKEngine5.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/sessions/RKWSSession.h"
#include "win32/WinString.h"

namespace {

constexpr int kAttributesFileClass = 10;
constexpr DWORD kAttributesHasDefault = VXSimpleDB::AttributeHasDefault;
constexpr DWORD kAttributesUnique = 0x2;

std::shared_ptr<VXJSONNode> AttributesIdName(const char16_t* member, UINT id, const CString& name) {
  auto node = std::make_shared<VXJSONNode>(member, VXJSONNode::TypeObject);
  node->AddElement(std::make_shared<VXJSONNode>(u"id", id));
  node->AddElement(std::make_shared<VXJSONNode>(u"name", name));
  return node;
}

// "set" and "attribute" of a reference whose set and attribute both exist; null otherwise.
std::shared_ptr<VXJSONNode> AttributesReference(const VXSimpleDB& db, const VXSimpleDB::SAttribute& attribute) {
  VXSimpleDB::DomainIterator set;
  if (!db.GetDomain(attribute.ref_domain_oid, set)) return nullptr;
  const VXSimpleDB::AttributePtr target = set->second.GetAttribute(attribute.ref_attribute_oid);
  if (!target) return nullptr;
  auto node = std::make_shared<VXJSONNode>(u"reference", VXJSONNode::TypeObject);
  node->AddElement(AttributesIdName(u"set", set->second.oid, set->second.name));
  node->AddElement(AttributesIdName(u"attribute", target->oid, target->name));
  return node;
}

// A schema entry's first members, shared by sets and attributes.
std::shared_ptr<VXJSONNode> AttributesSchemaEntry(UINT id, const CString& name, const CString& description) {
  auto node = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  node->AddElement(std::make_shared<VXJSONNode>(u"id", id));
  node->AddElement(std::make_shared<VXJSONNode>(u"name", name));
  node->AddElement(std::make_shared<VXJSONNode>(u"description", description));
  return node;
}

std::shared_ptr<VXJSONNode> AttributesSchemaAttribute(const VXSimpleDB& db, const VXSimpleDB::SAttribute& attribute) {
  auto node = AttributesSchemaEntry(attribute.oid, attribute.name, attribute.desc);
  node->AddElement(std::make_shared<VXJSONNode>(u"dataType", VXSimpleDB::DataTypeToString(attribute.dtype)));
  node->AddElement(std::make_shared<VXJSONNode>(u"sortSequence", static_cast<LONG>(attribute.sort_order)));
  node->AddElement(std::make_shared<VXJSONNode>(u"currencySymbol", attribute.currency_unit));
  if ((attribute.flags & kAttributesHasDefault) != 0)
    node->AddElement(std::make_shared<VXJSONNode>(u"default", attribute.default_val));
  node->AddElement(
      std::make_shared<VXJSONNode>(u"unique", (attribute.flags & kAttributesUnique) != 0 ? u"true" : u"false"));
  if (attribute.dtype == VXSimpleDB::DataTypeReference)
    if (auto reference = AttributesReference(db, attribute)) node->AddElement(reference);
  return node;
}

std::shared_ptr<VXJSONNode> AttributesSchemaSet(const VXSimpleDB& db, const VXSimpleDB::SDomain& set) {
  auto node = AttributesSchemaEntry(set.oid, set.name, set.desc);
  node->AddElement(std::make_shared<VXJSONNode>(u"class", set.Class == kAttributesFileClass ? u"file" : u"global"));
  auto attributes = std::make_shared<VXJSONNode>(u"attributes", VXJSONNode::TypeArray);
  for (const VXSimpleDB::AttributePtr& attribute : set.attributes)
    if (attribute) attributes->AddElement(AttributesSchemaAttribute(db, *attribute));
  node->AddElement(attributes);
  return node;
}

// What one data request writes: the set's attribute names, the selection
// (empty: all) and whether references are followed.
struct AttributesWriter {
  AttributesWriter(VXSimpleDB& database, const VXSimpleDB::SDomain& set) : db(database) {
    for (const VXSimpleDB::AttributePtr& attribute : set.attributes)
      if (attribute) names[attribute->oid] = attribute->name;
  }

  // The attribute the database is asked for: the one selected, else 0 for all.
  UINT OneAttribute() const { return selection.size() == 1 ? selection.front() : 0; }
  bool Wanted(UINT attribute) const {
    return selection.empty() || std::find(selection.begin(), selection.end(), attribute) != selection.end();
  }
  std::shared_ptr<VXJSONNode> Instance(UINT instance, const std::vector<VXSimpleDB::SValue>& values) const {
    auto node = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
    node->AddElement(std::make_shared<VXJSONNode>(u"instanceId", instance));
    for (const VXSimpleDB::SValue& value : values) {
      const auto name = names.find(value.attribute_oid);
      if (name != names.end() && Wanted(value.attribute_oid))
        node->AddElement(std::make_shared<VXJSONNode>(name->second.GetString(), Text(value)));
    }
    return node;
  }
  CString Text(const VXSimpleDB::SValue& value) const {
    VXSimpleDB::SValue referenced;
    if (resolve && value.dtype == VXSimpleDB::DataTypeReference && db.DataResolveReference(value, referenced))
      return referenced.val;
    return value.val;
  }
  void AddInstances(const VXSimpleDB::InstanceMap& instances, VXJSONNode& array) const {
    for (const auto& [instance, values] : instances) array.AddElement(Instance(instance, values));
  }
  // "data": every instance of every object.
  std::shared_ptr<VXJSONNode> ByInstance(const VXSimpleDB::ObjectMap& values) const {
    auto data = std::make_shared<VXJSONNode>(u"data", VXJSONNode::TypeArray);
    for (const auto& [object, instances] : values) AddInstances(instances, *data);
    return data;
  }
  // "result": per object its "id" and the "data" of its instances.
  std::shared_ptr<VXJSONNode> ByFile(const VXSimpleDB::ObjectMap& values) const {
    auto result = std::make_shared<VXJSONNode>(u"result", VXJSONNode::TypeArray);
    for (const auto& [object, instances] : values) {
      auto entry = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
      entry->AddElement(std::make_shared<VXJSONNode>(u"id", object));
      auto data = std::make_shared<VXJSONNode>(u"data", VXJSONNode::TypeArray);
      AddInstances(instances, *data);
      entry->AddElement(data);
      result->AddElement(entry);
    }
    return result;
  }

  VXSimpleDB& db;
  std::map<UINT, CString> names;
  std::vector<UINT> selection;
  bool resolve = true;
};

// The set of the first "set" value; false after a 400/1102 reply.
bool AttributesFindSet(COrvidaWebServices& service, CRKWSRequestInfo* request, const VXSimpleDB& db,
                       VXSimpleDB::DomainIterator& found) {
  CString name;
  if (request->GetParam(u"set", name) && !name.IsEmpty() && db.GetDomain(name, found)) return true;
  service.InvalidJSONParameter(request, u"set",
                               u"The set parameter is missing or does not contain a valid set name. This method can "
                               u"only retrieve data from global Attribute Sets. Use /files/attributes to access "
                               u"'per-file' attribute data.");
  return false;
}

// The ids of the "attributes" named; false after a 400/1102 reply naming the first unknown one.
bool AttributesSelect(COrvidaWebServices& service, CRKWSRequestInfo* request, const VXSimpleDB::SDomain& set,
                      std::vector<UINT>& selection) {
  const CRKWSRequestInfo::SValues* attributes = request->GetParam(u"attributes");
  if (!attributes) return true;
  for (const CString& name : attributes->values) {
    const UINT id = set.GetAttributeOid(name);
    if (id == 0) {
      CString description;
      description.Format(u"The attribute '%s' is not part of the '%s' set.", name.GetString(), set.name.GetString());
      service.InvalidJSONParameter(request, u"attributes", description);
      return false;
    }
    selection.push_back(id);
  }
  return true;
}

}  // namespace

bool COrvidaWebServices::HandlerGET_AttributesSchema(CRKWSRequestInfo* request) {
  return AnswerDataRequest(request, u"COrvidaWebServices::HandlerGET_AttributesSchema",
                           [&](const std::shared_ptr<VXJSONNode>& root) {
                             const CRKWSRequestInfo::SValues* wanted = request->GetParam(u"set");
                             const VXSimpleDB& db = m_engine->SimpleDB();
                             auto schema = std::make_shared<VXJSONNode>(u"schema", VXJSONNode::TypeArray);
                             for (const auto& [name, set] : db.Domains())
                               if (!wanted || wanted->HasValue(name)) schema->AddElement(AttributesSchemaSet(db, set));
                             root->AddElement(schema);
                             return true;
                           });
}

bool COrvidaWebServices::HandlerGET_Attributes(CRKWSRequestInfo* request) {
  return AnswerDataRequest(
      request, u"COrvidaWebServices::HandlerGET_Attributes", [&](const std::shared_ptr<VXJSONNode>& root) {
        VXSimpleDB& db = m_engine->SimpleDB();
        VXSimpleDB::DomainIterator found;
        if (!AttributesFindSet(*this, request, db, found)) return false;
        const VXSimpleDB::SDomain& set = found->second;
        AttributesWriter writer(db, set);
        if (!AttributesSelect(*this, request, set, writer.selection)) return false;
        std::vector<UINT> files;
        bool selected = false;
        if (!ParseFileOids(request, files, &selected)) return false;
        if (set.Class != kAttributesFileClass && selected) {
          InvalidJSONParameter(request, u"id", u"You cannot specifiy ids for a global Attribute Set.");
          return false;
        }
        if (!request->GetParam(u"resolverefs", writer.resolve)) writer.resolve = true;
        VXSimpleDB::ObjectMap values;
        // A selection the access set emptied reads nothing: an empty list would read every file.
        if (!selected || !files.empty()) db.DataGet(files, values, set.oid, writer.OneAttribute());
        if (selected) {
          root->AddElement(writer.ByFile(values));
          return true;
        }
        if (set.Class == kAttributesFileClass) {
          // Only the instances of files the session may see.
          std::vector<UINT> objects;
          for (const auto& entry : values) objects.push_back(entry.first);
          RestrictToSession(request, objects, CRKWSACL::SACLSet::eFiles);
          const CBitVector kept(objects);
          std::erase_if(values, [&](const auto& entry) { return !kept.Test(entry.first); });
        }
        root->AddElement(writer.ByInstance(values));
        return true;
      });
}
