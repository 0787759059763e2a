// The thesaurus picker of the keywords section over a real catalogue and
// thesaurus, on the offscreen platform: its tree rows, expanded and
// collapsed by clicks on the boxes; check marks of the chosen files'
// keywords, on all or some of the files (their pixels), that a click
// assigns or removes; the selection by click and by showing an element,
// whose parents open; the wheel's rows; a selection of an element that
// went.
#include <gtest/gtest.h>

#include "engine/metabase/VXThesaurus.h"
#include "src/app/mdpanel/RKControlKWCurrent.h"
#include "src/app/mdpanel/RKControlKeywords.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/mdpanel/RKControlPanelKW.h"
#include "src/app/mdpanel/RKThesHierWnd.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

VXThesaurus::SElement HierElement(const CString& id, const CString& language, const CString& name) {
  VXThesaurus::SElement element;
  element.ID = element.Key = id;
  element.Names.emplace_back(language, name, u"");
  return element;
}

// "Places" (Paris, Rome) and "Animals" under the keywords' entry.
bool HierThesaurus(VXThesaurus& thesaurus, const CString& language) {
  VXThesaurus::STEntry entry;
  entry.ID = VXThesaurus::VIRTUAL_KEYWORDS;
  VXThesaurus::SElement places = HierElement(u"PLACES", language, u"Places");
  VXThesaurus::SElement paris = HierElement(u"PARIS", language, u"Paris");
  VXThesaurus::SElement rome = HierElement(u"ROME", language, u"Rome");
  paris.ParentID = rome.ParentID = places.ID;
  places.Elements = {paris, rome};
  entry.Elements = {places, HierElement(u"ANIMALS", language, u"Animals")};
  return thesaurus.AddEntry(entry) == VXThesaurus::Ok;
}

// "id:mark" per row, "+" / "-" for an expanded / collapsed element with children.
std::vector<std::string> HierRows(const CRKThesHierWnd& picker) {
  std::vector<std::string> out;
  for (const CRKThesHierWnd::SRow& row : picker.Rows())
    out.push_back(std::string(static_cast<size_t>(row.nLevel), ' ') + plat::ToUtf8(row.strID.GetString()) +
                  (row.bChildren ? (row.bExpanded ? "+" : "-") : "") + ":" + std::to_string(row.nMark));
  return out;
}

int HierIndex(const CRKThesHierWnd& picker, const CString& id) {
  const std::vector<CRKThesHierWnd::SRow> rows = picker.Rows();
  for (size_t k = 0; k < rows.size(); ++k)
    if (rows[k].strID == id) return static_cast<int>(k);
  return -1;
}

void HierClick(CRKThesHierWnd& picker, CPoint at) {
  picker.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  picker.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

}  // namespace

