// CRKViewerWnd: the grid of image windows (layouts, the grid shrunk to the
// number of files, the windows made, reused and destroyed with their
// control ids, which file each shows, each window's preload range), one
// window filling the viewer, and the zoom over all windows. The file list
// and the steps live in RKViewerWndFiles.cpp.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"
#include "ui/XTPStatusBar.h"
#include "win32/Memory.h"

namespace {

constexpr const char16_t* kGridSource = u"RKViewerWnd";
struct GridShape {
  int rows, cols;
};
// Rows and columns of the layouts 0 to 10.
constexpr GridShape kGridLayouts[CRKViewerWnd::kGridLayoutCount] = {{1, 1}, {1, 2}, {2, 1}, {1, 3}, {3, 1}, {2, 2},
                                                                    {2, 3}, {2, 4}, {3, 3}, {3, 4}, {4, 4}};
// The grid for n files (1 to 16) when the layout has more cells than files.
constexpr GridShape kGridShrink[17] = {{1, 1}, {1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {2, 3}, {2, 4}, {2, 4},
                                       {3, 3}, {3, 4}, {3, 4}, {3, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}};
constexpr float kGridZoomSteps[] = {0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 6.0f, 8.0f};
constexpr DWORD kGridHighMemoryLoad = 80;
constexpr UINT kGridLayoutMs = 200;

// The grid commands and the layout each selects (the two-way ones
// alternate with the layout after theirs).
constexpr struct {
  UINT command;
  int layout;
  bool alternates;
} kGridCommands[] = {{CRKViewerWnd::eCmdGridLayout1, 0, false}, {CRKViewerWnd::eCmdGridLayout2, 1, true},
                     {CRKViewerWnd::eCmdGridLayout3, 3, true},  {CRKViewerWnd::eCmdGridLayout4, 5, false},
                     {CRKViewerWnd::eCmdGridLayout6, 6, false}, {CRKViewerWnd::eCmdGridLayout8, 7, false}};

// The fixed zoom commands and their factors (0 fits the window).
constexpr struct {
  UINT command;
  float factor;
} kGridZoomCommands[] = {{CRKViewerWnd::eCmdZoomFit, 0.0f}, {CRKViewerWnd::eCmdZoom100, 1.0f},
                         {CRKViewerWnd::eCmdZoom200, 2.0f}, {CRKViewerWnd::eCmdZoom300, 3.0f},
                         {CRKViewerWnd::eCmdZoom400, 4.0f}, {CRKViewerWnd::eCmdZoom50, 0.5f},
                         {CRKViewerWnd::eCmdZoom25, 0.25f}, {CRKViewerWnd::eCmdZoom10, 0.1f}};

COrvidaApp* GridApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

__int64 GridPreloaderMax() {
  COrvidaApp* app = GridApp();
  const VXProperty* property =
      app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(CAppSettings::ePrefViewerPreloaderMax) : nullptr;
  return property && !property->IsNull() ? std::clamp<__int64>(property->GetInt(), 0, 25) : 0;
}

// The scale a window shows its image at (fit has its own).
float GridScaleOf(const CRKViewerImageWnd& image) {
  if (!image.GetFit()) return image.GetZoom();
  const D2D1_SIZE_F drawn = image.GetDrawSize(), size = image.GetImageSize();
  return size.width > 0 && drawn.width > 0 ? drawn.width / size.width : image.GetZoom();
}

void GridApplyZoom(CRKViewerImageWnd& image, double factor) {
  if (factor <= 0)
    image.SetFit(true);
  else
    image.SetZoom(float(factor), nullptr);
}

}  // namespace

// cx the columns, cy the rows.
CSize CRKViewerWnd::GridOfLayout(int nLayout) {
  if (nLayout < 0 || nLayout >= kGridLayoutCount) return CSize(1, 1);
  return CSize(kGridLayouts[nLayout].cols, kGridLayouts[nLayout].rows);
}

// cx is the minimum, cy the maximum.
CSize CRKViewerWnd::PreloadRange(int nWindows) {
  if (const __int64 setting = GridPreloaderMax(); setting != 0) return CSize(1, int(setting));
  CSize range = nWindows > 6 ? CSize(1, 1) : nWindows >= 4 ? CSize(1, 2) : nWindows >= 2 ? CSize(3, 10) : CSize(5, 25);
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof(memory);
  // Only a hint: a failed query changes nothing.
  if (::GlobalMemoryStatusEx(&memory) && memory.dwMemoryLoad >= kGridHighMemoryLoad) range = CSize(1, 1);
  return range;
}

// ---- layouts

void CRKViewerWnd::SetLayout(int nLayout, bool bKeepPosition) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKViewerWnd::SetLayout", __LINE__, kGridSource);
  m_properties.SetInt(CProperties::eGridLayout, nLayout);
  if (nLayout >= 0 && nLayout < kGridLayoutCount) {
    const CSize grid = GridOfLayout(nLayout);
    ArrangeGrid(grid.cy, grid.cx, int(m_files.size()), bKeepPosition);
  }
  if (const UINT current = GetCurrentFileId()) SetCurrentFile(current, false, false);
}

