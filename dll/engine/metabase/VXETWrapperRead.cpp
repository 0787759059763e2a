// The read side of the metadata driver: one request for a batch of files
// (a conversion command per file into a temporary XMP file, then one read
// command naming every file and its companions), the tool's RDF reply
// parsed into tags per file, companion results merged, and the tool's
// listings.
#include <algorithm>
#include <map>
#include <set>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagManager.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "win32/FileApi.h"
#include "win32/ScopeExit.h"
#include "xml/XmlDom.h"

namespace {

constexpr char16_t kEtReadSource[] = u"VXETWrapper";
// The prefixes rdf and et used in the XPath queries below are resolved through this text, so both
// must keep the namespace the tool's reply declares for them.
constexpr char16_t kEtReadNamespaces[] =
    u"xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns:et='http://ns.exiftool.org/1.0/'";
// Written in upper case because GetValues upper-cases the datatype attribute before it compares
// the two.
constexpr char16_t kEtReadBase64Type[] = u"HTTP://WWW.W3.ORG/2001/XMLSCHEMA#BASE64BINARY";
// The engine options the read takes.
constexpr int kEtReadOptCompanionMerge = 182;
constexpr int kEtReadOptDefaultZone = 187;
constexpr int kEtReadOptMWG = 199;

std::u16string EtReadUpper(const std::u16string& text) {
  CString upper(text.c_str());
  upper.MakeUpper();
  return upper.GetString();
}

// Ignores case, as Windows file names do. Results, companions and listed files are matched by name
// through this.
bool EtReadSameName(const std::u16string& a, const std::u16string& b) {
  return CString(a.c_str()).CompareNoCase(b.c_str()) == 0;
}

// The extension with its dot; empty without one.
std::u16string EtReadExtension(const std::u16string& path) {
  return VXFileSystem::GetExtFromFileName(CString(path.c_str())).GetString();
}

// Cuts off as many characters as the dotted extension has, then appends the new one: "C:\p\a.thm"
// with ".avi" gives "C:\p\a.avi". A path without an extension just gets the new one added.
std::u16string EtReadWithExtension(const std::u16string& path, const std::u16string& extension) {
  return path.substr(0, path.size() - EtReadExtension(path).size()) + extension;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
void EtReadReplaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::u16string EtReadTrim(const std::u16string& text) {
  const size_t first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string::npos) return {};
  return text.substr(first, text.find_last_not_of(u" \t\r\n") - first + 1);
}

// Null when there is no store, no engine, no such property or a property without a value. Callers
// take null as "not set" and use their own default.
const VXProperty* EtReadOption(VXMetabase* store, int id) {
  CRKEngine5* engine = store ? store->Engine() : nullptr;
  const VXProperty* property = engine ? engine->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? property : nullptr;
}

std::u16string EtReadText(IXMLDOMNode* node) { return node ? std::u16string(CString(node->Gettext()).GetString()) : u""; }
std::u16string EtReadXml(IXMLDOMNode* node) { return node ? std::u16string(CString(node->Getxml()).GetString()) : u""; }

// The first element the path selects, or null when nothing matches or the match is no element. The
// node itself must not be null.
IXMLDOMElementPtr EtReadChild(IXMLDOMNode* node, const char16_t* path) {
  IXMLDOMNodePtr child = node->selectSingleNode(_bstr_t(path));
  IXMLDOMElementPtr element;
  if (child) child->QueryInterface(&element);
  return element;
}

// Copies the selection into a vector that holds its own references; no match gives an empty
// vector.
std::vector<IXMLDOMNodePtr> EtReadNodes(IXMLDOMNode* node, const char16_t* path) {
  std::vector<IXMLDOMNodePtr> nodes;
  IXMLDOMNodeListPtr list = node->selectNodes(_bstr_t(path));
  for (LONG k = 0, n = list ? list->Getlength() : 0; k < n; ++k) nodes.push_back(list->Getitem(k));
  return nodes;
}

bool EtReadIsStructure(IXMLDOMElement* element) {
  std::u16string type;
  return VXETWrapper::GetAttribute(element, u"rdf:parseType", type) && type == u"Resource";
}

// The reply's lines that are not empty.
std::vector<std::u16string> EtReadLines(const std::u16string& reply) {
  std::vector<std::u16string> lines;
  for (size_t pos = 0; pos < reply.size();) {
    size_t end = reply.find_first_of(u"\r\n", pos);
    if (end == std::u16string::npos) end = reply.size();
    if (end > pos) lines.push_back(reply.substr(pos, end - pos));
    // Steps over one break character. For "\r\n" the next round starts at the "\n", finds an empty
    // line there and drops it.
    pos = end + 1;
  }
  return lines;
}

// A name of the tool's groups, as a line of its own after "-list".
bool EtReadIsGroupName(const char16_t* group) {
  // List puts a "-" in front of the name, so a name with its own leading dash would become a "--"
  // argument, which has another meaning for the tool.
  if (!group || !*group || *group == u'-') return false;
  for (; *group; ++group) {
    const char16_t c = *group;
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
          c == u'_' || c == u':'))
      return false;
  }
  return true;
}

}  // namespace

std::u16string VXETWrapper::STagData::Key() const {
  // Two tags count as the same when their keys are equal, which is how ProcessOutput finds a
  // companion's tag in the file's own result. The language follows the index without a separator:
  // table "XMP::dc", id "title", name "Title", index 0 and language "de" give
  // "XMP::dc\title\Title\0de".
  CString number;
  number.Format(u"%d", index);
  return group + u"\\" + id + u"\\" + name + u"\\" + number.GetString() + language;
}

