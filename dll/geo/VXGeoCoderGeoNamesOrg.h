#pragma once
// The GeoNames geocoder: nearby places with their terrain height and postal
// code (reverse lookup), and the place search.
//
// The base address is the per-user setting "geo.geonames.baseurl"
// (https://secure.geonames.org by default); the account name is the one
// given, else the setting "geo.geonames.defaultuser" ("demo"). The search
// carries no account name.
#include "geo/VXGeoCoder.h"

class VXGEO_API VXGeoCoderGeoNamesOrg : public VXGeoCoder {
 public:
  // The flag and the second text change no request; the user name may be
  // null.
  VXGeoCoderGeoNamesOrg(CTZLLogfile* log, ULONG timeout, bool userConfigured, LPCWSTR userName, LPCWSTR secondText);

  CString ServiceName() override;
  // True when no place was found; otherwise whether the postal-code
  // request of the last place was fetched.
  bool ReverseGeocodeLatLng(double latitude, double longitude, Records& results, double radius, unsigned int maxResults,
                            LPCWSTR language, LPCWSTR country, LPCWSTR fallbackLanguage) override;
  bool Search(const CString& text, Records& results, LPCWSTR language, LPCWSTR country,
              LPCWSTR fallbackLanguage) override;

 protected:
  // Every place of the members "geonames" and "postalCodes"; false when
  // the answer does not parse or a place cannot be read (the rest of its
  // list is then skipped).
  virtual bool ParseJSON(const CString& answer, Records& results);
  // The terrain height ("astergdem" or "gtopo30") into the record.
  virtual bool ParseJSONGTopo(const CString& answer, SGeoInfoRec& record);
  // The nearest postal code's place and code into the record.
  virtual bool ParseJSONPostalCode(const CString& answer, SGeoInfoRec& record);

 private:
  CString UserName() const;
  CString Address(const CString& pathAndQuery) const;
  void CompletePlace(SGeoInfoRec& record, double latitude, double longitude, double radius, const CString& user,
                     bool& postalCodeFetched);

  bool m_userConfigured;
  CString m_userName;
  CString m_secondText;
};
