#pragma once
// Picture files the codec tests make with libvips' and ExifTool's command-line
// tools, in a private folder that ends with the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imgsdk/ImagingCodec.h"
#include "testsupport/FileBytes.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace imaging_test {

class CodecFolder {
 public:
  CodecFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvida-codec-XXXXXX").string();
    if (::mkdtemp(pattern.data())) m_path = pattern;
  }
  ~CodecFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  CodecFolder(const CodecFolder&) = delete;
  CodecFolder& operator=(const CodecFolder&) = delete;

  std::string Posix(const std::string& name) const { return m_path + "/" + name; }
  // The Windows path the SDK takes.
  CString Windows(const std::string& name) const {
    const std::optional<std::u16string> path = plat::ToWindowsPath(Posix(name));
    return CString(path ? path->c_str() : u"");
  }
  // Runs a command line of the test's own making (names without spaces); true on exit 0.
  static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
  void Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    std::ofstream out(Posix(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<unsigned char> Read(const std::string& name) const {
    const std::string bytes = testsupport::FileBytes(Posix(name));
    return {bytes.begin(), bytes.end()};
  }

 private:
  std::string m_path;
};

}  // namespace imaging_test
