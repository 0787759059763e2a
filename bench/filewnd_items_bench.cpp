// The file window's items of 10,000 catalogued files turning a six-line
// thumbnail layout (dimensions, print size, date, time, relative date and
// time, last update) into their cell texts (LoadCellTexts) and then into
// their header and footer markup (EnsureMarkup, which loads the texts
// again), beside the anchor: a bare loop that reads the same file records
// and locations from the engine and formats the same six strings with the
// same locale calls, escaped, in the same run. A second layout puts the
// file name in the first line, whose code has the engine load each file's
// metadata; it is shown apart, without a goal. Each figure is the median
// of the rounds, on Qt's offscreen platform. Goal: both item figures of
// the six-line layout within 2 times the anchor.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXXML.h"
#include "bench/BenchGui.h"
#include "bench/FileWndBenchSettings.h"
#include "bench/BenchRounds.h"
#include "bench/FileWndBenchCatalogue.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndConfig.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "win32/Nls.h"

namespace {

constexpr UINT kItemsBenchFiles = 10000;
constexpr int kItemsBenchRounds = 7;
constexpr int kItemsBenchCodes[] = {1184, 1185, 1264, 1284, 1364, 1344};

class ItemsBenchHost : public CWnd, public VXFileWndContainerBase {
 public:
  void SetLocked(bool value) override { locked = value; }
  bool IsLocked() const override { return locked; }
  void ReloadFileWnd(bool) override {}
  VXFileWndDatabaseView* GetDatabaseView() override { return nullptr; }
  bool locked = false;
};

VXFileWndLayout ItemsBenchLayout(bool withName) {
  VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  layout.nRatingDisplay = VXFileWndLayout::eRatingNone;
  layout.bColorBar = false;
  for (size_t i = 0; i < layout.cells.size(); ++i) layout.cells[i].nContent = 0;
  for (size_t i = 0; i < 6; ++i) layout.cells[i].nContent = kItemsBenchCodes[i];
  if (withName) layout.cells[0].nContent = VXFileWndCell::kContentFileName;
  return layout;
}

// The same six texts the items make, each formatted and escaped.
size_t ItemsBenchBareLoop(CRKEngine5& engine) {
  const VXNLSLocale locale;
  size_t characters = 0;
  CRKCatFile5 record;
  CRKURI location;
  for (UINT id = 1; id <= kItemsBenchFiles; ++id) {
    if (engine.GetFile(id, &record) != 10001u || engine.GetFileURI(id, location) != 10001u) continue;
    const CRKCatFile5::SData& p = record.Properties();
    const COleDateTime date = record.GetEffectiveDate();
    CString texts[6];
    texts[0].Format(u"%s x %s", locale.Number(p.Width, 1024).GetString(), locale.Number(p.Height, 1024).GetString());
    texts[1].Format(u"%s\" x %s\"", locale.Number(p.Width / 240.0, 1024).GetString(),
                    locale.Number(p.Height / 240.0, 1024).GetString());
    texts[2] = VXNLSLocale::Date(date, DATE_SHORTDATE, nullptr, 1024);
    texts[3] = VXNLSLocale::Time(date, 0, nullptr, 1024);
    texts[4] = texts[2] + u" " + VXNLSLocale::Time(date, TIME_NOSECONDS, nullptr, 1024);
    COleDateTime updated;
    texts[5] = engine.FileHistory() && engine.FileHistory()->GetFileUpdated(id, updated)
                   ? VXNLSLocale::Date(updated, DATE_SHORTDATE, nullptr, 1024) + u" " +
                         VXNLSLocale::Time(updated, 0, nullptr, 1024)
                   : CString(u"?");
    for (const CString& text : texts) characters += VXXML::EscapeString(text).GetLength();
  }
  return characters;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  FileWndBenchCatalogue catalogue(folder, u"items.rkd5", kItemsBenchFiles, 10, [](CRKCatFile5& file) {
    file.Properties().DateTime = COleDateTime(2024, 3, 5, 14, 7, 9) - COleDateTimeSpan(file.Oid() % 400, 0, 0, 0);
    file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
  });
  if (!catalogue.Opened()) return 2;
  CRKEngine5* engine = &catalogue.Engine();
  if (!FileWndBenchOpenSettings(folder)) return 6;
  COrvidaApp app;
  FileWndBenchPrepareApp(app);
  app.LendEngineForTesting(engine);
  ItemsBenchHost host;
  if (!host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 1280, 900), nullptr, 0)) return 7;
  for (bool withName : {false, true}) {
    if (!VXFileWnd::StoreLayouts({ItemsBenchLayout(withName)})) return 8;
    VXFileWnd window(3, &host);
    if (!window.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 860), &host, 100)) return 9;
    window.SelectLayout(0);
    std::vector<std::unique_ptr<VXFileWndItem>> items;
    for (UINT id = 1; id <= kItemsBenchFiles; ++id) {
      CRKCatFile5 record;
      engine->GetFile(id, &record);
      items.push_back(std::make_unique<VXFileWndItem>(&window, record));
      items.back()->m_rcCell = CRect(0, 0, 200, 260);
    }
    std::vector<double> anchor, texts, markup;
    size_t anchorCharacters = 0, loaded = 0, built = 0;
    for (int round = 0; round < kItemsBenchRounds; ++round) {
      anchor.push_back(bench_tools::TimeMs([&] { anchorCharacters = ItemsBenchBareLoop(*engine); }));
      texts.push_back(bench_tools::TimeMs([&] {
        loaded = 0;
        for (auto& item : items) loaded += item->LoadCellTexts() ? 1 : 0;
      }));
      markup.push_back(bench_tools::TimeMs([&] {
        built = 0;
        for (auto& item : items) {
          item->m_bDataLoaded = false;
          item->EnsureMarkup();
          built += item->m_bDataLoaded ? 1 : 0;
        }
      }));
    }
    const double a = bench_tools::MedianOf(anchor), t = bench_tools::MedianOf(texts), m = bench_tools::MedianOf(markup);
    std::printf("filewnd items of %u files, %s (median of %d rounds)\n", kItemsBenchFiles,
                withName ? "the file name in the first line (metadata loaded)" : "six-line thumbnail layout",
                kItemsBenchRounds);
    std::printf("  anchor: bare read of records and locations + six texts: %8.1f ms (%zu characters)\n", a,
                anchorCharacters);
    std::printf("  LoadCellTexts:                                          %8.1f ms (%zu items)  ratio %.2f\n", t,
                loaded, t / a);
    std::printf("  EnsureMarkup (texts and markup):                        %8.1f ms (%zu items)  ratio %.2f\n", m,
                built, m / a);
    if (!withName) std::printf("  goal: both ratios at most 2\n");
  }
  host.DestroyWindow();
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  return 0;
}
