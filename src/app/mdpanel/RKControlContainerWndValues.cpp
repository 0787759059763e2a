// The values of CRKControlContainerWnd: loading and merging the chosen
// files' values, and writing the edits back (see RKControlContainerWnd.h).
//
// Saving writes only the tags the user changed. A tag of one value takes
// the typed value in every chosen file; a repeatable tag keeps each file's
// own values, gains the values the user added and loses those the user
// removed (told apart from the values as loaded), so that no file is given
// the focused file's list. A repeatable tag whose values carry their own
// verbs (set, remove) and no write flag gets exactly those.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "base/VXLangString.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlContainerWndMerge.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kValuesLoadDelay = 200;
constexpr size_t kValuesBusyFiles = 51, kValuesProgressFiles = 11;
constexpr UINT kValuesSaveFlags = 12;
constexpr UINT kValuesMixed = VXMetabase::eValuePartial, kValuesUpdate = VXMetabase::eValueUpdate,
               kValuesDelete = VXMetabase::eValueDelete;
// The once-per-run messages of too many files, per pane kind.
bool g_valuesTooManyFilesOnce = true, g_valuesTooManyKeywordsOnce = true;

void ValuesLog(const CString& strText, int nLine) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(strText.GetString(), nLine, u"RKControlContainerWnd");
}

bool ValuesOptionOn(CRKEngine5* pEngine, int nOption, bool bDefault) {
  const VXProperty* property = pEngine ? pEngine->VXPGetProperty(nOption) : nullptr;
  return property && !property->IsNull() ? property->GetInt() != 0 : bDefault;
}

bool ValuesHasEqual(const std::vector<VXMetabase::STagValue>& list, const VXMetabase::STagValue& value) {
  return std::any_of(list.begin(), list.end(), [&](const VXMetabase::STagValue& v) { return v.value == value.value; });
}

// The same value for saving: a value without a language is every
// language's, so the typed "a" of the display language is the file's "a".
bool ValuesSame(const VXMetabase::STagValue& a, const VXMetabase::STagValue& b) {
  if (a.value == b.value) return true;
  return (a.value.LangID().IsEmpty() || b.value.LangID().IsEmpty()) && a.value.Value() == b.value.Value();
}

bool ValuesHasSame(const std::vector<VXMetabase::STagValue>& list, const VXMetabase::STagValue& value) {
  return std::any_of(list.begin(), list.end(), [&](const VXMetabase::STagValue& v) { return ValuesSame(v, value); });
}

// The tag's list replaced by the values as they are, flags and all.
void ValuesReplace(VXMetabase::CTagValues& values, UINT nTag, const std::vector<VXMetabase::STagValue>& list) {
  values.RemoveValues(nTag, false, nullptr);
  for (const VXMetabase::STagValue& value : list) values.AddValue(value, false, false);
}

// The user changed the tag: a write flag, or a value set or removed.
bool ValuesTagChanged(const VXMetabase::CTagValues::STagData& data) {
  if (data.writeFlag != 0) return true;
  return std::any_of(data.values.begin(), data.values.end(), [](const VXMetabase::STagValue& v) {
    return (v.flags & (kValuesUpdate | kValuesDelete)) != 0;
  });
}

// A list without a write flag says per value what to do (the keywords
// row writes so): a value to set goes to the file when it lacks it, one to
// remove leaves the file when it has it, every other value stays as the
// file has it.
void ValuesApplyVerbs(VXMetabase::CTagValues& out, const std::vector<VXMetabase::STagValue>& values,
                      const VXMetabase::CTagValues& own, UINT tag) {
  std::vector<VXMetabase::STagValue> mine;
  own.GetValue(tag, mine);
  for (const VXMetabase::STagValue& v : values) {
    if (v.flags & kValuesDelete) {
      for (const VXMetabase::STagValue& held : mine) {
        if (!ValuesSame(held, v)) continue;
        VXMetabase::STagValue removed = held;
        removed.flags = kValuesDelete;
        out.AddValue(removed, false, false);
      }
    } else if ((v.flags & kValuesUpdate) && !ValuesHasSame(mine, v)) {
      VXMetabase::STagValue added = v;
      added.flags = kValuesUpdate | (v.flags & VXMetabase::eValueUseRaw);
      out.AddValue(added, false, false);
    }
  }
}

