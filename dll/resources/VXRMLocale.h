#pragma once
// The locale data of the resource file: the countries (ISO 3166-1 codes,
// top-level domain, names in every language of the file) and the time
// zones (tag, names, offset from UTC in minutes), both in file order. The
// loader's LoadLocaleData refills both lists on every load; nothing else
// changes them. The geo-location features read the records and address the
// time zones by position.
//
// The lookups are linear, the first match in file order wins; a miss
// answers false and leaves the iterator at the end of Countries. No lock:
// filled on the loading thread, only read afterwards.
#include <vector>

#include "base/VXLangString.h"
#include "resources/VXResMgrExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;

class VXRESMGR_API VXRMLocale {
 public:
  struct SCountry {
    CString A2;
    CString A3;
    // No attribute fills it.
    CString Spare;
    // The tld attribute, else a copy of A2.
    CString TLD;
    std::vector<VXLangString> Names;
  };
  struct STimeZone {
    CString Tag;
    std::vector<VXLangString> Names;
    LONG Offset = 0;
  };
  typedef std::vector<SCountry> CountryArray;
  typedef std::vector<STimeZone> TimeZoneArray;

  explicit VXRMLocale(CTZLLogfile* log = nullptr);
  VXRMLocale(const VXRMLocale& other);
  VXRMLocale& operator=(const VXRMLocale& other);
  virtual ~VXRMLocale();

  void SetLogFile(CTZLLogfile* log);
  CTZLLogfile* Log() const { return m_log; }
  const CountryArray& Countries() const;
  const TimeZoneArray& TimeZones() const;

  // Codes compare exactly, with case ("de" does not find "DE").
  bool GetCountryFromA2(const CString& strCode, CountryArray::const_iterator& it) const;
  bool GetCountryFromA3(const CString& strCode, CountryArray::const_iterator& it) const;
  // A name entry equal to the given one: codes ignoring case, texts exactly.
  bool GetCountryFromName(const VXLangString& name, CountryArray::const_iterator& it) const;

 private:
  // The loader's locale step is the one writer of the lists.
  friend class VXRMLoader;

  CTZLLogfile* m_log;
  CountryArray m_countries;
  TimeZoneArray m_timeZones;
};
