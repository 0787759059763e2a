// The map panel with the program's own map page on an X server of each
// test's own, over a real catalogue (files with and without positions, one
// named with a quote, a backslash and a 0x01 character, two geo-locations)
// and a tile server of the test on 127.0.0.1 as the page's base layer:
// - the markers list the page parsed itself, holding exactly the files with
//   positions, and "[]" without any; the locations list;
// - getProperty by every page name, exact case only, and the pop-ups of
//   kinds 0 to 3 with their escaped texts;
// - the actions: two quick marker moves act once, with the second position;
//   a move of file id 0 moves the target marker; on a read-only catalogue
//   the markers cannot be dragged and applyTargetMarker beeps; the page's
//   settings round-trip under "geo.olmap.";
// - the only address the page asks for is the tile server, and every
//   navigation ends at the chosen zoom.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/places/RKGeoLocationManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/RKOLGeoHTMLWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/HtmlPageCalls.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/LogFile.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WebEngineXvfb.h"
#include "ui/Gui.h"
#include "ui/MessageBox.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

std::string Utf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// A one-pixel PNG for every tile.
const unsigned char kGeoTile[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49,
                                  0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06,
                                  0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44,
                                  0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00,
                                  0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
                                  0x44, 0xAE, 0x42, 0x60, 0x82};

constexpr UINT kGeoFiles = 4;
// File 4's latitude (95) is out of range: no marker.
constexpr UINT kGeoLatitudeTag = 9001, kGeoLongitudeTag = 9002;
// Quotes, a backslash and a control character the texts escape, and a
// colon kept as its private-use unit, which a person reads as a colon.
const char16_t kGeoOddName[] = u"say \"hi\" \\ \x01 12\uF03A30.jpg";

// The map window's side: the files, the locations and what the panel reports.
class RecordingOwner : public IRKGeoPanelOwner {
 public:
  std::vector<UINT> GetGeoFileIDs() override {
    ++asked;
    return files;
  }
  UINT GetGeoFocusedFile() override { return focused; }
  bool GetGeoPlace(const CString& strGuid, SRKGeoPlace& place) override {
    if (strGuid != u"loc-b") return false;
    place.guid = strGuid;
    place.name = u"Fish & <Chips>";
    place.description = u"by the \"sea\"";
    place.latitude = 50.5;
    place.longitude = -1.25;
    return true;
  }
  void OnGeoLocationMoved(const CString& guid, double, double) override { seen.push_back("moved " + Utf8(guid)); }
  void OnGeoCreateLocation(double, double, UINT) override { seen.push_back("create"); }
  void OnGeoEditLocation(const CString& guid) override { seen.push_back("edit " + Utf8(guid)); }
  void OnGeoApplyLocation(const CString& guid) override { seen.push_back("apply " + Utf8(guid)); }
  void OnGeoMarkerMoved(const SRKGeoPosition& p) override {
    char text[96];
    std::snprintf(text, sizeof text, "marker %u %.2f %.2f set %u", p.fileID, p.latitude, p.longitude, p.flags & 1);
    seen.push_back(text);
  }
  void OnGeoApplyTarget() override { seen.push_back("apply target"); }
  void OnGeoLocateFile(UINT id) override { seen.push_back("locate " + std::to_string(id)); }
  void OnGeoFindFilesNearby(UINT id) override { seen.push_back("nearby " + std::to_string(id)); }
  void OnGeoFindFilesNearTarget() override { seen.push_back("near target"); }
  void OnGeoFindFilesAtLocation(const CString& guid) override { seen.push_back("at " + Utf8(guid)); }

  std::vector<UINT> files;
  UINT focused = 0;
  int asked = 0;  // markers lists made
  std::vector<std::string> seen;
};

