// The GPS filter through the filter panel of a real file window container
// over a catalogue of files at known positions with two named places
// (FilterFormsTestSupport.h):
// - a distance of 5 km, of 100 km and in other units around a typed
//   coordinate, and around the named places ticked in the list, as the
//   files the file window keeps;
// - loading: empty texts show the sample place (and are written back as
//   shown), a tolerance of 100000 stays 100000, the mode, unit, altitude
//   and names of the filter, and nothing marks the panel modified;
// - the list follows the engine's changes of the named places, keeping the
//   ticks of the names still there; a changed GPS cache marks the panel;
// - taking the focused file's position without a file window beeps and
//   changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "engine/query/RKQueryGPS.h"
#include "src/app/application/AppEvent.h"
#include "src/app/filterpanel/FPFVGPS.h"
#include "src/app/tests/filterpanel/FilterFormsTestSupport.h"
#include "ui/MessageBox.h"

namespace {


class FPFVGPSTest : public filterformstest::FormTest {
 protected:
  // A rig with the GPS panel, switched on and showing every file when asked.
  bool Build(bool showAll) {
    rig_ = &MakeRig();
    panel_ = showAll ? ShowAll<CFCPGPS>(*rig_) : PanelOf<CFCPGPS>(*rig_);
    return panel_ && panel_->GetGPSForm();
  }
  filtertest::Rig* rig_ = nullptr;
  CFCPGPS* panel_ = nullptr;

  static CRKQueryGPS* Filter(filtertest::Rig& rig) {
    return static_cast<CRKQueryGPS*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryGPS));
  }
  static std::vector<std::u16string> Listed(CFPFVGPS& form) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < form.LocationList().GetCount(); ++i) {
      CString text;
      form.LocationList().GetText(i, text);
      texts.emplace_back(text.GetString());
    }
    return texts;
  }
  static std::vector<std::u16string> Ticked(CFPFVGPS& form) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < form.LocationList().GetCount(); ++i)
      if (form.LocationList().GetCheck(i) == BST_CHECKED) texts.push_back(Listed(form)[i]);
    return texts;
  }
  // Ticks exactly these places as the user does, one change after another.
  static void Tick(CFPFVGPS& form, const std::vector<std::u16string>& names) {
    const std::vector<std::u16string> listed = Listed(form);
    for (int i = 0; i < static_cast<int>(listed.size()); ++i) {
      form.LocationList().SetCheck(i, std::count(names.begin(), names.end(), listed[i]) ? BST_CHECKED : BST_UNCHECKED);
      form.SendMessage(WM_COMMAND, MAKEWPARAM(CFPFVGPS::eLocations, CLBN_CHKCHANGE),
                       reinterpret_cast<LPARAM>(form.LocationList().GetSafeHwnd()));
    }
  }
  static std::u16string Text(CWnd& form, int id) {
    CString text;
    form.GetDlgItemTextW(id, text);
    return text.GetString();
  }
  // An engine event as the main frame hands it to the pane.
  static void HearEngine(filtertest::Rig& rig, UINT group, UINT code) {
    VXEvent event(SEventID{group, code}, 0, 0, u"", u"", nullptr, 0, 0);
    SAppEvent appEvent(eAppEventEngine, 0, 0);
    appEvent.m_pEvent = &event;
    rig.pane->OnAppEvent(appEvent);
  }
};

}  // namespace

