// The effects page of the image export sheet and its preview window (see
// PPImpExpImageExportEffects.h).
#include "src/app/importexport/PPImpExpImageExportEffects.h"

#include <algorithm>

#include "engine/core/RKEngine5.h"
#include "imaging/VXPIPEffect.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/DlgImpExpBatchEffectPresets.h"
#include "src/app/importexport/PPImpExpImageExportPSheet.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "src/app/importexport/VXPIPEffectControlWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

// The effect control window's change message.
const UINT kEffectsPageChangeMessage = CVXPIPEffectControlWnd::ChangeMessage();

// The largest size of the picture's proportions inside the box; a side
// below 1 counts as 1.
CSize EffectsPageFit(int width, int height, const CRect& box) {
  // The smaller factor wins, so both sides fit: 4000 x 3000 in a box of 400 x 400 gives 0.1 and
  // 400 x 300. Small pictures are enlarged: 100 x 50 becomes 400 x 200.
  const double w = std::max(width, 1), h = std::max(height, 1);
  const double factor = std::min(box.Width() / w, box.Height() / h);
  return CSize(std::max(static_cast<int>(w * factor), 1), std::max(static_cast<int>(h * factor), 1));
}

// The stored effects over the seven defaults: a preset stores only what it
// holds (a new one nothing), and an effect it lacks must still be there to
// switch on.
void EffectsPageTakeStored(VXPIPEffectQueue& edited, const VXPIPEffectQueue& stored) {
  // Init has to come first, because the loop only fills effects that are already in the queue. A
  // stored effect whose ID is not among the defaults is dropped, and the order stays that of the
  // defaults.
  edited.Init();
  edited.GUID() = stored.GUID();
  edited.Name() = stored.Name();
  for (const VXPIPEffectPtr& effect : stored.Effects()) {
    if (!effect) continue;
    const auto held = std::find_if(edited.Effects().begin(), edited.Effects().end(),
                                   [&](const VXPIPEffectPtr& own) { return own->ID() == effect->ID(); });
    // Copies the settings into the queue's own object instead of taking over the pointer, so the
    // edited queue does not share effect objects with the stored one.
    if (held != edited.Effects().end()) (*held)->Copy(effect.get());
  }
}

// The rectangle is in the page's client coordinates, as needed to create a child window in the
// control's place.
CRect EffectsPageItemRect(CWnd* page, int id) {
  CRect rect;
  if (CWnd* item = page->GetDlgItem(id)) {
    item->GetWindowRect(&rect);
    page->ScreenToClient(&rect);
  }
  return rect;
}

}  // namespace

// ---- the preview window

BEGIN_MESSAGE_MAP(CPPImpExpImageExportEffects::CPreviewWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPPImpExpImageExportEffects::CPreviewWnd::CPreviewWnd() = default;
CPPImpExpImageExportEffects::CPreviewWnd::~CPreviewWnd() = default;

// Keeps plain pointers and owns neither picture, so both must outlive this window or be replaced
// by another call.
void CPPImpExpImageExportEffects::CPreviewWnd::SetImages(VXPIP* pProcessed, VXPIP* pSource) {
  m_pProcessed = pProcessed;
  m_pSource = pSource;
  DiscardDisplay();
}

// An empty display picture is the sign for OnPaint to build a new one. This does not repaint by
// itself; callers invalidate the window afterwards.
void CPPImpExpImageExportEffects::CPreviewWnd::DiscardDisplay() { m_display.Unload(); }

// Reports the background as erased, because OnPaint fills the whole client area itself. Erasing as
// well would flicker.
BOOL CPPImpExpImageExportEffects::CPreviewWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// Scales and sharpens a copy, so the page's own pictures stay unchanged. With no picture to show,
// the display stays empty and OnPaint leaves just the background.
void CPPImpExpImageExportEffects::CPreviewWnd::MakeDisplay(const CRect& client) {
  const VXPIP* shown = m_bShowOriginal ? m_pSource : m_pProcessed;
  if (!shown || !shown->HasImage() || !m_display.Copy(*shown)) return;
  const CSize fit = EffectsPageFit(m_display.Width(), m_display.Height(), client);
  m_display.Resize(fit.cx, fit.cy, VXPIP::eResampleSmooth, true);
  m_display.Sharpen(25);
}

void CPPImpExpImageExportEffects::CPreviewWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, static_cast<COLORREF>(kBackground));
  // The scaled picture is built on the first paint after a discard and reused by later ones, so
  // uncovering the window costs no new scaling.
  if (!m_display.HasImage()) MakeDisplay(client);
  if (!m_display.HasImage()) return;
  const int x = (client.Width() - m_display.Width()) / 2;
  const int y = (client.Height() - m_display.Height()) / 2;
  m_display.BitBlt(&dc, x, y, m_display.Width(), m_display.Height(), 0, 0);
}

