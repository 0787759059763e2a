#pragma once
// What the metadata task tests share: the program around its main frame and
// an engine over a catalogue of JPEGs the test makes, with the real tool,
// the store's tags for ratings, labels, keywords, a description, GPS data
// and place texts, lent to the application; the tasks' texts and messages;
// readers of the values and of the files through a separate tool call.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TasksTestSupport.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/metabase/VXMetabase.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace mbedittest {

enum : UINT {
  kRating = wbtest::kRating,
  kLabel = wbtest::kLabel,
  kSubject = wbtest::kSubject,
  kLatitude = 200,
  kLongitude,
  kAltitude,
  kCountryCode,
  kCity,
  kCountry,
  kLocation,
  kState,
  kDescription,
};

// GPS, place and description tags beside the write-back fixture's own.
constexpr const char16_t* kMoreTags =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (10, 1, 'XMP::exif'), (11, 1, 'XMP::iptcCore'), "
    u"(12, 1, 'Composite');"
    u"INSERT INTO md_tag_group_etg VALUES (10, 1, 'XMP-exif'), (11, 1, 'XMP-iptcCore'), (12, 0, 'Composite');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(200, 0, 10, 'GPSLatitude', 'GPSLatitude', 0, 2, 'string', 0, 1, 1), "
    u"(201, 0, 10, 'GPSLongitude', 'GPSLongitude', 0, 2, 'string', 0, 1, 1), "
    u"(202, 0, 10, 'GPSAltitude', 'GPSAltitude', 0, 2, 'string', 0, 1, 1), "
    u"(203, 0, 11, 'CountryCode', 'CountryCode', 0, 2, 'string', 0, 1, 1), "
    u"(204, 0, 12, 'City', 'City', 0, 2, 'string', 0, 1, 0), "
    u"(205, 0, 12, 'Country', 'Country', 0, 2, 'string', 0, 1, 0), "
    u"(206, 0, 12, 'Location', 'Location', 0, 2, 'string', 0, 1, 0), "
    u"(207, 0, 12, 'State', 'State', 0, 2, 'string', 0, 1, 0), "
    u"(208, 0, 2, 'description', 'Description', 0, 2, 'string', 0, 1, 1);";

inline std::string Strings() {
  using appevents::String;
  return String("VXR_TASK_MB_WRITEBACK_PROGRESSDLG_TEXT", "{0} of {1} files") +
         String("VXR_TASK_MB_WRITEBACK_PROGRESSDLG_HEADER", "Writing") +
         String("VXR_MAINFRAME_POPUP_WRITEBACK", "Written back");
}

inline std::string Message(const char* id, const char* text) {
  return std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + text + "</cap></m></msg>";
}

inline std::string Messages() {
  return Message("VXR_MSG_MB_WRITEBACK_RO_ONEORMORE", "{0} not writable") +
         Message("VXR_MSG_MB_WRITEBACK_RO_ALL", "None writable") +
         Message("VXR_MSG_MB_WRITEBACK_NOTHINGTODO", "Nothing to write") +
         Message("VXR_MSG_MB_WRITEBACK_NOTNOW", "Not now") + Message("VXR_MSG_MB_WRITEBACK_BEGIN", "Write {0}?") +
         Message("VXR_MSG_MB_WRITEBACK_RESULTS", "{0} written, {1} failed, {2} skipped") +
         Message("VXR_MSG_QUERY_EMPTY_RESULT", "Nothing found");
}

// The program and its frame, and the catalogue of the named JPEGs (one
// made, the others copies of it), lent to the application.
struct Program {
  explicit Program(size_t files, const std::string& moreMessages = {})
      : framed(taskstest::Strings() + Strings(), taskstest::Messages() + Messages() + moreMessages) {
    std::vector<std::u16string> names;
    const std::string folder = db.Folder().Posix("files");
    std::filesystem::create_directories(folder);
    for (size_t k = 1; k <= files; ++k) {
      names.push_back(plat::FromUtf8("f" + std::to_string(k) + ".jpg"));
      const std::string path = folder + "/f" + std::to_string(k) + ".jpg";
      if (k == 1)
        wbtest::WriteBackDatabase::MakeJpegAt(path);
      else
        std::filesystem::copy_file(folder + "/f1.jpg", path);
    }
    db.Load(names, kMoreTags);
    ready = framed.ready && !::testing::Test::HasFatalFailure();
    framed.program.App().LendEngineForTesting(&db.Engine());
  }
  ~Program() { framed.program.App().LendEngineForTesting(nullptr); }
  CRKEngine5& Engine() { return db.Engine(); }
  VXMetabase& Store() { return db.Store(); }

  appevents::Framed framed;
  wbtest::WriteBackDatabase db;
  bool ready = false;
};

inline VXMetabase::STagValue Value(UINT tag, const CString& text, const CString& raw = {}) {
  VXMetabase::STagValue value(tag);
  value.value = VXLangString(CString(), text);
  if (!raw.IsEmpty()) value.raw = VXLangString(CString(), raw);
  return value;
}

// Every stored value of the file as "tag=text|raw" lines, tag order.
inline std::vector<std::string> Values(VXMetabase& store, UINT file) {
  store.ValueCacheRemove(file);
  VXMetabase::CTagValues values(&store);
  std::vector<std::string> out;
  if (!store.GetFileValues(file, values, nullptr, nullptr, false)) return {"unreadable"};
  CBitVector tags;
  values.GetTags(tags);
  std::vector<UINT> ids;
  tags.Convert(ids);
  for (UINT tag : ids) {
    std::vector<VXMetabase::STagValue> list;
    values.GetValue(tag, list);
    for (const VXMetabase::STagValue& v : list)
      out.push_back(std::to_string(tag) + "=" + plat::ToUtf8(std::u16string(v.value.Value().GetString())) + "|" +
                    plat::ToUtf8(std::u16string(v.raw.Value().GetString())));
  }
  return out;
}

// The files waiting for write-back among 1..n.
inline std::vector<UINT> Pending(CRKEngine5& engine, UINT n) {
  std::vector<UINT> ids;
  for (UINT id = 1; id <= n; ++id)
    if (engine.Metabase().NeedsWriteBackFile(id, nullptr) || (taskstest::PendingBits(engine, id) & 2048u))
      ids.push_back(id);
  return ids;
}

// "file<TAB>rating" of every file in the folder, through one tool call.
inline std::map<std::string, std::string> FileRatings(const std::string& folder) {
  std::map<std::string, std::string> ratings;
  const std::string out = testsupport::ToolOutput({"exiftool", "-T", "-FileName", "-XMP-xmp:Rating", folder});
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) ratings[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return ratings;
}

}  // namespace mbedittest
