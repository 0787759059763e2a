#pragma once
// VXPrintQueue: the program's one print queue (the application object makes
// it at start-up with its log and deletes it at exit). What it holds here
// are its printer services: the list of installed printers with the default
// printer's name, both filled by an enumeration thread that each Start runs
// once (the main frame starts the queue after every opening of a database),
// the last printer the user chose, and a cache of device settings per
// printer that is never invalidated.
//
// Threads: the enumeration thread replaces the list and the default name
// under the printer lock after its slow spooler calls; readers copy them
// under the same lock and never keep a reference. The device cache and the
// last-printer setting belong to the user-interface thread (no lock).
// Stop waits for the enumeration a bounded time: a spooler that does not
// answer cannot hold up the closing of a database. A thread that outlives
// the wait finishes into state it shares with the queue, so it never
// touches a queue that is gone.
//
// Error rule: failures are logged and answered with null or an empty text;
// nothing throws.
#include <map>
#include <memory>
#include <vector>

#include "src/app/printing/VXPrinter.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;
class CVXPrinterEnumDelegate;

class VXPrintQueue {
 public:
  // How long Stop waits for the enumeration by default: the spooler's
  // server gives up within 5 seconds a request, and a run makes three.
  static constexpr DWORD kEnumerationStopWait = 30000;

  explicit VXPrintQueue(CTZLLogfile* log);
  virtual ~VXPrintQueue();
  VXPrintQueue(const VXPrintQueue&) = delete;
  VXPrintQueue& operator=(const VXPrintQueue&) = delete;

  // Begins a fresh enumeration of the printers (a run still going from an
  // earlier Start is stopped first).
  virtual bool Start();
  // Ends the enumeration run, waiting at most the stop wait.
  virtual void Stop();

  CString GetDefaultPrinterName() const;
  // A copy of the printer list (empty until the first run has finished).
  std::vector<SPrinterInfo> GetPrinters() const;
  // The printer the user chose last ("printui.queue.lastprinter"), else the
  // default printer's name.
  CString GetLastPrinter() const;
  // The cached device settings of the printer, read and cached on a miss;
  // null when they cannot be read (nothing is cached, so the next call tries
  // again). The entry stays the queue's.
  SPrinterDevice* GetPrinterDevice(const CString& printer);
  CTZLLogfile* GetLog() const { return m_log; }

  // Tests: waits until the last enumeration run has stored its result (true
  // also when none was started); shortens the stop wait.
  bool WaitForPrinterListForTesting(DWORD milliseconds) const;
  void SetStopWaitForTesting(DWORD milliseconds) { m_stopWait = milliseconds; }
  // Waits until every run that outlived a Stop has ended and is gone.
  static bool WaitForAbandonedRunsForTesting(DWORD milliseconds);

 protected:
  // Stores the entry under the name; one stored before under it is freed.
  void SetPrinterDevice(const CString& printer, std::unique_ptr<SPrinterDevice> entry);

 private:
  friend class CVXPrinterEnumDelegate;
  struct SPrinterShelf;

  CTZLLogfile* m_log;
  // The printer lock with what it guards, shared with the enumeration thread.
  std::shared_ptr<SPrinterShelf> m_printers;
  std::map<CString, std::unique_ptr<SPrinterDevice>> m_devices;
  std::unique_ptr<CVXPrinterEnumDelegate> m_enumerator;
  DWORD m_stopWait = kEnumerationStopWait;
};
