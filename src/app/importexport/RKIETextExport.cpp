// The text export (see RKIETextExport.h): its preset record, the fields
// text, the run with its progress and messages, and the three writers.
#include "src/app/importexport/RKIETextExport.h"

#include <exception>
#include <memory>
#include <string>

#include "base/RKFile.h"
#include "base/RKJSONString.h"
#include "base/TZLLogfile.h"
#include "base/VXCharConvert.h"
#include "base/VXXML.h"
#include "base/VXXMLWriter.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "engine/query/RKVarParser.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/DlgImpExpTextExport.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/RKVarContext.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"
#include "win32/Shell.h"

namespace {

// Progress is reported, and the cancel asked, once per this many files.
constexpr size_t kTextExportStep = 10;
// The completion message's button that shows the file.
constexpr int kTextExportShowFile = 1001;
constexpr const char16_t* kTextExportNamespace = u"https://schemas.orvida.org/textexport.xsd";
constexpr const char16_t* kTextExportVendor = u"org.orvida";

// Null when the application object is missing or of another class. SortFiles then leaves the files
// in their order.
CRKEngine5* TextExportEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// The line number is the caller's, so the log entry points at the step that reported and not at
// this helper. Without a current log the text is dropped.
void TextExportLog(const CString& text, bool error, int line) {
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  if (!log) return;
  if (error)
    log->AddError(text.GetString(), line, RK_SOURCE_FILE);
  else
    log->AddInformal(text.GetString(), 10, line, RK_SOURCE_FILE);
}

// A missing parser and a template that does not parse both give an empty text. The field still
// takes its place in the record, so the columns after it do not shift.
CString TextExportExpand(CRKVarContext& variables, const CString& text) {
  CString out;
  if (!variables.m_parser || !variables.m_parser->Parse(text, out, false, false, false)) return CString();
  return out;
}

bool TextExportNameChar(char16_t c) { return iswalpha(c) || iswdigit(c) || c == u' ' || c == u'-' || c == u'_'; }

// The name of a fields line as the Part of the preset's text says it is
// turned into a field name.
CString TextExportFieldName(const CString& name, bool xmlNames) {
  CString out = name;
  // XML reserves names that begin with "xml" in any case, hence the prefix: "XmlId" becomes
  // "xXmlId". This comes before the letter check, which the added "x" then satisfies.
  if (xmlNames && out.GetLength() >= 3 && out.Left(3).CompareNoCase(u"XML") == 0) out = u"x" + out;
  // An empty name becomes "F" alone. IsEmpty is asked first because out[0] has nothing to read in
  // an empty text.
  if (out.IsEmpty() || !iswalpha(out[0])) out = u"F" + out;
  // Starts at 1 because the step above has made the first character a letter. "2nd-name" has
  // become "F2nd-name" by now and leaves as "F2nd_name".
  for (int i = 1; i < out.GetLength(); ++i) {
    const char16_t c = out[i];
    if (c == u' ' || c == u'_' || iswalpha(c) || iswdigit(c)) continue;
    out.SetAt(i, u'_');
  }
  return out;
}

// XML 1.0's name characters without the colon (which would make a prefix).
bool TextExportXMLNameChar(char32_t c, bool first) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_') return true;
  if ((c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
      (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
      (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
      (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF))
    return true;
  // What follows is allowed inside a name but not at its start: hyphen, dot, digits and combining
  // marks.
  if (first) return false;
  return c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

// An empty separator separates nothing, so there is nothing to search for and the value stays as
// it is.
void TextExportReplace(CString& value, const CString& what) {
  if (!what.IsEmpty()) value.Replace(what, u"_");
}

// The byte-order mark and the document, in the encoding of the format.
std::string TextExportBytes(const CString& text, bool utf16) {
  if (!utf16) return "\xEF\xBB\xBF" + VXCharConvert::ToUTF8(text);
  // The length is given so that exactly the two mark bytes are taken. Each UTF-16 unit then
  // follows low byte first: 0x20AC is written as AC 20. Surrogate pairs need no special care,
  // since their two units pass through in order.
  std::string bytes("\xFF\xFE", 2);
  bytes.reserve(2 + 2 * static_cast<size_t>(text.GetLength()));
  for (int i = 0; i < text.GetLength(); ++i) {
    const auto unit = static_cast<unsigned>(text[i]);
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Written aside and moved over the target: an older file of the name stays
// whole unless the new one is complete.
bool TextExportWrite(const CString& path, const std::string& bytes) {
  const DWORD error = plat::WriteFileAside(path.str(), bytes.data(), bytes.size());
  if (error == ERROR_SUCCESS) return true;
  CString text;
  text.Format(u"TextExport: '%s' could not be written (error %lu)", plat::DisplayPath(path.str()).c_str(),
              static_cast<unsigned long>(error));
  TextExportLog(text, true, __LINE__);
  return false;
}

}  // namespace

// ---- the preset

void CRKIETextExport::SMyPreset::Reset() {
  fileName.Empty();
  options = 0;
  format = eFormatTextUTF8;
  fieldSeparator = u";";
  recordSeparator = u"{cr}{lf}";
  fields = u"{File.FullName}";
}

CRKImportExport::SPreset* CRKIETextExport::SMyPreset::Clone() const { return new SMyPreset(*this); }

// m_loadedVersion is not taken over, so the target keeps the version word it was itself read with.
// Clone differs here: it copies the whole record through the copy constructor.
void CRKIETextExport::SMyPreset::Assign(const SMyPreset& other) {
  if (&other == this) return;
  SPreset::Assign(other);
  fileName = other.fileName;
  options = other.options;
  format = other.format;
  fieldSeparator = other.fieldSeparator;
  recordSeparator = other.recordSeparator;
  fields = other.fields;
  sortDefinition = other.sortDefinition;
}

// A new own field must be added here as well as in Assign, Store and Load, or a change to it goes
// unnoticed by this comparison.
bool CRKIETextExport::SMyPreset::IsEqual(const SMyPreset& other) const {
  return fileName == other.fileName && options == other.options && format == other.format &&
         fieldSeparator == other.fieldSeparator && recordSeparator == other.recordSeparator &&
         fields == other.fields && sortDefinition == other.sortDefinition;
}

bool CRKIETextExport::SMyPreset::Store(CRKFile* file) const {
  // The base part goes first and the own fields follow in the order in which Load reads them;
  // changing one side alone shifts every later field. The version word written is the current one,
  // whatever version the record was loaded with.
  SPreset::Store(file);
  *file << kModuleVersion << fileName << static_cast<unsigned int>(options) << format << fieldSeparator
        << recordSeparator << fields << sortDefinition;
  return true;
}

bool CRKIETextExport::SMyPreset::Load(CRKFile* file) {
  SPreset::Load(file);
  // The options are read into a local of fixed type and corrected by version before they reach the
  // member. Stored options 0x1 become 0x5 in a version 3 record, stay 0x1 in version 4, and 0x5
  // becomes 0x1 in version 5.
  WORD version = 0;
  unsigned int stored = 0;
  *file >> version >> fileName >> stored >> format >> fieldSeparator >> recordSeparator >> fields >> sortDefinition;
  // Records before version 4 always quoted; from version 5 on nothing offers quoting.
  if (version < 4)
    stored |= eQuoteValues;
  else if (version > 4)
    stored &= ~static_cast<unsigned int>(eQuoteValues);
  options = stored;
  m_loadedVersion = version;
  return true;
}

// ---- the fields text

bool CRKIETextExport::ParseFields(const CString& text, FieldList& fields, bool xmlNames) {
  fields.clear();
  // Counts unnamed lines alone, so a named line between two unnamed ones leaves no gap: they are
  // still F1 and F2.
  LONG unnamed = 0;
  int start = 0;
  const int length = text.GetLength();
  while (start < length) {
    int end = start;
    while (end < length && text[end] != u'\r' && text[end] != u'\n') ++end;
    const CString line = text.Mid(start, end - start);
    // Steps over one line-end character. With CR LF the LF then starts an empty line, which the
    // next check skips, so all three kinds of line end work and blank lines make no field.
    start = end + 1;
    if (line.IsEmpty()) continue;
    int name = 0;
    while (name < line.GetLength() && TextExportNameChar(line[name])) ++name;
    // A name counts only when the colon follows it directly. "Size: {X}" gives the field "Size"
    // with template "{X}", while a line that starts with "{" has no name and is taken whole as a
    // template. "Size:" alone is a field with an empty template.
    if (name > 0 && name < line.GetLength() && line[name] == u':') {
      int body = name + 1;
      while (body < line.GetLength() && iswspace(line[body])) ++body;
      fields.emplace_back(TextExportFieldName(line.Left(name), xmlNames), line.Mid(body));
    } else {
      CString numbered;
      numbered.Format(u"F%ld", ++unnamed);
      fields.emplace_back(TextExportFieldName(numbered, xmlNames), line);
    }
  }
  return !fields.empty();
}

CString CRKIETextExport::MakeXMLName(const CString& name) {
  std::u16string out;
  const std::u16string& in = name.str();
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    size_t units = 1;
    // A high surrogate followed by a low one is joined into one code point so that the range check
    // sees the real character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired
    // surrogate lies in none of the allowed ranges and becomes "_".
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      units = 2;
    }
    // An empty result so far means this is the first character, where the stricter rule holds:
    // "1st" becomes "_st", while "a1" stays whole. A joined pair is copied as both its units, or
    // replaced by a single "_".
    if (TextExportXMLNameChar(c, out.empty()))
      out.append(in, i, units);
    else
      out.push_back(u'_');
    i += units - 1;
  }
  // An element name cannot be empty, so an empty input still gives a usable one.
  if (out.empty()) out = u"_";
  return CString(out);
}

CString CRKIETextExport::DecodeSeparator(const CString& separator) {
  // The marks are matched exactly, in lower case; "{CR}" stays as literal text. The exporters call
  // this once per run and use the decoded form both for writing and for cleaning values.
  CString out = separator;
  out.Replace(u"{cr}", u"\r");
  out.Replace(u"{lf}", u"\n");
  out.Replace(u"{tab}", u"\t");
  return out;
}

// ---- the module

CRKIETextExport::~CRKIETextExport() = default;

bool CRKIETextExport::GetInfo() {
  SetBuiltInInfo(EBuiltIn::eTextExport);
  return true;
}

CRKImportExport::SPreset* CRKIETextExport::CreatePreset() {
  // Reset does not touch the base fields, so the module id is set separately. The record is
  // returned as a plain pointer and nothing here keeps it.
  auto* preset = new SMyPreset;
  preset->Reset();
  preset->strModule = kModuleId;
  return preset;
}

bool CRKIETextExport::Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
                          const SExecutionContext* context, LPCWSTR /*presetName*/) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 5, u"CRKIETextExport::Run", __LINE__, RK_SOURCE_FILE);
  m_pManager = manager;
  // The manager pointer is dropped on every way out, early returns included, so that no later
  // export reports progress to a manager from a finished run.
  const auto clear = plat::MakeScopeExit([this] { m_pManager = nullptr; });
  if (navigation) navigation->kind = SNavigation::eNone;
  if (!manager || (!preset && !parent)) return false;
  std::unique_ptr<SPreset> taken;
  if (!preset) {
    // Interactive: the dialog asks and stores its settings as the module's
    // unnamed preset, which the run then takes.
    std::vector<UINT> shown;
    // The dialog gets the files found with sub-items; the second call, without them, is made only
    // when the first finds none. This list serves the dialog alone, and the files to export are
    // resolved again below by the chosen option.
    if (context) {
      ResolveFileIds(manager, *context, shown, 1);
      if (shown.empty()) ResolveFileIds(manager, *context, shown, 0);
    }
    CDlgImpExpTextExport dialog(*manager, shown, context ? *context : SExecutionContext(), parent);
    const bool confirmed = dialog.DoModal() == IDOK;
    // taken owns the record to the end of Run, because preset and own merely point into it.
    taken.reset(manager->GetPreset(kModuleId, CString()));
    if (!confirmed || !taken) return false;
    preset = taken.get();
  }
  // A record of another module's type ends the run here, before progress starts or a file is
  // touched.
  const auto* own = dynamic_cast<const SMyPreset*>(preset);
  if (!own) return false;

