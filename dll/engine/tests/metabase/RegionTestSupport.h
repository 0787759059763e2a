#pragma once
// RegionInfo texts in the form the store keeps them (the tool's printed
// structure), JPEGs tagged with regions by the tool, and a region read back
// by the tool as one line per region.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/tests/support/ETToolFixture.h"
#include "engine/metabase/VXMetabaseStruct.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace regiontest {

inline std::u16string U16(const std::string& s) { return plat::FromUtf8(s); }

// One list item: the area's fields as given (a field left empty is left out).
inline std::string RegionItem(const std::string& x, const std::string& y, const std::string& w, const std::string& h,
                              const std::string& rest) {
  std::string area = "<XMP-mwg-rs:Area rdf:parseType='Resource'>";
  if (!h.empty()) area += "<XMP-mwg-rs:H>" + h + "</XMP-mwg-rs:H>";
  area += "<XMP-mwg-rs:Unit>normalized</XMP-mwg-rs:Unit>";
  if (!w.empty()) area += "<XMP-mwg-rs:W>" + w + "</XMP-mwg-rs:W>";
  if (!x.empty()) area += "<XMP-mwg-rs:X>" + x + "</XMP-mwg-rs:X>";
  if (!y.empty()) area += "<XMP-mwg-rs:Y>" + y + "</XMP-mwg-rs:Y>";
  area += "</XMP-mwg-rs:Area>";
  return "<rdf:li rdf:parseType='Resource'>" + area + rest + "</rdf:li>";
}

// The structure with the applied-to dimensions (none when empty) and the items.
inline CString RegionXml(const std::string& dimensions, const std::vector<std::string>& items) {
  std::string xml =
      "<et:prt xmlns:et='http://ns.exiftool.org/1.0/' xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
      "xmlns:XMP-mwg-rs='http://ns.exiftool.org/XMP/XMP-mwg-rs/1.0/' "
      "xmlns:rdfs='http://www.w3.org/2000/01/rdf-schema#' rdf:parseType='Resource'>";
  if (!dimensions.empty())
    xml += "<XMP-mwg-rs:AppliedToDimensions rdf:parseType='Resource'>" + dimensions +
           "</XMP-mwg-rs:AppliedToDimensions>";
  xml += "<XMP-mwg-rs:RegionList><rdf:Bag>";
  for (const std::string& item : items) xml += item;
  xml += "</rdf:Bag></XMP-mwg-rs:RegionList></et:prt>";
  return CString(U16(xml).c_str());
}

// Tags the file in place with the tool's flat notation of RegionInfo.
inline void TagRegions(const std::u16string& file, const std::string& flat) {
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-m", "-XMP-mwg-rs:RegionInfo=" + flat,
                           plat::ToPosixPath(file).value_or("")});
}

// The regions as the tool reads them from the file, field by field, the
// values of all regions joined by ";": types/names/X/Y/W/H/applied W/applied H.
inline std::string ToolRegions(const std::u16string& file) {
  std::string out = testsupport::ToolOutput(
      {"exiftool", "-q", "-m", "-sep", ";", "-p",
       "$RegionType/$RegionName/$RegionAreaX/$RegionAreaY/$RegionAreaW/$RegionAreaH/"
       "$RegionAppliedToDimensionsW/$RegionAppliedToDimensionsH",
       plat::ToPosixPath(file).value_or("")});
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A face the way the tests compare regions: "type name X Y W H" (3 decimals).
inline std::string RegionLine(const VXMBSRegionInfo::SRegion& r) {
  char numbers[80];
  std::snprintf(numbers, sizeof numbers, "%.3f %.3f %.3f %.3f", r.X, r.Y, r.W, r.H);
  return std::to_string(r.type) + " " + plat::ToUtf8(std::u16string(r.name.GetString())) + " " + numbers;
}

inline std::vector<std::string> RegionLines(const VXMBSRegionInfo& info) {
  std::vector<std::string> lines;
  for (const VXMBSRegionInfo::SRegion& r : info.Regions()) lines.push_back(RegionLine(r));
  return lines;
}

}  // namespace regiontest
