// The GeoNames geocoder: its requests and the readers of its answers.
#include "geo/VXGeoCoderGeoNamesOrg.h"

#include <string>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "geo/GeoJson.h"
#include "geo/VXWGet.h"

namespace {

// Asks the GeoNames web service for places near a position or by name and turns its JSON answers
// into records. A reverse lookup fetches the places first, then completes each record with a
// terrain height, if it has none, and a postal code; a search stops after the places.
// GeoNamesPlace reads one place object for both the place lists and the postal codes. The parse
// methods run inside Guarded, so an exception becomes false, and they log a failure themselves.
constexpr const char16_t* kGeoNamesBaseKey = u"geo.geonames.baseurl";
constexpr const char16_t* kGeoNamesBaseDefault = u"https://secure.geonames.org";
constexpr const char16_t* kGeoNamesUserKey = u"geo.geonames.defaultuser";
constexpr const char16_t* kGeoNamesUserDefault = u"demo";

// Takes strings only; for any other kind the field keeps its value and the caller treats the
// member as unreadable.
bool GeoNamesText(const web::JsonValue& value, CString& field) {
  if (value.GetKind() != geojson::Kind::String) return false;
  field = geojson::Text(value.String());
  return true;
}

bool GeoNamesTimeZone(const web::JsonValue& value, VXGeoCoder::SGeoInfoRec& r) {
  const web::JsonValue* offset = geojson::Member(value, "dstOffset");
  double hours = 0;
  // Number would also accept a string, so that kind is refused first. A missing offset is a
  // failure too, and through GeoNamesPlace it makes the whole place unreadable.
  if (!offset || offset->GetKind() == geojson::Kind::String || !geojson::Number(*offset, hours)) return false;
  // Hours become minutes, so fractions of an hour survive: 5.75 gives 345 and -3.5 gives -210.
  r.timeZoneOffset = static_cast<int>(hours * 60);
  r.flags |= VXGeoCoder::SGeoInfoRec::kTimeZoneSet;
  return true;
}

// One member of a place into its field; false when its value has another
// type than the field takes. Members not named here are ignored.
bool GeoNamesPlaceMember(const std::string& name, const web::JsonValue& value, VXGeoCoder::SGeoInfoRec& r) {
  if (name == "fcode") {
    if (!GeoNamesText(value, r.featureCode)) return false;
    // GeoNamesIsSeat compares with upper-case codes, so the case is settled here.
    r.featureCode.MakeUpper();
    return true;
  }
  if (name == "lat") return geojson::Number(value, r.latitude);
  if (name == "lng") return geojson::Number(value, r.longitude);
  if (name == "elevation") return geojson::Number(value, r.elevation);
  // The distance is expected as a string; a JSON number here makes the place unreadable, unlike
  // for the latitude, longitude and elevation.
  if (name == "distance") {
    CString text;
    if (!GeoNamesText(value, text)) return false;
    r.distance = VXLI::StringToDouble(text);
    return true;
  }
  if (name == "countryCode") {
    CString code;
    // The length picks the field: "DE" goes to countryCode, "DEU" to countryCode3.
    if (!GeoNamesText(value, code)) return false;
    (code.GetLength() <= 2 ? r.countryCode : r.countryCode3) = code;
    return true;
  }
  // Three names share one field, so the one that comes last in the document wins: "name" followed
  // by "adminName3" leaves the latter as the city.
  if (name == "name" || name == "placeName" || name == "adminName3") return GeoNamesText(value, r.city);
  if (name == "countryName") return GeoNamesText(value, r.country);
  if (name == "street") return GeoNamesText(value, r.street);
  if (name == "streetNumber") return GeoNamesText(value, r.streetNumber);
  if (name == "adminName1") return GeoNamesText(value, r.state);
  if (name == "postalCode") return GeoNamesText(value, r.postalCode);
  if (name == "timezone") return value.GetKind() == geojson::Kind::Object && GeoNamesTimeZone(value, r);
  return true;
}

bool GeoNamesPlace(const web::JsonValue& element, VXGeoCoder::SGeoInfoRec& r) {
  if (element.GetKind() != geojson::Kind::Object) return false;
  // Stops at the first member of a wrong type; the fields read before it stay set, so callers use
  // the record only on true.
  for (const web::JsonValue::Member& m : element.Members())
    if (!GeoNamesPlaceMember(m.first, m.second, r)) return false;
  return true;
}

// Seats of administrative divisions and capitals keep their own name as
// the city.
bool GeoNamesIsSeat(const CString& featureCode) {
  for (const char16_t* seat : {u"PPLA", u"PPLA2", u"PPLA3", u"PPLA4", u"PPLC"})
    if (featureCode == seat) return true;
  return false;
}

}  // namespace

