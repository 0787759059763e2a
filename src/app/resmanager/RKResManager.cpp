// CRKResManager: the program's resource manager over the library's, its
// task-dialog messages and error texts, and the parameter block of a
// message's placeholders.
#include "src/app/resmanager/RKResManager.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXXML.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMMenu.h"
#include "src/app/controls/RKTaskDialog.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "ui/AfxWin.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "win32/WinApp.h"

namespace {

// The terms of the base library's formatted texts, in the record's order.
const struct {
  const char16_t* id;
  CString VXNLSLocaleTerms::*term;
} kResManagerTerms[] = {
    {u"VXR_IDSCORE_BOOLTRUE", &VXNLSLocaleTerms::BoolTrue},
    {u"VXR_IDSCORE_BOOLFALSE", &VXNLSLocaleTerms::BoolFalse},
    {u"VXR_IDSCORE_BOOLYES", &VXNLSLocaleTerms::BoolYes},
    {u"VXR_IDSCORE_BOOLNO", &VXNLSLocaleTerms::BoolNo},
    {u"VXR_IDSCORE_BOOLON", &VXNLSLocaleTerms::BoolOn},
    {u"VXR_IDSCORE_BOOLOFF", &VXNLSLocaleTerms::BoolOff},
    {u"VXR_IDSCORE_FONTPT", &VXNLSLocaleTerms::FontPoints},
    {u"VXR_IDSCORE_FONTBOLD", &VXNLSLocaleTerms::FontBold},
    {u"VXR_IDSCORE_FONTITALIC", &VXNLSLocaleTerms::FontItalic},
    {u"VXR_IDSCORE_FONTUNDERLINE", &VXNLSLocaleTerms::FontUnderline},
    {u"VXR_IDSCORE_FONTSTRIKEOUT", &VXNLSLocaleTerms::FontStrikeout},
    {u"VXR_IDSCORE_TIME_HOUR", &VXNLSLocaleTerms::TimeHour},
    {u"VXR_IDSCORE_TIME_HOURS", &VXNLSLocaleTerms::TimeHours},
    {u"VXR_IDSCORE_TIME_HOUR_SHORT", &VXNLSLocaleTerms::TimeHourShort},
    {u"VXR_IDSCORE_TIME_HOURS_SHORT", &VXNLSLocaleTerms::TimeHoursShort},
    {u"VXR_IDSCORE_TIME_MINUTE", &VXNLSLocaleTerms::TimeMinute},
    {u"VXR_IDSCORE_TIME_MINUTES", &VXNLSLocaleTerms::TimeMinutes},
    {u"VXR_IDSCORE_TIME_MINUTE_SHORT", &VXNLSLocaleTerms::TimeMinuteShort},
    {u"VXR_IDSCORE_TIME_MINUTES_SHORT", &VXNLSLocaleTerms::TimeMinutesShort},
    {u"VXR_IDSCORE_TIME_SECOND", &VXNLSLocaleTerms::TimeSecond},
    {u"VXR_IDSCORE_TIME_SECONDS", &VXNLSLocaleTerms::TimeSeconds},
    {u"VXR_IDSCORE_TIME_SECOND_SHORT", &VXNLSLocaleTerms::TimeSecondShort},
    {u"VXR_IDSCORE_TIME_SECONDS_SHORT", &VXNLSLocaleTerms::TimeSecondsShort},
    {u"VXR_IDSCORE_TIME_MILLISECOND", &VXNLSLocaleTerms::TimeMillisecond},
    {u"VXR_IDSCORE_TIME_MILLISECONDS", &VXNLSLocaleTerms::TimeMilliseconds},
    {u"VXR_IDSCORE_TIME_MILLISECOND_SHORT", &VXNLSLocaleTerms::TimeMillisecondShort},
    {u"VXR_IDSCORE_TIME_MILLISECONDS_SHORT", &VXNLSLocaleTerms::TimeMillisecondsShort},
    {u"VXR_IDSCORE_TIME_LESSTHANONEMINUTE", &VXNLSLocaleTerms::TimeLessThanOneMinute},
    {u"VXR_IDSCORE_TIME_LESSTHANNSECONDS", &VXNLSLocaleTerms::TimeLessThanNSeconds},
};

// The program's button bits as the task dialog's common buttons.
const struct {
  UINT bit;
  TASKDIALOG_COMMON_BUTTON_FLAGS common;
} kResManagerButtons[] = {
    {CRKResManager::kButtonOK, TDCBF_OK_BUTTON},       {CRKResManager::kButtonCancel, TDCBF_CANCEL_BUTTON},
    {CRKResManager::kButtonYes, TDCBF_YES_BUTTON},     {CRKResManager::kButtonNo, TDCBF_NO_BUTTON},
    {CRKResManager::kButtonRetry, TDCBF_RETRY_BUTTON}, {CRKResManager::kButtonClose, TDCBF_CLOSE_BUTTON},
};

constexpr int kResManagerTreeBitmap = 6;

// The markup picture sets: their bitmap, first id and count, in the order
// they are registered, and the warning a missing bitmap gives.
const struct {
  LONG bitmap;
  UINT firstID;
  int count;
  const char16_t* warning;
} kResManagerMarkupSets[] = {
    {48, 101, 11, u"RM: Failed to load BIG markup bitmaps"},
    {50, 112, 36, u"RM: Failed to load MED markup bitmaps"},
    {51, 148, 35, u"RM: Failed to load MIN markup bitmaps"},
    {49, 183, 16, u"RM: Failed to load MIN markup bitmaps"},
    {52, 200, 7, u"RM: Failed to load VXR_BM_DIALOG_TAGCLASSICONS_16X16 markup bitmaps"},
};
constexpr UINT kResManagerEmptyMarkupID = 100;

// The sets GetStripImage cuts from: ids after the set's first one.
const struct {
  int firstID, lastID;
  LONG bitmap;
} kResManagerStripSets[] = {{101, 111, 48}, {112, 147, 50}, {148, 182, 51}};
constexpr int kResManagerMinWidth = 500;

TASKDIALOG_COMMON_BUTTON_FLAGS ResManagerCommonButtons(UINT nButtons) {
  TASKDIALOG_COMMON_BUTTON_FLAGS common = 0;
  for (const auto& button : kResManagerButtons)
    if (nButtons & button.bit) common |= button.common;
  return common;
}

// Below 0 a stock task-dialog icon, above 0 a system icon or the
// program's icon resource of that number; 0 none.
LPCWSTR ResManagerIcon(LONG nTypeID) {
  return nTypeID == 0 ? nullptr : MAKEINTRESOURCEW(nTypeID);
}

int ResManagerDesktopPixelsPerInch() {
  HDC dc = ::GetDC(nullptr);
  const int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ::ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// Restores what a message's run changed, however the run ends.
class ResManagerModalScope {
 public:
  ResManagerModalScope(CRKResManager& manager) : m_manager(manager), m_focus(::GetFocus()) {
    m_manager.SetModal(true);
    // The progress dialog (not built yet) is disabled and hidden here and
    // shown again at the end; the application context takes the message's
    // help context id once it exists.
  }
  ~ResManagerModalScope() {
    m_manager.SetModal(false);
    if (m_focus && ::IsWindow(m_focus)) ::SetFocus(m_focus);
  }
  ResManagerModalScope(const ResManagerModalScope&) = delete;
  ResManagerModalScope& operator=(const ResManagerModalScope&) = delete;

 private:
  CRKResManager& m_manager;
  HWND m_focus;
};

}  // namespace

// ---- the parameter block

void CRKTaskDialogParams::SetParam(const CString& key, const CString& value, bool raw) {
  if (raw) {
    m_params.emplace(key, value);
    return;
  }
  if (m_params.emplace(key, VXXML::EscapeString(value)).second) m_plainParams.emplace(key, value);
}

void CRKTaskDialogParams::SetParamInt(const CString& key, __int64 value) {
  m_params.emplace(key, VXNLS::Instance().Formatter().Number(value));
}

void CRKTaskDialogParams::SetParamUInt(const CString& key, unsigned __int64 value) {
  m_params.emplace(key, VXNLS::Instance().Formatter().Number(value));
}

void CRKTaskDialogParams::SetParamUIntBracketed(const CString& key, unsigned __int64 value) {
  CString bracketed;
  bracketed.Format(u"[%s]", VXNLS::Instance().Formatter().Number(value));
  m_params.emplace(key, bracketed);
}

CString CRKTaskDialogParams::Substitute(const CString& text, bool markup) const {
  if (m_params.empty() || text.IsEmpty()) return text;
  const std::u16string_view source = text.view();
  std::u16string out;
  size_t i = 0;
  while (i < source.size()) {
    auto found = std::find_if(m_params.begin(), m_params.end(), [&](const auto& param) {
      return !param.first.IsEmpty() && source.substr(i).starts_with(param.first.view());
    });
    if (found == m_params.end()) {
      out += source[i++];
      continue;
    }
    const auto plain = markup ? m_plainParams.end() : m_plainParams.find(found->first);
    out += (plain != m_plainParams.end() ? plain->second : found->second).view();
    i += found->first.view().size();
  }
  return CString(std::move(out));
}

// ---- the manager

CRKResManager* CRKResManager::Instance() {
  static CRKResManager manager;
  return &manager;
}

CRKResManager::CRKResManager() {
  m_treeStrips[0] = std::make_unique<VXPIP>();
  m_treeStrips[1] = std::make_unique<VXPIP>();
}

CRKResManager::~CRKResManager() = default;

bool CRKResManager::Load(const CString& strFile, CString& strError, bool bKeepBitmaps) {
  if (!VXResManager::Load(strFile, strError, bKeepBitmaps)) return false;
  LoadFormattingTerms();
  LoadTreeStrip();
  return true;
}

void CRKResManager::LoadFormattingTerms() {
  VXNLSLocaleTerms& terms = VXNLS::Instance().Formatter().NLSTerms();
  // A file without a term keeps the word before it rather than show a
  // missing-string marker in every formatted text.
  for (const auto& term : kResManagerTerms)
    if (HasString(term.id)) terms.*term.term = GetString(term.id);
}

void CRKResManager::LoadTreeStrip() {
  VXPIP* image = nullptr;
  if (!Bitmaps().GetBitmap(kResManagerTreeBitmap, image) || !image) return;
  m_treeStrips[1]->Copy(*image);
  m_treeStrips[1]->ItemWidth() = image->ItemWidth();
  m_treeStrips[0]->Copy(*image);
  m_treeStrips[0]->Resize(50.0, VXPIP::eResampleFinest, true);
  m_treeStrips[0]->UnsharpMask(0.5, 100, 1, false);
  m_treeStrips[0]->ItemWidth() = image->ItemWidth() / 2;
}

bool CRKResManager::RegisterMarkupBitmaps() {
  try {
    CXTPImageManager* images = XTPImageManager();
    // Id 100 names the empty picture: the kit's manager holds no picture
    // of no pixels, and an id it does not know draws nothing, as an empty one.
    images->RemoveIcon(kResManagerEmptyMarkupID);
    for (const auto& set : kResManagerMarkupSets) {
      VXPIP* strip = nullptr;
      CBitmap bitmap;
      if (!Bitmaps().GetBitmap(set.bitmap, strip) || !strip || !strip->GetBitmap(bitmap, nullptr, 32)) {
        if (LogFile()) LogFile()->AddWarning(set.warning, 1, __LINE__, RK_SOURCE_FILE);
        continue;
      }
      std::vector<UINT> ids(static_cast<size_t>(set.count));
      for (int i = 0; i < set.count; ++i) ids[static_cast<size_t>(i)] = set.firstID + static_cast<UINT>(i);
      const int width = strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height();
      const int count = std::min(set.count, width > 0 ? strip->Width() / width : 0);
      images->SetIcons(static_cast<HBITMAP>(bitmap.GetSafeHandle()), ids.data(), count,
                       CSize(width, strip->Height()), xtpImageNormal);
    }
    return true;
  } catch (...) {
    if (LogFile()) LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKResManager::GetStripImage(int nID, VXPIP& image) const {
  for (const auto& set : kResManagerStripSets) {
    if (nID <= set.firstID || nID > set.lastID) continue;
    VXPIP* strip = nullptr;
    if (!Bitmaps().GetBitmap(set.bitmap, strip) || !strip) return false;
    return strip->GetSlice(nID - set.firstID, strip->ItemWidth(), image);
  }
  return false;
}

bool CRKResManager::AddImageStrip(CXTPImageManager* pImages, LONG nBitmapID, bool bGrey, const UINT* pIDs,
                                  int nCount) const {
  VXPIP* strip = nullptr;
  if (!pImages || !pIDs || nCount < 1 || !Bitmaps().GetBitmap(nBitmapID, strip) || !strip) return false;
  const int width = strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height();
  if (strip->Width() < nCount * width) return false;
  VXPIP shaded(*strip);
  if (bGrey) shaded.GrayScale();
  CBitmap colour, normal;
  if (!strip->GetBitmap(colour, nullptr, 32) || !shaded.GetBitmap(normal, nullptr, 32)) return false;
  const CSize size(width, strip->Height());
  const struct {
    CBitmap* bitmap;
    XTPImageState state;
  } states[] = {{&normal, xtpImageNormal},
                {&normal, xtpImageDisabled},
                {&normal, xtpImageChecked},
                {&colour, xtpImageHot},
                {&colour, xtpImagePressed}};
  for (const auto& state : states)
    if (!pImages->SetIcons(static_cast<HBITMAP>(state.bitmap->GetSafeHandle()), pIDs, nCount, size, state.state))
      return false;
  return true;
}

bool CRKResManager::RegisterHideableCommands(CXTPCommandBars* pCommandBars) {
  if (!pCommandBars) return false;
  try {
    for (const VXRMMenuItemBase* menu : Menus()) RegisterHideableCommand(pCommandBars, menu);
    return true;
  } catch (...) {
    if (LogFile()) LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

void CRKResManager::RegisterHideableCommand(CXTPCommandBars* pCommandBars, const VXRMMenuItemBase* pNode) {
  if (!pNode) return;
  if (pNode->Type() == VXRMMenuItemBase::eMenu) {
    for (const VXRMMenuItemBase* child : static_cast<const VXRMMenu*>(pNode)->Items())
      RegisterHideableCommand(pCommandBars, child);
  } else if (pNode->Type() == VXRMMenuItemBase::eItem && static_cast<const VXRMMenuItem*>(pNode)->CanHide()) {
    pCommandBars->HideCommand(static_cast<UINT>(pNode->ID()));
  }
}

bool CRKResManager::TrackPopupMenu(LONG nMenuID, CXTPCommandBars* pCommandBars, const std::vector<LONG>* pRemove,
                                   UINT nFlags, CWnd* pOwner, DWORD /*nScriptContext*/, int x, int y) {
  try {
    if (!AfxGetMainWnd() || !pCommandBars) return false;
    std::vector<LONG> remove = pRemove ? *pRemove : std::vector<LONG>{};
    // The script manager inserts a separator and the context key's items
    // at the placeholder once it exists; until then the placeholder goes
    // and leaves no trace.
    remove.push_back(kScriptPlaceholder);
    UINT flags = nFlags & ~static_cast<UINT>(0x4 | TPM_RIGHTALIGN);
    if (::GetSystemMetrics(SM_MENUDROPALIGNMENT)) flags |= TPM_RIGHTALIGN;
    return VXResManager::TrackPopupMenu(pCommandBars, nMenuID, POINT{x, y}, &remove, -1, flags, pOwner, nullptr);
  } catch (...) {
    if (LogFile()) LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKResManager::TrackPopupMenu(LONG nMenuID, int x, int y, CXTPCommandBars* pCommandBars, DWORD nScriptContext) {
  return TrackPopupMenu(nMenuID, pCommandBars, nullptr, TPM_RIGHTBUTTON, AfxGetMainWnd(), nScriptContext, x, y);
}

int CRKResManager::ScaledTaskDialogWidth(int nRequested, int nPixelsPerInch) {
  return std::max(nRequested, kResManagerMinWidth * nPixelsPerInch / 96);
}

int CRKResManager::TaskDialog(const CString& strID, UINT nButtons, CXTPTaskDialog* pDialog,
                              CRKTaskDialogParams* pParams, bool bRelativePosition, bool bAlternative, int nWidth) {
  if (!pDialog) return IDCANCEL;
  if (LogFile()) LogFile()->AddFormat(u"RM: Task dialog %s", 10, __LINE__, RK_SOURCE_FILE, strID);
  ResManagerModalScope scope(*this);
  try {
    return RunTaskDialog(strID, nButtons, *pDialog, pParams, bRelativePosition, bAlternative, nWidth);
  } catch (...) {
    if (LogFile()) LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return IDCANCEL;
  }
}

int CRKResManager::RunTaskDialog(const CString& strID, UINT nButtons, CXTPTaskDialog& dialog,
                                 CRKTaskDialogParams* pParams, bool bRelativePosition, bool bAlternative, int nWidth) {
  VXRMMessageTable::SMessage message;
  if (!GetMessageW(strID, message)) return IDCANCEL;
  if (!SetUpTaskDialog(dialog, message, nButtons, pParams, bRelativePosition, bAlternative, nWidth)) return IDCANCEL;
  // The innermost progress window would cover the message: it is
  // disabled and hidden while the message is up.
  const HWND progress = CRKProgressDialog::CurrentProgressWindow();
  const bool progressShown = progress && ::IsWindowVisible(progress);
  if (progress) ::EnableWindow(progress, FALSE);
  if (progressShown) ::ShowWindow(progress, SW_HIDE);
  const int result = static_cast<int>(dialog.DoModal());
  if (progress && ::IsWindow(progress)) {
    ::EnableWindow(progress, TRUE);
    if (progressShown) ::ShowWindow(progress, SW_SHOWNOACTIVATE);
  }
  if (pParams) pParams->m_nVerificationState = dialog.IsVerificationChecked() ? 1 : 0;
  return result;
}

bool CRKResManager::SetUpTaskDialog(CXTPTaskDialog& dialog, const VXRMMessageTable::SMessage& message,
                                    UINT nButtons, const CRKTaskDialogParams* pParams, bool bRelativePosition,
                                    bool bAlternative, int nWidth) {
  const bool markup = message.EnableMarkup;
  auto text = [pParams, markup](const CString& source) { return pParams ? pParams->Substitute(source, markup) : source; };
  auto either = [bAlternative](const CString& alternative, const CString& plain) {
    return bAlternative && !alternative.IsEmpty() ? alternative : plain;
  };
  dialog.ExpandFooterArea(TRUE);
  dialog.EnableMarkup(message.EnableMarkup ? TRUE : FALSE);
  if (CWinApp* app = AfxGetApp(); app && app->m_pszAppName) dialog.SetWindowTitle(app->m_pszAppName);
  if (LPCWSTR icon = ResManagerIcon(message.TypeID)) dialog.SetMainIcon(icon);
  dialog.SetMainInstruction(text(either(message.CaptionAlt, message.Caption)));
  dialog.EnableRelativePosition(bRelativePosition ? TRUE : FALSE);
  dialog.SetCommonButtons(ResManagerCommonButtons(nButtons));
  for (const auto& button : message.Buttons) dialog.AddButton(text(button.Text), static_cast<int>(button.ID));
  if (!message.Buttons.empty()) dialog.EnableCommandLinks(TRUE, TRUE);
  const CString content = either(message.ContentAlt, message.Content);
  if (!content.IsEmpty()) dialog.SetContent(text(content));
  // The block's footer replaces the message's even when it is empty; the
  // message's footer icon goes with either, and with no footer at all there
  // is no icon either.
  const bool ownFooter = pParams && (pParams->m_dwFlags & CRKTaskDialogParams::kFooter);
  const CString footer = ownFooter ? pParams->m_strFooter : message.Footer;
  if (ownFooter || !footer.IsEmpty()) {
    dialog.SetFooter(text(footer));
    if (LPCWSTR icon = ResManagerIcon(message.FooterTypeID)) dialog.SetFooterIcon(icon);
  }
  const bool ownInfo = pParams && (pParams->m_dwFlags & CRKTaskDialogParams::kExpandedInfo);
  const CString info = ownInfo ? pParams->m_strExpandedInfo : message.ExpandedInfo;
  if (!info.IsEmpty()) dialog.SetExpandedInformation(text(info));
  if (!message.Verification.IsEmpty() && (!pParams || (pParams->m_dwFlags & CRKTaskDialogParams::kVerification))) {
    dialog.SetVerificationText(text(message.Verification));
    const bool checked = pParams && pParams->m_nVerificationState >= 0 ? pParams->m_nVerificationState != 0
                                                                       : message.Checked;
    dialog.SetVerifyCheckState(checked ? TRUE : FALSE);
  }
  const int width = ScaledTaskDialogWidth(nWidth, ResManagerDesktopPixelsPerInch());
  if (width > 0) dialog.SetWidth(width);
  return true;
}

int CRKResManager::ShowTaskDialog(const CString& strID, CWnd* pParent, UINT nButtons, CRKTaskDialogParams* pParams,
                                  int nWidth) {
  try {
    CRKTaskDialog dialog(pParent ? pParent : AfxGetMainWnd(), this);
    return TaskDialog(strID, nButtons, &dialog, pParams, false, false, nWidth);
  } catch (...) {
    if (LogFile()) LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return IDCANCEL;
  }
}

int CRKResManager::ShowErrorMessage(DWORD nCode, CRKTaskDialogParams* pParams, CWnd* pParent) {
  if (nCode == kErrorSuccess || nCode == kErrorSilent) return IDOK;
  CRKTaskDialogParams fresh;
  CRKTaskDialogParams& params = pParams ? *pParams : fresh;
  CString code;
  code.Format(u"[%lu]", nCode);
  // SetParam keeps a value the caller set already.
  params.SetParam(u"{err}", code, true);
  params.SetParam(u"{errmsg}", GetErrorMessage(nCode));
  params.SetParam(u"{errftr}", CString(), true);
  params.SetParam(u"{errinfo}", CString(), true);
  return ShowTaskDialog(u"VXR_MSG_ERR_RUNTIME", pParent, kButtonOK, &params);
}

CString CRKResManager::GetErrorMessage(DWORD nCode) const {
  CString id;
  id.Format(u"VXR_ERRMSG_%lu", nCode - 10000);
  if (HasString(id)) {
    if (CString text = GetString(id); !text.IsEmpty()) return text;
  }
  if (HasString(u"VXR_ERRMSG_GENERIC")) {
    if (CString text = GetString(u"VXR_ERRMSG_GENERIC"); !text.IsEmpty()) return text;
  }
  CString fallback;
  fallback.Format(u"Error Message for error [%lu].", nCode);
  return fallback;
}
