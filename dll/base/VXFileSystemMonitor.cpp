/*
 * Watches folders and reports their changes as events of the file system. Each watched folder has
 * a worker thread, which reads change records from the system, filters them and puts events into
 * the monitor's queue. One watcher thread wakes on a timeout or a signal and calls FlushQueue,
 * which merges the queue and raises what remains through VXFileSystem. m_WorkerLock guards the
 * list of workers, m_QueueLock the queue and m_TimingsLock the timings. Threads point back to the
 * monitor, so they must have ended before it goes.
 */
#include "base/VXFileSystemMonitor.h"

#include <algorithm>
#include <cstddef>

#include "base/FolderForm.h"
#include "base/TZLLogfile.h"
#include "base/VXEventQueue.h"
#include "base/VXFileSystem.h"
#include "win32/Alertable.h"
#include "win32/FileApi.h"
#include "win32/Security.h"
#include "win32/Sync.h"

namespace {

// These codes travel in an event's Minor field, and MergeEvents decides by them what can be
// combined.
constexpr UINT kFolderModified = 20, kFolderRemoved = 21, kFolderAdded = 22, kFolderRenamed = 23;
constexpr UINT kFileModified = 30, kFileRemoved = 31, kFileAdded = 32, kFileRenamed = 33;

// The system's temporary folder, upper case, without trailing backslash.
CString TempFolderUpper() {
  CString t = VXFileSystem::GetTempPathW();
  VXFileSystem::RemoveBackslash(t);
  t.MakeUpper();
  return t;
}

}  // namespace

// ---- Queue watcher ----

