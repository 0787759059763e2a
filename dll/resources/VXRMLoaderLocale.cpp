// The loader's locale step: the country and time-zone tables of
// ressource_file/locale_data, the first section of every load. Each failure
// is logged as an error and also becomes the loader's error text (the load
// would otherwise fail with an empty reason); a missing table writes only
// the error text, which the master load then logs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXStringHelper.h"
#include "base/VXXML.h"
#include "resources/VXRMLoader.h"
#include "win32/Crt.h"

namespace {

// The minutes east of UTC of an "o" text "hours,minutes" (a part may stand
// in double quotes); false unless it splits into exactly two parts. Each
// part reads as _wtol does (no digits give 0); the minutes count as their
// absolute value also for a negative hour ("-3,30" is -150). Out-of-range
// hours clamp to the 32-bit range instead of overflowing.
bool LocaleOffset(const CString& text, LONG& offset) {
  std::vector<CString> parts;
  if (!VXStringHelper::Tokenize(text, parts, u',', u'"', false, false) || parts.size() != 2) return false;
  const long long hours = _wtol(parts[0].GetString());
  const long long minutes = std::llabs(static_cast<long long>(_wtol(parts[1].GetString())));
  const long long total = 60 * hours + minutes;
  offset = static_cast<LONG>(std::clamp<long long>(total, INT32_MIN, INT32_MAX));
  return true;
}

}  // namespace

bool VXRMLoader::LocaleFail(const CString& strError) {
  if (m_log) m_log->AddError(strError.GetString(), __LINE__, kLogSource);
  return Fail(strError);
}

bool VXRMLoader::LoadLocaleData(IXMLDOMDocument2Ptr document, VXRMLocale& locale) {
  CTZLogfileMethodTracker tracker(m_log, 1, u"VXRMLoader::LoadLocaleData", __LINE__, kLogSource);
  locale.m_countries.clear();
  locale.m_timeZones.clear();
  return LoadCountries(document, locale) && LoadTimeZones(document, locale);
}

// The n children of a country or zone, every language kept, the code as
// written; false at the first one without xml:lang.
bool VXRMLoader::ReadLocaleNames(IXMLDOMElementPtr element, std::vector<VXLangString>& names,
                                 const char16_t* pszMissingLang) {
  for (IXMLDOMElementPtr name : SelectElements(element, u"n")) {
    VXLangString entry;
    if (!VXXML::HasAttribute(name, u"xml:lang", entry.LangID())) return LocaleFail(pszMissingLang);
    entry.Value() = VXXML::NodeTypedValue(name);
    names.push_back(entry);
  }
  return true;
}

bool VXRMLoader::LoadCountries(IXMLDOMDocument2Ptr document, VXRMLocale& locale) {
  LogSection(u"country_table");
  return LoadLocaleTable(document, u"country_table", u"c", &VXRMLoader::ReadCountry, locale);
}

// The table's rows, each read by its member, up to the first faulty one.
bool VXRMLoader::LoadLocaleTable(IXMLDOMDocument2Ptr document, const char16_t* pszTable, const char16_t* pszRow,
                                 bool (VXRMLoader::*read)(IXMLDOMElementPtr, VXRMLocale&), VXRMLocale& locale) {
  const CString table(pszTable);
  IXMLDOMElementPtr element(document->selectSingleNode(_bstr_t(u"ressource_file/locale_data/" + table)));
  if (!element) return Fail(u"Missing <locale_data/" + table + u">");
  for (IXMLDOMElementPtr row : SelectElements(element, pszRow))
    if (!(this->*read)(row, locale)) return false;
  return true;
}

bool VXRMLoader::ReadCountry(IXMLDOMElementPtr element, VXRMLocale& locale) {
  VXRMLocale::SCountry country;
  if (!VXXML::HasAttribute(element, u"a3", country.A3))
    return LocaleFail(u"Missing code attribute in country_table/c ");
  VXXML::HasAttribute(element, u"a2", country.A2);
  if (!VXXML::HasAttribute(element, u"tld", country.TLD)) country.TLD = country.A2;
  if (!ReadLocaleNames(element, country.Names, u"Missing xml:lang in country_table/c/n")) return false;
  if (country.Names.empty()) return LocaleFail(u"Missing name in country_table/c/n");
  locale.m_countries.push_back(country);
  return true;
}

bool VXRMLoader::LoadTimeZones(IXMLDOMDocument2Ptr document, VXRMLocale& locale) {
  LogSection(u"timezone_table");
  return LoadLocaleTable(document, u"timezones_table", u"tz", &VXRMLoader::ReadTimeZone, locale);
}

bool VXRMLoader::ReadTimeZone(IXMLDOMElementPtr element, VXRMLocale& locale) {
  VXRMLocale::STimeZone zone;
  if (!VXXML::HasAttribute(element, u"tag", zone.Tag)) return LocaleFail(u"Missing tag in timezones_table");
  // A name without its language still lets the offset be examined (and
  // report its own fault) before the step ends.
  const bool namesRead = ReadLocaleNames(element, zone.Names, u"Missing xml:lang in timezones/tz/n");
  IXMLDOMElementPtr offset(element->selectSingleNode(_bstr_t(u"o")));
  if (!offset) return LocaleFail(u"Missing o node in timezones/tz");
  if (!LocaleOffset(VXXML::NodeTypedValue(offset), zone.Offset))
    return LocaleFail(u"Invalid format in o node in timezones/tz");
  if (!namesRead) return false;
  if (zone.Names.empty()) return LocaleFail(u"Missing name in timezones_table/tz/n");
  locale.m_timeZones.push_back(zone);
  return true;
}
