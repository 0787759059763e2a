// CRKViewerWnd: the file list's core: the set received, the received-order
// list, the current file kept in step with the image windows and the
// owner, a file removed from the catalogue, and the step to the next or
// previous file that the picture's keys and wheel ask for.
#include <algorithm>

#include "engine/core/RKEngine5.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"

namespace {

bool FilesHasId(const std::vector<CRKViewerWnd::SViewerFile>& list, UINT id) {
  return std::any_of(list.begin(), list.end(), [&](const CRKViewerWnd::SViewerFile& f) { return f.fileId == id; });
}

}  // namespace

void CRKViewerWnd::SetFiles(const std::vector<UINT>& ids, UINT nFocusFileId, const int* pOrderKey) {
  std::vector<SViewerFile> records;
  for (UINT id : ids)
    if (!FilesHasId(records, id))
      records.push_back({id, id == nFocusFileId ? DWORD(SViewerFile::eCurrent) : DWORD(SViewerFile::eInSet)});
  LoadFiles(records, pOrderKey);
}

void CRKViewerWnd::LoadFiles(const std::vector<SViewerFile>& records, const int* pOrderKey) {
  CWaitCursor wait;
  if (m_hWnd) ::KillTimer(m_hWnd, eTimerPendingFile);
  m_bReorderWarned = false;
  m_bStripFilled = false;
  m_orderKey[0] = pOrderKey ? pOrderKey[0] : 0;
  m_orderKey[1] = pOrderKey ? pOrderKey[1] : 0;
  m_files.clear();
  for (const SViewerFile& record : records)
    if (!FilesHasId(m_files, record.fileId)) m_files.push_back(record);
  m_receivedOrder = m_files;
  m_nMarked = int(std::count_if(m_files.begin(), m_files.end(),
                                [](const SViewerFile& f) { return (f.flags & SViewerFile::eMarked) != 0; }));
  const std::vector<UINT> ids = GetFiles();
  for (CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd()) image->SetFileList(ids, true);
  if (m_files.empty()) {
    m_nCurrent = 0;
    if (m_hWnd) PostMessage(WM_CLOSE);
    return;
  }
  const auto focus = std::find_if(m_files.begin(), m_files.end(),
                                  [](const SViewerFile& f) { return (f.flags & SViewerFile::eCurrent) != 0; });
  m_nCurrent = focus != m_files.end() ? size_t(focus - m_files.begin()) : 0;
  if (m_hWnd) RecalcLayout();
  SetCurrentFile(m_files[m_nCurrent].fileId, true, true);
}

std::vector<UINT> CRKViewerWnd::GetFiles() const {
  std::vector<UINT> ids;
  ids.reserve(m_files.size());
  for (const SViewerFile& file : m_files) ids.push_back(file.fileId);
  return ids;
}

UINT CRKViewerWnd::GetCurrentFileId() const { return m_nCurrent < m_files.size() ? m_files[m_nCurrent].fileId : 0; }

int CRKViewerWnd::GetCurrentIndex() const { return m_nCurrent < m_files.size() ? int(m_nCurrent) : 0; }

size_t CRKViewerWnd::FindImageWnd(UINT nFileId) const {
  for (size_t i = 0; i < m_imageWnds.size(); ++i)
    if (nFileId != 0 && m_imageWnds[i]->GetCurrentId() == nFileId) return i;
  return m_imageWnds.size();
}

void CRKViewerWnd::ShowCurrentFile(bool bReload) {
  const UINT file = GetCurrentFileId();
  for (CRKViewerImageWnd* image : m_imageWnds) {
    if (!image->GetSafeHwnd()) continue;
    if (image->GetFileList().size() != m_files.size()) image->SetFileList(GetFiles(), false);
    const bool marked = m_nCurrent < m_files.size() && (m_files[m_nCurrent].flags & SViewerFile::eMarked);
    if (file != 0 && (bReload || image->GetCurrentId() != file)) image->ShowFile(file, marked);
    // One window while the grid is not there: it shows the current file.
    break;
  }
}

void CRKViewerWnd::SetCurrentFile(UINT nFileId, bool bRepaint, bool bSelectInStrip) {
  (void)bSelectInStrip;
  // A pick still waiting would undo this choice (a step made meanwhile).
  if (m_nPendingFile && m_hWnd) ::KillTimer(m_hWnd, eTimerPendingFile);
  m_nPendingFile = 0;
  bool found = false;
  for (size_t i = 0; i < m_files.size(); ++i) {
    if (m_files[i].fileId == nFileId) {
      m_files[i].flags |= SViewerFile::eInSet | SViewerFile::eCurrent;
      if (!found) m_nCurrent = i;
      found = true;
    } else {
      m_files[i].flags &= ~DWORD(SViewerFile::eCurrent);
    }
  }
  if (!found && m_nCurrent < m_files.size()) m_files[m_nCurrent].flags |= SViewerFile::eCurrent;
  ShowCurrentFile(false);
  const UINT current = GetCurrentFileId();
  for (CRKViewerImageWnd* image : m_imageWnds) {
    if (!image->GetSafeHwnd()) continue;
    image->Invalidate(FALSE);
    const HWND focus = ::GetFocus();
    const bool inside = focus && (focus == image->GetSafeHwnd() || ::IsChild(image->GetSafeHwnd(), focus));
    // The viewer's own window takes the focus only while the viewer has it.
    const bool viewerActive = focus && m_hWnd && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
    if (current != 0 && image->GetCurrentId() == current && !inside && viewerActive) image->SetFocus();
  }
  if (bRepaint && m_hWnd) Invalidate(FALSE);
  for (CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd()) plat::ui::WindowMapPartsChanged(image->GetSafeHwnd());
  TellOwner(eMsgCurrentFile);
}

void CRKViewerWnd::StepFile(int direction) {
  if (m_files.empty() || m_nCurrent >= m_files.size()) return;
  const size_t at = m_nCurrent;
  if ((direction < 0 && at == 0) || (direction > 0 && at + 1 >= m_files.size())) {
    ::MessageBeep(0);
    return;
  }
  SetCurrentFile(m_files[direction < 0 ? at - 1 : at + 1].fileId, true, true);
}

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
  drop(m_receivedOrder);
  std::vector<SViewerFile> rest = m_files;
  if (current == fileId && !rest.empty()) {
    for (SViewerFile& file : rest) file.flags &= ~DWORD(SViewerFile::eCurrent);
    rest[std::min(at, rest.size() - 1)].flags |= SViewerFile::eCurrent;
  }
  const int key[2] = {m_orderKey[0], m_orderKey[1]};
  LoadFiles(rest, key);
  if (current != fileId) SetCurrentFile(current, true, true);
}
