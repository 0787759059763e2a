// The group cache's pseudo-tags: files by camera (make and model values of
// the tag-value table), by GPS data, by orientation and aspect ratio, and by
// file extension. The rest of the cache is in RKWSGroupCache.cpp.
#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryDimensions.h"
#include "sq/RKSQLite.h"
#include "webservices/caches/RKWSGroupCache.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSClientPaths.h"

namespace {

constexpr DWORD kGroupSpecialEngineOk = 10001;
constexpr auto kGroupSpecialMakeSlot = static_cast<VXMetabase::ETagCacheID>(1);
constexpr auto kGroupSpecialModelSlot = static_cast<VXMetabase::ETagCacheID>(2);

struct GroupSpecialName {
  const char16_t* name;
  int code;
};
// Read in both directions: SpecialTagCode goes from name to code, HandleSpecialTag from code back
// to the name for the cache key. Names and codes must therefore each stay unique.
constexpr GroupSpecialName kGroupSpecialNames[] = {
    {u"vxc-camera", CRKWSGroupCache::eSpecialCamera},
    {u"vxc-hasgpsdata", CRKWSGroupCache::eSpecialGPS},
    {u"vxc-dimensions", CRKWSGroupCache::eSpecialDimensions},
    {u"vxc-file-extension", CRKWSGroupCache::eSpecialExtension},
};

// Applied in this order, each everywhere in the text: a later row may
// shorten what an earlier one left ("OLYMPUS OPTICAL").
constexpr const char16_t* kGroupSpecialCameraNames[][2] = {
    {u"NIKON CORPORATION NIKON", u"NIKON"},
    {u"NIKON CORPORATION", u"NIKON"},
    {u"PENTAX Corporation PENTAX", u"PENTAX"},
    {u"RICOH IMAGING COMPANY, LTD.", u"Ricoh"},
    {u"Leica Camera AG", u"Leica"},
    {u"CASIO COMPUTER CO.,LTD", u"CASIO"},
    {u"OLYMPUS IMAGING CORP.", u"OLYMPUS"},
    {u"OLYMPUS OPTICAL CO.,LTD", u"OLYMPUS OPTICAL"},
    {u"Canon Canon", u"Canon"},
    {u"Nikon Nikon", u"Nikon"},
    {u"EASTMAN KODAK COMPANY KODAK", u"KODAK"},
    {u"Eastman Kodak Company", u"Kodak"},
    {u"FUJI PHOTO FILM CO., LTD.", u"FUJI"},
    {u"HP HP ", u"HP "},
    {u"Hasselblad Hasselblad", u"Hasselblad"},
    {u"Konica Corporation Konica Digital Camera", u"Konica"},
    {u"Minolta Co., Ltd.", u"Minolta"},
    {u"Nokia Nokia ", u"Nokia"},
    {u"OLYMPUS CORPORATION", u"OLYMPUS"},
    {u"OLYMPUS OPTICAL", u"OLYMPUS"},
    {u"PENTAX PENTAX", u"PENTAX"},
    {u"SAMSUNG SAMSUNG", u"SAMSUNG"},
    {u"SAMSUNG TECHWIN Co.", u"SAMSUNG"},
    {u"Samsung Techwin", u"Samsung"},
    {u"SEIKO EPSON CORP.", u"SEIKO"},
    {u"SONY ERICSSON SONY ERICSSON", u"SONY ERICSSON"},
};

// The make and model of one file joined by a blank (null when either is
// null), for every file whose make or model is not empty, in binary order.
constexpr const char16_t* kGroupSpecialCameraQuery =
    u"SELECT mk.tdata || ' ' || md.tdata AS camera, mk.oid FROM md_tag_data mk "
    u"JOIN md_tag_data md ON md.oid = mk.oid "
    u"WHERE mk.tag_oid = ?1 AND md.tag_oid = ?2 AND (IFNULL(mk.tdata, '') <> '' OR IFNULL(md.tdata, '') <> '') "
    u"ORDER BY camera COLLATE BINARY, mk.oid";

VXMetabase::SGroupResultItem GroupSpecialItem(UINT index, const CString& name, std::vector<UINT> files) {
  // The sort must come first, because unique removes only equal neighbours: 7, 3, 7 becomes 3, 7
  // with a Count of 2. A camera query can name a file more than once when the tag table holds
  // several rows for it.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  VXMetabase::SGroupResultItem item;
  item.Index = index;
  item.Value = name;
  item.Count = static_cast<UINT>(files.size());
  item.Oids = std::move(files);
  return item;
}

// Every catalogued file whose record the engine gives, in id order.
template <typename Visit>
void GroupSpecialEachFile(CRKEngine5& engine, Visit visit) {
  std::vector<UINT> ids;
  engine.GetFiles(ids);
  for (UINT id : ids) {
    CRKCatFile5 file;
    // A file the engine does not give is passed over silently and so appears in none of the
    // groupings built through this walk.
    if (engine.GetFile(id, &file) == kGroupSpecialEngineOk) visit(id, file);
  }
}

}  // namespace