// ---- one file, many files

bool VXETWrapper::ExtractInfo(VXMetabase* store, SFileDef& file, SETFileData& result, UINT flags,
                              PFNCALLBACK callback, DWORD_PTR user) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::ExtractInfo", __LINE__, kEtReadSource);
  // The one-file form reports begin and end but not eCallbackSuccess. The callback's return value
  // is not looked at, so it cannot stop the read.
  if (callback) callback(eCallbackBegin, 1, 0, nullptr, user);
  std::vector<SFileDef> files{file};
  std::vector<SETFileData> results;
  const bool ok = InnerParseFiles(store, files, results, false, flags, callback, user);
  if (ok && !results.empty()) {
    // The file's own result: a ".thm" file may have brought its main file along.
    const auto own = std::find_if(results.begin(), results.end(),
                                  [&](const SETFileData& r) { return EtReadSameName(r.fileName, file.fileName); });
    // The results are sorted by name, so the first one may belong to another file. When the read
    // fails, the caller's result stays as it was.
    result = own != results.end() ? *own : results.front();
  }
  // Hands back the extra file names the read filled in. The caller's file is still the first
  // entry, because main files are appended behind it.
  file = files.front();
  if (callback) callback(eCallbackEnd, 1, 0, nullptr, user);
  return ok;
}

bool VXETWrapper::ExtractInfo(VXMetabase* store, std::vector<SFileDef>& files, std::vector<SETFileData>& results,
                              UINT flags, PFNCALLBACK callback, DWORD_PTR user) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::ExtractInfo", __LINE__, kEtReadSource);
  // Taken before the read, since InnerParseFiles may append main files: the callback hears the
  // number of files the caller asked for.
  const UINT count = static_cast<UINT>(files.size());
  if (callback) callback(eCallbackBegin, count, 0, nullptr, user);
  // InnerParseFiles clears the results only after the tool has started; clearing here leaves no
  // old results when it cannot be started.
  results.clear();
  const bool ok = InnerParseFiles(store, files, results, false, flags, callback, user);
  if (ok && callback) callback(eCallbackSuccess, count, 0, nullptr, user);
  if (callback) callback(eCallbackEnd, 1, 0, nullptr, user);
  return ok;
}

// ---- the request

