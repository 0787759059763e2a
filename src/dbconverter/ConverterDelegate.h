#pragma once
// CConverterDelegate, the converter's worker: each start runs one
// conversion on a thread of its own ("ConverterDelegate"), so that the
// dialog stays responsive. It owns the one run object that serves every
// conversion of the program run; the run reports through its registered
// message, the worker itself reports nothing. What the run throws is
// logged here and goes no further.
//
// The dialog sets the three paths before each start and never starts while
// a conversion runs, so at most one worker thread exists at a time.
#include <memory>

#include "base/VXDelegate.h"
#include "win32/WinString.h"

class CDBConverter;
class CRKEngine5;
class CRKFile;
class CTZLLogfile;
class CWnd;

class CConverterDelegate : public VXDelegate {
 public:
  static constexpr const char16_t* kThreadName = u"ConverterDelegate";

  // The run reports to the dialog and writes into the protocol (null: no
  // protocol file) through the engine, logging into the log (neither owned).
  CConverterDelegate(CWnd* dialog, CRKFile* protocol, CRKEngine5* engine, CTZLLogfile* log);
  ~CConverterDelegate() override;

  // cache: empty when the old off-line cache is not taken over.
  void SetPaths(const CString& source, const CString& target, const CString& cache);
  const CString& GetSource() const { return m_source; }
  const CString& GetTarget() const { return m_target; }
  CDBConverter& GetConverter() { return *m_converter; }

  // Runs the conversion and catches what it throws; 0.
  DWORD Invoke() override;

 private:
  CString m_source;
  CString m_target;
  CString m_cache;
  CTZLLogfile* m_log = nullptr;
  std::unique_ptr<CDBConverter> m_converter;
};
