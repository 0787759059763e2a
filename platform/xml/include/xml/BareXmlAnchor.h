#pragma once
// The benchmarks' anchor: a file parsed with plain libxml2 calls and nothing
// of ours in between, so a benchmark can show what the reading above the
// parser costs on the same file in the same run. Only the benchmarks link it
// (platform_xml_anchor); nothing in the system uses it.
#include <cstddef>
#include <string>

namespace plat::xml {

// Parses the file (a POSIX path; network and entities off) into a tree and
// frees it; the number of elements the tree held, 0 when it did not parse.
size_t BareParseFile(const std::string& path);

// The same parse, then a walk that reads every element's name, every
// attribute's value and every text: the bytes read, 0 when it did not parse.
size_t BareParseFileReadingAll(const std::string& path);

}  // namespace plat::xml
