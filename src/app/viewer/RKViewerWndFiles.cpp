// CRKViewerWnd: the file list's core: the set received, the received-order
// list, the current file kept in step with the image windows and the
// owner, a file removed from the catalogue, and the step to the next or
// previous file that the picture's keys and wheel ask for.
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksCollection.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerThumbWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"

namespace {

constexpr const char16_t* kFilesSource = u"RKViewerWnd";
constexpr const char16_t* kFilesSkipHint = u"VXR_INFOPOPUP_VIEWER_SKIPDEL";
// The engine's result for success; other values are treated as failure by the calls compared with
// it.
constexpr DWORD kFilesSuccess = 10001;
// The flag state "rejected".
constexpr int kFilesFlagRejected = 12;

bool ViewerWndFilesSetting(int id, bool fallback) {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const VXProperty* property = app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? property->GetBool() : fallback;
}

// May be null. ProcessMarkedFiles then still runs its task but has nowhere to hand it, and the
// task object is freed there.
CRKTaskManager* ViewerWndFilesTasks() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetTaskManager() : nullptr;
}

// The custom orders' stores (folders, categories, the caller's, collections, timeline nodes).
bool FilesIsSortStore(int kind) {
  // StoreCustomOrder uses this as the guard before it casts the caller's plain number to the
  // engine's store type, so a kind outside these five is never read or written.
  return kind == CRKEngine5::eBlobSortArray1 || kind == CRKEngine5::eBlobSortArray2 ||
         kind == CRKEngine5::eBlobSortArray3 || kind == CRKEngine5::eBlobSortArray4 ||
         kind == CRKEngine5::eBlobSortArray5;
}

bool FilesHasId(const std::vector<CRKViewerWnd::SViewerFile>& list, UINT id) {
  return std::any_of(list.begin(), list.end(), [&](const CRKViewerWnd::SViewerFile& f) { return f.fileId == id; });
}

}  // namespace

// Duplicate ids keep their first place: 7, 9, 7 with focus 9 gives 7 flagged eInSet and 9 flagged
// eCurrent. The focus record gains eInSet as well once SetCurrentFile runs. If the focus id is not
// among the ids, LoadFiles starts at the first file.
void CRKViewerWnd::SetFiles(const std::vector<UINT>& ids, UINT nFocusFileId, const int* pOrderKey) {
  std::vector<SViewerFile> records;
  std::unordered_set<UINT> taken;
  records.reserve(ids.size());
  for (UINT id : ids)
    if (taken.insert(id).second)
      records.push_back({id, id == nFocusFileId ? DWORD(SViewerFile::eCurrent) : DWORD(SViewerFile::eInSet)});
  // The previous set's marks and order are settled before it goes.
  SettleFiles();
  LoadFiles(records, pOrderKey);
}

// Replaces the whole list and brings the windows into step with it. The order matters: list and
// index first, then the image windows' own lists, the grid, and last the current file, which needs
// all of these. It does not settle the old set; SetFiles does that beforehand. The records must
// not be m_files itself, which is cleared before they are read.
void CRKViewerWnd::LoadFiles(const std::vector<SViewerFile>& records, const int* pOrderKey) {
  CWaitCursor wait;
  if (m_hWnd) ::KillTimer(m_hWnd, eTimerPendingFile);
  m_bReorderWarned = false;
  // While this is false, SetMarked and MoveCurrentFile leave the strip's items alone.
  m_bStripFilled = false;
  // Without a key both numbers are 0, and an owner of 0 makes StoreCustomOrder return at once.
  m_orderKey[0] = pOrderKey ? pOrderKey[0] : 0;
  m_orderKey[1] = pOrderKey ? pOrderKey[1] : 0;
  m_files.clear();
  m_files.reserve(records.size());
  std::unordered_set<UINT> taken;
  for (const SViewerFile& record : records)
    if (taken.insert(record.fileId).second) m_files.push_back(record);
  FilesChanged();
  // StoreCustomOrder compares positions in this copy with those in m_files, so it has to be taken
  // before any move by hand.
  m_receivedOrder = m_files;
  // Records can arrive already marked, as they do when OnEngineFileEvent reloads the remaining
  // files, so the marks are counted rather than reset to 0.
  m_nMarked = int(std::count_if(m_files.begin(), m_files.end(),
                                [](const SViewerFile& f) { return (f.flags & SViewerFile::eMarked) != 0; }));
  const std::vector<UINT> ids = GetFiles();
  for (CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd()) image->SetFileList(ids, true);
  if (m_files.empty()) {
    m_nCurrent = 0;
    // Posted, so that this method and its callers finish before the window handles the close.
    if (m_hWnd) PostMessage(WM_CLOSE);
    return;
  }
  const auto focus = std::find_if(m_files.begin(), m_files.end(),
                                  [](const SViewerFile& f) { return (f.flags & SViewerFile::eCurrent) != 0; });
  m_nCurrent = focus != m_files.end() ? size_t(focus - m_files.begin()) : 0;
  if (m_hWnd) {
    RecalcLayout();
    SetLayout(int(m_properties.Int(CProperties::eGridLayout)), true);
    // The current file near the middle of the grid.
    const size_t half = m_imageWnds.size() / 2;
    // With nine windows half is 4: current index 10 fills the grid from 6, and index 3 fills it
    // from 0.
    if (m_imageWnds.size() >= 2) ShowFilesFrom(m_nCurrent > half ? m_nCurrent - half : 0);
  }
  SetCurrentFile(m_files[m_nCurrent].fileId, true, true);
}

