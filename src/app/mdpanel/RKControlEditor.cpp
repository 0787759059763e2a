// CRKControlEditor: value, display text, layout, painting, the edit
// windows, storing and templates (see RKControlEditor.h). The edit box is
// in RKControlEditorEdit.cpp, the inner window in RKControlEditorInner.cpp.
#include "src/app/mdpanel/RKControlEditor.h"

#include <algorithm>

#include "base/VXLI.h"
#include "base/VXNLS.h"
#include "base/VXStringHelper.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "geo/VXGeoUtil.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/ToolkitControls.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "win32/Crt.h"

namespace {

// The bits of the loaded values' flags the value state does not take.
constexpr DWORD kControlEditorStateMask = ~DWORD(0x400 | 0x800 | 0x1000 | 0x2000 | 0x8000);
constexpr UINT kControlEditorTemplateRaw = 0x8;
constexpr LONG kControlEditorButtonStrip = 10;
constexpr int kControlEditorButtonSlice = 10;

CRKPaintManager::EFontType ControlEditorFont() {
  return static_cast<CRKPaintManager::EFontType>(CRKControlEditor::kValueFont);
}

// Whether the tag is the store's tag of that standard slot.
bool ControlEditorIsSlot(const VXMetabase& store, UINT nTag, VXMetabase::ETagCacheID slot) {
  const UINT oid = store.GetTagOid(slot);
  return oid != 0 && oid == nTag;
}

}  // namespace

CRKControlEditor::CRKControlEditor(CRKControlPanel* pPanel, int nControlID, const SControlDef* pDef, DWORD nEditStyle)
    : CRKMBControl(pPanel, nControlID, pDef), m_nEditStyle(nEditStyle) {}

CRKControlEditor::~CRKControlEditor() { DestroyEditWindows(true); }

VXThesaurus* CRKControlEditor::GetThesaurus() const {
  const CRKControlContainerWnd* container = GetContainer();
  return container ? container->GetThesaurus() : nullptr;
}

UINT CRKControlEditor::GetDataType() {
  VXMetabase* metabase = GetMetabase();
  VXMetabase::STag tag;
  return metabase && metabase->GetTag(m_def.nTagID, tag, nullptr, false) ? tag.dtype : 0;
}

