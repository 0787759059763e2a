// Both geocoders against an HTTP peer on 127.0.0.1 that answers with
// recorded replies in the services' JSON forms, its address in the base
// address settings: the account name (the default setting's when none is
// given, encoded when given), languages, countries and search texts sent as
// encoded query values; the GeoNames place mapping with the state fill-down,
// the terrain height asked only for places without one, the postal-code step
// and the seat rule, the result rule; Google's status check and refusal, the
// key setting (never logged), the component mapping, the elevation request
// also for no places and the elevations matched to places.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "geo/VXGeoCoderGeoNamesOrg.h"
#include "geo/VXGeoCoderGoogle.h"
#include "geo/tests/GeoTestLog.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/NetTls.h"
#include "win32/TextConv.h"

namespace {

using Records = VXGeoCoder::Records;

// A peer that answers each path (without its query) with its recorded
// reply, and 404 for any other.
class GeoServicePeer {
 public:
  // The handler looks a reply up when a request arrives, not when the peer is made, so a test may
  // call Reply at any point and change an answer between two calls of a geocoder. It captures
  // this, which ties the handler to the object's address.
  explicit GeoServicePeer(bool tls = false)
      : m_peer(
            [this](const nettest::Request& r) {
              // A target without "?" makes find answer npos, and substr then takes the whole path.
              // Since the query is dropped, a path has one reply whatever is asked: each terrain
              // request gets the same height, whichever position it names.
              const std::string path = r.path.substr(0, r.path.find('?'));
              const auto reply = m_replies.find(path);
              if (reply == m_replies.end()) return nettest::Response("404 Not Found", "", "{}");
              return nettest::Response("200 OK", "Content-Type: application/json;charset=UTF-8\r\n", reply->second);
            },
            tls) {
    m_peer.m_tls = tls;
  }
  // A second Reply for the same path replaces the first.
  void Reply(const std::string& path, const std::string& json) { m_replies[path] = json; }
  std::string Base() const { return m_peer.Url(""); }
  // The request lines' targets whose path is the one given, in order.
  std::vector<std::string> Sent(const std::string& path) {
    std::vector<std::string> targets;
    // The "?" belongs to the prefix compared, so a longer path that merely begins with the given
    // one does not count, and neither does a request without a query. An empty list therefore
    // means that no request with a query went to that path.
    for (const nettest::Request& r : m_peer.Requests())
      if (r.path.compare(0, path.size() + 1, path + "?") == 0) targets.push_back(r.path);
    return targets;
  }
  size_t Count() { return m_peer.Requests().size(); }

 private:
  // Declared before m_peer, so the map exists before the peer can call the handler and outlives
  // the peer on destruction. The other order would let a request reach a map not yet made or
  // already gone.
  std::map<std::string, std::string> m_replies;
  nettest::HttpPeer m_peer;
};

// Each test gets its own folder, log and settings store. The store is reached through one shared
// instance, so SetUp opens it and TearDown must close it, or the next test would meet the settings
// of this one. Tests set the base address before they call a geocoder, as its requests would
// otherwise go to the real service.
class GeoCoders : public ::testing::Test {
 protected:
  void SetUp() override {
    // The client verifies https peers, so the peer's own test certificate has to be accepted as an
    // authority before a test with a TLS peer can transfer anything.
    plat::SetCertificateAuthoritiesForTesting(nettest::TestCertificate::Get().cert);
    // A failed ASSERT here ends SetUp, and the test body is then skipped, while TearDown still
    // runs.
    ASSERT_TRUE(m_log.Open(m_folder.Win(u"geo.log"), 10));
    ASSERT_TRUE(Settings()->Open(m_folder.Win(u"settings.db").c_str(), true, u"settings", true));
    Settings()->SetUserName(u"tester");
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the database is closed while
    // m_folder, which holds its file, still exists.
    Settings()->Close();
    plat::SetCertificateAuthoritiesForTesting("");
  }
  static VXSettingsStore* Settings() { return VXSettingsStore::Instance(); }
  // Returns void because ASSERT_TRUE needs that. A failure leaves only this function: the test is
  // marked as failed but runs on.
  static void Set(const char16_t* key, const std::string& value) {
    ASSERT_TRUE(Settings()->SetStringU(key, CString(plat::FromUtf8(value).c_str())));
  }
  std::string LogText() { return geotest::LogText(m_log, m_folder, "geo.log"); }