std::vector<UINT> CRKViewerWnd::GetFiles() const {
  std::vector<UINT> ids;
  ids.reserve(m_files.size());
  for (const SViewerFile& file : m_files) ids.push_back(file.fileId);
  return ids;
}

// 0 stands for no current file, and callers test for it before they use the id.
UINT CRKViewerWnd::GetCurrentFileId() const { return m_nCurrent < m_files.size() ? m_files[m_nCurrent].fileId : 0; }

// Gives 0 for an empty list as well as for the first file; GetCurrentFileId tells the two apart.
int CRKViewerWnd::GetCurrentIndex() const { return m_nCurrent < m_files.size() ? int(m_nCurrent) : 0; }

// No match is reported as the number of windows, which callers compare with m_imageWnds.size(). Id
// 0 matches nothing, so a window that shows no file is not taken for the current one.
size_t CRKViewerWnd::FindImageWnd(UINT nFileId) const {
  for (size_t i = 0; i < m_imageWnds.size(); ++i)
    if (nFileId != 0 && m_imageWnds[i]->GetCurrentId() == nFileId) return i;
  return m_imageWnds.size();
}

void CRKViewerWnd::ShowCurrentFile(bool bReload) {
  // Each window shows its file again (the cache was emptied), then the
  // grid is refilled should it no longer hold the current file.
  for (CRKViewerImageWnd* image : m_imageWnds) {
    if (!image->GetSafeHwnd()) continue;
    if (image->GetFileList().size() != m_files.size()) image->SetFileList(GetFiles(), false);
    const size_t at = IndexOfFile(image->GetCurrentId());
    if (bReload && at < m_files.size()) image->ShowFile(m_files[at].fileId, (m_files[at].flags & SViewerFile::eMarked) != 0);
  }
  // The grid is refilled only when the current file is in none of the windows; otherwise the
  // pictures stay where they are.
  if (GetCurrentFileId() != 0 && FindImageWnd(GetCurrentFileId()) == m_imageWnds.size()) ShowCurrentInGrid();
}