  m_fileIds.clear();
  // Without a context the list stays empty and the export still runs. It then writes a document
  // without records: at most the header line as text, or an empty data array as JSON.
  if (context && !ResolveFileIds(manager, *context, m_fileIds, (own->options & SMyPreset::eSubItems) ? 1 : 0))
    return false;

  manager->BeginProgress(this, true, true, parent == nullptr);
  bool done = false;
  {
    // The inner block ends the progress before the completion message is shown, and does so as
    // well when an export fails or is cancelled.
    const auto end = plat::MakeScopeExit([manager] { manager->EndProgress(); });
    switch (own->format) {
      case eFormatTextUTF8:
      case eFormatTextUTF16:
        done = ExportText(parent, *own);
        break;
      case eFormatXML:
        done = ExportXML(parent, *own);
        break;
      case eFormatJSON:
        done = ExportJSON(parent, *own);
        break;
      // The format comes unchecked from the stored record. An unknown number writes nothing, and
      // Run answers false.
      default:
        break;
    }
  }
  if (done) ShowCompleted(parent);
  return done;
}

void CRKIETextExport::ShowCompleted(CWnd* parent) const {
  CRKResManager* resources = CRKResManager::Instance();
  // A run without a window stays silent, so unattended runs never wait for an answer.
  if (!parent || !resources) return;
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", CString(plat::DisplayPath(m_outputPath.str())));
  if (resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_TEXT_EXPORT_COMPLETED", parent, CRKResManager::kButtonOK, &params) !=
      kTextExportShowFile)
    return;
  CWaitCursor wait;
  // The quotes keep a path with blanks or commas together as one argument. The switches make
  // Explorer open a new window on the folder with the file selected.
  const CString parameters = u"/n,/select,\"" + m_outputPath + u"\"";
  ShellExecuteW(nullptr, u"open", u"explorer.exe", parameters.GetString(), nullptr, SW_SHOWNORMAL);
}

