// Applying a template to files: its items in order inside one database
// transaction, on a copy of the template taken under the manager's lock;
// then the changed value sets stored and the versions given their share.
#include <algorithm>
#include <map>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/places/RKGeoLocation.h"
#include "engine/places/RKGeoLocationManager.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKVarParser.h"
#include "engine/query/RKVarParserContextEngine.h"
#include "sq/RKSQLite.h"

namespace {

using SDataItem = VXMDTemplate::SDataItem;
using MDTemplateValueMap = std::map<UINT, VXMetabase::CTagValues>;

constexpr int kApplyOptionWriteBack = 60;
constexpr int kApplyOptionPropagate = 71;

int MDTemplateApplyIntOption(CRKEngine5* engine, int id, int fallback) {
  const VXProperty* property = engine->VXPGetProperty(id);
  return property && !property->IsNull() ? static_cast<int>(property->GetInt()) : fallback;
}

// The parser that expands the values with variables, file by file.
struct SMDTemplateApplyVars {
  CRKVarParser* Parser;
  CRKVarParserContextEngine* Context;
  CString Expand(UINT file, const CString& text) const {
    Context->SetFile(file, false);
    CString out;
    if (!Parser->Parse(text, out, true, false, false)) out = text;
    return out;
  }
};

// The collection of a dot or pin item: the first of three.
constexpr CRKCollectionManager::EType MDTemplateApplyOf(int first, int offset) {
  return static_cast<CRKCollectionManager::EType>(first + offset);
}

// One tag value item on the working sets, by its mode bits (VXMDTemplate.h);
// values with variables are expanded for each file.
void MDTemplateApplyTagItem(VXMetabase& store, const SDataItem& item, MDTemplateValueMap& working,
                            const SMDTemplateApplyVars& vars) {
  VXMetabase::STag tag;
  if (!store.GetTag(item.TagOid, tag, nullptr, false)) return;
  const UINT oid = item.TagOid;
  const bool list = tag.IsRepeatable();
  const bool merge = list || (item.Mode & SDataItem::eModeAdd);
  if (item.Mode & SDataItem::eModeRemove) {
    const bool oneLanguage = !item.Values.empty() && !item.Values.front().LangID().IsEmpty();
    const CString lang = oneLanguage ? item.Values.front().LangID() : CString();
    for (auto& [file, values] : working) values.DeleteValues(oid, true, oneLanguage ? lang.GetString() : nullptr);
    return;
  }
  std::vector<VXMetabase::STagValue> running;
  bool first = true;
  bool hasVars = false;
  for (const VXLangString& entry : item.Values) {
    std::vector<CString> tokens;
    if (list && !vars.Parser->HasVars(entry.Value(), false))
      VXStringHelper::Tokenize(entry.Value(), tokens, item.Separator, u'"', false, false);
    else
      tokens.push_back(entry.Value());
    for (const CString& token : tokens) {
      if (!hasVars) hasVars = vars.Parser->HasVars(token, false);
      VXMetabase::STagValue value(oid);
      value.value = VXLangString(entry.LangID(), token.GetString());
      value.flags = VXMetabase::eValueUpdate;
      const auto same = std::find_if(running.begin(), running.end(),
                                     [&](const VXMetabase::STagValue& held) { return held.value == value.value; });
      if (same != running.end()) running.erase(same);
      running.push_back(value);
    }
    for (auto& [file, values] : working) {
      if (item.Mode & SDataItem::eModeOnlyEmpty) {
        std::vector<VXMetabase::STagValue> held;
        if (values.GetValue(oid, held) && !held.empty()) continue;
      }
      if (first && list && !(item.Mode & SDataItem::eModeAdd)) values.DeleteValues(oid, true, nullptr);
      if (!hasVars) {
        values.SetValue(running, merge, true);
        continue;
      }
      std::vector<VXMetabase::STagValue> expanded;
      for (const VXMetabase::STagValue& held : running) {
        const CString text = vars.Expand(file, CString(held.value.Value()));
        if (item.Mode & SDataItem::eModeOnlyEmpty || !list) {
          VXMetabase::STagValue copy = held;
          copy.value = VXLangString(held.value.LangID(), text.GetString());
          expanded.push_back(copy);
          continue;
        }
        std::vector<CString> parts;
        VXStringHelper::Tokenize(text, parts, item.Separator, u'"', false, false);
        for (const CString& token : parts) {
          VXMetabase::STagValue copy = held;
          copy.value = VXLangString(held.value.LangID(), token.GetString());
          expanded.push_back(copy);
        }
      }
      values.SetValue(expanded, merge, true);
    }
    first = false;
  }
}

// A location item: the store writes the location, and the working sets take
// over what it wrote, so that a later store of them keeps it.
void MDTemplateApplyLocation(CRKEngine5* engine, const SDataItem& item, const std::vector<UINT>& fileOids,
                             MDTemplateValueMap& working) {
  VXMetabase& store = engine->Metabase();
  MDTemplateValueMap before;
  CBitVector changedTags;
  if (!item.Text.IsEmpty()) {
    std::vector<CRKGeoLocation> places;
    engine->GeoLocationManager().GetLocations(places);
    const auto place = std::find_if(places.begin(), places.end(),
                                    [&](const CRKGeoLocation& held) { return held.Data.name == item.Text; });
    if (place == places.end()) return;
    store.SetLocation(fileOids, *place, VXMetabase::eLocationCoordinates | VXMetabase::eLocationPlaceTexts, before,
                      changedTags, 0);
  } else {
    const UINT flags = (item.Mode & SDataItem::eModeLocationCoords)
                           ? (VXMetabase::eLocationCoordinates | VXMetabase::eLocationPlaceTexts)
                           : VXMetabase::eLocationPlaceTexts;
    store.SetLocationAuto(fileOids, flags, before, changedTags, 0);
  }
  // The map holds the values as they were before the location was written;
  // the working sets take what was written, read back inside the
  // transaction, so that storing them later keeps the location.
  std::vector<UINT> located;
  for (const auto& [file, values] : before) located.push_back(file);
  MDTemplateValueMap written;
  if (located.empty() || !store.GetFileValues(located, written, nullptr, nullptr)) return;
  std::vector<UINT> tags;
  changedTags.Convert(tags);
  for (auto& [file, values] : written) {
    const auto held = working.find(file);
    if (held == working.end()) {
      working.emplace(file, values);
      continue;
    }
    for (UINT tag : tags) {
      std::vector<VXMetabase::STagValue> now;
      values.GetValue(tag, now);
      held->second.DeleteValues(tag, true, nullptr);
      held->second.SetValue(now, false, true);
    }
  }
}

}  // namespace