void CRKViewerWnd::LayOutImageWnds() {
  const CSize grid = GridOfLayout(int(m_properties.Int(CProperties::eGridLayout)));
  ArrangeGrid(grid.cy, grid.cx, int(m_files.size()), true);
}

void CRKViewerWnd::ArrangeGrid(int nRows, int nCols, int nCount, bool bKeepPosition) {
  if (nCount >= 1 && nCount <= 16 && nCount < nRows * nCols) {
    nRows = kGridShrink[nCount].rows;
    nCols = kGridShrink[nCount].cols;
  }
  m_nGridRows = std::max(1, nRows);
  m_nGridCols = std::max(1, nCols);
  const int cells = m_nGridRows * m_nGridCols;
  // One window stays while there are no files: the viewer's client shows
  // its message around it hidden, and it is there for the first set.
  SetImageWndCount(std::max(1, std::min(nCount, cells)));
  if (m_files.empty()) {
    for (CRKViewerImageWnd* image : m_imageWnds)
      if (image->GetSafeHwnd()) {
        image->MoveWindow(m_gridRect);
        image->ShowWindow(SW_HIDE);
      }
    return;
  }
  size_t start = std::min(m_nCurrent, m_files.size() - 1);
  if (const size_t shown = FindImageWnd(GetCurrentFileId()); bKeepPosition && shown < m_imageWnds.size())
    start = start > shown ? start - shown : 0;
  if (m_files.size() - start < size_t(cells)) start = m_files.size() > size_t(cells) ? m_files.size() - cells : 0;
  const size_t filled = std::min(m_imageWnds.size(), m_files.size() - start);
  // A window keeps its file where it can; the others take the windows that
  // show none of this page's files first, so fewer pictures load again.
  std::unordered_set<UINT> page;
  for (size_t k = 0; k < filled; ++k) page.insert(m_files[start + k].fileId);
  std::vector<CRKViewerImageWnd*> order, free = m_imageWnds;
  for (size_t k = 0; k < filled; ++k) {
    const SViewerFile& record = m_files[start + k];
    auto chosen = std::find_if(free.begin(), free.end(), [&](CRKViewerImageWnd* w) { return w->GetCurrentId() == record.fileId; });
    if (chosen == free.end())
      chosen = std::find_if(free.begin(), free.end(), [&](CRKViewerImageWnd* w) { return !page.count(w->GetCurrentId()); });
    if (chosen == free.end()) chosen = free.begin();
    CRKViewerImageWnd* image = *chosen;
    free.erase(chosen);
    order.push_back(image);
    if (!image->GetSafeHwnd()) continue;
    image->SetCellState((record.flags & SViewerFile::eCurrent)  ? 3
                        : (record.flags & SViewerFile::eInSet) ? 1
                                                                : 0);
    image->Invalidate(FALSE);
    PlaceInCell(*image, k);
    const bool marked = (record.flags & SViewerFile::eMarked) != 0;
    if (image->GetCurrentId() != record.fileId) {
      image->ShowFile(record.fileId, marked);
      AppendViewed(record.fileId);
    } else {
      image->SetMarked(marked);
    }
  }
  order.insert(order.end(), free.begin(), free.end());
  m_imageWnds = std::move(order);
}