  // The peer is on the local machine, and a proxy named in the environment of whoever runs the
  // tests could draw the requests away from it. As members these are in place before SetUp and
  // before any geocoder is made.
  testsupport::ScopedEnv m_noProxy{"no_proxy", "*"};
  testsupport::ScopedEnv m_httpProxy{"http_proxy", nullptr};
  testsupport::ScopedEnv m_httpsProxy{"https_proxy", nullptr};
  // The folder is declared before the log, so the log is destroyed first and its file is no longer
  // in use by m_log when the folder goes.
  testsupport::TestFolder m_folder;
  CTZLLogfile m_log;
};

// Three places near Munich as findNearbyPlaceNameJSON answers them (style
// FULL, positions as texts): the second has no "adminName1" and no
// "street", the first a street and no height, the second a height.
const char* const kGeoNamesNearby = R"({"geonames":[
 {"adminCode1":"02","lng":"11.57549","distance":"0.49842","geonameId":2867714,"toponymName":"Munich",
  "countryCode":"DE","name":"Munich","countryName":"Germany","adminName1":"Bavaria","lat":"48.13743",
  "fcode":"pplc","elevation":0,"street":"Marienplatz","streetNumber":"1",
  "timezone":{"gmtOffset":1,"timeZoneId":"Europe/Berlin","dstOffset":2}},
 {"lng":"11.6","distance":"3.25","countryCode":"DEU","name":"Haidhausen","countryName":"Germany",
  "lat":"48.13","fcode":"PPLX","elevation":519},
 {"lng":"11.5","distance":"7.5","countryCode":"DE","name":"Pasing","adminName1":"","lat":"48.15","fcode":"PPL"}
]})";
// The state here is "Bayern" while the first place says "Bavaria", so a test can tell that the
// postal-code step leaves the state alone. Positions are numbers here but texts in the places'
// reply.
const char* const kGeoNamesPostalCode = R"({"postalCodes":[{"adminCode2":"091","adminName3":"Kreisfreie Stadt",
 "adminCode1":"BY","lng":11.5755,"distance":"0.8","countryCode":"DE","postalCode":"80331","adminName1":"Bayern",
 "placeName":"M\u00fcnchen","lat":48.1374}]})";
const char* const kGeoNamesTerrain = R"({"astergdem":520,"lng":11.57549,"lat":48.13743})";

