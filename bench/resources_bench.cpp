// Loading a large resource file: 20,000 string ids in id_map, stock_id and
// the five numbered tables (command, menu, bitmap, icon and object-property),
// 200 constants, texts in three languages, through VXResManager::Load,
// against the anchor (BM_ResourceParsePlain) that parses the same file with
// platform/xml's DOM and selects every rid and every element with a resid
// once by XPath. BM_ResourceLoadRatio measures both in the same iterations
// and reports their ratio (load over anchor; the goal is at most 3).
//
// Looking strings up: 1,000,000 VXResManager::GetString calls of ids drawn
// from a generated string table of 5,000 strings, against the anchor
// (BM_StringLookupPlainMap) that makes the same lookups in a
// std::map<std::u16string, std::u16string> of the same pairs and copies the
// text as GetString does. BM_StringLookupRatio measures both in the same
// iterations and reports their ratio (GetString over the map; the goal is
// at most 1.5).
//
// Loading commands: a file whose one table is a command table of 1,500
// commands in three languages (captions, help texts and hot keys of one,
// two or two-key combinations; CommandResourceFile). BM_CommandTableStep
// opens it with the loader and runs the command table's own work: the
// id_map its hot keys name, the numbering of the table and its load
// (captions expanded, hot keys parsed and named, help texts, pictures).
// BM_CommandTableLoad is the whole VXResManager::Load of the file, for
// comparison. The anchor (BM_CommandElementsPlain) loads the same file with
// platform/xml's DOM and reads every command's attributes and, through the
// same language rule, its language element's hot key, help text and
// caption, parsing none of them. BM_CommandTableRatio measures the step and
// the anchor in the same iterations and reports their ratio (step over
// anchor; the goal is at most 2), and the whole load's ratio beside it.
//
// Command pictures: 400 commands on three generated PNG strips of 16 x 16
// pictures (134, 133 and 133 of them), loaded once. BM_CommandPictureList
// builds their picture list with VXResManager::GetImageList. The anchor
// (BM_CommandPicturesBlit) cuts the same 400 rectangles out of the same
// decoded strips (the manager's own images as screen bitmaps, selected into
// memory DCs) with the drawing layer's BitBlt into a 16 x 16 bitmap and adds
// each to one image list. BM_CommandPictureRatio measures both in the same
// iterations and reports their ratio (list over anchor; the goal is at most 2).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/VXXML.h"
#include "bench/BenchTools.h"
#include "gdi/AfxGdi.h"
#include "gdi/AfxImageList.h"
#include "gdi/CommCtrl.h"
#include "resources/VXRMLoader.h"
#include "resources/VXResManager.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "xml/XmlDom.h"

