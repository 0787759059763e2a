// CGeoProperties: the geo settings, their stored blob and the place-name
// templates (see RKGeoProperties.h).
#include "src/app/panes/RKGeoProperties.h"

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "geo/VXGeoCoderGeoNamesOrg.h"
#include "geo/VXGeoCoderGoogle.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

constexpr const char16_t* kGeoSource = u"RKGeoProperties.cpp";
// The memory stream's growth step for the stored blob.
constexpr UINT kGeoBlobGrowth = 4096;
constexpr __int64 kGeoMaxFilesMin = 50, kGeoMaxFilesMax = 99999, kGeoMaxFilesDefault = 500;

typedef VXPropertySchema GeoSchema;

struct SGeoTemplate {
  int id;
  const char16_t* key;
  GeoSchema::EType type;
  DWORD options;
  const char16_t* pageName;  // null: the page cannot ask for it
};

// In the order they are registered (after "Resources").
constexpr SGeoTemplate kGeoTemplates[] = {
    {CGeoProperties::ePropBasePage, u"app.geo.basepage", GeoSchema::TypeString, 0, nullptr},
    {CGeoProperties::ePropMaxFiles, u"app.geo.maxfiles", GeoSchema::TypeInteger, 512, nullptr},
    {CGeoProperties::ePropBrowserScale, u"app.geo.browser.scale", GeoSchema::TypeStringChoice, 0, nullptr},
    {CGeoProperties::ePropGoogleMapsEnabled, u"app.geo.googlemaps.enabled", GeoSchema::TypeBool, 16,
     u"GoogleMapsEnabled"},
    {CGeoProperties::ePropGoogleMapsAPIKey, u"app.geo.googlemaps.apikey", GeoSchema::TypeString, 0,
     u"GoogleMapsAPIKey"},
    {CGeoProperties::ePropBingMapsEnabled, u"app.geo.bingmaps.enabled", GeoSchema::TypeBool, 16, u"BingMapsEnabled"},
    {CGeoProperties::ePropBingMapsAPIKey, u"app.geo.bingmaps.apikey", GeoSchema::TypeString, 0, u"BingMapsAPIKey"},
    {CGeoProperties::ePropGeoNamesAPIKey, u"app.geo.geonames.apikey", GeoSchema::TypeString, 0, u"GeoNamesAPIKey"},
    {CGeoProperties::ePropSearchService, u"app.geo.search.service", GeoSchema::TypeStringChoice, 0,
     u"GeoSearchService"},
    {CGeoProperties::ePropCodingService, u"app.geo.coding.service", GeoSchema::TypeStringChoice, 0,
     u"GeoCodingService"},
    {CGeoProperties::ePropLanguage, u"app.geo.lang", GeoSchema::TypeString, 0, u"GeoLanguage"},
    {CGeoProperties::ePropFormatCity, u"app.geo.formatting.city", GeoSchema::TypeString, 0, nullptr},
    {CGeoProperties::ePropFormatState, u"app.geo.formatting.state", GeoSchema::TypeString, 0, nullptr},
    {CGeoProperties::ePropFormatLocation, u"app.geo.formatting.location", GeoSchema::TypeString, 0, nullptr},
    {CGeoProperties::ePropAutoReverseGeocoding, u"app.geo.autorg", GeoSchema::TypeBool, 16, u"AutoReverseGeocoding"},
    {CGeoProperties::ePropPanZoomBar, u"app.geo.panzoombar", GeoSchema::TypeBool, 16, u"UseZoomPanControl"},
    {CGeoProperties::ePropOverviewMap, u"app.geo.overviewmap", GeoSchema::TypeBool, 16, u"UseOverviewMap"},
    {CGeoProperties::ePropLocationsShow, u"app.geo.locations.show", GeoSchema::TypeBool, 16, nullptr},
};

COrvidaApp* GeoApp() { return static_cast<COrvidaApp*>(AfxGetApp()); }

CString GeoInterfaceLanguage() {
  COrvidaApp* app = GeoApp();
  return app ? app->GetLanguage() : CString();
}

CString GeoResourceText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

void GeoLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kGeoSource); }

void GeoLogCurrentException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kGeoSource);
}

// The template with each placeholder replaced, outer blanks removed; the
// value itself when the template lacks the placeholder that names it.
CString GeoFormatName(const CString& strTemplate, const char16_t* key, const CString& value,
                      const char16_t* extraKey = nullptr, const CString& extraValue = CString()) {
  if (strTemplate.IsEmpty() || strTemplate.Find(key) < 0) return value;
  CString result = strTemplate;
  result.Replace(key, value);
  if (extraKey) result.Replace(extraKey, extraValue);
  result.Trim();
  return result;
}

}  // namespace

CGeoProperties::CGeoProperties() {
  CreateProperties();
  Load();
}

CGeoProperties::~CGeoProperties() = default;