// Three coders ask for the same position and differ in user name and language. The language given
// before the country wins over the last argument: "x y&z" is sent although "de" is given too, "de"
// is sent when it stands alone, and without either there is no "lang" pair.
TEST_F(GeoCoders, GeoNamesSendsTheDefaultUserWhenNoneIsGivenAndEncodesAGivenOne) {
  GeoServicePeer peer;
  peer.Reply("/findNearbyPlaceNameJSON", R"({"geonames":[]})");
  Set(u"geo.geonames.baseurl", peer.Base());
  // Starts with one record, so the empty list after the call shows that old results are cleared
  // even when no place is found.
  Records results(1);
  VXGeoCoderGeoNamesOrg anonymous(&m_log, 5000, false, nullptr, nullptr);
  EXPECT_TRUE(anonymous.ReverseGeocodeLatLng(48.5, -11.25, results, 20, 10, nullptr, nullptr, u"de"));
  EXPECT_TRUE(results.empty());
  Set(u"geo.geonames.defaultuser", "guest account");
  VXGeoCoderGeoNamesOrg defaulted(&m_log, 5000, false, u"", nullptr);
  EXPECT_TRUE(defaulted.ReverseGeocodeLatLng(48.5, -11.25, results, 20, 10, u"x y&z", nullptr, u"de"));
  // Sent as "a%26b". Unencoded, the "&" would end the user name after "a" and start another pair.
  VXGeoCoderGeoNamesOrg named(&m_log, 5000, true, u"a&b", nullptr);
  EXPECT_TRUE(named.ReverseGeocodeLatLng(48.5, -11.25, results, 20, 10, nullptr, nullptr, nullptr));
  EXPECT_EQ(peer.Sent("/findNearbyPlaceNameJSON"),
            (std::vector<std::string>{
                "/findNearbyPlaceNameJSON?username=demo&lat=48.500000&lng=-11.250000&radius=20.000000&style=FULL"
                "&maxRows=10&lang=de",
                "/findNearbyPlaceNameJSON?username=guest%20account&lat=48.500000&lng=-11.250000&radius=20.000000"
                "&style=FULL&maxRows=10&lang=x%20y%26z",
                "/findNearbyPlaceNameJSON?username=a%26b&lat=48.500000&lng=-11.250000&radius=20.000000&style=FULL"
                "&maxRows=10"}));
  EXPECT_EQ(peer.Sent("/findNearbyPostalCodesJSON").size(), 0u);  // no place, no postal code
  EXPECT_EQ(LogText().find("a&b"), std::string::npos);
  EXPECT_EQ(LogText().find("username=demo"), std::string::npos);
}

TEST_F(GeoCoders, GeoNamesPlacesWithStateTerrainAndPostalCode) {
  GeoServicePeer peer;
  peer.Reply("/findNearbyPlaceNameJSON", kGeoNamesNearby);
  peer.Reply("/astergdemJSON", kGeoNamesTerrain);
  peer.Reply("/findNearbyPostalCodesJSON", kGeoNamesPostalCode);
  // The added slash checks that a base address ending in one still gives a path with a single
  // slash; the peer knows no path that starts with two and would answer 404.
  Set(u"geo.geonames.baseurl", peer.Base() + "/");
  VXGeoCoderGeoNamesOrg coder(&m_log, 5000, true, u"tester", nullptr);
  Records results;
  ASSERT_TRUE(coder.ReverseGeocodeLatLng(48.1, 11.5, results, 20, 10, u"de", u"DE", nullptr));
  ASSERT_EQ(results.size(), 3u);
  const VXGeoCoder::SGeoInfoRec& capital = results[0];
  // The reply has "pplc": feature codes are turned into upper case.
  EXPECT_EQ(capital.featureCode, u"PPLC");
  EXPECT_DOUBLE_EQ(capital.latitude, 48.13743);
  EXPECT_DOUBLE_EQ(capital.longitude, 11.57549);
  EXPECT_DOUBLE_EQ(capital.distance, 0.49842);
  EXPECT_EQ(capital.street, u"Marienplatz");
  EXPECT_EQ(capital.streetNumber, u"1");
  EXPECT_EQ(capital.countryCode, u"DE");
  EXPECT_EQ(capital.country, u"Germany");
  EXPECT_EQ(capital.state, u"Bavaria");
  // Minutes, taken from the daylight-saving offset: dstOffset 2 gives 120, where gmtOffset 1 would
  // give 60.
  EXPECT_EQ(capital.timeZoneOffset, 120);
  // The reply's "elevation":0 counts as no height, so the terrain is asked and its 520 is stored
  // with the flag kElevationFromService. The second place brings its own 519 and keeps its flags
  // at 0.
  EXPECT_DOUBLE_EQ(capital.elevation, 520);  // the terrain's height
  EXPECT_EQ(capital.flags, VXGeoCoder::SGeoInfoRec::kTimeZoneSet | VXGeoCoder::SGeoInfoRec::kElevationFromService);
  EXPECT_TRUE(capital.location.IsEmpty());  // a capital keeps its name as the city
  // The postal-code reply's "placeName" replaces "Munich". For a PPLC place the old name is
  // dropped, while for other places it moves into location.
  EXPECT_EQ(capital.city, u"München");
  EXPECT_EQ(capital.postalCode, u"80331");

  const VXGeoCoder::SGeoInfoRec& district = results[1];
  EXPECT_EQ(district.state, u"Bavaria");  // filled down from the first place
  EXPECT_TRUE(district.street.IsEmpty());
  // The length of the code decides the field: the three letters "DEU" go to countryCode3, the two
  // letters "DE" of the first place to countryCode.
  EXPECT_EQ(district.countryCode3, u"DEU");
  EXPECT_TRUE(district.countryCode.IsEmpty());
  EXPECT_DOUBLE_EQ(district.elevation, 519);
  EXPECT_EQ(district.flags, 0u);
  EXPECT_EQ(district.location, u"Haidhausen");  // its own name moves into location
  EXPECT_EQ(district.city, u"München");
  EXPECT_EQ(results[2].state, u"Bavaria");
  EXPECT_EQ(results[2].location, u"Pasing");

  // The terrain only for the places without a height; the postal code of
  // the queried position for each place.
  EXPECT_EQ(peer.Sent("/astergdemJSON"),
            (std::vector<std::string>{"/astergdemJSON?lat=48.137430&lng=11.575490&username=tester",
                                      "/astergdemJSON?lat=48.150000&lng=11.500000&username=tester"}));
  // Holds the position of the call, 48.1 and 11.5, not that of a place, and neither the language
  // nor the country given. It is fetched anew for each of the three places.
  const std::string postal =
      "/findNearbyPostalCodesJSON?username=tester&lat=48.100000&lng=11.500000&radius=20.000000&style=FULL&maxRows=1";
  EXPECT_EQ(peer.Sent("/findNearbyPostalCodesJSON"), (std::vector<std::string>{postal, postal, postal}));
  EXPECT_EQ(coder.ServiceName(), u"127.0.0.1");
}

