// VXFileWndContainer: the workspace record under the live workspace's
// "views.database.fwcontainer.layout" and the instance number (the record's
// fields are listed in VXFileWndContainer.h).
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/XTPCommandBars.h"

namespace {

constexpr const char16_t* kContainerLayoutSource = u"VXFileWndContainerLayout";
constexpr UINT kContainerLayoutGrowth = 4096;
constexpr const char16_t* kContainerLayoutNone = u"none is stored";

std::vector<BYTE> ContainerLayoutBytes(const VXBlob& blob) {
  return blob.Size() ? std::vector<BYTE>(blob.Buffer(), blob.Buffer() + blob.Size()) : std::vector<BYTE>();
}

VXBlob ContainerLayoutBlob(const std::vector<BYTE>& bytes) {
  VXBlob blob;
  if (!bytes.empty()) blob.Create(static_cast<UINT>(bytes.size()), bytes.data());
  return blob;
}

// What is wrong with a record read to its end; empty when nothing. The
// version word is not compared: older records are read as they are.
CString ContainerLayoutFault(const VXFileWndContainer::SLayoutRecord& record, LONGLONG leftOver) {
  if (leftOver != 0) return u"with bytes past its end";
  if (record.docking.empty()) return CString();
  CXTPDockingPaneLayout layout(nullptr);
  if (!layout.LoadFromBlob(record.docking.data(), record.docking.size()) || !layout.IsComplete())
    return u"with a docking layout that does not read";
  return CString();
}

void ContainerLayoutLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kContainerLayoutSource);
}

}  // namespace

CString VXFileWndContainer::LayoutKey() const {
  return CRKWorkspaceManager::MakeSettingsKey(m_nInstanceNumber, kLayoutKey);
}

bool VXFileWndContainer::ReadLayoutRecord(SLayoutRecord& record, CString& strReason) const {
  CRKMemFile file(false, kContainerLayoutGrowth, kContainerLayoutGrowth);
  if (!VXSettingsStore::Instance()->GetFileU(LayoutKey(), &file)) {
    strReason = kContainerLayoutNone;
    return false;
  }
  try {
    file.Rewind();
    VXBlob commandBars, docking;
    file >> record.version >> record.reserved >> commandBars >> docking;
    record.commandBars = ContainerLayoutBytes(commandBars);
    record.docking = ContainerLayoutBytes(docking);
    LONGLONG at = 0;
    file.GetFilePosition(at);
    strReason = ContainerLayoutFault(record, file.GetFileSize() - at);
  } catch (const CRKException&) {
    strReason = u"cut short";
  }
  return strReason.IsEmpty();
}

// The Part applies the fields as they are read; a record cut inside its
// docking blob would then leave half an arrangement. It is read whole and
// checked first, and a faulty one leaves the default layout.
void VXFileWndContainer::LoadLayout() {
  SLayoutRecord record;
  CString reason;
  if (!ReadLayoutRecord(record, reason)) {
    if (reason != kContainerLayoutNone)
      COrvidaApp::LogToProgram(true, u"VXFileWndContainer::LoadLayout: the stored layout is not used: a record " + reason,
                               __LINE__, kContainerLayoutSource);
    return;
  }
  try {
    ApplyLayoutRecord(record);
  } catch (...) {
    ContainerLayoutLogCurrent(__LINE__);
  }
}

void VXFileWndContainer::ApplyLayoutRecord(const SLayoutRecord& record) {
  m_nReserved = record.reserved;
  CRKWorkspaceManager::LoadLayout(GetCommandBars(), ContainerLayoutBlob(record.commandBars));
  CRKWorkspaceManager::LoadLayout(m_pPaneManager.get(), ContainerLayoutBlob(record.docking));
}

void VXFileWndContainer::OnStoreWorkspaceData() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"VXFileWndContainer::OnStoreWorkspaceData", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    VXBlob commandBars, docking;
    if (!CRKWorkspaceManager::StoreLayout(GetCommandBars(), commandBars)) commandBars.Create(0);
    if (!CRKWorkspaceManager::StoreLayout(m_pPaneManager.get(), docking)) docking.Create(0);
    CRKMemFile file(false, kContainerLayoutGrowth, kContainerLayoutGrowth);
    file << kLayoutVersion << static_cast<int>(m_nReserved) << commandBars << docking;
    file.Rewind();
    if (!VXSettingsStore::Instance()->SetFileU(LayoutKey(), &file))
      COrvidaApp::LogToProgram(true, u"VXFileWndContainer::OnStoreWorkspaceData: the layout was not stored.", __LINE__,
                               kContainerLayoutSource);
  } catch (...) {
    ContainerLayoutLogCurrent(__LINE__);
  }
}
