#pragma once
// What the property sheets' GUI tests share: page templates registered by
// the test, each with an edit and a label, and a click of the pointer on a
// control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qt/ControlWidgetsTesting.h"
#include "ui/DialogTemplate.h"
#include "ui/Dialogs.h"
#include "ui/WinCtrls.h"
#include "win32/Resource.h"

namespace uiqttest {

inline constexpr int kPropertySheetPageEdit = 100;
inline constexpr int kPropertySheetPageLabel = 101;

struct PropertySheetPageTemplate {
  std::u16string caption;
  // Its size in dialog units.
  short cx = 0;
  short cy = 0;
};

// The templates under firstId, firstId + 1, ...: child dialogs of the
// sheet with their caption, an edit at the top left and a label under it.
inline void RegisterPropertySheetPages(UINT firstId, const std::vector<PropertySheetPageTemplate>& pages, DWORD style) {
  for (size_t i = 0; i < pages.size(); ++i) {
    plat::ui::DialogTemplate page(style, 0, 0, pages[i].cx, pages[i].cy, pages[i].caption);
    page.Font(8, u"MS Shell Dlg");
    page.Control(plat::ui::DialogName::Ordinal(plat::ui::kDialogEditAtom), plat::ui::DialogName::Text(u""),
                 kPropertySheetPageEdit, 7, 7, 100, 14, WS_VISIBLE | WS_TABSTOP);
    page.Control(plat::ui::DialogName::Ordinal(plat::ui::kDialogStaticAtom), plat::ui::DialogName::Text(u"Label"),
                 kPropertySheetPageLabel, 7, 25, 60, 10, WS_VISIBLE);
    plat::RegisterResource(nullptr, firstId + static_cast<UINT>(i), RT_DIALOG, page.Bytes());
  }
}

// The press and the release reach the control as window messages of the
// thread's queue: whoever loops dispatches them.
inline void ClickPropertySheetControl(HWND control, POINT at) {
  for (int type : {2, 3}) {
    plat::ui::MouseEventForTesting mouse;
    mouse.type = type;
    mouse.button = 1;
    mouse.buttons = type == 2 ? 1 : 0;
    mouse.screen = at;
    ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(control, mouse));
  }
}

}  // namespace uiqttest
