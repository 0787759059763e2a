// The dialog and property-sheet bases on the offscreen platform: a dialog
// without a placement key leaves the settings store alone; a placement
// stored at close brings the dialog back where the user left it, a
// template grown in either direction discards it and the next close stores
// the new size; a placement on a monitor that was detached opens on one
// that is there; the resource manager's modal flag during DoModal and the
// dialog's help context while its window lives; a sheet's stored placement
// of 44 bytes returns and one of 43 or 45 bytes is ignored.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/controls/RKDialogBase.h"
#include "src/app/controls/RKPropertySheetBase.h"
#include "src/app/tests/MainFrameBusyTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "ui/DialogTemplate.h"
#include "win32/Resource.h"

namespace {

constexpr UINT kDialogBaseTemplate = 31601;
constexpr UINT kDialogBasePageTemplate = 31602;
constexpr int kDialogBaseHelp = 4711;

void DialogBaseRegister(short cx, short cy) {
  plat::ui::DialogTemplate dialog(WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, cx, cy, u"Placed");
  dialog.HelpId(kDialogBaseHelp);
  plat::RegisterResource(nullptr, kDialogBaseTemplate, RT_DIALOG, dialog.Bytes());
  plat::ui::DialogTemplate page(WS_CHILD, 0, 0, 120, 60, u"Page");
  plat::RegisterResource(nullptr, kDialogBasePageTemplate, RT_DIALOG, page.Bytes());
}

class DialogBaseProbe : public CRKDialogBase {
 public:
  explicit DialogBaseProbe(const CString& key) : CRKDialogBase(kDialogBaseTemplate, u"VXRMDLG_TEST_PLACED") {
    m_strPlacementKey = key;
    m_bStorePlacement = !key.IsEmpty();
  }
  BOOL OnInitDialog() override {
    CRKDialogBase::OnInitDialog();
    LoadWindowPlacement();
    return TRUE;
  }
};

// The window's normal position, in the coordinates SetWindowPos takes:
// what the bases store and restore.
CRect DialogBaseRect(CWnd& wnd) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  EXPECT_TRUE(::GetWindowPlacement(wnd.m_hWnd, &placement));
  return CRect(placement.rcNormalPosition);
}

// Opens the dialog modelessly, moves it when asked, and closes it; the rectangle it opened at.
CRect DialogBaseOpenAndClose(const CString& key, const CPoint* moveTo = nullptr) {
  DialogBaseProbe dialog(key);
  EXPECT_TRUE(dialog.Create(kDialogBaseTemplate, nullptr));
  const CRect opened = DialogBaseRect(dialog);
  if (moveTo) ::SetWindowPos(dialog.m_hWnd, nullptr, moveTo->x, moveTo->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  dialog.DestroyWindow();
  return opened;
}

struct DialogBaseStored {
  bool found = false;
  int width = 0, height = 0, length = 0;
};

DialogBaseStored DialogBaseReadStored(const CString& key) {
  DialogBaseStored stored;
  CRKMemFile stream(false, 256, 256);
  stored.found = VXSettingsStore::Instance()->GetFileUM(CString(CRKDialogBase::kPlacementKeyPrefix) + key, &stream);
  if (!stored.found) return stored;
  stream.Rewind();
  unsigned short version = 0;
  stream >> version >> stored.width >> stored.height >> stored.length;
  EXPECT_EQ(version, 1);
  return stored;
}

class DialogBaseSheetProbe : public CRKPropertySheetBase {
 public:
  DialogBaseSheetProbe() : CRKPropertySheetBase(u"Sheet") {
    m_strPlacementKey = u"test.sheet";
    m_bStorePlacement = true;
    AddPage(&m_page);
  }
  BOOL OnInitDialog() override {
    CRKPropertySheetBase::OnInitDialog();
    LoadWindowPlacement();
    return TRUE;
  }
  CXTPPropertyPage m_page{kDialogBasePageTemplate};
};

CRect DialogBaseOpenSheet(const CPoint* moveTo = nullptr) {
  DialogBaseSheetProbe sheet;
  EXPECT_TRUE(sheet.Create(nullptr));
  const CRect opened = DialogBaseRect(sheet);
  if (moveTo) ::SetWindowPos(sheet.m_hWnd, nullptr, moveTo->x, moveTo->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  sheet.DestroyWindow();
  return opened;
}

}  // namespace

TEST(RKDialogBase, ADialogWithoutKeyNeverTouchesTheStore) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  DialogBaseRegister(200, 100);
  const CPoint away(333, 222);
  DialogBaseOpenAndClose(u"", &away);
  EXPECT_FALSE(DialogBaseReadStored(u"").found);
  const CRect again = DialogBaseOpenAndClose(u"");
  EXPECT_NE(again.TopLeft(), away);
}

