#pragma once
// CViewLayoutStream: the layout record that every client and pane of the
// database view keeps per user in the live workspace (the keys
// "views.database.clientlayout.<name>" and "views.database.panes.layout.<name>"):
// its command bars' and its docking panes' arrangement.
//
// The record as written now (version 321):
//   version       WORD, 321
//   barsPresent   BYTE, 1 when the command bars' blob follows, else 0
//   commandBars   VXBlob (dword size, bytes), only when present
//   dockPresent   BYTE, likewise for the docking blob
//   docking       VXBlob, only when present
// The older record (version 320, or the version word a pane wrote before)
// holds both blobs one after the other with no mark; a blob that could not
// be produced was written empty there.
//
// A record is read whole and checked before any of it is applied: an
// unknown version, a record cut short or running past its end, or a
// docking blob that does not read keeps the arrangement as it stands and
// writes one log line saying why.
//
// GUI thread only. Nothing here throws.
#include <vector>

#include "ui/AfxWin.h"

class CRKFile;
class CXTPCommandBars;
class CXTPDockingPaneManager;

class CViewLayoutStream {
 public:
  static constexpr WORD kVersion = 321;
  static constexpr WORD kVersionUnmarked = 320;

  struct SRecord {
    WORD version = kVersion;
    bool hasCommandBars = false;
    std::vector<BYTE> commandBars;
    bool hasDocking = false;
    std::vector<BYTE> docking;
  };

  // What the sources give now; a blob is present when it could be produced.
  static SRecord Capture(CXTPCommandBars* pCommandBars, CXTPDockingPaneManager* pManager);
  // Always in the current form.
  static void Write(CRKFile& file, const SRecord& record);
  // False, with the reason, when the record must not be used. The stream
  // is read from its current position to its end. A record of version
  // nUnmarkedVersion is read in the older form.
  static bool Read(CRKFile& file, SRecord& record, CString& strReason, WORD nUnmarkedVersion = kVersionUnmarked);

  // The sources' record into the per-user store under the key; false (and
  // a log line naming the source) when it was not stored.
  static bool Store(const CString& strKey, CXTPCommandBars* pCommandBars, CXTPDockingPaneManager* pManager,
                    const char16_t* pszSource);
  // The stored record applied: the command bars get their blob, the
  // docking panes theirs when present. False when the defaults stay; a
  // record that is there but not used is logged, a missing one is not.
  static bool Load(const CString& strKey, CXTPCommandBars* pCommandBars, CXTPDockingPaneManager* pManager,
                   const char16_t* pszSource, WORD nUnmarkedVersion = kVersionUnmarked);
};