// The key of a value as ValuesHasEqual compares: the language without
// regard to case, and the text.
std::u16string ValuesKey(const VXMetabase::STagValue& v) {
  CString lang = v.value.LangID();
  lang.MakeLower();
  std::u16string key(lang.GetString());
  key += u'\x1f';
  key += v.value.Value().GetString();
  return key;
}

// The index of a normalised list (see RKControlContainerWndMerge.h).
void ValuesIndex(const std::vector<VXMetabase::STagValue>& list, CRKControlContainerWnd::SMergeIndex& index) {
  index = {};
  for (size_t at = 0; at < list.size(); ++at) {
    const VXMetabase::STagValue& v = list[at];
    index.byValue.emplace(ValuesKey(v), at);
    if (v.value.LangID().IsEmpty()) index.neutralByText.emplace(v.value.Value().GetString(), at);
    if (!(v.flags & kValuesMixed)) index.unmixed.push_back(at);
  }
}

}  // namespace

void CRKControlContainerWnd::ResetTooManyMessagesForTesting() {
  g_valuesTooManyFilesOnce = g_valuesTooManyKeywordsOnce = true;
}

void CRKControlContainerWnd::SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId, bool bForce) {
  if (GetSafeHwnd()) KillTimer(m_hWnd, kTimerLoad);
  if (!bForce && nFocusFileId == m_nFocusedFile && fileIds == m_fileIds) return;
  m_fileIds = fileIds;
  m_nFocusedFile = nFocusFileId;
  m_fileSet = fileIds;
  if (nFocusFileId && std::find(m_fileSet.begin(), m_fileSet.end(), nFocusFileId) == m_fileSet.end())
    m_fileSet.push_back(nFocusFileId);
  if (m_pEngine) {
    SVXPIMetadataInfo::SOptions options;
    m_pEngine->GetMDOptions(m_fileIds, options);
    SetWritableFamilies((options.EXIF & SVXPIMetadataInfo::MDWrite) != 0,
                        (options.IPTC & SVXPIMetadataInfo::MDWrite) != 0, true);
  }
  if (GetSafeHwnd()) SetTimer(m_hWnd, kTimerReload, kValuesLoadDelay, nullptr);
}