// ---- the page

BEGIN_MESSAGE_MAP(CPPImpExpImageExportEffects, CPPImpExpImageExportBase)
ON_REGISTERED_MESSAGE(kEffectsPageChangeMessage, OnEffectChanged)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_BN_CLICKED(CPPImpExpImageExportEffects::kIDPresets, OnPresets)
ON_BN_CLICKED(CPPImpExpImageExportEffects::kIDReset, OnReset)
ON_BN_CLICKED(CPPImpExpImageExportEffects::kIDOriginal, OnOriginal)
END_MESSAGE_MAP()

CPPImpExpImageExportEffects::CPPImpExpImageExportEffects(CPPImpExpImageExportPSheet* pSheet)
    : CPPImpExpImageExportBase(kTemplateID, CRKResManager::Instance(), u"VXRMDLG_IMPEXP_BATCH_PPEFFECTS", pSheet),
      m_pQueue(std::make_shared<VXPIPEffectQueue>()),
      m_pPreviewWnd(std::make_unique<CPreviewWnd>()),
      m_pEffectWnd(std::make_unique<CVXPIPEffectControlWnd>()) {
  // The queue is filled from the start, since SaveToPreset reads it even if the page's window is
  // never created.
  m_pQueue->Init();
}

CPPImpExpImageExportEffects::~CPPImpExpImageExportEffects() {
  // The children go before the page's images they point to.
  m_pPreviewWnd.reset();
  m_pEffectWnd.reset();
}

BOOL CPPImpExpImageExportEffects::OnInitDialog() {
  CPPImpExpImageExportBase::OnInitDialog();
  // The template's placeholder controls only mark positions: each is measured, hidden and replaced
  // by a real child window.
  const CRect preview = EffectsPageItemRect(this, kIDPreviewPlace);
  if (CWnd* place = GetDlgItem(kIDPreviewPlace)) place->ShowWindow(SW_HIDE);
  m_pPreviewWnd->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, preview, this, kPreviewWndID);
  m_pPreviewWnd->SetImages(&m_processed, &m_source);
  const CRect effects = EffectsPageItemRect(this, kIDEffectsPlace);
  if (CWnd* place = GetDlgItem(kIDEffectsPlace)) place->ShowWindow(SW_HIDE);
  m_pEffectWnd->Create(WS_CHILD | WS_VISIBLE, effects, this, kEffectWndID);
  CRect client;
  GetClientRect(&client);
  // The gap below the effect window as laid out, for FollowPageHeight to keep: a client bottom of
  // 500 and a window bottom of 490 give 10.
  m_nEffectMargin = std::max<LONG>(client.bottom - effects.bottom, 0);
  LoadFromPreset();
  return TRUE;
}

void CPPImpExpImageExportEffects::FollowPageHeight() {
  // A size message can arrive before OnInitDialog has created the effect window; there is nothing
  // to move then.
  if (!m_pEffectWnd->GetSafeHwnd()) return;
  CRect client, rect;
  GetClientRect(&client);
  m_pEffectWnd->GetWindowRect(&rect);
  ScreenToClient(&rect);
  // With a page 600 high and a margin of 10 the window ends at 590. On a very low page the bottom
  // stops at the window's top, so the height never becomes negative.
  const LONG bottom = std::max(client.bottom - m_nEffectMargin, rect.top);
  if (bottom != rect.bottom) m_pEffectWnd->MoveWindow(rect.left, rect.top, rect.Width(), bottom - rect.top, TRUE);
}

void CPPImpExpImageExportEffects::OnSize(UINT nType, int cx, int cy) {
  CPPImpExpImageExportBase::OnSize(nType, cx, cy);
  FollowPageHeight();
}

