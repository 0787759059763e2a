// The engine's render loop and its image side, over static documents the
// test builds and picture files it writes:
// - one table of the edge cases: a page range from page 3, an abort during
//   the render, a page that fails, an unknown target, a device without a
//   profile (the built-in sRGB), a thumbnail of a landscape page, the
//   pre-crop of fill mode 20 and of a small picture that must not grow, the
//   cache under memory pressure, two requests of one key, removal by a part
//   of the key;
// - a synchronous and an asynchronous load of one request give the same
//   pixels, and a damaged file leaves a warning and an empty cache entry;
// - an engine of the test's own, destroyed while 200 loads are under way,
//   ends cleanly and hears of no load after its loaders were stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/TZLLogfile.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPERenderDC.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/Gdi.h"
#include "win32/Memory.h"
#include "win32/TextConv.h"

namespace {

// A static document of the number of pages, each with a background of its own.
std::shared_ptr<VXPrintTemplateDocument> EngineRenderDocument(int pages, float width = 8.5f, float height = 11.0f) {
  auto document = std::make_shared<VXPrintTemplateDocument>();
  document->Props.PaperId = 0;
  document->Props.Width = width;
  document->Props.Height = height;
  for (int i = 0; i < pages; ++i) {
    auto page = std::make_shared<VXPrintTemplatePage>(document);
    page->Data.Guid = plat::FromUtf8("{page-" + std::to_string(i + 1) + "}").c_str();
    document->Props.Sections[VXPrintTemplateDocument::eSectionPages].Pages.push_back(page);
  }
  return document;
}

// A back-end whose page of the given position fails.
class EngineRenderFailingPage : public VXPERenderDC {
 public:
  EngineRenderFailingPage(VXPrintEngine* engine, UINT failing) : VXPERenderDC(engine), m_failing(failing) {}
  bool RenderPage(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) override {
    return page->Position != m_failing && VXPERenderDC::RenderPage(context, page);
  }

 private:
  UINT m_failing;
};

// An engine that records the pages it was asked for, can stop the render at
// a page, and can make a back-end that fails a page.
class EngineRenderProbe : public VXPrintEngine {
 public:
  using VXPrintEngine::VXPrintEngine;
  void OnRenderBegin(VXPERenderContext*) override { asked.push_back(-1); }
  void OnRenderEnd(VXPERenderContext*) override { asked.push_back(-2); }
  void OnRenderPage(VXPERenderContext* context) override {
    asked.push_back(context->PagesRendered + 1);
    if (abortAt && context->PagesRendered + 1 == abortAt) context->Aborted = true;
  }
  void CreateRenderer(VXPERenderContext* context) override {
    if (failAt)
      SetRenderer(std::make_unique<EngineRenderFailingPage>(this, failAt));
    else
      VXPrintEngine::CreateRenderer(context);
  }
  std::vector<int> asked;
  int abortAt = 0;
  UINT failAt = 0;
};

class EngineRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_app.GetLog()->Open(m_folder.Win(u"log.txt"), 10));
    m_canvas.Create(300, 300, 24, RGB(255, 255, 255));
    m_dc.Attach(&m_canvas, nullptr, true);
  }
  void TearDown() override { m_app.GetLog()->Close(); }
  // A context drawing into the canvas (the fixture's DC, never the context's).
  struct Context {
    explicit Context(CDC* dc) : context(nullptr) { context.DC = dc; }
    ~Context() { context.DC = nullptr; }
    VXPERenderContext context;
  };
  std::string Log() {
    m_app.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(m_folder.Posix("log.txt"));
  }
  // A picture file of a colour, or of three vertical bands.
  CString Picture(const char16_t* name, int width, int height, COLORREF colour, VXPIP::EFormat format,
                  COLORREF middle = COLORREF(0xFFFFFFFF)) {
    VXPIP picture;
    picture.Create(width, height, 24, colour);
    if (middle != COLORREF(0xFFFFFFFF)) {
      VXPIPDC dc(&picture, nullptr, true);
      dc.FillSolidRect(width / 4, 0, width / 2, height, middle);
      dc.Update();
    }
    const CString path = m_folder.Win(name).c_str();
    EXPECT_TRUE(picture.Save(path, format, false, 95, 0.0, false));
    return path;
  }

  testsupport::TestFolder m_folder;
  COrvidaApp m_app;
  VXPIP m_canvas;
  VXPIPDC m_dc;
};

