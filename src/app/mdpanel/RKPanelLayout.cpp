// The layout record of the metadata panel, its built-in layouts and its
// stream (see RKPanelLayout.h).
#include "src/app/mdpanel/RKPanelLayout.h"

#include <algorithm>
#include <cmath>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

// Builds the default layouts of the metadata panel, copies layouts and moves them through a binary
// stream. The stream nests list, layout, panel, control and condition, each record opening with
// its own version. Each reader takes the fields in the exact order of its writer, and the fields
// read behind a version check stand last in their record. The record functions let exceptions
// pass; RKReadPanelLayouts and RKWritePanelLayouts turn them into false. Reading a layout also
// maps its tags to the current store and sorts its panels, so a layout that was read is ready for
// display.
constexpr WORD kPanelLayoutListVersion = 1, kPanelLayoutVersion = 2, kPanelLayoutPanelVersion = 2,
               kPanelLayoutControlVersion = 2, kPanelLayoutConditionVersion = 1;
// The fewest bytes a record of each level takes in the stream (texts and
// lists empty, the oldest versions), so that a count is taken only when the
// bytes left can hold that many records.
constexpr UINT kPanelLayoutMinLayout = 30, kPanelLayoutMinPanel = 74, kPanelLayoutMinControl = 76,
               kPanelLayoutMinCondition = 18;

// Without a resource manager the id itself becomes the text, so a layout made that early still has
// a name and its panels a caption.
CString PanelLayoutText(const char16_t* pszID) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(pszID) : CString(pszID);
}

CString PanelLayoutNewID() {
  CString id;
  VXGUID::GenerateGUID(id);
  id.MakeUpper();
  return id;
}

void PanelLayoutWriteCondition(CRKFile& file, const SControlCondition& condition) {
  file << kPanelLayoutConditionVersion << static_cast<UINT>(condition.nTagID) << condition.nCompare
       << condition.strCompare << condition.nLink;
}

// The tag id passes through a UINT on both sides, which fixes its width in the stream whatever
// type the member has. With an empty text the record takes 2 + 4 + 4 + 4 + 4 = 18 bytes, the
// figure of kPanelLayoutMinCondition.
void PanelLayoutReadCondition(CRKFile& file, SControlCondition& condition) {
  WORD version = 0;
  UINT tag = 0;
  file >> version >> tag >> condition.nCompare >> condition.strCompare >> condition.nLink;
  condition.nTagID = tag;
}

// A null caption id leaves the caption empty, as Reset set it. The remaining members hold the
// defaults, so a caller sets just what differs for its kind.
std::unique_ptr<SPanelRecord> PanelLayoutNewPanel(int nKind, const char16_t* pszCaption) {
  auto panel = SPanelRecord::CreateNew();
  panel->nKind = nKind;
  if (pszCaption) panel->strCaption = PanelLayoutText(pszCaption);
  return panel;
}

}  // namespace

CRKFile& WriteControlDef(CRKFile& file, const SControlDef& def) {
  file << kPanelLayoutControlVersion << static_cast<UINT>(def.nTagID) << def.strTagKey << def.strCaption
       << static_cast<UINT>(def.nFlags) << def.nLines << static_cast<UINT>(def.crText)
       << static_cast<UINT>(def.crBack) << static_cast<UINT>(def.crHighlightText)
       << static_cast<UINT>(def.crHighlightBack) << static_cast<long long>(def.nLowBound)
       << static_cast<long long>(def.nHighBound);
  // The rule is a single condition and goes out without a count; the filter conditions after it
  // are counted.
  PanelLayoutWriteCondition(file, def.rule);
  // The whole array is written, unused entries included, so the count is the same for every
  // control.
  file << static_cast<UINT>(SControlDef::kConditions);
  for (const SControlCondition& condition : def.conditions) PanelLayoutWriteCondition(file, condition);
  return file << def.strHint;
}