// All ways of choosing a file end here, and the list, grid, focus, strip, panels and status bar
// follow from it. An id that is not in the list leaves m_nCurrent as it is, but the update still
// runs for the file found there. The owner is told last, when everything in the viewer agrees.
void CRKViewerWnd::SetCurrentFile(UINT nFileId, bool bRepaint, bool bSelectInStrip) {
  // A pick still waiting would undo this choice (a step made meanwhile).
  if (m_nPendingFile && m_hWnd) ::KillTimer(m_hWnd, eTimerPendingFile);
  m_nPendingFile = 0;
  // One record carries eCurrent: the one flagged last loses it (every
  // record once after the list changed), the chosen file takes it.
  if (m_nFlaggedCurrent == 0) {
    // After FilesChanged it is not known which record carries the flag, so all are cleared. At
    // later steps only the one remembered record is touched, which keeps a step cheap in a long
    // list.
    for (SViewerFile& file : m_files) file.flags &= ~DWORD(SViewerFile::eCurrent);
  } else if (const size_t flagged = IndexOfFile(m_nFlaggedCurrent); flagged < m_files.size()) {
    m_files[flagged].flags &= ~DWORD(SViewerFile::eCurrent);
  }
  m_nFlaggedCurrent = 0;
  if (const size_t found = IndexOfFile(nFileId); found < m_files.size()) {
    m_files[found].flags |= SViewerFile::eInSet | SViewerFile::eCurrent;
    m_nCurrent = found;
    m_nFlaggedCurrent = nFileId;
  } else if (m_nCurrent < m_files.size()) {
    m_files[m_nCurrent].flags |= SViewerFile::eCurrent;
    m_nFlaggedCurrent = m_files[m_nCurrent].fileId;
  }
  // Has to come before the loop over the windows, because refilling the grid can change which
  // window shows the current file.
  ShowCurrentFile(false);
  const UINT current = GetCurrentFileId();
  const HWND focus = ::GetFocus();
  // The viewer's own window takes the focus only while the viewer has it.
  const bool viewerActive = focus && m_hWnd && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
  for (CRKViewerImageWnd* image : m_imageWnds) {
    if (!image->GetSafeHwnd()) continue;
    const bool shows = current != 0 && image->GetCurrentId() == current;
    const int state = image->GetCellState();
    // Only the eCellCurrent bit is changed; the other state bits of the cell are kept.
    const int now = shows ? state | CRKViewerImageWnd::eCellCurrent : state & ~CRKViewerImageWnd::eCellCurrent;
    image->SetCellState(now);
    // Only a window whose cell changed draws anew: sixteen pictures drawn
    // again at every step cost more than a frame.
    if (now != state) image->Invalidate(FALSE);
    // A focus already in the window, or in a child of it, is left where it is.
    const bool inside = focus && (focus == image->GetSafeHwnd() || ::IsChild(image->GetSafeHwnd(), focus));
    if (shows && !inside && viewerActive) image->SetFocus();
  }
  if (bRepaint && m_hWnd) InvalidateAroundGrid();
  if (m_bStripVisible && bSelectInStrip && current && m_pStrip && m_pStrip->GetSafeHwnd())
    m_pStrip->SelectKey(current, true, false);
  // The category panel shows the one current file.
  if (current && m_pGroupWnd && m_pGroupWnd->GetSafeHwnd()) m_pGroupWnd->SetFiles({current}, current);
  for (CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd()) plat::ui::WindowMapPartsChanged(image->GetSafeHwnd());
  UpdateStatusBar();
  BindAnnoPanel();
  TellOwner(eMsgCurrentFile);
}

// The map from id to position is built at the first lookup after a change and reused until
// FilesChanged drops it. An id of 0 or one not in the list gives m_files.size(), so callers test
// the result against the size before they index.
size_t CRKViewerWnd::IndexOfFile(UINT nFileId) const {
  if (nFileId == 0) return m_files.size();
  if (!m_bFileIndexValid) {
    m_fileIndex.clear();
    m_fileIndex.reserve(m_files.size());
    for (size_t i = 0; i < m_files.size(); ++i) m_fileIndex.emplace(m_files[i].fileId, i);
    m_bFileIndexValid = true;
  }
  const auto found = m_fileIndex.find(nFileId);
  return found != m_fileIndex.end() ? found->second : m_files.size();
}

// Must follow whenever records are added to or taken from m_files; a stale map would return wrong
// positions. MoveCurrentFile swaps two records and corrects the map itself instead.
void CRKViewerWnd::FilesChanged() {
  m_bFileIndexValid = false;
  m_nFlaggedCurrent = 0;
}

size_t CRKViewerWnd::IndexShownBy(size_t nWindow) const {
  return nWindow < m_imageWnds.size() ? IndexOfFile(m_imageWnds[nWindow]->GetCurrentId()) : m_files.size();
}

// ---- navigation

void CRKViewerWnd::ShowCurrentInGrid() {
  if (m_imageWnds.empty() || m_nCurrent >= m_files.size()) return;
  const size_t count = m_imageWnds.size(), last = m_files.size() - 1, at = m_nCurrent;
  // Scrolls no further than needed. Take 100 files and nine windows: the last file fills the grid
  // from 91. When the grid starts at 60, file 50 lies before it and becomes the first cell, while
  // file 70 lies after it and becomes the last cell, filling from 62.
  const size_t first = IndexShownBy(0);
  if (at == 0)
    ShowFilesFrom(0);
  else if (at == last)
    ShowFilesFrom(m_files.size() > count ? m_files.size() - count : 0);
  else if (first >= m_files.size() || at < first)
    ShowFilesFrom(at);
  else
    ShowFilesFrom(at + 1 >= count ? at + 1 - count : 0);
}

