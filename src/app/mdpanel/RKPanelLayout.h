#pragma once
// CRKPanelLayout: one layout of the metadata panel, bound to a metadata
// store: its name, description, flags (bit 0 the default layout), the
// share of the container's width given to the label column, and its
// panel records in order, each one section of the container with its kind,
// show condition, caption, collapsed bit, the All section's group mask and
// its tag entries. The container keeps the layouts and works on a copy of
// the chosen one; the sections read and change their record by name (a
// record's name is its id). The built-in layouts and the binary stream of
// a list of layouts (the stored settings value, "system.rkmdl") are here.
//
// Plain values on the user-interface thread. The stream comes from stored
// settings and files another program may have written: every count and
// text length is checked against the bytes left before anything is made,
// and a stream cut short or forged fails the read.
#include <memory>
#include <vector>

#include "src/app/mdpanel/RKControlDef.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitVector;
class CRKFile;
class VXMetabase;

struct SPanelRecord {
  enum : DWORD { eFlagCollapsed = 0x1 };
  // The panel kinds, each a section class of the container.
  enum : int { eKindRLI = 1, eKindCamDashboard = 2, eKindHistogram = 3, eKindKeywords = 100, eKindAll = 200,
               eKindTags = 1000 };
  // When the panel shows: always, never, for the listed extensions, always,
  // for the format class.
  enum : int { eShowAlways = 0, eShowNever = 1, eShowExtensions = 2, eShowAlwaysToo = 3, eShowFormatClass = 4 };
  // The All section's tag groups: 1 every tag, else the groups of the bits.
  enum : DWORD {
    eGroupAll = 0x1,
    eGroupIPTC = 0x2,
    eGroupEXIF = 0x4,
    eGroupGPS = 0x8,
    eGroupXMP = 0x10,
    eGroupPhotoshop = 0x20,
    eGroupPDF = 0x40,
  };
  CString strID;
  CString strName;
  int nKind = eKindTags;
  DWORD nFlags = 3072;
  CString strCaption;
  int nISOWarning = 400;
  DWORD nOptions = 0;
  DWORD nGroupMask = eGroupAll;
  // The keyword window's part heights in pixels, 0 (the default) to kMaxKeywordHeight.
  static constexpr int kMaxKeywordHeight = 4096;
  int nKeywordHeights[4] = {};
  std::vector<SControlDef> controls;
  int nShowMode = eShowAlways;
  CString strFormatClass;
  std::vector<CString> extensions;
  // Stored, read and copied with the record, never interpreted.
  std::vector<CString> reservedA, reservedB;
  int nReserved = 0;
  // The place of a tag-list panel among those of its layout.
  int nOrder = 0;

  // A new panel: a fresh id (an upper-case GUID without braces), the defaults.
  static std::unique_ptr<SPanelRecord> CreateNew();
  // The defaults of a new panel; the id, the name and the reserved lists stay.
  void Reset();
  // Empties out, then sets the tags the panel shows: the store's rating and
  // label for the ratings panel, its keyword tag for the keywords panel
  // when the store defines it, every control's tag for a tag list.
  void GetTagIds(VXMetabase* pMetabase, CBitVector& out) const;
};
using SPanelDef = SPanelRecord;

class CRKPanelLayout {
 public:
  static constexpr double kDefaultRatio = 0.33;
  // The label column's share of the width that the container uses.
  static constexpr double kMinRatio = 0.1, kMaxRatio = 0.9;
  enum : DWORD { eFlagDefault = 0x1 };

  explicit CRKPanelLayout(VXMetabase* pMetabase) : m_pMetabase(pMetabase) {}
  CRKPanelLayout(const CRKPanelLayout& other) : m_pMetabase(other.m_pMetabase) { CopyFrom(other); }
  CRKPanelLayout& operator=(const CRKPanelLayout& other) {
    CopyFrom(other);
    return *this;
  }
  virtual ~CRKPanelLayout() = default;
  // A deep copy: the store, the data and every panel record with its id.
  void CopyFrom(const CRKPanelLayout& other);
  void ClearPanels() { m_panels.clear(); }
  // The record of the panel with the name (exact comparison).
  bool FindPanel(const CString& strName, SPanelRecord*& pRecord) const;
  // Empties out, then adds the tags of every panel that is not hidden.
  bool GetTagIds(CBitVector& out) const;
  // The ratio within kMinRatio to kMaxRatio; kDefaultRatio for one that is
  // not a number or not finite.
  double LabelRatio() const;

