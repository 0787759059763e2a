// Drag and drop within the program on the offscreen platform, which has no
// real drag: the test hands Qt's drag events (enter, move, drop or leave) to
// a window's widget itself, carrying a COleDataSource's formats as a drag of
// ours carries them. A registered COleDropTarget hears OnDragEnter,
// OnDragOver and OnDrop (or OnDragLeave) with the point, the key state and
// the same paths and bytes, and its effect is the drop's action; a target
// that refuses, or a window whose target was revoked, takes no drop; another
// program's drag of file URLs arrives as CF_HDROP of its local files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qt/DropFileList.h"
#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "ui/AfxOle.h"
#include "ui/Clipboard.h"
#include "ui/DropFiles.h"
#include "ui/Mouse.h"
#include "win32/Paths.h"

using plat::ui::DragStepsForTesting;
using uiqttest::GuiProcess;

namespace {

constexpr unsigned kDragDropQtCtrl = 0x04000000;

std::vector<BYTE> DragDropBytes(HGLOBAL block) {
  std::vector<BYTE> bytes(::GlobalSize(block));
  if (!bytes.empty()) {
    std::memcpy(bytes.data(), ::GlobalLock(block), bytes.size());
    ::GlobalUnlock(block);
  }
  return bytes;
}

std::string DragDropAt(const char* what, DWORD keys, CPoint point) {
  return std::string(what) + " " + std::to_string(keys) + " (" + std::to_string(point.x) + "," +
         std::to_string(point.y) + ")";
}

// Answers its effect to every drag and keeps what the drop carried.
class DragDropRecorder : public COleDropTarget {
 public:
  DROPEFFECT answer = DROPEFFECT_COPY;
  UINT privateFormat = 0;
  std::vector<std::string> log;
  std::vector<std::u16string> droppedPaths;
  std::vector<BYTE> droppedPrivate;
  CWnd* droppedOn = nullptr;

  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override {
    log.push_back(DragDropAt(data->IsDataAvailable(CF_HDROP) ? "enter files" : "enter", keys, point));
    return answer;
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD keys, CPoint point) override {
    log.push_back(DragDropAt("over", keys, point));
    return answer;
  }
  void OnDragLeave(CWnd*) override { log.push_back("leave"); }
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override {
    log.push_back(DragDropAt("drop", effect, point));
    droppedOn = wnd;
    HGLOBAL files = data->GetGlobalData(CF_HDROP);
    droppedPaths = uiqttest::DropFileList(files);
    ::GlobalFree(files);
    if (HGLOBAL block = data->GetGlobalData(static_cast<CLIPFORMAT>(privateFormat))) {
      droppedPrivate = DragDropBytes(block);
      ::GlobalFree(block);
    }
    return TRUE;
  }
};

HGLOBAL DragDropBlock(const std::vector<BYTE>& bytes) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
  ::GlobalUnlock(block);
  return block;
}

struct DragDropCase {
  const char* name;
  DROPEFFECT answer;
  DROPEFFECT allowed;
  bool leave;
  DROPEFFECT effect;
  std::vector<std::string> log;
};

}  // namespace

