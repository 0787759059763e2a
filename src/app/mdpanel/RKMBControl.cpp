// CRKMBControl and CRKControlHeader (see RKMBControl.h).
#include "src/app/mdpanel/RKMBControl.h"

#include <cmath>
#include <cstdlib>

#include "base/VXNLS.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "ui/WinUser.h"

namespace {

constexpr LONG kMBControlFocusTint = 16;
constexpr int kMBControlTintLimit = 220;

// The offset from UTC in minutes that the local time of that date has; a
// time without a date takes today's date.
int MBControlZoneMinutes(const COleDateTime& when) {
  COleDateTime local = when;
  if (local.GetStatus() != COleDateTime::valid || local.GetYear() < 1601) {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    local.SetDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), when.GetStatus() == COleDateTime::valid ? when.GetHour() : 12,
                      when.GetStatus() == COleDateTime::valid ? when.GetMinute() : 0,
                      when.GetStatus() == COleDateTime::valid ? when.GetSecond() : 0);
  }
  const COleDateTime utc = VXNLS::LocalDateTimeToUTC(local);
  return static_cast<int>(std::lround((static_cast<double>(local) - static_cast<double>(utc)) * 24.0 * 60.0));
}

// "+hh:mm"-ready parts of an offset: hours truncated toward zero, minutes without sign.
void MBControlZoneParts(int nMinutes, signed char& h, signed char& m) {
  h = static_cast<signed char>(nMinutes / 60);
  m = static_cast<signed char>(std::abs(nMinutes % 60));
}

CString MBControlTime(const COleDateTime& dt) {
  signed char h = 0, m = 0;
  MBControlZoneParts(MBControlZoneMinutes(dt), h, m);
  return VXNLS::FormatEXIFTime(dt, h, m, 0, true);
}

CString MBControlDateTime(const COleDateTime& dt) {
  signed char h = 0, m = 0;
  MBControlZoneParts(MBControlZoneMinutes(dt), h, m);
  return VXNLS::FormatEXIFDateTime(dt, h, m, 0, true);
}

COleDateTime MBControlJoin(const COleDateTime& date, const COleDateTime& time) {
  return COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
                      time.GetSecond());
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKMBControl, CRKControlBase)
ON_COMMAND(CRKMBControl::kCmdCopyValue, OnCopyValue)
ON_COMMAND(CRKMBControl::kCmdCopyTagName, OnCopyTagName)
ON_COMMAND(CRKMBControl::kCmdCopyAsVariable, OnCopyAsVariable)
ON_COMMAND(CRKMBControl::kCmdQuery, OnQuery)
END_MESSAGE_MAP()

CRKMBControl::CRKMBControl(CRKControlPanel* pPanel, int nControlID, const SControlDef* pDef) : CRKControlBase(pPanel) {
  SetControlID(nControlID);
  if (pDef) m_def = *pDef;
  if (m_def.nFlags & SControlDef::eFlagBackColor) m_brBack.CreateSolidBrush(m_def.crBack);
  if (m_def.nFlags & SControlDef::eFlagHighlightBack) m_brHighlight.CreateSolidBrush(m_def.crHighlightBack);
}

CRKMBControl::~CRKMBControl() {
  if (m_pPanel && m_pPanel->GetContextControl() == this) m_pPanel->SetContextControl(nullptr);
}

UINT CRKMBControl::ControlMessage() {
  static const UINT message = RegisterWindowMessageW(u"CRKControlBase_Msg");
  return message;
}

VXMetabase* CRKMBControl::GetMetabase() const {
  const CRKControlContainerWnd* container = GetContainer();
  return container ? container->GetMetabase() : nullptr;
}

COLORREF CRKMBControl::GetTextColor() {
  if (m_bHighlighted && (m_def.nFlags & SControlDef::eFlagHighlightText)) return m_def.crHighlightText;
  if (m_def.nFlags & SControlDef::eFlagTextColor) return m_def.crText;
  return CRKControlBase::GetTextColor();
}