namespace {

constexpr int kResourceBenchIds = 20000;
constexpr int kResourceBenchConstants = 200;

struct ResourceBenchFile {
  testsupport::TestFolder folder;
  std::u16string path;
  ResourceBenchFile() {
    path = testsupport::LargeResourceFile(kResourceBenchIds, kResourceBenchConstants, 3, 2024)
               .WriteTo(folder, "orvida5res.xml");
  }
};

const ResourceBenchFile& ResourceBenchShared() {
  static ResourceBenchFile file;
  return file;
}

bool ResourceBenchLoad(const std::u16string& path) {
  VXResManager manager;
  CString error;
  return manager.Load(path.c_str(), error, false) && manager.CommandIDs().Items().size() > 0;
}

// The anchor: the DOM load and one XPath selection of every element with a
// resid (the rid elements and the tables' elements), each visited once.
bool ResourceBenchParse(const std::u16string& path) {
  IXMLDOMDocument2Ptr document;
  if (FAILED(IXMLDOMDocument::CreateInstance(&document)) || !document->load(_variant_t(CString(path.c_str()))))
    return false;
  IXMLDOMNodeListPtr list = document->selectNodes(_bstr_t(u"//*[@resid]"));
  const LONG count = list->Getlength();
  LONG visited = 0;
  for (LONG i = 0; i < count; ++i) visited += list->Getitem(i) ? 1 : 0;
  return visited == kResourceBenchIds;
}

void BM_ResourceLoad(benchmark::State& state) {
  const std::u16string& path = ResourceBenchShared().path;
  for (auto _ : state)
    if (!ResourceBenchLoad(path)) state.SkipWithError("the load failed");
  state.SetItemsProcessed(state.iterations() * kResourceBenchIds);
}

void BM_ResourceParsePlain(benchmark::State& state) {
  const std::u16string& path = ResourceBenchShared().path;
  for (auto _ : state)
    if (!ResourceBenchParse(path)) state.SkipWithError("the parse failed");
  state.SetItemsProcessed(state.iterations() * kResourceBenchIds);
}

void BM_ResourceLoadRatio(benchmark::State& state) {
  const std::u16string& path = ResourceBenchShared().path;
  double load = 0, anchor = 0;
  bool ok = true;
  for (auto _ : state) {
    load += bench_tools::WallSeconds([&] { ok = ResourceBenchLoad(path) && ok; });
    anchor += bench_tools::WallSeconds([&] { ok = ResourceBenchParse(path) && ok; });
  }
  if (!ok) state.SkipWithError("a load or parse failed");
  const double n = static_cast<double>(state.iterations());
  state.counters["load_ms"] = load * 1000 / n;
  state.counters["anchor_ms"] = anchor * 1000 / n;
  state.counters["ratio"] = anchor > 0 ? load / anchor : 0;
}

// ---- string lookups

constexpr int kStringBenchStrings = 5000;
constexpr int kStringBenchLookups = 1000000;

struct StringBenchSetup {
  testsupport::TestFolder folder;
  VXResManager manager;
  std::map<std::u16string, std::u16string> plain;
  std::vector<std::u16string> ids;
  bool ok = false;
  StringBenchSetup() {
    CString error;
    const std::u16string path =
        testsupport::StringResourceFile(kStringBenchStrings, 50, 3, 2025).WriteTo(folder, "orvida5res.xml");
    ok = manager.Load(path.c_str(), error, false) &&
         manager.Strings().GetStringMap().size() == static_cast<size_t>(kStringBenchStrings);
    std::vector<std::u16string> keys;
    for (const auto& [id, text] : manager.Strings().GetStringMap()) {
      plain.emplace(id.str(), text.str());
      keys.push_back(id.str());
    }
    std::mt19937 random(99);
    std::uniform_int_distribution<size_t> pick(0, keys.empty() ? 0 : keys.size() - 1);
    ids.reserve(kStringBenchLookups);
    for (int i = 0; i < kStringBenchLookups && !keys.empty(); ++i) ids.push_back(keys[pick(random)]);
  }
};

const StringBenchSetup& StringBenchShared() {
  static StringBenchSetup setup;
  return setup;
}

// The total length of the texts found, so that no lookup is optimised away.
size_t StringBenchGetString(const StringBenchSetup& setup) {
  size_t total = 0;
  for (const std::u16string& id : setup.ids) total += static_cast<size_t>(setup.manager.GetString(id.c_str()).GetLength());
  return total;
}

size_t StringBenchPlainMap(const StringBenchSetup& setup) {
  size_t total = 0;
  for (const std::u16string& id : setup.ids) {
    const auto found = setup.plain.find(id);
    const std::u16string text = found != setup.plain.end() ? found->second : std::u16string();
    total += text.size();
  }
  return total;
}

void BM_StringLookup(benchmark::State& state) {
  const StringBenchSetup& setup = StringBenchShared();
  if (!setup.ok) state.SkipWithError("the string table did not load");
  for (auto _ : state) benchmark::DoNotOptimize(StringBenchGetString(setup));
  state.SetItemsProcessed(state.iterations() * kStringBenchLookups);
}

void BM_StringLookupPlainMap(benchmark::State& state) {
  const StringBenchSetup& setup = StringBenchShared();
  for (auto _ : state) benchmark::DoNotOptimize(StringBenchPlainMap(setup));
  state.SetItemsProcessed(state.iterations() * kStringBenchLookups);
}

void BM_StringLookupRatio(benchmark::State& state) {
  const StringBenchSetup& setup = StringBenchShared();
  if (!setup.ok) state.SkipWithError("the string table did not load");
  double lookups = 0, anchor = 0;
  size_t found = 0, expected = 0;
  for (auto _ : state) {
    lookups += bench_tools::WallSeconds([&] { found = StringBenchGetString(setup); });
    anchor += bench_tools::WallSeconds([&] { expected = StringBenchPlainMap(setup); });
  }
  if (found != expected) state.SkipWithError("GetString and the map gave different texts");
  const double n = static_cast<double>(state.iterations());
  state.counters["getstring_ms"] = lookups * 1000 / n;
  state.counters["anchor_ms"] = anchor * 1000 / n;
  state.counters["ratio"] = anchor > 0 ? lookups / anchor : 0;
}

// ---- the command table

constexpr int kCommandBenchCommands = 1500;

struct CommandBenchFile {
  testsupport::TestFolder folder;
  std::u16string path;
  CommandBenchFile() {
    path = testsupport::CommandResourceFile(kCommandBenchCommands, 3, 2026).WriteTo(folder, "orvida5res.xml");
  }
};

const CommandBenchFile& CommandBenchShared() {
  static CommandBenchFile file;
  return file;
}

bool CommandBenchLoad(const std::u16string& path) {
  VXResManager manager;
  manager.SetLanguage(u"de");
  CString error;
  return manager.Load(path.c_str(), error, false) &&
         manager.Commands().size() == static_cast<size_t>(kCommandBenchCommands) &&
         !manager.Commands().back().GetHotKeyName().IsEmpty();
}

// The loader's command step on the opened file.
bool CommandBenchStep(const std::u16string& path) {
  VXRMLoader loader(nullptr);
  loader.SetLanguage(u"de");
  IXMLDOMDocument2Ptr document;
  if (!loader.OpenXML(path.c_str(), document)) return false;
  IXMLDOMElementPtr ids(document->selectSingleNode(_bstr_t(u"ressource_file/id_map")));
  IXMLDOMElementPtr table(document->selectSingleNode(_bstr_t(u"ressource_file/command_table")));
  if (!ids || !table || !loader.ParseIDMap(ids, const_cast<VXRMIDMap*>(&loader.GlobalIDs()), u"id_map", false))
    return false;
  loader.ParseTableIDs(table, const_cast<VXRMIDMap*>(&loader.CommandIDs()));
  std::vector<VXRMCommand> commands;
  return loader.LoadCommandTable(table, commands) && commands.size() == static_cast<size_t>(kCommandBenchCommands) &&
         !commands.back().GetHotKeyName().IsEmpty();
}

// The anchor: what the command step reads of the DOM, as text.
bool CommandBenchReadElements(const std::u16string& path) {
  IXMLDOMDocument2Ptr document;
  if (FAILED(IXMLDOMDocument::CreateInstance(&document)) || !document->load(_variant_t(CString(path.c_str()))))
    return false;
  document->setProperty(_bstr_t(u"SelectionLanguage"), _variant_t(u"XPath"));
  IXMLDOMNodeListPtr commands = document->selectNodes(_bstr_t(u"ressource_file/command_table/command_group/cmd"));
  const LONG count = commands->Getlength();
  size_t read = 0;
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMElementPtr command(commands->Getitem(i));
    CString text;
    for (const char16_t* attribute : {u"resid", u"helpid", u"bmid", u"bmidx"})
      read += VXXML::HasAttribute(command, attribute, text) ? static_cast<size_t>(text.GetLength()) : 0;
    IXMLDOMElementPtr language = VXXML::FindLangNode(command, u"c", u"de", u"en-us", true);
    if (!language) return false;
    for (const char16_t* attribute : {u"hotkey", u"helptext"})
      read += VXXML::HasAttribute(language, attribute, text) ? static_cast<size_t>(text.GetLength()) : 0;
    read += static_cast<size_t>(VXXML::NodeTypedValue(language).GetLength());
  }
  return count == kCommandBenchCommands && read > 0;
}