void CGeoProperties::CreateProperties() {
  VXPClear();
  m_pageNames.clear();
  CRKResManager* resources = CRKResManager::Instance();
  AddInternalTemplate(GeoSchema::TypeString, ePropResources, kContainer, 2);
  m_pageNames[u"Resources"] = ePropResources;
  for (const SGeoTemplate& entry : kGeoTemplates) {
    if (resources) {
      resources->AddObjectPropertiesTemplate(this, entry.type, entry.id, entry.key, 0, entry.options, kContainer);
    } else {
      CString missing;
      missing.Format(u"#MISSING (%s)", entry.key);
      AddTemplate(entry.type, entry.id, kContainer, missing, 0, entry.options, missing, missing);
    }
    if (entry.pageName) m_pageNames[entry.pageName] = entry.id;
  }

  CString basePage;
  if (COrvidaApp* app = GeoApp()) basePage = app->GetGeoFolder();
  if (!basePage.IsEmpty() && basePage.Right(1) != u"\\") basePage += u"\\";
  basePage += kPageFile;

  const auto set = [this](int id, auto&& apply) {
    if (VXProperty* property = VXPGetProperty(id)) {
      apply(*property);
      property->Template()->SetDefault(property->Data());
    }
  };
  const auto setChoice = [](VXProperty& p) {
    const VXPropertySchema& schema = *p.Template();
    VXPropertySchema::SStringChoiceItem choice;
    if (schema.GetDefaultStringChoice(choice))
      p.SetStringChoice(choice);
    else if (!schema.Properties().Choices.empty())
      p.SetStringChoice(schema.Properties().Choices.front());
  };
  set(ePropResources, [](VXProperty& p) { p.SetString(GeoResourceText(u"VXR_GEOPANEL_OL_RESOURCES")); });
  set(ePropBasePage, [&](VXProperty& p) { p.SetString(basePage); });
  set(ePropMaxFiles, [](VXProperty& p) {
    p.Template()->SetMinMaxInt(kGeoMaxFilesMin, kGeoMaxFilesMax);
    p.SetInt(kGeoMaxFilesDefault);
  });
  set(ePropBrowserScale, setChoice);
  set(ePropGoogleMapsEnabled, [](VXProperty& p) { p.SetBool(false); });
  set(ePropGoogleMapsAPIKey, [](VXProperty& p) { p.SetString(CString()); });
  set(ePropBingMapsEnabled, [](VXProperty& p) { p.SetBool(false); });
  set(ePropBingMapsAPIKey, [](VXProperty& p) { p.SetString(CString()); });
  set(ePropGeoNamesAPIKey, [](VXProperty& p) { p.SetString(CString()); });
  set(ePropSearchService, setChoice);
  set(ePropCodingService, setChoice);
  set(ePropLanguage, [](VXProperty& p) { p.SetString(GeoInterfaceLanguage()); });
  for (int id : {ePropFormatCity, ePropFormatState, ePropFormatLocation})
    set(id, [](VXProperty& p) { p.SetString(CString()); });
  set(ePropAutoReverseGeocoding, [](VXProperty& p) { p.SetBool(false); });
  set(ePropPanZoomBar, [](VXProperty& p) { p.SetBool(true); });
  set(ePropOverviewMap, [](VXProperty& p) { p.SetBool(true); });
  set(ePropLocationsShow, [](VXProperty& p) { p.SetBool(false); });
}

void CGeoProperties::Load() {
  try {
    CRKMemFile file(false, kGeoBlobGrowth, kGeoBlobGrowth);
    if (!VXSettingsStore::Instance()->GetFileU(kStoreKey, &file)) return;
    file.Rewind();
    VXPropertyContainer* container = VXPGetPropertyContainer(kContainer);
    if (container) container->Load(&file, VXPGetSchemaContainer());
  } catch (...) {
    GeoLogCurrentException(__LINE__);
    GeoLog(u"CGeoProperties::Load: the stored geo settings do not read; the defaults apply.", __LINE__);
    CreateProperties();
  }
}

// A failed write keeps the blob stored before it: removing it would throw
// away every setting, the user's service keys among them, for a store that
// was only busy or full for a moment.
bool CGeoProperties::Store() {
  try {
    const VXPropertyContainer* container = VXPGetPropertyContainer(kContainer);
    if (!container) return false;
    CRKMemFile file(false, kGeoBlobGrowth, kGeoBlobGrowth);
    container->Store(&file);
    file.Rewind();
    if (VXSettingsStore::Instance()->SetFileU(kStoreKey, &file)) return true;
    GeoLog(u"CGeoProperties::Store: the geo settings were not stored; the stored ones stay.", __LINE__);
  } catch (...) {
    GeoLogCurrentException(__LINE__);
  }
  return false;
}

VXGeoCoder* CGeoProperties::CreateGeoCoder() const {
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  if (GetChoiceData(ePropCodingService) == kServiceGoogle) return new VXGeoCoderGoogle(log, kGeoCoderTimeoutMs);
  const CString account = GetString(ePropGeoNamesAPIKey);
  if (!account.IsEmpty()) return new VXGeoCoderGeoNamesOrg(log, kGeoCoderTimeoutMs, true, account, nullptr);
  return new VXGeoCoderGeoNamesOrg(log, kGeoCoderTimeoutMs, false, nullptr, nullptr);
}

CString CGeoProperties::GetLanguage() const {
  const CString language = GetString(ePropLanguage);
  return language.IsEmpty() ? GeoInterfaceLanguage() : language;
}

int CGeoProperties::GetPageProperty(const CString& strPageName) const {
  const auto found = m_pageNames.find(strPageName);
  return found == m_pageNames.end() ? 0 : found->second;
}

DWORD CGeoProperties::GetChoiceData(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  VXPropertySchema::SStringChoiceItem choice;
  return property && !property->IsNull() && property->GetSelectedStringChoice(choice) ? choice.Data : 0;
}

bool CGeoProperties::GetBool(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() && property->GetBool();
}

int CGeoProperties::GetInt(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() ? static_cast<int>(property->GetInt()) : 0;
}

CString CGeoProperties::GetString(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() ? property->GetString() : CString();
}

CString RKFormatCityName(const CString& strTemplate, const CString& strCity, const CString& strPostalCode) {
  return GeoFormatName(strTemplate, u"{city}", strCity, u"{pc}", strPostalCode);
}

CString RKFormatStateName(const CString& strTemplate, const CString& strState) {
  return GeoFormatName(strTemplate, u"{state}", strState);
}

CString RKFormatLocationName(const CString& strTemplate, const CString& strLocation) {
  return GeoFormatName(strTemplate, u"{location}", strLocation);
}