TEST_F(FPFVGPSTest, DistancesAroundACoordinateAndAroundNamedPlaces) {
  if (!testsupport::InFreshProcess()) return;
  const filtertest::ShortRests rests;
  const struct Case {
    const char* name;
    std::vector<std::u16string> places;  // none: the coordinate
    const char16_t* distance;
    int unit;
    filterformstest::Ids kept;
  } cases[] = {
      {"5 km", {}, u"5", 0, {1, 2}},
      {"100 km", {}, u"100", 0, {1, 2, 3, 4}},
      {"300 km", {}, u"300", 0, {1, 2, 3, 4, 6}},
      {"20 miles", {}, u"20", 1, {1, 2, 3}},
      {"3000 metres", {}, u"3000", 3, {1, 2}},
      {"1 km", {}, u"1", 0, {1}},
      {"the harbour's 5 km", {u"Harbour"}, u"1", 0, {1, 2}},
      {"the region's 100 km", {u"Region"}, u"1", 0, {1, 2, 3, 4}},
      {"either place", {u"Harbour", u"Region"}, u"1", 0, {1, 2, 3, 4}},
  };
  ASSERT_TRUE(Build(true));
  filtertest::Rig& rig = *rig_;
  CFCPGPS* panel = panel_;
  CFPFVGPS* form = panel->GetGPSForm();
  ASSERT_EQ(Listed(*form), (std::vector<std::u16string>{u"Harbour", u"Region"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.places.empty()) {
      Tick(*form, {});
      Check(*form, CFPFVGPS::eLocationMode, false);
      Check(*form, CFPFVGPS::eCoordinateMode, true);
      form->SetDlgItemTextW(CFPFVGPS::eLatitude, u"48");
      form->SetDlgItemTextW(CFPFVGPS::eLongitude, u"11");
    } else {
      Tick(*form, c.places);
      // Ticking a place switches to the named places.
      EXPECT_EQ(form->IsDlgButtonChecked(CFPFVGPS::eLocationMode), BST_CHECKED);
      EXPECT_EQ(form->IsDlgButtonChecked(CFPFVGPS::eCoordinateMode), BST_UNCHECKED);
    }
    form->SetDlgItemTextW(CFPFVGPS::eDistance, u"");
    Type(*form, CFPFVGPS::eDistance, c.distance);
    ASSERT_TRUE(Choose(*form, CFPFVGPS::eUnit, static_cast<DWORD_PTR>(c.unit)));
    ASSERT_TRUE(RunAfterChange(rig, panel));
    EXPECT_EQ(rig.Shown(), c.kept);
  }
  // The named places' mode keeps the coordinate's controls off.
  EXPECT_TRUE(form->LocationList().IsWindowEnabled());
  EXPECT_FALSE(form->GetDlgItem(CFPFVGPS::eLatitude)->IsWindowEnabled());
  EXPECT_FALSE(form->GetDlgItem(CFPFVGPS::eDistance)->IsWindowEnabled());
  EXPECT_EQ(Filter(rig)->Params().Flags, 0x16u);
}

TEST_F(FPFVGPSTest, LoadingShowsTheFilterAsItIsAndMarksNothing) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Build(false));
  filtertest::Rig& rig = *rig_;
  CFCPGPS* panel = panel_;
  // Setting the form up, as building the panels does, is no change either.
  EXPECT_FALSE(panel->IsModified());
  CFPFVGPS* form = panel->GetGPSForm();
  CRKQueryGPS* filter = Filter(rig);
  ASSERT_NE(filter, nullptr);
  const struct Case {
    const char* name;
    UINT flags;
    const char16_t *latitude, *longitude, *altitude;
    int radius, unit;
    double tolerance;
    std::vector<CString> names;
    // shown and written back
    const char16_t *shownLatitude, *shownLongitude, *shownAltitude;
    int shownUnit;
    UINT writtenFlags;
    std::vector<CString> writtenNames;
  } cases[] = {
      {"empty texts", CRKQueryGPS::eFlagCoordinate, u"", u"", u"", 20, 0, 100.0, {},
       CFPFVGPS::kSampleLatitude, CFPFVGPS::kSampleLongitude, CFPFVGPS::kSampleAltitude, 0, CRKQueryGPS::eFlagCoordinate,
       {}},
      {"a tolerance of 100000", CRKQueryGPS::eFlagCoordinate | CRKQueryGPS::eFlagAltitude, u"48.5", u"11.5", u"450",
       999999, 2, 100000.0, {}, u"48.5", u"11.5", u"450", 2, CRKQueryGPS::eFlagCoordinate | CRKQueryGPS::eFlagAltitude,
       {}},
      {"named places", CRKQueryGPS::eFlagLocations, u"1", u"", u"", 7, 3, 65536.0, {u"Region", u"Gone"},
       u"1", u"", u"", 3, 0x16, {u"Region"}},
      {"an unknown unit", CRKQueryGPS::eFlagCoordinate, u"0", u"0", u"0", 0, 9, 0.0, {}, u"0", u"0", u"0", 0,
       CRKQueryGPS::eFlagCoordinate, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKQueryGPS::SParams stored;
    stored.Flags = c.flags;
    stored.Latitude = c.latitude;
    stored.Longitude = c.longitude;
    stored.Altitude = c.altitude;
    stored.Radius = c.radius;
    stored.Units = c.unit;
    stored.AltitudeTolerance = c.tolerance;
    stored.Locations = c.names;
    filter->SetParams(stored);
    panel->SetModified(false);
    rig.TakeCodes();
    rig.Panel()->LoadPanelsFromQuery();
    EXPECT_FALSE(panel->IsModified());
    const bool named = (c.flags & CRKQueryGPS::eFlagLocations) != 0;
    EXPECT_EQ(form->IsDlgButtonChecked(CFPFVGPS::eLocationMode), named ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(form->IsDlgButtonChecked(CFPFVGPS::eCoordinateMode), named ? BST_UNCHECKED : BST_CHECKED);
    EXPECT_EQ(Text(*form, CFPFVGPS::eLatitude), c.shownLatitude);
    EXPECT_EQ(Text(*form, CFPFVGPS::eLongitude), c.shownLongitude);
    EXPECT_EQ(Text(*form, CFPFVGPS::eAltitude), c.shownAltitude);
    EXPECT_EQ(form->DistanceSpin().GetPos32(), c.radius);
    EXPECT_EQ(form->ToleranceSpin().GetPos32(), static_cast<int>(c.tolerance));
    const int unit = form->UnitCombo().GetCurSel();
    ASSERT_GE(unit, 0);
    EXPECT_EQ(static_cast<int>(form->UnitCombo().GetItemData(unit)), c.shownUnit);
    EXPECT_EQ(form->IsDlgButtonChecked(CFPFVGPS::eCompareAltitude),
              (c.flags & CRKQueryGPS::eFlagAltitude) ? BST_CHECKED : BST_UNCHECKED);
    form->ApplyToQuery();
    const CRKQueryGPS::SParams& written = filter->Params();
    EXPECT_EQ(written.Flags, c.writtenFlags);
    EXPECT_EQ(written.Latitude, CString(c.shownLatitude));
    EXPECT_EQ(written.Longitude, CString(c.shownLongitude));
    EXPECT_EQ(written.Altitude, CString(c.shownAltitude));
    EXPECT_EQ(written.Radius, c.radius);
    EXPECT_EQ(written.Units, c.shownUnit);
    EXPECT_EQ(written.AltitudeTolerance, c.tolerance);
    EXPECT_EQ(written.Locations, c.writtenNames);
  }
  EXPECT_EQ(panel->GetCaption(), CString(u"GPS Position"));
}

TEST_F(FPFVGPSTest, TheListFollowsThePlacesAndAChangedCacheMarksThePanel) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Build(false));
  filtertest::Rig& rig = *rig_;
  CFCPGPS* panel = panel_;
  CFPFVGPS* form = panel->GetGPSForm();
  Tick(*form, {u"Harbour", u"Region"});
  // Elsewhere the region goes and a bay comes.
  ASSERT_TRUE(db_->Engine().GeoLocationManager().SetLocations(
      {filterformstest::FormsCatalogue::Place(u"Harbour", 5000), filterformstest::FormsCatalogue::Place(u"Bay", 1000)},
      0));
  panel->SetModified(false);
  HearEngine(rig, CRKGeoLocationManager::kEventGroup, CRKGeoLocationManager::kEventLocationsChanged);
  EXPECT_EQ(Listed(*form), (std::vector<std::u16string>{u"Bay", u"Harbour"}));
  EXPECT_EQ(Ticked(*form), (std::vector<std::u16string>{u"Harbour"}));
  EXPECT_FALSE(panel->IsModified());
  // The query manager's GPS data changed: the panel runs again.
  for (UINT code : {CRKQueryManager::eEventGPSLoaded, CRKQueryManager::eEventGPSChanged}) {
    SCOPED_TRACE(code);
    panel->SetModified(false);
    HearEngine(rig, CRKQueryManager::kEventGroup, code);
    EXPECT_TRUE(panel->IsModified());
  }
}

TEST_F(FPFVGPSTest, TakingThePositionWithoutAFileWindowBeepsAndChangesNothing) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Build(false));
  CFCPGPS* panel = panel_;
  CFPFVGPS* form = panel->GetGPSForm();
  const std::u16string latitude = Text(*form, CFPFVGPS::eLatitude);
  panel->SetModified(false);
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  form->SendMessage(WM_COMMAND, MAKEWPARAM(CFPFVGPS::eTakeCurrent, BN_CLICKED),
                    reinterpret_cast<LPARAM>(form->GetDlgItem(CFPFVGPS::eTakeCurrent)->GetSafeHwnd()));
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(Text(*form, CFPFVGPS::eLatitude), latitude);
  EXPECT_FALSE(panel->IsModified());
}