CRKFile& ReadControlDef(CRKFile& file, SControlDef& def) {
  def.Reset();
  WORD version = 0;
  UINT tag = 0, flags = 0, text = 0, back = 0, highText = 0, highBack = 0;
  long long low = 0, high = 0;
  file >> version >> tag >> def.strTagKey >> def.strCaption >> flags >> def.nLines >> text >> back >> highText >>
      highBack >> low >> high;
  def.nTagID = tag;
  // The line count comes from stored data and is brought into range here, before anything can size
  // a row by it.
  def.nLines = std::clamp(def.nLines, SControlDef::kMinLines, SControlDef::kMaxLines);
  def.nFlags = flags;
  def.crText = static_cast<COLORREF>(text);
  def.crBack = static_cast<COLORREF>(back);
  def.crHighlightText = static_cast<COLORREF>(highText);
  def.crHighlightBack = static_cast<COLORREF>(highBack);
  def.nLowBound = low;
  def.nHighBound = high;
  PanelLayoutReadCondition(file, def.rule);
  // ReadCount gets the smallest size of one condition: with 180 bytes left, at most 180 / 18 = 10
  // conditions can follow.
  const DWORD count = file.ReadCount(kPanelLayoutMinCondition);
  for (DWORD n = 0; n < count; ++n) {
    SControlCondition condition;
    PanelLayoutReadCondition(file, condition);
    // Surplus conditions are read and dropped, not skipped unread. With three places and a count
    // of 5, entries 3 and 4 still have to be consumed, or the hint would be read from the middle
    // of a condition.
    if (n < static_cast<DWORD>(SControlDef::kConditions)) def.conditions[n] = condition;
  }
  // A version 1 record ends before the hint; reading one there would swallow the start of the next
  // record.
  if (version >= 2) file >> def.strHint;
  return file;
}

CRKFile& WritePanelDef(CRKFile& file, const SPanelRecord& panel) {
  file << kPanelLayoutPanelVersion << panel.strID << panel.nKind << static_cast<UINT>(panel.nFlags) << panel.nShowMode
       << panel.strFormatClass << panel.extensions << panel.strCaption << panel.reservedA << panel.reservedB
       << static_cast<UINT>(panel.controls.size());
  for (const SControlDef& def : panel.controls) WriteControlDef(file, def);
  // The four heights carry no count, so the length of nKeywordHeights is part of the stream
  // format.
  for (int height : panel.nKeywordHeights) file << height;
  return file << panel.nReserved << panel.nISOWarning << static_cast<int>(panel.nOptions)
              << static_cast<UINT>(panel.nGroupMask) << panel.nOrder;
}

CRKFile& ReadPanelDef(CRKFile& file, SPanelRecord& panel) {
  panel.Reset();
  WORD version = 0;
  UINT flags = 0, mask = 0;
  int options = 0;
  file >> version >> panel.strID >> panel.nKind >> flags >> panel.nShowMode >> panel.strFormatClass >>
      panel.extensions >> panel.strCaption >> panel.reservedA >> panel.reservedB;
  panel.nFlags = flags;
  const DWORD count = file.ReadCount(kPanelLayoutMinControl);
  for (DWORD n = 0; n < count; ++n) {
    // A new entry for each round, so nothing of one control can carry over into the next.
    SControlDef def;
    ReadControlDef(file, def);
    panel.controls.push_back(def);
  }
  for (int& height : panel.nKeywordHeights) {
    file >> height;
    height = std::clamp(height, 0, SPanelRecord::kMaxKeywordHeight);
  }
  file >> panel.nReserved >> panel.nISOWarning >> options >> mask;
  // The options are stored as a signed int; the cast back restores the same bits, the top one
  // included.
  panel.nOptions = static_cast<DWORD>(options);
  panel.nGroupMask = mask;
  // A version 1 panel keeps the 0 that Reset gave it; ReadPanelLayout numbers the tag lists afresh
  // anyway.
  if (version >= 2) file >> panel.nOrder;
  // The name is not in the stream. It has to equal the id, because FindPanel looks records up by
  // name.
  panel.strName = panel.strID;
  return file;
}

// The numeric values of the kinds set the display order: ratings 1, camera 2, histogram 3,
// keywords 100, all tags 200, tag lists 1000. A new kind takes its place by its number.
bool PanelDefLess(const SPanelRecord& a, const SPanelRecord& b) {
  if (a.nKind != b.nKind) return a.nKind < b.nKind;
  if (a.nOrder != b.nOrder) return a.nOrder < b.nOrder;
  return VXStringHelper::Compare(a.strCaption, b.strCaption, static_cast<VXStringHelper::ECompareMode>(0), true) < 0;
}

