// Drag and drop between the program's windows and from other programs, over
// real catalogues: three categories dragged within one database arrive as
// categories (move, or copy with Ctrl for folders); after another database
// was opened in between the same drag is refused, by the drop target and by
// GetGlobalData; a kind the program does not drag, or a payload that does
// not hold together, is refused; files from another program arrive as
// files with their full paths and no effect from the base; a drag of
// collections offers their qualified names as its file-drop list; a drag's
// picture is an icon of the program's strip over the background colour, or
// a bitmap whose colour key is see-through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dataexchange/VXDropTarget.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "gdi/WinGdi.h"
#include "ui/Clipboard.h"
#include "ui/DropFiles.h"
#include "ui/Mouse.h"
#include "win32/ShellDrop.h"
#include "win32/TextConv.h"

namespace {

class DropTestProgram {
 public:
  DropTestProgram() { app_.GetLog()->Open(folder_.Win(u"log.txt").c_str(), 10); }
  ~DropTestProgram() {
    app_.SetEngineForTesting(nullptr);
    app_.GetLog()->Close();
  }
  // The catalogue of the name as the application's open database.
  bool OpenDatabase(const std::u16string& name) {
    app_.SetEngineForTesting(nullptr);
    auto engine = apptest::OpenTestCatalogue(app_.GetLog(), &files_, folder_, name, false);
    if (!engine) return false;
    app_.SetEngineForTesting(std::move(engine));
    return true;
  }
  CRKEngine5& Engine() { return *app_.GetEngine(); }
  const testsupport::TestFolder& Folder() const { return folder_; }

 private:
  testsupport::TestFolder folder_;
  VXFileSystem files_;
  COrvidaApp app_;
};

}  // namespace

TEST(VXDropTarget, ADragWithinOneDatabaseArrivesAndIsRefusedOnceAnotherIsOpen) {
  DropTestProgram program;
  ASSERT_TRUE(program.OpenDatabase(u"first"));
  VXDataSource source;
  source.m_data.m_nKind = VXDragDropData::eKindCategories;
  source.m_data.m_arrIds = {11, 12, 13};
  const GUID first = program.Engine().GetUniqueID();
  ASSERT_TRUE(source.SetGlobalData(VXDataSource::eFormatPrivate, &first));
  ASSERT_EQ(source.CachedFormats().size(), 1u);
  EXPECT_EQ(source.CachedFormats()[0].first, source.m_nFormat);

  COleDataObject dragged(&source.CachedFormats());
  VXDropTarget target;
  EXPECT_EQ(target.OnDragEnter(nullptr, &dragged, 0, CPoint()), DROPEFFECT_MOVE);
  EXPECT_EQ(target.m_data.m_nKind, VXDragDropData::eKindCategories);
  EXPECT_EQ(target.m_data.m_arrIds, (std::vector<UINT>{11, 12, 13}));
  VXDataSource pasted;
  EXPECT_TRUE(pasted.GetGlobalData(&dragged));

  ASSERT_TRUE(program.OpenDatabase(u"second"));
  EXPECT_EQ(target.OnDragEnter(nullptr, &dragged, MK_CONTROL, CPoint()), DROPEFFECT_NONE);
  EXPECT_EQ(target.m_data.m_nKind, VXDragDropData::eKindNone);
  EXPECT_FALSE(pasted.GetGlobalData(&dragged));
  EXPECT_EQ(pasted.m_data.m_nKind, VXDragDropData::eKindNone);
}

TEST(VXDropTarget, CtrlCopiesFoldersAndUnknownOrBrokenPayloadsAreRefused) {
  DropTestProgram program;
  ASSERT_TRUE(program.OpenDatabase(u"only"));
  const GUID id = program.Engine().GetUniqueID();
  struct Case {
    const char* what;
    int kind;
    bool truncate;
    DWORD keys;
    DROPEFFECT effect;
  };
  const Case cases[] = {
      {"folders with Ctrl", VXDragDropData::eKindFolders, false, MK_CONTROL, DROPEFFECT_COPY},
      {"folders without Ctrl", VXDragDropData::eKindFolders, false, 0, DROPEFFECT_MOVE},
      {"kind 9", 9, false, 0, DROPEFFECT_NONE},
      {"kind 1 written by a source", VXDragDropData::eKindShellFiles, false, 0, DROPEFFECT_NONE},
      {"a payload cut short", VXDragDropData::eKindFolders, true, 0, DROPEFFECT_NONE},
  };
  for (const Case& c : cases) {
    VXDragDropData data;
    data.m_nKind = c.kind;
    data.m_guidDatabase = id;
    data.m_arrIds = {4, 5};
    CRKMemFile stream(false, 256, 256);
    ASSERT_TRUE(data.Store(stream));
    std::vector<BYTE> bytes(static_cast<size_t>(stream.GetFileSize()));
    stream.Seek(0, CRKFile::eSeekBegin);
    stream.ReadExact(bytes.data(), static_cast<UINT>(bytes.size()));
    if (c.truncate) bytes.resize(bytes.size() - 6);
    const plat::ui::DragFormats formats{{::RegisterClipboardFormatW(VXDragDropData::kFormatName), bytes}};
    COleDataObject dragged(&formats);
    VXDropTarget target;
    EXPECT_EQ(target.OnDragEnter(nullptr, &dragged, c.keys, CPoint()), c.effect) << c.what;
    if (c.effect == DROPEFFECT_NONE) {
      EXPECT_EQ(target.m_data.m_nKind, VXDragDropData::eKindNone) << c.what;
    }
  }
}