namespace {

// The high bit of GetKeyState means that the key is down; the low bit is only the toggle state.
bool FilesKeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// The first usable index from `from` (inclusive) towards the start, or npos.
size_t FilesSearchBack(size_t from, const std::function<bool(size_t)>& usable) {
  // The counter runs one above the index, because an unsigned index could not step below 0 to end
  // the loop. From 2 it tests 2, 1 and 0.
  for (size_t i = from + 1; i > 0; --i)
    if (usable(i - 1)) return i - 1;
  return size_t(-1);
}

// The end is exclusive, and a start at or past it gives npos. Navigate relies on this when it
// searches from start + 1 on the last file.
size_t FilesSearchForward(size_t from, size_t end, const std::function<bool(size_t)>& usable) {
  for (size_t i = from; i < end; ++i)
    if (usable(i)) return i;
  return size_t(-1);
}

}  // namespace

// Works out the target index for the kind of step, refills the grid if that file is not in it, and
// leaves the rest to SetCurrentFile. Row steps do all of this in RowStep. nFileId matters for
// eNavGoTo alone; an unknown id there, or an unknown kind, moves nothing.
void CRKViewerWnd::Navigate(int nType, UINT nFileId, bool bSelectInStrip) {
  if (m_files.empty()) return;
  if (m_hWnd) ::KillTimer(m_hWnd, eTimerPendingFile);
  for (CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd() && !image->GetMessage().IsEmpty()) image->ClearMessage();
  const bool alt = FilesKeyDown(VK_MENU);
  const bool wrap = ViewerWndFilesSetting(CAppSettings::ePrefViewerWrap, true);
  const bool skipSetting = ViewerWndFilesSetting(CAppSettings::ePrefViewerSkipDeleted, false);
  // Holding Alt makes marked files reachable for this one step although the setting skips them.
  const bool skip = skipSetting && !alt;
  const size_t size = m_files.size(), count = m_imageWnds.size(), npos = size_t(-1);
  const size_t start = m_nCurrent < size ? m_nCurrent : 0;
  size_t at = start;
  bool moved = false, wrapped = false, beep = false;
  int pageMode = 0;
  const auto usable = [&](size_t i) { return !skip || !(m_files[i].flags & SViewerFile::eMarked); };
  switch (nType) {
    case eNavPrevious:
    case eNavNext: {
      const bool back = nType == eNavPrevious;
      // On the first file start - 1 would wrap round to a huge value, so going back from there
      // counts as not found without a search.
      size_t found = back ? (start > 0 ? FilesSearchBack(start - 1, usable) : npos) : FilesSearchForward(start + 1, size, usable);
      if (found == npos && wrap) {
        wrapped = true;
        // Wrapping searches from the other end. With five files and index 4 current, next tries 0
        // to 3 and previous from index 0 starts at 4. Finding nothing there either leaves the file
        // unchanged and beeps.
        found = back ? FilesSearchBack(size - 1, usable) : FilesSearchForward(0, size - 1, usable);
      }
      if (found == npos)
        beep = true;
      else
        at = found, moved = true;
      break;
    }
    case eNavFirst: at = 0, moved = true; break;
    case eNavLast: at = size - 1, moved = true; break;
    case eNavPageUp:
    case eNavPageDown: {
      const bool up = nType == eNavPageUp;
      // A page is counted from the edge of the grid, not from the current file. With nine windows
      // showing 0 to 8 of 20 files, page down starts at 8 and goes nine files on to 17; near an
      // end the loop stops at the first or last file.
      const size_t from = count ? IndexShownBy(up ? 0 : count - 1) : size;
      if (from >= size) return;
      at = from;
      for (size_t k = 0; k < count; ++k)
        if (up ? at > 0 : at + 1 < size) at += up ? size_t(-1) : 1, moved = true;
      pageMode = up ? 1 : 2;
      break;
    }
    case eNavGridFirst:
    case eNavGridLast: {
      const size_t from = count ? IndexShownBy(nType == eNavGridFirst ? 0 : count - 1) : size;
      if (from >= size) return;
      // Going to the corner file that is already current changes nothing and makes no sound.
      at = from, moved = at != start;
      break;
    }
    case eNavRowUp:
    case eNavRowDown: RowStep(nType == eNavRowDown, bSelectInStrip); return;
    case eNavGoTo:
      at = IndexOfFile(nFileId);
      if (at >= size) return;
      moved = true;
      break;
    default: return;
  }
  if (nType == eNavPrevious || nType == eNavNext) {
    m_nCurrent = at;
    // Moving onto a marked file while marked files are not skipped: a
    // hint that they can be (shown also when the step went nowhere).
    if ((m_files[at].flags & SViewerFile::eMarked) && !skipSetting && !alt) ShowSkipHint();
  }
  if (moved) {
    m_nCurrent = at;
    if (FindImageWnd(m_files[at].fileId) == count) ShowCurrentInGrid();
    // After the refill the current file is the one next to the page just left: page down from 0 to
    // 8 shows 9 to 17 and makes 9 current, and page up from there shows 0 to 8 and makes 8
    // current. A window without a file would give the list's size, hence the limit to the last
    // index.
    if (pageMode == 1 && count) at = std::min(IndexShownBy(count - 1), size - 1);
    if (pageMode == 2 && count) at = std::min(IndexShownBy(0), size - 1);
    SetCurrentFile(m_files[at].fileId, true, bSelectInStrip);
  }
  // The same sound marks a step that wrapped round and one that found no file.
  if (beep || wrapped) ::MessageBeep(0);
}

