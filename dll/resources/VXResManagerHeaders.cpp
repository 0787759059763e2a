// The resource manager's header files: one C sub-header of "#define" lines
// per kind of id, the main header that includes them and the RC file with a
// menu of the command and menu ids, each rewritten only when what it says
// has changed. The stock-id XML read back from a header is the loader's
// (VXRMLoaderHeaders.cpp).
#include <iterator>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "resources/VXRMLoader.h"
#include "resources/VXRMTextOutput.h"
#include "resources/VXResManager.h"
#include "win32util/Win32Util.h"

namespace {

// Turns the id maps of a loader into C headers and an RC file, comparing with what is on disk to
// avoid needless writes. CreateHeaderFile loads the tables, then WriteHeaderFiles runs WriteMap
// for each kind of id and collects which sub-headers changed. Those flags decide whether the main
// header and the RC file are written at all. The commands of the RC menu come from the manager's
// own m_vecCommands, so the tables must be loaded first. HeaderToXML goes the other way and leaves
// the work to a loader.
constexpr char16_t kResManagerHeadersSource[] = u"VXResManager";
constexpr char16_t kResManagerHeadersTypeMark[] = u"{type}";
constexpr char16_t kResManagerHeadersCreateFailed[] =
    u"Failed to create header file '%s'. Make sure the file is not write-protected.";
constexpr int kResManagerHeadersLogLevel = 2;

// The kinds of sub-header in the order they are written, each with the
// loader's id map it holds.
struct ResManagerHeadersKind {
  const char16_t* suffix;
  // A pointer to the loader's getter, so that one loop can serve all the kinds.
  const VXRMIDMap& (VXRMLoader::*ids)() const;
};
constexpr ResManagerHeadersKind kResManagerHeadersKinds[] = {
    {u"_obj", &VXRMLoader::ObjectPropertyIDs}, {u"_cmd", &VXRMLoader::CommandIDs},
    {u"_mnu", &VXRMLoader::MenuIDs},           {u"_bmp", &VXRMLoader::BitmapIDs},
    {u"_ico", &VXRMLoader::IconIDs},           {u"_ctx", &VXRMLoader::ContextIDs}};
// This index and the next are positions in kResManagerHeadersKinds and must move with its rows:
// they pick the flags that decide on the RC file.
constexpr size_t kResManagerHeadersCommandKind = 1;
constexpr size_t kResManagerHeadersMenuKind = 2;

// The C symbol of a string id.
CString ResManagerHeadersSymbol(const CString& id) {
  // Works on a copy: "file.open" becomes FILE_OPEN. Dots alone are replaced; other characters that
  // C forbids in a name would pass through.
  CString symbol(id);
  symbol.MakeUpper();
  symbol.Replace(u".", u"_");
  return symbol;
}

void ResManagerHeadersLog(CTZLLogfile* log, const CString& text) {
  if (log && log->GetLogLevel() >= kResManagerHeadersLogLevel)
    log->AddInformal(text.GetString(), kResManagerHeadersLogLevel, __LINE__, kResManagerHeadersSource);
}

// The file name and extension of a path, without its folder.
CString ResManagerHeadersFileName(const CString& path) {
  std::u16string name, extension;
  Win32Util::SplitPath(path.str(), nullptr, nullptr, &name, &extension);
  return CString((name + extension).c_str());
}

// A leading decimal number of a "#define" line; 0 when the text starts with none.
LONG ResManagerHeadersNumber(const CString& text) {
  const std::u16string& s = text.str();
  size_t at = 0;
  while (at < s.size() && (s[at] == u' ' || s[at] == u'\t')) ++at;
  bool negative = false;
  if (at < s.size() && (s[at] == u'-' || s[at] == u'+')) negative = s[at++] == u'-';
  long long value = 0;
  // The bound on value ends the loop once it passes 32 bits, long before a long long could
  // overflow. The cast then keeps the low bits: "4294967295" comes out as -1, the same LONG that
  // was written.
  for (; at < s.size() && s[at] >= u'0' && s[at] <= u'9' && value <= 0xFFFFFFFFll; ++at) value = value * 10 + (s[at] - u'0');
  return static_cast<LONG>(negative ? -value : value);
}

struct ResManagerHeadersDefine {
  CString name;
  LONG number = 0;
};

// The "#define" lines of a sub-header; false when it cannot be read.
bool ResManagerHeadersRead(const CString& path, std::vector<ResManagerHeadersDefine>& defines) {
  // An unreadable or absent file gives false, which WriteMap takes as a reason to write the header
  // anew.
  CString text;
  if (!CRKFile::ReadTextFile(path.GetString(), text, 0, false)) return false;
  int start = 0;
  while (start < text.GetLength()) {
    int end = text.Find(u'\n', start);
    // The last line may lack its line break; it then runs to the end of the text.
    if (end < 0) end = text.GetLength();
    CString line = text.Mid(start, end - start);
    start = end + 1;
    line.TrimRight(u"\r");
    // The mark must stand in the first column; comments, includes and indented lines are passed
    // over.
    if (line.Left(7) != u"#define") continue;
    const int blank = line.Find(u' ');
    CString rest = blank < 0 ? CString() : line.Mid(blank + 1);
    rest.TrimLeft();
    const int next = rest.Find(u' ');
    ResManagerHeadersDefine define;
    define.name = next < 0 ? rest : rest.Left(next);
    define.name.TrimRight();
    // "#define FILE_OPEN 32771" gives the name FILE_OPEN and the number 32771. A define with no
    // value gets 0, so it matches no id with another number.
    define.number = next < 0 ? 0 : ResManagerHeadersNumber(rest.Mid(next + 1));
    defines.push_back(define);
  }
  return true;
}

// Whether the sub-header's lines are exactly the kind's ids: as many as its
// ids other than stock ids, each naming an id (stock ids too) with its number.
bool ResManagerHeadersMatch(const std::vector<ResManagerHeadersDefine>& defines, const VXRMIDMap::ItemMap& ids) {
  // Stock ids are not counted because WriteMap never writes them. The count is what catches an id
  // that is in the map but not yet in the file; the loop below looks from the file's side alone.
  size_t expected = 0;
  for (const auto& [id, entry] : ids)
    if (entry.eType != VXRMIDMap::SME::eStockID) ++expected;
  if (defines.size() != expected) return false;
  for (const ResManagerHeadersDefine& define : defines) {
    const VXRMIDMap::SME* found = nullptr;
    for (const auto& [id, entry] : ids) {
      // Dots are replaced as in ResManagerHeadersSymbol, but the case is left to CompareNoCase:
      // the map's "file.open" meets the file's FILE_OPEN.
      CString name(id);
      name.Replace(u".", u"_");
      if (name.CompareNoCase(define.name.GetString()) == 0) {
        found = &entry;
        break;
      }
    }
    // A renamed or removed id shows up as not found, a renumbered one as a different number;
    // either makes the header out of date.
    if (!found || found->nID != define.number) return false;
  }
  return true;
}

}  // namespace