BOOL CRKControlEditor::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pInner && m_pInner->GetSafeHwnd() && m_pInner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (m_pEdit && m_pEdit->GetSafeHwnd() && m_pEdit->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CRKMBControl::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

bool CRKControlEditor::OnRButtonDown(UINT, CPoint point) { return TrackReadOnlyMenu(point); }

CSize CRKControlEditor::GetLineSize() {
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(ControlEditorFont());
  return CSize(0, std::max<LONG>(18, (tm ? tm->tmHeight : 0) + 8));
}

bool CRKControlEditor::GetValueText(CString& strText) {
  strText = m_strValue;
  return true;
}

CString CRKControlEditor::GetCurrentText() const {
  if (m_pEdit && m_pEdit->GetSafeHwnd()) {
    CString text;
    m_pEdit->GetWindowText(text);
    return text;
  }
  return m_strValue;
}

bool CRKControlEditor::SetValueText(const CString& strText) {
  SetText(strText, true);
  NotifyPanel(eMsgChanged);
  return true;
}

bool CRKControlEditor::BeginEdit() {
  CreateEditWindows();
  return true;
}

void CRKControlEditor::EndEdit(bool bCancel) {
  DestroyEditWindows(bCancel);
  if (bCancel) SetText(m_strValue, false);
}

CString CRKControlEditor::WithCRLF(const CString& strText) {
  CString text = strText;
  text.Replace(u"\r\n", u"{cr/lf}++");
  text.Replace(u"\n", u"\r\n");
  text.Replace(u"{cr/lf}++", u"\r\n");
  return text;
}

void CRKControlEditor::SetText(const CString& strText, bool bKeepCommit) {
  m_strValue = WithCRLF(strText);
  m_strDisplay.Empty();
  if (!m_pEdit || !m_pEdit->GetSafeHwnd()) return;
  const bool commit = m_pEdit->GetCommitOnFocusLoss();
  if (!bKeepCommit) m_pEdit->SetCommitOnFocusLoss(false);
  m_pEdit->SetSuppressChanges(true);
  m_pEdit->SetWindowText(m_strValue);
  m_pEdit->SetSuppressChanges(false);
  if (!bKeepCommit) m_pEdit->SetCommitOnFocusLoss(commit);
}

CString CRKControlEditor::Joined(const std::vector<VXMetabase::STagValue>& values) const {
  const CRKControlContainerWnd* container = GetContainer();
  const CString separator = (container ? container->GetValueSeparator() : CString(u";")) + u" ";
  CString joined;
  for (size_t k = 0; k < values.size(); ++k) {
    if (k) joined += separator;
    joined += ValueTextOf(values[k]);
  }
  return joined;
}

CString CRKControlEditor::GetDisplayText() {
  if (!m_bSeveral && m_strValue.IsEmpty()) return m_strValue;
  if (!m_strDisplay.IsEmpty()) return m_strDisplay;
  if (m_bSeveral) {
    m_strDisplay = CRKResManager::Instance()->GetString(u"VXR_MDCONTAINER_PANEL_MULTIVAL");
    if (m_strDisplay.IsEmpty()) m_strDisplay = m_strValue;
    return m_strDisplay;
  }
  VXMetabase* metabase = GetMetabase();
  VXMetabase::STag tag;
  if (!metabase || !metabase->GetTag(m_def.nTagID, tag, nullptr, false)) {
    m_strDisplay = m_strValue;
    return m_strDisplay;
  }
  // The store's own name and folder tags keep the Windows forms: shown as
  // a person reads them, the folder by its POSIX path.
  if (tag.oid == metabase->GetTagOid(mbslot::kFileName)) return m_strDisplay = ShownName(m_strValue);
  if (tag.oid == metabase->GetTagOid(mbslot::kFileFolderName)) return m_strDisplay = ShownPath(m_strValue);
  const CRKControlContainerWnd* container = GetContainer();
  const bool local = container && container->GetLocalTime();
  const bool grouped = (m_def.nFlags & SControlDef::eFlagRawValues) && (m_def.nFlags & SControlDef::eFlagFormatNumbers);
  VXNLSLocale& locale = VXNLS::Instance().Formatter();
  // The locale's time of a parsed value, with its zone when it has one.
  const auto timeText = [&](const COleDateTime& when, bool zone, int hours, int minutes) {
    return zone ? VXNLSLocale::Time(when, hours, minutes, false) : VXNLSLocale::Time(when, 0, nullptr, 1024);
  };
  switch (tag.dtype) {
    case VXMetabase::STag::eInteger:
    case VXMetabase::STag::eUnsigned:
      if (grouped) m_strDisplay = locale.Number(static_cast<__int64>(_wtoi64(m_strValue.GetString())), 1024, 0);
      break;
    case VXMetabase::STag::eReal:
    case 201:
    case VXMetabase::STag::eRational:
    case 221:
      if (grouped) m_strDisplay = locale.Number(VXLI::StringToDouble(m_strValue), 1024, 0);
      break;
    case VXMetabase::STag::eDate: {
      COleDateTime when;
      int fraction = 0;
      if (VXETWrapper::ParseDateTime(m_strValue, when, fraction, local)) {
        switch (VXNLS::GetRelDate(when)) {
          case VXNLS::RelToday: m_strDisplay = CRKResManager::Instance()->GetString(u"VXR_DATETIME_NAME_TODAY"); break;
          case VXNLS::RelYesterday:
            m_strDisplay = CRKResManager::Instance()->GetString(u"VXR_DATETIME_NAME_YESTERDAY");
            break;
          default: m_strDisplay = VXNLSLocale::Date(when, DATE_SHORTDATE, nullptr, 1024); break;
        }
      }
      break;
    }
    case VXMetabase::STag::eTime: {
      COleDateTime when;
      int fraction = 0, hours = 0, minutes = 0;
      bool zone = false;
      if (VXETWrapper::ParseTime(m_strValue, when, fraction, local, &zone, &hours, &minutes))
        m_strDisplay = timeText(when, zone, hours, minutes);
      break;
    }
    case VXMetabase::STag::eDateTime: {
      COleDateTime when;
      int fraction = 0, hours = 0, minutes = 0;
      bool zone = false;
      if (VXETWrapper::ParseDateTime(m_strValue, when, fraction, local, &zone, &hours, &minutes)) {
        const CString time = timeText(when, zone, hours, minutes);
        switch (VXNLS::GetRelDate(when)) {
          case VXNLS::RelToday:
            m_strDisplay = CRKResManager::Instance()->GetString(u"VXR_DATETIME_NAME_TODAY_AT");
            m_strDisplay.Replace(u"{0}", time);
            break;
          case VXNLS::RelYesterday:
            m_strDisplay = CRKResManager::Instance()->GetString(u"VXR_DATETIME_NAME_YESTERDAY_AT");
            m_strDisplay.Replace(u"{0}", time);
            break;
          default: m_strDisplay = VXNLSLocale::Date(when, DATE_SHORTDATE, nullptr, 1024) + u" " + time; break;
        }
      }
      break;
    }
    default: break;
  }
  if (m_strDisplay.IsEmpty()) m_strDisplay = m_strValue;
  return m_strDisplay;
}

void CRKControlEditor::LoadValue() {
  CRKControlContainerWnd* container = GetContainer();
  const VXMetabase::CTagValues* values = container ? container->GetDisplayValues() : nullptr;
  std::vector<VXMetabase::STagValue> list;
  if (values && values->GetValue(m_def.nTagID, list)) {
    SetValues(list);
  } else {
    SetText(CString(), true);
    m_bSeveral = false;
    m_bHighlighted = false;
    ModifyFlags(kFlagHidden, 0);
    if (HasConditions() || (m_def.nFlags & SControlDef::eFlagHideEmpty)) ModifyFlags(0, kFlagHidden);
  }
  if (m_nFlags & kFlagHidden) return;
  VXMetabase* metabase = GetMetabase();
  VXMetabase::STag tag;
  if (metabase && metabase->GetTag(m_def.nTagID, tag, nullptr, false)) UpdateReadOnly(tag.flags);
  else ModifyFlags(0, eFlagReadOnly);
}

void CRKControlEditor::UpdateHighlight(const std::vector<VXMetabase::STagValue>& values) {
  const CString first = values.empty() ? CString() : ValueTextOf(values.front());
  const bool low = (m_def.nFlags & SControlDef::eFlagLowBound) != 0;
  const bool high = (m_def.nFlags & SControlDef::eFlagHighBound) != 0;
  if (!values.empty() && (low || high)) {
    // Both bounds are exclusive.
    const __int64 n = static_cast<__int64>(static_cast<int>(_wtol(first.GetString())));
    m_bHighlighted = low && high ? (m_def.nLowBound < n && n < m_def.nHighBound) : low ? n > m_def.nLowBound
                                                                                      : n < m_def.nHighBound;
  }
  if (!values.empty() && IsHiddenByConditions()) {
    m_strValue.Empty();
    m_strDisplay.Empty();
    if (m_pEdit && m_pEdit->GetSafeHwnd()) SetText(CString(), false);
    ModifyFlags(0, kFlagHidden);
  }
  if (!(m_nFlags & kFlagHidden) && (m_def.nFlags & SControlDef::eFlagTextRule))
    m_bHighlighted = MatchControlRule(first, m_def.rule.nCompare, m_def.rule.strCompare);
}

void CRKControlEditor::SetValues(const std::vector<VXMetabase::STagValue>& values) {
  m_bHighlighted = false;
  ModifyFlags(kFlagHidden, 0);
  m_bLoaded = false;
  DWORD state = 0;
  for (const VXMetabase::STagValue& value : values) state |= value.flags;
  m_nValueState = state & kControlEditorStateMask;
  VXMetabase* metabase = GetMetabase();
  VXMetabase::STag tag;
  if (metabase && metabase->GetTag(m_def.nTagID, tag, nullptr, false)) {
    SetTagInfo(tag.flags, metabase->GetTagKey(m_def.nTagID));
    ModifyFlags(kFlagRepeatable, tag.IsRepeatable() ? kFlagRepeatable : 0);
    UpdateReadOnly(tag.flags);
  } else {
    ModifyFlags(0, eFlagReadOnly);
  }
  ModifyFlags(kFlagSeveral, 0);
  if (values.empty()) {
    m_bSeveral = false;
    SetText(CString(), true);
    if (m_def.nFlags & SControlDef::eFlagHideEmpty) ModifyFlags(0, kFlagHidden);
  } else if (values.size() >= 2) {
    const bool partial = std::any_of(values.begin(), values.end(),
                                     [](const VXMetabase::STagValue& v) { return (v.flags & 0x400) != 0; });
    CString text;
    if (partial) {
      ModifyFlags(0, kFlagSeveral);
      m_bSeveral = true;
      const CRKControlContainerWnd* container = GetContainer();
      const auto& files = container->GetFileValues();
      if (!files.empty()) {
        const auto focused = files.find(container->GetFocusedFile());
        std::vector<VXMetabase::STagValue> own;
        if (focused == files.end()) text = Joined(values);
        else if (focused->second.GetValue(m_def.nTagID, own)) text = Joined(own);
      }
    } else {
      m_bSeveral = false;
      text = Joined(values);
    }
    SetText(text, true);
  } else {
    m_bSeveral = (values.front().flags & 0x400) != 0;
    ModifyFlags(kFlagSeveral, m_bSeveral ? kFlagSeveral : 0);
    SetText(ValueTextOf(values.front()), true);
  }
  if (!values.empty() && m_strValue.IsEmpty() && (m_def.nFlags & SControlDef::eFlagHideEmpty))
    ModifyFlags(0, kFlagHidden);
  UpdateHighlight(values);
  if (m_pEdit && m_pEdit->GetSafeHwnd()) m_pEdit->SetSeveralValues(m_bSeveral);
  m_bLoaded = true;
}

void CRKControlEditor::Layout() {
  const CRKControlContainerWnd* container = GetContainer();
  const auto valueRect = [&] {
    CRect rect = GetRect();
    if (m_nFlags & eFlagLabelAbove) rect.top += GetLabelExtent().cy;
    else rect.left += (container ? container->GetLabelWidth() : 0) + 2;
    rect.DeflateRect(2, 2);
    return rect;
  };
  m_rcValue = valueRect();
  if (m_def.nFlags & SControlDef::eFlagMultiLine) {
    CWnd* on = m_pEdit && m_pEdit->GetSafeHwnd() ? static_cast<CWnd*>(m_pEdit.get()) : m_pPanel;
    const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(ControlEditorFont());
    if (on && on->GetSafeHwnd() && tm) {
      CClientDC dc(on);
      CRect measure(0, 0, std::max(0, m_rcValue.Width() - 32), 10000);
      measure.DeflateRect(2, 2);
      const CString text = GetDisplayText();
      const CSize extent =
          CRKPaintManager::Instance().GetTextWidth(text, ControlEditorFont(), DT_WORDBREAK | DT_NOPREFIX, &dc, &measure);
      measure.bottom = measure.top + extent.cy;
      int t = measure.Height();
      if (t > tm->tmHeight * 3 / 2) t += tm->tmExternalLeading + tm->tmHeight;
      int height = std::max<int>(t, GetLineSize().cy);
      const int lines = std::max(1, m_def.nLines);
      height = std::max<int>(height, lines * tm->tmHeight + (lines - 1) * tm->tmExternalLeading + 8);
      if (m_nFlags & eFlagLabelAbove) height += GetLabelExtent().cy;
      m_cy = height;
      m_rcValue = valueRect();
    }
  }
  if (m_pInner && m_pInner->GetSafeHwnd()) {
    m_pInner->MoveWindow(m_rcValue);
    const int width = m_rcValue.Width(), height = m_rcValue.Height();
    if (m_pEdit && m_pEdit->GetSafeHwnd()) m_pEdit->MoveWindow(0, 0, std::max(0, width - 17), height);
    m_rcButton = CRect(width - 16, 0, width, std::min(height, 16));
    if (m_pButton && m_pButton->GetSafeHwnd()) m_pButton->MoveWindow(m_rcButton);
  }
}

void CRKControlEditor::DrawBackground(CDC* pDC) {
  CRKControlBase::DrawBackground(pDC);
  DrawFocusRect(pDC);
  DrawDecorations(pDC);
  if (!pDC) return;
  if (m_pEdit && m_pEdit->GetSafeHwnd()) {
    if (m_pButton && m_pButton->GetSafeHwnd()) {
      m_pButton->Invalidate();
      m_pButton->UpdateWindow();
    }
    m_pEdit->Invalidate();
    m_pEdit->UpdateWindow();
    return;
  }
  pDC->FillSolidRect(m_rcValue, GetBackColor());
  CRect text = m_rcValue;
  text.DeflateRect(2, 2);
  text.left += 3;
  CRKPaintManager::Instance().DrawTextW(pDC, ControlEditorFont(), text, GetDisplayText(), GetTextColor(),
                                        DT_WORDBREAK | DT_NOPREFIX);
}

void CRKControlEditor::CreateEditWindows() {
  if (m_pEdit || !m_pPanel || !m_pPanel->GetSafeHwnd()) return;
  auto* inner = new CInnerWnd(this);
  if (!inner->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, m_rcValue, m_pPanel, kInnerID)) {
    delete inner;
    return;
  }
  m_pInner = inner;
  m_pEdit = std::make_unique<CRKControlEditorEdit>(this);
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP | m_nEditStyle;
  if (m_pEdit->Create(style, CRect(0, 0, 200, 20), m_pInner, static_cast<UINT>(GetControlID()))) {
    m_pEdit->SetFont(CRKPaintManager::Instance().GetFont(ControlEditorFont()));
    m_pEdit->SetSeveralValues(m_bSeveral);
    m_pEdit->SetCommitOnFocusLoss(false);
    m_pEdit->SetSuppressChanges(true);
    m_pEdit->SetWindowText(m_strValue);
    m_pEdit->SetDataType(m_bSeveral ? 0 : static_cast<int>(GetDataType()));
    m_pEdit->SetCommitOnFocusLoss(true);
    m_pEdit->SetSuppressChanges(false);
  }
  m_pButton = std::make_unique<CXTPButton>();
  if (m_pButton->Create(u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP,
                        CRect(0, 0, 16, 16), m_pInner, eCmdOpenMenu)) {
    m_pButton->SetTheme(7);
    m_pButton->SetTextImageRelation(0);
    // Its picture: item 10 of the strip of bitmap 10.
    VXPIP* strip = nullptr;
    if (CRKResManager::Instance()->GetBitmap(kControlEditorButtonStrip, strip) && strip && strip->HasImage()) {
      const int width = strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height();
      VXPIP slice;
      CClientDC dc(m_pButton.get());
      m_bmButton.DeleteObject();
      if (strip->GetSlice(kControlEditorButtonSlice, width, slice) && slice.GetBitmap(m_bmButton, &dc, 32))
        m_pButton->SetBitmap(static_cast<HBITMAP>(m_bmButton.GetSafeHandle()));
    }
  }
  Layout();
  if (m_pEdit->GetSafeHwnd()) m_pEdit->SetFocus();
}