bool VXETWrapper::InnerParseFiles(VXMetabase* store, std::vector<SFileDef>& files, std::vector<SETFileData>& results,
                                  bool append, UINT flags, PFNCALLBACK callback, DWORD_PTR user) {
  CTZLogfileMethodTracker tracker(m_pLog, 50, u"VXETWrapper::InnerParseFiles", __LINE__, kEtReadSource);
  // Builds one request text for the whole batch, runs it and lets ProcessOutput turn the reply
  // into results. Each readable name gets up to two conversion commands into its temporary XMP
  // file, then a single command reads the temporaries, companions and files together. False when
  // the tool does not start, nothing could be named, the reply is empty or does not parse, or an
  // exception occurs.
  if (!ProcessOpen()) return false;
  // With append the earlier results stay. They carry the 0x40 flag, so ProcessOutput neither
  // assigns them to a file of this batch nor drops them at its end.
  if (!append) results.clear();
  // The temporary XMP files live only during this read, whatever ends it.
  std::vector<std::u16string> temporaries;
  auto removeTemporaries = plat::MakeScopeExit([&] {
    for (const std::u16string& temporary : temporaries) DeleteFileW(temporary.c_str());
  });
  // Declared outside the try block so that the handler can log what had been built so far.
  std::u16string request;
  try {
    CRKEngine5* engine = store ? store->Engine() : nullptr;
    const size_t slash = m_strExecutable.find_last_of(u"\\/");
    // The argument files lie beside the executable: "C:\Tools\exiftool.exe" gives
    // "C:\Tools\arg_files\". An executable without a folder gives the relative "arg_files\".
    const std::u16string argFolder =
        (slash == std::u16string::npos ? std::u16string() : m_strExecutable.substr(0, slash + 1)) + u"arg_files\\";
    const VXProperty* mwgOption = EtReadOption(store, kEtReadOptMWG);
    // Not set means on.
    const bool mwg = mwgOption ? mwgOption->GetBool() : true;

    // Main files that come with the ".thm" files of the batch.
    if (engine && !engine->GetMDTHMExtensions().empty()) {
      // Gathered apart because inserting into the list while the loop runs over it would
      // invalidate the loop's iterators. The check looks at both lists, so a main file is not
      // added twice.
      std::vector<SFileDef> collected;
      auto listed = [&](const std::u16string& name) {
        auto same = [&](const SFileDef& f) { return EtReadSameName(f.fileName, name); };
        return std::any_of(files.begin(), files.end(), same) || std::any_of(collected.begin(), collected.end(), same);
      };
      for (const SFileDef& file : files) {
        if (EtReadUpper(EtReadExtension(file.fileName)) != u".THM") continue;
        for (const CString& extension : engine->GetMDTHMExtensions()) {
          const std::u16string main = EtReadWithExtension(file.fileName, extension.GetString());
          const UINT id = engine->GetFile(CString(main.c_str()), 0);
          // An id of 0 means the engine gave no file for that name; such a name is not added.
          if (id == 0 || listed(main)) continue;
          // The main file inherits the flags of its ".thm" entry; just the name and the id are its
          // own.
          SFileDef entry = file;
          entry.fileName = main;
          entry.fileId = id;
          collected.push_back(std::move(entry));
        }
      }
      files.insert(files.end(), collected.begin(), collected.end());
    }

    // One argument per line, put behind "-all:all" in every command of the request, so that the
    // conversions and the final read leave out the same tags.
    std::u16string excludeLines;
    if (store && store->TagManager())
      for (const CString& text : store->TagManager()->GetARGExcludes()) excludeLines += std::u16string(text.GetString()) + u"\r\n";
    std::u16string charsets;
    const std::pair<ECharSetType, const char16_t*> readSets[] = {
        {eCharSetExifToolRead, u"exiftool"}, {eCharSetIPTCRead, u"IPTC"}, {eCharSetEXIFRead, u"EXIF"}};
    // An empty slot sends nothing and the tool's own default holds. A set one gives two lines, for
    // example "-charset" and "IPTC=UTF8".
    for (const auto& [slot, word] : readSets)
      if (!m_charSets[slot].empty()) charsets += u"-charset\r\n" + std::u16string(word) + u"=" + m_charSets[slot] + u"\r\n";
    const std::u16string minor = (flags & eReadIgnoreMinorErrors) ? u"-m\r\n" : u"";

    // What each file sends: its own name (empty when it cannot be sent), and
    // whether the tool reads its format.
    std::vector<std::u16string> safeNames(files.size());
    std::vector<bool> readable(files.size(), false);
    for (size_t i = 0; i < files.size(); ++i) {
      SFileDef& file = files[i];
      // A caller may pass an entry that was read before; names left from that read would be taken
      // for companions of this one.
      file.extraFiles.clear();
      safeNames[i] = GetSafePathName(file.fileName.c_str());
      if (safeNames[i].empty()) {
        if (m_pLog)
          m_pLog->AddError((u"ExifTool: the file name cannot be sent, the file is not read: " +
                            LoggedPathName(file.fileName))
                               .c_str(),
                           __LINE__, kEtReadSource);
        // The entry keeps an empty safe name, no extra files and readable false, so later steps
        // pass over it while the rest of the batch goes on.
        continue;
      }
      CString guid;
      VXGUID::GenerateGUID(guid);
      const std::u16string temporary = m_strTempFolder + u"rkt" + guid.GetString() + u".xmp";
      DeleteFileW(temporary.c_str());
      // Noted before the tool can create the file, so that it is removed on every way out of this
      // method.
      temporaries.push_back(temporary);
      // The temporary must stay the first extra file: both conversion commands write to front(),
      // and ProcessOutput deletes front().
      file.extraFiles.push_back(GetSafePathName(temporary.c_str()));

      const bool sidecarOnly = (file.toolFlags & SFileDef::eSidecarOnly) != 0;
      const std::u16string extension = EtReadExtension(file.fileName);
      const bool isXMP = EtReadUpper(extension) == u".XMP";
      SVXPIMetadataInfo::SOptions options;
      if (engine) engine->GetMDOptions(CString(extension.c_str()), options);
      const std::u16string sidecar = EtReadWithExtension(file.fileName, u".xmp");
      const bool sidecarExists = VXFileSystem::FileExistsStatic(CString(sidecar.c_str()));
      // The first call for an empty extension list sends a request of its own to the tool. That
      // works here because this batch's request is so far just text and has not been sent.
      const bool canRead = IsSupportedExtension(extension, false);
      readable[i] = canRead;

      // Decides whether the sidecar counts as a source of XMP. It does when the tool cannot read
      // the format, when XMP cannot be written into it, or when the user's options favour an
      // existing sidecar or force one. It does not when XMP goes into the file by default or by
      // the user's choice. With none of these the sidecar counts. A readable format with MDWrite
      // and MDDefaultWrite and no user flag gives false.
      bool useSidecar = true;
      if (!canRead || (options.XMP & SVXPIMetadataInfo::MDWrite) == 0 ||
          ((options.User & SVXPIMetadataInfo::UFFavorXMPSidecar) && sidecarExists) ||
          (options.User & SVXPIMetadataInfo::UFForceXMPSidecar))
        useSidecar = true;
      else if ((options.XMP & SVXPIMetadataInfo::MDDefaultWrite) || (options.User & SVXPIMetadataInfo::UFEmbedXMP))
        useSidecar = false;

      // The sidecar is converted first; the file's own command, when it follows, writes into the
      // same temporary after it.
      if (useSidecar && sidecarExists) {
        const std::u16string safeSidecar = GetSafePathName(sidecar.c_str());
        request += u"-overwrite_original\r\n" + minor + u"-charset\r\nFILENAME=UTF8\r\n" +
                   (mwg ? u"-use\r\nMWG\r\n" : u"") + u"-tagsfromfile\r\n" + safeSidecar +
                   u"\r\n-all:all\r\n-api\r\nstruct=2\r\n" + excludeLines + file.extraFiles.front() + u"\r\n-execute\r\n";
      }
      const bool preferSidecar =
          sidecarExists && (options.User & (SVXPIMetadataInfo::UFFavorXMPSidecar | SVXPIMetadataInfo::UFForceXMPSidecar));
      // Leaves out just the conversion of the file itself. Whether the last command names the file
      // is decided separately, by readable.
      if ((useSidecar && sidecarOnly) || !canRead || preferSidecar) continue;

      request += u"-overwrite_original\r\n" + minor + u"-charset\r\nFILENAME=UTF8\r\n" + charsets;
      // A ".thm" file is not given itself as a companion.
      if (EtReadUpper(extension) != u".THM") {
        const auto& thmExtensions = engine ? engine->GetMDTHMExtensions() : std::vector<CString>();
        const bool comesWithThm = std::any_of(thmExtensions.begin(), thmExtensions.end(),
                                              [&](const CString& e) { return e.CompareNoCase(extension.c_str()) == 0; });
        const std::u16string thm = EtReadWithExtension(file.fileName, u".thm");
        if (comesWithThm && VXFileSystem::FileExistsStatic(CString(thm.c_str()))) {
          const std::u16string safeThm = GetSafePathName(thm.c_str());
          if (!safeThm.empty()) {
            // As an extra file the companion is also named in the last command, so its own tags
            // come back and are merged into this file's result.
            file.extraFiles.push_back(safeThm);
            // The companion is the first source of the command and the file the second; "-all:all"
            // and the lines after it apply to the file.
            request += u"-tagsfromfile\r\n" + safeThm + u"\r\n";
          }
        }
      }
      request += u"-tagsfromfile\r\n" + safeNames[i] + u"\r\n-all:all\r\n-api\r\nstruct=2\r\n" + excludeLines;
      if (mwg) request += u"-use\r\nMWG\r\n";
      // The argument files convert other kinds of metadata into XMP, so an ".xmp" source goes
      // without them. Each needs both the caller's flag and an option saying that kind is read for
      // the extension; GPS goes by the EXIF flag and option.
      if (!isXMP) {
        if ((flags & eReadExifToXMP) && (options.EXIF & SVXPIMetadataInfo::MDRead))
          request += u"-@\r\n" + argFolder + u"exif2xmp.args\r\n--Exif:rating\r\n";
        if ((flags & eReadIptcToXMP) && (options.IPTC & SVXPIMetadataInfo::MDRead))
          request += u"-@\r\n" + argFolder + u"iptc2xmp.args\r\n";
        if ((flags & eReadExifToXMP) && (options.EXIF & SVXPIMetadataInfo::MDRead))
          request += u"-@\r\n" + argFolder + u"gps2xmp.args\r\n";
        if ((flags & eReadPdfToXMP) && (options.PDF & SVXPIMetadataInfo::MDRead))
          request += u"-@\r\n" + argFolder + u"pdf2xmp.args\r\n";
      }
      // The last argument is the target. Everything that belongs to this conversion must stand
      // before it, and "-execute" keeps its options from reaching the next command.
      request += file.extraFiles.front() + u"\r\n-execute\r\n";
    }

    // The switches and the parser belong together: "-X" gives the RDF form ParseXML loads, "-t"
    // the table attribute that becomes a tag's group, and "-l" the printed and raw value pair
    // GetValues looks for. Dropping one leaves those fields empty or the reply unusable.
    request += u"-overwrite_original\r\n-G\r\n-X\r\n-D\r\n-t\r\n-q\r\n-q\r\n-l\r\n" + minor +
               u"-charset\r\nFILENAME=UTF8\r\n" + ((flags & eReadNumeric) ? u"-n\r\n" : u"") + charsets;
    if (!m_strLangID.empty()) request += u"-lang\r\n" + m_strLangID + u"\r\n";
    request += u"-all:all\r\n-api\r\nstruct=2\r\n" + excludeLines;
    // Each name once; the tool gets it as given, the comparison ignores case.
    std::set<std::u16string> named;
    size_t namedCount = 0;
    auto name = [&](const std::u16string& path) {
      // A file can turn up twice, for instance a ".thm" that is in the batch and also a companion.
      // It is then read once, and its one result serves both uses.
      if (named.insert(EtReadUpper(path)).second) {
        request += path + u"\r\n";
        ++namedCount;
      }
    };
    for (size_t i = 0; i < files.size(); ++i) {
      if (safeNames[i].empty()) continue;
      for (const std::u16string& extra : files[i].extraFiles) name(extra);
      // A format the tool cannot read is represented by its temporary XMP file alone.
      if (readable[i]) name(safeNames[i]);
    }
    // Reached with an empty batch or when every name was refused; a read command without a file is
    // not sent.
    if (namedCount == 0) return false;
    // Two files with embedded XMP and no sidecar send two conversions and one read, each ended by
    // "-execute", then this closing line.
    request += u"-execute\r\n-execute9999\r\n";

    OnExtractBegin(request);
    std::u16string reply;
    // The return value is not used on purpose of the outcome: a run also reports false when
    // "Error:" stands in the error output, and one bad file would then discard the results of all
    // others. The reply decides instead.
    ProcessRun(request, reply, m_strErrorOutput, true);
    const bool ok = !reply.empty() && ProcessOutput(store, reply, files, results, flags, callback, user);
    // A conversion that finds no tags to copy is ordinary here, so error output with that phrase
    // is not logged. Other error output is logged even when the read succeeded.
    if (!m_strErrorOutput.empty() && m_strErrorOutput.find(u"Nothing to write") == std::u16string::npos && m_pLog)
      m_pLog->AddWarning((u"ETWARN:" + m_strErrorOutput).c_str(), 1, __LINE__, kEtReadSource);
    return ok;
  } catch (...) {
    if (m_pLog) {
      m_pLog->AddCurrentException(__LINE__, kEtReadSource);
      // The request can be long, so it goes to the log only at a log level above 9.
      if (m_pLog->GetLogLevel() > 9) m_pLog->AddInformal(request.c_str(), 10, __LINE__, kEtReadSource);
    }
    return false;
  }
}

