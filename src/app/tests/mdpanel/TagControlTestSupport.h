#pragma once
// What the tag control tests share: a real metadata store on a database file
// of the test with the tags the rows are bound to (text, yes/no, a tag with
// a list of values, date, time, date-time, a read-only one); display values
// as the container's merge of several files leaves them; and a test panel
// that stacks its rows, paints them as a section does and answers their
// "CRKControlBase_Msg" as a section would (changed: edit state 1; commit:
// the edit ends, after the control's own handler has returned).
#include <memory>
#include <string>
#include <vector>

#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKMBControl.h"

namespace tagcontroltest {

constexpr int kLabelWidth = 100;
constexpr int kRowWidth = 320;
constexpr int kRowHeight = 30;

struct Tags {
  UINT text = 0, boolean = 0, list = 0, date = 0, time = 0, dateTime = 0, fixed = 0, repeatable = 0, integer = 0;
  // The store's own tags of a file's name and its folder.
  UINT ownName = 0, ownFolder = 0;
};

// The store with the group "XMP::xmp" and the tags of Tags (the own tags in
// the store's own group "Quelltar::Orvida"); the tag with a
// list of values has the keys "1", "2", "3" named "One", "Two", "Three" in
// English and "Eins", "Zwei", "Drei" in German.
class Store {
 public:
  Store() : store_(&db_.Create()) {
    VXMetabase::STagGroup group;
    group.id = u"XMP::xmp";
    group.src = VXMetabase::STagGroup::eSourceConfig;
    group.names = {VXLangString(u"en", u"XMP")};
    EXPECT_TRUE(store_->StoreGroup(group));
    tags_.text = Add(group.oid, u"Title", VXMetabase::STag::eString, 1);
    tags_.boolean = Add(group.oid, u"Marked", VXMetabase::STag::eBool, 1);
    tags_.list = Add(group.oid, u"Quality", VXMetabase::STag::eString, 1, true);
    tags_.date = Add(group.oid, u"Day", VXMetabase::STag::eDate, 1);
    tags_.time = Add(group.oid, u"Clock", VXMetabase::STag::eTime, 1);
    tags_.dateTime = Add(group.oid, u"Taken", VXMetabase::STag::eDateTime, 1);
    tags_.fixed = Add(group.oid, u"Fixed", VXMetabase::STag::eString, 0);
    tags_.repeatable = Add(group.oid, u"Places", VXMetabase::STag::eString, 1 | 2);
    tags_.integer = Add(group.oid, u"Count", VXMetabase::STag::eInteger, 1);
    // The store's own tags of a file's name and folder, as a catalogue that
    // carries them has them.
    VXMetabase::STagGroup own;
    own.id = u"Quelltar::Orvida";
    own.src = VXMetabase::STagGroup::eSourceConfig;
    own.names = {VXLangString(u"en", u"Orvida")};
    EXPECT_TRUE(store_->StoreGroup(own));
    tags_.ownName = Add(own.oid, u"101100", VXMetabase::STag::eString, 0, false, u"file.name");
    tags_.ownFolder = Add(own.oid, u"101400", VXMetabase::STag::eString, 0, false, u"file.foldername");
    // Opened as a program start opens it, the stored tags are what it reads.
    EXPECT_TRUE(store_->Open(&db_.Engine().DB(), u"en", u"en", false));
  }
  VXMetabase& Metabase() { return *store_; }
  // The engine's thesaurus, made and created on first use.
  VXThesaurus* Thesaurus() {
    if (!thesaurus_) {
      thesaurus_ = &db_.Engine().CreateThesaurusForTesting();
      EXPECT_EQ(thesaurus_->Create(), 10001u);
    }
    return thesaurus_;
  }
  const Tags& Ids() const { return tags_; }

 private:
  UINT Add(UINT group, const char16_t* name, UINT dtype, UINT flags, bool withList = false,
           const char16_t* tagName = nullptr) {
    VXMetabase::STag tag;
    tag.id = name;
    tag.tag = tagName ? tagName : name;
    tag.dtype = dtype;
    tag.ntype = u"string";
    tag.flags = flags;
    tag.names = {VXLangString(u"en", name)};
    if (withList) {
      tag.valueNames[u"1"] = {VXLangString(u"en", u"One"), VXLangString(u"de", u"Eins")};
      tag.valueNames[u"2"] = {VXLangString(u"en", u"Two"), VXLangString(u"de", u"Zwei")};
      tag.valueNames[u"3"] = {VXLangString(u"en", u"Three"), VXLangString(u"de", u"Drei")};
    }
    EXPECT_TRUE(store_->StoreTag(group, tag)) << plat::ToUtf8(std::u16string(name));
    return tag.oid;
  }

