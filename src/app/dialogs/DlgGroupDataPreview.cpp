// The data-driven categories preview and its worker (see DlgGroupDataPreview.h).
#include "src/app/dialogs/DlgGroupDataPreview.h"

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/VXNLSLocale.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/AfxDialog.h"
#include "ui/CommonCtrls.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Runs the data grouper on a worker thread and shows the categories it finds as a coloured tree.
// OnInitDialog builds the controls and calls StartWorker; the delegate's Invoke executes the
// grouper, keeps a clone of its result and posts kMsgWorkerDone. OnWorkerDone then waits for the
// thread, moves the result into the dialog and has FillTree and the recursive AddGroup build the
// items. Closing early goes through StopWorker, which cancels, waits and discards the result. The
// worker must have ended before its result is taken or the delegate destroyed.
constexpr COLORREF kPreviewDepthColors[CDlgGroupDataPreview::kColoredDepths] = {
    RGB(0, 43, 106),   RGB(0, 98, 98),    RGB(255, 140, 0), RGB(39, 74, 127), RGB(179, 123, 53),
    RGB(39, 74, 127),  RGB(35, 118, 118), RGB(0, 0, 0),     RGB(136, 136, 136),
};
// Between two cancels of the grouper while the worker is awaited: a run
// that was only starting clears the grouper's own mark once.
constexpr DWORD kPreviewCancelRepeat = 20;

// Set in OnInitDialog; OnDestroy and the destructor clear it only if it still names their own
// dialog, so one preview cannot wipe out another's entry.
CDlgGroupDataPreview* g_previewRunning = nullptr;

const VXNLSLocale& PreviewLocale() {
  static const VXNLSLocale locale;
  return locale;
}

CRKEngine5* GroupDataPreviewEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

// ---- the worker

CDlgGroupDataPreviewDelegate::CDlgGroupDataPreviewDelegate(HWND hDialog, CRKEngine5* pEngine,
                                                           const std::vector<VXDataGrouper::SLevel>* pLevels)
    : VXDelegate(u"CDlgGroupDataPreviewDelegate"), m_hDialog(hDialog), m_pEngine(pEngine), m_pLevels(pLevels) {}

CDlgGroupDataPreviewDelegate::~CDlgGroupDataPreviewDelegate() = default;

bool CDlgGroupDataPreviewDelegate::ContinueCallback(VXDataGrouper::ECallbackMsg, ULONG_PTR userValue, UINT, LONG) {
  // userValue is the delegate's own address, passed by Invoke to Execute; returning false asks the
  // grouper to stop.
  const auto* self = reinterpret_cast<const CDlgGroupDataPreviewDelegate*>(userValue);
  return !self->m_bCancel.load();
}

// The flag is set before the lock is taken. If Invoke has not published its grouper yet, it sees
// the flag right after publishing and skips Execute; if it has, the grouper is cancelled here.
// With the two steps swapped, a cancel could fall between them.
void CDlgGroupDataPreviewDelegate::Cancel() {
  m_bCancel.store(true);
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pGrouper) m_pGrouper->Cancel();
}

// Takes no lock, so call it only after WaitForThreadEnd. The move leaves null behind, and a second
// call returns nothing.
std::unique_ptr<VXDataGrouperGroup> CDlgGroupDataPreviewDelegate::TakeResult() { return std::move(m_pResult); }

// The cancel flag is cleared by the window thread before the start, never
// here: a cancel that came first would be lost.
DWORD CDlgGroupDataPreviewDelegate::Invoke() {
  m_pResult.reset();
  CRKEngine5* engine = m_pEngine;
  LPARAM outcome = 0;
  try {
    if (engine && m_pLevels) {
      auto grouper = std::make_unique<VXDataGrouper>(engine);
      grouper->Data().levels = *m_pLevels;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pGrouper = grouper.get();
      }
      const bool ok = !m_bCancel.load() &&
                      grouper->Execute(&ContinueCallback, reinterpret_cast<ULONG_PTR>(this), nullptr);
      {
        // Withdrawn while the grouper still exists; a later Cancel finds null and only sets the
        // flag.
        std::lock_guard<std::mutex> guard(m_lock);
        m_pGrouper = nullptr;
      }
      // A cancel that arrives after Execute has returned still drops the result. The clone is kept
      // because the grouper itself goes at the end of this block.
      if (ok && !m_bCancel.load() && grouper->Result())
        m_pResult.reset(static_cast<VXDataGrouperGroup*>(grouper->Result()->Clone()));
      // Means that the run ended without an exception, not that there is a tree: a cancelled run
      // gets here too. It stays 0 without an engine or levels.
      outcome = 1;
    }
  } catch (const CRKException& e) {
    COrvidaApp::LogToProgram(true, CString(e.GetErrorMessage().c_str()), 93, u"DlgGroupDataPreview.cpp");
    m_pResult.reset();
  } catch (const std::exception& e) {
    COrvidaApp::LogToProgram(true, CString(e.what()), 93, u"DlgGroupDataPreview.cpp");
    m_pResult.reset();
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pGrouper = nullptr;
  }
  // The connection is looked up by the calling thread's id, so this has to run on the worker
  // itself.
  if (engine) engine->DB().RemoveInstance(::GetCurrentThreadId());
  ::PostMessageW(m_hDialog, CDlgGroupDataPreview::kMsgWorkerDone, 1, outcome);
  return outcome ? 0 : 1;
}