// ---- the reply

bool VXETWrapper::ProcessOutput(VXMetabase* store, const std::u16string& reply, std::vector<SFileDef>& files,
                                std::vector<SETFileData>& results, UINT flags, PFNCALLBACK, DWORD_PTR) {
  CTZLogfileMethodTracker tracker(m_pLog, 50, u"VXETWrapper::ProcessOutput", __LINE__, kEtReadSource);
  // The conversion commands may print before the read does, so parsing starts at the XML
  // declaration.
  const size_t start = reply.find(u"<?xml version='1.0'");
  const std::u16string xml = start == std::u16string::npos ? std::u16string() : reply.substr(start);
  // A reply without XML is no failure: each file whose name could be sent then gets a result
  // without tags. XML that does not parse fails the whole batch.
  if (xml.size() > 20 && !ParseXML(xml, results, flags)) return false;

  // Must come before the indexes below are collected. Until the merge is over, results are only
  // appended, so the indexes stay valid.
  std::stable_sort(results.begin(), results.end(), [](const SETFileData& a, const SETFileData& b) {
    const int order = CString(a.fileName.c_str()).Collate(b.fileName.c_str());
    return order != 0 ? order < 0 : a.toolFlags < b.toolFlags;
  });

  // Each requested file's result (index), and its companions.
  std::vector<size_t> own(files.size(), SIZE_MAX);
  std::map<size_t, std::vector<size_t>> companions;
  for (size_t i = 0; i < files.size(); ++i) {
    const SFileDef& file = files[i];
    const std::u16string safe = GetSafePathName(file.fileName.c_str());
    // A file whose name could not be sent gets no result: nothing read is
    // no empty set of values.
    if (safe.empty()) continue;
    size_t at = results.size();
    // Looks for a result no file has claimed yet; claimed ones and those of earlier calls carry
    // 0x40 and are passed over.
    for (size_t r = 0; r < results.size(); ++r)
      if ((results[r].toolFlags & SETFileData::eRequested) == 0 && EtReadSameName(results[r].fileName, safe)) {
        at = r;
        break;
      }
    // The tool reported nothing for this file, for example because it cannot read the format. An
    // empty result is made so that the companions' tags have a place to go.
    if (at == results.size()) results.emplace_back();
    SETFileData& result = results[at];
    result.fileName = file.fileName;
    result.extraFiles = file.extraFiles;
    result.fileId = file.fileId;
    result.toolFlags = file.toolFlags | SETFileData::eRequested;
    result.kindFlags = file.kindFlags;
    own[i] = at;
    // The bare subscript creates an empty list; the merge skips results whose list stays empty.
    companions[at];
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (own[i] == SIZE_MAX) continue;
    for (const std::u16string& extra : files[i].extraFiles)
      for (size_t r = 0; r < results.size(); ++r)
        if (r != own[i] && EtReadSameName(results[r].fileName, extra)) companions[own[i]].push_back(r);
  }

  // A default zone for the XMP dates of companion results.
  const VXProperty* zoneOption = EtReadOption(store, kEtReadOptDefaultZone);
  const std::u16string zone = zoneOption ? std::u16string(zoneOption->GetString().GetString()) : u"";
  // Only the six-character form is used, such as "+02:00".
  if (zone.size() == 6) {
    for (SETFileData& result : results) {
      // A requested file's own dates stay as read; the zone goes to companion results such as the
      // temporary XMP.
      if (result.toolFlags & SETFileData::eRequested) continue;
      for (const auto& [group, name] : {std::pair<const char16_t*, const char16_t*>{u"XMP::photoshop", u"DateCreated"},
                                        {u"XMP::xmp", u"CreateDate"}}) {
        const auto tag = std::find_if(result.tags.begin(), result.tags.end(),
                                      [&](const STagData& t) { return t.group == group && t.name == name; });
        if (tag == result.tags.end() || tag->values.empty()) continue;
        COleDateTime date;
        int fraction = 0;
        bool hasZone = false;
        // The text must parse as a date and have no zone yet: "2024:05:01 10:00:00" becomes
        // "2024:05:01 10:00:00+02:00". Only the first printed value changes, not the raw one.
        if (ParseDateTime(tag->values.front().first.c_str(), date, fraction, false, &hasZone) && !hasZone)
          tag->values.front().first += zone;
      }
    }
  }

  const VXProperty* mergeOption = EtReadOption(store, kEtReadOptCompanionMerge);
  // Not set counts as true. When the file has "A" and its companion "B" under the same key, true
  // leaves "A" and false gives "A" and "B".
  const bool fileWins = mergeOption ? mergeOption->GetInt() != 0 : true;
  CRKEngine5* engine = store ? store->Engine() : nullptr;
  for (auto& [at, list] : companions) {
    if (list.empty()) continue;
    // Copies: one companion may serve several files, and the result grows.
    std::vector<SETFileData> taken;
    for (size_t r : list) taken.push_back(results[r]);
    SETFileData& result = results[at];
    const std::u16string extension = EtReadExtension(result.fileName);
    SVXPIMetadataInfo::SOptions options;
    if (engine) engine->GetMDOptions(CString(extension.c_str()), options);
    // When the user favours or forces sidecars, companion tags are taken without regard to the
    // file's own, whose XMP tags are removed further down. An ".xmp" file is its own source and is
    // left out of this rule.
    const bool companionWins =
        EtReadUpper(extension) != u".XMP" &&
        (options.User & (SVXPIMetadataInfo::UFFavorXMPSidecar | SVXPIMetadataInfo::UFForceXMPSidecar));
    // Holds positions in the result's tags. They stay right because tags are erased and appended
    // only after all companions have been gone through. Of several tags with one key the first is
    // found.
    std::map<std::u16string, size_t> ownKeys;
    for (size_t t = 0; t < result.tags.size(); ++t) ownKeys.emplace(result.tags[t].Key(), t);
    std::map<std::u16string, STagData> takenOver;
    for (const SETFileData& companion : taken) {
      for (const STagData& tag : companion.tags) {
        const std::u16string key = tag.Key();
        const auto mine = ownKeys.find(key);
        if (!companionWins && mine != ownKeys.end()) {
          if (!fileWins) {
            auto& values = result.tags[mine->second].values;
            values.insert(values.end(), tag.values.begin(), tag.values.end());
          }
          continue;
        }
        const auto found = takenOver.find(key);
        // Two companions with the same key end up as one tag, its values in the order of the
        // companions: the temporary XMP first, then the ".thm".
        if (found != takenOver.end())
          found->second.values.insert(found->second.values.end(), tag.values.begin(), tag.values.end());
        else
          takenOver.emplace(key, tag);
      }
    }
    // Done after the loop, which still needs the old positions, and before the companions' tags go
    // in, which would otherwise be erased too.
    if (companionWins)
      std::erase_if(result.tags, [](const STagData& t) { return EtReadUpper(t.group).find(u"XMP::") != std::u16string::npos; });
    // Added in key order behind the file's own tags, so the order ParseXML made no longer holds
    // for the whole list.
    for (auto& [key, tag] : takenOver) result.tags.push_back(std::move(tag));
  }

  // Companion results have been merged and are dropped. This shifts the positions, so the indexes
  // collected above must not be used any more.
  std::erase_if(results, [](const SETFileData& r) { return (r.toolFlags & SETFileData::eRequested) == 0; });
  for (const SFileDef& file : files)
    if (!file.extraFiles.empty()) DeleteFileW(file.extraFiles.front().c_str());
  return true;
}

