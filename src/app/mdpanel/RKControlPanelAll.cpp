// The All section of the metadata panel (see RKControlPanelAll.h).
#include "src/app/mdpanel/RKControlPanelAll.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/VXLangString.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/mdpanel/RKControlComboBox.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlEditor.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/AfxCtrls.h"
#include "ui/WinUser.h"

namespace {

// The group key prefixes by mask bit.
struct PanelAllGroupPrefix {
  DWORD bit;
  const char16_t* prefix;
};
constexpr PanelAllGroupPrefix kPanelAllGroupPrefixes[] = {
    {SPanelRecord::eGroupIPTC, u"IPTC::"},     {SPanelRecord::eGroupEXIF, u"EXIF::"},
    {SPanelRecord::eGroupGPS, u"GPS::"},       {SPanelRecord::eGroupXMP, u"XMP::"},
    {SPanelRecord::eGroupPhotoshop, u"Photoshop::Header"}, {SPanelRecord::eGroupPDF, u"PDF::"},
};

// The mask equal to eGroupAll lists every tag. Any other mask is tested bit by bit, so mask 0
// lists nothing. Both sides are upper-cased and the prefix may stand anywhere in the key: with
// only the GPS bit set, a key holding "gps::" is listed and one holding just "EXIF::" is not.
bool PanelAllListed(DWORD mask, const CString& groupKey) {
  if (mask == SPanelRecord::eGroupAll) return true;
  CString key = groupKey;
  key.MakeUpper();
  return std::any_of(std::begin(kPanelAllGroupPrefixes), std::end(kPanelAllGroupPrefixes), [&](const auto& group) {
    CString prefix = group.prefix;
    prefix.MakeUpper();
    return (mask & group.bit) && key.Find(prefix) >= 0;
  });
}

// Tested through the two masks below: the masked flags must equal this bit alone, so the tag is
// writable and has none of the mask's other bits.
constexpr UINT kPanelAllTagWritable = 0x1;
// Writable and neither keyword-mapped nor mapped into XMP from EXIF, IPTC or GPS.
constexpr UINT kPanelAllPlainWritableMask = 0x3A0001;
// Looser than the plain mask. Flags 0x80001 give 0x1 here and pass, but give 0x80001 under the
// plain mask and fail; flags 0x20001 fail both.
constexpr UINT kPanelAllKeywordWritableMask = 0x20001;
constexpr DWORD kPanelAllMultiLineStyle = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;  // 0x1044

}  // namespace

// One tag waiting to be sorted. The display names are resolved once while collecting, so the sort
// compares finished strings and the metabase is not asked again for each comparison.
struct CRKControlPanelAll::SEntry {
  CString strName;
  CString strGroupName;
  VXMetabase::STag tag;
};

// Both messages are also in the base class's map. The handler found here takes the message alone,
// so each has to call the base version itself.
BEGIN_MESSAGE_MAP(CRKControlPanelAll, CRKControlPanel)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

int CRKControlPanelAll::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKControlPanel::OnCreate(lpCreateStruct) == -1) return -1;
  SetMenuButton(false);
  return 0;
}

void CRKControlPanelAll::OnLButtonDown(UINT nFlags, CPoint point) {
  CRKControlPanel::OnLButtonDown(nFlags, point);
  SetFocus();
}

// A collapsed section only notes that its rows are out of date, which saves building rows nobody
// sees; Expand does the work later. An expanded one is rebuilt at once, and the edit states are
// reset after that because the reset has to reach the new rows.
void CRKControlPanelAll::LoadValues(bool bKeepEditStates) {
  m_bKeepEditStates = bKeepEditStates;
  if (IsCollapsed()) {
    // An edit in progress belongs to the files it began on.
    EndEdit(true);
    m_bRebuildPending = true;
    return;
  }
  BuildControls();
  if (!bKeepEditStates) ResetEditStates();
}

// The rows are built before the base class expands, so the section opens with the rows of the
// current values. Without a pending rebuild the existing rows are kept.
void CRKControlPanelAll::Expand(bool bExpand) {
  if (bExpand && m_bRebuildPending) BuildControls();
  CRKControlPanel::Expand(bExpand);
}

