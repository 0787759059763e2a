#pragma once
// CRKPanelLayout: one layout of the metadata panel, bound to a metadata
// store: its name, description, flags (bit 0 the default layout), the
// share of the container's width given to the label column, and its
// panel records in order, each one section of the container with its kind,
// caption, collapsed bit, the All section's group mask and its tag entries.
// The container keeps the layouts and works on a copy of the chosen one;
// the sections read and change their record by name. Reading and writing
// layouts to their stream belong to the container's layout part.
//
// Plain values on the user-interface thread.
#include <memory>
#include <vector>

#include "src/app/mdpanel/RKControlDef.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXMetabase;

struct SPanelRecord {
  enum : DWORD { eFlagCollapsed = 0x1 };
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
  int nKind = 0;
  DWORD nFlags = 3072;
  CString strCaption;
  int nISOWarning = 400;
  DWORD nOptions = 0;
  DWORD nGroupMask = eGroupAll;
  int nKeywordHeights[4] = {};
  std::vector<SControlDef> controls;
};

class CRKPanelLayout {
 public:
  static constexpr double kDefaultRatio = 0.33;

  explicit CRKPanelLayout(VXMetabase* pMetabase) : m_pMetabase(pMetabase) {}
  // A deep copy: every panel record copied.
  void CopyFrom(const CRKPanelLayout& other);
  void ClearPanels() { m_panels.clear(); }
  // The record of the panel with the name (exact comparison).
  bool FindPanel(const CString& strName, SPanelRecord*& pRecord) const;

  VXMetabase* m_pMetabase;
  CString m_strName;
  CString m_strDescription;
  DWORD m_nFlags = 0;
  double m_dRatio = kDefaultRatio;
  std::vector<std::unique_ptr<SPanelRecord>> m_panels;
};