// Results are appended only once the whole text has loaded. False for an empty reply, one that
// does not load and one without a description.
bool VXETWrapper::ParseXML(const std::u16string& reply, std::vector<SETFileData>& results, UINT flags) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::ParseXML", __LINE__, kEtReadSource);
  if (reply.empty()) return false;
  IXMLDOMDocumentPtr document;
  if (FAILED(IXMLDOMDocument::CreateInstance(&document)) || !document) return false;
  // Makes loadXML return only when the document is complete, so its result can be tested at once.
  document->Putasync(false);
  document->PutvalidateOnParse(true);
  document->PutresolveExternals(false);
  std::u16string text = reply;
  // "#" is not allowed in an XML name, and a single such element would make the whole reply fail
  // to load. The tag appears as "Pxx" instead.
  EtReadReplaceAll(text, u"PictureInfo:P#", u"PictureInfo:Pxx");
  if (!document->loadXML(_bstr_t(text.c_str()))) {
    IXMLDOMParseErrorPtr error = document->GetparseError();
    if (m_pLog)
      m_pLog->AddFormat(u"ExifTool: the reply does not parse, line %d: %s", 1, __LINE__, kEtReadSource,
                        error ? error->Getline() : 0, error ? CString(error->Getreason()).GetString() : u"");
    return false;
  }
  // Both properties must be set before the first query: the paths below are XPath and use the
  // prefixes.
  document->setProperty(u"SelectionLanguage", _variant_t(u"XPath"));
  document->setProperty(u"SelectionNamespaces", _variant_t(kEtReadNamespaces));
  const std::vector<IXMLDOMNodePtr> descriptions = EtReadNodes(document, u"rdf:RDF/rdf:Description");
  if (descriptions.empty()) return false;
  for (const IXMLDOMNodePtr& node : descriptions) {
    IXMLDOMElementPtr description;
    if (!node || node->QueryInterface(&description) != S_OK || !description) continue;
    SETFileData result;
    GetAttribute(description, u"rdf:about", result.fileName);
    // The tool reports "C:/p/a.jpg", while ProcessOutput compares with Windows paths such as
    // "C:\p\a.jpg".
    std::replace(result.fileName.begin(), result.fileName.end(), u'/', u'\\');
    IXMLDOMNodeListPtr children = description->GetchildNodes();
    for (LONG k = 0, n = children ? children->Getlength() : 0; k < n; ++k) {
      IXMLDOMNodePtr child = children->Getitem(k);
      IXMLDOMElementPtr element;
      if (!child || child->GetnodeType() != NODE_ELEMENT || child->QueryInterface(&element) != S_OK) continue;
      // The tool nests the tag's attributes and values in a description of
      // its own when it gives descriptions; the flat form reads as well.
      IXMLDOMElementPtr inner = EtReadChild(element, u"rdf:Description");
      // A borrowed pointer: the smart pointer it comes from must live as long as it is used. The
      // tag's name is still taken from the outer element.
      IXMLDOMElement* tagElement = inner ? inner.GetInterfacePtr() : element.GetInterfacePtr();
      STagData tag;
      std::u16string index;
      GetAttribute(tagElement, u"et:table", tag.group);
      if (GetAttribute(tagElement, u"et:index", index)) VXXML::ParseInt(CString(index.c_str()), tag.index);
      GetAttribute(tagElement, u"et:id", tag.id);
      tag.elementName = CString(element->GetnodeName()).GetString();
      const size_t colon = tag.elementName.find(u':');
      // "IFD0:Make" gives the name "Make"; without a colon the whole element name is used.
      tag.name = colon == std::u16string::npos ? tag.elementName : tag.elementName.substr(colon + 1);
      GetAttribute(tagElement, u"xml:lang", tag.language);
      // The language is kept in its own field, so "Title-de" with language "de" becomes "Title".
      // Key appends the language again and thereby keeps the translations of one tag apart.
      if (!tag.language.empty()) {
        const std::u16string suffix = u"-" + tag.language;
        for (std::u16string* part : {&tag.name, &tag.id, &tag.elementName}) {
          const size_t at = part->find(suffix);
          if (at != std::u16string::npos) part->erase(at, suffix.size());
        }
      }
      if (!GetValues(tagElement, tag)) continue;
      if (flags & eReadNumeric) tag.flags |= STagData::eNumeric;
      result.tags.push_back(std::move(tag));
    }
    // Orders by table, element name and index; tags equal in all three keep the tool's order.
    std::stable_sort(result.tags.begin(), result.tags.end(), [](const STagData& a, const STagData& b) {
      if (a.group != b.group) return a.group < b.group;
      if (a.elementName != b.elementName) return a.elementName < b.elementName;
      return a.index < b.index;
    });
    results.push_back(std::move(result));
  }
  return true;
}

