#pragma once
// The one reader of the strip makers' committed tables: text, one record a
// line, fields separated by tabs (empty fields dropped), "#" beginning a
// comment line, empty lines skipped.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> StripTableSplit(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// Hands each record's fields, with its line and line number, to take in
// table order; false when the file cannot be read or take refuses a record.
template <typename Take>
bool StripTableRead(const char* path, Take take) {
  std::ifstream in(path);
  if (!in) return false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    if (!take(StripTableSplit(line, '\t'), line, number)) return false;
  }
  return true;
}