// Inside the grid only the current file moves by one row. At the top or bottom row the whole grid
// scrolls by a row and the file moves with it. A grid of one row, or a current file that no window
// shows, does nothing.
void CRKViewerWnd::RowStep(bool bDown, bool bSelectInStrip) {
  const size_t size = m_files.size(), count = m_imageWnds.size();
  const size_t cols = size_t(std::max(1, m_nGridCols));
  const size_t window = FindImageWnd(GetCurrentFileId());
  if (m_nGridRows <= 1 || window >= count || m_nCurrent >= size) return;
  // With nine windows in three columns, window 4 is in row 1 and the last row is 2, so a step down
  // stays inside the grid.
  const size_t row = window / cols, lastRow = (count - 1) / cols;
  size_t at = m_nCurrent;
  const auto step = [&](size_t& index) {
    // Moves file by file so that it stops at the ends of the list: with nine files, a step of
    // three from 7 ends at 8.
    for (size_t k = 0; k < cols; ++k)
      if (bDown ? index + 1 < size : index > 0) index += bDown ? 1 : size_t(-1);
  };
  if (bDown ? row < lastRow : row > 0) {
    step(at);
    SetCurrentFile(m_files[at].fileId, true, bSelectInStrip);
    return;
  }
  size_t first = IndexShownBy(0);
  if (first >= size) first = at;
  step(first);
  step(at);
  // The grid is scrolled before the file is chosen. Otherwise SetCurrentFile could find the file
  // in no window and refill the grid by its own rule, losing the column.
  ShowFilesFrom(first);
  SetCurrentFile(m_files[at].fileId, true, bSelectInStrip);
}

void CRKViewerWnd::ShowSkipHint() {
  // Counted even when no popup can be shown.
  ++m_nSkipHints;
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CRKInfoPopupManager* popups = frame ? frame->GetInfoPopupManager() : nullptr;
  if (!popups || !m_hWnd) return;
  CRect window;
  GetWindowRect(&window);
  popups->ShowPopupId(window.CenterPoint(), kFilesSkipHint, CString(kFilesSkipHint), false, true, 0);
}

BOOL CRKViewerWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  CWnd::OnMouseWheel(nFlags, zDelta, pt);
  if (!m_imageWnds.empty()) {
    const bool ctrl = (nFlags & MK_CONTROL) || FilesKeyDown(VK_CONTROL);
    const bool shift = (nFlags & MK_SHIFT) || FilesKeyDown(VK_SHIFT);
    const bool alt = FilesKeyDown(VK_MENU);
    const bool towardsUser = zDelta / 120 <= 0;
    // Ctrl with Shift turns pages and the bare wheel steps by one file; Ctrl, Shift or Alt alone
    // does not navigate.
    if (ctrl && shift)
      Navigate(towardsUser ? eNavPageDown : eNavPageUp, 0, true);
    else if (!ctrl && !shift && !alt)
      Navigate(towardsUser ? eNavNext : eNavPrevious, 0, true);
  }
  if (m_hWnd) Invalidate(FALSE);
  return TRUE;
}