  metabasetest::StoreDatabase db_;
  VXMetabase* store_;
  VXThesaurus* thesaurus_ = nullptr;
  Tags tags_;
};

inline VXMetabase::STagValue Value(UINT tag, const CString& text, UINT flags = 0, const CString& raw = {}) {
  VXMetabase::STagValue value(tag);
  value.value = VXLangString(CString(), text);
  if (!raw.IsEmpty()) value.raw = VXLangString(CString(), raw);
  value.flags = flags;
  return value;
}

// Display values holding the texts of each tag; with several texts of one
// tag each is marked as not shared by all files (0x400), as the merge of
// files that differ leaves them.
inline VXMetabase::CTagValues Merged(VXMetabase& store, const std::vector<std::pair<UINT, std::vector<CString>>>& tags) {
  VXMetabase::CTagValues values(&store);
  for (const auto& [tag, texts] : tags)
    for (const CString& text : texts)
      values.AddValue(Value(tag, text, texts.size() > 1 ? UINT(VXMetabase::eValuePartial) : 0u), false, false);
  return values;
}

// "text|flags" of each value of the tag in the values, in order.
inline std::vector<std::string> Held(const VXMetabase::CTagValues& values, UINT tag) {
  std::vector<VXMetabase::STagValue> list;
  std::vector<std::string> out;
  if (!values.GetValue(tag, list)) return out;
  for (const VXMetabase::STagValue& v : list)
    out.push_back(plat::ToUtf8(std::u16string(v.value.Value().GetString())) + "|" + std::to_string(v.flags));
  return out;
}

// A section for tests: rows stacked from the top without a caption bar,
// painted as a section paints them, and the rows' messages answered.
class Panel : public CRKControlPanel {
 public:
  struct Message {
    WPARAM code;
    LPARAM id;
  };
  explicit Panel(CRKControlContainerWnd* container) : CRKControlPanel(container) {}
  template <typename Control, typename... Args>
  Control& Add(Args&&... args) {
    const int count = GetControlCount();
    auto* control = new Control(this, count + 1, std::forward<Args>(args)...);
    control->SetPos(CPoint(0, count * kRowHeight));
    control->SetSize(CSize(kRowWidth, kRowHeight));
    AddControl(control);
    return *control;
  }
  bool Show(CWnd* parent) {
    const int height = std::max(1, GetControlCount()) * kRowHeight;
    return CreateEx(0, nullptr, u"rows", WS_CHILD | WS_VISIBLE, CRect(0, 0, kRowWidth, height), parent, 1);
  }
  void LayOutAndLoad() {
    for (int i = 0; i < GetControlCount(); ++i) {
      GetControl(i)->Layout();
      GetControl(i)->LoadValue();
    }
  }
  // The rows stay where Add put them, without the section's caption.
  void RecalcLayout() override {}
  const std::vector<Message>& Messages() const { return messages_; }
  size_t Count(WPARAM code) const {
    size_t n = 0;
    for (const Message& m : messages_) n += m.code == code ? 1 : 0;
    return n;
  }
  CRKMBControl* Row(LPARAM id) const { return FindControl(static_cast<int>(id)); }

 protected:
  // No caption bar: the rows start at the top.
  int OnCreate(LPCREATESTRUCTW cs) { return CWnd::OnCreate(cs); }
  void OnPaint() {
    CPaintDC dc(this);
    for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->DrawBackground(&dc);
  }
  LRESULT OnControlMessage(WPARAM code, LPARAM id) {
    messages_.push_back({code, id});
    CRKMBControl* row = Row(id);
    if (row && code == CRKMBControl::eMsgChanged && row->GetEditState() == CRKControlBase::eEditUnchanged)
      row->SetEditState(CRKControlBase::eEditChanged);
    // The edit window that reports the commit is still in its own handler.
    if (row && code == CRKMBControl::eMsgCommit) PostMessage(kEndEdit, 0, id);
    return 0;
  }
  LRESULT OnEndEdit(WPARAM, LPARAM id) {
    if (CRKMBControl* row = Row(id)) row->EndEdit(false);
    return 0;
  }

 private:
  static constexpr UINT kEndEdit = WM_APP + 40;
  static const UINT kControlMessage;
  std::vector<Message> messages_;
  DECLARE_MESSAGE_MAP()
};

}  // namespace tagcontroltest