TEST(RKDialogBase, APlacementReturnsOnlyForTheSameTemplateSize) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  DialogBaseRegister(200, 100);
  const CRect first = DialogBaseOpenAndClose(u"test.placed");
  const CPoint moved(300, 200);
  ASSERT_NE(first.TopLeft(), moved);
  DialogBaseOpenAndClose(u"test.placed", &moved);
  const DialogBaseStored stored = DialogBaseReadStored(u"test.placed");
  ASSERT_TRUE(stored.found);
  EXPECT_EQ(stored.length, 44);
  EXPECT_EQ(DialogBaseOpenAndClose(u"test.placed").TopLeft(), moved);

  struct Case {
    const char* what;
    short cx, cy;
  };
  const Case cases[] = {{"one unit wider", 201, 100}, {"one unit taller", 201, 101}};
  for (const Case& c : cases) {
    DialogBaseRegister(c.cx, c.cy);
    const CRect opened = DialogBaseOpenAndClose(u"test.placed", &moved);
    EXPECT_EQ(opened.TopLeft(), first.TopLeft()) << c.what;
    const DialogBaseStored grown = DialogBaseReadStored(u"test.placed");
    EXPECT_EQ(CSize(grown.width, grown.height), DialogBaseProbe(u"").GetTemplateSize()) << c.what;
    EXPECT_NE(CSize(grown.width, grown.height), CSize(stored.width, stored.height)) << c.what;
    EXPECT_EQ(DialogBaseOpenAndClose(u"test.placed").TopLeft(), moved) << c.what;
  }
}

TEST(RKDialogBase, APlacementOnADetachedMonitorOpensOnAVisibleOne) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  DialogBaseRegister(200, 100);
  plat::ui::SetMonitorsForTesting("1280x800+0+0;1280x800+1280+0");
  const CPoint second(1800, 300);
  const CRect opened = DialogBaseOpenAndClose(u"test.monitor", &second);
  plat::ui::SetMonitorsForTesting("1280x800+0+0");
  const CRect back = DialogBaseOpenAndClose(u"test.monitor");
  EXPECT_EQ(back.Size(), opened.Size());
  EXPECT_GE(back.left, 0);
  EXPECT_LE(back.right, 1280);
  EXPECT_EQ(back.top, 300);
}

TEST(RKDialogBase, TheModalFlagAndTheHelpContextLastAsLongAsTheDialog) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  DialogBaseRegister(200, 100);
  // The focus goes back to the frame when the dialog ends; the welcome view
  // would take it and set its own context, which is not what this looks at.
  if (CWnd* welcome = program.Frame().GetActiveView()) welcome->DestroyWindow();
  COrvidaAppContext& context = program.App().AppContext();
  context.SetContext(77);
  DialogBaseProbe dialog(u"");
  bool modalInside = false;
  int contextInside = 0;
  testsupport::ModalScript script;
  script.step = [&] {
    if (!dialog.GetSafeHwnd()) return false;
    modalInside = CRKResManager::Instance()->IsModal();
    contextInside = context.GetContext();
    dialog.EndDialog(IDOK);
    return true;
  };
  script.Start();
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(modalInside);
  EXPECT_NE(contextInside, 77);
  EXPECT_FALSE(CRKResManager::Instance()->IsModal());
  EXPECT_EQ(context.GetContext(), 77);
  script.DestroyWindow();
}

TEST(RKPropertySheetBase, OnlyAPlacementOfExactly44BytesReturns) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  DialogBaseRegister(200, 100);
  const CRect first = DialogBaseOpenSheet();
  const CPoint moved(260, 180);
  ASSERT_NE(first.TopLeft(), moved);
  DialogBaseOpenSheet(&moved);
  EXPECT_EQ(DialogBaseOpenSheet().TopLeft(), moved);

  const CString key = CString(CRKPropertySheetBase::kPlacementKeyPrefix) + u"test.sheet";
  VXBlob stored;
  ASSERT_TRUE(VXSettingsStore::Instance()->GetBlobUM(key, stored));
  ASSERT_EQ(stored.Size(), 44u);
  for (UINT length : {43u, 45u}) {
    std::vector<BYTE> bytes(stored.Buffer(), stored.Buffer() + 43);
    bytes.resize(length, 0);
    VXBlob blob;
    blob.Create(length, bytes.data());
    ASSERT_TRUE(VXSettingsStore::Instance()->SetBlobUM(key, blob));
    DialogBaseSheetProbe sheet;
    ASSERT_TRUE(sheet.Create(nullptr));
    EXPECT_EQ(DialogBaseRect(sheet).TopLeft(), first.TopLeft()) << length << " bytes";
    sheet.m_bStorePlacement = false;
    sheet.DestroyWindow();
  }
}