bool CRKIETextExport::Prepare(CWnd* parent, const SMyPreset& preset, CRKVarContext& variables, FieldList& fields,
                              bool xmlNames, const char16_t* what) {
  // The exporters set no file before this call, so the path is expanded from the engine and
  // application values alone. It is set before anything can fail because the log entry and the
  // failure message name it.
  m_outputPath = TextExportExpand(variables, preset.fileName);
  CString entry;
  entry.Format(u"%s to '%s'", what, m_outputPath.GetString());
  TextExportLog(entry, false, __LINE__);
  if (!ParseFields(preset.fields, fields, xmlNames)) {
    TextExportLog(u"TextExport: Failure parsing fields", true, __LINE__);
    if (CRKResManager* resources = CRKResManager::Instance(); parent && resources)
      resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_TEXT_EXPORT_WARNINGS", parent, CRKResManager::kButtonOK);
    return false;
  }
  // Sorting reorders m_fileIds in place, so it has to be done before an exporter starts its loop
  // over the list.
  SortFiles(preset);
  if (m_pManager) m_pManager->SetProgress(0);
  return true;
}

void CRKIETextExport::SortFiles(const SMyPreset& preset) {
  CRKEngine5* engine = TextExportEngine();
  if (!engine || preset.sortDefinition.IsEmpty()) return;
  std::vector<CRKSortDefinition*> definitions;
  engine->GetSortDefinitions(definitions);
  // The definitions belong to this call and are freed on return. The guard covers the return
  // inside the loop and an exception from the sorter, and it runs only after the sorter has
  // finished with the definition.
  const auto free = plat::MakeScopeExit([&] { CRKSortDefinition::FreeTVRKPSortDefinition(definitions); });
  // The first definition whose name matches without regard to case is used. If none matches, for
  // example after a rename, the files keep their collected order and the export goes on.
  for (const CRKSortDefinition* definition : definitions)
    if (definition && definition->Data().name.CompareNoCase(preset.sortDefinition) == 0) {
      CRKSorter sorter(engine);
      sorter.SortFiles(m_fileIds, *definition, 0, 0, false);
      return;
    }
}

