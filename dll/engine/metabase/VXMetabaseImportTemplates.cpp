// The import's templates: the engine names one template each for new,
// updated, new read-only and updated read-only files.
#include <vector>

#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXMetabase.h"

namespace {

constexpr UINT kImportTemplatesKindNew = 0x20;
constexpr UINT kImportTemplatesKindUpdated = 0x40;
constexpr UINT kImportTemplatesImportOnly = 0x200;
constexpr DWORD kImportTemplatesCatalogSuccess = 10001;

}  // namespace

// Sorts the imported files into one list per template and then applies each template once to its
// whole list. Files with neither kind bit, without a catalogue location or no longer on disk are
// passed over.
void VXMetabase::ApplyImportTemplates(const std::vector<VXETWrapper::SETFileData>& results) {
  if (!m_engine) return;
  // In the order the lists are applied.
  const CRKEngine5::EImportTemplate kinds[] = {CRKEngine5::eImportTemplateNew, CRKEngine5::eImportTemplateUpdate,
                                               CRKEngine5::eImportTemplateNewRO,
                                               CRKEngine5::eImportTemplateUpdateRO};
  // ids, lists and kinds share one index: 0 new, 1 updated, 2 new read-only, 3 updated read-only.
  // The numbers chosen in the loop below rely on that order.
  CString ids[std::size(kinds)];
  bool any = false;
  for (size_t k = 0; k < std::size(kinds); ++k) {
    ids[k] = m_engine->GetImportTemplate(kinds[k]);
    any = any || !ids[k].IsEmpty();
  }
  if (!any) return;

  std::vector<UINT> lists[std::size(kinds)];
  for (const VXETWrapper::SETFileData& result : results) {
    if (result.toolFlags & kImportTemplatesImportOnly) continue;
    const bool isNew = (result.kindFlags & kImportTemplatesKindNew) != 0;
    // New wins when a result has both kind bits.
    if (!isNew && !(result.kindFlags & kImportTemplatesKindUpdated)) continue;
    CRKURI location;
    if (m_engine->Catalog().GetFileURI(result.fileId, location) != kImportTemplatesCatalogSuccess) continue;
    const CString path(location.WindowsPath().c_str());
    if (!VXFileSystem::FileExistsStatic(path)) continue;
    const size_t plain = isNew ? 0 : 1;
    const size_t readOnly = isNew ? 2 : 3;
    // A read-only file falls back to the plain template when no read-only one is named. An updated
    // read-only file has readOnly 3 and plain 1: with ids[3] empty it joins lists[1], and with
    // both empty it joins none.
    if (!ids[readOnly].IsEmpty() && VXFileSystem::IsReadOnly(path))
      lists[readOnly].push_back(result.fileId);
    else if (!ids[plain].IsEmpty())
      lists[plain].push_back(result.fileId);
  }
  VXMDTemplateManager& manager = m_engine->MDTemplateManager();
  for (size_t k = 0; k < std::size(kinds); ++k) {
    if (lists[k].empty()) continue;
    // A copy: the list may change while the template is applied.
    VXMDTemplate tmpl;
    if (manager.GetTemplate(ids[k], tmpl)) manager.ApplyTemplate(&tmpl, lists[k]);
  }
}
