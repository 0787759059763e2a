#pragma once
// An icon theme made by a test: the user's Adwaita theme and the system's
// hicolor theme in a test folder, found through HOME, XDG_DATA_HOME and
// XDG_DATA_DIRS for the fixture's lifetime. Both themes have the fixed
// directories 16x16 and 32x32 of "mimetypes" and "places".
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/Shell.h"

namespace testsupport {

class ScopedIconTheme {
 public:
  explicit ScopedIconTheme(const TestFolder& folder) : m_folder(folder) {
    // GIO reads its content types from the data folders once, on first use:
    // it does so here, with the machine's folders, before they are swapped.
    SHFILEINFOW info{};
    SHGetFileInfoW(u"prime.jpg", 0, &info, sizeof info, SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME);
    for (const char* theme : {"Adwaita", "hicolor"}) {
      std::filesystem::create_directories(ThemeFolder(theme));
      std::string index = std::string("[Icon Theme]\nName=") + theme +
                          "\nDirectories=16x16/mimetypes,32x32/mimetypes,16x16/places,32x32/places\n";
      for (const char* dir : {"16x16/mimetypes", "32x32/mimetypes", "16x16/places", "32x32/places"}) {
        const std::string size = std::string(dir).substr(0, 2);
        index += std::string("\n[") + dir + "]\nSize=" + size + "\nType=Fixed\n";
      }
      std::ofstream(ThemeFolder(theme) + "/index.theme") << index;
    }
    std::filesystem::create_directories(m_folder.Posix("home"));
    m_home.emplace("HOME", m_folder.Posix("home").c_str());
    m_dataHome.emplace("XDG_DATA_HOME", m_folder.Posix("user").c_str());
    m_dataDirs.emplace("XDG_DATA_DIRS", m_folder.Posix("system").c_str());
  }
  ScopedIconTheme(const ScopedIconTheme&) = delete;
  ScopedIconTheme& operator=(const ScopedIconTheme&) = delete;

  // Adwaita lies in the user's data folder, hicolor in the system's.
  std::string ThemeFolder(const std::string& theme) const {
    return m_folder.Posix(theme == "Adwaita" ? "user/icons/Adwaita" : "system/icons/hicolor");
  }
  // Writes an icon file ("image-jpeg.svg") into a directory of a theme ("32x32/mimetypes").
  void AddIcon(const std::string& theme, const std::string& dir, const std::string& file,
               const std::string& content) const {
    const std::string folder = ThemeFolder(theme) + "/" + dir;
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + file, std::ios::binary) << content;
  }
  // An SVG of a side x side canvas, transparent but for a square of the colour ("#ff0000").
  static std::string Square(int side, int x, int y, int width, const std::string& fill) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(side) + "\" height=\"" +
           std::to_string(side) + "\" viewBox=\"0 0 " + std::to_string(side) + " " + std::to_string(side) +
           "\"><rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(width) + "\" fill=\"" + fill + "\"/></svg>";
  }

 private:
  const TestFolder& m_folder;
  std::optional<ScopedEnv> m_home;
  std::optional<ScopedEnv> m_dataHome;
  std::optional<ScopedEnv> m_dataDirs;
};

}  // namespace testsupport