void BM_CommandTableLoad(benchmark::State& state) {
  const std::u16string& path = CommandBenchShared().path;
  for (auto _ : state)
    if (!CommandBenchLoad(path)) state.SkipWithError("the load failed");
  state.SetItemsProcessed(state.iterations() * kCommandBenchCommands);
}

void BM_CommandTableStep(benchmark::State& state) {
  const std::u16string& path = CommandBenchShared().path;
  for (auto _ : state)
    if (!CommandBenchStep(path)) state.SkipWithError("the step failed");
  state.SetItemsProcessed(state.iterations() * kCommandBenchCommands);
}

void BM_CommandElementsPlain(benchmark::State& state) {
  const std::u16string& path = CommandBenchShared().path;
  for (auto _ : state)
    if (!CommandBenchReadElements(path)) state.SkipWithError("the read failed");
  state.SetItemsProcessed(state.iterations() * kCommandBenchCommands);
}

void BM_CommandTableRatio(benchmark::State& state) {
  const std::u16string& path = CommandBenchShared().path;
  double step = 0, load = 0, anchor = 0;
  bool ok = true;
  // Each part starts from a settled heap: the C library otherwise makes the
  // next part pay for merging the small blocks the part before it freed.
  auto timed = [](const std::function<void()>& part) {
    malloc_trim(0);
    return bench_tools::WallSeconds(part);
  };
  for (auto _ : state) {
    step += timed([&] { ok = CommandBenchStep(path) && ok; });
    anchor += timed([&] { ok = CommandBenchReadElements(path) && ok; });
    load += timed([&] { ok = CommandBenchLoad(path) && ok; });
  }
  if (!ok) state.SkipWithError("a load or read failed");
  const double n = static_cast<double>(state.iterations());
  state.counters["step_ms"] = step * 1000 / n;
  state.counters["load_ms"] = load * 1000 / n;
  state.counters["anchor_ms"] = anchor * 1000 / n;
  state.counters["ratio"] = anchor > 0 ? step / anchor : 0;
  state.counters["load_ratio"] = anchor > 0 ? load / anchor : 0;
}