void CRKControlEditor::DestroyEditWindows(bool bCancel) {
  if (m_pButton) {
    if (m_pButton->GetSafeHwnd()) m_pButton->DestroyWindow();
    m_pButton.reset();
  }
  if (m_pEdit) {
    std::unique_ptr<CRKControlEditorEdit> edit = std::move(m_pEdit);
    if (edit->GetSafeHwnd()) {
      if (!bCancel) {
        CString text;
        if (edit->GetValidatedText(text)) {
          m_strValue = text;
          m_strDisplay.Empty();
        } else if (!m_strValue.IsEmpty()) {
          MessageBeep(MB_OK);
        }
      }
      edit->SetCommitOnFocusLoss(false);
      edit->Detach();
      edit->DestroyWindow();
    }
  }
  if (CInnerWnd* inner = m_pInner) {
    m_pInner = nullptr;
    if (inner->IsInMenu()) inner->DetachFromEditor();
    else if (inner->GetSafeHwnd()) inner->DestroyWindow();  // deletes itself
    else delete inner;
  }
}

void CRKControlEditor::StoreHistory() {
  VXThesaurus* thesaurus = GetThesaurus();
  VXMetabase* metabase = GetMetabase();
  if (!thesaurus || !metabase) return;
  VXThesaurus::STEntry* entry = nullptr;
  if (!thesaurus->GetEntry(m_def.nTagID, entry)) {
    VXThesaurus::STEntry made;
    made.ID = metabase->GetTagKey(m_def.nTagID);
    made.MDKeys.push_back(m_def.nTagID);
    thesaurus->AddEntry(made);
  }
  VXThesaurus::SHistory history;
  if (!thesaurus->GetHistory(m_def.nTagID, history, CString(), true) || m_strValue.IsEmpty()) return;
  const CRKControlContainerWnd* container = GetContainer();
  history.AddRecent(VXThesaurus::SHistoryItem(VXLangString(container->GetDisplayLanguage(), m_strValue), 1, 0));
  thesaurus->SetHistory(history);
}