VXGeoCoderGeoNamesOrg::VXGeoCoderGeoNamesOrg(CTZLLogfile* log, ULONG timeout, bool userConfigured, LPCWSTR userName,
                                             LPCWSTR secondText)
    : VXGeoCoder(log, timeout),
      m_userConfigured(userConfigured),
      m_userName(userName ? userName : u""),
      m_secondText(secondText ? secondText : u"") {}

CString VXGeoCoderGeoNamesOrg::ServiceName() { return HostOf(BaseAddress(kGeoNamesBaseKey, kGeoNamesBaseDefault)); }

CString VXGeoCoderGeoNamesOrg::UserName() const {
  return m_userName.IsEmpty() ? Setting(kGeoNamesUserKey, kGeoNamesUserDefault) : m_userName;
}

// The base address is read from the settings for each request, so a changed setting applies from
// the next one.
CString VXGeoCoderGeoNamesOrg::Address(const CString& pathAndQuery) const {
  return BaseAddress(kGeoNamesBaseKey, kGeoNamesBaseDefault) + pathAndQuery;
}

bool VXGeoCoderGeoNamesOrg::ReverseGeocodeLatLng(double latitude, double longitude, Records& results, double radius,
                                                 unsigned int maxResults, LPCWSTR language, LPCWSTR,
                                                 LPCWSTR fallbackLanguage) {
  CTZLogfileMethodTracker track(m_log, 10, u"VXGeoCoderGeoNamesOrg::ReverseGeocodeLatLng", __LINE__, RK_SOURCE_FILE);
  m_lastError.Empty();
  results.clear();
  return Guarded([&] {
    // Encoded once here and passed on in that form. CompletePlace must not encode it again: "a&b"
    // is "a%26b" now and would become "a%2526b".
    const CString user = QueryText(UserName());
    const CString url =
        Address(VXLI::Format(u"/findNearbyPlaceNameJSON?username=%s&lat=%f&lng=%f&radius=%f&style=FULL&maxRows=%lu",
                             user, latitude, longitude, radius, static_cast<ULONG>(maxResults)) +
                LanguageParameter(u"lang", language, fallbackLanguage));
    CString answer;
    // A failed fetch or an unreadable list ends the lookup before any follow-up request is sent.
    if (m_fetcher->Get(url, answer) != VXWGet::Ok || !ParseJSON(answer, results)) return false;
    // Starts as true, so an answer without places is a success with no results.
    bool postalCodeFetched = true;
    for (SGeoInfoRec& record : results) CompletePlace(record, latitude, longitude, radius, user, postalCodeFetched);
    return postalCodeFetched;
  });
}

// The terrain height of a place without one, then the postal code of the
// queried position; the outcome of the postal-code fetch is kept.
void VXGeoCoderGeoNamesOrg::CompletePlace(SGeoInfoRec& record, double latitude, double longitude, double radius,
                                          const CString& user, bool& postalCodeFetched) {
  CString answer;
  // Zero and negative heights count as missing. The height is asked for the place's own position,
  // not the queried one, and its failure does not affect the lookup's result. If the fetch fails,
  // the old value stays.
  if (!(record.elevation > 0) && m_fetcher->Get(Address(VXLI::Format(u"/astergdemJSON?lat=%f&lng=%f&username=%s",
                                                                     record.latitude, record.longitude, user)),
                                                answer) == VXWGet::Ok)
    ParseJSONGTopo(answer, record);
  postalCodeFetched =
      m_fetcher->Get(Address(VXLI::Format(u"/findNearbyPostalCodesJSON?username=%s&lat=%f&lng=%f&radius=%f&style=FULL"
                                          u"&maxRows=1",
                                          user, latitude, longitude, radius)),
                     answer) == VXWGet::Ok;
  // Parsed only after a successful fetch, since the variable also served the terrain answer. The
  // parse result is not passed on: an unreadable answer is logged and the place keeps its city.
  if (postalCodeFetched) ParseJSONPostalCode(answer, record);
}