void CRKControlContainerWnd::ClearValues() {
  if (m_displayValues) m_displayValues->Clear();
  m_loadedValues.reset();
  m_fileValues.clear();
  m_fileIds.clear();
  m_nFocusedFile = 0;
  m_fileSet.clear();
  m_bTooMany = false;
  SetWritableFamilies(true, true, true);
  for (auto& panel : m_panels) panel->LoadValues(false);
  if (m_pWorkingLayout) BuildPanels(*m_pWorkingLayout);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// A repeatable tag's values of one more file merged through the tag's index:
// the values all files so far share and this file lacks are marked mixed,
// and this file's values the list lacks are added, mixed, as the whole
// list's rewrite through AddValue would add them (one equal to an earlier
// neutral value's text takes that value's place). False when the display
// has no list for the tag.
bool CRKControlContainerWnd::MergeRepeatable(UINT tag, const std::vector<VXMetabase::STagValue>& ownValues) {
  std::vector<VXMetabase::STagValue>* list = m_displayValues->MutableValues(tag);
  if (!list) return false;
  std::unique_ptr<SMergeIndex>& slot = m_mergeIndex[tag];
  if (!slot) {
    // The list as it was loaded, once normalised as a rewrite would leave it.
    const std::vector<VXMetabase::STagValue> loaded = *list;
    ValuesReplace(*m_displayValues, tag, loaded);
    list = m_displayValues->MutableValues(tag);
    if (!list) {
      m_mergeIndex.erase(tag);
      return false;
    }
    slot = std::make_unique<SMergeIndex>();
    ValuesIndex(*list, *slot);
  }
  SMergeIndex& index = *slot;
  std::unordered_map<std::u16string, bool> own;
  for (const VXMetabase::STagValue& v : ownValues) own.emplace(ValuesKey(v), true);
  std::erase_if(index.unmixed, [&](size_t at) {
    VXMetabase::STagValue& v = (*list)[at];
    if (own.count(ValuesKey(v))) return false;
    v.flags |= kValuesMixed;
    return true;
  });
  for (const VXMetabase::STagValue& v : ownValues) {
    std::u16string key = ValuesKey(v);
    if (index.byValue.count(key)) continue;
    VXMetabase::STagValue added = v;
    added.flags = kValuesMixed;
    const std::u16string text(v.value.Value().GetString());
    const auto neutral = index.neutralByText.find(text);
    if (neutral != index.neutralByText.end()) {
      // A value with a language (an equal neutral one would have been found)
      // takes the place of the neutral value of its text.
      const size_t at = neutral->second;
      index.byValue.erase(ValuesKey((*list)[at]));
      index.neutralByText.erase(neutral);
      std::erase(index.unmixed, at);
      (*list)[at] = std::move(added);
      index.byValue.emplace(std::move(key), at);
      continue;
    }
    const size_t at = list->size();
    if (added.value.LangID().IsEmpty()) index.neutralByText.emplace(text, at);
    list->push_back(std::move(added));
    index.byValue.emplace(std::move(key), at);
  }
  return true;
}

// An indexed tag's values all marked mixed in place (a file without the
// tag); false when the tag has no index.
bool CRKControlContainerWnd::MarkAllMixed(UINT tag) {
  const auto found = m_mergeIndex.find(tag);
  std::vector<VXMetabase::STagValue>* list = m_displayValues->MutableValues(tag);
  if (found == m_mergeIndex.end() || !found->second || !list) return false;
  for (size_t at : found->second->unmixed) (*list)[at].flags |= kValuesMixed;
  found->second->unmixed.clear();
  return true;
}

void CRKControlContainerWnd::MergeFile(UINT nFile, const VXMetabase::CTagValues& values, bool& bEmptyMet) {
  VXMetabase::CTagValues& display = *m_displayValues;
  if (values.Data().empty() && !bEmptyMet) {
    bEmptyMet = true;
    for (const auto& [tag, data] : VXMetabase::CTagValues::CData(display.Data())) {
      if (MarkAllMixed(tag)) continue;
      std::vector<VXMetabase::STagValue> list = data.values;
      for (VXMetabase::STagValue& v : list) v.flags |= kValuesMixed;
      ValuesReplace(display, tag, list);
    }
  }
  (void)nFile;
  std::vector<UINT> tags = m_neededTags;
  if (tags.empty()) {
    // Every tag of either side (the All section needs them all).
    for (const auto& entry : display.Data()) tags.push_back(entry.first);
    for (const auto& entry : values.Data()) tags.push_back(entry.first);
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
  }
  for (UINT tag : tags) {
    const auto own = values.Data().find(tag);
    const auto shown = display.Data().find(tag);
    const bool hasOwn = own != values.Data().end(), hasShown = shown != display.Data().end();
    if (!hasOwn && !hasShown) continue;
    const std::vector<VXMetabase::STagValue>* shownValues = hasShown ? &shown->second.values : nullptr;
    if (!hasOwn) {
      if (MarkAllMixed(tag)) continue;
      if (std::all_of(shownValues->begin(), shownValues->end(),
                      [](const VXMetabase::STagValue& v) { return (v.flags & kValuesMixed) != 0; }))
        continue;
      std::vector<VXMetabase::STagValue> list = *shownValues;
      for (VXMetabase::STagValue& v : list) v.flags |= kValuesMixed;
      ValuesReplace(display, tag, list);
      continue;
    }
    if (!hasShown) {
      m_mergeIndex.erase(tag);
      // The tag shows as one empty value marked mixed.
      VXMetabase::STagValue empty(tag);
      if (!own->second.values.empty()) empty.value.LangID() = own->second.values.front().value.LangID();
      empty.flags = kValuesMixed;
      ValuesReplace(display, tag, {empty});
      continue;
    }
    const std::vector<VXMetabase::STagValue>& ownValues = own->second.values;
    auto repeatable = m_repeatableTags.find(tag);
    if (repeatable == m_repeatableTags.end()) {
      VXMetabase::STag def;
      repeatable = m_repeatableTags.emplace(tag, m_pMetabase->GetTag(tag, def, nullptr, false) && def.IsRepeatable()).first;
    }
    if (repeatable->second && MergeRepeatable(tag, ownValues)) continue;
    // Most tags of most files agree: the list is rewritten only when a mark
    // or a value is to be added.
    bool change = false;
    for (const VXMetabase::STagValue& v : *shownValues)
      if (!(v.flags & kValuesMixed) && !ValuesHasEqual(ownValues, v)) change = true;
    if (repeatable->second)
      for (const VXMetabase::STagValue& v : ownValues)
        if (!ValuesHasEqual(*shownValues, v)) change = true;
    if (!change) continue;
    std::vector<VXMetabase::STagValue> list = *shownValues;
    for (VXMetabase::STagValue& v : list)
      if (!ValuesHasEqual(ownValues, v)) v.flags |= kValuesMixed;
    if (repeatable->second) {
      for (const VXMetabase::STagValue& v : ownValues) {
        if (ValuesHasEqual(list, v)) continue;
        VXMetabase::STagValue added = v;
        added.flags = kValuesMixed;
        list.push_back(added);
      }
    }
    ValuesReplace(display, tag, list);
  }
}

void CRKControlContainerWnd::InnerSetValues(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  std::unique_ptr<CRKBusyScope> busy;
  if (fileIds.size() >= kValuesBusyFiles) busy = std::make_unique<CRKBusyScope>(true, true, false);
  RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_MD_LOADDATA");
  if (!m_pEngine || !m_pMetabase || !m_pEngine->DB().IsOpen()) return;
  try {
    m_bReadOnly = m_pEngine->IsReadOnly();
    m_bPending = false;
    m_bDeferred = false;
    m_bTooMany = false;
    m_repeatableTags.clear();
    m_mergeIndex.clear();
    if (!m_displayValues) m_displayValues.emplace(m_pMetabase);
    m_displayValues->Clear();
    m_loadedValues.reset();
    m_fileValues.clear();
    m_fileIds = fileIds;
    m_nFocusedFile = nFocusFileId ? nFocusFileId : (fileIds.empty() ? 0u : fileIds.front());
    if (m_nFocusedFile && std::find(m_fileIds.begin(), m_fileIds.end(), m_nFocusedFile) == m_fileIds.end())
      m_fileIds.push_back(m_nFocusedFile);
    if (m_nFocusedFile && m_neededTags.empty() && m_pWorkingLayout && m_panels.empty()) {
      CRKPanelLayout copy(m_pWorkingLayout->m_pMetabase);
      copy.CopyFrom(*m_pWorkingLayout);
      BuildPanels(copy);
    }
    m_fileSet = m_fileIds;
    const CString languageText = GetDisplayLanguage();
    const LPCWSTR language = languageText.GetString();
    if (!m_fileIds.empty()) {
      m_pMetabase->GetFileValues(m_nFocusedFile, *m_displayValues, language, nullptr, true);
      m_fileValues.emplace(m_nFocusedFile, *m_displayValues);
      if (m_fileIds.size() > static_cast<size_t>(FileLimit())) {
        m_bTooMany = true;
      } else if (m_fileIds.size() >= 2) {
        std::map<UINT, VXMetabase::CTagValues> loaded;
        m_pMetabase->GetFileValues(m_fileIds, loaded, language, m_neededTags.empty() ? nullptr : &m_neededTags);
        std::vector<UINT> others;
        for (UINT id : m_fileIds)
          if (id != m_nFocusedFile) others.push_back(id);
        std::sort(others.begin(), others.end());
        bool emptyMet = false;
        const VXMetabase::CTagValues none(m_pMetabase);
        for (UINT id : others) {
          const auto found = loaded.find(id);
          MergeFile(id, found != loaded.end() ? found->second : none, emptyMet);
        }
        // The loaded sets move over as they are; a file without a row gets an empty one.
        for (UINT id : others) {
          auto found = loaded.find(id);
          if (found != loaded.end())
            m_fileValues.insert_or_assign(id, std::move(found->second));
          else
            m_fileValues.insert_or_assign(id, none);
        }
      }
    }
    m_loadedValues.emplace(*m_displayValues);
    for (size_t k = 0; !m_bPending && k <= m_fileIds.size(); ++k) {
      const UINT id = k == 0 ? m_nFocusedFile : m_fileIds[k - 1];
      if (id) m_bPending = IsPendingFile(id, false);
    }
    if (m_bTooMany && !m_bPending) ShowTooManyFiles();
    // Beyond the limit only the focused file is shown: nothing may be typed
    // over the other files' values unseen.
    m_bReadOnly = m_bTooMany || m_bPending || m_pEngine->IsReadOnly();
    ApplyValues();
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, u"RKControlContainerWnd");
    RecalcLayout(true);
  } catch (...) {
    ValuesLog(u"CRKControlContainerWnd::InnerSetValues failed.", __LINE__);
    RecalcLayout(true);
  }
}