VXFSMQueueWatcher::VXFSMQueueWatcher(VXFileSystemMonitor* pMonitor)
    : VXDelegate(u"Engine.FSMQueueWatcher"),
      m_pMonitor(pMonitor),
      m_hWake(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hRetime(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

VXFSMQueueWatcher::~VXFSMQueueWatcher() {
  CloseHandle(m_hRetime);
  CloseHandle(m_hWake);
}

// The wake event is manual-reset, so it stays set until Invoke has read it a second time.
void VXFSMQueueWatcher::Signal() { SetEvent(m_hWake); }

void VXFSMQueueWatcher::Retime() { SetEvent(m_hRetime); }

// Runs until the kill event is set. The kill event stands first in the array because the lowest
// signalled index wins, so a stop goes before pending work.
DWORD VXFSMQueueWatcher::Invoke() {
  CTZLLogfile* log = m_pMonitor->FileSystem() ? m_pMonitor->FileSystem()->LogFile() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXFSMQueueWatcher::Invoke", __LINE__, u"" __FILE__);
  HANDLE waits[3] = {KillEvent(), m_hWake, m_hRetime};
  for (;;) {
    const DWORD r = WaitForMultipleObjects(3, waits, FALSE, m_pMonitor->Timings().WatcherWait);
    if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) break;
    // New timings only restart the wait, so that it runs with the new WatcherWait instead of
    // finishing the old one.
    if (r == WAIT_OBJECT_0 + 2) continue;
    // The pause lets a burst that a signal interrupted come in whole.
    if (WaitForSingleObject(KillEvent(), m_pMonitor->Timings().SignalDelay) == WAIT_OBJECT_0) break;
    // Tells a signal from a mere timeout: after a signal the flush is forced, after a timeout
    // FlushQueue still applies its own thresholds. A signal that came during the pause counts as
    // well.
    const bool force = WaitForSingleObject(m_hWake, 0) == WAIT_OBJECT_0;
    ResetEvent(m_hWake);
    m_pMonitor->FlushQueue(force);
  }
  return 0;
}

// ---- Worker ----

VXFSMonitorWorker::VXFSMonitorWorker(VXFileSystemMonitor* pMonitor)
    : VXDelegate(u"Engine.FSMWorker"), m_pMonitor(pMonitor), m_pBuffer(new BYTE[kBufferSize]) {}

VXFSMonitorWorker::~VXFSMonitorWorker() {
  CloseFolder();
  delete[] m_pBuffer;
}

// Returns false if the folder cannot be opened or the thread does not start. In the second case
// the handle stays open until CloseFolder, which BeginMonitorFolder calls.
bool VXFSMonitorWorker::Start(const CString& strFolder, bool bSubtree, DWORD dwNotifyFilter) {
  m_dwNotifyFilter = dwNotifyFilter;
  CloseFolder();
  m_bClosing = false;
  // HandleRecords appends the reported names directly to this text, with no separator in between.
  m_strFolder = rklib::detail::FolderForm(strFolder);
  m_bSubtree = bSubtree;
  m_strTempFolder = TempFolderUpper();
  // Backup semantics are required to open a folder at all, and overlapped mode to read with a
  // completion routine. Sharing delete access lets others rename or remove the folder while it is
  // watched.
  HANDLE h = CreateFileW(m_strFolder, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  m_hFolder = h;
  return BeginInvoke(THREAD_PRIORITY_IDLE, false) != nullptr;
}

// Called both by the thread that stops the worker and by the worker itself on its way out. The
// exchange gives the handle to just one of them, so it is closed once, and the null left behind
// keeps CompletionRoutine from starting another read.
void VXFSMonitorWorker::CloseFolder() {
  m_bClosing = true;
  HANDLE h = m_hFolder.exchange(nullptr);
  if (h && CancelIo(h)) CloseHandle(h);
  m_bClosing = false;
}

void VXFSMonitorWorker::EndInvoke() { VXDelegate::EndInvoke(); }

// Must run on the worker's thread, since the system delivers the completion to the thread that
// issued the read. There is one buffer and one OVERLAPPED, so one read at a time; both have to
// stay in place until it completes.
bool VXFSMonitorWorker::IssueRead() {
  HANDLE h = m_hFolder;
  if (!h) return false;
  // The extended records say whether a change concerns a folder, also for
  // what no longer exists.
  return ReadDirectoryChangesExW(h, m_pBuffer, m_dwBufferSize, m_bSubtree, m_dwNotifyFilter, nullptr,
                                 &m_Overlapped.Overlapped, &CompletionRoutine,
                                 ReadDirectoryNotifyExtendedInformation) != FALSE;
}

DWORD VXFSMonitorWorker::Invoke() {
  m_Overlapped.Overlapped = OVERLAPPED{};
  // CompletionRoutine is static and finds its worker through this pointer. Its cast needs
  // Overlapped to be the first member of SOverlapped.
  m_Overlapped.pWorker = this;
  m_bReading = IssueRead();  // a failure leaves the worker waiting until it is stopped
  for (;;) {
    if (WaitForSingleObject(KillEvent(), 0) == WAIT_OBJECT_0) break;
    // The wait is alertable, and the completion routine runs inside it. It then returns
    // WAIT_IO_COMPLETION and the loop waits again, so all records are handled on this thread.
    const DWORD r = WaitForSingleObjectEx(KillEvent(), INFINITE, TRUE);
    if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) break;
  }
  CloseFolder();
  SleepEx(0, TRUE);  // the cancelled read's completion, while this object is still whole
  return 0;
}

void WINAPI VXFSMonitorWorker::CompletionRoutine(DWORD, DWORD dwBytes, LPOVERLAPPED pOverlapped) {
  VXFSMonitorWorker* self = reinterpret_cast<SOverlapped*>(pOverlapped)->pWorker;
  // The records are used up before the next read, which writes into the same buffer.
  self->HandleRecords(dwBytes);
  if (!self->m_bClosing && self->m_hFolder) self->IssueRead();
}

void VXFSMonitorWorker::HandleRecords(DWORD dwBytes) {
  // No bytes: nothing came, or the system lost the changes (too many at once).
  if (dwBytes == 0) return;
  // The try block keeps exceptions from passing through the system code that called the completion
  // routine.
  try {
    DWORD offset = 0;
    // Both the fixed part of a record and its name must lie within the bytes delivered before they
    // are used.
    while (offset + offsetof(FILE_NOTIFY_EXTENDED_INFORMATION, FileName) <= dwBytes) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_EXTENDED_INFORMATION*>(m_pBuffer + offset);
      if (offset + offsetof(FILE_NOTIFY_EXTENDED_INFORMATION, FileName) + info->FileNameLength > dwBytes) break;
      // The name is relative to the watched folder, has no terminating null and is measured in
      // bytes: a.jpg has a FileNameLength of 10, which gives 5 characters.
      CString path = m_strFolder + CString(info->FileName, int(info->FileNameLength / 2));
      // Dropped before any look at the disk: these change with every write of the database.
      VXFileSystem* fs = m_pMonitor->FileSystem();
      if (!(fs && fs->FileChangesIgnored(path)))
        HandleRecord(info->Action, path, (info->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
      if (info->NextEntryOffset == 0) break;
      // Offsets count from the current record, not from the start of the buffer.
      offset += info->NextEntryOffset;
    }
  } catch (...) {
    // The rest of this walk is given up; the next read goes on.
  }
}

// Turns one system record into at most one event. Cached listings are invalidated before the event
// is queued, so that a receiver does not meet the old listing.
void VXFSMonitorWorker::HandleRecord(DWORD dwAction, const CString& strPath, bool bFolder) {
  switch (dwAction) {
    case FILE_ACTION_ADDED:
      if (IsIgnored(strPath)) break;
      if (bFolder) {
        // The parent's listing changed.
        CString parent = strPath;
        VXFileSystem::RemoveBackslash(parent);
        // For C:\PICS\NEW the last backslash is at 7, and Left(7) gives C:\PICS.
        const int cut = parent.ReverseFind(u'\\');
        if (cut > 0) m_pMonitor->InvalidateFolder(parent.Left(cut));
      }
      Queue(bFolder ? kFolderAdded : kFileAdded, strPath, CString());
      break;
    case FILE_ACTION_REMOVED:
      if (IsIgnored(strPath)) break;
      if (bFolder) m_pMonitor->InvalidateFolder(strPath);
      Queue(bFolder ? kFolderRemoved : kFileRemoved, strPath, CString());
      break;
    case FILE_ACTION_MODIFIED:
      // A change to an .XMP file also signals the watcher, so it is flushed after SignalDelay
      // instead of waiting out WatcherWait.
      if (!IsIgnored(strPath)) {
        if (bFolder)
          Queue(kFolderModified, strPath, CString());
        else
          Queue(kFileModified, strPath, CString(),
                VXFileSystem::GetExtFromFileName(strPath).CompareNoCase(u".XMP") == 0);
      }
      break;
    case FILE_ACTION_RENAMED_OLD_NAME:
      // A rename comes as two records, old name first. The name is kept in a member, so the pair
      // is matched even if its halves arrive in two reads.
      m_strOldName = strPath;
      break;
    case FILE_ACTION_RENAMED_NEW_NAME:
      // The pause comes before IsIgnored looks at the disk. It runs on the worker's thread and
      // holds up the records behind it.
      Sleep(m_pMonitor->Timings().RenamePause);
      if (!IsIgnored(strPath)) {
        // A new name without its old one can only be told as an addition.
        if (m_strOldName.IsEmpty()) {
          Queue(bFolder ? kFolderAdded : kFileAdded, strPath, CString());
        } else {
          if (bFolder) {
            m_pMonitor->InvalidateFolder(m_strOldName);
            m_pMonitor->InvalidateFolder(strPath);
          }
          Queue(bFolder ? kFolderRenamed : kFileRenamed, m_strOldName, strPath);
        }
      }
      // Cleared even if the new name was ignored, so that a later rename is not paired with this
      // old name.
      m_strOldName.Empty();
      break;
    default:
      break;
  }
}

bool VXFSMonitorWorker::IsIgnored(const CString& strPath) const {
  // One look at the disk tells a folder from a file: a look at a name that
  // is gone lists its folder for the name in another case, and the removal
  // of many entries from one large folder paid that twice an entry.
  const DWORD attributes = ::GetFileAttributesW(VXFileSystem::FullPath(strPath));
  // What is gone from the disk cannot be classed and is not ignored; this is how removals get
  // through.
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    CString upper = strPath;
    upper.MakeUpper();
    VXFileSystem::RemoveBackslash(upper);
    // ContainsComponents is case-sensitive and the path is in upper case here, so the temporary
    // folder and the texts of FolderMonitorIgnore have to be in upper case to match.
    if (!m_strTempFolder.IsEmpty() && VXFileSystemMonitor::ContainsComponents(upper, m_strTempFolder)) return true;
    VXFileSystem* fs = m_pMonitor->FileSystem();
    if (fs)
      for (const CString& text : fs->FolderMonitorIgnore())
        if (!text.IsEmpty() && VXFileSystemMonitor::ContainsComponents(upper, text)) return true;
    return false;
  }
  CString name, ext;
  VXFileSystem::FileSplit(strPath, nullptr, nullptr, &name, &ext);
  ext.MakeUpper();
  ext.Trim();
  // Files without an extension are ignored, as are temporary ones: a.jpg_exiftool_tmp has the
  // extension .JPG_EXIFTOOL_TMP and is caught by the last test.
  if (ext.IsEmpty() || ext == u".TMP" || ext == u".TEMP" || ext.Find(u".~") >= 0 || ext.Find(u"_EXIFTOOL_TMP") >= 0)
    return true;
  return (name + ext).CompareNoCase(u"pagefile") == 0;
}

// For renames the first path is the old name and the second the new one; otherwise the second is
// empty. Data1 and Data2 hold the volume serials of the two paths in the same order.
void VXFSMonitorWorker::Queue(UINT nCode, const CString& strFirst, const CString& strSecond, bool bSignal) {
  VXFileSystem* fs = m_pMonitor->FileSystem();
  VXEvent e;
  e.Major() = fs ? fs->EventID() : 0;
  e.Minor() = nCode;
  e.String1() = strFirst;
  e.String2() = strSecond;
  e.Data1() = m_pMonitor->VolumeSerial(strFirst);
  if (!strSecond.IsEmpty()) e.Data2() = m_pMonitor->VolumeSerial(strSecond);
  m_pMonitor->AddEvent(e, bSignal);
}

// ---- Monitor ----

DWORD VXFileSystemMonitor::VolumeSerial(const CString& strPath) const {
  DWORD serial = 0;
  // Zero stands for an unknown serial, whatever a failed lookup may have written.
  if (m_pFileSystem && !m_pFileSystem->GetVolumeSerialNumber(strPath, serial)) serial = 0;
  return serial;
}

void VXFileSystemMonitor::InvalidateFolder(const CString& strFolder) const {
  if (m_pFileSystem) m_pFileSystem->InvalidateFolderCache(strFolder, false);
}

// The watcher object exists from here on, so signals can be sent to it at once, but its thread
// runs only after Start.
VXFileSystemMonitor::VXFileSystemMonitor(VXFileSystem* pFileSystem)
    : m_pFileSystem(pFileSystem), m_pQueueWatcher(new VXFSMQueueWatcher(this)) {}

VXFileSystemMonitor::~VXFileSystemMonitor() {
  // Stop ends the watcher and the workers before the queue and the locks they use are destroyed.
  Stop();
  m_pQueueWatcher->WaitForThreadEnd(INFINITE);
  delete m_pQueueWatcher;
  m_EventQueue.clear();
}

void VXFileSystemMonitor::SetTimings(const VXFSMonitorTimings& timings) {
  {
    VXCriticalSectionLock lock(&m_TimingsLock);
    m_Timings = timings;
  }
  // Signalled after the new values are stored, so the watcher reads them when it starts its next
  // wait.
  m_pQueueWatcher->Retime();
}

VXFSMonitorTimings VXFileSystemMonitor::Timings() const {
  // FlushQueue and AddEvent come here while holding m_QueueLock. The order is therefore queue lock
  // first, timings lock second, and nothing else may be locked under this one.
  VXCriticalSectionLock lock(&m_TimingsLock);
  return m_Timings;
}

// Starts the flushing side only; workers start one by one in BeginMonitorFolder.
bool VXFileSystemMonitor::Start() {
  CTZLogfileMethodTracker tracker(m_pFileSystem ? m_pFileSystem->LogFile() : nullptr, 10,
                                  u"VXFileSystemMonitor::Start", __LINE__, u"" __FILE__);
  m_pQueueWatcher->BeginInvoke(THREAD_PRIORITY_IDLE, false);
  return true;
}

bool VXFileSystemMonitor::Stop() {
  CTZLogfileMethodTracker tracker(m_pFileSystem ? m_pFileSystem->LogFile() : nullptr, 10,
                                  u"VXFileSystemMonitor::Stop", __LINE__, u"" __FILE__);
  // The watcher goes first, so it raises no events while the workers are taken down. Events still
  // queued are not flushed here.
  m_pQueueWatcher->KillAndWait(INFINITE);
  // Held while waiting for the worker threads, so code running on those threads must not take
  // m_WorkerLock.
  VXCriticalSectionLock lock(&m_WorkerLock);
  for (VXFSMonitorWorker* w : m_Workers) {
    w->CloseFolder();
    w->KillAndWait(INFINITE);
    // A worker owns the buffer its read writes to, so it is deleted only after its thread has
    // ended.
    w->WaitForThreadEnd(INFINITE);
    delete w;
  }
  m_Workers.clear();
  return true;
}

// Finds strText in strPath as whole path components, case-sensitively. TEMP is found in C:\TEMP\X
// at 3, with backslashes at 2 and 7, but not in C:\TEMPO, where an O follows. A backslash at
// either end of strText itself settles that end.
bool VXFileSystemMonitor::ContainsComponents(const CString& strPath, const CString& strText) {
  const int len = strText.GetLength();
  if (len == 0) return false;
  const bool openStart = strText[0] == u'\\', openEnd = strText[len - 1] == u'\\';
  // The search moves on by one character after a partial match, since a whole component may still
  // follow.
  for (int pos = strPath.Find(strText); pos >= 0; pos = strPath.Find(strText, pos + 1)) {
    const bool startOk = openStart || pos == 0 || strPath[pos - 1] == u'\\';
    const bool endOk = openEnd || pos + len == strPath.GetLength() || strPath[pos + len] == u'\\';
    if (startOk && endOk) return true;
  }
  return false;
}

// False means that no new worker was started, which includes a folder that is already watched,
// alone or through a subtree watch above it with the same filter.
bool VXFileSystemMonitor::BeginMonitorFolder(const CString& strFolder, bool bSubtree, DWORD dwNotifyFilter) {
  VXCriticalSectionLock lock(&m_WorkerLock);
  CString upper = rklib::detail::FolderForm(strFolder);
  upper.MakeUpper();
  const CString temp = TempFolderUpper();
  // The temporary folder and everything in it are never watched.
  if (!temp.IsEmpty() && ContainsComponents(upper, temp)) return false;
  std::vector<CString> covered;
  for (VXFSMonitorWorker* w : m_Workers) {
    CString x = w->Folder();
    x.MakeUpper();
    if (x == upper) return false;
    const bool sameFilter = w->NotifyFilter() == dwNotifyFilter;
    // ContainsComponents accepts a match anywhere, so Find must also return 0 for x to be a
    // parent. With a subtree watch on PICS, a request for PICS\2020 ends here; in the reverse
    // order the watch on 2020 is replaced by the one on PICS. Different filters leave both in
    // place.
    if (ContainsComponents(upper, x) && upper.Find(x) == 0 && w->Subtree() && sameFilter) return false;
    if (ContainsComponents(x, upper) && x.Find(upper) == 0 && bSubtree && sameFilter) covered.push_back(w->Folder());
  }
  // The names were collected first because EndMonitorFolder erases from m_Workers, which would
  // upset the loop above. It also takes m_WorkerLock again on this thread, so the lock must be
  // re-entrant, as Windows critical sections are.
  for (const CString& f : covered) EndMonitorFolder(f);
  if (!VXFileSystem::DirectoryExistsStatic(strFolder)) return false;
  auto* worker = new VXFSMonitorWorker(this);
  worker->SetEventQueue(m_pFileSystem ? m_pFileSystem->EventQueue() : nullptr);
  // A failed start may have left the folder open, so the worker is wound down like a running one
  // before it is deleted.
  if (!worker->Start(strFolder, bSubtree, dwNotifyFilter)) {
    worker->CloseFolder();
    worker->KillAndWait(INFINITE);
    worker->WaitForThreadEnd(INFINITE);
    delete worker;
    return false;
  }
  m_Workers.push_back(worker);
  return true;
}

void VXFileSystemMonitor::EndMonitorFolder(const CString& strFolder) {
  VXCriticalSectionLock lock(&m_WorkerLock);
  // Changes already queued are raised before the watch ends, unless monitoring is paused.
  FlushQueue(true);
  const CString folder = rklib::detail::FolderForm(strFolder);
  for (auto it = m_Workers.begin(); it != m_Workers.end(); ++it) {
    VXFSMonitorWorker* w = *it;
    if (w->Folder().CompareNoCase(folder) != 0) continue;
    w->CloseFolder();
    w->KillAndWait(INFINITE);
    w->WaitForThreadEnd(INFINITE);
    m_Workers.erase(it);
    delete w;
    // A folder occurs once in the list, as BeginMonitorFolder refuses a second watch on it, and
    // the erase has made the iterator invalid.
    break;
  }
}

// Reports whether the worker's first read was accepted, not merely whether a worker exists.
bool VXFileSystemMonitor::WatchingForTesting(const CString& strFolder) {
  VXCriticalSectionLock lock(&m_WorkerLock);
  const CString folder = rklib::detail::FolderForm(strFolder);
  for (const VXFSMonitorWorker* w : m_Workers)
    if (w->Folder().CompareNoCase(folder) == 0) return w->Reading();
  return false;
}

void VXFileSystemMonitor::Enable(bool bOn) {
  CTZLogfileMethodTracker tracker(m_pFileSystem ? m_pFileSystem->LogFile() : nullptr, 10,
                                  u"VXFileSystemMonitor::Enable", __LINE__, u"" __FILE__);
  VXCriticalSectionLock lock(&m_QueueLock);
  // Only a real change of state empties the queue. The switch is made under the lock AddEvent
  // takes, so no event from before it can slip in after the clearing.
  if (m_bEnabled.exchange(bOn) != bOn) {
    m_EventQueue.clear();
    m_nLastEvent = 0;
  }
}

void VXFileSystemMonitor::Pause(bool bOn) {
  CTZLogfileMethodTracker tracker(m_pFileSystem ? m_pFileSystem->LogFile() : nullptr, 10,
                                  u"VXFileSystemMonitor::Pause", __LINE__, u"" __FILE__);
  // Workers go on queueing during a pause and FlushQueue returns early, so changes are held back,
  // whereas Enable(false) discards them.
  m_bPaused = bOn;
}

UINT VXFileSystemMonitor::GetEventCount() {
  VXCriticalSectionLock lock(&m_QueueLock);
  return UINT(m_EventQueue.size());
}

CString VXFileSystemMonitor::LastHandedInForTesting() {
  VXCriticalSectionLock lock(&m_QueueLock);
  return m_strLastHandedIn;
}

// In milliseconds. After a reset of m_nLastEvent to 0 this gives the whole time since the system
// started, which reads as long idle.
ULONGLONG VXFileSystemMonitor::GetIdleDuration() const { return GetTickCount64() - m_nLastEvent; }

void VXFileSystemMonitor::AddEvent(const VXEvent& event, bool bSignal) {
  VXCriticalSectionLock lock(&m_QueueLock);
  if (m_bEnabled) m_EventQueue.push_back(event);
  m_strLastHandedIn = event.String1();
  // Set even when monitoring is off. The comparison below is for equality, so a growing queue
  // signals once on reaching FlushCount rather than with every further event.
  m_nLastEvent = GetTickCount64();
  // A full queue wakes the watcher: a folder written without pause (a log, a
  // database beside the pictures) would otherwise pile up changes for the
  // watcher's whole wait.
  if (bSignal || m_EventQueue.size() == Timings().FlushCount) m_pQueueWatcher->Signal();
}

// Reduces a burst to its net effect in one forward pass, keeping the order of what remains. Events
// absorbed by an earlier one are marked in dropped, and entries of out are marked rather than
// erased so that both arrays keep their indices.
VXEventArray VXFileSystemMonitor::MergeEvents(const VXEventArray& events) {
  VXEventArray queue = events;  // renames that replaced a removed file become changes of it
  std::vector<bool> dropped(queue.size(), false);
  VXEventArray out;
  std::vector<bool> outDropped;
  auto dropFromOut = [&](const VXEvent& e) {
    for (size_t k = 0; k < out.size(); ++k)
      if (out[k].Minor() == e.Minor() && out[k].String1() == e.String1() && out[k].String2() == e.String2())
        outDropped[k] = true;
  };
  auto emit = [&](const VXEvent& e) {
    out.push_back(e);
    outDropped.push_back(false);
  };
  for (size_t i = 0; i < queue.size(); ++i) {
    if (dropped[i]) continue;
    VXEvent e = queue[i];
    switch (e.Minor()) {
      // A removal is cancelled by a later addition of the same name, and both disappear. With a
      // later rename onto that name the removal disappears and the rename becomes a change:
      // removed A.jpg, then T.jpg renamed to A.jpg, gives modified A.jpg.
      case kFileRemoved: {
        const CString& a = e.String1();
        bool found = false;
        for (size_t j = i + 1; j < queue.size(); ++j) {
          if (dropped[j]) continue;
          VXEvent& later = queue[j];
          if (later.Minor() == kFileAdded && later.String1().CompareNoCase(a) == 0) {
            dropped[j] = true;
            dropFromOut(later);
            found = true;
          } else if (later.Minor() == kFileRenamed && later.String2().CompareNoCase(a) == 0) {
            // Saved through a temporary file renamed over it: the file changed.
            dropFromOut(later);
            // The record is rewritten in place and emitted when the outer loop reaches it. The new
            // name and its serial move to the first fields before the second ones are cleared.
            later.Minor() = kFileModified;
            later.String1() = later.String2();
            later.String2().Empty();
            later.Data1() = later.Data2();
            later.Data2() = 0;
            found = true;
          }
        }
        if (!found) emit(e);
        break;
      }
      // Follows a chain of renames: A to B and B to C become A to C. If the chain returns to its
      // start, as in A to B and B to A, nothing is reported.
      case kFileRenamed: {
        const CString start = e.String1();
        bool drop = false;
        for (size_t j = i + 1; j < queue.size() && !drop; ++j) {
          if (dropped[j] || queue[j].Minor() != kFileRenamed) continue;
          const VXEvent& later = queue[j];
          // Another file renamed to the old name later is a rename of its own.
          if (later.String1() == e.String2()) {
            e.String2() = later.String2();
            e.Data2() = later.Data2();
            if (e.String2() == start) drop = true;
            dropped[j] = true;
            dropFromOut(later);
          }
        }
        if (!drop) emit(e);
        break;
      }
      // A folder that was added and then renamed is reported once, added under its last name:
      // C:\NEW renamed to C:\TRIP gives added C:\TRIP. The entry in out takes the new name, so a
      // further rename finds it again.
      case kFolderRenamed: {
        bool merged = false;
        for (size_t k = 0; k < out.size() && !merged; ++k)
          if (!outDropped[k] && out[k].Minor() == kFolderAdded && out[k].Data1() == e.Data1() &&
              out[k].String1() == e.String1()) {
            out[k].String1() = e.String2();
            merged = true;
          }
        if (!merged) emit(e);
        break;
      }
      default:
        emit(e);
        break;
    }
  }
  VXEventArray result;
  for (size_t k = 0; k < out.size(); ++k)
    if (!outDropped[k]) result.push_back(out[k]);
  return result;
}

// Merges under the queue lock but raises the events after releasing it, so that workers can go on
// queueing while receivers run. The watcher calls it, and EndMonitorFolder on its caller's thread.
void VXFileSystemMonitor::FlushQueue(bool bForce) {
  if (m_bPaused || !m_pFileSystem || !m_pFileSystem->EventQueue()) return;
  VXEventArray out;
  try {
    VXCriticalSectionLock lock(&m_QueueLock);
    if (m_EventQueue.empty()) return;
    const VXFSMonitorTimings timings = Timings();
    // A small queue waits until it has been quiet. With FlushCount at 100 and QuietPeriod at 5000,
    // 40 events stay if the last came 2000 ms ago and go out after 5000 ms; 100 events, or a
    // forced call, go out at once.
    if (m_EventQueue.size() < timings.FlushCount && !bForce && GetTickCount64() - m_nLastEvent < timings.QuietPeriod)
      return;
    CTZLogfileMethodTracker tracker(m_pFileSystem->LogFile(), 10, u"VXFileSystemMonitor::FlushQueue", __LINE__,
                                    u"" __FILE__);
    out = MergeEvents(m_EventQueue);
    VXEventArray().swap(m_EventQueue);  // a burst's room is given back, not kept for the next
  } catch (...) {
    // Unwinding has released the lock, so it is taken again. The burst that could not be merged is
    // given up.
    VXCriticalSectionLock lock(&m_QueueLock);
    m_EventQueue.clear();
    m_nLastEvent = 0;
    return;
  }
  try {
    for (const VXEvent& e : out) m_pFileSystem->RaiseEvent(&e);
    // Idle time counts anew from the delivery, not from the last change.
    m_nLastEvent = GetTickCount64();
  } catch (...) {
    VXCriticalSectionLock lock(&m_QueueLock);
    m_EventQueue.clear();
    m_nLastEvent = 0;
  }
}

// ---- The file system's front ----

bool VXFileSystem::BeginMonitorFolder(const CString& strFolder, bool bSubtree, DWORD dwNotifyFilter) {
  return m_pMonitor && m_pMonitor->BeginMonitorFolder(strFolder, bSubtree, dwNotifyFilter);
}

void VXFileSystem::EndMonitorFolder(const CString& strFolder) {
  if (m_pMonitor) m_pMonitor->EndMonitorFolder(strFolder);
}

void VXFileSystem::EnableFolderMonitoring(bool bOn) {
  if (m_pMonitor) m_pMonitor->Enable(bOn);
}

void VXFileSystem::PauseFolderMonitoring(bool bOn) {
  if (m_pMonitor) m_pMonitor->Pause(bOn);
}

// Paths are kept in upper case and at most once, so calls are not counted: one call with false
// undoes any number with true. The path has to match in full what HandleRecords builds from folder
// and name.
void VXFileSystem::IgnoreFileChanges(const CString& strPath, bool bIgnore) {
  CString upper = strPath;
  upper.MakeUpper();
  VXCriticalSectionLock lock(&m_IgnoredFileChangesLock);
  const auto it = std::find(m_IgnoredFileChanges.begin(), m_IgnoredFileChanges.end(), upper);
  if (bIgnore && it == m_IgnoredFileChanges.end()) m_IgnoredFileChanges.push_back(upper);
  if (!bIgnore && it != m_IgnoredFileChanges.end()) m_IgnoredFileChanges.erase(it);
}

bool VXFileSystem::FileChangesIgnored(const CString& strPath) const {
  // Worker threads ask here for every record while others edit the list, hence the lock. An empty
  // list returns before the path is copied.
  VXCriticalSectionLock lock(&m_IgnoredFileChangesLock);
  if (m_IgnoredFileChanges.empty()) return false;
  CString upper = strPath;
  upper.MakeUpper();
  return std::find(m_IgnoredFileChanges.begin(), m_IgnoredFileChanges.end(), upper) != m_IgnoredFileChanges.end();
}

bool VXFileSystem::FolderMonitoringEnabled() const { return m_pMonitor && m_pMonitor->Enabled(); }
bool VXFileSystem::FolderMonitoringPaused() const { return m_pMonitor && m_pMonitor->Paused(); }

UINT VXFileSystem::FolderMonitoringEventCount() const { return m_pMonitor ? m_pMonitor->GetEventCount() : 0; }

ULONGLONG VXFileSystem::FolderMonitoringIdleTime() const {
  if (!m_pMonitor) return 999999;
  // Changes still waiting in the queue count as activity, however old they are.
  if (m_pMonitor->GetEventCount() > 0) return 0;
  return m_pMonitor->GetIdleDuration();
}

// Suspends monitoring for the life of this object. Pausing holds events back for later, disabling
// discards them. A null file system makes both ends do nothing.
VXFileSystem::VXFSMonitorDisabler::VXFSMonitorDisabler(VXFileSystem* pFileSystem, bool bPause)
    : m_pFileSystem(pFileSystem), m_bPause(bPause), m_bPrevious(false) {
  if (!m_pFileSystem) return;
  if (m_bPause) {
    // m_bPrevious means "was already paused" here and "was enabled" in the other branch, so the
    // destructor tests it in opposite senses.
    m_bPrevious = m_pFileSystem->FolderMonitoringPaused();
    if (!m_bPrevious) m_pFileSystem->PauseFolderMonitoring(true);
  } else {
    m_bPrevious = m_pFileSystem->FolderMonitoringEnabled();
    if (m_bPrevious) m_pFileSystem->EnableFolderMonitoring(false);
  }
}

// Undoes only what the constructor changed. In nested use the inner object finds monitoring
// already paused and leaves it so; the outer one resumes it. Exceptions are swallowed because one
// leaving a destructor would end the program.
VXFileSystem::VXFSMonitorDisabler::~VXFSMonitorDisabler() {
  try {
    if (!m_pFileSystem) return;
    if (m_bPause) {
      if (!m_bPrevious) m_pFileSystem->PauseFolderMonitoring(false);
    } else if (m_bPrevious) {
      m_pFileSystem->EnableFolderMonitoring(true);
    }
  } catch (...) {
  }
}
