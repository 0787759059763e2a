// The user attribute filter through the filter panel of a real file window
// container, over the real catalogue of QueryStatesTestSupport.h with an
// attribute database of the test: the file set "Jobs" (client, paid, count,
// price, start, a reference to the clients' names and one whose target is
// gone), a second file set "Archive" and the records of "Clients" (class 0,
// not listed):
// - the attribute lists, the operators per type and the value controls per
//   operator (none for "has no value", two for a range);
// - conditions typed into the rows as the files the file window keeps;
// - a stored filter of five conditions keeps all five after a change of
//   row 1, the caption's tip counting the two kept;
// - a condition on a deleted attribute shows the prompt and drops out, also
//   when the attribute goes while the panel shows it;
// - a yes/no condition stores "1" or "0" and loads only "1" as checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dll/engine/tests/query/QueryStatesTestSupport.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/query/RKQueryAttributes.h"
#include "engine/tests/support/SimpleDBDataTestSupport.h"
#include "src/app/filterpanel/FPFVAttributes.h"
#include "src/app/tests/filterpanel/FilterContainerTestSupport.h"
#include "ui/AfxCtrls.h"
#include "ui/WidgetTesting.h"
#include "win32/TextConv.h"

namespace {

using AttributesIds = std::vector<UINT>;
typedef CRKQueryAttributes::SCondition Cond;
typedef CFPFVAttributes F;
using simpledbdatatest::V;

AttributesIds AttributesGroup() { return filtertest::Range(1, 20); }

class FPFVAttributesTest : public filtertest::FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!testsupport::IsFreshProcess() || HasFatalFailure()) return;
    db_ = std::make_unique<querystatestest::StatesCatalogue>();
    V& sdb = db_->Engine().SimpleDB();
    ASSERT_TRUE(sdb.Open());
    ASSERT_TRUE(sdb.DomainCreate(u"Clients", 0, u"", 0));
    ASSERT_TRUE(sdb.DomainCreate(u"Jobs", 10, u"", 0));
    ASSERT_TRUE(sdb.DomainCreate(u"Archive", 10, u"", 0));
    clients_ = sdb.GetDomainOid(u"Clients");
    jobs_ = sdb.GetDomainOid(u"Jobs");
    archive_ = sdb.GetDomainOid(u"Archive");
    name_ = Add(clients_, u"name", V::DataTypeString);
    const UINT former = Add(clients_, u"former", V::DataTypeString);
    client_ = Add(jobs_, u"client", V::DataTypeString);
    paid_ = Add(jobs_, u"paid", V::DataTypeBool);
    count_ = Add(jobs_, u"count", V::DataTypeInt);
    price_ = Add(jobs_, u"price", V::DataTypeCurrency);
    start_ = Add(jobs_, u"start", V::DataTypeDate);
    link_ = Add(jobs_, u"link", V::DataTypeHyperlink);
    contact_ = Add(jobs_, u"contact", V::DataTypeReference, clients_, name_);
    lost_ = Add(jobs_, u"lost", V::DataTypeReference, clients_, former);
    ASSERT_TRUE(sdb.AttributeDelete(*sdb.GetAttribute(former)));
    box_ = Add(archive_, u"box", V::DataTypeString);
    // Files 1 to 20: client "Ann" for odd files, "Bob" for even; paid for 1 to 5; count = id.
    for (UINT id = 1; id <= 20; ++id) {
      Put(id, client_, id % 2 ? u"Ann" : u"Bob");
      Put(id, paid_, id <= 5 ? u"1" : u"0");
      Put(id, count_, std::to_string(id));
    }
    UseEngine(&db_->Engine());
  }
  void TearDown() override {
    FilterTest::TearDown();
    db_.reset();
  }
  UINT Add(UINT domain, const char16_t* name, V::EDataType type, UINT refDomain = 0, UINT refAttribute = 0) {
    return simpledbdatatest::AddAttribute(db_->Engine().SimpleDB(), domain, name, type, refDomain, refAttribute);
  }
  void Put(UINT file, UINT attribute, const std::string& value) {
    CString sql;
    sql.Format(u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES (%u,%u,1,'%s')", file, attribute,
               CString(plat::FromUtf8(value).c_str()).GetString());
    ASSERT_EQ(db_->Engine().DB().Execute(sql.GetString()), 0);
  }
  void Put(UINT file, UINT attribute, const char16_t* value) { Put(file, attribute, plat::ToUtf8(value)); }

  // The container with the attribute panel shown.
  CFCPAttributes* Shown(filtertest::Rig& rig) {
    rig.Panel()->ShowPanel(CFCPAttributes::kPanelId, true);
    CFCPAttributes* found = nullptr;
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      for (CFilterContainerPanel* panel : rig.Panel()->GetPanels())
        if ((found = dynamic_cast<CFCPAttributes*>(panel)) && found->GetAttributesForm()) return true;
      return false;
    }));
    return found;
  }
  static CRKQueryAttributes* Filter(filtertest::Rig& rig) {
    return static_cast<CRKQueryAttributes*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryAttributes));
  }
  // The combo's item whose text is given, chosen as the user chooses it.
  static void Choose(F& form, CComboBox& combo, const CString& text) {
    int index = -1;
    for (int i = 0; i < combo.GetCount(); ++i) {
      CString item;
      combo.GetLBText(i, item);
      if (item == text) index = i;
    }
    ASSERT_GE(index, 0) << plat::ToUtf8(text.GetString());
    combo.SetCurSel(index);
    form.SendMessage(WM_COMMAND, MAKEWPARAM(combo.GetDlgCtrlID(), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo.m_hWnd));
  }
  static void ChooseOperator(F& form, int row, UINT op) {
    CComboBox& combo = *form.OperatorCombo(row);
    for (int i = 0; i < combo.GetCount(); ++i)
      if (combo.GetItemData(i) == op) {
        combo.SetCurSel(i);
        form.SendMessage(WM_COMMAND, MAKEWPARAM(combo.GetDlgCtrlID(), CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(combo.m_hWnd));
        return;
      }
    ADD_FAILURE() << "no operator " << op;
  }
  static std::vector<UINT> Operators(F& form, int row) {
    std::vector<UINT> ops;
    CComboBox& combo = *form.OperatorCombo(row);
    for (int i = 0; i < combo.GetCount(); ++i) ops.push_back(static_cast<UINT>(combo.GetItemData(i)));
    return ops;
  }
  // The value controls of a row that show: 'v' value, 'r' range (both edits and the word), 'b' check box.
  static std::string ValueControls(F& form, int row) {
    const F::SRow& r = F::Row(row);
    auto shows = [&](int id) { return (form.GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0; };
    std::string shown;
    if (shows(r.Value)) shown += 'v';
    if (shows(r.RangeStart) && shows(r.RangeEnd) && shows(r.RangeWord)) shown += 'r';
    if (shows(r.Bool)) shown += 'b';
    return shown;
  }
  static void RunAfterChange(filtertest::Rig& rig) {
    rig.TakeCodes();
    ASSERT_TRUE(testsupport::PumpUntil([&] {
      return std::count(rig.container->codes.begin(), rig.container->codes.end(), CFilterContainerWnd::eCodeRunEnded) > 0;
    }));
    ASSERT_TRUE(RunSettles(rig));
  }

  std::unique_ptr<querystatestest::StatesCatalogue> db_;
  UINT clients_ = 0, jobs_ = 0, archive_ = 0;
  UINT name_ = 0, client_ = 0, paid_ = 0, count_ = 0, price_ = 0, start_ = 0, link_ = 0, contact_ = 0, lost_ = 0,
       box_ = 0;
};

const std::vector<UINT> kAttributesStringOps{20, 10, 30, 40, 110, 100, 120, 130, 1000, 1010, 5};
const std::vector<UINT> kAttributesBoolOps{2040, 2050, 5};
const std::vector<UINT> kAttributesNumOps{2040, 2050, 2000, 2010, 2020, 2030, 2060, 5};

}  // namespace