void CRKControlContainerWnd::ShowTooManyFiles() {
  const bool keywords = m_nKind == 10;
  const char16_t* popup = keywords ? u"VXR_INFOPOPUP_MDPANEL_TOOMANYKEYWORDS" : u"VXR_INFOPOPUP_MDPANEL_TOOMANYFILES";
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (frame) frame->ShowInfoPopupAtCentre(*this, popup, false, false);
  bool& once = keywords ? g_valuesTooManyKeywordsOnce : g_valuesTooManyFilesOnce;
  if (!once) return;
  once = false;
  const CString key = keywords ? u"mdpanel.toomanykw" : u"mdpanel.toomanyfiles";
  if (!frame || !frame->IsInfoPopupEnabled(key)) return;
  CRKTaskDialogParams params;
  params.m_dwFlags |= CRKTaskDialogParams::kVerification;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowTaskDialog(keywords ? u"VXR_MSG_MDCONTAINER_KW_TOOMANYFILESFORMERGE"
                                       : u"VXR_MSG_MDCONTAINER_TOOMANYFILESFORMERGE",
                              this, CRKResManager::kButtonOK, &params);
  if (params.m_nVerificationState == 1) frame->DisableInfoPopup(key);
}

void CRKControlContainerWnd::ApplyValues() {
  const int position = GetSafeHwnd() ? ::GetScrollPos(m_hWnd, SB_VERT) : 0;
  if (m_pWorkingLayout) {
    CRKPanelLayout copy(m_pWorkingLayout->m_pMetabase);
    copy.CopyFrom(*m_pWorkingLayout);
    BuildPanels(copy);
  }
  for (auto& panel : m_panels) panel->LoadValues(false);
  RecalcLayout(true);
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = std::max(0, m_nTotalHeight - 1);
  info.nPage = static_cast<UINT>(client.Height());
  info.nPos = std::clamp(position, 0, std::max(0, m_nTotalHeight - client.Height()));
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  PositionPanels();
  Invalidate(FALSE);
}

