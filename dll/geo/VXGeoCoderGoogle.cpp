// The Google Maps geocoder: its requests and the readers of its answers.
#include "geo/VXGeoCoderGoogle.h"

#include <cctype>
#include <cmath>
#include <string>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "geo/GeoJson.h"
#include "geo/VXWGet.h"

namespace {

// Turns a position or an address text into requests to the Google Maps service and reads the JSON
// answers into geo records. Both lookups clear the last error and the results, build an address,
// fetch it through m_fetcher and hand the answer to ParseJSON. A reverse lookup then asks for
// heights in a second request, and ParseJSONElevation matches them to the records by position.
// Every answer passes GoogleRead first, which tells an unreadable answer (empty refusal) from a
// refused one; Refused records only the latter.
constexpr const char16_t* kGoogleBaseKey = u"geo.google.baseurl";
constexpr const char16_t* kGoogleBaseDefault = u"https://maps.googleapis.com";
constexpr const char16_t* kGoogleKeyKey = u"geo.google.apikey";
// Has to stay above the rounding of the requests: "%f" writes six decimals, so 47.12345678 is sent
// as 47.123457. That is off by 0.00000022 and still counts as the same place.
constexpr double kGoogleSamePlace = 0.000001;

// The component types read, in the order they are looked for.
struct GoogleComponentField {
  const char* type;
  CString VXGeoCoder::SGeoInfoRec::*field;
};
// The first entry that matches ends the search, so the order decides for a component with several
// types: one marked both "sublocality" and "locality" fills the city.
const GoogleComponentField kGoogleComponentFields[] = {
    {"route", &VXGeoCoder::SGeoInfoRec::street},
    {"street_number", &VXGeoCoder::SGeoInfoRec::streetNumber},
    {"locality", &VXGeoCoder::SGeoInfoRec::city},
    {"sublocality", &VXGeoCoder::SGeoInfoRec::location},
    {"postal_code", &VXGeoCoder::SGeoInfoRec::postalCode},
    {"administrative_area_level_1", &VXGeoCoder::SGeoInfoRec::state},
    {"country", &VXGeoCoder::SGeoInfoRec::country},
};

// The answer's types are lowered before the comparison and the table's are not, so the table must
// be written in lower case.
bool GoogleHasType(const web::JsonValue& types, const char* type) {
  for (const web::JsonValue& t : types.Elements()) {
    // Equal sizes are checked first, so the loop below can index the answer's text by the length
    // of the wanted type.
    if (t.GetKind() != geojson::Kind::String || t.String().size() != std::char_traits<char>::length(type)) continue;
    bool same = true;
    for (size_t i = 0; same && type[i]; ++i) same = std::tolower(static_cast<unsigned char>(t.String()[i])) == type[i];
    if (same) return true;
  }
  return false;
}

// The field keeps its content when the member is absent or no string.
bool GoogleName(const web::JsonValue& component, const char* member, CString& field) {
  const web::JsonValue* name = geojson::Member(component, member);
  if (!name || name->GetKind() != geojson::Kind::String) return false;
  field = geojson::Text(name->String());
  return true;
}

void GoogleComponent(const web::JsonValue& component, VXGeoCoder::SGeoInfoRec& r) {
  const web::JsonValue* types = geojson::Member(component, "types");
  if (!types || types->GetKind() != geojson::Kind::Array) return;
  for (const GoogleComponentField& f : kGoogleComponentFields) {
    if (!GoogleHasType(*types, f.type)) continue;
    // A later component of the same type overwrites an earlier one: of two "route" components the
    // last one stays.
    GoogleName(component, "long_name", r.*f.field);
    // The country is the one type read twice: the long name goes to the country, the short one to
    // the country code.
    if (f.field == &VXGeoCoder::SGeoInfoRec::country) GoogleName(component, "short_name", r.countryCode);
    return;
  }
}

// A result into the record; false when it is not accepted (no "types", no
// "geometry").
bool GoogleResult(const web::JsonValue& result, VXGeoCoder::SGeoInfoRec& r) {
  // Both required members are checked before anything is written, so a rejected result leaves the
  // record as it was.
  if (!geojson::Member(result, "types")) return false;
  const web::JsonValue* geometry = geojson::Member(result, "geometry");
  if (!geometry) return false;
  if (const web::JsonValue* address = geojson::Member(result, "formatted_address"))
    if (address->GetKind() == geojson::Kind::String) r.address = geojson::Text(address->String());
  if (const web::JsonValue* components = geojson::Member(result, "address_components"))
    for (const web::JsonValue& c : components->Elements()) GoogleComponent(c, r);
  // A geometry without a location is still accepted; the record then keeps the coordinates it came
  // with.
  if (const web::JsonValue* location = geojson::Member(*geometry, "location")) {
    if (const web::JsonValue* lat = geojson::Member(*location, "lat")) geojson::Number(*lat, r.latitude);
    if (const web::JsonValue* lng = geojson::Member(*location, "lng")) geojson::Number(*lng, r.longitude);
  }
  return true;
}

// The reference points into the root, so the root has to outlive the loop over the results. A
// missing or mistyped list reads as an empty one, not as an error.
const std::vector<web::JsonValue>& GoogleResults(const web::JsonValue& root) {
  static const std::vector<web::JsonValue> none;
  const web::JsonValue* results = geojson::Member(root, "results");
  return results && results->GetKind() == geojson::Kind::Array ? results->Elements() : none;
}

// The answer parsed, and its status "OK" or absent; a refusal gives the
// status and the service's message.
bool GoogleRead(const CString& answer, web::JsonValue& root, CString& refusal) {
  // The refusal stays empty here; by that Refused recognises an answer that did not parse.
  if (!geojson::Parse(answer, root)) return false;
  const web::JsonValue* status = geojson::Member(root, "status");
  // Any other status counts as a refusal, "ZERO_RESULTS" included, so a lookup that finds nothing
  // fails with that status as its last error.
  if (!status || (status->GetKind() == geojson::Kind::String && status->String() == "OK")) return true;
  // The refusal must not be empty, or Refused would take the answer for an unreadable one.
  if (!geojson::Scalar(*status, refusal) || refusal.IsEmpty()) refusal = u"?";
  if (const web::JsonValue* message = geojson::Member(root, "error_message"))
    if (message->GetKind() == geojson::Kind::String) refusal += CString(u": ") + geojson::Text(message->String());
  return false;
}

}  // namespace

