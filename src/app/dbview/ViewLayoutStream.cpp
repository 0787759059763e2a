// CViewLayoutStream: writing, reading and applying the layout record of
// the database view's clients and panes (see ViewLayoutStream.h).
#include "src/app/dbview/ViewLayoutStream.h"

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"

namespace {

constexpr UINT kLayoutStreamGrowth = 4096;
// Marks a blob that follows; 0 marks an absent one, and the reader refuses any higher value.
constexpr BYTE kLayoutStreamPresent = 1;

// Copies the bytes, so the result outlives the blob. Size 0 gives an empty vector without touching
// Buffer().
std::vector<BYTE> LayoutStreamBytes(const VXBlob& blob) {
  return blob.Size() ? std::vector<BYTE>(blob.Buffer(), blob.Buffer() + blob.Size()) : std::vector<BYTE>();
}

// Counterpart of LayoutStreamBytes: an empty vector gives a default-made blob, with Create left
// out.
VXBlob LayoutStreamBlob(const std::vector<BYTE>& bytes) {
  VXBlob blob;
  if (!bytes.empty()) blob.Create(static_cast<UINT>(bytes.size()), bytes.data());
  return blob;
}

// One marked blob: false for a mark that is neither; throws at a cut.
bool LayoutStreamReadMarked(CRKFile& file, bool& bPresent, std::vector<BYTE>& bytes) {
  BYTE present = 0;
  file >> present;
  // Checked before any blob is read: a mark of 2 returns false with bPresent and bytes untouched.
  if (present > kLayoutStreamPresent) return false;
  bPresent = present == kLayoutStreamPresent;
  // An absent blob takes up its mark byte alone, so the next field starts right here.
  if (!bPresent) return true;
  VXBlob blob;
  file >> blob;
  bytes = LayoutStreamBytes(blob);
  return true;
}

// A docking blob the panes could not read would leave them half arranged.
bool LayoutStreamDockingReads(const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return true;
  // A trial read into a layout made without a manager, so no live pane is moved by it.
  CXTPDockingPaneLayout layout(nullptr);
  return layout.LoadFromBlob(bytes.data(), bytes.size()) && layout.IsComplete();
}

void LayoutStreamLog(const CString& text, int line, const char16_t* pszSource) {
  COrvidaApp::LogToProgram(true, text, line, pszSource);
}

}  // namespace

CViewLayoutStream::SRecord CViewLayoutStream::Capture(CXTPCommandBars* pCommandBars,
                                                      CXTPDockingPaneManager* pManager) {
  SRecord record;
  VXBlob commandBars, docking;
  // A null source or a failed StoreLayout leaves the flag false and the bytes empty; Write then
  // puts only a 0 mark for it.
  record.hasCommandBars = pCommandBars && CRKWorkspaceManager::StoreLayout(pCommandBars, commandBars);
  if (record.hasCommandBars) record.commandBars = LayoutStreamBytes(commandBars);
  record.hasDocking = pManager && CRKWorkspaceManager::StoreLayout(pManager, docking);
  if (record.hasDocking) record.docking = LayoutStreamBytes(docking);
  return record;
}

void CViewLayoutStream::Write(CRKFile& file, const SRecord& record) {
  // Takes kVersion and not record.version, so a record read in the older form is written back in
  // the marked one.
  file << kVersion;
  file << static_cast<BYTE>(record.hasCommandBars ? kLayoutStreamPresent : 0);
  if (record.hasCommandBars) file << LayoutStreamBlob(record.commandBars);
  file << static_cast<BYTE>(record.hasDocking ? kLayoutStreamPresent : 0);
  if (record.hasDocking) file << LayoutStreamBlob(record.docking);
}