bool CRKIETextExport::StepCancelled(size_t index) {
  // Between steps neither progress nor cancel is looked at. With 25 files the manager is called at
  // index 0, 10 and 20 and shows 0, 40 and 80 percent; the exporters set 100 themselves after the
  // loop.
  if (!m_pManager || index % kTextExportStep != 0) return false;
  const size_t count = m_fileIds.empty() ? 1 : m_fileIds.size();
  m_pManager->SetProgress(static_cast<int>(index * 100 / count));
  return m_pManager->IsCancelled();
}

void CRKIETextExport::Failed(CWnd* parent, int line) {
  // An exception is current only while a catch block runs. Called from there, this logs it; called
  // after a failed write, it skips the log and shows the message alone.
  if (CTZLLogfile* log = COrvidaApp::CurrentLog(); log && std::current_exception())
    log->AddCurrentException(line, RK_SOURCE_FILE);
  CRKResManager* resources = CRKResManager::Instance();
  if (!parent || !resources) return;
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", CString(plat::DisplayPath(m_outputPath.str())));
  resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_FILE_CREATEWRITEFAILED", parent, CRKResManager::kButtonOK, &params);
}

bool CRKIETextExport::ExportText(CWnd* parent, const SMyPreset& preset) {
  try {
    CRKVarContext variables(TextExportEngine(), CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
    FieldList fields;
    if (!Prepare(parent, preset, variables, fields, false, u"ExportText")) return false;
    const CString fieldSeparator = DecodeSeparator(preset.fieldSeparator);
    const CString recordSeparator = DecodeSeparator(preset.recordSeparator);
    const bool quote = (preset.options & SMyPreset::eQuoteValues) != 0;
    // Asked of the decoded separator, since "{cr}{lf}" as stored holds no line break character.
    const bool lineBreaks = recordSeparator.Find(u'\r') >= 0 || recordSeparator.Find(u'\n') >= 0;
    CString document;
    const auto putValue = [&](CString value) {
      // An empty value writes nothing, not even a pair of quotes when quoting is on. The
      // separators around it still mark its place.
      if (value.IsEmpty()) return;
      if (quote) {
        // Inner quotes are doubled before the outer ones are added, so that a reader can tell them
        // apart: a"b is written as "a""b".
        value.Replace(u"\"", u"\"\"");
        document += u"\"" + value + u"\"";
        return;
      }
      // A separator inside a value would split it for every reader; so
      // would a line break where records end with one (one "_" per break).
      if (lineBreaks) {
        // The pair goes first so that it counts as one break: "a", CR, LF, "b" becomes "a_b". With
        // the single characters first it would become "a__b".
        value.Replace(u"\r\n", u"_");
        value.Replace(u"\r", u"_");
        value.Replace(u"\n", u"_");
      }
      TextExportReplace(value, recordSeparator);
      TextExportReplace(value, fieldSeparator);
      document += value;
    };
    // Header and file records share this path, so names are cleaned or quoted like values and the
    // columns line up. Separators stand between fields, and the record separator follows every
    // record, the last one included.
    const auto putRecord = [&](const auto& valueOf) {
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i) document += fieldSeparator;
        putValue(valueOf(i));
      }
      document += recordSeparator;
    };
    if (preset.options & SMyPreset::eHeaderLine) putRecord([&](size_t i) { return fields[i].first; });
    for (size_t index = 0; index < m_fileIds.size(); ++index) {
      // Must come before the templates are expanded, as they are filled from the file set here.
      variables.SetFile(m_fileIds[index], true);
      putRecord([&](size_t i) { return TextExportExpand(variables, fields[i].second); });
      // The document exists only in memory at this point, so leaving on a cancel does not touch
      // the target.
      if (StepCancelled(index)) return false;
    }
    if (m_pManager) m_pManager->SetProgress(100);
    if (!TextExportWrite(m_outputPath, TextExportBytes(document, preset.format == eFormatTextUTF16))) {
      Failed(parent, __LINE__);
      return false;
    }
    return true;
  } catch (...) {
    Failed(parent, __LINE__);
  }
  return false;
}