CRKFile& ReadPanelLayout(CRKFile& file, CRKPanelLayout& layout) {
  layout.m_strName.Empty();
  layout.m_strDescription.Empty();
  layout.m_nFlags = 0;
  layout.m_dRatio = CRKPanelLayout::kDefaultRatio;
  // The old panels go before the first read, so a failure halfway leaves the layout with its new
  // panels at most, not a mixture. The store pointer stays as the caller set it.
  layout.ClearPanels();
  WORD version = 0;
  CString database;
  UINT flags = 0;
  file >> version >> database >> layout.m_strName >> layout.m_strDescription >> flags >> layout.m_dRatio;
  // A NaN passes every clamp and then becomes an int.
  if (!std::isfinite(layout.m_dRatio)) layout.m_dRatio = CRKPanelLayout::kDefaultRatio;
  layout.m_nFlags = flags;
  const DWORD count = file.ReadCount(kPanelLayoutMinPanel);
  for (DWORD n = 0; n < count; ++n) {
    auto panel = SPanelRecord::CreateNew();
    ReadPanelDef(file, *panel);
    layout.m_panels.push_back(std::move(panel));
  }
  VXMetabase* metabase = layout.m_pMetabase;
  CRKEngine5* engine = metabase ? metabase->Engine() : nullptr;
  // Tag ids hold only within the database that gave them. When the stored database id is the
  // current one they are taken as they stand; otherwise each control is looked up by its key.
  // Without a store or engine the stored ids stay.
  if (metabase && engine && database != engine->GetUniqueIDString()) {
    for (auto& panel : layout.m_panels) {
      std::vector<SControlDef> kept;
      for (SControlDef& def : panel->controls) {
        VXMetabase::STag tag;
        if (!metabase->GetTag(def.strTagKey, tag, true)) continue;
        def.nTagID = tag.oid;
        kept.push_back(def);
      }
      panel->controls = std::move(kept);
    }
  }
  // The sort is stable, so panels that compare equal keep their order from the stream.
  std::stable_sort(layout.m_panels.begin(), layout.m_panels.end(),
                   [](const auto& a, const auto& b) { return PanelDefLess(*a, *b); });
  int order = 0;
  // Numbering follows the sort, so it closes gaps and parts equal numbers: orders 5, 5 and 9
  // become 0, 1 and 2. The other kinds keep the order they were stored with.
  for (auto& panel : layout.m_panels)
    if (panel->nKind == SPanelRecord::eKindTags) panel->nOrder = order++;
  return file;
}

CRKFile& WritePanelLayout(CRKFile& file, const CRKPanelLayout& layout) {
  VXMetabase* metabase = layout.m_pMetabase;
  // The reader compares this id with its own database to decide whether the tag ids can be used.
  // Without a store or engine it is written empty.
  const CString database = metabase && metabase->Engine() ? metabase->Engine()->GetUniqueIDString() : CString();
  file << kPanelLayoutVersion << database << layout.m_strName << layout.m_strDescription
       << static_cast<UINT>(layout.m_nFlags) << layout.m_dRatio << static_cast<UINT>(layout.m_panels.size());
  for (const auto& panel : layout.m_panels) WritePanelDef(file, *panel);
  return file;
}


std::unique_ptr<SPanelRecord> SPanelRecord::CreateNew() {
  auto panel = std::make_unique<SPanelRecord>();
  panel->strID = panel->strName = PanelLayoutNewID();
  // Reset may follow the id because it leaves the id and the name alone.
  panel->Reset();
  return panel;
}

void SPanelRecord::Reset() {
  nKind = eKindTags;
  nShowMode = eShowAlways;
  strFormatClass.Empty();
  extensions.clear();
  // The same value as the member's initialiser, 3072; a change of the default has to be made in
  // both places.
  nFlags = 0x0C00;
  nISOWarning = 400;
  strCaption.Empty();
  controls.clear();
  std::fill(std::begin(nKeywordHeights), std::end(nKeywordHeights), 0);
  nReserved = 0;
  nOptions = 0;
  nGroupMask = eGroupAll;
  nOrder = 0;
}