bool CViewLayoutStream::Read(CRKFile& file, SRecord& record, CString& strReason, WORD nUnmarkedVersion) {
  // Cleared first, since the branches below fill only what they find. After a false return the
  // record may be partly filled and must not be applied.
  record = SRecord();
  strReason.Empty();
  try {
    file >> record.version;
    if (record.version == kVersion) {
      if (!LayoutStreamReadMarked(file, record.hasCommandBars, record.commandBars) ||
          !LayoutStreamReadMarked(file, record.hasDocking, record.docking)) {
        strReason = u"with an unknown presence mark";
        return false;
      }
    } else if (record.version == nUnmarkedVersion) {
      // The older form: both blobs always written, an empty one not produced.
      VXBlob commandBars, docking;
      file >> commandBars >> docking;
      record.commandBars = LayoutStreamBytes(commandBars);
      record.docking = LayoutStreamBytes(docking);
      record.hasCommandBars = !record.commandBars.empty();
      record.hasDocking = !record.docking.empty();
    } else {
      strReason.Format(u"of the unknown version %u", static_cast<unsigned>(record.version));
      return false;
    }
  } catch (const CRKException&) {
    // Only CRKException counts as a cut; anything else passes on to the caller, and Load logs it
    // there.
    strReason = u"cut short";
    return false;
  }
  // The position after the last blob must equal the file size. A record with two 0 marks ends at 2
  // + 1 + 1 = 4, so a file of 5 bytes is refused.
  LONGLONG at = 0;
  file.GetFilePosition(at);
  if (file.GetFileSize() != at) {
    strReason = u"with bytes past its end";
    return false;
  }
  // Tried here and not while applying, because Load sets the command bars first and they would
  // already have changed when the docking blob failed.
  if (record.hasDocking && !LayoutStreamDockingReads(record.docking)) {
    strReason = u"with a docking layout that does not read";
    return false;
  }
  return true;
}

bool CViewLayoutStream::Store(const CString& strKey, CXTPCommandBars* pCommandBars, CXTPDockingPaneManager* pManager,
                              const char16_t* pszSource) {
  try {
    CRKMemFile file(false, kLayoutStreamGrowth, kLayoutStreamGrowth);
    Write(file, Capture(pCommandBars, pManager));
    // Writing leaves the position at the end; the store is handed the file from its start.
    file.Rewind();
    if (VXSettingsStore::Instance()->SetFileU(strKey, &file)) return true;
    LayoutStreamLog(u"The layout under " + strKey + u" was not stored.", __LINE__, pszSource);
  } catch (...) {
    // Catches everything, so a failed save does not interrupt the caller. Without a current log
    // the exception is dropped silently.
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, pszSource);
  }
  return false;
}

bool CViewLayoutStream::Load(const CString& strKey, CXTPCommandBars* pCommandBars, CXTPDockingPaneManager* pManager,
                             const char16_t* pszSource, WORD nUnmarkedVersion) {
  SRecord record;
  CString reason;
  try {
    CRKMemFile file(false, kLayoutStreamGrowth, kLayoutStreamGrowth);
    if (!VXSettingsStore::Instance()->GetFileU(strKey, &file)) return false;
    file.Rewind();
    if (!Read(file, record, reason, nUnmarkedVersion)) {
      // The reasons from Read are worded to complete this sentence: version 7 ends it with "a
      // record of the unknown version 7."
      LayoutStreamLog(u"The stored layout under " + strKey + u" is not used: a record " + reason + u".", __LINE__,
                      pszSource);
      return false;
    }
    if (record.hasCommandBars && pCommandBars)
      CRKWorkspaceManager::LoadLayout(pCommandBars, LayoutStreamBlob(record.commandBars));
    // An empty docking blob is passed over even when marked present. A refusal by the manager is
    // logged but still ends in true, as the command bars may have been changed by then.
    if (record.hasDocking && !record.docking.empty() && pManager &&
        !CRKWorkspaceManager::LoadLayout(pManager, LayoutStreamBlob(record.docking)))
      LayoutStreamLog(u"The stored docking layout under " + strKey + u" was refused.", __LINE__, pszSource);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, pszSource);
    return false;
  }
  return true;
}
