// The All section over a real metadata store holding what the real tool
// read from a JPEG the test writes with EXIF, IPTC and XMP tags: the group
// masks 1, 0x10 and 0 as one table (headers at each new group name, rows
// sorted by group and name); two tags of one group with one display name
// keep both rows; a writable tag with a value list gets a combo box, an
// unwritable one a read-only editor; values that come while the section
// is collapsed rebuild it as it expands, and an edit in progress then is
// dropped, never stored onto the new files.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "dll/engine/tests/metabase/MetabaseImportTestSupport.h"
#include "dll/engine/tests/support/ETToolFixture.h"
#include "src/app/mdpanel/RKControlComboBox.h"
#include "src/app/mdpanel/RKControlEditor.h"
#include "src/app/mdpanel/RKControlPanelAll.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "src/app/tests/mdpanel/SectionTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ToolOutput.h"

namespace {

std::string PanelAllUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// The row of a tag: kind and label.
struct PanelAllRow {
  bool header;
  std::string label;
  UINT tag;
};

class PanelAll : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    ASSERT_TRUE(program_->Started());
    store_ = &db_.Make();
    db_.Engine().SetMDOptionsForTesting({{u".JPG", [] {
                                            SVXPIMetadataInfo::SOptions options;
                                            options.IPTC = options.EXIF = options.XMP = 0xB;
                                            return options;
                                          }()}});
    // One JPEG with tags of all three kinds, read by the tool.
    ettest::MakeJpeg(folder_, "pictures/a.jpg");
    testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Title=Harbour",
                             "-XMP-xmp:Rating=3", "-IPTC:Keywords=boats", "-IPTC:City=Kiel",
                             "-IFD0:Software=Tagger", "-IFD0:Artist=Ann", folder_.Posix("pictures/a.jpg")});
    importtest::PutCatalog(db_.Engine(), folder_.Win(u"pictures") + u"\\", {u"a.jpg"});
    std::vector<VXMetabase::SFileDef> files{{1, VXMetabase::SFileDef::eImportNew, 9}};
    VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
    ASSERT_TRUE(store_->ImportFiles(files, 0, &driver, nullptr));
    ASSERT_TRUE(store_->GetFileValues(1, values_.emplace(store_), store_->LangID(), nullptr, false));
    container_.emplace();
    container_->SetMetabase(store_);
    ASSERT_TRUE(container_->Show(&program_->Host()));
    container_->RecalcLayout(false);
    container_->SetDisplayValues(*values_);
    section_.emplace(&*container_, u"general", u"All");
    ASSERT_TRUE(section_->Create(WS_VISIBLE, CRect(0, 0, sectiontest::kContainerWidth, 500), &*container_, 2000));
  }
  void TearDown() override {
    if (section_ && section_->GetSafeHwnd()) section_->DestroyWindow();
    if (container_ && container_->GetSafeHwnd()) container_->DestroyWindow();
  }
  std::vector<PanelAllRow> Rows() const {
    std::vector<PanelAllRow> rows;
    for (int i = 0; i < section_->GetControlCount(); ++i) {
      CRKMBControl* control = section_->GetControl(i);
      rows.push_back({dynamic_cast<CRKControlHeader*>(control) != nullptr, PanelAllUtf8(control->GetLabel()),
                      control->GetTagID()});
    }
    return rows;
  }
  // The group key of each tag the file's values hold.
  std::set<std::string> GroupKeys(const char* part) const {
    std::set<std::string> keys;
    CBitVector tags;
    values_->GetTags(tags);
    std::vector<unsigned int> ids;
    tags.Convert(ids);
    for (unsigned int id : ids) {
      VXMetabase::STag tag;
      if (!store_->GetTag(id, tag, nullptr, false)) continue;
      std::string key = PanelAllUtf8(tag.groupId);
      std::string upper = key;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!part || upper.find(part) != std::string::npos) keys.insert(key);
    }
    return keys;
  }
  // The tags stored since the store opened, read as a program start reads them.
  // Then a value of each tag added joins the file's values.
  void Reopen() {
    ASSERT_TRUE(store_->Open(&db_.Engine().DB(), u"en", u"en", false));
    for (UINT tag : added_) values_->AddValue(tagcontroltest::Value(tag, u"1"), false, false);
    added_.clear();
    container_->SetDisplayValues(*values_);
  }
  // Stores a tag of the group with the English name (its value comes with Reopen).
  UINT AddTag(const CString& group, const char16_t* id, const char16_t* name, UINT flags, bool withList) {
    // Each group once: a second row of one id would hide the first's tags.
    VXMetabase::STagGroup& groupRecord = groups_[group];
    if (groupRecord.oid == 0) {
      groupRecord.id = group;
      groupRecord.src = VXMetabase::STagGroup::eSourceConfig;
      EXPECT_TRUE(store_->StoreGroup(groupRecord));
    }
    VXMetabase::STag tag;
    tag.id = id;
    tag.tag = id;
    tag.dtype = VXMetabase::STag::eString;
    tag.ntype = u"string";
    tag.flags = flags;
    tag.names = {VXLangString(u"en", name)};
    if (withList) {
      tag.valueNames[u"1"] = {VXLangString(u"en", u"One")};
      tag.valueNames[u"2"] = {VXLangString(u"en", u"Two")};
    }
    EXPECT_TRUE(store_->StoreTag(groupRecord.oid, tag));
    added_.push_back(tag.oid);
    return tag.oid;
  }

  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  importtest::ImportStore db_;
  VXMetabase* store_ = nullptr;
  std::optional<VXMetabase::CTagValues> values_;
  std::optional<sectiontest::Container> container_;
  std::optional<CRKControlPanelAll> section_;
  std::vector<UINT> added_;
  std::map<CString, VXMetabase::STagGroup> groups_;
};

}  // namespace

