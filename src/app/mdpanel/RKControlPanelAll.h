#pragma once
// CRKControlPanelAll: the section of the metadata panel that lists every
// tag the chosen files carry, under one header row per tag group, filtered
// by the group mask of its layout record (1 every tag; else the tags whose
// group key holds the prefix of a set bit: 0x2 "IPTC::", 0x4 "EXIF::",
// 0x8 "GPS::", 0x10 "XMP::", 0x20 "Photoshop::Header", 0x40 "PDF::").
// Writable tags with a value list get a combo box, every other tag an
// editor, read-only where the tag or the container cannot be written.
// Values that come while the section is collapsed rebuild it when it is
// expanded.
//
// User-interface thread only. Error rule: a missing layout record beeps
// and keeps the rows; a tag whose definition cannot be read is left out.
#include "src/app/mdpanel/RKControlPanel.h"

class CRKControlPanelAll : public CRKControlPanel {
 public:
  // The first control id of the rows built here.
  static constexpr int kFirstControlID = 1000;

  using CRKControlPanel::CRKControlPanel;

  // Builds the rows from the container's display values.
  void BuildControls();
  void LoadValues(bool bKeepEditStates) override;
  void Expand(bool bExpand) override;
  bool IsRebuildPending() const { return m_bRebuildPending; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  struct SEntry;
  // One tag's row at y; its height.
  int AddTagRow(const SEntry& entry, int nID, int y, int cx);
  bool m_bRebuildPending = false;
  bool m_bKeepEditStates = false;
};
