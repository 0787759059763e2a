// The geo settings over a real settings database and the shipped resource
// file: the defaults of a fresh store, a stored set read back, a blob that
// does not read, a store that cannot be written keeping the blob it had,
// the page names, the place-name templates as one table, and the geocoder
// of the chosen service with and without the user's GeoNames account (its
// request read by a peer on 127.0.0.1).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "geo/VXGeoCoder.h"
#include "src/app/panes/RKGeoProperties.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/LogFile.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ReadOnlyMount.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// Narrow text for comparing with plain string literals and for readable failure messages.
std::string Utf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// Every test here starts with the shipped resource file loaded, since the property labels are
// taken from it, and with a settings store of the base fixture.
class GeoPropertiesTest : public apptest::SettingsStoreTest {
 public:
  void SetUp() override {
    // The base comes first: app_, used below, belongs to it.
    apptest::SettingsStoreTest::SetUp();
    const auto path =
        plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    ASSERT_TRUE(path);
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(path->c_str(), error, false)) << Utf8(error);
    // A fixed interface language makes the language checks independent of the machine: the default
    // and the fallback for an empty setting are both "de".
    app_.SetLanguageForTesting(u"de");
  }
  // Returns the whole log so far, so a search finds a line whenever it was written during the
  // test.
  std::string Log() { return testsupport::LogFileAsUtf8(dir_.Posix("log.txt")); }
};

TEST_F(GeoPropertiesTest, AFreshStoreGivesEveryDefault) {
  CGeoProperties geo;
  typedef CGeoProperties G;
  EXPECT_EQ(Utf8(geo.GetString(G::ePropBasePage)), Utf8(app_.GetGeoFolder()) + "orvidageo_ol.htm");
  EXPECT_EQ(geo.GetInt(G::ePropMaxFiles), 500);
  EXPECT_EQ(geo.GetChoiceData(G::ePropBrowserScale), 100u);
  EXPECT_EQ(geo.GetChoiceData(G::ePropSearchService), G::kServiceGeoNames);
  EXPECT_EQ(geo.GetChoiceData(G::ePropCodingService), G::kServiceGeoNames);
  EXPECT_EQ(Utf8(geo.GetString(G::ePropLanguage)), "de");
  EXPECT_FALSE(geo.GetString(G::ePropResources).IsEmpty());
  // Empty is a working value for some of these: an empty template gives the plain place name, and
  // an empty GeoNames account still yields a request, under the demo name.
  for (int id : {G::ePropGoogleMapsAPIKey, G::ePropBingMapsAPIKey, G::ePropGeoNamesAPIKey, G::ePropFormatCity,
                 G::ePropFormatState, G::ePropFormatLocation})
    EXPECT_TRUE(geo.GetString(id).IsEmpty()) << id;
  for (int id : {G::ePropGoogleMapsEnabled, G::ePropBingMapsEnabled, G::ePropAutoReverseGeocoding,
                 G::ePropLocationsShow})
    EXPECT_FALSE(geo.GetBool(id)) << id;
  for (int id : {G::ePropPanZoomBar, G::ePropOverviewMap}) EXPECT_TRUE(geo.GetBool(id)) << id;
  // Every registered property has its label from the resource file.
  for (int id : {G::ePropBasePage, G::ePropMaxFiles, G::ePropBrowserScale, G::ePropLocationsShow})
    EXPECT_EQ(Utf8(geo.VXPGetProperty(id)->Template()->Properties().Name).find("#MISSING"), std::string::npos) << id;
  // The page names, exact case only.
  EXPECT_EQ(geo.GetPageProperty(u"GeoLanguage"), G::ePropLanguage);
  EXPECT_EQ(geo.GetPageProperty(u"Resources"), G::ePropResources);
  // An unknown name gives 0, so 0 must stay free of any property's id.
  EXPECT_EQ(geo.GetPageProperty(u"geolanguage"), 0);
  EXPECT_EQ(geo.GetPageProperty(u"UseOverviewMap"), G::ePropOverviewMap);
}