int CRKWSGroupCache::SpecialTagCode(const CString& tagName) {
  // The whole name must match: "vxc-camera" gives 1, "vxc-cameras" gives 0, which GetData answers
  // with null.
  for (const GroupSpecialName& special : kGroupSpecialNames)
    if (tagName == special.name) return special.code;
  return 0;
}

CString CRKWSGroupCache::NormalizeCameraName(const CString& camera) {
  CString name = camera;
  // "NIKON CORPORATION NIKON D90" becomes "NIKON D90" through the first row. If the shorter second
  // row ran first, "NIKON NIKON D90" would be left, which no later row in capitals shortens.
  for (const auto& [replaced, by] : kGroupSpecialCameraNames) name.Replace(replaced, by);
  return name;
}

CRKWSGroupCache::DataPtr CRKWSGroupCache::HandleSpecialTag(int code, DWORD option) {
  const auto special = std::find_if(std::begin(kGroupSpecialNames), std::end(kGroupSpecialNames),
                                    [code](const GroupSpecialName& entry) { return entry.code == code; });
  CRKEngine5* engine = Owner->Engine();
  // An unknown code stops here, so the last branch of the choice below is reached for the file
  // extension alone.
  if (special == std::end(kGroupSpecialNames) || !engine) return nullptr;
  CTZLLogfile* log = Owner->LogFile();
  if (log && log->GetLogLevel() > 4)
    log->AddInformal((CString(u"Processing special tag: ") + special->name).GetString(), 5, __LINE__, RK_SOURCE_FILE);
  auto record = std::make_shared<SData>();
  const bool built = code == eSpecialCamera       ? GroupByCamera(*record)
                     : code == eSpecialGPS        ? GroupByGPS(*record)
                     : code == eSpecialDimensions ? GroupByDimensions(*record)
                                                  : GroupByExtension(*record);
  if (!built) return nullptr;
  // The option goes into the key but not into the builders: options 0 and 1 give two records with
  // the same grouping. The table's name equals the one GetData was asked for, so its next Find
  // hits.
  return Publish(SGroupCacheKey{special->name, option}, std::move(record));
}

