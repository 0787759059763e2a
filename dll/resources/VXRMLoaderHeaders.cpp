// The loader's part of the developer tools: the "#define" lines of a C
// header read back into a stock_id section. The header files themselves
// are written by the manager (VXResManagerHeaders.cpp).
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "resources/VXRMIDMap.h"
#include "resources/VXRMLoader.h"
#include "resources/VXRMTextOutput.h"

namespace {

constexpr char16_t kLoaderHeadersDefine[] = u"#define";

bool LoaderHeadersBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool LoaderHeadersSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

bool LoaderHeadersAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The lines of a text, without their line ends.
std::vector<std::u16string> LoaderHeadersLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// One "#define" line into the map; other lines and unreadable numbers add nothing.
void LoaderHeadersDefine(const std::u16string& line, VXRMIDMap& ids) {
  const std::u16string_view define(kLoaderHeadersDefine);
  if (line.compare(0, define.size(), define) != 0) return;
  size_t at = define.size();
  while (at < line.size() && LoaderHeadersBlank(line[at])) ++at;
  const size_t nameStart = at;
  while (at < line.size() && !LoaderHeadersBlank(line[at])) ++at;
  const std::u16string name = line.substr(nameStart, at - nameStart);
  while (at < line.size() && LoaderHeadersSpace(line[at])) ++at;
  const size_t numberStart = at;
  while (at < line.size() && LoaderHeadersAlnum(line[at])) ++at;
  int number = 0;
  if (name.empty() || !VXXML::ParseInt(CString(line.substr(numberStart, at - numberStart).c_str()), number)) return;
  ids.AddID(CString(name.c_str()), number, false, nullptr);
}

}  // namespace

bool VXRMLoader::HeaderToXML(const CString& strXMLFile, const CString& strHeaderFile, CString& strError) {
  CTZLogfileMethodTracker tracker(m_log, 0, u"VXRMLoader::HeaderToXML", __LINE__, kLogSource);
  m_strError.Empty();
  bool result = true;
  try {
    CString header;
    if (!CRKFile::ReadTextFile(strHeaderFile.GetString(), header, 0, false)) {
      m_strError.Format(u"Failed to open header file '%s'.", strHeaderFile.GetString());
      if (m_log) m_log->AddError(m_strError.GetString(), __LINE__, kLogSource);
      result = false;
    } else {
      VXRMIDMap ids;
      for (const std::u16string& line : LoaderHeadersLines(header.str())) LoaderHeadersDefine(line, ids);
      VXRMTextOutput xml(VXRMTextOutput::eUtf16);
      xml.Write(u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<stock_id>\n");
      // Escaped: a name with "&", "<" or a quote would leave a file no one can read.
      for (const auto& [name, entry] : ids.Items())
        xml.WriteFormat(u"\t<rid resid=\"%s\">%ld</rid>\n", VXXML::EscapeString(name).GetString(), entry.nID);
      xml.Write(u"</stock_id>\n");
      if (const DWORD written = xml.Commit(strXMLFile)) RKTHROW(RKERR_FILE_CREATE, written);
    }
  } catch (...) {
    CatchLoadException();
    result = false;
  }
  strError = m_strError;
  return result;
}