// Camera, histogram and all-tags panels leave the set empty. A tag list needs no store, since its
// controls carry their ids; the other kinds answer an empty set without one.
void SPanelRecord::GetTagIds(VXMetabase* pMetabase, CBitVector& out) const {
  out.Reset();
  if (nKind == eKindTags) {
    // Tag id 0 names no tag.
    for (const SControlDef& def : controls)
      if (def.nTagID) out.Set(def.nTagID, 32);
    return;
  }
  if (!pMetabase) return;
  if (nKind == eKindRLI) {
    for (UINT tag : {pMetabase->GetTagOid(mbslot::kRating), pMetabase->GetTagOid(mbslot::kLabel)})
      if (tag) out.Set(tag, 32);
  } else if (nKind == eKindKeywords) {
    const UINT keywords = pMetabase->GetTagOid(mbslot::kSubject);
    VXMetabase::STag tag;
    if (keywords && pMetabase->GetTag(keywords, tag, nullptr, false)) out.Set(keywords, 32);
  }
}

bool CRKPanelLayout::GetTagIds(CBitVector& out) const {
  out.Reset();
  for (const auto& panel : m_panels) {
    if (panel->nShowMode == SPanelRecord::eShowNever) continue;
    // SPanelRecord::GetTagIds empties its output first, so each panel fills a set of its own that
    // is then merged. Passing the result set straight in would lose the tags of the panels before.
    CBitVector tags;
    panel->GetTagIds(m_pMetabase, tags);
    std::vector<unsigned int> ids;
    tags.Convert(ids);
    for (unsigned int id : ids) out.Set(id, 32);
  }
  return true;
}

void ClearPanelLayouts(CRKPanelLayoutList& layouts) { layouts.clear(); }

// The target is emptied before the source is read, so the two must be different lists.
void CopyPanelLayouts(const CRKPanelLayoutList& source, CRKPanelLayoutList& target) {
  ClearPanelLayouts(target);
  AppendPanelLayoutCopies(source, target);
}

void AppendPanelLayoutCopies(const CRKPanelLayoutList& source, CRKPanelLayoutList& target) {
  const auto named = [&target](const CString& name) {
    return std::any_of(target.begin(), target.end(), [&name](const auto& layout) { return layout->m_strName == name; });
  };
  try {
    for (const auto& original : source) {
      auto copy = std::make_unique<CRKPanelLayout>(*original);
      // The counter is put after the original's name, not after the last attempt: when "A" and
      // "A1" are taken, the copy becomes "A2" and not "A11". Copies appended earlier in the same
      // call count as taken too.
      for (LONG counter = 1; named(copy->m_strName); ++counter)
        copy->m_strName.Format(u"%s%ld", original->m_strName.GetString(), counter);
      for (auto& panel : copy->m_panels) panel->strID = panel->strName = PanelLayoutNewID();
      // A copy joins the target once it is complete; one that fails before this point is freed
      // with its pointer.
      target.push_back(std::move(copy));
    }
  } catch (...) {
    // The copies appended so far stay.
  }
}

bool MatchControlCondition(const CString& strValue, const SControlCondition& condition) {
  return MatchControlRule(strValue, condition.nCompare, condition.strCompare);
}

void CRKPanelLayout::CopyFrom(const CRKPanelLayout& other) {
  // Without this test an assignment to itself would clear the very panels it is about to copy.
  if (&other == this) return;
  m_pMetabase = other.m_pMetabase;
  m_strName = other.m_strName;
  m_strDescription = other.m_strDescription;
  m_nFlags = other.m_nFlags;
  m_dRatio = other.m_dRatio;
  ClearPanels();
  // The records keep their ids here, unlike in AppendPanelLayoutCopies, so a working copy's panels
  // are found under the names of the original's.
  for (const auto& panel : other.m_panels) m_panels.push_back(std::make_unique<SPanelRecord>(*panel));
}

double CRKPanelLayout::LabelRatio() const {
  return std::isfinite(m_dRatio) ? std::clamp(m_dRatio, kMinRatio, kMaxRatio) : kDefaultRatio;
}