TEST_F(PanelAll, TheGroupMaskChoosesTheTagsUnderTheirHeaders) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_FALSE(GroupKeys("EXIF::").empty());
  ASSERT_FALSE(GroupKeys("IPTC::").empty());
  ASSERT_FALSE(GroupKeys("XMP::").empty());
  const struct Case {
    DWORD mask;
    const char* part;  // what every listed group key holds; null: any
    bool none;
  } cases[] = {{1, nullptr, false}, {0x10, "XMP::", false}, {0x4 | 0x2, nullptr, false}, {0, nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    container_->Record().nGroupMask = c.mask;
    section_->LoadValues(false);
    const std::vector<PanelAllRow> rows = Rows();
    if (c.none) {
      EXPECT_TRUE(rows.empty());
      continue;
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows.front().header);
    std::set<std::string> listed;
    std::string lastGroup, lastName;
    size_t headers = 0;
    for (const PanelAllRow& row : rows) {
      if (row.header) {
        ++headers;
        EXPECT_LT(lastGroup, row.label) << "a header per group name, in order";
        lastGroup = row.label;
        lastName.clear();
        continue;
      }
      EXPECT_LE(lastName, row.label) << "names in order within " << lastGroup;
      lastName = row.label;
      VXMetabase::STag tag;
      ASSERT_TRUE(store_->GetTag(row.tag, tag, nullptr, false));
      listed.insert(PanelAllUtf8(tag.groupId));
    }
    EXPECT_GE(headers, 1u);
    if (c.mask == 1) EXPECT_EQ(listed, GroupKeys(nullptr));
    if (c.mask == 0x10) EXPECT_EQ(listed, GroupKeys("XMP::"));
    if (c.mask == (0x4 | 0x2)) {
      std::set<std::string> both = GroupKeys("EXIF::");
      for (const std::string& key : GroupKeys("IPTC::")) both.insert(key);
      EXPECT_EQ(listed, both);
    }
    // The ids count up from 1000 in row order.
    for (int i = 0; i < section_->GetControlCount(); ++i) EXPECT_EQ(section_->GetControl(i)->GetControlID(), 1000 + i);
  }
}

TEST_F(PanelAll, SameNamesKeepTheirRowsAndValueListsChooseTheControl) {
  if (!testsupport::InFreshProcess()) return;
  const UINT first = AddTag(u"XMP::orvida", u"Shade", u"Shade", 1, false);
  const UINT second = AddTag(u"XMP::orvida", u"Shade2", u"Shade", 1, false);
  const UINT listed = AddTag(u"XMP::orvida", u"Grade", u"Grade", 1, true);
  const UINT fixed = AddTag(u"XMP::orvida", u"Kind", u"Kind", 0, true);
  Reopen();
  container_->Record().nGroupMask = 0x10;
  section_->LoadValues(false);
  int shades = 0;
  for (int i = 0; i < section_->GetControlCount(); ++i) {
    CRKMBControl* control = section_->GetControl(i);
    const UINT tag = control->GetTagID();
    if (tag == first || tag == second) {
      ++shades;
      EXPECT_EQ(PanelAllUtf8(control->GetLabel()), "Shade");
    }
    if (tag == listed) {
      auto* combo = dynamic_cast<CRKControlComboBox*>(control);
      ASSERT_NE(combo, nullptr);
      ASSERT_EQ(combo->GetItems().size(), 3u);
      EXPECT_TRUE(combo->GetItems()[0].strText.IsEmpty());
      EXPECT_EQ(PanelAllUtf8(combo->GetItems()[1].strText), "One");
      EXPECT_EQ(PanelAllUtf8(combo->GetKey(3)), "2");
      EXPECT_FALSE(control->IsReadOnly());
    }
    if (tag == fixed) {
      EXPECT_NE(dynamic_cast<CRKControlEditor*>(control), nullptr);
      EXPECT_TRUE(control->IsReadOnly());
    }
  }
  EXPECT_EQ(shades, 2);
}

TEST_F(PanelAll, ValuesWhileCollapsedRebuildOnExpandingAndDropTheEdit) {
  if (!testsupport::InFreshProcess()) return;
  AddTag(u"XMP::orvida", u"Shade", u"Shade", 1, false);
  Reopen();
  container_->Record().nGroupMask = 1;
  section_->LoadValues(false);
  const int before = section_->GetControlCount();
  ASSERT_GT(before, 0);
  // An edit begun on the old files' values.
  CRKMBControl* editable = nullptr;
  for (int i = 0; i < section_->GetControlCount() && !editable; ++i)
    if (!section_->GetControl(i)->IsReadOnly() && !dynamic_cast<CRKControlHeader*>(section_->GetControl(i)))
      editable = section_->GetControl(i);
  ASSERT_NE(editable, nullptr);
  const UINT editedTag = editable->GetTagID();
  ASSERT_TRUE(section_->BeginEdit(editable, 0));
  editable->SetValueText(u"typed on the old files");
  section_->Expand(false);
  // New files: one tag more.
  AddTag(u"XMP::orvida", u"Extra", u"Extra", 1, false);
  Reopen();
  section_->LoadValues(false);
  EXPECT_TRUE(section_->IsRebuildPending());
  EXPECT_FALSE(section_->IsEditing());
  EXPECT_EQ(section_->GetControlCount(), before);
  section_->Expand(true);
  EXPECT_FALSE(section_->IsRebuildPending());
  EXPECT_GT(section_->GetControlCount(), before);
  for (const std::string& held : tagcontroltest::Held(*container_->GetDisplayValues(), editedTag))
    EXPECT_EQ(held.find("typed on the old files"), std::string::npos);
}