// The answer tells whether the last postal-code request was fetched, not whether places were
// found: the first call fails with three places in the list, the second succeeds with a reply that
// is no JSON.
TEST_F(GeoCoders, GeoNamesResultIsTheLastPostalCodeFetch) {
  GeoServicePeer peer;
  peer.Reply("/findNearbyPlaceNameJSON", kGeoNamesNearby);
  Set(u"geo.geonames.baseurl", peer.Base());
  VXGeoCoderGeoNamesOrg coder(&m_log, 5000, true, u"tester", nullptr);
  Records results;
  // Neither the terrain nor the postal code answers: the places stay as read.
  EXPECT_FALSE(coder.ReverseGeocodeLatLng(48.1, 11.5, results, 20, 10, nullptr, nullptr, nullptr));
  ASSERT_EQ(results.size(), 3u);
  EXPECT_DOUBLE_EQ(results[0].elevation, 0);
  EXPECT_EQ(results[0].city, u"Munich");
  peer.Reply("/findNearbyPostalCodesJSON", "not json");  // fetched, though it cannot be read
  // The terrain path still gives 404 during this call, so a failed height does not affect the
  // answer, nor does its error remain in LastError.
  EXPECT_TRUE(coder.ReverseGeocodeLatLng(48.1, 11.5, results, 20, 10, nullptr, nullptr, nullptr));
  EXPECT_TRUE(coder.LastError().IsEmpty());
}