// ---- marking

void CRKViewerWnd::SetMarked(UINT nFileId, bool bOn) {
  // The mark is kept in three places that must agree: the record in m_files, the image window
  // showing the file, and the strip's item. The count is taken afresh from the list, so marking a
  // file twice does not count it twice.
  for (SViewerFile& file : m_files)
    if (file.fileId == nFileId) file.flags = bOn ? file.flags | SViewerFile::eMarked : file.flags & ~DWORD(SViewerFile::eMarked);
  m_nMarked = int(std::count_if(m_files.begin(), m_files.end(),
                                [](const SViewerFile& f) { return (f.flags & SViewerFile::eMarked) != 0; }));
  for (CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd() && image->GetCurrentId() == nFileId) image->SetMarked(bOn);
  const DWORD mark = CRKViewerThumbWnd::eItemMarked;
  if (m_bStripFilled && m_pStrip && m_pStrip->SetItemFlags(nFileId, bOn ? mark : 0, bOn ? 0 : mark))
    m_pStrip->Invalidate(FALSE);
  if (m_hWnd) Invalidate(FALSE);
  UpdateStatusBar();
}

void CRKViewerWnd::OnDeleteCommand() {
  const bool ctrl = FilesKeyDown(VK_CONTROL), shift = FilesKeyDown(VK_SHIFT);
  // Each combination of Ctrl and Shift has its own property, with Ctrl and Shift together tested
  // first because either key alone would match as well. Nothing happens here unless the property
  // holds kDeleteActionMark.
  const int option = ctrl && shift ? CProperties::eDeleteActionCtrlShift
                     : ctrl        ? CProperties::eDeleteActionCtrl
                     : shift       ? CProperties::eDeleteActionShift
                                   : CProperties::eDeleteAction;
  const UINT current = GetCurrentFileId();
  if (m_properties.Int(option) != kDeleteActionMark || current == 0) return;
  const bool marked = (m_files[m_nCurrent].flags & SViewerFile::eMarked) != 0;
  SetMarked(current, !marked);
  // Moves on only after setting a mark; taking one off stays on the file.
  if (!marked && ViewerWndFilesSetting(CAppSettings::ePrefViewerDelMoves, true)) Navigate(eNavNext, 0, true);
}

// ---- order by hand

void CRKViewerWnd::MoveCurrentFile(int direction) {
  if (m_nCurrent >= m_files.size()) return;
  // An owner of 0 means that StoreCustomOrder will not keep the order, so the user is told once
  // for each loaded list. This comes before the test for the ends, so even a first move that
  // cannot be made shows it.
  if (!m_bReorderWarned && m_orderKey[1] == 0) {
    m_bReorderWarned = true;
    if (CRKResManager* resources = CRKResManager::Instance())
      resources->ShowTaskDialog(u"VXR_MSG_VIEWER_REORDERED_FILES_WARN", this, CRKResManager::kButtonOK);
  }
  const size_t at = m_nCurrent;
  if ((direction < 0 && at == 0) || (direction > 0 && at + 1 >= m_files.size())) return;
  const size_t other = direction < 0 ? at - 1 : at + 1;
  std::swap(m_files[at], m_files[other]);
  // Only two positions changed, so the map is corrected in place and need not be rebuilt for the
  // whole list.
  if (m_bFileIndexValid) {
    m_fileIndex[m_files[at].fileId] = at;
    m_fileIndex[m_files[other].fileId] = other;
  }
  // Both files have changed places, so both carry the flag. A single flagged record is enough for
  // StoreCustomOrder to ask about the new order.
  m_files[at].flags |= SViewerFile::eMoved;
  m_files[other].flags |= SViewerFile::eMoved;
  // The current file keeps its identity and takes the neighbour's index, so repeated moves carry
  // the same file along.
  m_nCurrent = other;
  if (m_bStripFilled && m_pStrip && m_pStrip->GetSafeHwnd()) {
    for (size_t i : {at, other}) m_pStrip->SetItemFlags(m_files[i].fileId, CRKViewerThumbWnd::eItemMoved, 0);
    m_pStrip->MoveItem(m_files[other].fileId, direction < 0);
    m_pStrip->Invalidate(FALSE);
  }
  SetCurrentFile(m_files[other].fileId, false, true);
  SetLayout(int(m_properties.Int(CProperties::eGridLayout)), true);
}

