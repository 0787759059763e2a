// The locale data's lists and lookups; the loader's step that reads them is
// in VXRMLoaderLocale.cpp.
#include "resources/VXRMLocale.h"

#include <algorithm>

namespace {
// Puts the three country lookups through one template: each hands over only its comparison as a
// lambda, and the template stores the position and reports the hit. The iterator handed out points
// into this object's own list, so a reload of the lists or an assignment to the object makes it
// invalid.
template <typename Match>
bool LocaleFind(const VXRMLocale::CountryArray& countries, VXRMLocale::CountryArray::const_iterator& it, Match match) {
  it = std::find_if(countries.begin(), countries.end(), match);
  return it != countries.end();
}
}  // namespace

VXRMLocale::VXRMLocale(CTZLLogfile* log) : m_log(log) {}
// The copy gets its own lists but shares the log pointer; iterators taken from the source do not
// belong to it.
VXRMLocale::VXRMLocale(const VXRMLocale& other) = default;
VXRMLocale& VXRMLocale::operator=(const VXRMLocale& other) = default;
VXRMLocale::~VXRMLocale() = default;

void VXRMLocale::SetLogFile(CTZLLogfile* log) { m_log = log; }
const VXRMLocale::CountryArray& VXRMLocale::Countries() const { return m_countries; }
const VXRMLocale::TimeZoneArray& VXRMLocale::TimeZones() const { return m_timeZones; }

bool VXRMLocale::GetCountryFromA2(const CString& strCode, CountryArray::const_iterator& it) const {
  return LocaleFind(m_countries, it, [&](const SCountry& country) { return country.A2 == strCode; });
}

bool VXRMLocale::GetCountryFromA3(const CString& strCode, CountryArray::const_iterator& it) const {
  return LocaleFind(m_countries, it, [&](const SCountry& country) { return country.A3 == strCode; });
}

bool VXRMLocale::GetCountryFromName(const VXLangString& name, CountryArray::const_iterator& it) const {
  return LocaleFind(m_countries, it, [&](const SCountry& country) {
    // One equal entry is enough; a country without names never matches.
    return std::any_of(country.Names.begin(), country.Names.end(),
                       [&](const VXLangString& entry) { return entry == name; });
  });
}