TEST_F(GeoCoders, GeoNamesAnUnreadablePlaceFailsTheListAndKeepsThePlacesBefore) {
  GeoServicePeer peer;
  peer.Reply("/searchJSON", R"({"totalResultsCount":3,"geonames":[
    {"name":"Ulm","lat":"48.4","lng":"9.98","adminName1":"Baden-W\u00fcrttemberg"},
    {"name":"Neu-Ulm","lat":true,"lng":"10.01"},
    {"name":"Blaubeuren","lat":"48.41","lng":"9.78"}]})");
  Set(u"geo.geonames.baseurl", peer.Base());
  VXGeoCoderGeoNamesOrg coder(&m_log, 5000, true, u"tester", nullptr);
  Records results;
  // "lat":true is neither a number nor a text, so reading stops at the second place. "Ulm" stays
  // in the list, and "Blaubeuren" is not reached although it is well formed.
  EXPECT_FALSE(coder.Search(u"Ulm", results, nullptr, nullptr, nullptr));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].city, u"Ulm");
  EXPECT_NE(LogText().find("GeoNames::ParseJSON failed."), std::string::npos);
}

// Runs over TLS, which needs the authority set in SetUp. The name "tester" given to the coder does
// not appear in the search request. In the text, "ü" becomes its UTF-8 bytes C3 BC and "ß" C3 9F,
// while "&" and "=" are escaped so that "x=1" stays part of the name.
TEST_F(GeoCoders, GeoNamesSearchSendsUtf8EscapesAndNoUserName) {
  GeoServicePeer peer(true);
  peer.Reply("/searchJSON", R"({"geonames":[{"name":"M\u00fcllheim","lat":"47.8","lng":"7.63","fcode":"PPL",
    "countryCode":"DE","adminName1":"Baden-W\u00fcrttemberg"}]})");
  Set(u"geo.geonames.baseurl", peer.Base());
  VXGeoCoderGeoNamesOrg coder(&m_log, 5000, true, u"tester", nullptr);
  Records results;
  ASSERT_TRUE(coder.Search(u"Müllheim Straße&x=1", results, nullptr, u"DE", u"de"));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].city, u"Müllheim");
  EXPECT_EQ(results[0].state, u"Baden-Württemberg");
  EXPECT_EQ(peer.Sent("/searchJSON"),
            (std::vector<std::string>{
                "/searchJSON?name=M%C3%BCllheim%20Stra%C3%9Fe%26x%3D1&maxrows=10&style=FULL&lang=de&country=DE"}));
}

// The one test that sets no base address, so ServiceName answers the host of the built-in one.
TEST_F(GeoCoders, DefaultAddressesAreTheServicesOverHttps) {
  VXGeoCoderGeoNamesOrg geonames(&m_log, 5000, false, nullptr, nullptr);
  VXGeoCoderGoogle google(&m_log, 5000);
  EXPECT_EQ(geonames.ServiceName(), u"secure.geonames.org");
  EXPECT_EQ(google.ServiceName(), u"maps.googleapis.com");
}

// A geocode answer without "status": a place with every component type read,
// one without "types" and one without "geometry" (neither accepted).
const char* const kGoogleGeocode = R"({"results":[
 {"address_components":[
   {"long_name":"8","short_name":"8","types":["street_number"]},
   {"long_name":"Marienplatz","short_name":"Marienplatz","types":["ROUTE"]},
   {"long_name":"Altstadt","short_name":"Altstadt","types":["sublocality_level_1","sublocality","political"]},
   {"long_name":"M\u00fcnchen","short_name":"M\u00fcnchen","types":["locality","political"]},
   {"long_name":"Bayern","short_name":"BY","types":["administrative_area_level_1","political"]},
   {"long_name":"Deutschland","short_name":"DE","types":["country","political"]},
   {"long_name":"80331","short_name":"80331","types":["postal_code"]},
   {"long_name":"Europe","types":["continent"]}],
  "formatted_address":"Marienplatz 8, 80331 M\u00fcnchen, Deutschland",
  "geometry":{"location":{"lat":48.1372,"lng":"11.5755"},"location_type":"ROOFTOP"},
  "place_id":"x","types":["street_address"]},
 {"formatted_address":"no types","geometry":{"location":{"lat":1,"lng":2}}},
 {"formatted_address":"no geometry","types":["locality"]},
 {"address_components":[{"long_name":"Pasing","types":["locality"]}],
  "geometry":{"location":{"lat":48.15,"lng":11.46}},"types":["locality"]}
]})";