TEST(VXDropTarget, FilesFromAnotherProgramArriveWithTheirFullPaths) {
  DropTestProgram program;
  const std::u16string a = program.Folder().Win(u"a.jpg"), b = program.Folder().Win(u"sub\\b c.png");
  HGLOBAL block = plat::ui::MakeDropFiles({a, b});
  ASSERT_NE(block, nullptr);
  const plat::ui::DragFormats formats{{CF_HDROP, plat::ui::GlobalBlockBytes(block)}};
  ::GlobalFree(block);
  COleDataObject dragged(&formats);
  VXDropTarget target;
  EXPECT_EQ(target.OnDragEnter(nullptr, &dragged, MK_CONTROL, CPoint()), DROPEFFECT_NONE);
  EXPECT_EQ(target.m_data.m_nKind, VXDragDropData::eKindShellFiles);
  ASSERT_EQ(target.m_data.m_arrPaths.size(), 2u);
  EXPECT_EQ(std::u16string(target.m_data.m_arrPaths[0].GetString()), a);
  EXPECT_EQ(std::u16string(target.m_data.m_arrPaths[1].GetString()), b);
}

TEST(VXDataSource, CollectionsOfferTheirQualifiedNamesAsTheFileDropList) {
  DropTestProgram program;
  ASSERT_TRUE(program.OpenDatabase(u"collections"));
  VXDataSource source;
  source.m_data.m_nKind = VXDragDropData::eKindCollections;
  // 4242 is no collection: it is left out.
  source.m_data.m_arrIds = {10006, 4242, 11};
  ASSERT_TRUE(source.SetGlobalData(VXDataSource::eFormatFileDrop, nullptr));
  ASSERT_EQ(source.CachedFormats().size(), 1u);
  ASSERT_EQ(source.CachedFormats()[0].first, static_cast<UINT>(CF_HDROP));
  const std::vector<BYTE>& block = source.CachedFormats()[0].second;
  const auto names = plat::ui::ReadDropFiles(block.data(), block.size());
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::u16string>{u"Rating|None", u"Flags|On"}));

  // Only unknown collections: nothing to offer, and the format is refused.
  VXDataSource none;
  none.m_data.m_nKind = VXDragDropData::eKindCollections;
  none.m_data.m_arrIds = {4242};
  EXPECT_FALSE(none.SetGlobalData(VXDataSource::eFormatFileDrop, nullptr));
}

TEST(VXDataSource, TheDragImageIsAnIconOfTheStripOverTheBackgroundOrABitmapWithoutItsColourKey) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  // Twelve icons of 8 x 8, each in its own colour, their left halves see-through.
  const auto colour = [](int i) { return 0xFF000000u | uint32_t(20 * i + 10) << 16 | 0x8040u; };
  testsupport::Picture strip = testsupport::StripPicture(12, 8, 8, colour);
  strip.transparent.assign(strip.pixels.size(), false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12 * 8; ++x) strip.transparent[static_cast<size_t>(y * strip.width + x)] = x % 8 < 4;
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
  file.Set("id_map", file.Section("id_map") + "<rid resid=\"IDB_ICONS\">7</rid>");
  file.Set("bitmap_table", file.Section("bitmap_table") +
                               "<bitmap resid=\"IDB_ICONS\" itemwidth=\"8\"><bm xml:lang=\"x-default\">icons.png</bm></bitmap>");
  file.pictures.emplace_back("icons.png", testsupport::PngBytes(strip));
  CString error;
  ASSERT_TRUE(CRKResManager::Instance()->Load(file.WriteTo(folder, "orvida5res.xml").c_str(), error, false));

  VXDataSource source;
  source.SetDragImageFromStrip(4, nullptr, RGB(10, 20, 30));
  const plat::ui::DragImage& image = source.GetDragImage();
  ASSERT_FALSE(image.Empty());
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.height, 8);
  EXPECT_EQ(image.hotspot.x, 0);
  EXPECT_EQ(image.hotspot.y, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(image.pixels[static_cast<size_t>(y * 8 + x)], x < 4 ? 0xFF0A141Eu : colour(4)) << x << "," << y;
  // An icon the strip lacks leaves the picture as it was.
  VXDataSource beyond;
  beyond.SetDragImageFromStrip(12, nullptr, RGB(10, 20, 30));
  EXPECT_TRUE(beyond.GetDragImage().Empty());

  // A bitmap of its own: the colour key goes see-through, the rest opaque.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = -2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  // The key as pixels hold it: COLORREF 0x000B3D10 is red 0x10, green 0x3D, blue 0x0B.
  const uint32_t given[] = {0x103D0B, 0x112233, 0x103D0B, 0x445566, 0x103D0B, 0x778899};
  std::copy(std::begin(given), std::end(given), static_cast<uint32_t*>(bits));
  VXDataSource own;
  own.SetDragImage(bitmap, VXDataSource::kDragImageColorKey);
  EXPECT_EQ(own.GetDragImage().pixels,
            (std::vector<uint32_t>{0, 0xFF112233, 0, 0xFF445566, 0, 0xFF778899}));
  EXPECT_EQ(own.GetDragImage().hotspot.y, 2);
}