  VXMetabase* m_pMetabase;
  CString m_strName;
  CString m_strDescription;
  DWORD m_nFlags = 0;
  double m_dRatio = kDefaultRatio;
  std::vector<std::unique_ptr<SPanelRecord>> m_panels;
};

using CRKPanelLayoutList = std::vector<std::unique_ptr<CRKPanelLayout>>;

// Deletes every layout; the list ends empty.
void ClearPanelLayouts(CRKPanelLayoutList& layouts);
// The target emptied, then the source's copies appended.
void CopyPanelLayouts(const CRKPanelLayoutList& source, CRKPanelLayoutList& target);
// Deep copies of the source's layouts appended to the target, in order: a
// copy whose name the target holds already takes the source's name with a
// counter from 1 ("Default1", "Default2"), every copied panel a fresh id so
// that ids stay unique within a list. A failure ends the copying; the copies
// made so far stay.
void AppendPanelLayoutCopies(const CRKPanelLayoutList& source, CRKPanelLayoutList& target);

// The display order of panels: by kind, then by order, then by caption in
// the locale's collation with numbers in their natural order ("Panel 2"
// before "Panel 10").
bool PanelDefLess(const SPanelRecord& a, const SPanelRecord& b);

// The condition's comparison of the value (MatchControlRule over its
// operator and text).
bool MatchControlCondition(const CString& strValue, const SControlCondition& condition);

// A built-in layout, flagged as the default: the standard one (bStandard:
// the default name and description, else those of a new layout) with the
// rating and label, camera, histogram (both for images only) and all-tags
// panels, or (bKeywords) the one keywords panel "keywords". Null when the
// layout could not be made (logged).
std::unique_ptr<CRKPanelLayout> RKCreatePanelLayout(VXMetabase* pMetabase, bool bStandard, bool bKeywords);
inline std::unique_ptr<CRKPanelLayout> CreateDefaultPanelLayout(VXMetabase* pMetabase, bool bDefaultTexts,
                                                                bool bKeywordsLayout) {
  return RKCreatePanelLayout(pMetabase, bDefaultTexts, bKeywordsLayout);
}

// The stream of a list of layouts. Reading empties the list first, makes
// each layout with the store, resolves the tags of a layout written in
// another database by their keys (dropping the unknown ones), brings the
// measures into their ranges (a ratio that is not a finite number the
// default, line counts and keyword heights clamped) and puts the
// panels into display order; the layouts read completely before a failure
// stay. Both answer false after any failure, which they do not log.
bool RKReadPanelLayouts(CRKFile& file, VXMetabase* pMetabase, CRKPanelLayoutList& layouts);
bool RKWritePanelLayouts(CRKFile& file, const CRKPanelLayoutList& layouts);
inline bool ReadPanelLayouts(CRKFile& file, VXMetabase* pMetabase, CRKPanelLayoutList& layouts) {
  return RKReadPanelLayouts(file, pMetabase, layouts);
}
inline bool WritePanelLayouts(CRKFile& file, const CRKPanelLayoutList& layouts) {
  return RKWritePanelLayouts(file, layouts);
}

// Single records of the stream; they throw what CRKFile throws, and a reader
// checks every count against the bytes left before it makes anything. A
// control keeps at most three filter conditions. Reading a layout resets it
// first, resolves the tags of one written in another database by their keys
// (a control whose tag the store lacks is dropped), puts the panels into
// display order and numbers the tag lists 0, 1, 2 ...
CRKFile& WriteControlDef(CRKFile& file, const SControlDef& def);
CRKFile& ReadControlDef(CRKFile& file, SControlDef& def);
CRKFile& WritePanelDef(CRKFile& file, const SPanelRecord& panel);
CRKFile& ReadPanelDef(CRKFile& file, SPanelRecord& panel);
CRKFile& WritePanelLayout(CRKFile& file, const CRKPanelLayout& layout);
CRKFile& ReadPanelLayout(CRKFile& file, CRKPanelLayout& layout);