// Of the four results two are accepted. The type "ROUTE" is matched without regard to case, "lng"
// may be a text, and a component of an unused type without "short_name" does no harm. Names come
// from "long_name", the country code from "short_name".
TEST_F(GeoCoders, GoogleReadsComponentsAndMatchesElevationsToPlaces) {
  GeoServicePeer peer;
  peer.Reply("/maps/api/geocode/json", kGoogleGeocode);
  // The entries are matched to places by position. The first is off by 0.0000004 in both
  // directions and matches, the second by 0.000002 in latitude and does not. The third has no
  // location and is passed over without failing the call.
  peer.Reply("/maps/api/elevation/json", R"({"results":[
    {"elevation":519.5,"location":{"lat":48.1372004,"lng":11.5754996},"resolution":9.5},
    {"elevation":"530","location":{"lat":48.150002,"lng":11.46}},
    {"elevation":1,"resolution":2}],"status":"OK"})");
  Set(u"geo.google.baseurl", peer.Base());
  VXGeoCoderGoogle coder(&m_log, 5000);
  Records results;
  ASSERT_TRUE(coder.ReverseGeocodeLatLng(48.1372, 11.5755, results, 20, 10, nullptr, nullptr, u"de"));
  ASSERT_EQ(results.size(), 2u);
  const VXGeoCoder::SGeoInfoRec& address = results[0];
  EXPECT_EQ(address.address, u"Marienplatz 8, 80331 München, Deutschland");
  EXPECT_EQ(address.street, u"Marienplatz");
  EXPECT_EQ(address.streetNumber, u"8");
  EXPECT_EQ(address.location, u"Altstadt");
  EXPECT_EQ(address.city, u"München");
  EXPECT_EQ(address.state, u"Bayern");
  EXPECT_EQ(address.country, u"Deutschland");
  EXPECT_EQ(address.countryCode, u"DE");
  EXPECT_EQ(address.postalCode, u"80331");
  EXPECT_DOUBLE_EQ(address.latitude, 48.1372);
  EXPECT_DOUBLE_EQ(address.longitude, 11.5755);
  EXPECT_DOUBLE_EQ(address.elevation, 519.5);  // within 0.000001 of the place
  EXPECT_EQ(address.flags, VXGeoCoder::SGeoInfoRec::kElevationFromService);
  EXPECT_EQ(results[1].city, u"Pasing");
  EXPECT_EQ(results[1].state, u"Bayern");     // filled down
  EXPECT_DOUBLE_EQ(results[1].elevation, 0);  // 0.000002 away: not this place
  EXPECT_EQ(results[1].flags, 0u);
  EXPECT_EQ(peer.Sent("/maps/api/geocode/json"),
            (std::vector<std::string>{"/maps/api/geocode/json?latlng=48.137200,11.575500&sensor=false&language=de"}));
  // Both places go into one request, joined by "|" as %7C, with six decimals each. That rounding
  // is as fine as the 0.000001 allowed when the heights are matched.
  EXPECT_EQ(peer.Sent("/maps/api/elevation/json"),
            (std::vector<std::string>{"/maps/api/elevation/json?locations=48.137200,11.575500%7C48.150000,11.460000"
                                      "&sensor=false&language=de"}));
}

