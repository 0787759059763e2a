// CRKDialogBase: the look, help context and modal flag of every dialog of
// the program, and the placement kept in the settings store.
#include "src/app/controls/RKDialogBase.h"

#include <algorithm>
#include <cstring>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "gui/MultiMonitor.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxDialog.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"

namespace {

// Gives a dialog its font, tip window look, help context and modal flag, and saves and restores
// its window placement. OnInitDialog applies the look and pushes the help context; OnDestroy
// writes the placement while the window still exists and takes the context back. Loading is left
// to the derived dialog. Both directions share one stream layout, so a change to the fields in
// StoreWindowPlacement needs the same change in LoadWindowPlacement.
constexpr UINT kDialogBaseStreamSize = 256;

COrvidaApp* DialogBaseApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Call it only from inside a catch block, because it logs the exception being handled. Without a
// program object or a log the exception is dropped silently.
void DialogBaseLogException(int line) {
  COrvidaApp* app = DialogBaseApp();
  if (CTZLLogfile* log = app ? app->GetLog() : nullptr) log->AddCurrentException(line, RK_SOURCE_FILE);
}

// One axis of a rectangle moved inside [low, high) keeping its length
// where it fits.
void DialogBaseFit(LONG& start, LONG& end, LONG low, LONG high) {
  // Capping the length at the range keeps high - length from falling below low, which std::clamp
  // requires. In the range 0 to 1920, a span from 2500 to 2900 keeps its length of 400 and becomes
  // 1520 to 1920.
  const LONG length = std::min(end - start, high - low);
  start = std::clamp(start, low, high - length);
  end = start + length;
}

CString DialogBaseKey(const char16_t* prefix, const CString& key) { return CString(prefix) + key; }

}  // namespace

void RKMoveOntoVisibleMonitor(CWnd* pWnd, WINDOWPLACEMENT& placement) {
  RECT& normal = placement.rcNormalPosition;
  // Null means that the rectangle touches no monitor at all. A partly visible one skips the fit
  // and goes straight to AdjustWindowPlacement.
  if (::MonitorFromRect(&normal, MONITOR_DEFAULTTONULL) == nullptr) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (::GetMonitorInfoW(::MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &info)) {
      DialogBaseFit(normal.left, normal.right, info.rcWork.left, info.rcWork.right);
      DialogBaseFit(normal.top, normal.bottom, info.rcWork.top, info.rcWork.bottom);
    }
  }
  CMultiMonitor().AdjustWindowPlacement(pWnd, placement, true);
}

BEGIN_MESSAGE_MAP(CRKDialogBase, VXRMDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CRKDialogBase::CRKDialogBase(UINT nTemplateID, const CString& strResManagerID, CWnd* pParent)
    : VXRMDialog(nTemplateID, CRKResManager::Instance(), strResManagerID, pParent) {}

CRKDialogBase::~CRKDialogBase() = default;

BOOL CRKDialogBase::OnInitDialog() {
  // The base runs first because it fills the record that GetResData reads below.
  VXRMDialog::OnInitDialog();
  ApplyLook();
  if (COrvidaApp* app = DialogBaseApp()) {
    // A help ID of 0 in the record counts as none, and m_nIDHelp is pushed instead.
    const LONG help = GetResData().HelpID();
    app->AppContext().PushContext(help != 0 ? static_cast<int>(help) : static_cast<int>(m_nIDHelp));
    m_bContextPushed = true;
  }
  return TRUE;
}

void CRKDialogBase::ApplyLook() {
  if (CFont* font = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal)) SetFont(font, TRUE);
  COrvidaApp* app = DialogBaseApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  if (!settings) return;
  const VXProperty* back = settings->VXPGetProperty(CAppSettings::ePrefToolTipBackground);
  const VXProperty* text = settings->VXPGetProperty(CAppSettings::ePrefToolTipText);
  // The colours change only as a pair: with either setting missing, the tip window keeps both of
  // its own.
  if (back && text)
    m_wndToolTip.SetTipColors(static_cast<COLORREF>(back->GetColor()), static_cast<COLORREF>(text->GetColor()), FALSE);
  if (const VXProperty* margins = settings->VXPGetProperty(CAppSettings::ePrefToolTipMargins)) {
    const CRect m = margins->GetRect();
    // One horizontal and one vertical margin are passed, so the larger of each pair wins and
    // negative values become 0: left 4, right 6, top 2 and bottom 3 give 6 by 3.
    m_wndToolTip.SetMargins(CSize(std::max<LONG>({m.left, m.right, 0}), std::max<LONG>({m.top, m.bottom, 0})));
  }
}