void CRKControlContainerWnd::CollectValues(VXMetabase::CTagValues& values) {
  for (auto& panel : m_panels) panel->StoreValues();
  if (m_displayValues) values = *m_displayValues;
}

void CRKControlContainerWnd::ShowMessage(const char16_t* pszID) {
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowTaskDialog(pszID, this, CRKResManager::kButtonOK);
}

bool CRKControlContainerWnd::WriteBack(int, int) {
  if (GetSafeHwnd()) KillTimer(m_hWnd, kTimerLoad);
  if (!m_nFocusedFile || !m_pEngine || !m_pMetabase) return true;
  CRKBusyScope busy(true, true, false);
  CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler hold(&m_pEngine->UpdateQueue(), true, true);
  bool saved = true, keepEdits = false;
  try {
    VXMetabase::CTagValues values(m_pMetabase);
    CollectValues(values);
    if (values.HasUpdates() && !m_bReadOnly) {
      const UINT ratingTag = m_pMetabase->GetTagOid(mbslot::kRating);
      const UINT labelTag = m_pMetabase->GetTagOid(mbslot::kLabel);
      bool general = false, ratingChanged = false, labelChanged = false;
      double rating = 0;
      CString label;
      for (const auto& [tag, data] : values.Data()) {
        if (data.writeFlag != 0) {
          general = true;
          break;
        }
        for (const VXMetabase::STagValue& v : data.values) {
          if (v.flags & kValuesUpdate) {
            if (tag == ratingTag && ratingTag) {
              rating = VXLI::StringToDouble(v.value.Value());
              ratingChanged = true;
            } else if (tag == labelTag && labelTag) {
              label = v.value.Value();
              labelChanged = true;
            } else {
              general = true;
            }
            break;
          }
          if (v.flags != 0 && v.flags != kValuesMixed) general = true;
        }
        if (general) break;
      }
      COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
      CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr;
      if (!general) {
        if (ratingChanged) {
          auto task = std::make_unique<CRKTaskMetabaseRating>(true);
          if (task->SetRating(m_fileIds, rating) && tasks) tasks->Add(task.release());
        }
        if (labelChanged) {
          auto task = std::make_unique<CRKTaskMetabaseLabel>(true);
          if (task->SetLabel(m_fileIds, label) && tasks) tasks->Add(task.release());
        }
      } else {
        saved = SaveGeneral(values);
        keepEdits = !saved;
      }
    }
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, u"RKControlContainerWnd");
    saved = false;
  } catch (...) {
    ValuesLog(u"CRKControlContainerWnd::WriteBack failed.", __LINE__);
    saved = false;
  }
  // Nothing of a failed save stays written: the edits stay for another try.
  keepEdits = keepEdits || !saved;
  if (!keepEdits) {
    for (auto& panel : m_panels) panel->ResetEditStates();
  }
  if (GetSafeHwnd()) Invalidate(FALSE);
  return saved;
}

