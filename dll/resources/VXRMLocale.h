#pragma once
// The locale data of the resource file (countries and time zones). Here is
// the log it is handed; the two lists, their lookups and the loader step
// come with the locale data itself.
#include "resources/VXResMgrExport.h"

class CTZLLogfile;

class VXRESMGR_API VXRMLocale {
 public:
  explicit VXRMLocale(CTZLLogfile* log = nullptr) : m_log(log) {}
  VXRMLocale(const VXRMLocale&) = default;
  VXRMLocale& operator=(const VXRMLocale&) = default;
  virtual ~VXRMLocale() = default;

  void SetLogFile(CTZLLogfile* log) { m_log = log; }
  CTZLLogfile* Log() const { return m_log; }

 private:
  CTZLLogfile* m_log;
};
