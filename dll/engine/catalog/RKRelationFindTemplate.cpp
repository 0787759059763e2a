// The versions a metadata template's values would reach: detection over the
// version definitions that propagate what the template changes.
#include <vector>

#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMDTemplate.h"

namespace {

constexpr const char16_t* kRelationFindTemplateSource = u"RKRelationManager";

// Whether the definition carries what an item of the kind changes.
bool RelationFindTemplateCarries(const SRelationDef& def, VXMDTemplate::SDataItem::EType type) {
  using SDataItem = VXMDTemplate::SDataItem;
  // One bit answers for a whole group of item kinds: the three dot colours all test ePropagateDot
  // and the three pin colours ePropagatePins. With Attributes 0xFE00 a rating item tests 0x4000
  // and is carried.
  switch (type) {
    case SDataItem::eTypeRating:
      return (def.Attributes & CRKRelationManager::ePropagateRating) != 0;
    case SDataItem::eTypeLabel:
      return (def.Attributes & CRKRelationManager::ePropagateLabel) != 0;
    case SDataItem::eTypeFlag:
      return (def.Attributes & CRKRelationManager::ePropagateFlag) != 0;
    case SDataItem::eTypeDotRed:
    case SDataItem::eTypeDotGreen:
    case SDataItem::eTypeDotBlue:
      return (def.Attributes & CRKRelationManager::ePropagateDot) != 0;
    case SDataItem::eTypePinRed:
    case SDataItem::eTypePinGreen:
    case SDataItem::eTypePinBlue:
      return (def.Attributes & CRKRelationManager::ePropagatePins) != 0;
    case SDataItem::eTypeBookmark:
      return (def.Attributes & CRKRelationManager::ePropagateBookmark) != 0;
    case SDataItem::eTypeCategories:
      return (def.Attributes & CRKRelationManager::ePropagateCategories) != 0;
    default:
      break;
  }
  // Metadata (kind 50 of older templates, tag values, locations) flows by rules.
  constexpr int kRelationFindTemplateMetadata = 50;
  const int kind = static_cast<int>(type);
  const bool metadata = kind == kRelationFindTemplateMetadata || type == SDataItem::eTypeTagValue ||
                        type == SDataItem::eTypeGeoLocation;
  // Metadata has no attribute bit, so a definition without rules carries none of it, whatever its
  // Attributes say. A kind that neither the switch nor the metadata test knows answers false.
  return metadata && !def.Rules.empty();
}

}  // namespace

// Narrows the loaded definitions to those the template can act through, then leaves the search to
// the main detection and flattens its map into ids. The result is emptied before the null check,
// so a false return leaves it empty.
bool CRKRelationManager::FindRelated(const std::vector<UINT>& files, const VXMDTemplate* tmpl,
                                     std::vector<UINT>& related, PFNPROGRESS callback, DWORD_PTR userValue) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::FindRelated", __LINE__,
                                  kRelationFindTemplateSource);
  related.clear();
  if (!tmpl) return false;
  SRelationDefList defs;
  for (const SRelationDef& def : *Defs()) {
    if (def.Type != eRelationVersion || !(def.Flags & SRelationDef::eFlagEnabled)) continue;
    for (const VXMDTemplate::SDataItem& item : tmpl->Data()) {
      if (!RelationFindTemplateCarries(def, item.Type)) continue;
      defs.push_back(def);
      // One matching item is enough. Without the break, a definition carrying both rating and
      // label would be listed twice for a template that sets both, and detection would get it
      // twice.
      break;
    }
  }
  SRelationLinkMap links;
  // The list holds version definitions alone by now, so the type filter can stay open.
  if (!FindRelated(files, defs, links, eRelationAll, callback, userValue)) return false;
  // Links with id 0 stand for files on disk that the catalogue lacks, and they have no id to hand
  // on.
  for (const auto& [master, list] : links)
    for (const SRelationLink& link : list)
      if (link.Oid != 0) related.push_back(link.Oid);
  return true;
}
