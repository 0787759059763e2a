#pragma once
// CGeoProperties: everything geographic the program keeps per user, as one
// property set stored under "geo.config.global": the map page and its
// options, the map and geocoding services with the user's own access keys,
// the language of geo look-ups and the templates that format place names.
// Every user of the set makes its own instance; changes reach others only
// through Store and a later Load.
//
// Error rule: Load never throws (a blob that does not read gives the
// defaults, logged); Store answers whether the blob was written and leaves
// the stored one untouched when it was not.
#include <map>

#include "base/VXPropertyHandler.h"
#include "win32/WinString.h"

class VXGeoCoder;

class CGeoProperties : public VXPropertyHandler {
 public:
  enum EProps : int {
    ePropBasePage = 1,
    ePropMaxFiles = 10,
    ePropBrowserScale = 50,
    ePropGoogleMapsEnabled = 100,
    ePropGoogleMapsAPIKey = 110,
    ePropGeoNamesAPIKey = 210,
    ePropBingMapsEnabled = 500,
    ePropBingMapsAPIKey = 510,
    ePropSearchService = 2000,
    ePropCodingService = 2010,
    ePropLanguage = 2020,
    ePropFormatCity = 2050,
    ePropFormatState = 2051,
    ePropFormatLocation = 2052,
    ePropAutoReverseGeocoding = 2100,
    ePropPanZoomBar = 2500,
    ePropOverviewMap = 2510,
    ePropLocationsShow = 3000,
    ePropResources = 11000,
  };
  // The one container the set lives in.
  static constexpr int kContainer = 1;
  static constexpr const char16_t* kStoreKey = u"geo.config.global";
  static constexpr const char16_t* kPageFile = u"orvidageo_ol.htm";
  // Choice values with a fixed meaning.
  static constexpr DWORD kServiceGoogle = 10;
  static constexpr DWORD kServiceGeoNames = 1;
  static constexpr ULONG kGeoCoderTimeoutMs = 30000;

  // The defaults, then the stored values.
  CGeoProperties();
  ~CGeoProperties() override;

  // Every property registered anew at its default.
  void CreateProperties();
  using VXPropertyHandler::Load;
  // The stored values over the present ones; a missing blob changes nothing.
  void Load();
  // Writes the set in one step; false (logged) when the store refused it.
  bool Store();

  // The reverse-geocoding client of the chosen service; the caller owns it.
  VXGeoCoder* CreateGeoCoder() const;
  // "app.geo.lang", else the user-interface language.
  CString GetLanguage() const;

  // The property a page name stands for (exact case); 0 when none.
  int GetPageProperty(const CString& strPageName) const;
  // The selected choice's value of a string-choice property; 0 when none.
  DWORD GetChoiceData(int id) const;
  bool GetBool(int id) const;
  int GetInt(int id) const;
  CString GetString(int id) const;

 private:
  std::map<CString, int> m_pageNames;
};

// The template with every "{city}" and "{pc}" replaced, outer blanks
// removed; the city itself when the template is empty or has no "{city}".
CString RKFormatCityName(const CString& strTemplate, const CString& strCity, const CString& strPostalCode);
// The same with "{state}".
CString RKFormatStateName(const CString& strTemplate, const CString& strState);
// The same with "{location}".
CString RKFormatLocationName(const CString& strTemplate, const CString& strLocation);