bool CRKControlEditor::StoreValue() {
  if (m_nEditState != eEditChanged && m_nEditState != eEditKept) return false;
  CRKControlContainerWnd* container = GetContainer();
  VXMetabase::CTagValues* values = container ? container->GetDisplayValues() : nullptr;
  if (!values) return true;
  StoreHistory();
  VXMetabase* metabase = GetMetabase();
  VXMetabase::STag tag;
  if (!metabase || !metabase->GetTag(m_def.nTagID, tag, nullptr, true)) return true;
  const CString language = container->GetDisplayLanguage();
  const bool raw = (m_def.nFlags & SControlDef::eFlagRawValues) != 0;
  const UINT changed = m_nEditState == eEditChanged ? UINT(VXMetabase::eValueUpdate) : 0u;
  if (tag.IsRepeatable()) {
    std::vector<CString> parts;
    VXStringHelper::Split(m_strValue, container->GetValueSeparator(), parts, true);
    if (values->HasTag(m_def.nTagID)) values->SetWriteFlag(m_def.nTagID, 8, language);
    // Values without a language belong to every language: a part no longer
    // typed must go whatever language the file gave it.
    values->DeleteValues(m_def.nTagID, true, language);
    if (!language.IsEmpty()) values->DeleteValues(m_def.nTagID, true, u"");
    for (const CString& part : parts) {
      VXMetabase::STagValue value(m_def.nTagID);
      if (raw) {
        value.raw = VXLangString(language, part);
        value.value.LangID() = language;
        value.flags = VXMetabase::eValueUseRaw;
      } else {
        value.value = VXLangString(language, part);
      }
      value.flags |= changed;
      values->AddValue(value, true, false);
    }
    return true;
  }
  VXMetabase::STagValue value(m_def.nTagID);
  std::vector<VXMetabase::STagValue> present;
  if (values->GetValue(m_def.nTagID, present) && !present.empty()) value = present.front();
  value.oid = m_def.nTagID;
  value.value.LangID() = language;
  if (raw) {
    value.raw = VXLangString(language, m_strValue);
    value.flags |= VXMetabase::eValueUseRaw;
  } else {
    value.value.Value() = m_strValue;
    CString trimmed = m_strValue;
    trimmed.Trim();
    const bool latitude = ControlEditorIsSlot(*metabase, m_def.nTagID, mbslot::kGPSLatitude);
    const bool longitude = ControlEditorIsSlot(*metabase, m_def.nTagID, mbslot::kGPSLongitude);
    const bool altitude = ControlEditorIsSlot(*metabase, m_def.nTagID, mbslot::kGPSAltitude);
    double number = 0.0;
    if ((latitude || longitude) && !trimmed.IsEmpty()) {
      // A coordinate that does not parse keeps the flags it had.
      if (VXGeoUtil::ParseStrCoordinate(trimmed, number, longitude)) {
        value.raw = VXLangString(language, VXLI::Format(u"%f", number));
        value.flags |= VXMetabase::eValueUseRaw;
      }
    } else if (altitude && !trimmed.IsEmpty()) {
      value.raw = VXLangString(language, VXLI::Format(u"%f", VXLI::StringToDouble(trimmed)));
      value.flags |= VXMetabase::eValueUseRaw;
    } else {
      value.flags &= ~UINT(VXMetabase::eValueUseRaw);
    }
  }
  value.flags |= changed;
  values->SetValue(value, true);
  return true;
}

