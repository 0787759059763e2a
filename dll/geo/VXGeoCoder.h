#pragma once
// Geocoders: a position into the places around it (reverse lookup), a place
// name into places with positions (search), through a public web service.
// VXGeoCoder is the base of the two services' classes (VXGeoCoderGeoNamesOrg.h,
// VXGeoCoderGoogle.h); each owns one fetcher (VXWGet) and is not copied.
//
// The service's base address is a per-user setting of the program's
// settings store, https by default (geo.geonames.baseurl,
// geo.google.baseurl); every text of a request is percent-encoded as a query
// component, so that no name, language or key can add or change a parameter.
//
// Threading: a geocoder runs on the calling thread and blocks it until all
// its requests are done; it serves one lookup at a time.
//
// Error rule: lookups and parse operations answer bool; every exception
// from below is caught, logged as an error and answered with false. Failed
// fetches are not retried (the fetcher has logged their cause).
#include <memory>
#include <vector>

#include "geo/VXGeoExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;
class VXWGet;

class VXGEO_API VXGeoCoder {
 public:
  struct VXGEO_API SGeoInfoRec {
    // Every number and flag 0, every text empty.
    SGeoInfoRec();
    void Clear();

    enum : DWORD {
      kTimeZoneSet = 1,           // timeZoneOffset holds a value
      kElevationFromService = 2,  // elevation came from an elevation service
    };
    DWORD flags = 0;
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
    double elevation = 0;  // metres
    double distance = 0;   // kilometres from the queried position
    CString address;       // the whole address in one line
    CString postalCode;
    CString city;
    CString location;  // a smaller place inside or near the city
    CString street;
    CString streetNumber;
    CString countryCode;   // two letters
    CString countryCode3;  // three letters
    CString country;
    CString state;           // first-level administrative area
    CString featureCode;     // GeoNames' feature code, upper case
    int timeZoneOffset = 0;  // minutes from UTC
  };
  using Records = std::vector<SGeoInfoRec>;

  // The log is not owned and may be null; the time-out goes to the fetcher.
  VXGeoCoder(CTZLLogfile* log, ULONG timeout);
  virtual ~VXGeoCoder();
  VXGeoCoder(const VXGeoCoder&) = delete;
  VXGeoCoder& operator=(const VXGeoCoder&) = delete;

  // VXWGet::IsConnectedToTheInternet.
  static bool IsOnline(LPCWSTR testUrl);

  // The host name of the service, for messages about it.
  virtual CString ServiceName() = 0;
  virtual const CString& LastError() const { return m_lastError; }
  // Radius in kilometres; language, country and fallback language may be
  // null. The language sent is the language, else the fallback language.
  virtual bool ReverseGeocodeLatLng(double latitude, double longitude, Records& results, double radius,
                                    unsigned int maxResults, LPCWSTR language, LPCWSTR country,
                                    LPCWSTR fallbackLanguage) = 0;
  virtual bool Search(const CString& text, Records& results, LPCWSTR language, LPCWSTR country,
                      LPCWSTR fallbackLanguage) = 0;

 protected:
  // Runs the step and answers its result; an exception is logged and
  // answered with false.
  template <typename Step>
  bool Guarded(Step&& step) {
    try {
      return step();
    } catch (...) {
      LogCurrentException();
      return false;
    }
  }
  void LogCurrentException();
  void LogInformal(const CString& text, int level);
  // The per-user setting, or the default when it is not set.
  static CString Setting(LPCWSTR key, LPCWSTR defaultValue);
  // The setting's address without a trailing slash.
  static CString BaseAddress(LPCWSTR key, LPCWSTR defaultValue);
  // The text as a query component (UTF-8 bytes percent-encoded, delimiters
  // too); empty when it cannot be encoded.
  static CString QueryText(const CString& text);
  // "&<name>=<language>" with the language or the fallback, or empty.
  static CString LanguageParameter(LPCWSTR name, LPCWSTR language, LPCWSTR fallbackLanguage);
  // The host of an address, or the address when it has none.
  static CString HostOf(const CString& address);
  // Each record whose state is empty takes the first record's state that
  // has one.
  static void FillDownState(Records& records);

  CTZLLogfile* m_log;
  std::unique_ptr<VXWGet> m_fetcher;
  CString m_lastError;
};