bool VXETWrapper::GetAttribute(IXMLDOMElement* element, LPCWSTR name, std::u16string& value) {
  value.clear();
  if (!element) return false;
  _variant_t attribute;
  // A missing attribute comes as VT_NULL and gives false. One that is present but empty gives true
  // with an empty value.
  if (element->getAttribute(_bstr_t(name), &attribute) != S_OK || attribute.vt == VT_NULL) return false;
  value = CString(_bstr_t(attribute)).GetString();
  return true;
}

// Handles three shapes: a structure, kept as XML text; a list, one value pair per item; and a
// plain value. False when the element has neither a printed nor a raw value, and for the
// structures that are left out on purpose.
bool VXETWrapper::GetValues(IXMLDOMElement* element, STagData& tag) {
  tag.values.clear();
  IXMLDOMElementPtr printed = EtReadChild(element, u"et:prt");
  IXMLDOMElementPtr raw = EtReadChild(element, u"et:val");
  // Numeric values (-n) come as the raw value alone.
  if (!printed) printed.Swap(raw);  // raw is null afterwards
  if (!printed) return false;
  auto structureValue = [&]() {
    tag.flags |= STagData::eStructure;
    const std::u16string printedXml = EtReadXml(printed);
    std::u16string rawXml = EtReadXml(raw);
    // The raw XML is dropped when it differs from the printed one only in the element name, so an
    // empty raw value here means "same as printed".
    std::u16string compared = rawXml;
    EtReadReplaceAll(compared, u"et:val", u"et:prt");
    if (compared == printedXml) rawXml.clear();
    tag.values.emplace_back(printedXml, rawXml);
  };
  const bool flash = tag.group == u"XMP::exif" && tag.id == u"Flash" && tag.name == u"Flash";
  const bool derivedFrom = tag.group == u"XMP::xmpMM" && tag.id == u"DerivedFrom" && tag.name == u"DerivedFrom";
  std::u16string parseType;
  if (GetAttribute(printed, u"rdf:parseType", parseType)) {
    // Any other parse type keeps the tag but without values, so users of a tag must allow for an
    // empty list.
    if (parseType != u"Resource") return true;
    if (flash || derivedFrom) return false;
    structureValue();
    return true;
  }
  const std::vector<IXMLDOMNodePtr> items = EtReadNodes(printed, u"rdf:Bag/rdf:li");
  if (!items.empty()) {
    for (const IXMLDOMNodePtr& item : items) {
      IXMLDOMElementPtr li;
      item->QueryInterface(&li);
      if (li && EtReadIsStructure(li)) {
        if ((tag.group == u"XMP::xmpMM" && tag.id == u"History" && tag.name == u"History") || flash || derivedFrom)
          return false;
        // One structured item turns the whole list into a single XML value; plain items collected
        // before it are thrown away, as the XML contains them.
        tag.values.clear();
        structureValue();
        return true;
      }
      tag.values.emplace_back(EtReadText(item), u"");
    }
    if (raw) {
      const std::vector<IXMLDOMNodePtr> rawItems = EtReadNodes(raw, u"rdf:Bag/rdf:li");
      // Raw items are paired with printed ones by position. Surplus raw items are ignored, and a
      // printed item without a partner keeps an empty raw value.
      for (size_t k = 0; k < rawItems.size() && k < tag.values.size(); ++k) tag.values[k].second = EtReadText(rawItems[k]);
    }
    return true;
  }
  std::u16string datatype;
  if (GetAttribute(printed, u"rdf:datatype", datatype) && EtReadUpper(EtReadTrim(datatype)) == kEtReadBase64Type)
    tag.flags |= STagData::eBase64;
  tag.values.emplace_back(EtReadText(printed), raw ? EtReadText(raw) : u"");
  return true;
}

