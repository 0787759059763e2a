#pragma once
// The Google Maps geocoder: addresses around a position with their
// elevation (reverse lookup), and the address search.
//
// The base address is the per-user setting "geo.google.baseurl"
// (https://maps.googleapis.com by default). The service refuses requests
// without a key: the setting "geo.google.apikey" (empty by default, never
// logged) is sent as its "key" parameter when set, and a refusal (a status
// other than "OK") fails the lookup with the service's status and message
// as the last error.
#include "geo/VXGeoCoder.h"

class VXGEO_API VXGeoCoderGoogle : public VXGeoCoder {
 public:
  VXGeoCoderGoogle(CTZLLogfile* log, ULONG timeout);

  CString ServiceName() override;
  // Radius, maximum and country are not used. The elevation request for the
  // places without an elevation is sent also when there are none; its
  // outcome is the result.
  bool ReverseGeocodeLatLng(double latitude, double longitude, Records& results, double radius, unsigned int maxResults,
                            LPCWSTR language, LPCWSTR country, LPCWSTR fallbackLanguage) override;
  bool Search(const CString& text, Records& results, LPCWSTR language, LPCWSTR country,
              LPCWSTR fallbackLanguage) override;

 protected:
  // Appends every accepted result; an answer without "status" is read.
  virtual bool ParseJSON(const CString& answer, Records& results);
  // Each result's elevation goes to every record within 0.000001 degrees
  // of its location.
  virtual bool ParseJSONElevation(const CString& answer, Records& results);
  // The first result's elevation.
  virtual bool ParseJSONElevation(const CString& answer, SGeoInfoRec& record);

 private:
  CString Address(const CString& pathAndQuery, LPCWSTR language, LPCWSTR fallbackLanguage) const;
  // A refusal of the service (its status and message) becomes the last
  // error and is logged; always false.
  bool Refused(const CString& refusal);
};
