// VXPrintQueue: the printer list, its enumeration thread, the last printer
// and the device cache (see VXPrintQueue.h; the jobs are in
// VXPrintQueueJobs.cpp).
#include "src/app/printing/VXPrintQueue.h"

#include <mutex>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "sq/VXSettingsStore.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintQueueWorker.h"

// The lock lives beside the data it guards, and queue and runs hold the shelf through shared
// pointers, so whichever lets go last frees both together.
struct VXPrintQueue::SPrinterShelf {
  mutable VXCriticalSection lock;
  CString defaultName;
  std::vector<SPrinterInfo> printers;
};

// One enumeration run: the slow spooler calls first, then the results
// replace the shelf's under its lock.
class CVXPrinterEnumDelegate : public VXDelegate {
 public:
  // The shelf is co-owned, but the log is a plain pointer, so it has to stay alive until the run's
  // thread has ended.
  CVXPrinterEnumDelegate(std::shared_ptr<VXPrintQueue::SPrinterShelf> shelf, CTZLLogfile* log)
      : VXDelegate(u"CVXPrinterEnumDelegate"), m_shelf(std::move(shelf)), m_log(log) {}

  DWORD Invoke() override {
    try {
      VXPrinter printer(m_log);
      std::vector<SPrinterInfo> printers;
      printer.ListPrinters(printers);
      // A stopped run leaves the list as the last whole run left it.
      if (IsKilled()) return 0;
      CString defaultName = VXPrinter::GetDefaultPrinterName();
      // Checked again because a stop may arrive during the name call; the list and the name are
      // stored together or not at all.
      if (IsKilled()) return 0;
      VXCriticalSectionLock hold(&m_shelf->lock);
      // The swap leaves the old list in the local vector, which is destroyed after the guard, so
      // readers do not wait while it is freed.
      m_shelf->printers.swap(printers);
      m_shelf->defaultName = defaultName;
    } catch (...) {
      if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
    return 0;
  }

 private:
  std::shared_ptr<VXPrintQueue::SPrinterShelf> m_shelf;
  CTZLLogfile* m_log;
};

namespace {

// Runs that outlived Stop's wait: kept until their threads have ended, since
// a delegate must not go while its thread runs.
std::mutex g_printQueueAbandonedLock;
std::vector<std::unique_ptr<CVXPrinterEnumDelegate>> g_printQueueAbandoned;

void PrintQueueReapAbandoned() {
  std::lock_guard<std::mutex> hold(g_printQueueAbandonedLock);
  // A wait of 0 only polls: ended runs are erased, the others stay for a later call.
  std::erase_if(g_printQueueAbandoned, [](const auto& run) { return run->WaitForThreadEnd(0); });
}

}  // namespace

VXPrintQueue::VXPrintQueue(CTZLLogfile* log)
    : m_log(log), m_worker(std::make_unique<CPQDelegate>(this)), m_printers(std::make_shared<SPrinterShelf>()) {}

VXPrintQueue::~VXPrintQueue() { Stop(); }

void VXPrintQueue::StartEnumeration() {
  StopEnumeration();
  m_enumerator = std::make_unique<CVXPrinterEnumDelegate>(m_printers, m_log);
  if (m_enumerator->BeginInvoke(-1, false)) return;
  if (m_log) m_log->AddWarning(u"Print: The printer list cannot be read: its thread did not start.", 1, __LINE__,
                               RK_SOURCE_FILE);
  // With no run left, a wait for the printer list returns at once instead of waiting for a thread
  // that never started.
  m_enumerator.reset();
}

void VXPrintQueue::StopEnumeration() {
  PrintQueueReapAbandoned();
  if (!m_enumerator) return;
  // Both waits must succeed before the delegate may be deleted; if either fails, the run is moved
  // to the abandoned list below.
  if (m_enumerator->KillAndWait(m_stopWait) && m_enumerator->WaitForThreadEnd(m_stopWait)) {
    m_enumerator.reset();
    return;
  }
  if (m_log)
    m_log->AddWarning(u"Print: The printers are still being listed; the queue stops without waiting for them.", 1,
                      __LINE__, RK_SOURCE_FILE);
  std::lock_guard<std::mutex> hold(g_printQueueAbandonedLock);
  g_printQueueAbandoned.push_back(std::move(m_enumerator));
}

bool VXPrintQueue::WaitForPrinterListForTesting(DWORD milliseconds) const {
  return !m_enumerator || m_enumerator->AsynchResult().Wait(milliseconds);
}

// The limit applies to each run in turn: with three runs and 1000 ms the call can take about 3
// seconds, holding the list's lock throughout.
bool VXPrintQueue::WaitForAbandonedRunsForTesting(DWORD milliseconds) {
  std::lock_guard<std::mutex> hold(g_printQueueAbandonedLock);
  for (const auto& run : g_printQueueAbandoned)
    if (!run->WaitForThreadEnd(milliseconds)) return false;
  g_printQueueAbandoned.clear();
  return true;
}

CString VXPrintQueue::GetDefaultPrinterName() const {
  VXCriticalSectionLock hold(&m_printers->lock);
  return m_printers->defaultName;
}

std::vector<SPrinterInfo> VXPrintQueue::GetPrinters() const {
  VXCriticalSectionLock hold(&m_printers->lock);
  return m_printers->printers;
}

CString VXPrintQueue::GetLastPrinter() const {
  CString last = VXSettingsStore::Instance()->GetStringUM(u"printui.queue.lastprinter", u"");
  // The fallback is itself empty until a run has stored a default name.
  return last.IsEmpty() ? GetDefaultPrinterName() : last;
}

// The lock is held across the spooler read, so two threads missing on the same printer read it
// once, while lookups of other printers wait too.
SPrinterDevice* VXPrintQueue::GetPrinterDevice(const CString& printer) {
  std::lock_guard<std::mutex> hold(m_devicesLock);
  if (auto found = m_devices.find(printer); found != m_devices.end()) return found->second.get();
  HGLOBAL devNames = nullptr, devMode = nullptr;
  VXPrinter spooler(m_log);
  if (!spooler.GetPrinterDevice(printer, &devNames, &devMode)) return nullptr;
  // The map is touched only after a successful read, since operator[] would otherwise leave a null
  // entry that later calls take for a hit.
  auto& entry = m_devices[printer];
  // The constructor takes the mode before the names, the reverse of the read above; both are
  // HGLOBAL, so the compiler would not notice a swap.
  entry = std::make_unique<SPrinterDevice>(devMode, devNames);
  return entry.get();
}

void VXPrintQueue::SetPrinterDevice(const CString& printer, std::unique_ptr<SPrinterDevice> entry) {
  std::lock_guard<std::mutex> hold(m_devicesLock);
  // Replacing an entry ends the life of any pointer GetPrinterDevice returned for that name.
  m_devices[printer] = std::move(entry);
}