bool VXMDTemplateManager::ApplyTemplate(const VXMDTemplate* tmpl, const std::vector<UINT>& fileOids) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMDTemplateManager::ApplyTemplate", __LINE__, RK_SOURCE_FILE);
  if (!tmpl || !m_engine) return false;
  VXMDTemplate copy;
  {
    VXCriticalSectionLock lock(&m_cs);
    copy = *tmpl;
  }
  return ApplyCopy(copy, fileOids);
}

bool VXMDTemplateManager::ApplyTemplate(CTemplates::const_iterator position, const std::vector<UINT>& fileOids) {
  if (!m_engine) return false;
  VXMDTemplate copy;
  {
    VXCriticalSectionLock lock(&m_cs);
    if (position == m_templates.cend()) return false;
    copy = *position;
  }
  return ApplyCopy(copy, fileOids);
}

bool VXMDTemplateManager::ApplyCopy(const VXMDTemplate& tmpl, const std::vector<UINT>& fileOids) {
  CTZLLogfile* log = m_engine->Log();
  return rk::GuardedStep(log, __LINE__, [&] {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"VXMDTemplateManager::ApplyTemplate", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    VXMetabase& store = m_engine->Metabase();
    CRKCollectionManager& collections = m_engine->CollectionManager();

    std::vector<UINT> tagOids;
    const bool hasTags = tmpl.GetTagOids(tagOids);
    MDTemplateValueMap working;
    bool result = true;
    if (hasTags) {
      // Nothing to read for no files is a failed read.
      result = !fileOids.empty() && store.GetFileValues(fileOids, working, nullptr, nullptr);
    }
    const MDTemplateValueMap reference = working;
    // The engine's context and clones of the programs' contexts expand the values.
    CRKVarParser parser(m_engine);
    CRKVarParserContextEngine context(&parser);
    CRKAppVarContextList appContexts(&parser);
    if (hasTags) context.Create();
    const SMDTemplateApplyVars vars{&parser, &context};

    for (const SDataItem& item : tmpl.Data()) {
      if (!result) break;
      switch (item.Type) {
        case SDataItem::eTypeRating:
          for (UINT file : fileOids)
            if (!(result = store.SetRating(file, static_cast<double>(item.Number)))) break;
          break;
        case SDataItem::eTypeLabel:
          for (UINT file : fileOids)
            if (!(result = store.SetLabel(file, item.Text))) break;
          break;
        case SDataItem::eTypeFlag: {
          static constexpr CRKCollectionManager::EType kFlags[] = {
              MDTemplateApplyOf(CRKCollectionManager::eTypeFlagRoot, 3),
              MDTemplateApplyOf(CRKCollectionManager::eTypeFlagRoot, 1),
              MDTemplateApplyOf(CRKCollectionManager::eTypeFlagRoot, 2)};
          if (item.Number >= 0 && item.Number <= 2) collections.SetFlag(fileOids, kFlags[item.Number], false);
          break;
        }
        case SDataItem::eTypeDotRed:
        case SDataItem::eTypeDotGreen:
        case SDataItem::eTypeDotBlue: {
          const auto dot = MDTemplateApplyOf(CRKCollectionManager::eTypeDotRoot, 1 + item.Type - SDataItem::eTypeDotRed);
          if (item.Number == 1)
            collections.SetDot(fileOids, dot, false);
          else if (item.Number == 0)
            collections.CollectionRemoveFiles(dot, fileOids, true);
          break;
        }
        case SDataItem::eTypePinRed:
        case SDataItem::eTypePinGreen:
        case SDataItem::eTypePinBlue: {
          const int index = item.Type - SDataItem::eTypePinRed;
          if (item.Number == 1)
            collections.SetPin(fileOids, CRKCollectionManager::ePinsRed << index, false, false);
          else if (item.Number == 0)
            collections.CollectionRemoveFiles(CRKCollectionManager::eTypePinRoot + 1 + index, fileOids, true);
          break;
        }
        case SDataItem::eTypeBookmark:
          if (item.Number == 1 || item.Number == 0) collections.SetBookmark(fileOids, item.Number == 1, false);
          break;
        case SDataItem::eTypeTagValue:
          MDTemplateApplyTagItem(store, item, working, vars);
          break;
        case SDataItem::eTypeGeoLocation:
          MDTemplateApplyLocation(m_engine, item, fileOids, working);
          break;
        default:
          // Categories are assigned by the caller.
          break;
      }
    }
    if (!result) return false;

    const bool changed = !VXMetabase::Equal(working, reference, true);
    if (changed && hasTags) {
      for (auto& [file, values] : working)
        if (!store.SetFileValues(file, values, VXMetabase::eSFVPromoteKeywords | VXMetabase::eSFVPending, 0))
          return false;
    }
    const bool writeBackNow = MDTemplateApplyIntOption(m_engine, kApplyOptionWriteBack, 0) != 0;
    if (MDTemplateApplyIntOption(m_engine, kApplyOptionPropagate, 1) != 0)
      m_engine->RelationManager().Propagate(fileOids, changed && writeBackNow, nullptr, nullptr, false);
    else if (changed && writeBackNow)
      store.WriteBack(fileOids, 0, nullptr, nullptr);
    return transaction.Commit();
  });
}

void VXMDTemplateManager::CalcCollection(int collectionId, const std::vector<UINT>& fileOids,
                                         std::vector<UINT>& members) {
  members.clear();
  CBitVector inCollection;
  if (!m_engine || !m_engine->CollectionManager().GetCollectionOids(collectionId, inCollection)) return;
  for (UINT file : fileOids)
    if (inCollection.Test(file)) members.push_back(file);
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
}
