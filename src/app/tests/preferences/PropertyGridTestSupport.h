#pragma once
// The property grid's tests share a program with a host window, a grid in
// it and three containers of settings, and the row edit as Enter commits it.
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace gridtest {

inline std::string GridUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

// Settings in three containers: "General" (a name, a count, a hidden
// secret, a read-only id), "Colours" (one) and "Extra" (one).
struct GridSettings : VXPropertyHandler {
  GridSettings() {
    AddTemplate(VXPropertySchema::TypeString, 1, 0, u"Name", 0, 0, u"What it is called", u"");
    AddTemplate(VXPropertySchema::TypeInteger, 2, 0, u"Count", 0, 0, u"How many", u"");
    AddTemplate(VXPropertySchema::TypeString, 3, 0, u"Secret", VXPropertySchema::FlagHidden, 0, u"", u"");
    AddTemplate(VXPropertySchema::TypeInteger, 4, 0, u"Id", 0, VXPropertySchema::OptionReadOnly, u"", u"");
    AddTemplate(VXPropertySchema::TypeString, 5, 1, u"Colour", 0, 0, u"", u"");
    AddTemplate(VXPropertySchema::TypeString, 6, 2, u"Note", 0, 0, u"", u"");
    const char16_t* names[] = {u"General", u"Colours", u"Extra"};
    for (int i = 0; i < 3; ++i) VXPGetPropertyContainer(i)->Name() = names[i];
    VXPGetProperty(1)->SetString(u"Alpha");
    VXPGetProperty(2)->SetInt(7);
    VXPGetProperty(3)->SetString(u"hush");
    VXPGetProperty(4)->SetInt(42);
    VXPGetProperty(5)->SetString(u"Red");
    VXPGetProperty(6)->SetString(u"none");
  }
  std::vector<VXPropertyContainer*> All() { return {VXPGetPropertyContainer(0), VXPGetPropertyContainer(1), VXPGetPropertyContainer(2)}; }
};

struct GridRig {
  explicit GridRig(const dbviewtest::MoreResources& more = {}) : program(folder, CSize(1200, 800), more) {
    ready = program.Started() && program.App().CreateClipboardManagerForTesting() &&
            grid.Create(CRect(0, 0, 400, 400), &program.HostWindow(), 1000);
  }
  ~GridRig() {
    if (grid.m_hWnd) grid.DestroyWindow();
  }
  // The rows the view shows, top to bottom: categories in brackets.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < grid.GetGridView().GetCount(); ++i) {
      CXTPPropertyGridItem* row = grid.GetGridView().GetItem(i);
      rows.push_back(row->IsCategory() ? "[" + GridUtf8(row->GetCaption()) + "]"
                                       : GridUtf8(row->GetCaption()) + "=" + GridUtf8(row->GetValue()));
    }
    return rows;
  }
  // The row's editor opened, the text typed and committed as Enter does.
  bool Edit(int id, const char16_t* text) { return EditRow(grid.FindItemByID(id), text); }
  bool EditRow(CXTPPropertyGridItem* row, const char16_t* text) {
    if (!row) return false;
    row->Select();
    if (!grid.EditSelectedItem()) return false;
    grid.GetInplaceEdit()->SetWindowText(text);
    grid.EndEditItem(TRUE);
    return true;
  }
  std::string Copied() {
    CString text;
    program.App().GetClipboardManager()->PasteText(text);
    return GridUtf8(text);
  }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  VXPropertyXTPGrid grid;
  GridSettings settings;
  bool ready = false;
};

}  // namespace gridtest