// ---- the dialog

BEGIN_MESSAGE_MAP(CDlgGroupDataPreview, CRKDialogBase)
ON_WM_DESTROY()
ON_MESSAGE(CDlgGroupDataPreview::kMsgWorkerDone, OnWorkerDone)
END_MESSAGE_MAP()

COLORREF CDlgGroupDataPreview::DepthColor(int nDepth) {
  // Depth 1 takes entry 0 and depth 9 entry 8; depths 0 and 10 fall through. RGB leaves the top
  // byte zero, so 0xFFFFFFFF below cannot equal a table colour.
  if (nDepth >= 1 && nDepth <= kColoredDepths) return kPreviewDepthColors[nDepth - 1];
  return static_cast<COLORREF>(0xFFFFFFFFu);
}

CDlgGroupDataPreview::CDlgGroupDataPreview(const std::vector<VXDataGrouper::SLevel>* pLevels, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_GROUP_DATAPREVIEW", pParent), m_pLevels(pLevels) {
  m_strPlacementKey = kSettingsName;
  m_bStorePlacement = true;
}

CDlgGroupDataPreview* CDlgGroupDataPreview::RunningForTesting() { return g_previewRunning; }

CDlgGroupDataPreview::~CDlgGroupDataPreview() {
  if (g_previewRunning == this) g_previewRunning = nullptr;
  // m_pWorker stays set after a finished run, so this also meets workers that have already ended.
  // The wait keeps the delegate alive for as long as Invoke uses its members.
  if (m_pWorker) {
    m_pWorker->Cancel();
    m_pWorker->WaitForThreadEnd(INFINITE);
  }
}

void CDlgGroupDataPreview::DoDataExchange(CDataExchange* pDX) {
  CRKDialogBase::DoDataExchange(pDX);
  DDX_Control(pDX, kIDProgress, m_progress);
}

CString CDlgGroupDataPreview::DialogText(const char16_t* pszKey, const CString& strFallback) const {
  CString text;
  if (!GetResData().GetTextData(pszKey, text) || text.IsEmpty()) text = strFallback;
  return text;
}

void CDlgGroupDataPreview::SetButtonText(const char16_t* pszKey, const CString& strFallback) {
  if (CWnd* button = GetDlgItem(IDCANCEL)) button->SetWindowText(DialogText(pszKey, strFallback));
}

