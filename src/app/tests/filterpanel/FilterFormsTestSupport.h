#pragma once
// The date, dimension, file name, file size and GPS filter forms' tests:
// a real catalogue of nine files whose records carry names, sizes, pixel
// dimensions and dates, with GPS rows in the metadata store and two named
// geo locations, lent to the program; the filter panel of a real file
// window container over it (FilterContainerTestSupport.h); and what a
// user does to a form: choosing a combo entry, clicking a box, typing.
//
//  id name             bytes        pixels       date (local)        position
//   1 IMG_0001.jpg          1,000   6000 x 4000  2026-05-03 09:00    the harbour (48 N, 11 E)
//   2 IMG_0002.jpg     25,000,000   4000 x 6000  2026-05-04 23:30    2 km north of it
//   3 beach_day.jpg     5,000,000   4000 x 3000  2026-05-05 00:00    20 km north
//   4 Beach_night.JPG  21,000,000   3000 x 4000  2026-05-10 12:00    50 km north
//   5 sunset.png              500   1920 x 1080  2026-05-11 08:00    none
//   6 dsc_0100.tif         70,000   3000 x 3000  2026-06-01 10:00    200 km north
//   7 party_IMG_7.jpg   3,000,000   5000 x 4000  2026-04-30 18:00    none
//   8 cat.jpg          12,000,000  70000 x  100  2025-12-31 23:59    none
//   9 today.jpg           800,000   3000 x 3500  today, at noon      none
// Named locations: "Harbour" at the harbour with a radius of 5 km,
// "Region" there with a radius of 100 km.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dll/engine/tests/query/QueryCacheTestSupport.h"
#include "engine/places/RKGeoLocation.h"
#include "engine/places/RKGeoLocationManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/tests/filterpanel/FilterContainerTestSupport.h"
#include "ui/AfxWin.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace filterformstest {

using Ids = std::vector<UINT>;

constexpr UINT kFiles = 9;
constexpr double kHarbourLatitude = 48.0, kHarbourLongitude = 11.0;

// Degrees of latitude for a distance north, on the sphere of the distances.
inline double North(double km) { return km / 6367.0 * 180.0 / 3.14159265358979323846; }

inline Ids All() { return filtertest::Range(1, kFiles); }

inline Ids Except(const Ids& dropped) {
  Ids kept;
  for (UINT id : All())
    if (std::find(dropped.begin(), dropped.end(), id) == dropped.end()) kept.push_back(id);
  return kept;
}

class FormsCatalogue : public querycachetest::CacheDatabase {
 public:
  FormsCatalogue()
      : CacheDatabase({u"IMG_0001.jpg", u"IMG_0002.jpg", u"beach_day.jpg", u"Beach_night.JPG", u"sunset.png",
                       u"dsc_0100.tif", u"party_IMG_7.jpg", u"cat.jpg", u"today.jpg"}) {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const struct {
      ULONGLONG size;
      UINT width, height;
      COleDateTime date;
    } files[kFiles] = {
        {1000, 6000, 4000, COleDateTime(2026, 5, 3, 9, 0, 0)},
        {25000000, 4000, 6000, COleDateTime(2026, 5, 4, 23, 30, 0)},
        {5000000, 4000, 3000, COleDateTime(2026, 5, 5, 0, 0, 0)},
        {21000000, 3000, 4000, COleDateTime(2026, 5, 10, 12, 0, 0)},
        {500, 1920, 1080, COleDateTime(2026, 5, 11, 8, 0, 0)},
        {70000, 3000, 3000, COleDateTime(2026, 6, 1, 10, 0, 0)},
        {3000000, 5000, 4000, COleDateTime(2026, 4, 30, 18, 0, 0)},
        {12000000, 70000, 100, COleDateTime(2025, 12, 31, 23, 59, 0)},
        {800000, 3000, 3500, COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 12, 0, 0)},
    };
    for (UINT id = 1; id <= kFiles; ++id) {
      const auto& f = files[id - 1];
      Change(id, [&](CRKCatFile5::SData& p) {
        p.Size = f.size;
        p.Width = f.width;
        p.Height = f.height;
      });
      Date(id, f.date);
    }
    const double north[] = {0, 2, 20, 50, 0, 200};
    for (UINT id = 1; id <= 6; ++id)
      if (id != 5) PutPosition(id, kHarbourLatitude + North(north[id - 1]), kHarbourLongitude);
    EXPECT_TRUE(Engine().Settings()->Attach(&DB(), u"dbset"));
    EXPECT_TRUE(Engine().GeoLocationManager().SetLocations({Place(u"Harbour", 5000), Place(u"Region", 100000)}, 0));
  }

  static CRKGeoLocation Place(const char16_t* name, double radiusMetres) {
    CRKGeoLocation place;
    place.Data.name = name;
    place.Data.latitude = kHarbourLatitude;
    place.Data.longitude = kHarbourLongitude;
    place.Data.radius = radiusMetres;
    return place;
  }
};