// ---- settling the set

void CRKViewerWnd::ProcessMarkedFiles() {
  std::vector<UINT> marked;
  for (const SViewerFile& file : m_files)
    if (file.flags & SViewerFile::eMarked) marked.push_back(file.fileId);
  if (marked.empty()) return;
  // Asked once: whatever the answer, these marks are settled.
  for (SViewerFile& file : m_files) file.flags &= ~DWORD(SViewerFile::eMarked);
  m_nMarked = 0;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  CRKTaskDialogParams params;
  params.SetParamUInt(u"{0}", marked.size());
  const int answer = resources->ShowTaskDialog(u"VXR_MSG_VIEWER_MARKED_FILES", AfxGetMainWnd(), CRKResManager::kButtonCancel, &params);
  CRKTaskManager* tasks = ViewerWndFilesTasks();
  try {
    if (answer == eMarkedDelete) {
      // The pointer owns the task until it is released to the task manager. A task that failed, or
      // one that meets no manager, is deleted here. DeleteFiles answers with a result code, the
      // other two with a plain yes or no.
      auto task = std::make_unique<CRKTaskFile>(true);
      if (task->DeleteFiles(marked, this, true, true) == kFilesSuccess && tasks) tasks->Add(task.release());
    } else if (answer == eMarkedRejectFlag) {
      auto task = std::make_unique<CRKTaskCollection>(true);
      if (task->SetFlag(marked, kFilesFlagRejected) && tasks) tasks->Add(task.release());
    } else if (answer == eMarkedRateRejected) {
      auto task = std::make_unique<CRKTaskMetabaseRating>(true);
      if (task->SetRating(marked, -1.0) && tasks) tasks->Add(task.release());
    }
  } catch (...) {
    // Logging the exception here lets SettleFiles go on to the custom order.
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kFilesSource);
  }
}

void CRKViewerWnd::StoreCustomOrder() {
  const int kind = m_orderKey[0];
  const UINT owner = UINT(m_orderKey[1]);
  // The two lists are matched by position, which has no meaning when their lengths differ.
  if (owner == 0 || m_files.size() != m_receivedOrder.size()) return;
  const bool moved = std::any_of(m_files.begin(), m_files.end(),
                                 [](const SViewerFile& f) { return (f.flags & SViewerFile::eMoved) != 0; });
  // The flags go before the question is asked, so settling again does not ask about the same
  // moves.
  for (SViewerFile& file : m_files) file.flags &= ~DWORD(SViewerFile::eMoved);
  // Nothing moved: the stored order stands as it is.
  if (!moved || !FilesIsSortStore(kind)) return;
  // Only the answer that says so writes the order: a dialog closed
  // otherwise must not change the order of files the user never saw.
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || resources->ShowTaskDialog(u"VXR_MSG_VIEWER_REORDERED_FILES", AfxGetMainWnd(),
                                              CRKResManager::kButtonCancel) != kReorderedStore)
    return;
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (!engine) return;
  const auto store = CRKEngine5::EBlobStoreID(kind);
  std::vector<UINT> order;
  // An order that cannot be read is not written over.
  if (engine->GetSortArray(store, owner, order) != kFilesSuccess) return;
  // Only the places held by the viewer's files are rewritten; other entries stay put. Received 10,
  // 20, 30 and now 20, 10, 30, a stored order 5, 10, 7, 20, 30 becomes 5, 20, 7, 10, 30.
  std::unordered_map<UINT, size_t> received;
  for (size_t i = 0; i < m_receivedOrder.size(); ++i) received.emplace(m_receivedOrder[i].fileId, i);
  for (UINT& slot : order)
    if (auto it = received.find(slot); it != received.end()) slot = m_files[it->second].fileId;
  // Only the low 32 bits of the address are kept, so the value can serve as a mark of who sent the
  // update but not as a pointer.
  const DWORD sender = DWORD(reinterpret_cast<uintptr_t>(this));
  if (engine->UpdateSortArray(store, owner, order, sender) != kFilesSuccess)
    COrvidaApp::LogToProgram(true, u"CRKViewerWnd: the custom order cannot be stored.", __LINE__, RK_SOURCE_FILE);
}