// The pointer is borrowed from the layout and ends with the record. When no panel has the name,
// pRecord is left as it was.
bool CRKPanelLayout::FindPanel(const CString& strName, SPanelRecord*& pRecord) const {
  for (const auto& panel : m_panels) {
    if (panel->strName != strName) continue;
    pRecord = panel.get();
    return true;
  }
  return false;
}

std::unique_ptr<CRKPanelLayout> RKCreatePanelLayout(VXMetabase* pMetabase, bool bStandard, bool bKeywords) {
  try {
    auto layout = std::make_unique<CRKPanelLayout>(pMetabase);
    layout->m_nFlags |= CRKPanelLayout::eFlagDefault;
    layout->m_strName = PanelLayoutText(bStandard ? u"FILEWND_LAYOUT_DEFAULTNAME" : u"VXR_MDCONTAINER_LAYOUT_NEW_NAME");
    layout->m_strDescription =
        PanelLayoutText(bStandard ? u"VXR_MDCONTAINER_LAYOUT_DEFAULT_DESC" : u"VXR_MDCONTAINER_LAYOUT_NEW_DESC");
    if (bKeywords) {
      auto panel = PanelLayoutNewPanel(SPanelRecord::eKindKeywords, nullptr);
      // A fixed name replaces the generated id, so this panel can be found by the same name in
      // each layout built here.
      panel->strID = panel->strName = u"keywords";
      panel->nFlags = 0x4D10;
      const int heights[4] = {100, 120, 200, 200};
      std::copy(std::begin(heights), std::end(heights), panel->nKeywordHeights);
      layout->m_panels.push_back(std::move(panel));
      return layout;
    }
    // The panels are added in ascending order of kind, which is already the order of PanelDefLess;
    // no sort is needed.
    layout->m_panels.push_back(PanelLayoutNewPanel(SPanelRecord::eKindRLI, u"VXR_MDCONTAINER_PANEL_CAPTION_RLI"));
    auto camera = PanelLayoutNewPanel(SPanelRecord::eKindCamDashboard, u"VXR_MDCONTAINER_PANEL_CAPTION_CAMDASHBOARD");
    camera->nISOWarning = 800;
    camera->nFlags = 0x0C08;
    // This show mode goes by strFormatClass, so the two have to be set together.
    camera->nShowMode = SPanelRecord::eShowFormatClass;
    camera->strFormatClass = u"image";
    layout->m_panels.push_back(std::move(camera));
    auto histogram = PanelLayoutNewPanel(SPanelRecord::eKindHistogram, u"VXR_MDCONTAINER_PANEL_CAPTION_HISTOGRAM");
    histogram->nShowMode = SPanelRecord::eShowFormatClass;
    histogram->strFormatClass = u"image";
    layout->m_panels.push_back(std::move(histogram));
    layout->m_panels.push_back(PanelLayoutNewPanel(SPanelRecord::eKindAll, u"VXR_MDCONTAINER_PANEL_CAPTION_ALL"));
    return layout;
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, u"RKPanelLayout");
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(u"...", __LINE__, u"RKPanelLayout");
  }
  return nullptr;
}

bool RKReadPanelLayouts(CRKFile& file, VXMetabase* pMetabase, CRKPanelLayoutList& layouts) {
  layouts.clear();
  try {
    WORD version = 0;
    file >> version;
    const DWORD count = file.ReadCount(kPanelLayoutMinLayout);
    // A signed count in the stream: the top bit set is no count at all.
    if (count > 0x7FFFFFFFu) return false;
    for (DWORD n = 0; n < count; ++n) {
      // The layout joins the list after it has been read to its end, so one cut short by an
      // exception is not kept.
      auto layout = std::make_unique<CRKPanelLayout>(pMetabase);
      ReadPanelLayout(file, *layout);
      layouts.push_back(std::move(layout));
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool RKWritePanelLayouts(CRKFile& file, const CRKPanelLayoutList& layouts) {
  try {
    file << kPanelLayoutListVersion << static_cast<int>(layouts.size());
    for (const auto& layout : layouts) WritePanelLayout(file, *layout);
    return true;
  } catch (...) {
    return false;
  }
}