// ---- the windows

CRKViewerImageWnd* CRKViewerWnd::NewImageWnd() {
  if (m_idPool.empty() || !m_hWnd) return nullptr;
  auto image = std::make_unique<CRKViewerImageWnd>(this, COrvidaApp::CurrentLog());
  const UINT id = m_idPool.back();
  image->SetOwner(this);
  if (!image->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id)) return nullptr;
  m_idPool.pop_back();
  GridApplyZoom(*image, m_properties.Real(CProperties::eZoom));
  image->SetFileList(GetFiles(), true);
  CRKViewerImageWnd* raw = image.get();
  plat::ui::SetWindowMapParts(raw->GetSafeHwnd(), [this, raw] {
    // One picture names the current file: the one that shows it.
    std::vector<plat::ui::WindowMapPart> parts;
    const size_t shown = FindImageWnd(GetCurrentFileId());
    if (shown < m_imageWnds.size() ? m_imageWnds[shown] != raw : (m_imageWnds.empty() || m_imageWnds.front() != raw))
      return parts;
    parts = MappedFile();
    CRect client;
    raw->GetClientRect(&client);
    for (plat::ui::WindowMapPart& part : parts) part.rect = client;
    const std::vector<plat::ui::WindowMapPart> annotations = raw->MappedAnnotations();
    parts.insert(parts.end(), annotations.begin(), annotations.end());
    const std::vector<plat::ui::WindowMapPart> gadgets = raw->MappedGadgets();
    parts.insert(parts.end(), gadgets.begin(), gadgets.end());
    return parts;
  });
  m_ownedImageWnds.push_back(std::move(image));
  return raw;
}

void CRKViewerWnd::DestroyImageWnd(CRKViewerImageWnd* pWnd) {
  const auto owned = std::find_if(m_ownedImageWnds.begin(), m_ownedImageWnds.end(),
                                  [&](const std::unique_ptr<CRKViewerImageWnd>& w) { return w.get() == pWnd; });
  if (owned == m_ownedImageWnds.end()) return;
  const UINT id = pWnd->GetSafeHwnd() ? UINT(pWnd->GetDlgCtrlID()) : 0;
  // The id goes back whatever the window's end does: the pool holds 16
  // less the windows.
  if (id >= kFirstImageWndId && id < kFirstImageWndId + kImageWndIds) m_idPool.push_back(id);
  try {
    if (pWnd->GetSafeHwnd()) pWnd->DestroyWindow();
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kGridSource);
  }
  m_ownedImageWnds.erase(owned);
}

void CRKViewerWnd::SetImageWndCount(int nCount) {
  const size_t wanted = size_t(std::clamp(nCount, 0, int(kImageWndIds)));
  if (wanted == m_imageWnds.size()) return;
  const CSize range = PreloadRange(int(wanted));
  while (m_imageWnds.size() < wanted) {
    CRKViewerImageWnd* image = nullptr;
    try {
      image = NewImageWnd();
    } catch (...) {
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kGridSource);
    }
    if (!image) break;
    m_imageWnds.push_back(image);
  }
  if (m_imageWnds.size() > wanted) {
    // The windows that show the files about the current one stay.
    std::unordered_set<UINT> keep;
    size_t at = m_nCurrent;
    for (; at < m_files.size() && keep.size() < wanted; ++at) keep.insert(m_files[at].fileId);
    for (size_t back = m_nCurrent; back > 0 && keep.size() < wanted; --back) keep.insert(m_files[back - 1].fileId);
    std::vector<CRKViewerImageWnd*> kept, gone;
    size_t toGo = m_imageWnds.size() - wanted;
    for (CRKViewerImageWnd* image : m_imageWnds) {
      if (toGo > 0 && !keep.count(image->GetCurrentId())) {
        gone.push_back(image);
        --toGo;
      } else {
        kept.push_back(image);
      }
    }
    while (kept.size() > wanted) {
      gone.push_back(kept.back());
      kept.pop_back();
    }
    m_imageWnds = std::move(kept);
    for (CRKViewerImageWnd* image : gone) DestroyImageWnd(image);
  }
  const bool gadgets = !m_properties.Bool(CProperties::eGridOnly);
  for (CRKViewerImageWnd* image : m_imageWnds) {
    image->SetPreloadRange(UINT(range.cx), UINT(range.cy));
    std::vector<CRKViewerImageWnd*> peers;
    std::copy_if(m_imageWnds.begin(), m_imageWnds.end(), std::back_inserter(peers),
                 [&](CRKViewerImageWnd* other) { return other != image; });
    image->SetLinkedWindows(peers);
    image->SetGadgetsShown(gadgets);
    if (image->GetSafeHwnd()) image->Invalidate(FALSE);
  }
}