VXGeoCoderGoogle::VXGeoCoderGoogle(CTZLLogfile* log, ULONG timeout) : VXGeoCoder(log, timeout) {}

CString VXGeoCoderGoogle::ServiceName() { return HostOf(BaseAddress(kGoogleBaseKey, kGoogleBaseDefault)); }

CString VXGeoCoderGoogle::Address(const CString& pathAndQuery, LPCWSTR language, LPCWSTR fallbackLanguage) const {
  CString address = BaseAddress(kGoogleBaseKey, kGoogleBaseDefault) + pathAndQuery +
                    LanguageParameter(u"language", language, fallbackLanguage);
  const CString key = Setting(kGoogleKeyKey, u"");
  // Appended with "&", so the path passed in must already contain a "?" and a first parameter.
  if (!key.IsEmpty()) address += CString(u"&key=") + QueryText(key);
  return address;
}

bool VXGeoCoderGoogle::ReverseGeocodeLatLng(double latitude, double longitude, Records& results, double, unsigned int,
                                            LPCWSTR language, LPCWSTR, LPCWSTR fallbackLanguage) {
  CTZLogfileMethodTracker track(m_log, 10, u"VXGeoCoderGoogle::ReverseGeocodeLatLng", __LINE__, RK_SOURCE_FILE);
  m_lastError.Empty();
  results.clear();
  return Guarded([&] {
    CString answer;
    const CString place = VXLI::Format(u"/maps/api/geocode/json?latlng=%f,%f&sensor=false", latitude, longitude);
    if (m_fetcher->Get(Address(place, language, fallbackLanguage), answer) != VXWGet::Ok || !ParseJSON(answer, results))
      return false;
    CString locations;
    for (const SGeoInfoRec& r : results) {
      // A height of 0 or below counts as not yet known, so such a place is asked for as well.
      if (r.elevation > 0) continue;
      if (!locations.IsEmpty()) locations += u"|";
      // Two places give for example "47.100000,8.200000|47.300000,8.400000"; the bar goes in front
      // of each place but the first.
      locations += VXLI::Format(u"%f,%f", r.latitude, r.longitude);
    }
    // The list holds only numbers, commas and bars of our own.
    const CString heights = VXLI::Format(u"/maps/api/elevation/json?locations=%s&sensor=false", locations);
    // The answer buffer is used again for the heights. If this step fails the lookup is false, but
    // the places already read stay in the results.
    return m_fetcher->Get(Address(heights, language, fallbackLanguage), answer) == VXWGet::Ok &&
           ParseJSONElevation(answer, results);
  });
}

