/*
 * Runs a single-request mailbox between an owner's thread and a worker. EnqueueFile stores the
 * request and sets the request event; Invoke wakes on it and calls Load, which copies the request,
 * waits for a semaphore slot, lets the plug-in fill the image and posts the outcome. The idle
 * event tells the owner when the image may be taken, and the abort event cuts a load short. Where
 * both locks are held, the image lock is taken before the state lock.
 */
#include "plugincore/VXPILoaderDelegate.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "ui/AfxWin.h"
#include "win32/Handle.h"
#include "win32/ScopeExit.h"
#include "win32/Semaphore.h"
#include "win32/Sync.h"
#include "win32/SystemInfo.h"

namespace {
constexpr DWORD kLoaderCancelWaitMs = 60000;
constexpr char16_t kLoaderSemaphoreName[] = u"VXPILoaderDelegateSema";

std::atomic<ULONG> g_loaderResultsMade{0};
std::atomic<ULONG> g_loaderResultsFreed{0};

std::mutex g_loaderSemaphoreLock;
CString g_loaderSemaphoreOverride;  // empty: the real name

// Invoke asks for the name once per worker, so a changed override reaches only workers started
// afterwards.
CString LoaderSemaphoreName() {
  std::lock_guard<std::mutex> guard(g_loaderSemaphoreLock);
  return g_loaderSemaphoreOverride.IsEmpty() ? CString(kLoaderSemaphoreName) : g_loaderSemaphoreOverride;
}

void SetLoaderSemaphoreOverride(const CString& name) {
  std::lock_guard<std::mutex> guard(g_loaderSemaphoreLock);
  g_loaderSemaphoreOverride = name;
}
}  // namespace

VXPILoaderSemaphoreForTesting::VXPILoaderSemaphoreForTesting(const CString& name) {
  SetLoaderSemaphoreOverride(name);
}

VXPILoaderSemaphoreForTesting::~VXPILoaderSemaphoreForTesting() { SetLoaderSemaphoreOverride(CString()); }

void* VXPILoaderDelegate::SLoaderResult::operator new(size_t size) {
  void* record = ::operator new(size);
  // Counted after the allocation, so one that throws leaves the count alone.
  ++g_loaderResultsMade;
  return record;
}

void VXPILoaderDelegate::SLoaderResult::operator delete(void* record) noexcept {
  if (!record) return;
  ++g_loaderResultsFreed;
  ::operator delete(record);
}

void VXPILoaderDelegate::ResultCountsForTesting(ULONG& made, ULONG& freed) {
  // Freed is read before made: a record freed between the two reads was also made by then, so
  // freed cannot come out larger than made.
  freed = g_loaderResultsFreed.load();
  made = g_loaderResultsMade.load();
}

const UINT VXPILoaderDelegate::MSG = RegisterWindowMessageW(u"VXPILoaderDelegateMsg");