void CRKViewerWnd::ShowFilesFrom(size_t nPosition) {
  if (m_imageWnds.empty() || m_files.empty()) return;
  if (m_hWnd) ::KillTimer(m_hWnd, eTimerPendingFile);
  const size_t count = m_imageWnds.size();
  // The last page ends with the last file.
  if (nPosition + count > m_files.size()) {
    if (m_files.size() < count) return;
    nPosition = m_files.size() - count;
  }
  // Cell k shows the file at nPosition + k. A window that shows one of
  // these files already moves to its cell with its cache (where its
  // picture is decoded); only the others load a file.
  std::vector<CRKViewerImageWnd*> cells(count, nullptr), free;
  std::unordered_map<UINT, size_t> cellOf;
  for (size_t k = 0; k < count; ++k) cellOf.emplace(m_files[nPosition + k].fileId, k);
  for (CRKViewerImageWnd* image : m_imageWnds) {
    const auto cell = cellOf.find(image->GetCurrentId());
    if (cell != cellOf.end() && !cells[cell->second])
      cells[cell->second] = image;
    else
      free.push_back(image);
  }
  for (size_t k = 0; k < count; ++k) {
    if (!cells[k]) {
      cells[k] = free.front();
      free.erase(free.begin());
    }
    CRKViewerImageWnd* image = cells[k];
    const SViewerFile& record = m_files[nPosition + k];
    if (!image->GetSafeHwnd()) continue;
    PlaceInCell(*image, k);
    const bool marked = (record.flags & SViewerFile::eMarked) != 0;
    // A window that shows the file already is not loaded again, nor is
    // the file counted as viewed once more.
    if (image->GetCurrentId() == record.fileId) {
      image->SetMarked(marked);
      continue;
    }
    image->ShowFile(record.fileId, marked);
    AppendViewed(record.fileId);
  }
  m_imageWnds = std::move(cells);
}

CRKViewerWnd::SAroundGrid CRKViewerWnd::AroundGrid() const {
  SAroundGrid around;
  GetClientRect(&around.client);
  around.grid = m_gridRect;
  around.windows = m_imageWnds.size();
  around.rows = m_nGridRows;
  around.cols = m_nGridCols;
  around.background = BackgroundColour();
  return around;
}

void CRKViewerWnd::InvalidateAroundGrid() {
  CRect client;
  GetClientRect(&client);
  // The pictures cover their cells: the viewer draws only the strips the
  // cells leave (the toolkit would draw every picture again under it).
  if (m_files.empty() || m_imageWnds.empty() || m_bPaneMaximized) return Invalidate(FALSE);
  if (m_aroundGridPainted && *m_aroundGridPainted == AroundGrid()) return;
  const int cellWidth = int((m_gridRect.Width() + 0.5) / m_nGridCols);
  const int cellHeight = int((m_gridRect.Height() + 0.5) / m_nGridRows);
  const int right = m_gridRect.left + cellWidth * m_nGridCols, bottom = m_gridRect.top + cellHeight * m_nGridRows;
  const int filledRows = int((m_imageWnds.size() + size_t(m_nGridCols) - 1) / size_t(m_nGridCols));
  const int filledBottom = m_gridRect.top + cellHeight * filledRows;
  const int lastRowRight = m_gridRect.left + cellWidth * int(m_imageWnds.size() - size_t(filledRows - 1) * m_nGridCols);
  const CRect strips[] = {CRect(right, client.top, client.right, client.bottom),
                          CRect(client.left, std::max(bottom, filledBottom), client.right, client.bottom),
                          CRect(lastRowRight, filledBottom - cellHeight, right, filledBottom),
                          CRect(client.left, client.top, client.right, m_gridRect.top),
                          CRect(client.left, client.top, m_gridRect.left, client.bottom)};
  for (const CRect& strip : strips)
    if (!strip.IsRectEmpty()) InvalidateRect(&strip, FALSE);
}