// ---- the tag list and the listings

bool VXETWrapper::LoadTagInfo(VXMetabase* store) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::LoadTagInfo", __LINE__, kEtReadSource);
  CRKEngine5* engine = store ? store->Engine() : nullptr;
  if (engine) {
    engine->EQAdd(104, 100, 0, 0, nullptr, nullptr, 0);
    // Also to the opener at once: the tool's list takes seconds, and a
    // program without an event-queue listener says so before they pass.
    VXEvent reading(SEventID{104, 100}, 0, 0, nullptr, nullptr, nullptr, 100, 0);
    engine->SendEvent(&reading);
  }
  std::u16string reply, errors;
  if (!ProcessRun(u"-f\r\n-t\r\n-l\r\n-listx\r\n-use\r\nMWG\r\n-execute9999\r\n", reply, errors, true)) {
    if (m_pLog) {
      m_pLog->AddWarning(u"  Failed to -list tags: ", 1, __LINE__, kEtReadSource);
      m_pLog->AddError(errors.c_str(), __LINE__, kEtReadSource);
    }
    return false;
  }
  std::u16string version;
  COleDateTime fileDate, configDate;
  Version(version);
  FileDate(fileDate);
  ETConfigFileDate(configDate);
  const std::u16string end = u"</taginfo>";
  const size_t at = reply.find(end);
  // Cuts off whatever follows the closing tag, so that the store gets the XML document alone.
  if (at != std::u16string::npos && at > 0) reply.resize(at + end.size());
  // The version and both dates go along with the list, so the store knows which tool and
  // configuration it describes.
  return store && store->ParseData(CString(reply.c_str()), CString(version.c_str()), fileDate, configDate);
}