void CPPImpExpImageExportEffects::LoadFromPreset() {
  const SMyPreset* preset = GetCurrentPreset();
  // A new queue: the window keeps the effects it shows alive until it is rebuilt.
  m_pQueue = std::make_shared<VXPIPEffectQueue>();
  EffectsPageTakeStored(*m_pQueue, preset ? preset->options.Effects : VXPIPEffectQueue());
  if (m_pEffectWnd->GetSafeHwnd()) m_pEffectWnd->SetEffectQueue(m_pQueue);
  // The rendering is left to a timer, so loading returns at once and several requests in a row end
  // in one refresh.
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerRefresh, kTimerPeriod, nullptr);
}

// Unlike the other pages this one needs no window to save, as the settings live in the queue and
// not in controls.
bool CPPImpExpImageExportEffects::SaveToPreset(SMyPreset* pPreset) {
  if (pPreset) pPreset->options.Effects = *m_pQueue;
  return true;
}

BOOL CPPImpExpImageExportEffects::OnSetActive() {
  const BOOL active = CPPImpExpImageExportBase::OnSetActive();
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerRefresh, kTimerPeriod, nullptr);
  return active;
}

LRESULT CPPImpExpImageExportEffects::OnEffectChanged(WPARAM wParam, LPARAM) {
  if (wParam != 0) return 0;
  // Every change moves this time forward, so the quiet interval starts anew and the preview is not
  // rendered in the middle of a series of changes.
  m_nLastChange = ::GetTickCount64();
  ::SetTimer(m_hWnd, kTimerQuiet, kTimerPeriod, nullptr);
  return 0;
}

// When the last run of the effects was slow, the wait is the longer one, so that a short pause
// does not start another slow run.
ULONGLONG CPPImpExpImageExportEffects::QuietInterval() const {
  return m_pQueue->LastApplyDuration() > kSlowApply ? kSlowQuietInterval : kQuietInterval;
}

void CPPImpExpImageExportEffects::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimerRefresh) {
    ::KillTimer(m_hWnd, kTimerRefresh);
    RefreshPreview();
    return;
  }
  if (nIDEvent == kTimerQuiet) {
    // The quiet timer keeps ticking until the last change is older than the interval; only then
    // does it stop and render. The refresh timer above renders on its first tick.
    if (::GetTickCount64() - m_nLastChange > QuietInterval()) {
      ::KillTimer(m_hWnd, kTimerQuiet);
      RefreshPreview();
    }
    return;
  }
  CPPImpExpImageExportBase::OnTimer(nIDEvent);
}

void CPPImpExpImageExportEffects::RefreshPreview() {
  if (m_hWnd) {
    ::KillTimer(m_hWnd, kTimerRefresh);
    ::KillTimer(m_hWnd, kTimerQuiet);
  }
  CWaitCursor wait;
  // The scaled source is loaded once and kept. If loading fails it stays without a picture, and
  // the next refresh tries again.
  if (!m_source.HasImage()) LoadSource();
  if (m_source.HasImage())
    m_processed.Copy(m_source);
  else
    m_processed.Unload();
  if (m_processed.HasImage() && !IsChecked(kIDOriginal)) {
    // The effects run on a reduced picture, so the queue is told the scale first. They always
    // start from a fresh copy of the source; otherwise each refresh would add to the result of the
    // one before.
    m_pQueue->SetScale(m_dScaleX, m_dScaleY);
    m_pQueue->Apply(&m_processed);
  }
  ++m_nRenders;
  // The old display picture must go before the repaint, or OnPaint would show it again.
  m_pPreviewWnd->DiscardDisplay();
  if (m_pPreviewWnd->GetSafeHwnd()) {
    m_pPreviewWnd->Invalidate(FALSE);
    m_pPreviewWnd->UpdateWindow();
  }
}

bool CPPImpExpImageExportEffects::ResolveFiles() {
  // A list once found is kept. An explicit file list of the sheet comes before resolving its
  // source, and an empty result is looked up again next time.
  if (!m_fileIds.empty()) return true;
  CPPImpExpImageExportPSheet* sheet = GetSheet();
  if (!sheet) return false;
  if (const std::vector<UINT>* files = sheet->GetSourceFiles(); files && !files->empty())
    m_fileIds = *files;
  else if (sheet->GetSource())
    CRKImportExport::ResolveFileIds(sheet->GetManager(), *sheet->GetSource(), m_fileIds, 0);
  return !m_fileIds.empty();
}