bool VXGeoCoderGoogle::Search(const CString& text, Records& results, LPCWSTR language, LPCWSTR,
                              LPCWSTR fallbackLanguage) {
  CTZLogfileMethodTracker track(m_log, 10, u"VXGeoCoderGoogle::Search", __LINE__, RK_SOURCE_FILE);
  m_lastError.Empty();
  results.clear();
  return Guarded([&] {
    CString answer;
    // The encoded text goes in as an argument, not as part of the pattern, so its percent signs
    // are not read as format directives.
    const CString query = VXLI::Format(u"/maps/api/geocode/json?address=%s&sensor=false", QueryText(text));
    return m_fetcher->Get(Address(query, language, fallbackLanguage), answer) == VXWGet::Ok &&
           ParseJSON(answer, results);
  });
}

bool VXGeoCoderGoogle::Refused(const CString& refusal) {
  // An answer that did not parse sets no last error and logs no warning here.
  if (refusal.IsEmpty()) return false;
  m_lastError = refusal;
  if (m_log) m_log->AddWarning(CString(u"Google: ") + refusal, 1, __LINE__, RK_SOURCE_FILE);
  return false;
}

bool VXGeoCoderGoogle::ParseJSON(const CString& answer, Records& results) {
  return Guarded([&] {
    web::JsonValue root;
    CString refusal;
    if (!GoogleRead(answer, root, refusal)) return Refused(refusal);
    // Records are appended to what the list holds; emptying it is up to the caller.
    for (const web::JsonValue& element : GoogleResults(root)) {
      SGeoInfoRec record;
      if (GoogleResult(element, record)) results.push_back(record);
    }
    FillDownState(results);
    return true;
  });
}

bool VXGeoCoderGoogle::ParseJSONElevation(const CString& answer, Records& results) {
  const bool parsed = Guarded([&] {
    web::JsonValue root;
    CString refusal;
    if (!GoogleRead(answer, root, refusal)) return Refused(refusal);
    for (const web::JsonValue& element : GoogleResults(root)) {
      const web::JsonValue* location = geojson::Member(element, "location");
      const web::JsonValue* elevation = geojson::Member(element, "elevation");
      const web::JsonValue* lat = location ? geojson::Member(*location, "lat") : nullptr;
      double latitude = 0, longitude = 0, height = 0;
      // A result without a readable latitude or height is skipped and the others are still used,
      // so true does not mean that every record got a height.
      if (!elevation || !lat || !geojson::Number(*lat, latitude) || !geojson::Number(*elevation, height)) continue;
      if (const web::JsonValue* lng = geojson::Member(*location, "lng")) geojson::Number(*lng, longitude);
      // The loop does not stop at the first match: several records at one place all get the
      // height, also those that already had one.
      for (SGeoInfoRec& r : results) {
        if (std::fabs(r.latitude - latitude) >= kGoogleSamePlace ||
            std::fabs(r.longitude - longitude) >= kGoogleSamePlace)
          continue;
        r.elevation = height;
        r.flags |= SGeoInfoRec::kElevationFromService;
      }
    }
    return true;
  });
  // Comes in addition to the warning Refused writes, and also covers an answer that did not parse.
  if (!parsed) LogInformal(u"Google::ParseJSONElevation failed.", 10);
  return parsed;
}

bool VXGeoCoderGoogle::ParseJSONElevation(const CString& answer, SGeoInfoRec& record) {
  return Guarded([&] {
    web::JsonValue root;
    CString refusal;
    if (!GoogleRead(answer, root, refusal)) return Refused(refusal);
    // No position is compared, so the request must have been for this record's place alone.
    // Results without a readable height are passed over; if none has one, the return is still true
    // and only the flag stays unset.
    for (const web::JsonValue& element : GoogleResults(root)) {
      const web::JsonValue* elevation = geojson::Member(element, "elevation");
      if (!elevation || !geojson::Number(*elevation, record.elevation)) continue;
      record.flags |= SGeoInfoRec::kElevationFromService;
      break;
    }
    return true;
  });
}