void VXETWrapper::ParseList(const std::u16string& reply, std::vector<std::u16string>& out) {
  for (const std::u16string& line : EtReadLines(reply)) {
    // Entries are indented by two blanks; headings are not and are skipped. "  Make Model" gives
    // "Make" and "Model". The output list is added to, not cleared.
    if (!line.starts_with(u"  ")) continue;
    for (size_t k = 0; k < line.size();) {
      const size_t blank = line.find(u' ', k);
      const size_t stop = blank == std::u16string::npos ? line.size() : blank;
      if (stop > k) out.push_back(line.substr(k, stop - k));
      k = stop + 1;
    }
  }
}

bool VXETWrapper::List(std::vector<std::u16string>& out, LPCWSTR group, bool writable) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::List", __LINE__, kEtReadSource);
  out.clear();
  // The group is a line of its own: any other text could be an option.
  if (group && *group && !EtReadIsGroupName(group)) return false;
  // The name goes out as an option of its own: "EXIF" is sent as "-EXIF". Null or empty lists all
  // groups.
  const std::u16string groupLine = group && *group ? u"-" + std::u16string(group) + u"\r\n" : u"";
  std::u16string reply, errors;
  if (!ProcessRun((writable ? u"-listw\r\n" : u"-list\r\n") + groupLine + u"-execute9999\r\n", reply, errors, false))
    return false;
  ParseList(reply, out);
  return true;
}

bool VXETWrapper::ListGroups(std::vector<std::u16string>& out, LONG family, bool deletable) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::ListGroups", __LINE__, kEtReadSource);
  out.clear();
  CString command;
  // The family has no effect on the list of deletable groups; otherwise family 1 is sent as
  // "-listg1".
  if (deletable)
    command = u"-listd";
  else
    command.Format(u"-listg%d", static_cast<int>(family));
  std::u16string reply, errors;
  if (!ProcessRun(std::u16string(command.GetString()) + u"\r\n-execute9999\r\n", reply, errors, false)) return false;
  ParseList(reply, out);
  return true;
}

bool VXETWrapper::ListExtensions(std::vector<std::u16string>& out, bool writable) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::ListExtensions", __LINE__, kEtReadSource);
  out.clear();
  std::u16string reply, errors;
  if (!ProcessRun(writable ? u"-listwf\r\n-execute9999\r\n" : u"-listf\r\n-execute9999\r\n", reply, errors, false))
    return false;
  ParseList(reply, out);
  return true;
}

bool VXETWrapper::ListLanguages(std::vector<std::u16string>& out) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::ListLanguages", __LINE__, kEtReadSource);
  out.clear();
  std::u16string reply, errors;
  if (!ProcessRun(u"-lang\r\n-execute9999\r\n", reply, errors, false)) return false;
  const std::vector<std::u16string> lines = EtReadLines(reply);
  // Starts at 1 because the first line is the heading.
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::u16string& line = lines[k];
    // "  en-ca - Canadian English": the code ends at the blank-framed dash,
    // since codes have dashes of their own.
    const std::u16string trimmed = EtReadTrim(line);
    // For "en-ca - Canadian English" the framed dash is at 5, which gives "en-ca"; a plain search
    // would stop at 2 and give "en". The plain dash is only the fallback.
    size_t dash = trimmed.find(u" - ", 1);
    if (dash == std::u16string::npos) dash = trimmed.find(u'-', 1);
    if (dash == std::u16string::npos || dash == 0) continue;
    out.push_back(EtReadTrim(trimmed.substr(0, dash)));
  }
  return true;
}

bool VXETWrapper::IsSupportedExtension(const std::u16string& extension, bool writable) {
  if (extension.empty()) return false;
  std::vector<std::u16string>& list = writable ? m_writableExtensions : m_readableExtensions;
  // Asked from the tool on first use and kept in the member. A failed listing leaves the list
  // empty: the answer is then false, and the next call asks again.
  if (list.empty()) ListExtensions(list, writable);
  std::u16string key = EtReadTrim(extension);
  std::erase(key, u'.');
  // Brings " .jpg " to "JPG", the upper-case form without a dot in which the tool lists
  // extensions; the comparison that follows is exact.
  key = EtReadUpper(key);
  return !key.empty() && std::find(list.begin(), list.end(), key) != list.end();
}
