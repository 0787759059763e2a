// MakeToolTagList: keeps the metadata tool's tag list beside the tool the
// build ships, so that a user's first catalogue copies the tag tables
// instead of having the tool list its tags and parsing the list (seconds
// before a first scan can start).
//
//   MakeToolTagList TOOL WORK
// TOOL is the shipped tool (its folder's "taglists" receives the file),
// WORK a folder of the build's own for the catalogue the list is read into.
// It runs with XDG_CACHE_HOME in WORK (the build sets it): the engine keeps
// the list there as it keeps any user's, named by its key (the tool's
// version and date, its configuration's digest), and the file is moved
// beside the tool, in place of any list kept there before. The engine
// checks the key again whenever it takes the file.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

// The kept lists in a folder.
std::vector<fs::path> ToolTagListFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".sqlite") files.push_back(entry.path());
  return files;
}

int ToolTagListFail(const std::string& what) {
  std::fprintf(stderr, "MakeToolTagList: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return ToolTagListFail("usage: MakeToolTagList TOOL WORK");
  const fs::path tool = fs::absolute(argv[1]), work = fs::absolute(argv[2]);
  const fs::path shipped = tool.parent_path() / "taglists";
  const fs::path kept = work / "orvida" / "taglists";
  std::error_code error;
  // An older list beside the tool would serve the catalogue below in place of the tool.
  for (const fs::path& file : ToolTagListFiles(shipped)) fs::remove(file, error);
  for (const fs::path& file : ToolTagListFiles(kept)) fs::remove(file, error);
  fs::remove(work / "catalogue.rkd5", error);
  fs::create_directories(shipped, error);
  const std::optional<std::u16string> toolPath = plat::ToWindowsPath(tool.string());
  const std::optional<std::u16string> dbPath = plat::ToWindowsPath((work / "catalogue.rkd5").string());
  if (!toolPath || !dbPath) return ToolTagListFail("no drive covers " + tool.string() + " or " + work.string());
  {
    CRKEngine5 engine;
    engine.VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(toolPath->c_str()));
    if (engine.DB().Create(dbPath->c_str(), 1, true, true, true) != 0)
      return ToolTagListFail("the catalogue cannot be made in " + work.string());
    if (!engine.Metabase().Create(&engine.DB(), u"en", u"en"))
      return ToolTagListFail("the tool's tag list cannot be read: " + tool.string());
    engine.DB().Close();
  }
  const std::vector<fs::path> files = ToolTagListFiles(kept);
  if (files.size() != 1) return ToolTagListFail("the engine kept no tag list in " + kept.string());
  // Copied aside and renamed into place: a program starting meanwhile sees the whole file or none.
  const fs::path aside = shipped / (files[0].filename().string() + ".tmp");
  fs::copy_file(files[0], aside, fs::copy_options::overwrite_existing, error);
  if (!error) fs::rename(aside, shipped / files[0].filename(), error);
  if (error) {
    const std::string why = error.message();
    fs::remove(aside, error);
    return ToolTagListFail("the tag list cannot be put beside the tool: " + why);
  }
  fs::remove(work / "catalogue.rkd5", error);
  std::printf("MakeToolTagList: %s\n", (shipped / files[0].filename()).string().c_str());
  return 0;
}