void CRKControlPanelAll::BuildControls() {
  CWaitCursor wait;
  m_bRebuildPending = false;
  CRKControlContainerWnd* container = GetContainer();
  CRKPanelLayout* layout = container ? container->GetWorkingLayout() : nullptr;
  SPanelRecord* record = nullptr;
  if (!layout || !layout->FindPanel(GetName(), record)) {
    MessageBeep(MB_OK);
    return;
  }
  // Painting stays off while the rows are replaced. Past this point the function has no early
  // return, so it always reaches the matching TRUE below; a new return in between would leave the
  // window frozen.
  if (GetSafeHwnd()) SendMessage(WM_SETREDRAW, FALSE, 0);
  // The rows go with their edits: an edit in progress is dropped, never
  // stored onto the files the new values belong to.
  EndEdit(true);
  DeleteControls();
  CRect client;
  if (GetSafeHwnd()) GetClientRect(&client);
  VXMetabase* metabase = container->GetMetabase();
  VXMetabase::CTagValues* values = container->GetDisplayValues();
  if (values && metabase) {
    // The entries, once per rebuild, sorted once.
    std::vector<SEntry> entries;
    CBitVector tags;
    values->GetTags(tags);
    std::vector<unsigned int> ids;
    tags.Convert(ids);
    const CString language = metabase->LangID();
    CString lastGroupKey;
    VXMetabase::STagGroup group;
    for (const unsigned int id : ids) {
      SEntry entry;
      if (!metabase->GetTag(id, entry.tag, nullptr, true)) continue;
      // The ids often stay within one group for a while, so the group is read again only when the
      // key changes. An empty key never counts as cached. The record is cleared first, so a failed
      // lookup cannot leave the previous group's names behind.
      if (entry.tag.groupId != lastGroupKey || lastGroupKey.IsEmpty()) {
        group = VXMetabase::STagGroup();
        metabase->GetTagGroup(id, group);
        lastGroupKey = entry.tag.groupId;
      }
      if (!PanelAllListed(record->nGroupMask, entry.tag.groupId)) continue;
      entry.strName = entry.tag.GetDisplayName(language);
      entry.strGroupName = VXLangString::FindByLang(group.names, language, true, group.id);
      entries.push_back(std::move(entry));
    }
    // The header loop below starts a group wherever the name changes, so equal group names must be
    // neighbours. Groups with different keys but the same display name end up under one header.
    std::sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) {
      const int byGroup = a.strGroupName.Compare(b.strGroupName);
      return byGroup != 0 ? byGroup < 0 : a.strName.Compare(b.strName) < 0;
    });
    // Headers and tag rows share one number sequence. A group of two tags followed by a group of
    // one gives header 1000, rows 1001 and 1002, header 1003 and row 1004.
    int nextID = kFirstControlID;
    int y = 0;
    // Points into the entries, which must not grow or move while the rows are built.
    const CString* lastGroup = nullptr;
    for (const SEntry& entry : entries) {
      if (!lastGroup || *lastGroup != entry.strGroupName) {
        auto* header = new CRKControlHeader(this, nextID++);
        header->ModifyFlags(0, 0x1E);
        header->SetLabel(entry.strGroupName);
        header->SetPos(CPoint(0, y));
        header->SetSize(CSize(client.Width(), header->GetLineSize().cy));
        header->Layout();
        AddControl(header);
        header->LoadValue();
        y += header->GetRect().Height();
        lastGroup = &entry.strGroupName;
      }
      y += AddTagRow(entry, nextID++, y, client.Width());
    }
  }
  // Also runs when there are no values or no metabase: the old rows are already deleted, and the
  // section is laid out empty.
  RecalcLayout();
  if (GetSafeHwnd()) {
    SendMessage(WM_SETREDRAW, TRUE, 0);
    Invalidate(FALSE);
  }
}

// Needs a container and a metabase, which BuildControls has checked. The new control belongs to
// nobody until AddControl hands it to the panel.
int CRKControlPanelAll::AddTagRow(const SEntry& entry, int nID, int y, int cx) {
  CRKControlContainerWnd* container = GetContainer();
  VXMetabase* metabase = container->GetMetabase();
  const VXMetabase::STag& tag = entry.tag;
  SControlDef def;
  def.nFlags |= SControlDef::eFlagMultiLine;
  def.nTagID = tag.oid;
  def.strTagKey = metabase->GetTagKey(tag.oid);
  CRKMBControl* control = nullptr;
  // A tag that has a value list but is not writable gets an editor instead. A read-only container
  // does not change this choice; it only sets the read-only flag further down.
  if (!tag.valueNames.empty() && (tag.flags & kPanelAllTagWritable)) {
    auto* combo = new CRKControlComboBox(this, nID, &def);
    // Item 1 is the blank choice with an empty key. The listed values follow from 2, and AddItem
    // and SetKey must use the same number so that the shown name and its key stay paired: two
    // values become items 2 and 3.
    combo->AddItem(CString(), 1);
    combo->SetKey(1, CString());
    int number = 2;
    for (const auto& [key, names] : tag.valueNames) {
      combo->AddItem(VXLangString::FindByLang(names, metabase->LangID(), true, key), number);
      combo->SetKey(number++, key);
    }
    control = combo;
  } else {
    DWORD style = tag.IsNumeric() ? 0 : kPanelAllMultiLineStyle;
    if ((tag.flags & kPanelAllPlainWritableMask) != kPanelAllTagWritable || container->IsReadOnly())
      style |= ES_READONLY;
    control = new CRKControlEditor(this, nID, &def, style);
  }
  if (tag.tclass == 3) control->ModifyFlags(0, CRKControlBase::eFlagComposite);
  control->SetLabel(entry.strName);
  control->SetPos(CPoint(0, y));
  control->LoadValue();
  // Laid out once, by the RecalcLayout that stacks the rows below the caption.
  control->SetSize(CSize(cx, control->GetLineSize().cy));
  control->SetTagInfo(tag.flags, tag.groupId);
  // Read-only unless proven otherwise. Flags 0x0 or 0x20001 keep the default; flags 0x1 become
  // editable only if the container is writable, the tag is not protected and the container can
  // write it.
  bool readOnly = true;
  if (container->IsReadOnly())
    readOnly = true;
  else if ((tag.flags & kPanelAllKeywordWritableMask) == kPanelAllTagWritable)
    readOnly = CRKControlContainerWnd::IsProtectedTag(control) || !container->CanWriteTag(control);
  control->ModifyFlags(CRKControlBase::eFlagReadOnly, readOnly ? DWORD{CRKControlBase::eFlagReadOnly} : 0u);
  AddControl(control);
  control->SetEditState(CRKControlBase::eEditUnchanged);
  return control->GetRect().Height();
}
