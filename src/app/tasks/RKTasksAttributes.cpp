// CRKTaskAttributes (RKTasksAttributes.h): attribute values set in one
// transaction, also on the files' versions.
#include "src/app/tasks/RKTasksAttributes.h"

#include <algorithm>
#include <set>

#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskVersions.h"

#define TASKATTRIBUTES_RUN(name, body) \
  RKTaskRun(Log(), u"CRKTaskAttributes::" name, RK_SOURCE_FILE, __LINE__, false, body)

namespace {

// The relation-definition bit along which attribute values follow a file
// to its versions.
constexpr UINT kTaskAttributesVersionMask = 0x20000;
constexpr DWORD kTaskAttributesNoTransaction = 17201;

}  // namespace

CRKTaskAttributes::CRKTaskAttributes() : CRKTaskBase(rktask::kIdAttributes, u"VXR_TASKMAN_RENAME_ATTRIBUTES", true) {
  m_bCanUndo = m_bCanRedo = false;
}

CRKTaskAttributes::~CRKTaskAttributes() { CloseProgress(); }

void CRKTaskAttributes::CloseProgress() { CRKProgressDialogHelper::Delete(m_pProgress); }

bool CRKTaskAttributes::SetObjectValues(const VXSimpleDB::ObjectMap& values, DWORD dwUserValue) {
  m_bCanUndo = m_bCanRedo = false;
  if (values.empty()) return false;
  return TASKATTRIBUTES_RUN(u"SetObjectValues", [&] {
    if (!m_pEngine) return false;
    CRKTaskTransaction transaction(m_pEngine, false, u"CRKTaskAttributes::SetObjectValues", __LINE__);
    if (!transaction.Begin()) {
      if (CTZLLogfile* log = Log())
        log->AddError(kTaskAttributesNoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    VXSimpleDB& sdb = m_pEngine->SimpleDB();
    // Written with the only-updated flag: the grid marks what the user changed.
    if (!sdb.DataSet(values, true, dwUserValue)) return false;
    if (RKTaskPropagatesToVersions(m_pEngine)) {
      CRKRelationManager& relations = m_pEngine->RelationManager();
      for (const auto& [objectId, instances] : values) {
        std::vector<UINT> versions;
        if (!relations.GetVersionsChain(objectId, versions, kTaskAttributesVersionMask, false, nullptr)) continue;
        std::sort(versions.begin(), versions.end());
        versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
        // The sets the object's values touch, each copied whole: a version
        // holds the same values of a set as its master, never a mixture.
        std::set<UINT> domains;
        for (const auto& [instanceId, list] : instances)
          for (const VXSimpleDB::SValue& value : list)
            if (const VXSimpleDB::AttributePtr attribute = sdb.GetAttribute(value.attribute_oid))
              domains.insert(attribute->domain_oid);
        for (UINT domainId : domains)
          for (UINT versionId : versions)
            if (!sdb.DataCopy(objectId, versionId, domainId, dwUserValue)) return false;
      }
    }
    // Leaving without a commit rolls everything back.
    return transaction.Commit();
  });
}