TEST_F(FPFVAttributesTest, TheListsOperatorsAndValueControlsFollowTheAttribute) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPAttributes* panel = Shown(rig);
  ASSERT_NE(panel, nullptr);
  F& form = *panel->GetAttributesForm();
  EXPECT_EQ(panel->GetCaption(), CString(u"User Attributes"));
  // The file sets by name, each with its all-text entry first; the records' set is not listed.
  std::vector<std::string> items;
  CComboBox& attributes = *form.AttributeCombo(0);
  for (int i = 0; i < attributes.GetCount(); ++i) {
    CString text;
    attributes.GetLBText(i, text);
    items.push_back(plat::ToUtf8(text.GetString()));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"<Choose an attribute>", "Archive (all text attributes)", "Archive.box",
                                             "Jobs (all text attributes)", "Jobs.client", "Jobs.paid", "Jobs.count",
                                             "Jobs.price", "Jobs.start", "Jobs.link", "Jobs.contact", "Jobs.lost"}));
  // The prompt: no operators, nothing to type, no join buttons.
  EXPECT_FALSE(form.OperatorCombo(0)->IsWindowEnabled());
  EXPECT_EQ(ValueControls(form, 0), "");
  EXPECT_EQ(form.GetDlgItem(F::Row(0).Or)->GetStyle() & WS_VISIBLE, 0u);
  const struct {
    const char16_t* item;
    std::vector<UINT> ops;
    UINT defaultOp;
    std::string controls;
  } cases[] = {
      {u"Jobs (all text attributes)", kAttributesStringOps, 20, "v"},
      {u"Jobs.client", kAttributesStringOps, 20, "v"},
      {u"Jobs.link", kAttributesStringOps, 20, "v"},
      {u"Jobs.paid", kAttributesBoolOps, 2040, "b"},
      {u"Jobs.count", kAttributesNumOps, 2040, "v"},
      {u"Jobs.price", kAttributesNumOps, 2040, "v"},
      {u"Jobs.start", kAttributesNumOps, 2040, "v"},
      {u"Jobs.contact", kAttributesStringOps, 20, "v"},
      {u"Jobs.lost", {}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.item));
    Choose(form, attributes, c.item);
    EXPECT_EQ(Operators(form, 0), c.ops);
    EXPECT_TRUE(form.OperatorCombo(0)->IsWindowEnabled());
    const int selected = form.OperatorCombo(0)->GetCurSel();
    EXPECT_EQ(selected < 0 ? 0u : static_cast<UINT>(form.OperatorCombo(0)->GetItemData(selected)), c.defaultOp);
    EXPECT_EQ(ValueControls(form, 0), c.controls);
    EXPECT_NE(form.GetDlgItem(F::Row(0).Or)->GetStyle() & WS_VISIBLE, 0u);
  }
  // Operator 5 shows no value control; 2060 the two range edits.
  Choose(form, attributes, u"Jobs.count");
  ChooseOperator(form, 0, F::kOpRange);
  EXPECT_EQ(ValueControls(form, 0), "r");
  ChooseOperator(form, 0, F::kOpNoValue);
  EXPECT_EQ(ValueControls(form, 0), "");
  Choose(form, attributes, u"Jobs.client");
  ChooseOperator(form, 0, F::kOpNoValue);
  EXPECT_EQ(ValueControls(form, 0), "");
}

