#pragma once
// What the image export's tests share: the offscreen GUI once a process
// with the program's own resource file, and the result dialog read and
// closed from inside its modal loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/app/importexport/DlgImpExpImageExportResult.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"
#include "ui/XTPReportControl.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace imageexporttest {

// The GUI (whichever test comes first) and the program's texts, which the
// result dialog and the overwrite question read.
inline bool StartGuiWithProgramTexts() {
  static const bool gui = plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_importexport_tests");
  if (!gui) return false;
  const std::string resources = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
  CRKResManager::Instance()->SetLanguage(u"en-us");
  CString error;
  const bool loaded =
      CRKResManager::Instance()->Load(CString(plat::ToWindowsPath(resources).value_or(u"").c_str()), error, false);
  if (!loaded) ADD_FAILURE() << plat::ToUtf8(error.view());
  return loaded;
}

// The result dialog that is active now, once its list is filled.
inline CDlgImpExpImageExportResult* ActiveResultDialog() {
  auto* dialog = dynamic_cast<CDlgImpExpImageExportResult*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
  return dialog && dialog->GetReport() && dialog->GetReport()->GetSafeHwnd() ? dialog : nullptr;
}

// One row of the list as it shows: the cells of the status, source and output columns.
struct Row {
  std::string status, source, output;
  bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "{" << row.status << " | " << row.source << " | " << row.output << "}";
}

inline std::vector<Row> Rows(CDlgImpExpImageExportResult& dialog) {
  std::vector<Row> rows;
  CXTPReportRows* shown = dialog.GetReport()->GetRows();
  for (int i = 0; i < shown->GetCount(); ++i) {
    CXTPReportRecord* record = shown->GetAt(i)->GetRecord();
    const auto cell = [&](int index) { return plat::ToUtf8(record->GetItem(index)->GetCaption(nullptr).view()); };
    rows.push_back({cell(1), cell(2), cell(3)});
  }
  return rows;
}

inline std::string ItemText(HWND dialog, int id) {
  CString text;
  if (CWnd* item = CWnd::FromHandle(::GetDlgItem(dialog, id))) item->GetWindowText(text);
  return plat::ToUtf8(text.view());
}

// What the result dialog showed before the test's step closed it.
struct SeenResult {
  bool shown = false;
  std::vector<Row> rows;
  std::string summary;
};

// Reads the result dialog once it is up and presses Close.
inline bool ReadAndCloseResult(SeenResult& seen) {
  CDlgImpExpImageExportResult* dialog = ActiveResultDialog();
  if (!dialog) return false;
  seen.shown = true;
  seen.rows = Rows(*dialog);
  seen.summary = ItemText(dialog->m_hWnd, CDlgImpExpImageExportResult::kIDSummary);
  dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return true;
}

}  // namespace imageexporttest