COLORREF CRKMBControl::GetBackColor() {
  COLORREF color = CRKControlBase::GetBackColor();
  if (m_bHighlighted && (m_def.nFlags & SControlDef::eFlagHighlightBack)) color = m_def.crHighlightBack;
  else if (m_def.nFlags & SControlDef::eFlagBackColor) color = m_def.crBack;
  if (m_bFocusMark) {
    const int brightness =
        static_cast<int>(0.30 * GetRValue(color) + 0.59 * GetGValue(color) + 0.11 * GetBValue(color));
    color = brightness <= kMBControlTintLimit ? CRKPaintManager::LightenColor(color, kMBControlFocusTint)
                                              : CRKPaintManager::DarkenColor(color, kMBControlFocusTint);
  }
  return color;
}

CBrush* CRKMBControl::GetBackBrush() {
  if (m_bHighlighted && (m_def.nFlags & SControlDef::eFlagHighlightBack)) return &m_brHighlight;
  if (m_def.nFlags & SControlDef::eFlagBackColor) return &m_brBack;
  return CRKControlBase::GetBackBrush();
}

void CRKMBControl::DrawBackground(CDC* pDC) {
  CRKControlBase::DrawBackground(pDC);
  DrawFocusRect(pDC);
}

void CRKMBControl::DrawFocusRect(CDC* pDC) {
  if (!pDC || !m_bFocusMark) return;
  CRect rect = GetRect();
  rect.DeflateRect(1, 1);
  pDC->DrawFocusRect(rect);
}

void CRKMBControl::SetFocusMark(bool bOn) { m_bFocusMark = bOn; }

bool CRKMBControl::HasConditions() const {
  for (const SControlCondition& condition : m_def.conditions)
    if (condition.nTagID) return true;
  return false;
}

CString CRKMBControl::ValueTextOf(const VXMetabase::STagValue& value) const {
  return (m_def.nFlags & SControlDef::eFlagRawValues) ? value.raw.Value() : value.value.Value();
}

bool CRKMBControl::IsHiddenByConditions() {
  if (!HasConditions()) return false;
  CRKControlContainerWnd* container = GetContainer();
  const VXMetabase::CTagValues* values = container ? container->GetDisplayValues() : nullptr;
  int count = 0;
  for (const SControlCondition& condition : m_def.conditions) {
    if (!condition.nTagID) continue;
    std::vector<VXMetabase::STagValue> list;
    const bool met = !values || !values->GetValue(condition.nTagID, list) || list.empty() ||
                     MatchControlRule(ValueTextOf(list.front()), condition.nCompare, condition.strCompare);
    if (condition.nLink == SControlCondition::eLinkAnd) {
      // An "and" finds nothing to join when no "or" before it was met.
      if (!met || count == 0) return false;
    } else if (met) {
      ++count;
    }
  }
  return count > 0;
}

bool CRKMBControl::BeginEdit() { return true; }
void CRKMBControl::EndEdit(bool) {}
bool CRKMBControl::SetValueText(const CString&) { return false; }

void CRKMBControl::FormatDateTime(CString& strOut, const COleDateTime& picked, int nPart) {
  strOut.Empty();
  VXMetabase* metabase = GetMetabase();
  VXMetabase::STag tag;
  if (!metabase || !metabase->GetTag(m_def.nTagID, tag, nullptr, true)) return;
  CString current;
  if (!GetValueText(current)) return;
  strOut = current;
  if (nPart < 0 || nPart > 2) return;
  switch (tag.dtype) {
    case VXMetabase::STag::eDate:
      if (nPart != 1) strOut = VXNLS::FormatEXIFDate(picked);
      break;
    case VXMetabase::STag::eTime:
      if (nPart != 0) strOut = MBControlTime(picked);
      break;
    case VXMetabase::STag::eDateTime: {
      VXNLS::SDateTime parsed;
      const bool ok = !current.IsEmpty() && VXNLS::ParseFreeTextDateTime(current, parsed) &&
                      parsed.dt.GetStatus() == COleDateTime::valid;
      COleDateTime result = picked;
      if (nPart == 0) result = MBControlJoin(picked, ok ? parsed.dt : COleDateTime(2000, 1, 1, 12, 0, 0));
      else if (nPart == 1) result = MBControlJoin(ok ? parsed.dt : COleDateTime::GetCurrentTime(), picked);
      strOut = MBControlDateTime(result);
      break;
    }
    default:
      strOut = nPart == 0 ? VXNLS::FormatEXIFDate(picked) : nPart == 1 ? MBControlTime(picked) : MBControlDateTime(picked);
      break;
  }
}