void CPPImpExpImageExportEffects::LoadSource() {
  if (!ResolveFiles()) return;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  CRKURI location;
  if (!engine || engine->GetFileURI(m_fileIds.front(), location) != rk::kEngineSuccess) return;

  // The unsaved settings of every page, stored nowhere.
  const SMyPreset* current = GetCurrentPreset();
  // Works on a clone, so applying the pages cannot alter the preset. Without a current preset a
  // new one with its initial options serves, and no page is applied.
  std::unique_ptr<SMyPreset> options(current ? static_cast<SMyPreset*>(current->Clone()) : new SMyPreset);
  if (current && GetSheet()) GetSheet()->ApplyPages(options.get(), false);
  CRKBatchProcessor processor(engine, false);
  const CString path(location.WindowsPath().c_str());
  // The catalogue's cached picture when the options ask for it; without
  // one (not made yet, no cache) the original, so the preview still shows
  // the picture.
  if (!processor.LoadFile(m_source, options->options, path, m_fileIds.front(), false) &&
      !processor.LoadFile(m_source, options->options, path, m_fileIds.front(), true))
    return;
  CRect client;
  if (m_pPreviewWnd->GetSafeHwnd()) m_pPreviewWnd->GetClientRect(&client);
  // The size has to be read before Resize, as the scale factors below relate the reduced picture
  // to the loaded one.
  const int oldWidth = m_source.Width(), oldHeight = m_source.Height();
  const CSize fit = EffectsPageFit(oldWidth, oldHeight, client);
  if (!client.IsRectEmpty()) m_source.Resize(fit.cx, fit.cy, VXPIP::eResampleSmooth, true);
  // Two factors, since whole pixels make them differ slightly: 1000 x 333 reduced to 400 x 133
  // gives 0.4 and about 0.3994. If the window has no area, the picture keeps its size and both are
  // 1.
  m_dScaleX = double(m_source.Width()) / (oldWidth > 0 ? oldWidth : 1);
  m_dScaleY = double(m_source.Height()) / (oldHeight > 0 ? oldHeight : 1);
}

void CPPImpExpImageExportEffects::OnPresets() {
  CDlgImpExpBatchEffectPresets dialog(m_pQueue, this);
  // The page's effects are replaced only after OK with a loaded result; otherwise the queue stays
  // as it is.
  if (dialog.DoModal() != IDOK || !dialog.IsLoaded() || !dialog.GetResultEffects()) return;
  m_pQueue = std::make_shared<VXPIPEffectQueue>();
  EffectsPageTakeStored(*m_pQueue, *dialog.GetResultEffects());
  m_pEffectWnd->SetEffectQueue(m_pQueue);
  ::SetTimer(m_hWnd, kTimerRefresh, kTimerPeriod, nullptr);
}

void CPPImpExpImageExportEffects::OnReset() {
  m_pQueue->ResetEffects(true);
  // The queue was reset in place, so it is handed over again for the window to take up the new
  // values.
  m_pEffectWnd->SetEffectQueue(m_pQueue);
  ::SetTimer(m_hWnd, kTimerQuiet, kTimerPeriod, nullptr);
}

void CPPImpExpImageExportEffects::OnOriginal() {
  m_pPreviewWnd->SetShowOriginal(IsChecked(kIDOriginal));
  // The display still holds the picture chosen before, so it is dropped and built again from the
  // other one. No effects are run for this.
  m_pPreviewWnd->DiscardDisplay();
  if (m_pPreviewWnd->GetSafeHwnd()) {
    m_pPreviewWnd->Invalidate(FALSE);
    m_pPreviewWnd->UpdateWindow();
  }
}

void CPPImpExpImageExportEffects::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerRefresh);
  ::KillTimer(m_hWnd, kTimerQuiet);
  // The timers are stopped first, while the window handle is still valid, so no tick can start a
  // refresh during the teardown.
  CPPImpExpImageExportBase::OnDestroy();
}
