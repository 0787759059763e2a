// The command bars' stored layout, in a binary form of our own (all
// numbers little-endian):
//   "OCBL"                       4 bytes, the form's mark
//   version                      WORD, 1
//   bar count                    WORD
//   per bar:
//     bar id                     DWORD (CXTPToolBar::GetBarID)
//     side                       BYTE (XTPBarPosition: top, bottom, left, right)
//     row                        WORD (0 nearest the side's edge)
//     visible                    BYTE (0 or 1)
//     control count              WORD
//     per control: id DWORD, visible BYTE
// Loading restores each whole bar record whose bar exists: its side, row
// and visibility, and its controls in the stored order (a control id the
// bar does not have is passed over; controls the record does not name keep
// their places after the named ones). A record cut short and everything
// after it are not applied; nothing is read past the blob's end.
#include <cstdio>
#include <cstring>
#include <vector>

#include "layouts/LayoutBytes.h"
#include "ui/XTPCommandBars.h"
#include "win32/WinApp.h"

namespace {

constexpr BYTE kLayoutMark[4] = {'O', 'C', 'B', 'L'};
constexpr WORD kLayoutVersion = 1;
const char16_t kLayoutEntry[] = u"Layout";

struct LayoutControl {
  UINT id = 0;
  bool visible = true;
};

struct LayoutBar {
  UINT id = 0;
  XTPBarPosition side = xtpBarTop;
  int row = 0;
  bool visible = true;
  std::vector<LayoutControl> controls;
};

using LayoutWriter = plat::ui::layouts::LayoutBytesWriter;
using LayoutReader = plat::ui::layouts::LayoutBytesReader;

bool LayoutReadBar(LayoutReader& in, LayoutBar& bar) {
  DWORD id = 0;
  BYTE side = 0, visible = 0;
  WORD row = 0, count = 0;
  if (!in.Dword(id) || !in.Byte(side) || !in.Word(row) || !in.Byte(visible) || !in.Word(count)) return false;
  // Each control takes 5 bytes: a count the rest cannot hold is a cut.
  if (in.Left() / 5 < count) return false;
  bar.id = id;
  bar.side = side <= xtpBarRight ? static_cast<XTPBarPosition>(side) : xtpBarTop;
  bar.row = row;
  bar.visible = visible != 0;
  bar.controls.resize(count);
  for (LayoutControl& control : bar.controls) {
    DWORD controlId = 0;
    BYTE shown = 0;
    if (!in.Dword(controlId) || !in.Byte(shown)) return false;
    control.id = controlId;
    control.visible = shown != 0;
  }
  return true;
}

void LayoutApply(CXTPToolBar* bar, const LayoutBar& stored) {
  bar->SetPosition(stored.side);
  bar->SetDockRow(stored.row);
  CXTPControls* controls = bar->GetControls();
  int placed = 0;
  for (const LayoutControl& want : stored.controls) {
    // The first control of the id not placed yet.
    for (int i = placed; i < controls->GetCount(); ++i) {
      CXTPControl* control = controls->GetAt(i);
      if (static_cast<UINT>(control->GetID()) != want.id) continue;
      controls->MoveTo(control, placed++);
      control->SetVisible(want.visible);
      break;
    }
  }
  bar->SetVisible(stored.visible);
  bar->Reposition();
}

void LayoutLog(const char* what) { std::fprintf(stderr, "The command bars' stored layout %s\n", what); }

}  // namespace

std::vector<BYTE> CXTPCommandBars::SaveLayoutBlob() const {
  LayoutWriter out;
  for (BYTE b : kLayoutMark) out.Byte(b);
  out.Word(kLayoutVersion);
  out.Word(static_cast<WORD>(m_bars.size()));
  for (const CXTPToolBar* bar : m_bars) {
    out.Dword(bar->GetBarID());
    out.Byte(static_cast<BYTE>(bar->GetPosition()));
    out.Word(static_cast<WORD>(bar->GetDockRow()));
    out.Byte(bar->IsVisible() ? 1 : 0);
    const CXTPControls* controls = bar->GetControls();
    out.Word(static_cast<WORD>(controls->GetCount()));
    for (int i = 0; i < controls->GetCount(); ++i) {
      const CXTPControl* control = controls->GetAt(i);
      out.Dword(static_cast<DWORD>(control->GetID()));
      // The program's own visibility: a hidden command shows again when
      // the program shows it.
      out.Byte(control->m_bVisible ? 1 : 0);
    }
  }
  return out.Take();
}

BOOL CXTPCommandBars::LoadLayoutBlob(const BYTE* pData, size_t nSize) {
  LayoutReader in(pData, nSize);
  BYTE mark[4] = {};
  WORD version = 0, count = 0;
  for (BYTE& b : mark) in.Byte(b);
  if (!in.Word(version) || !in.Word(count) || std::memcmp(mark, kLayoutMark, 4) != 0 || version != kLayoutVersion) {
    LayoutLog("is not one of ours; the default layout stays");
    return FALSE;
  }
  BOOL whole = TRUE;
  for (WORD i = 0; i < count; ++i) {
    LayoutBar stored;
    if (!LayoutReadBar(in, stored)) {
      LayoutLog("is cut short; the bars after the last whole one keep their default");
      whole = FALSE;
      break;
    }
    if (CXTPToolBar* bar = GetToolBar(stored.id)) LayoutApply(bar, stored);
  }
  RecalcFrameLayout();
  return whole;
}

void CXTPCommandBars::SaveCommandBars(LPCWSTR lpszProfileName) {
  CWinApp* app = AfxGetApp();
  if (!app || !lpszProfileName) return;
  std::vector<BYTE> blob = SaveLayoutBlob();
  app->WriteProfileBinary(lpszProfileName, kLayoutEntry, blob.data(), static_cast<UINT>(blob.size()));
}

void CXTPCommandBars::LoadCommandBars(LPCWSTR lpszProfileName) {
  CWinApp* app = AfxGetApp();
  if (!app || !lpszProfileName) return;
  LPBYTE data = nullptr;
  UINT size = 0;
  if (!app->GetProfileBinary(lpszProfileName, kLayoutEntry, &data, &size)) return;
  LoadLayoutBlob(data, size);
  delete[] data;
}
