#pragma once
// What one scan could not catalogue, each thing logged once with its POSIX
// path (the form a person finds it by) and counted for the scan's end:
// - a name the listings left out (its Windows form is too long), which the
//   platform reports on whichever thread listed it, read-ahead readers too;
//   it belongs to every running scan whose folders hold the path;
// - a folder the drive table does not cover;
// - a folder whose entries cannot be read (its files are unknown).
// A scan makes one on its own thread, which AddOrUpdateFolder below it then
// reaches through Current(); outside a scan a note is logged and not counted.
// Any thread may note at once; the scan's object outlives every report, as
// it leaves the registry before it goes.
#include <atomic>
#include <string>
#include <vector>

#include "win32/WinString.h"

class CTZLLogfile;

class CScanUncatalogued {
 public:
  CScanUncatalogued(CTZLLogfile& log, const std::vector<CString>& folders);
  ~CScanUncatalogued();
  CScanUncatalogued(const CScanUncatalogued&) = delete;
  CScanUncatalogued& operator=(const CScanUncatalogued&) = delete;

  // The scan of this thread, or null.
  static CScanUncatalogued* Current();
  // A path of the scan in Windows form, and why it is not catalogued.
  static void Note(CTZLLogfile& log, const CString& windowsPath, const char16_t* why);
  UINT Count() const { return m_count.load(); }

 private:
  void Add(const std::u16string& shown, const char16_t* why);
  static void SkippedName(const std::string& posixPath, const char* why);

  CTZLLogfile& m_log;
  std::vector<std::string> m_roots;  // POSIX, without trailing slash ("" for /)
  std::atomic<UINT> m_count{0};
  CScanUncatalogued* m_outer;
};