// The filter panel's tests of one form kind over the catalogue above.
class FormTest : public filtertest::FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!testsupport::IsFreshProcess() || HasFatalFailure()) return;
    db_ = std::make_unique<FormsCatalogue>();
    UseEngine(&db_->Engine());
  }
  void TearDown() override {
    FilterTest::TearDown();
    db_.reset();
  }

  template <class TPanel>
  static TPanel* FindPanel(filtertest::Rig& rig) {
    for (CFilterContainerPanel* panel : rig.Panel()->GetPanels())
      if (auto* found = dynamic_cast<TPanel*>(panel)) return found;
    return nullptr;
  }
  // The panel of the kind, shown first where the container hides it at
  // first (the container then builds its panels again).
  template <class TPanel>
  static TPanel* PanelOf(filtertest::Rig& rig) {
    if (TPanel* panel = FindPanel<TPanel>(rig)) return panel;
    rig.Panel()->ShowPanel(TPanel::kPanelId, true);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return FindPanel<TPanel>(rig) && !rig.Panel()->IsBuilding(); }));
    return FindPanel<TPanel>(rig);
  }

  // A rig showing every file, with the panel of the kind switched on.
  template <class TPanel>
  TPanel* ShowAll(filtertest::Rig& rig) {
    auto* panel = PanelOf<TPanel>(rig);
    Load(rig, All());
    EXPECT_EQ(rig.Shown(), All());
    EXPECT_NE(panel, nullptr);
    if (panel) panel->SetEnabled(true);
    return panel;
  }

  // As after a user's change: the panel waits, then the container runs the
  // filter; true once the file window shows the run's result.
  static bool RunAfterChange(filtertest::Rig& rig, CFilterContainerPanel* panel) {
    if (!RunSettles(rig)) return false;
    rig.TakeCodes();
    panel->SetModified(true);
    if (!testsupport::PumpUntil([&] {
          return std::count(rig.container->codes.begin(), rig.container->codes.end(),
                            CFilterContainerWnd::eCodeRunEnded) > 0;
        }))
      return false;
    return RunSettles(rig);
  }

  // The user's choice of the combo entry with that item data; false when
  // the list has none.
  static bool Choose(CWnd& form, int comboId, DWORD_PTR data) {
    auto* combo = static_cast<CComboBox*>(form.GetDlgItem(comboId));
    if (!combo) return false;
    for (int i = 0; i < combo->GetCount(); ++i)
      if (combo->GetItemData(i) == data) {
        combo->SetCurSel(i);
        form.SendMessage(WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
        return true;
      }
    return false;
  }

  // Sets a box or radio button to the state; a radio button unchecks the
  // others of its group as a click does.
  static void Check(CWnd& form, int id, bool on) { form.CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); }

  // Types the text into the control as keys.
  static void Type(CWnd& form, int id, const std::u16string& text) {
    HWND control = ::GetDlgItem(form.GetSafeHwnd(), id);
    for (char16_t c : text) ::SendMessageW(control, WM_CHAR, c, 1);
  }

  std::unique_ptr<FormsCatalogue> db_;
};

}  // namespace filterformstest