class GeoWndTest : public ::testing::Test {
 protected:
  bool Start(bool readOnly = false) {
    if (!testsupport::InWebEngineProcessOnXvfb()) return false;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    started_ = testsupport::StartTimedGui({"app_panes_xvfb_tests"});
    EXPECT_TRUE(started_);
    if (!started_) return false;
    EXPECT_TRUE(VXSettingsStore::Instance()->Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    VXSettingsStore::Instance()->SetUserName(u"Ann");
    app_.GetLog()->Open(folder_.Win(u"log.txt").c_str(), 10);
    app_.SetLanguageForTesting(u"de");
    const std::string share = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5";
    CString error;
    const auto resources = plat::ToWindowsPath(share + "/resources/orvida5res.xml");
    const auto page = plat::ToWindowsPath(share + "/geo/orvidageo_ol.htm");
    EXPECT_TRUE(resources && page);
    if (!resources || !page || !CRKResManager::Instance()->Load(resources->c_str(), error, false)) return false;
    page_ = CString(page->c_str());
    if (!MakeCatalogue()) return false;
    std::vector<CRKGeoLocation> places(2);
    places[0].Data.id = u"loc-a";
    places[0].Data.name = u"Home\t\"base\"";
    places[0].Data.latitude = 10.5;
    places[0].Data.longitude = 20.25;
    places[0].Data.radius = 100;
    places[1].Data.id = u"loc-b";
    places[1].Data.name = u"Office";
    places[1].Data.title = u"line\x02two";
    EXPECT_TRUE(CRKGeoLocationManager(engine_.get()).SetLocations(places, 0));
    if (readOnly) {
      const CString path(folder_.Win(u"geo.rkd5").c_str());
      engine_->Close(nullptr, 0);
      if (engine_->Open(path, nullptr, 0, true, true, false) != 10001u) return false;
    }
    // The position tags as an import would have made them (the tests run
    // without the metadata tool).
    engine_->Metabase().SetTagOidForTesting(VXMetabase::ETagCacheID(68), kGeoLatitudeTag);
    engine_->Metabase().SetTagOidForTesting(VXMetabase::ETagCacheID(69), kGeoLongitudeTag);
    VXMetabase::CTagValues::SGPSCoords at;
    EXPECT_TRUE(engine_->Metabase().GetGPSCoordinates(1, at));
    EXPECT_DOUBLE_EQ(at.latitude, 48.1374);
    app_.LendEngineForTesting(engine_.get());
    EXPECT_TRUE(VXSettingsStore::Instance()->SetStringU(
        u"geo.olmap.osm.url", CString(plat::FromUtf8(tiles_.Url("/tiles/{z}/{x}/{y}.png")).c_str())));
    owner_.files = {1, 2, 3, 4};
    owner_.focused = 3;
    window_ = std::make_unique<CRKOLGeoHTMLWnd>(&owner_);
    if (!host_.CreateEx(0, nullptr, u"Map", WS_CAPTION | WS_VISIBLE, CRect(20, 20, 660, 500), nullptr, 0))
      return false;
    CRect client;
    host_.GetClientRect(&client);
    if (!window_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &host_, 77) || !window_->GetView())
      return false;
    window_->GetGeoProperties().VXPGetProperty(CGeoProperties::ePropBasePage)->SetString(page_);
    return true;
  }
  // The fixture's files with the position tags of files 1, 3 and 4 written
  // as an import would have stored them.
  bool MakeCatalogue() {
    engine_ = std::make_unique<CRKEngine5>(app_.GetLog(), nullptr, &files_);
    engine_->VXPGetProperty(1100)->SetString(CString(folder_.Win(u"cache").c_str()));
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder_.Win(u"no-tool\\exiftool").c_str()));
    const std::u16string path = folder_.Win(u"geo.rkd5");
    if (engine_->Create(CString(path.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return false;
    engine_->Close(nullptr, 0);
    {
      CRKSQLite db;
      if (db.Open(path.c_str(), 1, false, true, true, 10) != 0) return false;
      if (!testsupport::WriteCatalogFixture(db, kGeoFiles, 1, 0, [](CRKCatFile5& f) {
            if (f.Oid() == 3) f.Properties().Name = kGeoOddName;
          }))
        return false;
      if (db.Execute(u"INSERT OR REPLACE INTO md_tag (oid, id, tag, dtype, repeat, flags) VALUES "
                     u"(9001, 'GPSLatitude', 'GPSLatitude', 2, 0, 0), (9002, 'GPSLongitude', 'GPSLongitude', 2, 0, 0);"
                     u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES "
                     u"(1, 9001, '48.1374', '48.1374', NULL, 0), (1, 9002, '11.5755', '11.5755', NULL, 0),"
                     u"(3, 9001, '-33.25', '-33.25', NULL, 0), (3, 9002, '151.125', '151.125', NULL, 0),"
                     u"(4, 9001, '95', '95', NULL, 0), (4, 9002, '10', '10', NULL, 0);") != 0)
        return false;
    }
    return engine_->Open(CString(path.c_str()), nullptr, 0, false, true, false) == 10001u;
  }
  // The base page, up and holding the markers it was sent after its start
  // (no call into the page meanwhile: that would drop the page's actions).
  bool LoadMap() {
    owner_.asked = 0;
    window_->LoadBasePage();
    return testsupport::PumpUntil([&] { return window_->IsReady() && owner_.asked > 0; }) &&
           Eval(u"lastMarkers !== null") == "bool true";
  }
  void TearDown() override {
    if (window_ && window_->m_hWnd) window_->DestroyWindow();
    window_.reset();
    if (host_.m_hWnd) host_.DestroyWindow();
    if (!started_) return;
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    app_.GetLog()->Close();
    VXSettingsStore::Instance()->Close();
    plat::ui::StopGui();
  }
  // A script text run in the page, with its value.
  std::string Eval(const char16_t* script) {
    VARIANT result;
    return window_->CallScript(u"eval", result, std::vector<CString>{script}) == S_OK
               ? testsupport::ScriptValueText(result)
               : std::string("failed");
  }
  std::string Log() {
    app_.GetLog()->Flush();
    const std::string all = testsupport::LogFileAsUtf8(folder_.Posix("log.txt"));
    std::string errors;
    size_t at = 0;
    while ((at = all.find("E>", at)) != std::string::npos) {
      errors += all.substr(at, all.find('\n', at) - at) + "\n";
      at += 2;
    }
    return errors;
  }
  bool Seen(const std::string& what) {
    return testsupport::PumpUntil([&] {
      for (const std::string& s : owner_.seen)
        if (s == what) return true;
      return false;
    });
  }

  bool started_ = false;
  testsupport::TestFolder folder_;
  COrvidaApp app_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  nettest::HttpPeer tiles_{[](const nettest::Request&) {
    return nettest::Response("200 OK", "Content-Type: image/png\r\n",
                             std::string(reinterpret_cast<const char*>(kGeoTile), sizeof kGeoTile));
  }};
  RecordingOwner owner_;
  CString page_;
  CWnd host_;
  std::unique_ptr<CRKOLGeoHTMLWnd> window_;
};

TEST_F(GeoWndTest, ThePageParsesExactlyTheFilesWithPositionsAndTheLocations) {
  if (!Start()) return;
  ASSERT_TRUE(LoadMap()) << Log();
  EXPECT_EQ(Eval(u"markersRead()"),
            "string [{\"oid\":1,\"type\":0,\"lat\":48.1374,\"lon\":11.5755,\"title\":\"IMG_1.jpg\"},"
            "{\"oid\":3,\"type\":1,\"lat\":-33.25,\"lon\":151.125,\"title\":\"say \\\"hi\\\" \\\\ \\u0001 12:30.jpg\"}]");
  // The panel's own text keeps the number formats.
  EXPECT_NE(Utf8(window_->MarkersJSON()).find("\"lat\":48.1374000000000,\"lon\":11.5755000000000"), std::string::npos);

  window_->CreateLocations(true);
  EXPECT_EQ(Eval(u"lastLocations.map(function(l){return l.guid+'|'+l.label+'|'+l.title+'|'+l.type;}).join(';')"),
            "string loc-a|Home\t\"base\"||3;loc-b|Office|line\x02two|3");
  window_->CreateLocations(false);
  EXPECT_EQ(Eval(u"locationLayer.getLayers().length"), "int 0");

  owner_.files = {2, 4};
  window_->CreateMarkers();
  EXPECT_EQ(Eval(u"markersRead()"), "string []");

  // Only the tile server was asked, for tiles.
  ASSERT_FALSE(tiles_.Requests().empty());
  for (const nettest::Request& r : tiles_.Requests()) EXPECT_EQ(r.path.rfind("/tiles/", 0), 0u) << r.path;
}

TEST_F(GeoWndTest, PagePropertiesAndPopupsByTheirNames) {
  if (!Start()) return;
  CGeoProperties& geo = window_->GetGeoProperties();
  geo.VXPGetProperty(CGeoProperties::ePropLanguage)->SetString(u"");
  geo.VXPGetProperty(CGeoProperties::ePropGeoNamesAPIKey)->SetString(u"ann");
  geo.VXPGetProperty(CGeoProperties::ePropBingMapsAPIKey)->SetString(u"bing-key");
  geo.VXPGetProperty(CGeoProperties::ePropSearchService)->SetStringChoiceFromData(10);
  ASSERT_TRUE(LoadMap());
  const struct Case {
    const char16_t* name;
    const char* value;
  } cases[] = {
      {u"GoogleMapsEnabled", "0"}, {u"GoogleMapsAPIKey", ""},   {u"BingMapsEnabled", "0"},
      {u"BingMapsAPIKey", "bing-key"}, {u"GeoNamesAPIKey", "ann"}, {u"GeoSearchService", "10"},
      {u"GeoCodingService", "1"},  {u"GeoLanguage", "de"},      {u"AutoReverseGeocoding", "0"},
      {u"UseZoomPanControl", "1"}, {u"UseOverviewMap", "1"},    {u"geolanguage", ""},
      {u"GEOLANGUAGE", ""},        {u"NoSuchName", ""},
  };
  for (const Case& c : cases) {
    const std::u16string script = u"host.getProperty('" + std::u16string(c.name) + u"')";
    EXPECT_EQ(Eval(script.c_str()), std::string("string ") + c.value) << Utf8(c.name);
  }
  EXPECT_NE(Eval(u"host.getProperty('Resources')"), "string ");

  const std::string file = Eval(u"host.getPopupHTML(0, 3, '')");
  EXPECT_NE(file.find("say &quot;hi&quot; \\"), std::string::npos) << file;
  EXPECT_NE(file.find(" 12:30.jpg</b>"), std::string::npos) << file;
  EXPECT_NE(file.find("33"), std::string::npos) << file;
  EXPECT_EQ(file.find('\n'), std::string::npos);
  EXPECT_EQ(Eval(u"host.getPopupHTML(2, 0, '')"),
            "string " + Utf8(CRKResManager::Instance()->GetString(u"VXR_GEOPANEL_TM_TEMPLATE")));
  EXPECT_NE(Eval(u"host.getPopupHTML(2, 0, '')").find("\r\n"), std::string::npos);
  const std::string place = Eval(u"host.getPopupHTML(3, 0, 'loc-b')");
  EXPECT_NE(place.find("Fish &amp; &lt;Chips&gt;"), std::string::npos) << place;
  EXPECT_NE(place.find("by the &quot;sea&quot;"), std::string::npos) << place;
  EXPECT_EQ(Eval(u"host.getPopupHTML(3, 0, 'nowhere')"), "string ");
  EXPECT_EQ(Eval(u"host.getPopupHTML(-1, 1, '')"), "string ");
  EXPECT_EQ(Eval(u"host.getPopupHTML(7, 1, '')"), "string ");
}

TEST_F(GeoWndTest, PageActionsSettleAndTheTargetMarkerMoves) {
  if (!Start()) return;
  ASSERT_TRUE(LoadMap());
  Eval(u"host.onMarkerChange(3, 10.0, 40.0); host.onMarkerChange(3, 12.5, 45.5)");
  ASSERT_TRUE(Seen("marker 3 45.50 12.50 set 1"));
  // A later action's arrival shows the first move never acted.
  Eval(u"host.onEditLocation('loc-a')");
  ASSERT_TRUE(Seen("edit loc-a"));
  EXPECT_EQ(std::count_if(owner_.seen.begin(), owner_.seen.end(),
                          [](const std::string& s) { return s.rfind("marker", 0) == 0; }),
            1);

  Eval(u"host.onMarkerChange(0, 7.25, 45.75)");
  ASSERT_TRUE(Seen("marker 0 45.75 7.25 set 1"));
  EXPECT_EQ(Eval(u"host.getTargetMarker()"), "string {\"lat\":45.750000,\"lon\":7.250000,\"alt\":0.000000}");

  Eval(u"host.applyTargetMarker()");
  ASSERT_TRUE(Seen("apply target"));
  EXPECT_EQ(Eval(u"host.isDBReadOnly()"), "bool false");

  EXPECT_EQ(Eval(u"host.saveSetting('zoom', '7')"), "bool true");
  EXPECT_EQ(Utf8(VXSettingsStore::Instance()->GetStringU(u"geo.olmap.zoom", u"")), "7");
  EXPECT_EQ(Eval(u"host.loadSetting('zoom')"), "string 7");
  EXPECT_EQ(Eval(u"host.loadSetting('nothing')"), "string ");
  EXPECT_EQ(Eval(u"host.onBaseLayerChange('bing'); host.getBaseLayerRKID()"), "string bing");
}

TEST_F(GeoWndTest, OnAReadOnlyCatalogueMarkersStayAndApplyingTheTargetBeeps) {
  if (!Start(true)) return;
  ASSERT_TRUE(LoadMap());
  EXPECT_EQ(Eval(u"host.isDBReadOnly()"), "bool true");
  EXPECT_EQ(Eval(u"markers[1].options.draggable"), "bool false");
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  Eval(u"host.applyTargetMarker(); host.onEditLocation('after')");
  ASSERT_TRUE(Seen("edit after"));
  // The edit replaced the waiting apply: alone, the apply beeps.
  Eval(u"host.applyTargetMarker()");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return plat::ui::MessageBeepsForTesting() > beeps; }));
  for (const std::string& s : owner_.seen) EXPECT_NE(s, "apply target");
}

TEST_F(GeoWndTest, EveryNavigationEndsAtTheChosenZoom) {
  if (!Start()) return;
  window_->GetGeoProperties().VXPGetProperty(CGeoProperties::ePropBrowserScale)->SetStringChoiceFromData(150);
  ASSERT_TRUE(LoadMap());
  VARIANT zoom;
  ASSERT_EQ(window_->GetView()->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &zoom), S_OK);
  EXPECT_EQ(testsupport::ScriptValueText(zoom), "int 150");
  window_->Reload();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window_->IsReady(); }));
  VARIANT again;
  window_->GetView()->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &again);
  EXPECT_EQ(testsupport::ScriptValueText(again), "int 150");
  // An empty location clears the map instead.
  window_->Clear();
  window_->Reload();
  EXPECT_TRUE(window_->GetPageLocation().IsEmpty());
}

}  // namespace