void CRKViewerWnd::SettleFiles() {
  // Both steps clear what they have dealt with, so a second call with no new marks or moves asks
  // nothing.
  ProcessMarkedFiles();
  StoreCustomOrder();
}

// ---- the commands

bool CRKViewerWnd::OnFileCommand(UINT nID, int nCode, void* pExtra) {
  static constexpr struct {
    UINT command;
    int type;
  } kSteps[] = {{eCmdNavPrev, eNavPrevious},      {eCmdNavNext, eNavNext},         {eCmdNavFirst, eNavFirst},
                {eCmdNavLast, eNavLast},          {eCmdNavPageUp, eNavPageUp},     {eCmdNavPageDown, eNavPageDown},
                {eCmdNavGridFirst, eNavGridFirst}, {eCmdNavGridLast, eNavGridLast}, {eCmdNavRowUp, eNavRowUp},
                {eCmdNavRowDown, eNavRowDown}};
  const auto step = std::find_if(std::begin(kSteps), std::end(kSteps), [&](const auto& s) { return s.command == nID; });
  // Anything that is neither a step in the table nor one of these three commands gives false and
  // is left to other handlers.
  if (step == std::end(kSteps) && nID != eCmdDelete && nID != eCmdPromote && nID != eCmdDemote) return false;
  if (nCode == CN_UPDATE_COMMAND_UI_CODE) {
    auto* cmdUI = static_cast<CCmdUI*>(pExtra);
    if (!cmdUI) return true;
    if (nID == eCmdDelete) {
      if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->OnUpdateNotReadOnly(cmdUI);
      else
        cmdUI->Enable(TRUE);
    } else if (nID == eCmdPromote || nID == eCmdDemote) {
      const bool current = m_nCurrent < m_files.size();
      // A move is offered only where there is a neighbour: with three files, index 2 can be
      // promoted but not demoted, as 2 + 1 is not below 3.
      cmdUI->Enable(current && (nID == eCmdPromote ? m_nCurrent > 0 : m_nCurrent + 1 < m_files.size()));
    } else {
      cmdUI->Enable(TRUE);
    }
    return true;
  }
  if (nCode != CN_COMMAND) return false;
  if (step != std::end(kSteps))
    Navigate(step->type, 0, true);
  else if (nID == eCmdDelete)
    OnDeleteCommand();
  else
    MoveCurrentFile(nID == eCmdPromote ? -1 : 1);
  return true;
}

// A change to the current file only causes a redraw, while a removal reloads the list through
// LoadFiles. Events about files that are not in the list are ignored. SettleFiles is not called,
// so marks on the remaining files are kept and no question is asked.
void CRKViewerWnd::OnEngineFileEvent(UINT code, UINT fileId) {
  // The current file changed: drawn again (its status bar comes with the bar's texts).
  constexpr UINT kFilesUpdated = CRKEngine5::eEventFileChanged, kFilesChangedA = 602, kFilesChangedB = 603;
  if ((code == kFilesUpdated || code == kFilesChangedA || code == kFilesChangedB) && fileId != 0 &&
      fileId == GetCurrentFileId() && m_hWnd) {
    Invalidate(FALSE);
    return;
  }
  if (code != CRKEngine5::eEventFileRemoved || !FilesHasId(m_files, fileId)) return;
  const UINT current = GetCurrentFileId();
  const auto drop = [&](std::vector<SViewerFile>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const SViewerFile& f) { return f.fileId == fileId; }),
               list.end());
  };
  // The current file removed: the one after it (else the one before)
  // becomes current.
  const size_t at = m_nCurrent;
  drop(m_files);
  FilesChanged();
  drop(m_receivedOrder);
  // LoadFiles clears m_files before it reads its argument, so it has to be given a copy.
  std::vector<SViewerFile> rest = m_files;
  if (current == fileId && !rest.empty()) {
    for (SViewerFile& file : rest) file.flags &= ~DWORD(SViewerFile::eCurrent);
    // After the removal the old index already points at the following file. With five files and
    // index 2 removed, 2 is the next one; with index 4 removed, the limit gives 3, the one before.
    rest[std::min(at, rest.size() - 1)].flags |= SViewerFile::eCurrent;
  }
  const int key[2] = {m_orderKey[0], m_orderKey[1]};
  LoadFiles(rest, key);
  // When another file was removed, the file that was current is chosen again by its id, since its
  // index may have shifted.
  if (current != fileId) SetCurrentFile(current, true, true);
}