bool VXResManager::CreateHeaderFile(const CString& strResourceFile, const CString& strHeaderFile,
                                    const CString& strRCFile, bool bForce, CString& strError) {
  CTZLogfileMethodTracker tracker(m_log, 0, u"VXResManager::CreateHeaderFile", __LINE__, kResManagerHeadersSource);
  strError.Empty();
  VXRMLoader loader(m_log);
  // Fills the loader's id maps and puts the error text in strError; without them there is nothing
  // to write, so no file is touched on failure.
  if (!LoadTables(loader, strResourceFile, strError, false)) return false;
  return WriteHeaderFiles(loader, strHeaderFile, strRCFile, bForce, strError);
}

bool VXResManager::WriteHeaderFiles(VXRMLoader& loader, const CString& strHeaderFile, const CString& strRCFile,
                                    bool bForce, CString& strError) {
  // The mark goes in before the last dot and each kind's suffix later takes its place: "res.h"
  // becomes "res{type}.h", then "res_obj.h", "res_cmd.h" and so on.
  CString pattern(strHeaderFile);
  pattern.Insert(pattern.ReverseFind(u'.') < 0 ? 0 : pattern.ReverseFind(u'.'), kResManagerHeadersTypeMark);
  // Shared by all the kinds, so an id written to one sub-header in this run is not defined again
  // in a later one.
  VXRMIDMap::ItemMap written;
  std::vector<CString> subHeaders;
  bool changed[std::size(kResManagerHeadersKinds)] = {};
  bool anyChanged = false;
  for (size_t kind = 0; kind < std::size(kResManagerHeadersKinds); ++kind) {
    CString path(pattern);
    path.Replace(kResManagerHeadersTypeMark, kResManagerHeadersKinds[kind].suffix);
    const VXRMIDMap& ids = (loader.*kResManagerHeadersKinds[kind].ids)();
    // A failure ends the run here; sub-headers committed in earlier turns stay on disk.
    if (!WriteMap(path, written, ids.Items(), strError, bForce, changed[kind])) return false;
    subHeaders.push_back(path);
    anyChanged = anyChanged || changed[kind];
  }
  // The RC menu lists command and menu ids, so a change in bitmaps, icons, contexts or object
  // properties leaves the RC file alone.
  const bool rcConcerned = changed[kResManagerHeadersCommandKind] || changed[kResManagerHeadersMenuKind];
  // Taken once, so that the main header and the RC file carry the same time.
  const CString stamp = VXRMTextOutput::TimeStamp();

  // With bForce WriteMap reports each kind as changed, so the main header and the RC file are then
  // written too.
  if (anyChanged) {
    VXRMTextOutput header(VXRMTextOutput::eAnsiText);
    header.Write(u"//\n").WriteFormat(u"// %s XML resource header file - created %s\n", VXRMTextOutput::kMakersSite,
                                      stamp.GetString());
    header.Write(u"//\n");
    for (const CString& path : subHeaders)
      header.WriteFormat(u"#include \"%s\"\n", ResManagerHeadersFileName(path).GetString());
    if (header.Commit(strHeaderFile) != ERROR_SUCCESS) {
      strError.Format(kResManagerHeadersCreateFailed, strHeaderFile.GetString());
      return false;
    }
  } else {
    ResManagerHeadersLog(m_log, u"CreateHeaderFile: Main header file not updated because no sub-header file was changed.");
  }
  if (!rcConcerned) {
    ResManagerHeadersLog(m_log, u"CreateHeaderFile: RC file not updated because no relevant resource was modified.");
    return true;
  }

  VXRMTextOutput rc(VXRMTextOutput::eAnsiText);
  rc.Write(u"//\n").WriteFormat(u"// %s XML resource file - created %s\n", VXRMTextOutput::kMakersSite, stamp.GetString());
  rc.Write(u"//\n").Write(u"#include \"afxres.h\"");
  // The RC file takes its symbols from the main header, named without a folder, and so must be
  // able to find it on its include path.
  rc.WriteFormat(u"\n#include \"%s\"\n\n", ResManagerHeadersFileName(strHeaderFile).GetString());
  // Without commands the menu is left out altogether, even when there are menu ids.
  if (!m_vecCommands.empty()) WriteRCMenu(rc, loader);
  if (rc.Commit(strRCFile) != ERROR_SUCCESS) {
    strError.Format(u"Failed to create RC file '%s'. Make sure the file is not write-protected.", strRCFile.GetString());
    return false;
  }
  return true;
}