BOOL CDlgGroupDataPreview::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  const CRect place = TakeControlPlace(kIDTree, CRect(8, 8, 300, 300));
  m_tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                    TVS_SHOWSELALWAYS,
                place, this, kIDTree);
  SetResize(static_cast<int>(IDCANCEL), XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(&m_tree, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(kIDProgress, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(kIDText, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  // PBM_SETMARQUEE has an effect only on a bar with this style, so it is added before StartWorker.
  if (m_progress.GetSafeHwnd())
    m_progress.ModifyStyle(0, PBS_MARQUEE);
  LoadWindowPlacement();
  g_previewRunning = this;
  // Comes last because a failed start calls OnWorkerDone directly, which already fills the tree.
  StartWorker();
  return TRUE;
}

void CDlgGroupDataPreview::StartWorker() {
  if (m_bRunning) return;
  if (m_progress.GetSafeHwnd()) m_progress.SendMessage(PBM_SETMARQUEE, TRUE, 0);
  SetButtonText(u"btn_cancel", u"Cancel");
  SetDlgItemTextW(kIDText, DialogText(u"msg_fetch", u""));
  m_pResult.reset();
  m_pWorker = std::make_unique<CDlgGroupDataPreviewDelegate>(m_hWnd, GroupDataPreviewEngine(), m_pLevels);
  m_pWorker->ResetCancel();
  // With the worker reset and m_pResult cleared above, OnWorkerDone skips the wait and shows an
  // empty tree with zero categories.
  if (!m_pWorker->BeginInvoke(-1, false)) {
    m_pWorker.reset();
    OnWorkerDone(1, 0);
    return;
  }
  // Setting this after the start is early enough: the posted message is handled by this same
  // thread, which is still busy here.
  m_bRunning = true;
}

void CDlgGroupDataPreview::StopWorker() {
  // OnCancel and OnDestroy both come here; m_bRunning turns the second call into a no-op.
  if (!m_bRunning || !m_pWorker) return;
  CWaitCursor wait;
  do {
    m_pWorker->Cancel();
  } while (!m_pWorker->AsynchResult().Wait(kPreviewCancelRepeat));
  m_pWorker->WaitForThreadEnd(INFINITE);
  // The returned tree is dropped at once, so a run that finished despite the cancel leaves nothing
  // to show.
  m_pWorker->TakeResult();
  m_bRunning = false;
  if (m_progress.GetSafeHwnd()) m_progress.SendMessage(PBM_SETMARQUEE, FALSE, 0);
  SetButtonText(u"btn_close", u"Close");
  SetDlgItemTextW(kIDText, u"");
}

// The result is taken only once the worker has ended: until then it is the
// worker's alone.
LRESULT CDlgGroupDataPreview::OnWorkerDone(WPARAM, LPARAM) {
  if (m_pWorker) {
    // The message is posted from inside Invoke, so the thread may still be finishing when it
    // arrives.
    m_pWorker->WaitForThreadEnd(INFINITE);
    m_pResult = m_pWorker->TakeResult();
  }
  m_bRunning = false;
  SetDlgItemTextW(kIDText, DialogText(u"msg_tree", u""));
  SetButtonText(u"btn_close", u"Close");
  // Paints the msg_tree text now, because FillTree keeps this thread busy and then replaces the
  // text with the count.
  Invalidate();
  UpdateWindow();
  FillTree();
  return 0;
}

void CDlgGroupDataPreview::FillTreeForTesting(std::unique_ptr<VXDataGrouperGroup> result) {
  m_pResult = std::move(result);
  FillTree();
}

void CDlgGroupDataPreview::FillTree() {
  CWaitCursor wait;
  if (!m_tree.GetSafeHwnd()) return;
  m_tree.DeleteAllItems();
  m_nInserted = 0;
  m_nDepth = 0;
  if (m_pResult) {
    // The blank root is not counted in m_nInserted and has depth 0, so its children start at depth
    // 1.
    HTREEITEM root = m_tree.InsertItem(u"", TVI_ROOT);
    for (const VXGroupBase* child : m_pResult->Children())
      if (const auto* group = dynamic_cast<const VXDataGrouperGroup*>(child)) AddGroup(*group, root);
    m_tree.SortChildren(root);
    m_tree.Expand(root, TVE_EXPAND);
  }
  CString text = DialogText(u"msg_result", u"{0}");
  text.Replace(u"{0}", PreviewLocale().Number(m_nInserted, LOCALE_USER_DEFAULT));
  SetDlgItemTextW(kIDText, text);
  if (m_progress.GetSafeHwnd()) m_progress.SendMessage(PBM_SETMARQUEE, FALSE, 0);
}

void CDlgGroupDataPreview::AddGroup(const VXDataGrouperGroup& group, HTREEITEM hParent) {
  // Raised on entry and lowered on exit, so it equals the current nesting: a child of the root has
  // 1, its subcategory 2, and the next sibling 1 again.
  ++m_nDepth;
  CBitVector files;
  group.Calculate(files, false);
  const UINT count = files.Count();
  CString text;
  text.Format(u"%s (%s)", group.Name().GetString(), PreviewLocale().Number(count, LOCALE_USER_DEFAULT).GetString());
  HTREEITEM item = m_tree.InsertItem(text, hParent);
  m_tree.SetItemColor(item, DepthColor(m_nDepth));
  ++m_nInserted;
  for (const VXGroupBase* child : group.Children())
    if (const auto* sub = dynamic_cast<const VXDataGrouperGroup*>(child)) AddGroup(*sub, item);
  // Sorting and expanding wait until the children are in, since an item without children has
  // nothing to expand.
  m_tree.SortChildren(item);
  m_tree.Expand(item, TVE_EXPAND);
  --m_nDepth;
}

void CDlgGroupDataPreview::OnCancel() {
  StopWorker();
  CRKDialogBase::OnCancel();
}

// Does not stop a running worker itself; OnDestroy does that when the window goes.
void CDlgGroupDataPreview::OnOK() { CRKDialogBase::OnOK(); }

void CDlgGroupDataPreview::OnDestroy() {
  if (g_previewRunning == this) g_previewRunning = nullptr;
  // The child controls still exist during WM_DESTROY, so StopWorker can still set their texts.
  StopWorker();
  CRKDialogBase::OnDestroy();
}