bool CRKControlEditor::ToTemplate(VXMDTemplate* pTemplate) {
  if (!pTemplate) return true;
  const CRKControlContainerWnd* container = GetContainer();
  VXMDTemplate::SDataItem item;
  item.Type = VXMDTemplate::SDataItem::eTypeTagValue;
  item.TagOid = m_def.nTagID;
  // The texts are raw values.
  if (m_def.nFlags & SControlDef::eFlagRawValues) item.Mode |= kControlEditorTemplateRaw;
  item.Values.push_back(VXLangString(container ? container->GetDisplayLanguage() : CString(), m_strValue));
  pTemplate->SetItem(item);
  return true;
}

bool CRKControlEditor::FromTemplate(VXMDTemplate* pTemplate) {
  if (!pTemplate || IsReadOnly()) return true;
  VXMDTemplate::CData::iterator item;
  if (!pTemplate->GetItem(item, VXMDTemplate::SDataItem::eTypeTagValue, m_def.nTagID)) return true;
  std::vector<VXMetabase::STagValue> list;
  bool any = !m_strValue.IsEmpty();
  for (const VXLangString& text : item->Values) {
    VXMetabase::STagValue value(m_def.nTagID);
    if (m_def.nFlags & SControlDef::eFlagRawValues) value.raw = text;
    else value.value = text;
    value.flags = VXMetabase::eValueUpdate;
    any = any || !text.Value().IsEmpty();
    list.push_back(value);
  }
  if (any) {
    SetValues(list);
    m_nEditState = eEditChanged;
  }
  return true;
}