TEST(ThesaurusPicker, TreeRowsExpandCheckAndSelectByClicks) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(2);
  ASSERT_TRUE(program.ready);
  std::unique_ptr<CRKControlContainerWnd> container =
      containertest::MakeContainer(program, 10, &program.framed.frame, false);
  ASSERT_NE(container, nullptr);
  VXThesaurus thesaurus(&program.Engine());
  const CString language = container->GetDisplayLanguage();
  ASSERT_TRUE(HierThesaurus(thesaurus, language));
  container->SetThesaurus(&thesaurus);
  // Paris on one of the two files, Rome on none.
  containertest::Put(program.Store(), 1, containertest::kSubject, {u"Places|Paris"});
  container->InnerSetValues({1, 2}, 1);
  auto* panel = container->GetPanelCount() ? dynamic_cast<CRKControlPanelKW*>(container->GetPanel(0)) : nullptr;
  ASSERT_NE(panel, nullptr);
  CRKControlKeywordsWnd& wnd = *panel->GetKeywords()->GetWnd();
  CRKThesHierWnd& picker = *wnd.GetPicker();
  ASSERT_NE(picker.GetSafeHwnd(), nullptr);
  using Rows = std::vector<std::string>;
  EXPECT_EQ(HierRows(picker), (Rows{"PLACES-:-1", "ANIMALS:-1"}));

  const auto box = [&](const CString& id) {
    const int k = HierIndex(picker, id);
    return picker.BoxRect(picker.Rows()[static_cast<size_t>(k)], k);
  };
  const auto check = [&](const CString& id) {
    const int k = HierIndex(picker, id);
    return picker.CheckRect(picker.Rows()[static_cast<size_t>(k)], k);
  };
  HierClick(picker, box(u"PLACES").CenterPoint());
  EXPECT_EQ(HierRows(picker), (Rows{"PLACES+:-1", " PARIS:2", " ROME:-1", "ANIMALS:-1"}));

  const CRKControlContainerWnd::SPalette& palette = container->GetPalette();
  // The check box of a keyword all files carry is filled with the text colour, an empty one is not.
  const auto inkAt = [&](const CString& id, const char* png) {
    picker.Invalidate(FALSE);
    picker.UpdateWindow();
    const mdpaneltest::Grab grab(picker.GetSafeHwnd(), png);
    const CPoint mid = check(id).CenterPoint();
    return grab.At(mid.x, mid.y);
  };
  {
    // Some of the files: the lower half of the check box is filled.
    picker.Invalidate(FALSE);
    picker.UpdateWindow();
    const mdpaneltest::Grab grab(picker.GetSafeHwnd(), "paris-some.png");
    const CRect some = check(u"PARIS");
    EXPECT_TRUE(mdpaneltest::Near(grab.At(some.CenterPoint().x, some.bottom - 4), palette.crControlText));
    EXPECT_TRUE(mdpaneltest::Near(grab.At(some.CenterPoint().x, some.top + 3), palette.crControlBackground));
  }
  EXPECT_TRUE(mdpaneltest::Near(inkAt(u"ROME", "rome-empty.png"), palette.crControlBackground));
  // A click on a partial keyword sets it on all the files.
  HierClick(picker, check(u"PARIS").CenterPoint());
  EXPECT_EQ(HierRows(picker), (Rows{"PLACES+:-1", " PARIS:1", " ROME:-1", "ANIMALS:-1"}));
  EXPECT_TRUE(mdpaneltest::Near(inkAt(u"PARIS", "paris-checked.png"), palette.crControlText));

  // A click on an empty check box assigns the element's keyword, one on a full one removes it.
  HierClick(picker, check(u"ROME").CenterPoint());
  EXPECT_EQ(HierRows(picker), (Rows{"PLACES+:-1", " PARIS:1", " ROME:1", "ANIMALS:-1"}));
  EXPECT_TRUE(mdpaneltest::Near(inkAt(u"ROME", "rome-checked.png"), palette.crControlText));
  HierClick(picker, check(u"PARIS").CenterPoint());
  EXPECT_EQ(HierRows(picker), (Rows{"PLACES+:-1", " PARIS:0", " ROME:1", "ANIMALS:-1"}));
  EXPECT_TRUE(mdpaneltest::Near(inkAt(u"PARIS", "paris-removed.png"), palette.crControlBackground));
  std::vector<CString> kept;
  wnd.GetKeywords(kept);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(plat::ToUtf8(kept.front().GetString()), "Places|Rome");

  // A click on the name selects; the selection shows in the selection colour.
  CString selected;
  EXPECT_FALSE(picker.GetSelectedElem(selected));
  const CRect animals = check(u"ANIMALS");
  HierClick(picker, CPoint(animals.right + 30, animals.CenterPoint().y));
  ASSERT_TRUE(picker.GetSelectedElem(selected));
  EXPECT_EQ(plat::ToUtf8(selected.GetString()), "ANIMALS");
  {
    picker.Invalidate(FALSE);
    picker.UpdateWindow();
    const mdpaneltest::Grab grab(picker.GetSafeHwnd(), "animals-selected.png");
    EXPECT_TRUE(mdpaneltest::Near(grab.At(animals.right + 6, animals.top), palette.crBackgroundSelected));
  }

  // Collapsed again, showing an element opens its parents.
  HierClick(picker, box(u"PLACES").CenterPoint());
  EXPECT_EQ(HierRows(picker), (Rows{"PLACES-:-1", "ANIMALS:-1"}));
  EXPECT_TRUE(wnd.ShowInThesaurus(u"Places|Rome"));
  EXPECT_TRUE(picker.IsExpanded(u"PLACES"));
  ASSERT_TRUE(picker.GetSelectedElem(selected));
  EXPECT_EQ(plat::ToUtf8(selected.GetString()), "ROME");
  EXPECT_FALSE(picker.SelectElem(u"NOWHERE", 0));

  // The wheel scrolls by rows, not past the last one.
  picker.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(picker.GetTopRow(), 3);
  picker.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(picker.GetTopRow(), 3);
  picker.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(picker.GetTopRow(), 0);

  // The selected element goes: there is no selection left.
  ASSERT_TRUE(thesaurus.DeleteElem(u"ROME", 0));
  EXPECT_FALSE(picker.GetSelectedElem(selected));
  EXPECT_EQ(HierRows(picker), (Rows{"PLACES+:-1", " PARIS:0", "ANIMALS:-1"}));
  container->SetThesaurus(nullptr);
}
