// VXDropTarget: what a drag entering a window of the program carries.
#include "src/app/dataexchange/VXDropTarget.h"

#include <cstring>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "ui/Clipboard.h"
#include "ui/DropFiles.h"
#include "ui/Mouse.h"
#include "win32/ShellDrop.h"

namespace {

constexpr UINT kDropTargetStreamSize = 64 * 1024;

// Meant to be called inside a catch block, because the log records the exception being handled at
// that moment. Without the application object or its log, nothing is recorded.
void DropTargetException(int line) {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (CTZLLogfile* log = app ? app->GetLog() : nullptr) log->AddCurrentException(line, RK_SOURCE_FILE);
}

// The caller owns the block that GetGlobalData returns, so the bytes are copied out before it is
// freed and the vector does not depend on it.
std::vector<BYTE> DropTargetBytes(COleDataObject* pDataObject, UINT format) {
  HGLOBAL block = pDataObject->GetGlobalData(static_cast<CLIPFORMAT>(format));
  std::vector<BYTE> bytes = plat::ui::GlobalBlockBytes(block);
  ::GlobalFree(block);
  return bytes;
}

}  // namespace

// Windows gives the same number to every registration of one name, so source and target agree on
// the format without sharing a constant.
VXDropTarget::VXDropTarget() : m_nFormat(::RegisterClipboardFormatW(VXDragDropData::kFormatName)) {}

VXDropTarget::~VXDropTarget() = default;

DROPEFFECT VXDropTarget::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint) {
  m_data.Clear();
  m_data.m_nKind = VXDragDropData::eKindNone;
  if (!pDataObject) return DROPEFFECT_NONE;
  try {
    // The private format is asked for first. A drag that carries it and is refused returns here
    // and never falls back to its file list.
    if (pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(m_nFormat))) {
      if (!ClassifyPrivate(pDataObject)) return DROPEFFECT_NONE;
      return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }
    // The effect stays none even when files are found. A derived target reads the kind from
    // m_data, as CDBTreeDropTarget::OnDragOver does to answer copy.
    if (pDataObject->IsDataAvailable(CF_HDROP)) ClassifyFiles(pDataObject);
  } catch (...) {
    m_data.Clear();
    DropTargetException(__LINE__);
  }
  return DROPEFFECT_NONE;
}

// The kind stays only for a payload of the open database and of a kind the
// program drags.
bool VXDropTarget::ClassifyPrivate(COleDataObject* pDataObject) {
  const std::vector<BYTE> bytes = DropTargetBytes(pDataObject, m_nFormat);
  CRKMemFile stream(false, kDropTargetStreamSize, kDropTargetStreamSize);
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  // Writing left the position at the end; Load has to read from the start.
  stream.Seek(0, CRKFile::eSeekBegin);
  if (!m_data.Load(stream)) return false;
  GUID open{};
  // The ids are compared only when RKOpenDatabaseId supplies one.
  if (RKOpenDatabaseId(open) && std::memcmp(&open, &m_data.m_guidDatabase, sizeof(open)) != 0)
    m_data.m_nKind = VXDragDropData::eKindNone;
  // Relies on the order of the enumeration: a stream that names kind 1, which stands for shell
  // files, falls below the range and becomes 0.
  if (m_data.m_nKind < VXDragDropData::eKindFileList || m_data.m_nKind > VXDragDropData::eKindScripts)
    m_data.m_nKind = VXDragDropData::eKindNone;
  return m_data.m_nKind != VXDragDropData::eKindNone;
}

void VXDropTarget::ClassifyFiles(COleDataObject* pDataObject) {
  const std::vector<BYTE> bytes = DropTargetBytes(pDataObject, CF_HDROP);
  const auto paths = plat::ui::ReadDropFiles(bytes.data(), bytes.size());
  // Set before the list is checked, so an unreadable list gives kind 1 with no paths.
  m_data.m_nKind = VXDragDropData::eKindShellFiles;
  if (!paths) return;
  for (const std::u16string& path : *paths) m_data.m_arrPaths.push_back(VXFileSystem::FullPath(CString(path.c_str())));
}

// The desktop's drop feedback is the toolkit's own; there is no helper to tell.
void VXDropTarget::OnDragLeave(CWnd* pWnd) { COleDropTarget::OnDragLeave(pWnd); }