// Collects runs of rows with the same normalised name, relying on the query's order. Rows "PENTAX
// PENTAX K5" for files 2 and 9, then "SAMSUNG SAMSUNG NX" for file 4, give "PENTAX K5" with 2, 9
// and "SAMSUNG NX" with 4.
bool CRKWSGroupCache::GroupByCamera(SData& record) {
  CRKEngine5& engine = *Owner->Engine();
  CRKSQLite::CStatement statement(&engine.DB());
  if (statement.Prepare(kGroupSpecialCameraQuery) != 0) {
    if (CTZLLogfile* log = Owner->LogFile())
      log->AddError(u"CRKWSGroupCache: the camera query could not be prepared.", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  // The order matters: the first parameter selects the rows joined in front as the make, the
  // second those joined behind as the model.
  statement.BindInt(1, engine.Metabase().GetTagOid(kGroupSpecialMakeSlot));
  statement.BindInt(2, engine.Metabase().GetTagOid(kGroupSpecialModelSlot));
  CString current;
  std::vector<UINT> files;
  int result = statement.Execute();
  // A result of 100 means that a row can be read; the checks after the loop take 101 and 0 as a
  // normal end and anything else as a failure.
  for (; result == 100; result = statement.Step()) {
    const CString camera = NormalizeCameraName(statement.GetString(0));
    // Names that normalise alike but are not neighbours in the query's order stay apart.
    if (record.Items.empty() && files.empty()) {
      // True for the first row only, since every row leaves a file in the list. Without this case
      // the first name would close a group that has no files.
      current = camera;
    } else if (camera != current) {
      // The change of name closes the run before it; Index is the position counted from 1, taken
      // before the item is added.
      record.Items.push_back(GroupSpecialItem(static_cast<UINT>(record.Items.size() + 1), current, std::move(files)));
      // A moved-from vector has no guaranteed content, so it is emptied before the next run fills
      // it.
      files.clear();
      current = camera;
    }
    files.push_back(static_cast<UINT>(statement.GetInt(1)));
  }
  if (result != 101 && result != 0) {
    if (CTZLLogfile* log = Owner->LogFile())
      log->AddFormat(u"CRKWSGroupCache: the camera query failed: %d", 0, __LINE__, RK_SOURCE_FILE, result);
    return false;
  }
  // Empty only when the query gave no row. The grouping then counts as not built and is not
  // stored, so the next request runs the query again.
  if (files.empty()) return false;
  // The last run has no change of name after it and is closed here.
  record.Items.push_back(GroupSpecialItem(static_cast<UINT>(record.Items.size() + 1), current, std::move(files)));
  return true;
}

bool CRKWSGroupCache::GroupByGPS(SData& record) {
  std::vector<UINT> files;
  GroupSpecialEachFile(*Owner->Engine(), [&](UINT id, const CRKCatFile5& file) {
    if (file.GetGPSData()) files.push_back(id);
  });
  // Added even when no file has GPS data: the grouping then holds one item with Count 0 and is
  // published, unlike an empty camera grouping.
  record.Items.push_back(GroupSpecialItem(1, u"hasGpsData", std::move(files)));
  return true;
}

// Each file counted goes into two items, one for its orientation and one for its aspect ratio. The
// item counts therefore add up to twice the number of files.
bool CRKWSGroupCache::GroupByDimensions(SData& record) {
  std::vector<UINT> landscape, portrait, square;
  std::map<UINT, std::vector<UINT>> byRatio;
  GroupSpecialEachFile(*Owner->Engine(), [&](UINT id, const CRKCatFile5& file) {
    const UINT width = file.Properties().Width, height = file.Properties().Height;
    // Only a file with both sizes 0 is left out; one size of 0 is not enough.
    if (width == 0 && height == 0) return;
    (width > height ? landscape : height > width ? portrait : square).push_back(id);
    byRatio[CRKQueryDimensions::CalculateAspectRatio(static_cast<int>(width), static_cast<int>(height), nullptr)]
        .push_back(id);
  });
  // The three orientations are added even when empty and carry fixed Index values that differ from
  // their places in Items: landscape is first with Index 2.
  record.Items.push_back(GroupSpecialItem(2, u"landscape", std::move(landscape)));
  record.Items.push_back(GroupSpecialItem(1, u"portrait", std::move(portrait)));
  record.Items.push_back(GroupSpecialItem(3, u"square", std::move(square)));
  // Ratios follow in ascending order of their code. Three items are already there, so their Index
  // starts at 4.
  for (auto& [ratio, files] : byRatio) {
    const char16_t* name = CRKQueryDimensions::GetAspectRatioName(static_cast<CRKQueryDimensions::EAspectRatio>(ratio));
    record.Items.push_back(GroupSpecialItem(static_cast<UINT>(record.Items.size() + 1),
                                            name && *name ? CString(name) : CString(u"other"), std::move(files)));
  }
  return true;
}

bool CRKWSGroupCache::GroupByExtension(SData& record) {
  std::map<CString, std::vector<UINT>> byExtension;
  GroupSpecialEachFile(*Owner->Engine(), [&](UINT id, const CRKCatFile5& file) {
    CString extension = VXFileSystem::GetExtFromFileName(file.Properties().Name);
    // Upper case is applied before the text becomes a key, so that "a.jpg" and "b.JPG" fall into
    // one group.
    extension.MakeUpper();
    // Mid(1) drops the leading character, turning ".JPG" into "JPG". The key is taken after
    // ClientPath, so extensions it answers alike share one group.
    byExtension[rkws::ClientPath(extension.Mid(1).view())].push_back(id);
  });
  // The map gives each extension once and in order, so the items come sorted by name, numbered
  // from 1, with no value twice.
  for (auto& [extension, files] : byExtension)
    record.Items.push_back(GroupSpecialItem(static_cast<UINT>(record.Items.size() + 1), extension, std::move(files)));
  return true;
}