// All three events are manual-reset and stay set until code resets them. Idle starts set, so
// Cancel returns at once and GetFile is not refused before the first load.
VXPILoaderDelegate::VXPILoaderDelegate(const VXPIFileFormat::SLoadInfo* loadInfo, CWnd* notifier)
    : VXDelegate(CString(u"VXPILoaderDelegate")),
      m_pNotifierWindow(notifier),
      m_hNotifier(notifier ? notifier->GetSafeHwnd() : nullptr),
      m_LoadInfo(loadInfo ? *loadInfo : VXPIFileFormat::SLoadInfo()),
      m_pImage(new VXPIP(nullptr, false)),
      m_hRequest(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hIdle(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      m_hAbort(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  m_pImage->SetLogFile(VXPlugInManager::Instance()->LogFile());
}

VXPILoaderDelegate::~VXPILoaderDelegate() {
  // A worker must not outlive what it works on.
  Kill();
  WaitForThreadEnd(INFINITE);
  delete m_pImage;
  CloseHandle(m_hRequest);
  CloseHandle(m_hIdle);
  CloseHandle(m_hAbort);
}

void VXPILoaderDelegate::EnqueueFile(const CString& file, int page, DWORD flags) {
  Cancel();
  ResetEvent(m_hAbort);
  {
    // The fields, the serial and the event change under one lock, so TakeRequest cannot mix two
    // requests and the end of a load cannot clear the event of a newer one.
    CSingleLock lock(&m_StateLock, TRUE);
    m_strFileName = file;
    m_nPage = page;
    m_dwRequestFlags = flags;
    m_LoadInfo.Page = static_cast<UINT>(page);
    ++m_nRequestSerial;
    SetEvent(m_hRequest);
  }
}

void VXPILoaderDelegate::Kill() {
  VXDelegate::Kill();
  std::lock_guard<std::mutex> guard(m_plugInLock);
  if (VXPIFileFormat* plugIn = m_pPlugIn.load()) plugIn->AbortLoad();
}

void VXPILoaderDelegate::Cancel() {
  if (WaitForSingleObject(m_hIdle, 0) == WAIT_OBJECT_0) return;
  ResetEvent(m_hRequest);
  // Set before AbortLoad is called: it wakes a worker still waiting for a slot and makes the next
  // progress callback return false.
  SetEvent(m_hAbort);
  {
    std::lock_guard<std::mutex> guard(m_plugInLock);
    if (VXPIFileFormat* plugIn = m_pPlugIn.load()) plugIn->AbortLoad();
  }
  // After a timeout the failure is only logged and the caller goes on, with the old load possibly
  // still running.
  if (WaitForSingleObject(m_hIdle, kLoaderCancelWaitMs) != WAIT_OBJECT_0) {
    if (CTZLLogfile* log = VXPlugInManager::Instance()->LogFile())
      log->AddError(u"VXPILoaderDelegate::Cancel failed in lock", __LINE__, RK_SOURCE_FILE);
  }
  ResetEvent(m_hAbort);
}

bool VXPILoaderDelegate::WaitForCompletion(DWORD milliseconds) {
  return WaitForSingleObject(m_hIdle, milliseconds) == WAIT_OBJECT_0;
}

// The request event stays set while the load runs and is cleared at its end, or earlier by Cancel.
bool VXPILoaderDelegate::IsProcessing() { return WaitForSingleObject(m_hRequest, 0) == WAIT_OBJECT_0; }

// Load holds the image lock while the plug-in decodes, which is what makes this call wait.
bool VXPILoaderDelegate::HasFile() {
  CSingleLock image(&m_ImageLock, TRUE);
  CSingleLock state(&m_StateLock, TRUE);
  return m_eState == Done && m_pImage->HasImage();
}

bool VXPILoaderDelegate::GetFile(VXPIP* target, bool swap) {
  if (!target || WaitForSingleObject(m_hIdle, 0) != WAIT_OBJECT_0) return false;
  CSingleLock image(&m_ImageLock, TRUE);
  bool done = false;
  if (swap) {
    // Emptied first, so the loader's buffer receives no old picture of the target in the exchange.
    target->Unload();
    done = target->Swap(*m_pImage);
  } else {
    done = target->Copy(*m_pImage);
  }
  return done && target->HasImage();
}

CString VXPILoaderDelegate::FileName() {
  CSingleLock lock(&m_StateLock, TRUE);
  return m_strFileName;
}

int VXPILoaderDelegate::Page() {
  CSingleLock lock(&m_StateLock, TRUE);
  return m_nPage;
}

void VXPILoaderDelegate::EndInvoke() { VXDelegate::EndInvoke(); }

bool VXPILoaderDelegate::DoSend(EMsg code, LPARAM value) {
  if (!m_hNotifier) return false;
  // Posting does not wait for the receiver, so the worker can finish even while the owner's thread
  // is blocked in Cancel.
  return ::PostMessageW(m_hNotifier, MSG, code, value) != FALSE;
}

void VXPILoaderDelegate::ChangeStateMT(EState state) {
  CSingleLock lock(&m_StateLock, TRUE);
  m_eState = state;
}

// If request 4 is loading and EnqueueFile raises the request serial to 5, the serials differ and
// load 4 counts as aborted.
bool VXPILoaderDelegate::AbortSet() const {
  // A request that came in without Cancel (while the worker was taking the
  // one before) ends the running load as Cancel would.
  return WaitForSingleObject(m_hAbort, 0) == WAIT_OBJECT_0 || m_nRequestSerial.load() != m_nLoadingSerial.load() ||
         IsKilled();
}

DWORD VXPILoaderDelegate::Identity() const { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(this)); }

VXPILoaderDelegate::SLoaderRequest VXPILoaderDelegate::TakeRequest() {
  CSingleLock lock(&m_StateLock, TRUE);
  // Both serials are equal from here until the next EnqueueFile.
  m_nLoadingSerial = m_nRequestSerial.load();
  return SLoaderRequest{m_strFileName, m_nPage, m_dwRequestFlags, m_LoadInfo, m_nRequestSerial.load()};
}

// Runs inside the plug-in's LoadFile. Without data or a loader address there is nothing to check,
// so the load goes on.
bool VXPILoaderDelegate::PPICB(const VXPIFileFormat::SCBIData* data) {
  if (!data) return true;
  auto* loader = reinterpret_cast<VXPILoaderDelegate*>(data->UserData);
  if (!loader) return true;
  if (loader->AbortSet()) {
    if (CTZLLogfile* log = VXPlugInManager::Instance()->LogFile())
      log->AddFormat(u"    Load aborted", 5, __LINE__, RK_SOURCE_FILE);
    // Tells the notifier early; Load still posts Finished once the plug-in returns.
    loader->DoSend(Aborted, 0);
    return false;
  }
  if (data->Kind == VXPIFileFormat::CBKProgress) loader->DoSend(Progress, static_cast<LPARAM>(data->Value));
  return true;
}

void VXPILoaderDelegate::Load(HANDLE semaphore) {
  VXPlugInManager* manager = VXPlugInManager::Instance();
  CTZLLogfile* log = manager->LogFile();
  if (log) log->AddFormat(u"VXPILoaderDelegate::Pending", 10, __LINE__, RK_SOURCE_FILE);
  // Idle is cleared before the request is taken; otherwise Cancel could find the loader idle and
  // return while this request is already on its way to the plug-in.
  ResetEvent(m_hIdle);
  const SLoaderRequest request = TakeRequest();
  // Every way out of a load, an exception included, leaves the loader idle
  // for Cancel and GetFile.
  const auto becomeIdle = [&] {
    CSingleLock lock(&m_StateLock, TRUE);
    // An abort meant for this load must not hit the next one.
    ResetEvent(m_hAbort);
    // A request that came while this one was taken stays pending.
    if (m_nRequestSerial == request.Serial) ResetEvent(m_hRequest);
    // Set last, because a waiting Cancel continues as soon as it sees this event.
    SetEvent(m_hIdle);
  };
  auto idle = plat::MakeScopeExit(becomeIdle);
  // The slot is waited for together with an abort, so that Cancel does not
  // wait for other loaders (or processes) to let go of theirs.
  const HANDLE slotOrAbort[] = {semaphore, m_hAbort, KillEvent()};
  // Index 0 is the slot, 1 an abort, 2 a kill. If several are set, the lowest index wins, so a
  // slot may be taken although an abort is pending. Without a semaphore nothing is loaded and the
  // result is 2.
  const DWORD slot = semaphore ? WaitForMultipleObjects(3, slotOrAbort, FALSE, INFINITE) : WAIT_FAILED;
  auto release = plat::MakeScopeExit([&] {
    // Only a slot really obtained is given back; releasing after an abort would raise the number
    // of parallel loads.
    if (slot == WAIT_OBJECT_0) ReleaseSemaphore(semaphore, 1, nullptr);
  });
  ChangeStateMT(Loading);
  DoSend(Started, 0);
  auto result = std::make_unique<SLoaderResult>(SLoaderResult{0, request.Flags});
  {
    // Held until the state is Done, so HasFile cannot see a half-filled image.
    CSingleLock image(&m_ImageLock, TRUE);
    m_pImage->Unload();
    if (slot == WAIT_OBJECT_0) {
      if (log) log->AddFormat(u"  %08X Loading %s", 5, __LINE__, RK_SOURCE_FILE, Identity(), request.File);
      VXPIFileFormat* plugIn = manager->GetPlugInForFile(request.File);
      m_pPlugIn = plugIn;
      if (!plugIn) {
        if (log) log->AddFormat(u"  No plug-in found to handle this format", 10, __LINE__, RK_SOURCE_FILE);
      } else {
        plugIn->SetCallBack(&VXPILoaderDelegate::PPICB, reinterpret_cast<ULONG_PTR>(this));
        // LoadFile gets a changeable pointer, so it works on a copy and cannot alter the options
        // of later requests.
        VXPIFileFormat::SLoadInfo options = request.LoadInfo;
        const bool loaded = plugIn->LoadFile(request.File, m_pImage, &options, true);
        // Success without a picture counts as failure, and whatever a failed load left in the
        // image is dropped.
        if (!loaded || !m_pImage->HasImage()) {
          m_pImage->Unload();
          VXPlugInBase::EErrorClass errorClass = VXPlugInBase::ECNone;
          CString errorText;
          plugIn->GetLastError(errorClass, errorText);
          if (log) {
            CString text;
            text.Format(u"  %08X Failed with %d / '%s'", Identity(), static_cast<int>(errorClass),
                        errorText.GetString());
            log->AddWarning(text.GetString(), 0, __LINE__, RK_SOURCE_FILE);
          }
        } else if (log) {
          log->AddFormat(u"  %08X Loaded with %d/%d", 10, __LINE__, RK_SOURCE_FILE, Identity(), m_pImage->Width(),
                         m_pImage->Height());
        }
      }
    }
    // Done means ended, not succeeded, which is why HasFile also asks for an image.
    ChangeStateMT(Done);
  }
  // Worked out before becomeIdle, which resets the abort event and lets the owner swap the picture
  // out. Read later, an aborted or good load could be reported wrongly.
  const bool aborted = slot != WAIT_OBJECT_0 || AbortSet();
  result->Result = aborted ? 2 : (m_pImage->HasImage() ? 1 : 0);
  // The guard is disarmed and the step run by hand, so the loader is already idle when Finished
  // arrives and GetFile succeeds from its handler.
  idle.Release();
  becomeIdle();
  // Ownership passes to the receiver only if the post succeeded; otherwise the record is freed
  // here.
  if (DoSend(Finished, reinterpret_cast<LPARAM>(result.get()))) result.release();
}

DWORD VXPILoaderDelegate::Invoke() {
  VXPlugInManager* manager = VXPlugInManager::Instance();
  CTZLLogfile* log = manager->LogFile();
  CTZLogfileMethodTracker tracker(log, 10, u"VXPILoaderDelegate::Invoke", __LINE__, RK_SOURCE_FILE);
  // Kill comes first, so it wins when a request is pending too.
  const HANDLE wakers[] = {KillEvent(), m_hRequest};
  SetEvent(m_hIdle);
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  // Eight processors give 16 slots; a reported zero is treated as one and gives 2.
  const LONG slots = static_cast<LONG>(std::max<DWORD>(info.dwNumberOfProcessors, 1) * 2);
  // If the named semaphore already exists it is opened with its current count, and the numbers
  // passed here are ignored.
  HANDLE semaphore = CreateSemaphoreW(nullptr, slots, slots, LoaderSemaphoreName());
  if (!semaphore && log) log->AddError(u"VXPILoaderDelegate: no semaphore", __LINE__, RK_SOURCE_FILE);
  auto closeSemaphore = plat::MakeScopeExit([&] {
    if (semaphore) CloseHandle(semaphore);
  });
  try {
    while (!IsKilled()) {
      // Any outcome but the request goes back to the loop condition, which ends the loop after a
      // kill.
      if (WaitForMultipleObjects(2, wakers, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) continue;
      Load(semaphore);
    }
  } catch (const CException& e) {
    char16_t text[512] = {};
    e.GetErrorMessage(text, 512);
    if (log) log->AddError(text, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE, u"...");
  }
  {
    // Cancel may be calling the plug-in: the instance goes only after it.
    std::lock_guard<std::mutex> guard(m_plugInLock);
    m_pPlugIn = nullptr;
  }
  // Comes after the pointer is cleared, so Cancel and Kill no longer reach the plug-in through it.
  manager->SignOffThread(GetCurrentThreadId());
  ChangeStateMT(Idle);
  // Set again on the way out, so that nobody waits for a worker that has ended.
  SetEvent(m_hIdle);
  ResetEvent(m_hAbort);
  return 0;
}
