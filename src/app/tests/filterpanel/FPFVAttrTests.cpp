// The file state filter through the filter panel of a real file window
// container, over a real catalogue whose files are rejected, off-line,
// read-only, waiting for write-back, buddies, versions, masters and stack
// members (QueryStatesTestSupport.h):
// - each of the ten boxes, alone and with invert, as the files the file
//   window keeps;
// - the boxes show the filter's parameters, and write exactly them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dll/engine/tests/query/QueryStatesTestSupport.h"
#include "engine/query/RKQueryRLI.h"
#include "src/app/filterpanel/FPFVAttr.h"
#include "src/app/tests/filterpanel/FilterContainerTestSupport.h"

namespace {

using AttrIds = std::vector<UINT>;

// The file window's group: every file on a known medium (55 is missing on disk).
AttrIds AttrGroup() {
  AttrIds ids = filtertest::Range(1, 54);
  for (UINT id : {56u, 57u, 58u}) ids.push_back(id);
  return ids;
}

AttrIds AttrWithout(const AttrIds& dropped) {
  AttrIds kept;
  for (UINT id : AttrGroup())
    if (std::find(dropped.begin(), dropped.end(), id) == dropped.end()) kept.push_back(id);
  return kept;
}

class FPFVAttrTest : public filtertest::FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!testsupport::IsFreshProcess() || HasFatalFailure()) return;
    db_ = std::make_unique<querystatestest::StatesCatalogue>();
    UseEngine(&db_->Engine());
  }
  void TearDown() override {
    FilterTest::TearDown();
    db_.reset();
  }
  static CFCPAttr* Attr(filtertest::Rig& rig) {
    for (CFilterContainerPanel* panel : rig.Panel()->GetPanels())
      if (auto* attr = dynamic_cast<CFCPAttr*>(panel)) return attr;
    return nullptr;
  }
  std::unique_ptr<querystatestest::StatesCatalogue> db_;
};

}  // namespace

TEST_F(FPFVAttrTest, EachBoxAloneAndInvertedKeepsItsFiles) {
  if (!testsupport::InFreshProcess()) return;
  const filtertest::ShortRests rests;
  const AttrIds rejected{6, 13, 20, 27, 34, 41, 48}, offline{56, 57, 58}, readOnly{12, 56, 57, 58}, pending{7, 14},
      buddies{26}, versions{21, 22, 31, 41}, masters{20, 30, 40}, members{11, 51, 52}, stacked{10, 11, 50, 51, 52};
  struct Case {
    const char* name;
    std::vector<int> bytes;  // the boxes ticked, by parameter byte
    AttrIds kept;
  } cases[] = {
      {"no box", {}, AttrGroup()},
      {"hide rejected", {5}, AttrWithout(rejected)},
      {"hide off-line", {1}, AttrWithout(offline)},
      {"hide read-only", {2}, AttrWithout(readOnly)},
      {"hide pending write-back", {7}, AttrWithout(pending)},
      {"hide buddies", {0}, AttrWithout(buddies)},
      {"hide versions", {3}, AttrWithout(versions)},
      {"hide masters", {8}, AttrWithout(masters)},
      {"hide stack members", {4}, AttrWithout(members)},
      {"stacked only", {9}, stacked},
      {"hide rejected and off-line", {5, 1}, AttrWithout({6, 13, 20, 27, 34, 41, 48, 56, 57, 58})},
      {"invert alone", {6}, AttrGroup()},
      {"invert: rejected", {6, 5}, rejected},
      {"invert: off-line", {6, 1}, offline},
      {"invert: read-only", {6, 2}, readOnly},
      {"invert: pending write-back", {6, 7}, pending},
      {"invert: buddies", {6, 0}, buddies},
      {"invert: versions", {6, 3}, versions},
      {"invert: masters", {6, 8}, masters},
      {"invert: stack members", {6, 4}, members},
      {"invert: stacked only", {6, 9}, AttrWithout(stacked)},
  };
  filtertest::Rig& rig = MakeRig();
  Load(rig, AttrGroup());
  ASSERT_EQ(rig.Shown(), AttrGroup());
  CFCPAttr* attr = Attr(rig);
  ASSERT_NE(attr, nullptr);
  CFPFVAttr* form = attr->GetAttrForm();
  ASSERT_NE(form, nullptr);
  attr->SetEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(RunSettles(rig));
    for (int byte = 0; byte < CFPFVAttr::kBoxCount; ++byte)
      form->BoxOfParam(byte)->SetCheck(std::count(c.bytes.begin(), c.bytes.end(), byte) ? BST_CHECKED : BST_UNCHECKED);
    rig.TakeCodes();
    // As a click does: the panel waits, then the container runs the filter.
    attr->SetModified(true);
    ASSERT_TRUE(testsupport::PumpUntil([&] {
      return std::count(rig.container->codes.begin(), rig.container->codes.end(), CFilterContainerWnd::eCodeRunEnded) > 0;
    }));
    ASSERT_TRUE(RunSettles(rig));
    EXPECT_EQ(rig.Shown(), c.kept);
  }
}

TEST_F(FPFVAttrTest, TheBoxesShowTheFilterAndWriteExactlyItBack) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPAttr* attr = Attr(rig);
  ASSERT_NE(attr, nullptr);
  CFPFVAttr* form = attr->GetAttrForm();
  ASSERT_NE(form, nullptr);
  auto* filter = static_cast<CRKQueryAttr*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryAttr));
  ASSERT_NE(filter, nullptr);
  // All off: every box unchecked, and zeros written back.
  filter->SetParams(CRKQueryAttr::SParams());
  rig.Panel()->LoadPanelsFromQuery();
  for (int byte = 0; byte < CFPFVAttr::kBoxCount; ++byte)
    EXPECT_EQ(form->BoxOfParam(byte)->GetCheck(), BST_UNCHECKED) << byte;
  form->ApplyToQuery();
  EXPECT_TRUE(filter->Params() == CRKQueryAttr::SParams());
  // Some on: those boxes checked, the same parameters written back.
  CRKQueryAttr::SParams some;
  some.Rejected = some.Match = some.NotStacked = true;
  filter->SetParams(some);
  rig.Panel()->LoadPanelsFromQuery();
  for (int byte = 0; byte < CFPFVAttr::kBoxCount; ++byte)
    EXPECT_EQ(form->BoxOfParam(byte)->GetCheck(), byte == 5 || byte == 6 || byte == 9 ? BST_CHECKED : BST_UNCHECKED)
        << byte;
  filter->SetParams(CRKQueryAttr::SParams());
  form->ApplyToQuery();
  EXPECT_TRUE(filter->Params() == some);
  // Each box in dialog order is the control of the table, with its text from the resources.
  const int order[] = {1023, 1019, 1020, 1024, 1097, 1021, 1025, 1022, 1026, 1043};
  for (int i = 0; i < CFPFVAttr::kBoxCount; ++i) {
    EXPECT_EQ(CFPFVAttr::Boxes()[i].ControlId, order[i]);
    CString text;
    form->GetDlgItemTextW(order[i], text);
    EXPECT_FALSE(text.IsEmpty() || text.Left(1) == u"#") << order[i];
  }
  EXPECT_EQ(attr->GetCaption(), CString(u"File States"));
}