void CRKViewerWnd::PlaceInCell(CRKViewerImageWnd& image, size_t nCell) {
  const int cellWidth = int((m_gridRect.Width() + 0.5) / m_nGridCols);
  const int cellHeight = int((m_gridRect.Height() + 0.5) / m_nGridRows);
  const int column = int(nCell) % m_nGridCols, row = int(nCell) / m_nGridCols;
  const int x = m_gridRect.left + column * cellWidth, y = m_gridRect.top + row * cellHeight;
  const CRect cell(x, y, x + cellWidth, y + cellHeight);
  CRect now;
  image.GetWindowRect(&now);
  ScreenToClient(&now);
  // A window moved at its own size keeps its picture and is not drawn
  // again. Nor are its pixels carried on the screen: the windows of a step
  // move through each other's cells, each of which the toolkit shows again
  // anyway, so a carried copy would only be shown over.
  if (now != cell && now.Size() == cell.Size())
    ::SetWindowPos(image.GetSafeHwnd(), nullptr, cell.left, cell.top, cell.Width(), cell.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  else if (now != cell)
    image.MoveWindow(cell);
  if (!m_bPaneMaximized && !(image.GetStyle() & WS_VISIBLE)) image.ShowWindow(SW_SHOW);
}

void CRKViewerWnd::AppendViewed(UINT nFileId) {
  COrvidaApp* app = GridApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  CRKFileHistory* history = engine ? engine->FileHistory() : nullptr;
  if (!history || nFileId == 0) return;
  const CRKFileHistoryEvent event(nFileId, CRKFileHistoryEvent::eViewed);
  history->AppendHistory(&event, false);
}

// ---- one window over the whole viewer

void CRKViewerWnd::MaximizeImageWnd(CRKViewerImageWnd* pWnd, bool bOn) {
  if (!m_hWnd || !pWnd || !pWnd->GetSafeHwnd()) return;
  const bool several = m_imageWnds.size() > 1;
  if (bOn) {
    if (!several) return;
    m_bPaneMaximized = true;
    pWnd->GetWindowRect(&m_savedPaneRect);
    CRect client;
    GetClientRect(&client);
    pWnd->MoveWindow(client);
    for (CRKViewerImageWnd* image : m_imageWnds)
      if (image != pWnd && image->GetSafeHwnd()) {
        image->ShowWindow(SW_HIDE);
        image->EnableWindow(FALSE);
      }
    ShowSidePanes(false);
    if (m_pStatusBar && m_pStatusBar->GetSafeHwnd()) m_pStatusBar->ShowWindow(SW_HIDE);
  } else {
    m_bPaneMaximized = false;
    if (several) {
      CRect rect = m_savedPaneRect;
      ScreenToClient(&rect);
      pWnd->MoveWindow(rect);
      for (CRKViewerImageWnd* image : m_imageWnds)
        if (image != pWnd && image->GetSafeHwnd()) {
          image->ShowWindow(SW_SHOW);
          image->EnableWindow(TRUE);
        }
    }
    ShowSidePanes(true);
    if (m_pStatusBar && m_pStatusBar->GetSafeHwnd() && !m_properties.Bool(CProperties::eGridOnly) &&
        m_properties.Bool(CProperties::eStatusBar))
      m_pStatusBar->ShowWindow(SW_SHOW);
  }
  ::SetTimer(m_hWnd, eTimerBackground, kGridLayoutMs, nullptr);
}

// The side panes (strip, categories, favourites, annotations) are not
// made yet: there is nothing to show or hide.
void CRKViewerWnd::ShowSidePanes(bool bOn) { (void)bOn; }

// ---- zoom

void CRKViewerWnd::SetZoom(float factor) {
  if (factor == float(m_properties.Real(CProperties::eZoom))) return;
  if (VXProperty* zoom = m_properties.VXPGetProperty(CProperties::eZoom)) zoom->SetReal(double(factor));
  // ApplyProperties gives every window the zoom (fit for 0).
  ApplyProperties(m_properties, false, false);
}

void CRKViewerWnd::ZoomIn() {
  if (m_imageWnds.empty()) return;
  const float scale = GridScaleOf(*m_imageWnds.front());
  if (scale >= CRKDXWnd::kMaxZoom) return;
  const float* next = std::upper_bound(std::begin(kGridZoomSteps), std::end(kGridZoomSteps), scale + 1e-4f);
  if (next != std::end(kGridZoomSteps)) SetZoom(*next);
}

void CRKViewerWnd::ZoomOut() {
  if (m_imageWnds.empty()) return;
  const float scale = GridScaleOf(*m_imageWnds.front());
  if (scale < CRKDXWnd::kMinZoom) return;
  const float* below = std::lower_bound(std::begin(kGridZoomSteps), std::end(kGridZoomSteps), scale - 1e-4f);
  SetZoom(below == std::begin(kGridZoomSteps) ? scale : *(below - 1));
}

// ---- the commands

bool CRKViewerWnd::OnGridCommand(UINT nID, int nCode, void* pExtra) {
  const auto layout = std::find_if(std::begin(kGridCommands), std::end(kGridCommands),
                                   [&](const auto& entry) { return entry.command == nID; });
  const auto zoom = std::find_if(std::begin(kGridZoomCommands), std::end(kGridZoomCommands),
                                 [&](const auto& entry) { return entry.command == nID; });
  const bool stepping = nID == eCmdZoomIn || nID == eCmdZoomOut || nID == eCmdZoomToggle;
  if (layout == std::end(kGridCommands) && zoom == std::end(kGridZoomCommands) && !stepping) return false;
  const int current = int(m_properties.Int(CProperties::eGridLayout));
  const double factor = m_properties.Real(CProperties::eZoom);
  if (nCode == CN_UPDATE_COMMAND_UI_CODE) {
    auto* cmdUI = static_cast<CCmdUI*>(pExtra);
    if (!cmdUI) return true;
    cmdUI->Enable(nID == eCmdZoomIn || nID == eCmdZoomOut ? !m_imageWnds.empty() : TRUE);
    if (layout != std::end(kGridCommands))
      cmdUI->SetCheck(current == layout->layout || (layout->alternates && current == layout->layout + 1));
    if (zoom != std::end(kGridZoomCommands)) cmdUI->SetCheck(float(factor) == zoom->factor);
    return true;
  }
  if (nCode != CN_COMMAND) return false;
  if (layout != std::end(kGridCommands)) {
    CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKViewerWnd::SetLayout", __LINE__, kGridSource);
    const int chosen = layout->alternates && current == layout->layout ? layout->layout + 1 : layout->layout;
    m_properties.SetInt(CProperties::eGridLayout, chosen);
    const CSize grid = GridOfLayout(chosen);
    ArrangeGrid(grid.cy, grid.cx, int(m_files.size()), false);
    if (const UINT file = GetCurrentFileId()) SetCurrentFile(file, false, false);
  } else if (zoom != std::end(kGridZoomCommands)) {
    SetZoom(zoom->factor);
  } else if (nID == eCmdZoomIn) {
    ZoomIn();
  } else if (nID == eCmdZoomOut) {
    ZoomOut();
  } else {
    SetZoom(factor != 1.0 ? 1.0f : 0.0f);
  }
  return true;
}