void CRKMBControl::UpdateReadOnly(UINT nTagFlags) {
  const CRKControlContainerWnd* container = GetContainer();
  const bool writable = (nTagFlags & 0x1) && !(nTagFlags & 0x20000) && container && !container->IsReadOnly() &&
                        !CRKControlContainerWnd::IsProtectedTag(this) && container->CanWriteTag(this);
  ModifyFlags(eFlagReadOnly, writable ? DWORD(0) : DWORD(eFlagReadOnly));
}

void CRKMBControl::NotifyPanel(WPARAM nCode, bool bSend) {
  if (!m_pPanel || !m_pPanel->GetSafeHwnd()) return;
  if (bSend) m_pPanel->SendMessage(ControlMessage(), nCode, static_cast<LPARAM>(GetControlID()));
  else m_pPanel->PostMessage(ControlMessage(), nCode, static_cast<LPARAM>(GetControlID()));
}

bool CRKMBControl::TrackReadOnlyMenu(CPoint point) {
  if (!m_pPanel || !m_pPanel->GetSafeHwnd()) return true;
  m_pPanel->SetContextControl(this);
  CPoint screen = point;
  m_pPanel->ClientToScreen(&screen);
  CRKResManager::Instance()->TrackPopupMenu(kReadOnlyMenu, m_pPanel->GetCommandBars(), nullptr, TPM_RIGHTBUTTON,
                                            m_pPanel, 0, screen.x, screen.y);
  return true;
}

namespace {

bool MBControlCopy(const CString& strText) {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
  return clipboard && clipboard->CopyText(strText);
}

}  // namespace

void CRKMBControl::OnCopyValue() {
  CString text;
  if (GetValueText(text) && !text.IsEmpty()) MBControlCopy(text);
}

void CRKMBControl::OnCopyTagName() {
  VXMetabase* metabase = GetMetabase();
  CString name, text, line;
  if (!metabase || !metabase->GetFormattedTagName(m_def.nTagID, VXMetabase::eFormatLocalized, name)) return;
  GetValueText(text);
  line.Format(u"%s\t%s", name.GetString(), text.GetString());
  MBControlCopy(line);
}

void CRKMBControl::OnCopyAsVariable() {
  VXMetabase* metabase = GetMetabase();
  if (!metabase) return;
  CString text;
  text.Format(u"{File.MD.%s}", metabase->GetTagKey(m_def.nTagID).GetString());
  MBControlCopy(text);
}

void CRKMBControl::OnQuery() {
  CString text;
  GetValueText(text);
  if (!text.IsEmpty()) {
    text.Replace(u"\"", u"\"\"");
    text = u"\"" + text + u"\"";
  }
  CRKTaskMetabase task(true);
  task.RunQuery(m_def.nTagID, text);
}

// ---- CRKControlHeader

CSize CRKControlHeader::GetLineSize() {
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(static_cast<CRKPaintManager::EFontType>(kLabelFont));
  return CSize(0, (tm ? tm->tmHeight : 0) + 8);
}

void CRKControlHeader::DrawBackground(CDC* pDC) {
  CRKControlBase::DrawBackground(pDC);
  const CRKControlContainerWnd* container = GetContainer();
  if (!pDC || !container) return;
  CRKPaintManager& paint = CRKPaintManager::Instance();
  const COLORREF caption = container->GetPalette().crPanelBack[0];
  CRect rect = GetRect();
  paint.GradientFill(pDC, &rect, CRKPaintManager::LightenColor(caption, 16), CRKPaintManager::DarkenColor(caption, 32),
                     FALSE);
  rect.DeflateRect(4, 4);
  rect.left += 4;
  if (!m_strLabel.IsEmpty())
    paint.DrawTextW(pDC, static_cast<CRKPaintManager::EFontType>(kLabelFont), rect, m_strLabel,
                    container->GetPalette().crPanelText[0], DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}