TEST_F(GuiProcess, DropOnARegisteredTargetCarriesThePathsAndBytesAndTakesItsEffect) {
  if (!StartGuiProcess()) return;
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"drop", WS_CAPTION | WS_VISIBLE, CRect(20, 20, 320, 220), nullptr, 0));
  const std::vector<std::u16string> paths = {u"C:\\Photos\\a.jpg", u"C:\\Photos\\Trip 2024\\b \u00e9t\u00e9.png",
                                             u"D:\\Video\\c.mov"};
  const UINT privateFormat = RegisterClipboardFormatW(u"Orvida Folder Items");
  ASSERT_NE(privateFormat, 0u);
  const std::vector<BYTE> privateBytes = {0x01, 0x00, 0xFF, 0x7F, 0x00, 0x42};

  const std::vector<DragDropCase> cases = {
      {"copy taken", DROPEFFECT_COPY, DROPEFFECT_COPY | DROPEFFECT_MOVE, false, DROPEFFECT_COPY,
       {"enter files 9 (10,20)", "over 9 (30,40)", "over 9 (30,40)", "drop 1 (30,40)"}},
      {"move taken", DROPEFFECT_MOVE, DROPEFFECT_COPY | DROPEFFECT_MOVE, false, DROPEFFECT_MOVE,
       {"enter files 9 (10,20)", "over 9 (30,40)", "over 9 (30,40)", "drop 2 (30,40)"}},
      {"an effect the source does not allow", DROPEFFECT_LINK, DROPEFFECT_COPY | DROPEFFECT_MOVE, false,
       DROPEFFECT_NONE, {"enter files 9 (10,20)"}},
      {"left before the drop", DROPEFFECT_COPY, DROPEFFECT_COPY, true, DROPEFFECT_NONE,
       {"enter files 9 (10,20)", "over 9 (30,40)", "leave"}},
  };
  for (const DragDropCase& c : cases) {
    SCOPED_TRACE(c.name);
    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, plat::ui::MakeDropFiles(paths));
    source.CacheGlobalData(static_cast<CLIPFORMAT>(privateFormat), DragDropBlock(privateBytes));
    DragDropRecorder target;
    target.answer = c.answer;
    target.privateFormat = privateFormat;
    ASSERT_TRUE(target.Register(&wnd));
    EXPECT_FALSE(DragDropRecorder().Register(&wnd));

    DragStepsForTesting steps;
    steps.enter = {10, 20};
    steps.over = {30, 40};
    steps.allowed = c.allowed;
    steps.modifiers = kDragDropQtCtrl;
    steps.leave = c.leave;
    EXPECT_EQ(plat::ui::DragOverWindowForTesting(wnd.m_hWnd, source.CachedFormats(), steps), c.effect);
    EXPECT_EQ(target.log, c.log);
    if (c.effect != DROPEFFECT_NONE) {
      EXPECT_EQ(target.droppedOn, &wnd);
      EXPECT_EQ(target.droppedPaths, paths);
      EXPECT_EQ(target.droppedPrivate, privateBytes);
    } else {
      EXPECT_TRUE(target.droppedPaths.empty());
    }
  }

  // Ctrl let go before the drop is handled (another program's drop carries
  // no keys; the toolkit reads the keyboard when it handles it): the drop
  // takes the keys of the drag's last position, whose effect the user saw.
  {
    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, plat::ui::MakeDropFiles(paths));
    DragDropRecorder target;
    target.answer = DROPEFFECT_COPY;
    ASSERT_TRUE(target.Register(&wnd));
    DragStepsForTesting steps;
    steps.enter = {10, 20};
    steps.over = {30, 40};
    steps.modifiers = kDragDropQtCtrl;
    steps.dropModifiers = 0;
    EXPECT_EQ(plat::ui::DragOverWindowForTesting(wnd.m_hWnd, source.CachedFormats(), steps),
              static_cast<DROPEFFECT>(DROPEFFECT_COPY));
    EXPECT_EQ(target.log, (std::vector<std::string>{"enter files 9 (10,20)", "over 9 (30,40)", "over 9 (30,40)",
                                                    "drop 1 (30,40)"}));
  }

  // Revoked (here by the target's end above): the window takes no drop.
  COleDataSource source;
  source.CacheGlobalData(CF_HDROP, plat::ui::MakeDropFiles(paths));
  EXPECT_EQ(plat::ui::DragOverWindowForTesting(wnd.m_hWnd, source.CachedFormats(), DragStepsForTesting{}),
            static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  DragDropRecorder revoked;
  ASSERT_TRUE(revoked.Register(&wnd));
  revoked.Revoke();
  EXPECT_EQ(plat::ui::DragOverWindowForTesting(wnd.m_hWnd, source.CachedFormats(), DragStepsForTesting{}),
            static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  EXPECT_TRUE(revoked.log.empty());

  // Another program's drag of file URLs: its local files as CF_HDROP with
  // Windows paths, another scheme or a remote host giving no entry.
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"D:=/mnt/data"));
  DragDropRecorder fromElsewhere;
  ASSERT_TRUE(fromElsewhere.Register(&wnd));
  DragStepsForTesting steps;
  steps.otherProgramUrls = {"file:///mnt/data/Photos/a%20b.jpg", "http://127.0.0.1/c.jpg", "file:///home/d.png",
                            "file://otherhost/share/e.jpg"};
  EXPECT_EQ(plat::ui::DragOverWindowForTesting(wnd.m_hWnd, {}, steps), static_cast<DROPEFFECT>(DROPEFFECT_COPY));
  EXPECT_EQ(fromElsewhere.droppedPaths, (std::vector<std::u16string>{u"D:\\Photos\\a b.jpg", u"C:\\home\\d.png"}));
  EXPECT_TRUE(fromElsewhere.droppedPrivate.empty());
}