bool CRKControlContainerWnd::SaveGeneral(const VXMetabase::CTagValues& values) {
  CSQLiteTransaction transaction(&m_pEngine->DB(), u"bool CRKControlContainerWnd::WriteBack(int,int)", __LINE__);
  if (!transaction.BeginTrans(false)) {
    // Nothing is written and the edits stay, so that saving can be tried again.
    ValuesLog(u"The metadata could not be saved: the database is busy.", __LINE__);
    ShowMessage(u"VXR_MSG_MDCONTAINER_SAVE_DBLOCKED");
    return false;
  }
  const bool propagate = ValuesOptionOn(m_pEngine, 71, true);
  CBitVector affected;
  for (UINT id : m_fileIds) affected.Set(id, 32);
  CRKRelationManager& relations = m_pEngine->RelationManager();
  if (propagate) {
    CBitVector targets;
    if (m_fileIds.size() >= 2)
      relations.Propagate(m_fileIds, false, &targets, nullptr, false);
    else
      relations.Propagate(m_nFocusedFile, false, &targets, nullptr, false);
    std::vector<UINT> reached;
    targets.Convert(reached);
    for (UINT id : reached) affected.Set(id, 32);
  }
  auto undo = std::make_unique<CRKTaskMetabase>(true);
  const bool undoable = undo->UpdateFileValues(affected);
  RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_MD_WRITEDATA");

  // Each file's own set: only the changed tags, a repeatable tag as the
  // values added and removed against the values as loaded.
  const VXMetabase::CTagValues none(m_pMetabase);
  const VXMetabase::CTagValues& loaded = m_loadedValues ? *m_loadedValues : none;
  auto fileSet = [&](UINT file) {
    VXMetabase::CTagValues out(m_pMetabase);
    const auto ownEntry = m_fileValues.find(file);
    const VXMetabase::CTagValues& own = ownEntry != m_fileValues.end() ? ownEntry->second : none;
    for (const auto& [tag, data] : values.Data()) {
      if (!ValuesTagChanged(data)) continue;
      VXMetabase::STag def;
      const bool repeatable = m_pMetabase->GetTag(tag, def, nullptr, false) && def.IsRepeatable();
      if (!repeatable) {
        std::vector<VXMetabase::STagValue> list;
        for (VXMetabase::STagValue v : data.values) {
          v.flags &= ~kValuesMixed;
          list.push_back(v);
        }
        for (const VXMetabase::STagValue& v : list) out.AddValue(v, false, false);
        if (data.writeFlag != 0) out.SetWriteFlag(tag, data.writeFlag, data.lang.GetString());
        continue;
      }
      if (data.writeFlag == 0) {
        ValuesApplyVerbs(out, data.values, own, tag);
        continue;
      }
      std::vector<VXMetabase::STagValue> typed, before, mine;
      for (const VXMetabase::STagValue& v : data.values)
        if (!(v.flags & kValuesDelete)) typed.push_back(v);
      loaded.GetValue(tag, before);
      own.GetValue(tag, mine);
      for (const VXMetabase::STagValue& v : typed) {
        if (ValuesHasSame(before, v) || ValuesHasSame(mine, v)) continue;
        VXMetabase::STagValue added = v;
        added.flags = kValuesUpdate | (v.flags & VXMetabase::eValueUseRaw);
        out.AddValue(added, false, false);
      }
      for (const VXMetabase::STagValue& v : before) {
        if (ValuesHasSame(typed, v)) continue;
        for (const VXMetabase::STagValue& held : mine) {
          if (!ValuesSame(held, v)) continue;
          VXMetabase::STagValue removed = held;
          removed.flags = kValuesDelete;
          out.AddValue(removed, false, false);
        }
      }
    }
    return out;
  };

  try {
    if (m_fileIds.size() >= 2) {
      CRKStatusBarProgress progress(m_fileIds.size() >= kValuesProgressFiles);
      for (size_t k = 0; k < m_fileIds.size(); ++k) {
        VXMetabase::CTagValues copy = fileSet(m_fileIds[k]);
        if (!copy.Data().empty() &&
            !m_pMetabase->SetFileValues(m_fileIds[k], copy, kValuesSaveFlags, static_cast<ULONG>(reinterpret_cast<uintptr_t>(this))))
          RKTHROW(RKERR_FILE_WRITE, 0);
        CRKStatusBarProgress::SetPos(static_cast<int>(k * 100 / m_fileIds.size()));
        RKPumpPaintMessages();
      }
      if (propagate) relations.Propagate(m_fileIds, true, nullptr, nullptr, false);
      CRKStatusBarProgress::Complete();
    } else {
      VXMetabase::CTagValues copy = fileSet(m_nFocusedFile);
      if (!copy.Data().empty() &&
          !m_pMetabase->SetFileValues(m_nFocusedFile, copy, kValuesSaveFlags, static_cast<ULONG>(reinterpret_cast<uintptr_t>(this))))
        RKTHROW(RKERR_FILE_WRITE, 0);
      if (propagate) relations.Propagate(m_nFocusedFile, true, nullptr, nullptr, false);
    }
    if (!transaction.Commit()) return false;
  } catch (...) {
    // Rolled back: no undo step for a save that did not happen.
    transaction.Rollback();
    throw;
  }
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr;
  if (undoable && tasks) tasks->Add(undo.release());
  return true;
}
