// CViewWndDatabase: the layout record of the view under the live
// workspace's "views.database.layout".
//   version      WORD, 0x0501
//   splitMode    int, 0 to 5: the mode the user chose last
//   commandBars  VXBlob (dword size, bytes): the view's command bars
//   docking      VXBlob: the view's docking panes
//   viewerMode   int
// A blob that cannot be produced is written empty, so every field is
// always there.
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/XTPCommandBars.h"

namespace {

constexpr const char16_t* kLayoutSource = u"ViewWndDatabase";
constexpr UINT kLayoutGrowth = 4096;

void LayoutLog(bool bError, const CString& text, int line) {
  COrvidaApp::LogToProgram(bError, text, line, kLayoutSource);
}

std::vector<BYTE> LayoutBytes(const VXBlob& blob) {
  return blob.Size() ? std::vector<BYTE>(blob.Buffer(), blob.Buffer() + blob.Size()) : std::vector<BYTE>();
}

VXBlob LayoutBlob(const std::vector<BYTE>& bytes) {
  VXBlob blob;
  if (!bytes.empty()) blob.Create(static_cast<UINT>(bytes.size()), bytes.data());
  return blob;
}

// The record's fields in order; throws at a cut.
void LayoutReadFields(CRKMemFile& file, CViewWndDatabase::SLayoutRecord& record) {
  VXBlob commandBars, docking;
  file >> record.version >> record.splitMode >> commandBars >> docking >> record.viewerMode;
  record.commandBars = LayoutBytes(commandBars);
  record.docking = LayoutBytes(docking);
}

// What is wrong with a record read to its end; empty when nothing.
CString LayoutFault(const CViewWndDatabase::SLayoutRecord& record, LONGLONG leftOver) {
  if (record.version != CViewWndDatabase::kLayoutVersion) return u"of another version";
  if (record.splitMode < 0 || record.splitMode > 5) return u"with an unknown split mode";
  if (leftOver != 0) return u"with bytes past its end";
  if (record.docking.empty()) return CString();
  CXTPDockingPaneLayout layout(nullptr);
  if (!layout.LoadFromBlob(record.docking.data(), record.docking.size()) || !layout.IsComplete())
    return u"with a docking layout that does not read";
  return CString();
}

}  // namespace

CString CViewWndDatabase::LayoutKey() { return CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey); }

bool CViewWndDatabase::ReadLayoutRecord(SLayoutRecord& record, CString& strReason) {
  CRKMemFile file(false, kLayoutGrowth, kLayoutGrowth);
  if (!VXSettingsStore::Instance()->GetFileU(LayoutKey(), &file)) {
    strReason = u"none is stored";
    return false;
  }
  try {
    file.Rewind();
    LayoutReadFields(file, record);
    LONGLONG at = 0;
    file.GetFilePosition(at);
    strReason = LayoutFault(record, file.GetFileSize() - at);
  } catch (const CRKException&) {
    strReason = u"cut short";
  }
  return strReason.IsEmpty();
}

// The Part reads the version word without comparing it and applies the
// blobs as they come; a record cut by a crash or edited by hand would then
// leave half a docking layout. It is read whole and checked first.
void CViewWndDatabase::LoadLayout() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewWndDatabase::LoadLayout", __LINE__,
                                  RK_SOURCE_FILE);
  SLayoutRecord record;
  CString reason;
  if (!ReadLayoutRecord(record, reason)) {
    if (reason != u"none is stored")
      LayoutLog(true, u"CViewWndDatabase::LoadLayout: the stored layout is not used: a record " + reason, __LINE__);
    RecalcLayout();
    Invalidate();
    return;
  }
  try {
    ApplyLayoutRecord(record);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kLayoutSource);
  }
  RecalcLayout();
  Invalidate();
}

void CViewWndDatabase::ApplyLayoutRecord(const SLayoutRecord& record) {
  // A docking layout that could not be produced was written empty: closing
  // the panes for it would leave none open, so they stay as they stand.
  if (!record.docking.empty()) DestroyAllPanes();
  m_nChosenSplitMode = record.splitMode;
  CRKWorkspaceManager::LoadLayout(GetCommandBars(), LayoutBlob(record.commandBars));
  CRKWorkspaceManager::LoadLayout(m_pPaneManager.get(), LayoutBlob(record.docking));
  UpdateSidePanes();
  // A viewer stored in place of the clients comes back off: the clients
  // stay in sight after a restart.
  SetViewerMode((record.viewerMode & eViewerWorkspace) ? (eViewerOff | eViewerWorkspace) : record.viewerMode);
}

void CViewWndDatabase::PeekStoredSplitMode() {
  SLayoutRecord record;
  CString reason;
  if (ReadLayoutRecord(record, reason)) m_nSplitMode = m_nChosenSplitMode = record.splitMode;
}

void CViewWndDatabase::OnStoreWorkspaceData() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewWndDatabase::OnStoreWorkspaceData", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    VXBlob commandBars, docking;
    if (!CRKWorkspaceManager::StoreLayout(GetCommandBars(), commandBars)) commandBars.Create(0);
    if (!CRKWorkspaceManager::StoreLayout(m_pPaneManager.get(), docking)) docking.Create(0);
    CRKMemFile file(false, kLayoutGrowth, kLayoutGrowth);
    file << kLayoutVersion << static_cast<int>(m_nChosenSplitMode) << commandBars << docking
         << static_cast<int>(m_nViewerMode);
    file.Rewind();
    if (!VXSettingsStore::Instance()->SetFileU(LayoutKey(), &file))
      LayoutLog(true, u"CViewWndDatabase::OnStoreWorkspaceData: the layout was not stored.", __LINE__);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kLayoutSource);
  }
}