TEST_F(FPFVAttributesTest, TypedConditionsKeepTheirFilesAndStoredOnesBeyondTheRowsStay) {
  if (!testsupport::InFreshProcess()) return;
  const filtertest::ShortRests rests;
  filtertest::Rig& rig = MakeRig();
  Load(rig, AttributesGroup());
  CFCPAttributes* panel = Shown(rig);
  ASSERT_NE(panel, nullptr);
  F& form = *panel->GetAttributesForm();
  panel->SetEnabled(true);
  ASSERT_TRUE(RunSettles(rig));
  // Row 1: the client is Ann; row 2, joined by AND: a count from 3 to 7.
  Choose(form, *form.AttributeCombo(0), u"Jobs.client");
  ChooseOperator(form, 0, 10);
  form.SetDlgItemTextW(F::Row(0).Value, u"Ann");
  form.CheckDlgButton(F::Row(0).Or, BST_UNCHECKED);
  form.CheckDlgButton(F::Row(0).And, BST_CHECKED);
  form.SendMessage(WM_COMMAND, MAKEWPARAM(F::Row(0).And, BN_CLICKED), 0);
  Choose(form, *form.AttributeCombo(1), u"Jobs.count");
  ChooseOperator(form, 1, F::kOpRange);
  form.SetDlgItemTextW(F::Row(1).RangeStart, u"3");
  form.SetDlgItemTextW(F::Row(1).RangeEnd, u"7");
  RunAfterChange(rig);
  EXPECT_EQ(rig.Shown(), (AttributesIds{3, 5, 7}));
  ASSERT_EQ(Filter(rig)->Params().Conditions.size(), 2u);
  EXPECT_EQ(Filter(rig)->Params().Conditions[0],
            (Cond{10, CRKQueryAttributes::eLinkAnd, 0, client_, u"Ann", u""}));
  EXPECT_EQ(Filter(rig)->Params().Conditions[1], (Cond{2060, CRKQueryAttributes::eLinkOr, 0, count_, u"3", u"7"}));
  // A stored filter of five: rows 1 to 3 show the first three, the caption's tip counts two more.
  const std::vector<Cond> five = {
      {10, CRKQueryAttributes::eLinkAnd, 0, client_, u"Bob", u""},
      {2020, CRKQueryAttributes::eLinkAnd, 0, count_, u"2", u""},
      {2010, CRKQueryAttributes::eLinkAnd, 0, count_, u"16", u""},
      {2050, CRKQueryAttributes::eLinkOr, 0, count_, u"8", u""},
      {20, CRKQueryAttributes::eLinkAnd, jobs_, 0, u"z", u""},
  };
  Filter(rig)->SetParams({false, five});
  rig.Panel()->LoadPanelsFromQuery();
  CString value;
  form.GetDlgItemTextW(F::Row(2).Value, value);
  EXPECT_EQ(value, CString(u"16"));
  EXPECT_EQ(form.KeptConditions().size(), 2u);
  EXPECT_EQ(filtertest::CaptionTip(*panel), "and 2 more");
  // A change of row 1 writes the rows and the two kept conditions back.
  form.SetDlgItemTextW(F::Row(0).Value, u"Ann");
  RunAfterChange(rig);
  std::vector<Cond> expected = five;
  expected[0].Value = u"Ann";
  EXPECT_EQ(Filter(rig)->Params().Conditions, expected);
  // Ann (odd), count above 2, at most 16, not 8, or a text of the set holds "z" (none does).
  EXPECT_EQ(rig.Shown(), (AttributesIds{3, 5, 7, 9, 11, 13, 15}));
  // New values of a file: the panel drops the cached results and the filter runs again.
  ASSERT_EQ(db_->Engine().DB().Execute(u"UPDATE vxsdb_data SET val='Ann' WHERE obj_oid=4 AND val='Bob'"), 0);
  VXEvent event(SEventID{V::kEventGroup, V::eEventDataSet}, 4, 0, u"", u"", nullptr, 0, 0);
  SAppEvent appEvent(eAppEventEngine, 0, 0);
  appEvent.m_pEvent = &event;
  rig.pane->OnAppEvent(appEvent);
  RunAfterChange(rig);
  EXPECT_EQ(rig.Shown(), (AttributesIds{3, 4, 5, 7, 9, 11, 13, 15}));
}