TEST_F(GeoCoders, GoogleWithoutPlacesStillAsksForElevationsAndAnswersThatOutcome) {
  GeoServicePeer peer;
  peer.Reply("/maps/api/geocode/json", R"({"results":[],"status":"OK"})");
  Set(u"geo.google.baseurl", peer.Base());
  VXGeoCoderGoogle coder(&m_log, 5000);
  Records results;
  // The geocode reply alone is a success, so the false answer comes from the elevation request.
  // After that path gets a reply, the same call answers true with the list still empty.
  EXPECT_FALSE(coder.ReverseGeocodeLatLng(1, 2, results, 20, 10, nullptr, nullptr, nullptr));  // elevation: 404
  peer.Reply("/maps/api/elevation/json", R"({"results":[],"status":"OK"})");
  EXPECT_TRUE(coder.ReverseGeocodeLatLng(1, 2, results, 20, 10, nullptr, nullptr, nullptr));
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(peer.Sent("/maps/api/elevation/json"),
            (std::vector<std::string>{"/maps/api/elevation/json?locations=&sensor=false",
                                      "/maps/api/elevation/json?locations=&sensor=false"}));
}

// The refusal arrives with HTTP status 200, so it can be seen only in the body: LastError joins
// "status" and "error_message" with a colon.
TEST_F(GeoCoders, GoogleRefusalIsAFailureWithItsMessageAndTheKeyIsSentButNotLogged) {
  GeoServicePeer peer;
  peer.Reply("/maps/api/geocode/json",
             R"({"error_message":"You must use an API key.","results":[],"status":"REQUEST_DENIED"})");
  Set(u"geo.google.baseurl", peer.Base());
  VXGeoCoderGoogle coder(&m_log, 5000);
  Records results(2);
  EXPECT_FALSE(coder.Search(u"Köln", results, nullptr, nullptr, nullptr));
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(coder.LastError(), u"REQUEST_DENIED: You must use an API key.");
  EXPECT_FALSE(coder.ReverseGeocodeLatLng(1, 2, results, 20, 10, nullptr, nullptr, nullptr));
  EXPECT_TRUE(results.empty());
  // A refused geocode request ends the call before the heights, unlike an "OK" reply without
  // places, which still leads to an elevation request.
  EXPECT_TRUE(peer.Sent("/maps/api/elevation/json").empty());

  // Set after the coder was made, yet the next request carries it: the key is read for each
  // request, not kept from construction.
  Set(u"geo.google.apikey", "k&y secret");
  peer.Reply("/maps/api/geocode/json", kGoogleGeocode);
  // True although the peer has no elevation reply, so the outcome of Search does not depend on
  // one. "fr" wins over the last argument "de".
  EXPECT_TRUE(coder.Search(u"Köln", results, u"fr", nullptr, u"de"));
  EXPECT_TRUE(coder.LastError().IsEmpty());
  EXPECT_EQ(results.size(), 2u);
  const auto sent = peer.Sent("/maps/api/geocode/json");
  // The second request is the reverse call above, which is why the search with the key has index
  // 2.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], "/maps/api/geocode/json?address=K%C3%B6ln&sensor=false");
  EXPECT_EQ(sent[2], "/maps/api/geocode/json?address=K%C3%B6ln&sensor=false&language=fr&key=k%26y%20secret");
  // "secret" reads the same in the raw key and in its encoded form "k%26y%20secret", so this one
  // search covers both.
  EXPECT_EQ(LogText().find("secret"), std::string::npos);
}

// A reply without "status" is accepted elsewhere, but one that is present must be exactly "OK":
// the lower-case "ok" is refused like the error codes. The list starts with one record to show
// that it is cleared on failure too.
TEST_F(GeoCoders, GoogleStatusOtherThanOkGivesNothing) {
  GeoServicePeer peer;
  Set(u"geo.google.baseurl", peer.Base());
  VXGeoCoderGoogle coder(&m_log, 5000);
  for (const char* status : {"ZERO_RESULTS", "OVER_QUERY_LIMIT", "ok"}) {
    SCOPED_TRACE(status);
    peer.Reply("/maps/api/geocode/json",
               std::string(R"({"status":")") + status + R"(","results":[{"types":["x"],"geometry":{}}]})");
    Records results(1);
    EXPECT_FALSE(coder.Search(u"x", results, nullptr, nullptr, nullptr));
    EXPECT_TRUE(results.empty());
  }
}

}  // namespace