TEST_F(GeoPropertiesTest, AStoredSetReadsBackAndAnEmptyLanguageIsTheInterfaceLanguage) {
  {
    // The block ends this object before the next one is made, so the values read below can only
    // have come through the store.
    CGeoProperties geo;
    geo.VXPGetProperty(CGeoProperties::ePropGeoNamesAPIKey)->SetString(u"ann's account");
    geo.VXPGetProperty(CGeoProperties::ePropMaxFiles)->SetInt(1234);
    geo.VXPGetProperty(CGeoProperties::ePropBrowserScale)->SetStringChoiceFromData(150);
    geo.VXPGetProperty(CGeoProperties::ePropOverviewMap)->SetBool(false);
    // The empty text has to survive as such. If loading took it for a missing value, the default
    // "de" would come back and the IsEmpty check below would fail.
    geo.VXPGetProperty(CGeoProperties::ePropLanguage)->SetString(u"");
    ASSERT_TRUE(geo.Store());
  }
  CGeoProperties again;
  EXPECT_EQ(Utf8(again.GetString(CGeoProperties::ePropGeoNamesAPIKey)), "ann's account");
  EXPECT_EQ(again.GetInt(CGeoProperties::ePropMaxFiles), 1234);
  EXPECT_EQ(again.GetChoiceData(CGeoProperties::ePropBrowserScale), 150u);
  EXPECT_FALSE(again.GetBool(CGeoProperties::ePropOverviewMap));
  EXPECT_TRUE(again.GetString(CGeoProperties::ePropLanguage).IsEmpty());
  EXPECT_EQ(Utf8(again.GetLanguage()), "de");
  // GetLanguage follows the property's present value; no Store is needed in between.
  again.VXPGetProperty(CGeoProperties::ePropLanguage)->SetString(u"fr");
  EXPECT_EQ(Utf8(again.GetLanguage()), "fr");
}

TEST_F(GeoPropertiesTest, ABlobThatDoesNotReadGivesTheDefaultsAndALogLine) {
  CRKMemFile junk(false, 64, 64);
  const char bytes[] = "\x01\x00\x07\x00not a property container";
  // The bytes contain zeros, so the length comes from sizeof; strlen would stop after the first
  // byte.
  junk.Write(bytes, sizeof bytes);
  junk.Rewind();
  ASSERT_TRUE(Store().SetFileU(CGeoProperties::kStoreKey, &junk));
  CGeoProperties geo;
  // Both defaults checked differ from zero and false, so an object merely left cleared would not
  // pass.
  EXPECT_EQ(geo.GetInt(CGeoProperties::ePropMaxFiles), 500);
  EXPECT_TRUE(geo.GetBool(CGeoProperties::ePropPanZoomBar));
  EXPECT_NE(Log().find("the stored geo settings do not read"), std::string::npos) << Log();
}

// Removing the blob on a failed write would lose every setting, the user's
// service keys among them: the earlier blob stays and the caller hears of it.
TEST_F(GeoPropertiesTest, AStoreThatCannotBeWrittenKeepsTheEarlierBlob) {
  // The read-only mount is not undone here, so it must be confined to a process of its own.
  if (!testsupport::InFreshProcess()) return;
  {
    CGeoProperties geo;
    geo.VXPGetProperty(CGeoProperties::ePropGeoNamesAPIKey)->SetString(u"kept");
    ASSERT_TRUE(geo.Store());
  }
  // Closed before the mount and opened again after it, so that the file is reached through the
  // read-only mount and not through a handle from before.
  Store().Close();
  if (!testsupport::MountReadOnlyInPlace(dir_.Posix(""))) GTEST_SKIP() << "no mounts here";
  ASSERT_TRUE(Store().Open(dir_.Win(u"settings.vxs").c_str(), false, u"settings", false));
  Store().SetUserName(u"Ann");
  {
    CGeoProperties geo;
    EXPECT_EQ(Utf8(geo.GetString(CGeoProperties::ePropGeoNamesAPIKey)), "kept");
    geo.VXPGetProperty(CGeoProperties::ePropGeoNamesAPIKey)->SetString(u"lost");
    EXPECT_FALSE(geo.Store());
  }
  EXPECT_NE(Log().find("the geo settings were not stored"), std::string::npos) << Log();
  // A new object shows what the store holds: "lost" would mean the write got through, an empty
  // text that the blob was gone.
  CGeoProperties again;
  EXPECT_EQ(Utf8(again.GetString(CGeoProperties::ePropGeoNamesAPIKey)), "kept");
}