TEST_F(FPFVAttributesTest, AConditionOnAGoneAttributeDropsOutAndYesNoStoresOneOrZero) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPAttributes* panel = Shown(rig);
  ASSERT_NE(panel, nullptr);
  F& form = *panel->GetAttributesForm();
  V& sdb = db_->Engine().SimpleDB();
  // Row 1 on an attribute that no longer exists, row 2 yes/no with "yes", row 3 on a box of the archive,
  // a kept fourth condition on the gone attribute too.
  const UINT gone = Add(jobs_, u"gone", V::DataTypeString);
  ASSERT_TRUE(sdb.AttributeDelete(*sdb.GetAttribute(gone)));
  Filter(rig)->SetParams({true,
                          {{10, CRKQueryAttributes::eLinkOr, 0, gone, u"x", u""},
                           {2040, CRKQueryAttributes::eLinkAnd, 0, paid_, u"yes", u""},
                           {20, CRKQueryAttributes::eLinkOr, 0, box_, u"a", u""},
                           {20, CRKQueryAttributes::eLinkAnd, 0, gone, u"y", u""}}});
  form.FillAttributeLists();
  rig.Panel()->LoadPanelsFromQuery();
  EXPECT_EQ(form.AttributeCombo(0)->GetCurSel(), 0);
  EXPECT_EQ(ValueControls(form, 0), "");
  EXPECT_EQ(ValueControls(form, 1), "b");
  EXPECT_EQ(form.IsDlgButtonChecked(F::Row(1).Bool), static_cast<UINT>(BST_UNCHECKED));
  panel->ApplyToQuery();
  // The gone ones drop out, the box of the archive stays; the filter's invert is kept.
  EXPECT_TRUE(Filter(rig)->Params().Negate);
  EXPECT_EQ(Filter(rig)->Params().Conditions,
            (std::vector<Cond>{{2040, CRKQueryAttributes::eLinkAnd, 0, paid_, u"0", u""},
                               {20, CRKQueryAttributes::eLinkOr, 0, box_, u"a", u""}}));
  // "1" loads checked; unchecking stores "0", checking "1".
  Filter(rig)->SetParams({false, {{2040, CRKQueryAttributes::eLinkOr, 0, paid_, u"1", u""}}});
  rig.Panel()->LoadPanelsFromQuery();
  EXPECT_EQ(form.IsDlgButtonChecked(F::Row(0).Bool), static_cast<UINT>(BST_CHECKED));
  panel->ApplyToQuery();
  EXPECT_EQ(Filter(rig)->Params().Conditions[0].Value, CString(u"1"));
  form.CheckDlgButton(F::Row(0).Bool, BST_UNCHECKED);
  panel->ApplyToQuery();
  EXPECT_EQ(Filter(rig)->Params().Conditions[0].Value, CString(u"0"));
  // A reference whose target went offers no operator and adds no condition.
  Filter(rig)->SetParams({false, {{20, CRKQueryAttributes::eLinkOr, 0, lost_, u"Ann", u""}}});
  rig.Panel()->LoadPanelsFromQuery();
  // The rows the filter has no condition for show the prompt, not the conditions of the last load.
  EXPECT_EQ(form.AttributeCombo(1)->GetCurSel(), 0);
  EXPECT_EQ(form.AttributeCombo(2)->GetCurSel(), 0);
  EXPECT_TRUE(Operators(form, 0).empty());
  EXPECT_EQ(ValueControls(form, 0), "");
  panel->ApplyToQuery();
  EXPECT_TRUE(Filter(rig)->Params().Conditions.empty());
  // An attribute deleted while the panel shows it: its row falls back to the prompt, the filter drops it.
  Filter(rig)->SetParams({false,
                          {{10, CRKQueryAttributes::eLinkOr, 0, client_, u"Ann", u""},
                           {2040, CRKQueryAttributes::eLinkOr, 0, count_, u"4", u""}}});
  rig.Panel()->LoadPanelsFromQuery();
  ASSERT_TRUE(sdb.AttributeDelete(*sdb.GetAttribute(count_)));
  VXEvent event(SEventID{V::kEventGroup, V::eEventAttributeDeleted}, 0, 0, u"", u"", nullptr, 0, 0);
  SAppEvent appEvent(eAppEventEngine, 0, 0);
  appEvent.m_pEvent = &event;
  rig.pane->OnAppEvent(appEvent);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Filter(rig)->Params().Conditions.size() == 1; }));
  EXPECT_EQ(form.AttributeCombo(1)->GetCurSel(), 0);
  EXPECT_EQ(Filter(rig)->Params().Conditions[0].Attribute, client_);
}