INT_PTR CRKDialogBase::DoModal() {
  CRKResManager* manager = CRKResManager::Instance();
  manager->SetModal(true);
  // Also an outer dialog still open finds the flag cleared, as the
  // resource manager's callers expect of a returned DoModal.
  const auto clear = plat::MakeScopeExit([&] { manager->SetModal(false); });
  return VXRMDialog::DoModal();
}

CSize CRKDialogBase::GetTemplateSize() {
  CDialogTemplate dialogTemplate;
  SIZE size{0, 0};
  if (dialogTemplate.Load(MAKEINTRESOURCEW(m_nTemplateID))) dialogTemplate.GetSizeInPixels(&size);
  return CSize(size.cx, size.cy);
}

void CRKDialogBase::LoadWindowPlacement() {
  if (m_strPlacementKey.IsEmpty()) return;
  try {
    CRKMemFile stream(false, kDialogBaseStreamSize, kDialogBaseStreamSize);
    if (!VXSettingsStore::Instance()->GetFileUM(DialogBaseKey(kPlacementKeyPrefix, m_strPlacementKey), &stream)) return;
    // Reading has to begin at the first byte, wherever filling the stream left its position.
    stream.Rewind();
    unsigned short version = 0;
    int width = 0, height = 0, length = 0;
    stream >> version >> width >> height >> length;
    const CSize current = GetTemplateSize();
    // The length is tested before the record is read, so that a record of another size is never
    // copied into the structure.
    if (width != current.cx || height != current.cy || length != kPlacementLength) return;
    WINDOWPLACEMENT placement{};
    stream.ReadExact(&placement, sizeof(placement));
    RKMoveOntoVisibleMonitor(this, placement);
    ::SetWindowPlacement(m_hWnd, &placement);
  } catch (...) {
    DialogBaseLogException(__LINE__);
  }
}

void CRKDialogBase::StoreWindowPlacement() {
  if (m_strPlacementKey.IsEmpty()) return;
  try {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!::GetWindowPlacement(m_hWnd, &placement)) return;
    const CSize size = GetTemplateSize();
    CRKMemFile stream(false, kDialogBaseStreamSize, kDialogBaseStreamSize);
    // The casts to int matter: the loader extracts width and height as int, so types and order
    // must agree on both sides.
    stream << kPlacementVersion << static_cast<int>(size.cx) << static_cast<int>(size.cy) << kPlacementLength;
    stream.Write(&placement, sizeof(placement));
    stream.Rewind();
    VXSettingsStore::Instance()->SetFileUM(DialogBaseKey(kPlacementKeyPrefix, m_strPlacementKey), &stream);
  } catch (...) {
    DialogBaseLogException(__LINE__);
  }
}

CString CRKDialogBase::GetCodeText(int nCode) const {
  CString key;
  key.Format(u"%d", nCode);
  CString text;
  // The code is looked up as decimal text, so 10 asks for "10" first and for "0" only when that
  // lookup fails.
  if (!GetResData().GetTextData(key, text)) GetResData().GetTextData(u"0", text);
  return text;
}

void CRKDialogBase::OnDestroy() {
  // This runs before the base's handler because GetWindowPlacement needs a live window handle.
  if (m_bStorePlacement && !m_strPlacementKey.IsEmpty()) StoreWindowPlacement();
  if (m_bContextPushed) {
    // Clearing the flag before the pop keeps pushes and pops paired: a context is popped at most
    // once, and not at all if none was pushed.
    m_bContextPushed = false;
    if (COrvidaApp* app = DialogBaseApp()) app->AppContext().PopContext();
  }
  VXRMDialog::OnDestroy();
}

CRect CRKDialogBase::TakeControlPlace(int nID, const CRect& rcDefault) {
  CWnd* control = GetDlgItem(nID);
  if (!control) return rcDefault;
  CRect place;
  // The place must be read before the control is destroyed. GetWindowRect answers in screen
  // coordinates: with the client area's origin at 300, 200, a control at 310, 220 yields 10, 20.
  control->GetWindowRect(&place);
  ScreenToClient(&place);
  control->DestroyWindow();
  return place;
}