bool VXGeoCoderGeoNamesOrg::Search(const CString& text, Records& results, LPCWSTR language, LPCWSTR country,
                                   LPCWSTR fallbackLanguage) {
  CTZLogfileMethodTracker track(m_log, 10, u"VXGeoCoderGeoNamesOrg::Search", __LINE__, RK_SOURCE_FILE);
  m_lastError.Empty();
  results.clear();
  return Guarded([&] {
    CString query = VXLI::Format(u"/searchJSON?name=%s&maxrows=10&style=FULL", QueryText(text));
    query += LanguageParameter(u"lang", language, fallbackLanguage);
    // The country narrows the search only when given; an empty value would otherwise be sent as a
    // parameter.
    if (country && *country) query += CString(u"&country=") + QueryText(country);
    CString answer;
    return m_fetcher->Get(Address(query), answer) == VXWGet::Ok && ParseJSON(answer, results);
  });
}

bool VXGeoCoderGeoNamesOrg::ParseJSON(const CString& answer, Records& results) {
  results.clear();
  const bool parsed = Guarded([&] {
    web::JsonValue root;
    if (!geojson::Parse(answer, root)) return false;
    bool readable = true;
    for (const web::JsonValue::Member& m : root.Members()) {
      // Both list names are accepted and other members skipped. An answer with neither list
      // therefore gives true and no records.
      if (m.first != "geonames" && m.first != "postalCodes") continue;
      if (m.second.GetKind() != geojson::Kind::Array) {
        // The failure is remembered rather than returned, so a readable list elsewhere in the
        // answer is still collected.
        readable = false;
        continue;
      }
      for (const web::JsonValue& element : m.second.Elements()) {
        SGeoInfoRec record;
        if (!GeoNamesPlace(element, record)) {
          readable = false;
          // Ends this list but keeps the records before it. With three places of which the second
          // is unreadable, the results hold one record and the answer is false.
          break;
        }
        results.push_back(record);
      }
      // Runs over all the records collected so far, also after a list that broke off.
      FillDownState(results);
    }
    return readable;
  });
  if (!parsed) LogInformal(u"GeoNames::ParseJSON failed.", 10);
  return parsed;
}

bool VXGeoCoderGeoNamesOrg::ParseJSONGTopo(const CString& answer, SGeoInfoRec& record) {
  // Height and flag are cleared before parsing, so an answer without a usable height leaves 0 and
  // no flag instead of an old value marked as the service's.
  record.elevation = 0;
  record.flags &= ~static_cast<DWORD>(SGeoInfoRec::kElevationFromService);
  const bool parsed = Guarded([&] {
    web::JsonValue root;
    if (!geojson::Parse(answer, root)) return false;
    for (const web::JsonValue::Member& m : root.Members()) {
      if (m.first != "astergdem" && m.first != "gtopo30") continue;
      const geojson::Kind kind = m.second.GetKind();
      // Whole numbers only: 312 is stored and flagged, while 312.5 or "312" leaves the height at 0
      // without the flag. The flag thus tells a reported 0 from no height.
      if (kind == geojson::Kind::Signed || kind == geojson::Kind::Unsigned) {
        geojson::Number(m.second, record.elevation);
        record.flags |= SGeoInfoRec::kElevationFromService;
      }
      // The first member with either name decides, even when its value was not usable.
      break;
    }
    return true;
  });
  if (!parsed) LogInformal(u"GeoNames::ParseTopo failed.", 10);
  return parsed;
}

bool VXGeoCoderGeoNamesOrg::ParseJSONPostalCode(const CString& answer, SGeoInfoRec& record) {
  const bool parsed = Guarded([&] {
    web::JsonValue root;
    if (!geojson::Parse(answer, root)) return false;
    const auto& members = root.Members();
    // The list must be the first member of the answer. Anything else counts as no postal code: the
    // record stays as it is and the result is still true.
    if (members.empty() || members.front().first != "postalCodes" ||
        members.front().second.GetKind() != geojson::Kind::Array)
      return true;
    for (const web::JsonValue& element : members.front().second.Elements()) {
      SGeoInfoRec code;
      // An unreadable entry is skipped and the next one tried, whereas ParseJSON gives up its list
      // at that point.
      if (!GeoNamesPlace(element, code)) continue;
      // Must come before the city is replaced, or the place's own name would be lost. For a place
      // that is no seat, city "Oberdorf" with the postal entry's city "Neustadt" becomes location
      // "Oberdorf" and city "Neustadt". A location already set is kept.
      if (record.location.IsEmpty() && !GeoNamesIsSeat(record.featureCode)) record.location = record.city;
      record.city = code.city;
      record.postalCode = code.postalCode;
    }
    return true;
  });
  if (!parsed) LogInformal(u"GeoNames::ParseJSONPostalCode failed.", 10);
  return parsed;
}