// ---- command pictures

constexpr int kPictureBenchStrips[] = {134, 133, 133};
constexpr int kPictureBenchCommands = 400;

CString PictureBenchStripID(int strip) {
  CString id;
  id.Format(u"IDB_STRIP%d", strip);
  return id;
}

// The resource file of the three strips and the 400 commands, one group a
// strip, each command at its running position.
testsupport::ResourceFile PictureBenchResourceFile() {
  testsupport::ResourceFile file;
  file.languages = testsupport::ResourceLanguages(2);
  std::string bitmaps, commands = "<base_id>32000</base_id>";
  int command = 0;
  for (int s = 0; s < 3; ++s) {
    const std::string id = "IDB_STRIP" + std::to_string(s), name = "strip" + std::to_string(s) + ".png";
    bitmaps += "<bitmap resid=\"" + id + "\"><bm xml:lang=\"x-default\">" + name + "</bm></bitmap>";
    file.pictures.emplace_back(name, testsupport::ResourceStripPng(kPictureBenchStrips[s], 16));
    commands += "<command_group bmid=\"" + id + "\">";
    for (int i = 0; i < kPictureBenchStrips[s]; ++i, ++command)
      commands += "<cmd resid=\"ID_PIC_" + std::to_string(command) + "\"><c xml:lang=\"x-default\">Picture " +
                  std::to_string(command) + "</c></cmd>";
    commands += "</command_group>";
  }
  file.Set("bitmap_table", bitmaps).Set("command_table", commands);
  return file;
}

// The loaded manager, the command numbers in a shuffled order, and the
// anchor's strips as bitmaps selected into memory DCs.
struct PictureBench {
  testsupport::TestFolder folder;
  VXResManager manager;
  std::vector<LONG> numbers;
  bool loaded = false;
  CBitmap strips[3];
  HDC stripDCs[3] = {};
  HGDIOBJ stripOld[3] = {};