bool CRKIETextExport::ExportXML(CWnd* parent, const SMyPreset& preset) {
  try {
    CRKVarContext variables(TextExportEngine(), CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
    FieldList fields;
    if (!Prepare(parent, preset, variables, fields, true, u"ExportXML")) return false;
    std::vector<CString> names;
    // The element names are the same for every record and are made once. names[i] belongs to
    // fields[i], so both lists must keep the same order and length.
    for (const Field& field : fields) names.push_back(VXXML::EscapeString(MakeXMLName(field.first)));
    // The writer keeps the document in memory and writes it aside on close.
    VXXMLWriter writer;
    writer.SetPretty(true);
    // An empty path, as from a template that could not be expanded, ends the export here without a
    // message box.
    if (m_outputPath.IsEmpty() || !writer.CreateFileW(m_outputPath.GetString(), true, true)) return false;
    CString attributes;
    attributes.Format(u"xmlns:vxrm='%s' vendor='%s' version='1.0'", kTextExportNamespace, kTextExportVendor);
    writer.NodeOpen(u"quelltar-orvida", attributes.GetString());
    for (size_t index = 0; index < m_fileIds.size(); ++index) {
      variables.SetFile(m_fileIds[index], true);
      writer.NodeOpen(u"filerec");
      for (size_t i = 0; i < fields.size(); ++i)
        writer.NodeWrite(names[i].GetString(), TextExportExpand(variables, fields[i].second).GetString());
      writer.NodeClose();
      if (StepCancelled(index)) return false;
    }
    if (m_pManager) m_pManager->SetProgress(100);
    if (!writer.CloseFile()) {
      Failed(parent, __LINE__);
      return false;
    }
    return true;
  } catch (...) {
    Failed(parent, __LINE__);
  }
  return false;
}

bool CRKIETextExport::ExportJSON(CWnd* parent, const SMyPreset& preset) {
  try {
    CRKVarContext variables(TextExportEngine(), CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
    FieldList fields;
    if (!Prepare(parent, preset, variables, fields, true, u"ExportJSON")) return false;
    std::vector<CString> keys;
    // Each key already holds its colon and the opening quote of the value; the loop below adds the
    // escaped value and the closing quote. All values are therefore written as JSON strings,
    // numbers too.
    for (const Field& field : fields) keys.push_back(u"\"" + RKEscapeJSONString(field.first) + u"\":\"");
    CString document = u"{\r\n\"data\": [\r\n";
    for (size_t index = 0; index < m_fileIds.size(); ++index) {
      variables.SetFile(m_fileIds[index], true);
      document += u"{\r\n";
      for (size_t i = 0; i < fields.size(); ++i) {
        // The comma goes before every field but the first, at the start of its line, so the last
        // field leaves none behind.
        if (i) document += u",";
        document += keys[i] + RKEscapeJSONString(TextExportExpand(variables, fields[i].second)) + u"\"\r\n";
      }
      // JSON allows no comma after the last element. With two files, index 0 closes with "}," and
      // index 1 with "}".
      document += index + 1 < m_fileIds.size() ? u"},\r\n" : u"}\r\n";
      if (StepCancelled(index)) return false;
    }
    document += u"]\r\n}\r\n";
    if (m_pManager) m_pManager->SetProgress(100);
    if (!TextExportWrite(m_outputPath, TextExportBytes(document, false))) {
      Failed(parent, __LINE__);
      return false;
    }
    return true;
  } catch (...) {
    Failed(parent, __LINE__);
  }
  return false;
}