// Each occurrence of a placeholder is replaced and the outer white space trimmed: "  {pc} {city}
// ({pc})  " gives "80331 Munich (80331)". A template lacking the name's own placeholder is ignored
// as a whole, so "{pc} only" gives "Munich" and not "80331 only". Placeholders match by exact
// case, which makes "{CITY}" such a template too.
TEST(GeoFormatting, PlaceNamesFollowTheirTemplates) {
  const struct Case {
    const char16_t* templ;
    const char* expected;
  } cities[] = {
      {u"  {pc} {city} ({pc})  ", "80331 Munich (80331)"},
      {u"{city}", "Munich"},
      {u"City of {city}", "City of Munich"},
      {u"{pc} only", "Munich"},
      {u"", "Munich"},
      {u"{CITY}", "Munich"},
  };
  for (const Case& c : cities)
    EXPECT_EQ(Utf8(RKFormatCityName(c.templ, u"Munich", u"80331")), c.expected) << Utf8(c.templ);
  EXPECT_EQ(Utf8(RKFormatStateName(u" {state}, DE ", u"Bavaria")), "Bavaria, DE");
  // The city's placeholder does not count in a state template, so the plain name is returned.
  EXPECT_EQ(Utf8(RKFormatStateName(u"{city}", u"Bavaria")), "Bavaria");
  EXPECT_EQ(Utf8(RKFormatStateName(u"", u"Bavaria")), "Bavaria");
  EXPECT_EQ(Utf8(RKFormatLocationName(u"\t{location} / {location} ", u"Old Town")), "Old Town / Old Town");
  EXPECT_EQ(Utf8(RKFormatLocationName(u"somewhere", u"Old Town")), "Old Town");
}

TEST_F(GeoPropertiesTest, TheGeocoderIsTheChosenServiceWithTheUsersAccount) {
  // Keeps a proxy set in the environment from taking the requests meant for the local peer.
  testsupport::ScopedEnv noProxy{"no_proxy", "*"};
  testsupport::ScopedEnv httpProxy{"http_proxy", nullptr};
  // A valid answer without places is enough, as only the request is examined.
  nettest::HttpPeer peer([](const nettest::Request&) {
    return nettest::Response("200 OK", "Content-Type: application/json\r\n", R"({"geonames":[]})");
  });
  ASSERT_TRUE(Store().SetStringU(u"geo.geonames.baseurl", CString(plat::FromUtf8(peer.Url("")).c_str())));
  CGeoProperties geo;
  // A new geocoder for each call, owned by the caller, so an account changed on geo in between is
  // picked up.
  const auto ask = [&] {
    std::unique_ptr<VXGeoCoder> coder(geo.CreateGeoCoder());
    VXGeoCoder::Records results;
    coder->ReverseGeocodeLatLng(48.5, 11.25, results, 10, 5, nullptr, nullptr, nullptr);
    return Utf8(coder->ServiceName());
  };
  const std::string geoNames = ask();
  geo.VXPGetProperty(CGeoProperties::ePropGeoNamesAPIKey)->SetString(u"ann");
  EXPECT_EQ(ask(), geoNames);
  // Asserted, because the next lines index both requests.
  ASSERT_EQ(peer.Requests().size(), 2u);
  EXPECT_NE(peer.Requests()[0].path.find("username=demo"), std::string::npos) << peer.Requests()[0].path;
  // The trailing "&" pins the whole value; without it a longer name beginning with "ann" would
  // match too.
  EXPECT_NE(peer.Requests()[1].path.find("username=ann&"), std::string::npos) << peer.Requests()[1].path;
  // Only the service name is compared from here on; this geocoder is never asked for a place.
  geo.VXPGetProperty(CGeoProperties::ePropCodingService)->SetStringChoiceFromData(CGeoProperties::kServiceGoogle);
  std::unique_ptr<VXGeoCoder> google(geo.CreateGeoCoder());
  EXPECT_NE(Utf8(google->ServiceName()), geoNames);
}

}  // namespace