// Every command's id once, in the commands' order, then the menu ids not
// written yet, each as the text and the id of one item.
void VXResManager::WriteRCMenu(VXRMTextOutput& file, const VXRMLoader& loader) {
  file.Write(u"IDR_VXRESOURCE_H MENU\nBEGIN\n").Write(u"\tPOPUP \"VXMENU\"\nBEGIN\n");
  VXRMIDMap::ItemMap written;
  auto item = [&](const CString& id, const VXRMIDMap::SME& entry) {
    // The map keeps the first entry of an id, so an id that is both a command and a menu item
    // gives one MENUITEM, at the command's place.
    if (!written.emplace(id, entry).second) return;
    const CString symbol = ResManagerHeadersSymbol(id);
    file.WriteFormat(u"\t\tMENUITEM \"%s\",\t\t\t%s\n", symbol.GetString(), symbol.GetString());
  };
  const VXRMIDMap::ItemMap& commandIDs = loader.CommandIDs().Items();
  for (const VXRMCommand& command : m_vecCommands) {
    const CString id = loader.CommandIDs().MapNumID(command.ID());
    // A command whose number has no string id has no symbol to write. For the others at() needs
    // the id to be in the same map that MapNumID answered from; it throws otherwise.
    if (!id.IsEmpty()) item(id, commandIDs.at(id));
  }
  // Stock ids are left out of this pass alone; a command with a stock id has already been written
  // above.
  for (const auto& [id, entry] : loader.MenuIDs().Items())
    if (entry.eType != VXRMIDMap::SME::eStockID) item(id, entry);
  file.Write(u"\tEND\n").Write(u"END\n").Write(u"\n");
}

bool VXResManager::WriteMap(const CString& strFile, VXRMIDMap::ItemMap& written, const VXRMIDMap::ItemMap& ids,
                            CString& strError, bool bForce, bool& bChanged) {
  bChanged = false;
  std::vector<ResManagerHeadersDefine> defines;
  // bForce is tested first, so a forced run does not read the old file.
  if (!bForce && ResManagerHeadersRead(strFile, defines) && ResManagerHeadersMatch(defines, ids)) {
    ResManagerHeadersLog(m_log, CString(u"WriteMap: No update needed for header ") + strFile);
    return true;
  }
  // Set before the file is written, so it is true even when the commit fails; callers must look at
  // the result first.
  bChanged = true;
  ResManagerHeadersLog(m_log, CString(u"WriteMap: Updating header ") + strFile);
  VXRMTextOutput file(VXRMTextOutput::eAnsiText);
  WriteMap(file, written, ids);
  if (file.Commit(strFile) != ERROR_SUCCESS) {
    strError.Format(kResManagerHeadersCreateFailed, strFile.GetString());
    return false;
  }
  return true;
}

bool VXResManager::WriteMap(VXRMTextOutput& file, VXRMIDMap::ItemMap& written, const VXRMIDMap::ItemMap& ids) {
  for (const auto& [id, entry] : ids) {
    // The stock test comes before emplace, so a stock id is not entered in written and cannot
    // block the same id in a later kind.
    if (entry.eType == VXRMIDMap::SME::eStockID || !written.emplace(id, entry).second) continue;
    file.WriteFormat(u"#define %s %d\n", ResManagerHeadersSymbol(id).GetString(), entry.nID);
  }
  return true;
}

bool VXResManager::HeaderToXML(const CString& strXMLFile, const CString& strHeaderFile, CString& strError) {
  CTZLogfileMethodTracker tracker(m_log, 0, u"VXResManager::HeaderToXML", __LINE__, kResManagerHeadersSource);
  // A fresh loader given nothing but the log: the manager's own tables are not handed to it.
  VXRMLoader loader(m_log);
  return loader.HeaderToXML(strXMLFile, strHeaderFile, strError);
}
