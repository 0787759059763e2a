#pragma once
// What a clipboard test and its peer program (a second program on the same
// display server) tell each other through a file: the text, the file URLs
// and every other mime type with its bytes, one entry a line, the bytes in
// hexadecimal so that any byte survives. The file is written beside and
// renamed into place, so a reader never sees half of it.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ClipboardPeerData {
  std::string text;
  std::vector<std::string> urls;
  std::vector<std::pair<std::string, std::string>> types;
};

inline std::string ClipboardPeerHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(digits[c >> 4]);
    hex.push_back(digits[c & 15]);
  }
  return hex;
}

inline std::string ClipboardPeerUnhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

inline bool WriteClipboardPeerFile(const std::string& path, const ClipboardPeerData& data) {
  {
    std::ofstream out(path + ".part");
    out << "text " << ClipboardPeerHex(data.text) << "\n";
    for (const std::string& url : data.urls) out << "url " << ClipboardPeerHex(url) << "\n";
    for (const auto& [type, bytes] : data.types) out << "type " << type << " " << ClipboardPeerHex(bytes) << "\n";
    if (!out) return false;
  }
  return std::rename((path + ".part").c_str(), path.c_str()) == 0;
}

inline ClipboardPeerData ReadClipboardPeerFile(const std::string& path) {
  ClipboardPeerData data;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, first, second;
    fields >> kind >> first >> second;
    if (kind == "text") data.text = ClipboardPeerUnhex(first);
    if (kind == "url") data.urls.push_back(ClipboardPeerUnhex(first));
    if (kind == "type") data.types.emplace_back(first, ClipboardPeerUnhex(second));
  }
  return data;
}

}  // namespace testsupport