TEST_F(EngineRender, TheEdgeCasesOfRenderingAndTheImageCache) {
  const CString banded = Picture(u"banded.png", 200, 50, RGB(255, 0, 0), VXPIP::eFormatPNG, RGB(0, 255, 0));
  const CString small = Picture(u"small.png", 20, 10, RGB(0, 0, 255), VXPIP::eFormatPNG);
  auto render = [&](int pages, UINT from, UINT to, int abortAt, UINT failAt) {
    EngineRenderProbe engine(m_app.GetLog(), EngineRenderDocument(pages));
    engine.CreateLayout({}, true);
    engine.abortAt = abortAt;
    engine.failAt = failAt;
    Context c(&m_dc);
    c.context.PageFrom = from;
    c.context.PageTo = to;
    const bool result = engine.Render(&c.context);
    std::string asked;
    for (int p : engine.asked) asked += (p == -1 ? std::string("begin") : p == -2 ? std::string("end") : std::to_string(p)) + " ";
    return std::string(result ? "true" : "false") + " rendered " + std::to_string(c.context.PagesRendered) +
           " asked " + asked + (c.context.Aborted ? "aborted" : "") + (engine.IsRendering() ? " still rendering" : "");
  };
  auto cache = [&](const std::vector<CString>& keys, const CString& stored) {
    VXPrintEngine engine(m_app.GetLog(), EngineRenderDocument(1));
    for (const CString& key : keys) engine.ImageCacheSet(key, std::make_shared<VXPIP>());
    {
      MemoryStatusScopeForTesting pressure(95, kMachineWorkingSet);
      engine.ImageCacheSet(stored, std::make_shared<VXPIP>());
    }
    std::string kept;
    for (const char16_t* key : {u"k1", u"k2", u"k3", u"k4", u"k5", u"k6", u"k7", u"k8", u"k9"}) {
      std::shared_ptr<VXPIP> image;
      if (engine.ImageCacheGet(key, image)) kept += printtest::Utf8(key) + " ";
    }
    return kept;
  };
  auto preCrop = [&](const CString& file, UINT fit, UINT flags, float boxWidth, float boxHeight) {
    auto document = EngineRenderDocument(1);
    document->Props.Unit = ePrintUnitPixel;
    VXPrintEngine engine(m_app.GetLog(), document);
    VXPIP image;
    EXPECT_TRUE(image.Load(file));
    VXPrintEngine::SImageRequest request;
    request.FitMode = fit;
    request.Flags = flags;
    request.BoxWidth = boxWidth;
    request.BoxHeight = boxHeight;
    engine.PreCropImage(image, request);
    COLORREF left = COLORREF(0), right = COLORREF(0);
    image.GetPixelColor(CPoint(0, 0), left);
    image.GetPixelColor(CPoint(image.Width() - 1, 0), right);
    char colours[32];
    std::snprintf(colours, sizeof colours, " %06X %06X", DWORD(left) & 0xFFFFFF, DWORD(right) & 0xFFFFFF);
    return std::to_string(image.Width()) + "x" + std::to_string(image.Height()) + colours;
  };
  const struct {
    const char* what;
    std::function<std::string()> run;
    std::string expected;
  } cases[] = {
      {"the whole layout", [&] { return render(4, 0, 0, 0, 0); }, "true rendered 4 asked begin 1 2 3 4 end "},
      {"from page 3 to the end", [&] { return render(5, 3, 0, 0, 0); }, "true rendered 3 asked begin 1 2 3 end "},
      {"pages 2 to 3", [&] { return render(5, 2, 3, 0, 0); }, "true rendered 2 asked begin 1 2 end "},
      // The counter is the pages drawn; each later page is passed over.
      {"an abort at the second page", [&] { return render(4, 0, 0, 2, 0); },
       "false rendered 1 asked begin 1 2 2 2 end aborted"},
      {"a page that fails", [&] { return render(4, 0, 0, 0, 2); }, "false rendered 2 asked begin 1 2 end aborted"},
      {"an abort at the last page of the range", [&] { return render(4, 2, 3, 2, 0); },
       "false rendered 1 asked begin 1 2 end aborted"},
      {"an unknown target",
       [&] {
         VXPrintEngine engine(m_app.GetLog(), EngineRenderDocument(1));
         engine.CreateLayout({}, true);
         Context c(&m_dc);
         c.context.Target = 7;
         return std::string(engine.Render(&c.context) ? "true" : "false");
       },
       "false"},
      {"a device without a profile",
       [&] {
         VXPrintEngine engine(m_app.GetLog(), EngineRenderDocument(1));
         engine.CreateLayout({}, true);
         Context c(&m_dc);
         engine.Render(&c.context);
         const VXBlob& builtIn = VXPIP::GetsRGBProfile();
         const bool same = engine.GetOutputProfile().Size() == builtIn.Size() &&
                           std::memcmp(engine.GetOutputProfile().Buffer(), builtIn.Buffer(), builtIn.Size()) == 0;
         return printtest::Utf8(engine.GetOutputProfileName()) + (same ? " built in" : " other");
       },
       "sRGB built in"},
      {"a landscape page's thumbnail in 200 x 200",
       [&] {
         VXPrintEngine engine(m_app.GetLog(), EngineRenderDocument(2, 11.0f, 8.5f));
         engine.CreateLayout({}, true);
         VXPIP thumbnail;
         const bool made = engine.RenderThumbnail(SIZE{200, 200}, 1, thumbnail);
         return std::string(made ? "made " : "not made ") + std::to_string(thumbnail.Width()) + "x" +
                std::to_string(thumbnail.Height()) +
                (engine.RenderThumbnail(SIZE{200, 200}, 2, thumbnail) ? " and past the end" : "");
       },
       "made 200x154"},
      {"fill mode 20 keeps the centre strip", [&] { return preCrop(banded, 20, 0, 50, 50); }, "50x50 00FF00 00FF00"},
      {"fit mode 1 does not grow a small picture", [&] { return preCrop(small, 1, 0x40, 100, 100); },
       "20x10 FF0000 FF0000"},
      {"fit mode 1 grows it without the flag", [&] { return preCrop(small, 1, 0, 100, 100); },
       "100x50 FF0000 FF0000"},
      {"a cache of 8 under pressure", [&] { return cache({u"k1", u"k2", u"k3", u"k4", u"k5", u"k6", u"k7", u"k8"}, u"k9"); },
       "k4 k5 k6 k7 k8 k9 "},
      {"the stored key is never trimmed",
       [&] { return cache({u"k1", u"k2", u"k3", u"k4", u"k5", u"k6", u"k7", u"k8"}, u"k1"); }, "k1 k5 k6 k7 k8 "},
      {"no trimming of five", [&] { return cache({u"k1", u"k2", u"k3", u"k4", u"k5"}, u"k9"); },
       "k1 k2 k3 k4 k5 k9 "},
      {"two requests of one key queue one",
       [&] {
         VXPrintEngine engine(m_app.GetLog(), EngineRenderDocument(1));
         // Under pressure the loaders wait and leave the queue as it is.
         MemoryStatusScopeForTesting pressure(95, kMachineWorkingSet);
         VXPrintEngine::SImageRequest request;
         request.Key = u"one";
         engine.AsynchAdd(request);
         engine.AsynchAdd(request);
         const size_t same = engine.GetQueuedRequestCount();
         request.Key = u"two";
         engine.AsynchAdd(request);
         const size_t other = engine.GetQueuedRequestCount();
         engine.AsynchClear();
         return std::to_string(same) + " " + std::to_string(other) + " " +
                std::to_string(engine.GetQueuedRequestCount());
       },
       "1 2 0"},
      {"removal by a part of the key",
       [&] {
         VXPrintEngine engine(m_app.GetLog(), EngineRenderDocument(1));
         for (const char16_t* key : {u"12", u"312", u"1234", u"13", u"21"}) engine.ImageCacheSet(key, nullptr);
         engine.ImageCacheRemove(u"12");
         std::string left;
         for (const char16_t* key : {u"12", u"312", u"1234", u"13", u"21"}) {
           std::shared_ptr<VXPIP> image;
           if (engine.ImageCacheGet(key, image)) left += printtest::Utf8(key) + " ";
         }
         return left;
       },
       "13 21 "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

// Pixels of a picture at a few points, as text.
std::string EngineRenderPixels(const VXPIP& image) {
  std::string text = std::to_string(image.Width()) + "x" + std::to_string(image.Height());
  for (const CPoint& p : {CPoint(0, 0), CPoint(image.Width() / 2, image.Height() / 2),
                          CPoint(image.Width() - 1, image.Height() - 1)}) {
    COLORREF c = COLORREF(0);
    image.GetPixelColor(p, c);
    text += " " + std::to_string(DWORD(c) & 0xFFFFFF);
  }
  return text;
}

// An engine that keeps what its loaders report.
class EngineRenderLoads : public VXPrintEngine {
 public:
  using VXPrintEngine::VXPrintEngine;
  ~EngineRenderLoads() override { StopLoaders(); }
  void OnImageLoaded(UINT, const CString& file, UINT cookie) override {
    std::lock_guard<std::mutex> hold(lock);
    reported.emplace_back(cookie, file);
  }
  size_t Reported() {
    std::lock_guard<std::mutex> hold(lock);
    return reported.size();
  }
  std::mutex lock;
  std::vector<std::pair<UINT, CString>> reported;
};

TEST_F(EngineRender, SynchronousAndAsynchronousLoadsGiveTheSamePixelsAndADamagedFileAnEmptyEntry) {
  const CString jpeg = Picture(u"photo.jpg", 120, 80, RGB(200, 40, 40), VXPIP::eFormatJPG, RGB(20, 160, 40));
  const CString png = Picture(u"drawing.png", 60, 90, RGB(10, 20, 250), VXPIP::eFormatPNG, RGB(250, 250, 0));
  const CString damaged = m_folder.Win(u"damaged.jpg").c_str();
  {
    std::vector<BYTE> bytes = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01};
    HANDLE file = CreateFileW(damaged.GetString(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  auto document = EngineRenderDocument(1);
  document->Props.Unit = ePrintUnitPixel;
  EngineRenderLoads engine(m_app.GetLog(), document);
  const struct {
    const char* what;
    CString file;
    UINT flags;
    int sharpen;
    bool loads;
  } cases[] = {
      {"a JPEG as it is", jpeg, VXPrintEngine::SImageRequest::eFlagCache, 0, true},
      {"a PNG pre-cropped and sharpened",
       png, VXPrintEngine::SImageRequest::eFlagCache | VXPrintEngine::SImageRequest::eFlagPreCrop, 80, true},
      {"a damaged file", damaged, VXPrintEngine::SImageRequest::eFlagCache, 0, false},
  };
  UINT cookie = 0;
  for (const auto& c : cases) {
    VXPrintEngine::SImageRequest request;
    request.Key = c.file;
    request.Path = c.file;
    request.Flags = c.flags;
    request.FitMode = 20;
    request.BoxWidth = 40;
    request.BoxHeight = 40;
    if (c.sharpen) {
      request.Effects.Mask = SPrintImageEffects::eSharpen;
      request.Effects.SharpenPercent = static_cast<BYTE>(c.sharpen);
    }
    VXPIP now;
    EXPECT_EQ(engine.LoadImage(request, now, false, 0), c.loads) << c.what;
    ASSERT_TRUE(engine.LoadImage(request, now, true, ++cookie)) << c.what;
    ASSERT_TRUE(testsupport::Eventually([&] { return engine.Reported() == cookie; })) << c.what;
    std::shared_ptr<VXPIP> cached;
    ASSERT_TRUE(engine.ImageCacheGet(c.file, cached)) << c.what;
    if (!c.loads) {
      EXPECT_EQ(cached, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(cached, nullptr) << c.what;
    EXPECT_EQ(EngineRenderPixels(*cached), EngineRenderPixels(now)) << c.what;
  }
  EXPECT_EQ(engine.reported.back().first, cookie);
  EXPECT_EQ(printtest::Utf8(engine.reported.back().second), printtest::Utf8(damaged));
  // A file that does not exist resolves to nothing: no load, no warning.
  VXPrintEngine::SImageRequest missing;
  missing.Path = m_folder.Win(u"absent.png").c_str();
  VXPIP none;
  EXPECT_FALSE(engine.LoadImage(missing, none, false, 0));
  const std::string log = Log();
  EXPECT_EQ(testsupport::LogLinesWith(log, "Failed to load file " + printtest::Utf8(ShownPath(damaged))), 2u) << log;
  EXPECT_EQ(testsupport::LogLinesWith(log, "absent.png"), 0u) << log;
}

// Files of a catalogue the test writes over pictures it made, two of them
// masters of related files: the related file by the print verb, else by the
// thumbnail verb, unless the file is to be used as given; the original when
// asked for, else what the catalogue shows (its cache image, made when
// missing), loaded to the original's pixels; a damaged original warns; ids
// the catalogue does not hold, or no catalogue at all, give no file.
TEST_F(EngineRender, CatalogueFilesResolveToTheirCacheImagesOrTheirOriginals) {
  const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 200, 40), RGB(40, 40, 200)};
  std::filesystem::create_directories(m_folder.Posix("files"));
  for (int n = 1; n <= 3; ++n)
    Picture(plat::FromUtf8("files\\IMG_" + std::to_string(n) + ".jpg").c_str(), 320, 240, colours[n - 1],
            VXPIP::eFormatJPG);
  {
    HANDLE file = CreateFileW(m_folder.Win(u"files\\IMG_4.jpg").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
    const BYTE bytes[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
    DWORD written = 0;
    WriteFile(file, bytes, sizeof bytes, &written, nullptr);
    CloseHandle(file);
  }
  testsupport::CatalogFixtureRoot root;
  root.location = CRKURI(m_folder.Win(u"files") + u"\\", true).AsString();
  root.serial = u"";
  VXFileSystem files;
  auto catalogue = treemodelstest::OpenWrittenCatalogue(m_app.GetLog(), &files, m_folder, u"prints", [&](CRKSQLite& db) {
    return testsupport::WriteCatalogFixture(db, 4, 1, 0, {}, root);
  });
  ASSERT_NE(catalogue, nullptr);
  // Master 1 stands in by file 3 for printing and by file 2 for thumbnails;
  // master 4 by file 2 for thumbnails only.
  ASSERT_EQ(catalogue->DB().Execute(u"DELETE FROM rel_def"), 0);
  ASSERT_EQ(catalogue->DB().Execute(
                u"INSERT INTO rel_def (oid,seq,verbs,flags,attributes) VALUES (1,0,2,1,0),(2,0,1,1,0)"),
            0);
  ASSERT_EQ(catalogue->DB().Execute(
                u"INSERT INTO rel_rel (moid,loid,def,rtype) VALUES (1,3,1,10),(1,2,2,10),(4,2,2,10)"),
            0);
  catalogue->RelationManager().Open();
  m_app.LendEngineForTesting(catalogue.get());
  {
    VXPrintEngine engine(m_app.GetLog(), EngineRenderDocument(1));
    auto resolve = [&](UINT id, UINT flags) {
      VXPrintEngine::SImageRequest request;
      request.FileId = id;
      request.Flags = flags;
      return engine.ResolveImageFile(request);
    };
    using R = VXPrintEngine::SImageRequest;
    auto original = [&](int n) {
      return printtest::Utf8(m_folder.Win(plat::FromUtf8("files\\IMG_" + std::to_string(n) + ".jpg")).c_str());
    };
    const struct {
      const char* what;
      UINT id, flags;
      std::string expected;
    } cases[] = {
        {"the print verb first", 1, R::eFlagOriginal, original(3)},
        {"then the thumbnail verb", 4, R::eFlagOriginal, original(2)},
        {"no stand-in", 2, R::eFlagOriginal, original(2)},
        {"the file as given", 1, R::eFlagOriginal | R::eFlagFileAsGiven, original(1)},
        {"an id the catalogue does not hold", 99, R::eFlagOriginal, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(printtest::Utf8(resolve(c.id, c.flags)), c.expected) << c.what;
    // File 2 has a cache image of its own colour: that is what prints.
    const CString preview = Picture(u"preview.jpg", 160, 120, RGB(230, 230, 20), VXPIP::eFormatJPG);
    ASSERT_TRUE(catalogue->CacheManager()->ImportCacheImage(preview, 2, 0));
    VXPrintEngine::SImageRequest request;
    request.FileId = 2;
    request.Flags = 0;
    VXPIP image;
    ASSERT_TRUE(engine.LoadImage(request, image, false, 0));
    EXPECT_EQ(image.Width(), 160);
    COLORREF c = COLORREF(0);
    ASSERT_TRUE(image.GetPixelColor(CPoint(image.Width() / 2, image.Height() / 2), c));
    EXPECT_NEAR(GetRValue(c), 230, 8);
    EXPECT_NEAR(GetGValue(c), 230, 8);
    EXPECT_NEAR(GetBValue(c), 20, 8);
    // Its original, asked for, is the file itself.
    request.Flags = R::eFlagOriginal;
    ASSERT_TRUE(engine.LoadImage(request, image, false, 0));
    EXPECT_EQ(image.Width(), 320);
    VXPrintEngine::SImageRequest damaged;
    damaged.FileId = 4;
    damaged.Flags = R::eFlagOriginal | R::eFlagFileAsGiven;
    VXPIP none;
    EXPECT_FALSE(engine.LoadImage(damaged, none, false, 0));
    EXPECT_EQ(testsupport::LogLinesWith(Log(), "Failed to load file " + printtest::Utf8(ShownPath(m_folder.Win(u"files\\IMG_4.jpg")))), 1u);
  }
  m_app.LendEngineForTesting(nullptr);
  VXPrintEngine engine(m_app.GetLog(), EngineRenderDocument(1));
  VXPrintEngine::SImageRequest request;
  request.FileId = 1;
  request.Flags = VXPrintEngine::SImageRequest::eFlagOriginal;
  EXPECT_TRUE(engine.ResolveImageFile(request).IsEmpty()) << "no catalogue";
}

// What the loaders report goes into state the subclass owns; the subclass
// stops the loaders before that state goes, so no report can reach it.
class EngineRenderPreview : public VXPrintEngine {
 public:
  explicit EngineRenderPreview(CTZLLogfile* log, const std::shared_ptr<VXPrintTemplateDocument>& document,
                               std::atomic<int>& late)
      : VXPrintEngine(log, document), m_reports(std::make_unique<std::vector<UINT>>()), m_late(late) {}
  ~EngineRenderPreview() override {
    StopLoaders();
    m_stopped = true;
    m_reports.reset();
  }
  void OnImageLoaded(UINT, const CString&, UINT cookie) override {
    if (m_stopped) ++m_late;
    std::lock_guard<std::mutex> hold(m_lock);
    m_reports->push_back(cookie);
  }
  size_t Reported() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_reports->size();
  }

 private:
  std::mutex m_lock;
  std::unique_ptr<std::vector<UINT>> m_reports;
  std::atomic<bool> m_stopped{false};
  std::atomic<int>& m_late;
};

TEST_F(EngineRender, APreviewDestroyedWhileLoadsAreUnderWayEndsCleanly) {
  const CString jpeg = Picture(u"photo.jpg", 400, 300, RGB(200, 40, 40), VXPIP::eFormatJPG, RGB(20, 160, 40));
  std::atomic<int> late{0};
  for (int round = 0; round < 10; ++round) {
    auto preview = std::make_unique<EngineRenderPreview>(m_app.GetLog(), EngineRenderDocument(1), late);
    for (UINT i = 0; i < 200; ++i) {
      VXPrintEngine::SImageRequest request;
      request.Key = plat::FromUtf8("load " + std::to_string(i)).c_str();
      request.Path = jpeg;
      request.Flags = VXPrintEngine::SImageRequest::eFlagCache;
      VXPIP unused;
      ASSERT_TRUE(preview->LoadImage(request, unused, true, i));
    }
    // Some loads have been reported, others are under way or queued.
    ASSERT_TRUE(testsupport::Eventually([&] { return preview->Reported() > 0; })) << round;
    preview.reset();
  }
  EXPECT_EQ(late, 0);
}

}  // namespace