  PictureBench() {
    CString error;
    loaded = manager.Load(PictureBenchResourceFile().WriteTo(folder, "orvida5res.xml").c_str(), error, false);
    for (const VXRMCommand& command : manager.Commands()) numbers.push_back(command.ID());
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(2027));
    for (int s = 0; s < 3; ++s) {
      const LONG id = manager.Bitmaps().MapResID(PictureBenchStripID(s));
      loaded = loaded && manager.GetBitmap(id, strips[s]);
      stripDCs[s] = CreateCompatibleDC(nullptr);
      stripOld[s] = SelectObject(stripDCs[s], static_cast<HBITMAP>(strips[s]));
    }
  }
  ~PictureBench() {
    for (int s = 0; s < 3; ++s) {
      SelectObject(stripDCs[s], stripOld[s]);
      DeleteDC(stripDCs[s]);
    }
  }
  // The strip (0 to 2) of a command's picture.
  int StripOf(const VXRMCommand& command) const {
    for (int s = 0; s < 3; ++s)
      if (manager.Bitmaps().Bitmaps().at(command.BitmapID())->ResID == PictureBenchStripID(s)) return s;
    return 0;
  }
};

PictureBench& PictureBenchShared() {
  static PictureBench bench;
  return bench;
}

bool PictureBenchList(PictureBench& bench) {
  CImageList list;
  return bench.manager.GetImageList(bench.numbers, list) && list.GetImageCount() == kPictureBenchCommands;
}

// The anchor: each command's rectangle copied out of its strip with BitBlt
// and added to one image list.
bool PictureBenchBlit(PictureBench& bench, const std::vector<std::pair<int, int>>& cuts) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, kPictureBenchCommands, 1);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(bench.stripDCs[0], 16, 16);
  HGDIOBJ old = SelectObject(dc, picture);
  bool ok = list != nullptr;
  for (const auto& [strip, index] : cuts) {
    ok = BitBlt(dc, 0, 0, 16, 16, bench.stripDCs[strip], index * 16, 0, SRCCOPY) && ok;
    ok = ImageList_Add(list, picture, nullptr) >= 0 && ok;
  }
  ok = ok && ImageList_GetImageCount(list) == kPictureBenchCommands;
  SelectObject(dc, old);
  DeleteObject(picture);
  DeleteDC(dc);
  ImageList_Destroy(list);
  return ok;
}

// The strip and position of every command, in the order of the numbers.
std::vector<std::pair<int, int>> PictureBenchCuts(PictureBench& bench) {
  std::vector<std::pair<int, int>> cuts;
  for (LONG number : bench.numbers) {
    VXRMCommand command;
    bench.manager.GetCommand(number, command);
    cuts.emplace_back(bench.StripOf(command), command.BitmapIndex());
  }
  return cuts;
}

void BM_CommandPictureList(benchmark::State& state) {
  PictureBench& bench = PictureBenchShared();
  if (!bench.loaded) state.SkipWithError("the load failed");
  for (auto _ : state)
    if (!PictureBenchList(bench)) state.SkipWithError("the list failed");
  state.SetItemsProcessed(state.iterations() * kPictureBenchCommands);
}

void BM_CommandPicturesBlit(benchmark::State& state) {
  PictureBench& bench = PictureBenchShared();
  const auto cuts = PictureBenchCuts(bench);
  for (auto _ : state)
    if (!PictureBenchBlit(bench, cuts)) state.SkipWithError("a copy failed");
  state.SetItemsProcessed(state.iterations() * kPictureBenchCommands);
}

void BM_CommandPictureRatio(benchmark::State& state) {
  PictureBench& bench = PictureBenchShared();
  const auto cuts = PictureBenchCuts(bench);
  double list = 0, anchor = 0;
  bool ok = bench.loaded;
  for (auto _ : state) {
    list += bench_tools::WallSeconds([&] { ok = PictureBenchList(bench) && ok; });
    anchor += bench_tools::WallSeconds([&] { ok = PictureBenchBlit(bench, cuts) && ok; });
  }
  if (!ok) state.SkipWithError("a list or copy failed");
  const double n = static_cast<double>(state.iterations());
  state.counters["list_ms"] = list * 1000 / n;
  state.counters["anchor_ms"] = anchor * 1000 / n;
  state.counters["ratio"] = anchor > 0 ? list / anchor : 0;
}

BENCHMARK(BM_CommandPicturesBlit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandPictureList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandPictureRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK(BM_CommandElementsPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandTableStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandTableLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandTableRatio)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK(BM_StringLookupPlainMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringLookupRatio)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK(BM_ResourceParsePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResourceLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResourceLoadRatio)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
