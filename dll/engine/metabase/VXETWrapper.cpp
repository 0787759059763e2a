// The metadata driver's process and request lines: starting and closing
// the tool, framing and checking each request, the hang watch, and the
// services around the process. Reading is in VXETWrapperRead.cpp, writing in
// VXETWrapperWrite.cpp.
#include "engine/metabase/VXETWrapper.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

#include "base/TZLLogfile.h"
#include "engine/metabase/VXETProcess.h"
#include "win32/FileApi.h"
#include "win32/Format.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/Process.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/TimeZone.h"

namespace {

constexpr char16_t kEtWrapperSource[] = u"VXETWrapper";
constexpr char16_t kEtWrapperConfigName[] = u"orvida_et.config";
constexpr char16_t kEtWrapperCharSetTag[] = u"{VXETCHARSET}";
// WriteProcessFile recognises this text by exact comparison and writes it without the line checks,
// which would refuse its empty first line. The two must go on using this one constant.
constexpr char16_t kEtWrapperStopText[] = u"\r\n-stay_open\r\nFalse\r\n\r\n";

// Folds ASCII letters and leaves other characters as they are, so two paths that differ in the
// case of an accented letter compare as different.
std::u16string EtWrapperLower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

// Texts of the tool's dates are ASCII; anything else cannot match a number.
std::string EtWrapperAscii(LPCWSTR text) {
  // One character comes out for one UTF-16 unit that goes in, so a position in the result is the
  // same position in the source. ParseDateTime needs this: it measures the converted text and then
  // steps into the original by 10. A null text gives an empty string.
  std::string out;
  for (; text && *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
  return out;
}

// The folder of a Windows path, with its backslash.
std::u16string EtWrapperFolderOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  // "C:\Tools\exiftool.exe" gives "C:\Tools\". A bare name gives an empty string, so a name
  // appended to the result stays bare too.
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

bool EtWrapperIsPathLine(const std::u16string& line) {
  // A full path needs the drive, the colon and the backslash: "C:\a.jpg" passes, while "C:a.jpg"
  // and "C:/a.jpg" do not and are then judged as ordinary argument lines. The other accepted form
  // begins with two backslashes.
  const bool drive = line.size() >= 3 && ((line[0] >= u'A' && line[0] <= u'Z') || (line[0] >= u'a' && line[0] <= u'z')) &&
                     line[1] == u':' && line[2] == u'\\';
  return drive || line.starts_with(u"\\\\");
}

// The tool's options that take the next line as their value.
bool EtWrapperTakesValue(const std::u16string& option) {
  static const char16_t* const kOptions[] = {
      u"@",        u"api",       u"c",          u"coordformat", u"charset",   u"config",    u"csvdelim",
      u"d",        u"dateformat", u"diff",      u"echo",        u"ext",       u"extension", u"fileorder",
      u"geotag",   u"geosync",   u"globaltimeshift", u"i",      u"ignore",    u"if",        u"lang",
      u"listitem", u"o",         u"out",        u"p",           u"printformat", u"password", u"sep",
      u"separator", u"srcfile",  u"stay_open",  u"tagsfromfile", u"use",      u"userparam", u"w",
      u"textout",  u"wm",        u"writemode",  u"x",           u"exclude",   u"tagout",    u"fast"};
  // The name is compared in lower case, without its dashes and without trailing digits: "-echo4"
  // becomes "echo" and takes a value, as "-if2" does through "if". WriteProcessFile relies on the
  // answer to tell a value line from a broken line.
  std::u16string name = EtWrapperLower(option.substr(option.starts_with(u"--") ? 2 : 1));
  if (name == u"w" || name == u"tagout") return true;
  while (!name.empty() && name.back() >= u'0' && name.back() <= u'9') name.pop_back();
  // Runs after the digits are cut and removes one sign, so "-textOut+" and "-textOut!" are found
  // in the table as "textout".
  if (!name.empty() && (name.back() == u'+' || name.back() == u'!')) name.pop_back();
  if (name == u"fast") return false;  // its level is part of the option
  for (const char16_t* o : kOptions)
    if (name == o) return true;
  return false;
}

// Why a line cannot reach the tool as written, in the bytes it reads; null
// when it can. The tool splits its input at line feeds, drops a line's
// leading white space and trailing CR and LF, skips a line beginning with
// "#", and takes a line beginning with "-" for an option: a file's name must
// not be able to do any of that.
const char16_t* EtWrapperLineFault(std::string_view bytes, bool fileLine) {
  if (bytes.empty()) return u"it is empty";
  for (const char c : bytes) {
    // Where char is signed, a UTF-8 byte above 0x7F is negative and would count as less than 0x20.
    // Without the cast, names with letters outside ASCII would be refused as control characters.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return u"it holds a control character";
  }
  // A tab has already been refused by the loop, so the space is the one ASCII blank left to test.
  // The tool would drop it and look for another name.
  if (bytes[0] == ' ') return u"it begins with a blank";
  if (bytes[0] == '#') return u"it begins with \"#\"";
  if (fileLine && bytes[0] == '-') return u"a file name begins with \"-\"";
  if (fileLine && !plat::IsValidUtf8(bytes)) return u"the name is not UTF-8";
  return nullptr;
}

// A Windows file name as the tool gets it: its POSIX path. Refused when it
// holds a character Windows forbids in names, or when the POSIX form breaks
// the line rule: the Windows form of a Linux name writes a line break as a
// private-use character, which maps back to a real one.
bool EtWrapperMapPath(const std::u16string& windows, std::string& posix, const char16_t** fault = nullptr) {
  // The drive's colon sits at index 1 and passes. From index 3 on, or from 2 in a path that begins
  // with two backslashes, a colon is refused: in "C:\a.jpg:x" the one at index 8 ends the mapping.
  const size_t start = windows.starts_with(u"\\\\") ? 2 : 3;
  for (size_t k = 0; k < windows.size(); ++k) {
    const char16_t c = windows[k];
    if (c < 0x20 || c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u'?' || c == u'*' ||
        (c == u':' && k >= start)) {
      if (fault) *fault = u"the name holds a character Windows forbids";
      return false;
    }
  }
  const std::optional<std::string> mapped = plat::ToPosixPath(windows);
  // The result must begin with "/". That makes it absolute, and it also keeps a file line from
  // starting with a dash, a "#" or a blank.
  if (!mapped || mapped->empty() || (*mapped)[0] != '/') {
    if (fault) *fault = u"the path has no POSIX form";
    return false;
  }
  if (const char16_t* why = EtWrapperLineFault(*mapped, true)) {
    if (fault) *fault = why;
    return false;
  }
  // Assigned after the last check, so a refused path leaves the caller's string as it was. The
  // reason is reported through fault, which may be null when the caller has no use for it.
  posix = *mapped;
  return true;
}

// Letters, digits, "_" and "-", not beginning with "-".
bool EtWrapperIsWord(const std::u16string& text) {
  // Empty text is no word. The callers that accept an empty setting test for it before they ask.
  if (text.empty() || text[0] == u'-') return false;
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
  });
}

bool EtWrapperIsExecuteLine(const std::u16string& line) {
  const std::u16string lower = EtWrapperLower(line);
  if (!lower.starts_with(u"-execute")) return false;
  // Skips the eight characters of "-execute" and wants nothing but digits after them: "-execute"
  // and "-execute9999" match, "-executeall" does not. With no characters left, all_of is true.
  return std::all_of(lower.begin() + 8, lower.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

// The state of one run's hang watch.
struct VXETWrapper::SHangWatch {
  DWORD dwToolId = 0;
  ULONGLONG lastOutputSeen = 0;
  // The counters start at zero, so the first reading of a tool that has done any reads or writes
  // differs from them and counts as progress.
  IO_COUNTERS tool{};
  ULONGLONG childReads = 0, childWrites = 0;
  std::vector<DWORD> children;
  bool childrenListed = false;
  // Starts as true and keeps its last value when a check cannot open the tool or read its
  // counters. A tool that cannot be examined from the start is therefore not counted as idle.
  bool progress = true;
};

VXETWrapper::VXETWrapper(CTZLLogfile* pLog, LPCWSTR lpszExecutable)
    : m_pLog(pLog),
      m_strExecutable(lpszExecutable ? lpszExecutable : u"exiftool.exe"),
      m_nCodePage(65001),
      m_pProcess(nullptr),
      m_bReplyComplete(false),
      m_nLastActivity(0) {
  // A manual-reset event that starts unset. Once set it stays set until SetReplyComplete(false),
  // so a reply that comes in before ProcessRun begins to wait still wakes it at once.
  m_hReplyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  char16_t temp[MAX_PATH + 1] = {};
  if (GetTempPathW(MAX_PATH, temp)) m_strTempFolder = temp;
  // Numbers a file's text cannot guess: a random start, then counting.
  std::random_device random;
  // The start lies between 1000000000 and 1000000999999999, so a marker has at least ten digits.
  // WriteProcessFile takes the next number for each execute line, so the markers of one wrapper
  // differ from one another.
  m_nNextMarker = 1000000000ull + ((static_cast<ULONGLONG>(random()) << 20) ^ random()) % 1000000000000000ull;
}

VXETWrapper::~VXETWrapper() {
  // The process goes first: closing it writes the stop text, which resets the reply event, so the
  // event handle must still be open at that point.
  ProcessClose(false);
  if (m_hReplyEvent) CloseHandle(m_hReplyEvent);
}

void VXETWrapper::SetReplyComplete(bool bComplete) {
  // The flag is written before the event is set, because ProcessRun sleeps on the event but
  // decides by the flag. In the other order it could wake, still find the flag false and go back
  // to waiting.
  m_bReplyComplete = bComplete;
  if (bComplete)
    SetEvent(m_hReplyEvent);
  else
    ResetEvent(m_hReplyEvent);
}

void VXETWrapper::LogError(const char16_t* text, int line) const {
  if (m_pLog) m_pLog->AddError(text, line, kEtWrapperSource);
}

void VXETWrapper::OnWriteBegin(const std::u16string& strArgs) { m_strArgs = strArgs; }
void VXETWrapper::OnExtractBegin(const std::u16string& strArgs) { m_strArgs = strArgs; }
void VXETWrapper::OnWriteProcessReady() {}
void VXETWrapper::OnWriteProcessStdOut(const char*) {}
void VXETWrapper::OnWriteProcessStdErr(const char*) {}

// A running tool is not affected. ProcessOpen reads the path when it has to start one, and the
// configuration is then taken from the new path's folder.
void VXETWrapper::SetExecutablePathAndFileName(const std::u16string& strPath) { m_strExecutable = strPath; }

bool VXETWrapper::SetLangID(const std::u16string& strID) {
  std::u16string id = strID;
  std::replace(id.begin(), id.end(), u'-', u'_');
  id = EtWrapperLower(id);
  // The id comes from a setting and goes on a line of its own after "-lang":
  // anything but a language code could be read as another argument.
  if (!id.empty() && !EtWrapperIsWord(id)) {
    // A refused id also drops the one set before, so no language is left in force that the caller
    // believes replaced.
    m_strLangID.clear();
    LogError((u"ExifTool: the language id is no language code and is not used: " + LoggedText(strID)).c_str(),
             __LINE__);
    return false;
  }
  // "en-US" has become "en_us" by now and is stored as "en"; "pt-BR" is stored as "pt_br". An
  // empty id is accepted and clears the setting.
  m_strLangID = id == u"en_us" ? u"en" : id;
  return true;
}

void VXETWrapper::SetCharSet(ECharSetType eSlot, const std::u16string& strName) {
  if (eSlot < 0 || eSlot >= eCharSetCount) return;
  // A character set's name: the tool's names are words; another text is left out.
  if (!strName.empty() && !EtWrapperIsWord(strName)) {
    LogError((u"ExifTool: the character set is no name and is not used: " + LoggedText(strName)).c_str(), __LINE__);
    // The refused name clears the slot instead of leaving the earlier name in it. A slot number
    // outside the array is ignored without a log entry.
    m_charSets[eSlot].clear();
    return;
  }
  m_charSets[eSlot] = strName;
}

const std::u16string& VXETWrapper::CharSet(ECharSetType eSlot) const {
  // The method returns a reference, so a slot outside the range needs a string that outlives the
  // call.
  static const std::u16string kNone;
  return eSlot >= 0 && eSlot < eCharSetCount ? m_charSets[eSlot] : kNone;
}

LPCWSTR VXETWrapper::MapCharacterSet(EMetabaseCodePage eCodePage) {
  // The entries for 0 and 1 carry no name and give null, the same answer as a code that is not in
  // the table. Callers must therefore expect null.
  static const struct {
    int value;
    const char16_t* name;
  } kTable[] = {{0, nullptr},          {1, nullptr},           {10, u"utf8"},          {100, u"Latin"},
                {110, u"Latin2"},      {120, u"Cyrillic"},     {130, u"Greek"},        {140, u"Turkish"},
                {150, u"Hebrew"},      {160, u"Arabic"},       {170, u"Baltic"},       {180, u"Vietnam"},
                {190, u"Thai"},        {500, u"MacRoman"},     {510, u"MacLatin2"},    {520, u"MacCyrillic"},
                {530, u"MacGreek"},    {540, u"MacTurkish"},   {550, u"MacRomanian"},  {560, u"MacIceland"},
                {570, u"MacCroatian"}};
  for (const auto& entry : kTable)
    if (entry.value == static_cast<int>(eCodePage)) return entry.name;
  return nullptr;
}

LPCWSTR VXETWrapper::GetCharSetTag() { return kEtWrapperCharSetTag; }

std::u16string VXETWrapper::GetFormattedETCharSetArg() {
  // The tag stands in for the character set's name until the line is written; ConvertCharSet then
  // turns "ExifTool={VXETCHARSET}" into "ExifTool=UTF8".
  return std::u16string(u"-charset\r\nExifTool=") + kEtWrapperCharSetTag + u"\r\n";
}

std::string VXETWrapper::ConvertCharSet(LPCWSTR lpszText) {
  std::u16string text = lpszText ? lpszText : u"";
  const std::u16string tag = kEtWrapperCharSetTag;
  // The search resumes four characters on, just past the "UTF8" it put in, so the loop moves
  // forward with each replacement and ends.
  for (size_t at = text.find(tag); at != std::u16string::npos; at = text.find(tag, at + 4)) text.replace(at, tag.size(), u"UTF8");
  return plat::ToUtf8(text);
}

bool VXETWrapper::IsExclusionArgument(const std::u16string& text) {
  // Two dashes and at least one more character are needed, so "--" alone is no exclusion.
  if (!text.starts_with(u"--") || text.size() < 3) return false;
  std::u16string name = text.substr(2);
  // One closing "#" is cut before the parts are checked, because "#" is not among the characters
  // accepted below. "--#" leaves an empty name, which the loop refuses.
  if (name.back() == u'#') name.pop_back();
  // Each colon-separated part (groups, then the tag) a name or a pattern.
  size_t start = 0;
  while (true) {
    const size_t colon = name.find(u':', start);
    const size_t end = colon == std::u16string::npos ? name.size() : colon;
    // An empty part is refused wherever it stands: ":Tag", "Group::Tag" and "Group:" all fail
    // here. The length is tested first, so no character is read from an empty part.
    if (end == start || name[start] == u'-') return false;
    for (size_t k = start; k < end; ++k) {
      const char16_t c = name[k];
      const bool word = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                        c == u'-' || c == u'*' || c == u'?';
      if (!word) return false;
    }
    if (colon == std::u16string::npos) break;
    start = colon + 1;
  }
  // The line writer would take the next line for this one's value.
  return !EtWrapperTakesValue(text);
}

bool VXETWrapper::IsASCIIPathName(LPCWSTR lpszPath) {
  // A null or empty path counts as ASCII.
  for (; lpszPath && *lpszPath; ++lpszPath)
    if (*lpszPath >= 128) return false;
  return true;
}

std::u16string VXETWrapper::GetSafePathName(LPCWSTR lpszPath) {
  // A name that would not arrive as one line gives an empty line, which the
  // writer refuses.
  if (!RefusedPathReason(lpszPath).empty()) return {};
  return lpszPath ? lpszPath : u"";
}

std::u16string VXETWrapper::RefusedPathReason(LPCWSTR lpszPath) {
  const std::u16string path = lpszPath ? lpszPath : u"";
  std::string posix;
  const char16_t* why = nullptr;
  // An empty answer means there is no objection to the text as a path. Text that is no full path
  // also gets the empty answer here; WriteProcessFile judges such a line by its other rules.
  if (!EtWrapperIsPathLine(path) || EtWrapperMapPath(path, posix, &why)) return {};
  return why;
}

std::u16string VXETWrapper::LoggedText(std::u16string_view text) {
  std::u16string shown;
  for (const char16_t c : text) {
    if (c >= 0x20 && c != 0x7F) {
      shown += c;
      continue;
    }
    // Characters below 0x20 and 0x7F are the ones that get this far, so two hexadecimal digits are
    // enough: 0x07 is shown as \x07. Line breaks are escaped as well, which keeps a logged text on
    // one line.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
    shown += c == u'\n' ? u"\\n" : c == u'\r' ? u"\\r" : c == u'\t' ? u"\\t" : plat::FromUtf8(buffer);
  }
  return shown;
}

std::u16string VXETWrapper::LoggedPathName(std::u16string_view windowsPath) {
  return LoggedText(plat::DisplayPath(windowsPath));
}

std::u16string VXETWrapper::ConfigPath() const {
  return EtWrapperFolderOf(m_strExecutable) + kEtWrapperConfigName;
}

void VXETWrapper::KillExifToolProcessess(const std::u16string& strExecutable) {
  try {
    // A backslash marks a full path. With a bare name the comparison below is skipped, and the
    // running tools of this program are ended whatever executable they were started as.
    const bool fullPath = strExecutable.find(u'\\') != std::u16string::npos;
    auto end = [](DWORD pid) {
      // A process that has ended in the meantime, or that may not be opened, is passed over and
      // the loop goes on with the next.
      if (HANDLE h = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
        TerminateProcess(h, 9);
        CloseHandle(h);
      }
    };
    // Ours: the tools this program started that still run.
    for (const auto& [pid, executable] : VXETProcess::RunningTools())
      if (!fullPath || EtWrapperLower(executable) == EtWrapperLower(strExecutable)) end(pid);
    // Left behind: this installation's tools whose program died. Only a
    // full path names the installation (its configuration beside the tool).
    if (!fullPath) return;
    const std::u16string config = EtWrapperFolderOf(strExecutable) + kEtWrapperConfigName;
    std::string posixConfig;
    // The tools' command lines name the configuration by its POSIX form. Without that form a stray
    // tool cannot be recognised, so none is ended.
    if (!EtWrapperMapPath(config, posixConfig)) return;
    VXETProcess::EndLeftBehindTools(config, plat::FromUtf8(posixConfig));
  } catch (...) {
    // Removing strays is best effort.
  }
}

bool VXETWrapper::ProcessOpen() {
  // Held for the whole start, so that two threads calling at once do not both find no process and
  // create one each.
  VXCriticalSectionLock lock(&m_csOpen);
  try {
    if (m_pProcess)
      ClearProcessOutput();
    else
      m_pProcess = new VXETProcess(this);
    // A live tool is reused, with its old output cleared above. If the child has ended, the same
    // object goes on to start a new one.
    if (m_pProcess->IsProcessAlive()) return true;
    const std::u16string config = ConfigPath();
    std::string posixConfig;
    const char16_t* why = nullptr;
    if (!EtWrapperMapPath(config, posixConfig, &why)) {
      // A bare name is the tool's to find; a full path that cannot be given is no start.
      if (EtWrapperIsPathLine(config)) {
        LogError((u"ExifTool: the tool's configuration cannot be given, " + std::u16string(why) + u": " +
                  LoggedPathName(config))
                     .c_str(),
                 __LINE__);
        // Each failed start deletes the object and nulls the pointer, so the other methods can
        // take a null m_pProcess to mean that there is no tool.
        delete m_pProcess;
        m_pProcess = nullptr;
        return false;
      }
      // This is the bare configuration name that goes with a bare executable name. It has no
      // absolute form, so it is passed on unchanged.
      posixConfig = plat::ToUtf8(config);
    }
    if (m_pLog && m_pLog->GetLogLevel() > 4) {
      CString info;
      info.Format(u"ExifTool: Launching from '%s', using Orvida config file '%s' (%s)", m_strExecutable.c_str(),
                  config.c_str(), plat::FromUtf8(posixConfig).c_str());
      m_pLog->AddInformal(info.GetString(), 5, __LINE__, kEtWrapperSource);
    }
    const std::u16string program = m_strExecutable == u"exiftool.exe" ? u"exiftool" : m_strExecutable;
    // Each argument arrives as it is, whatever blanks, quotes or backslashes the paths hold.
    std::u16string commandLine;
    // With "-stay_open True" and "-@ -" the tool keeps running and reads its arguments from
    // standard input, one a line, which is what WriteProcessFile feeds. "-config" stands first
    // because the tool accepts it only as its first argument.
    if (!plat::JoinCommandLine(
            {program, u"-config", plat::FromUtf8(posixConfig), u"-stay_open", u"True", u"-@", u"-"}, commandLine)) {
      LogError((u"ExifTool: the tool's path cannot be given: " + LoggedPathName(program)).c_str(), __LINE__);
      delete m_pProcess;
      m_pProcess = nullptr;
      return false;
    }
    ClearProcessOutput();
    if (m_pProcess->RunProcess(commandLine.c_str()) != 0) {
      delete m_pProcess;
      m_pProcess = nullptr;
      return false;
    }
    return true;
  } catch (...) {
    LogError(u"ExifTool: the tool could not be started", __LINE__);
    delete m_pProcess;
    m_pProcess = nullptr;
    return false;
  }
}

void VXETWrapper::ProcessClose(bool bKill) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::ProcessClose", __LINE__, kEtWrapperSource);
  if (!m_pProcess) return;
  try {
    // Must come before the pointer is cleared, because WriteProcessFile writes through m_pProcess.
    // A kill skips the request to stop and ends the process directly.
    if (!bKill) WriteProcessFile(kEtWrapperStopText);
    m_pProcess->EndProcess(bKill);
  } catch (...) {
    LogError(u"ExifTool: closing the tool failed", __LINE__);
  }
  // The member is null before the destructor runs, so a wrapper method called during it finds no
  // process instead of one half destroyed.
  VXETProcess* process = m_pProcess;
  m_pProcess = nullptr;
  delete process;
}

bool VXETWrapper::WriteProcessFile(const std::u16string& strText) {
  try {
    m_nLastActivity = GetTickCount64();
    if (strText == kEtWrapperStopText) {
      SetReplyComplete(false);
      if (m_pProcess) {
        // The stop text gets no framed reply, so the markers and paths of the request before it
        // are replaced by empty lists.
        m_pProcess->ExpectReply({}, {});
        m_pProcess->WriteInput(ConvertCharSet(strText.c_str()).c_str());
      }
      return true;
    }
    // One argument a line; each line checked in the bytes the tool reads,
    // file names mapped, markers framed.
    std::string out;
    // The whole request is gathered before anything is written. A fault in the last line therefore
    // sends none of the lines before it, and the tool is not left holding half a command.
    std::vector<ULONGLONG> markers;
    std::vector<std::pair<std::string, std::u16string>> paths;
    bool valueNext = false;
    bool valueOptional = false;
    auto refuse = [&](const std::u16string& what, const char16_t* why) {
      LogError((u"ExifTool: nothing was sent, " + std::u16string(why) + u": " + what).c_str(), __LINE__);
      return false;
    };
    size_t pos = 0;
    while (pos <= strText.size()) {
      size_t end = strText.find(u'\n', pos);
      const bool last = end == std::u16string::npos;
      if (last) end = strText.size();
      std::u16string line = strText.substr(pos, end - pos);
      pos = end + 1;
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      // A text that ends with a line break leaves an empty remainder, which is not a line. An
      // empty line anywhere else goes on to the checks and refuses the request.
      if (last && line.empty()) break;
      // "-lang" takes the next line only when it is no option.
      const bool wasValue = valueNext && !(valueOptional && !line.empty() && line[0] == u'-');
      valueNext = false;
      valueOptional = false;
      // Tested before the value rule, so a full path is mapped both as a file line and as the
      // value of an option such as "-tagsfromfile". The pair is kept to turn the POSIX form in the
      // reply back into the Windows one.
      if (EtWrapperIsPathLine(line)) {
        std::string posix;
        const char16_t* why = nullptr;
        if (!EtWrapperMapPath(line, posix, &why)) return refuse(LoggedPathName(line), why);
        paths.emplace_back(posix, line);
        out += posix + "\r\n";
        continue;
      }
      if (!wasValue && EtWrapperIsExecuteLine(line)) {
        // The number the caller wrote is dropped: the 9999 that Version sends never reaches the
        // tool. The marker takes its place, so that no two commands share an end mark.
        const ULONGLONG marker = m_nNextMarker++;
        markers.push_back(marker);
        // For marker 1000000005 the lines are "-echo4", "{ready1000000005}" and
        // "-execute1000000005". The echo puts the marker on the error output, the numbered execute
        // puts it on the standard output. The echo has to come first, since execute closes the
        // command's arguments.
        out += "-echo4\r\n{ready" + std::to_string(marker) + "}\r\n-execute" + std::to_string(marker) + "\r\n";
        continue;
      }
      // Converted before it is checked, so the check sees the bytes that will be sent, with the
      // character set tag already replaced.
      const std::string bytes = ConvertCharSet(line.c_str());
      if (const char16_t* why = EtWrapperLineFault(bytes, false)) return refuse(LoggedText(line), why);
      // The first character can be read here because an empty line was refused just above.
      if (line[0] == u'-' && !wasValue) {
        valueNext = EtWrapperTakesValue(line);
        valueOptional = EtWrapperLower(line) == u"-lang";
      } else if (!wasValue) {
        // Not an option, not an option's value, not a full path: a file
        // name the tool would look for in its own folder, or a broken line.
        return refuse(LoggedText(line), u"the line is no option and no full path");
      }
      out += bytes + "\r\n";
    }
    const std::string& bytes = out;
    // Has to run before the request is sent, while the tool is not yet at work on these files, and
    // before the paths are moved into ExpectReply.
    RemoveLeftoverTemporaries(paths);
    // Reset before the request is written. If it were done afterwards, a quick reply could be
    // marked complete and then unmarked, and ProcessRun would wait for something that had already
    // come.
    SetReplyComplete(false);
    if (m_pProcess) {
      m_pProcess->ExpectReply(std::move(markers), std::move(paths));
      m_pProcess->WriteInput(bytes.c_str());
    }
    return true;
  } catch (...) {
    LogError(u"ExifTool: writing the request failed", __LINE__);
    return false;
  }
}

void VXETWrapper::RemoveLeftoverTemporaries(const std::vector<std::pair<std::string, std::u16string>>& paths) const {
  // Only a tool of ours that runs now could still be writing a temporary
  // it made after it started; it waits for this request, so anything older
  // is a dead tool's.
  const ULONGLONG started = m_pProcess ? m_pProcess->StartedAt() : 0;
  if (!started) return;
  for (const auto& [posix, windows] : paths) {
    // The tool names its temporary after the path it was sent, exactly.
    FILETIME lastWrite{};
    // No temporary file, or one whose time cannot be read, means there is nothing to remove for
    // this path.
    if (!plat::ExactFileLastWriteTime(posix + "_exiftool_tmp", &lastWrite)) continue;
    // Joined into one number in the same units as StartedAt, a system file time, so the two can be
    // compared directly.
    const ULONGLONG written = (static_cast<ULONGLONG>(lastWrite.dwHighDateTime) << 32) | lastWrite.dwLowDateTime;
    // A file written at or after the tool's start may be the running tool's own and is kept.
    if (written >= started) continue;
    const std::u16string temporary =
        plat::ToWindowsPath(posix + "_exiftool_tmp").value_or(windows + u"_exiftool_tmp");
    // A failed removal is logged and does not stop the request.
    const bool removed = DeleteFileW(temporary.c_str()) != FALSE;
    if (m_pLog) {
      const std::u16string text = (removed ? u"ExifTool: removed the temporary file a stopped tool left: "
                                           : u"ExifTool: the temporary file a stopped tool left cannot be removed: ") +
                                  temporary;
      m_pLog->AddWarning(text.c_str(), 1, __LINE__, kEtWrapperSource);
    }
  }
}

bool VXETWrapper::WriteProcessRunning() const { return m_pProcess && m_pProcess->IsProcessAlive(); }

// The handle still belongs to the process object, so the caller must not close it. Null is
// returned when no tool runs.
HANDLE VXETWrapper::GetProcessHandle() const { return WriteProcessRunning() ? m_pProcess->Handle() : nullptr; }

void VXETWrapper::OnReady() { OnWriteProcessReady(); }

void VXETWrapper::ClearProcessOutput() {
  if (m_pProcess) m_pProcess->ClearOutput();
}

std::u16string VXETWrapper::Output() const { return m_pProcess ? m_pProcess->Reply() : std::u16string(); }

void VXETWrapper::SetHangWatchForTesting(DWORD dwPollMs, DWORD dwIdleLimitMs, DWORD dwProgressCheckMs,
                                         DWORD dwOutputWindowMs) {
  // Sets both intervals, so the choice ProcessRun makes between them has no effect on a test.
  m_dwPollMs = m_dwPollListxMs = dwPollMs;
  m_dwIdleLimitMs = dwIdleLimitMs;
  m_dwProgressCheckMs = dwProgressCheckMs;
  m_dwOutputWindowMs = dwOutputWindowMs;
}

// Looks for signs of life from the cheapest to the dearest: output, then the tool's own reads and
// writes, then those of its child processes. A tool that works on a large file without printing
// anything is thus not taken for hung.
void VXETWrapper::CheckProgress(SHangWatch& watch) const {
  // Output since the last check, or within the window, is progress.
  const ULONGLONG lastOutput = m_pProcess ? m_pProcess->LastActivity() : 0;
  const ULONGLONG now = GetTickCount64();
  if (lastOutput != watch.lastOutputSeen) {
    watch.lastOutputSeen = lastOutput;
    watch.progress = true;
    return;
  }
  // A zero time means that there has been no output yet, and the window does not apply.
  if (lastOutput && now - lastOutput < m_dwOutputWindowMs) {
    watch.progress = true;
    return;
  }
  HANDLE tool = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, watch.dwToolId);
  if (!tool) return;
  IO_COUNTERS counters{};
  const BOOL read = GetProcessIoCounters(tool, &counters);
  CloseHandle(tool);
  if (!read) return;  // progress stays as it was
  if (counters.ReadOperationCount != watch.tool.ReadOperationCount ||
      counters.WriteOperationCount != watch.tool.WriteOperationCount) {
    watch.tool = counters;
    watch.progress = true;
    return;
  }
  // The children are listed once per request, at the first check that finds the tool itself quiet.
  // Later checks use the same list and do not pay for another snapshot.
  if (!watch.childrenListed) {
    watch.childrenListed = true;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
      PROCESSENTRY32W entry{};
      // Process32FirstW fails unless the size is filled in first.
      entry.dwSize = sizeof entry;
      for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == watch.dwToolId) watch.children.push_back(entry.th32ProcessID);
      CloseHandle(snapshot);
    }
  }
  ULONGLONG reads = 0, writes = 0;
  for (DWORD child : watch.children) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child);
    if (!h) continue;
    IO_COUNTERS c{};
    if (GetProcessIoCounters(h, &c)) {
      reads += c.ReadOperationCount;
      writes += c.WriteOperationCount;
    }
    CloseHandle(h);
  }
  // This is the one place where progress can become false. The sums are tested for any difference,
  // not for growth: if children with 40 and 10 reads drop to the first alone, 50 turns into 40 and
  // that counts as progress. With no children both sums stay 0.
  watch.progress = reads != watch.childReads || writes != watch.childWrites;
  if (watch.progress) {
    watch.childReads = reads;
    watch.childWrites = writes;
  }
}

bool VXETWrapper::ProcessRun(const std::u16string& strArgs, std::u16string& strReply, std::u16string& strErrors,
                             bool bForward) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::ProcessRun", __LINE__, kEtWrapperSource);
  strReply.clear();
  strErrors.clear();
  if (!ProcessOpen() || !m_pProcess) return false;
  // Valid until ProcessClose deletes the object. On the path that kills the tool it must not be
  // used afterwards.
  VXETProcess* process = m_pProcess;
  process->m_bForwardOutput = bForward;
  ClearProcessOutput();
  SetReplyComplete(false);
  bool result = false;
  if (!WriteProcessFile(strArgs)) {
    // A refused request sent nothing, so no reply will come to mark it complete. The tool itself
    // keeps running and can take the next request.
    SetReplyComplete(true);
  } else {
    const DWORD interval = strArgs.find(u"listx") != std::u16string::npos ? m_dwPollListxMs : m_dwPollMs;
    // The limit is a number of polls. With an idle limit of 60000 ms and an interval of 500 ms it
    // is 120, and the loop gives up at the 121st idle poll. The inner maximum prevents a division
    // by zero, the outer one a limit of no polls.
    const ULONGLONG idleLimit = std::max<DWORD>(1, m_dwIdleLimitMs / std::max<DWORD>(1, interval));
    ULONGLONG idlePolls = 0;
    ULONGLONG lastActivity = m_nLastActivity;
    ULONGLONG lastCheck = 0;
    SHangWatch watch;
    watch.dwToolId = process->Id();
    bool hung = false;
    while (process->IsProcessAlive() && !m_bReplyComplete) {
      const ULONGLONG now = GetTickCount64();
      if (lastCheck == 0 || now - lastCheck > m_dwProgressCheckMs) {
        CheckProgress(watch);
        // The clock is read again because the check itself takes time; the pause is measured from
        // its end.
        lastCheck = GetTickCount64();
      }
      // Returns at once when the reply is complete and otherwise after the interval. The result is
      // not needed, since the loop condition tests the flag and the process.
      WaitForSingleObject(m_hReplyEvent, interval);
      const ULONGLONG activity = m_nLastActivity;
      // A poll is idle only if nothing arrived during it and the last check saw no progress.
      // Either sign alone keeps it from being counted.
      if (activity == lastActivity && !watch.progress) ++idlePolls;
      lastActivity = activity;
      if (idlePolls > idleLimit) {
        if (m_pLog) {
          CString text;
          text.Format(u"    VXWrapper hangs in ProcessRun for %lu ms.", static_cast<DWORD>(idleLimit * interval));
          m_pLog->AddError(text.GetString(), __LINE__, kEtWrapperSource);
          m_pLog->AddError(strArgs.c_str(), __LINE__, kEtWrapperSource);
        }
        hung = true;
        break;
      }
    }
    // The loop also ends when the tool dies. A reply that was completed before that is still used;
    // without one, the run counts as failed.
    if (!hung && m_bReplyComplete) {
      strReply = process->Reply();
      strErrors = process->ErrorText();
      // A file that needed no change is no failure. The text is changed to a warning before the
      // search for "Error:" below, which would otherwise make the result false.
      const std::u16string from = u"Error: Nothing to write", to = u"Warning: Nothing to write";
      for (size_t at = strErrors.find(from); at != std::u16string::npos; at = strErrors.find(from, at + to.size()))
        strErrors.replace(at, from.size(), to);
      // The reply and the error text are handed back even when the result is false, so the caller
      // can show what the tool said.
      result = strErrors.find(u"Error:") == std::u16string::npos;
    } else {
      // A tool that hung or died is discarded together with any partial output. The next
      // ProcessRun starts a new one through ProcessOpen.
      ProcessClose(true);
    }
  }
  // Tests the member and not the local pointer, because the kill above deletes the object and
  // nulls the member.
  if (!bForward && m_pProcess) m_pProcess->m_bForwardOutput = true;
  m_strErrorOutput = strErrors;
  return result;
}

bool VXETWrapper::Version(std::u16string& strVersion) {
  // The tool is asked once and the answer kept. A failed or blank answer leaves the text empty, so
  // the next call asks again.
  if (!m_strVersion.empty()) {
    strVersion = m_strVersion;
    return true;
  }
  std::u16string reply, errors;
  // Forwarding is off, so the version text does not reach OnWriteProcessStdOut as if it belonged
  // to a write.
  if (!ProcessRun(u"-ver\r\n-execute9999\r\n", reply, errors, false)) return false;
  const size_t first = reply.find_first_not_of(u" \t\r\n");
  const size_t last = reply.find_last_not_of(u" \t\r\n");
  m_strVersion = first == std::u16string::npos ? std::u16string() : reply.substr(first, last - first + 1);
  strVersion = m_strVersion;
  return !m_strVersion.empty();
}

namespace {

// The last-write time of a file as stored, the file opened (a link followed).
bool EtWrapperLastWrite(const std::u16string& path, COleDateTime& date) {
  // An access of 0 is enough to query the times, and sharing everything lets the call work while
  // others read, write or delete the file.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME written{};
  const BOOL ok = GetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  SYSTEMTIME st{};
  // The conversion keeps the file time in UTC, so the resulting date is UTC and not local time.
  if (!ok || !FileTimeToSystemTime(&written, &st)) return false;
  date = COleDateTime(st);
  return date.GetStatus() == COleDateTime::valid;
}

}  // namespace

bool VXETWrapper::FileDate(COleDateTime& date) { return EtWrapperLastWrite(m_strExecutable, date); }

bool VXETWrapper::ETConfigFileDate(COleDateTime& date) { return EtWrapperLastWrite(ConfigPath(), date); }

bool VXETWrapper::ParseTime(LPCWSTR lpszText, int& nHour, int& nMinute, int& nSecond, int& nFraction,
                            int& nZoneHours, int& nZoneMinutes, bool& bHasZone) {
  nHour = nMinute = nSecond = nFraction = nZoneHours = nZoneMinutes = 0;
  bHasZone = false;
  const std::string text = EtWrapperAscii(lpszText);
  if (text.size() < 5) return false;
  size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n')) ++p;
  // Checked again because the leading blanks have been skipped; the shortest time is "HH:MM".
  if (text.size() - p < 5) return false;
  const char* c = text.c_str() + p;
  size_t left = text.size() - p;
  // Fewer than eight characters cannot hold "HH:MM:SS", so hours and minutes are read and the
  // seconds stay 0, as in "10:30" or "10:30Z".
  if (left < 8) {
    if (std::sscanf(c, "%d:%d", &nHour, &nMinute) != 2) return false;
    c += 5;
    left -= 5;
  } else {
    if (std::sscanf(c, "%d:%d:%d", &nHour, &nMinute, &nSecond) != 3) return false;
    // The fields are taken as two digits each. In "10:30:45.12+02:00" this leaves ".12+02:00", the
    // fraction step then takes 12 and leaves "+02:00" for the zone.
    c += 8;
    left -= 8;
  }
  if (left == 0) return true;
  if (*c == 'Z' || *c == 'z') {
    bHasZone = true;
    return true;
  }
  if (*c == '.' && left >= 3) {
    std::sscanf(c, ".%d", &nFraction);
    c += 3;
    left -= 3;
  }
  if (left > 0 && (*c == 'Z' || *c == 'z')) {
    bHasZone = true;
    return true;
  }
  if (left >= 6 && (*c == '+' || *c == '-')) {
    // Read from behind the sign, which is applied afterwards. In "-00:30" the hour is 0 and could
    // not carry the sign itself.
    const int read = std::sscanf(c + 1, "%d:%d", &nZoneHours, &nZoneMinutes);
    if (*c == '-') {
      nZoneHours = -nZoneHours;
      // Both parts get the sign, so that hours times 60 plus minutes is right: "-05:30" gives -5
      // and -30, together -330 minutes.
      nZoneMinutes = -nZoneMinutes;
    }
    bHasZone = true;
    return read == 2;
  }
  // Text after the time that is neither a fraction nor a zone is ignored, and the time still
  // counts as read.
  return true;
}

namespace {

// Minutes east of UTC of the system's zone now, daylight time included.
int EtWrapperLocalOffsetMinutes() {
  TIME_ZONE_INFORMATION tz{};
  const DWORD kind = GetTimeZoneInformation(&tz);
  LONG bias = tz.Bias;
  if (kind == TIME_ZONE_ID_DAYLIGHT) bias += tz.DaylightBias;
  // Windows defines the bias as UTC minus local time, hence the change of sign. A bias of -60 with
  // a daylight bias of -60 gives 120 minutes east.
  return -static_cast<int>(bias);
}

bool EtWrapperFinish(int year, int month, int day, bool timeRead, int hour, int minute, int second, bool toLocal,
                     bool hasZone, int zoneHours, int zoneMinutes, COleDateTime& result) {
  if (toLocal && hasZone) {
    result.SetDateTime(year, month, day, hour, minute, second);
    if (result.GetStatus() != COleDateTime::valid) return false;
    // The difference between the two zones. For 00:30 at +02:00 on a system 60 minutes east of UTC
    // the shift is 60 - 120 = -60, so the result is 23:30 on the day before.
    const int shift = EtWrapperLocalOffsetMinutes() - (zoneHours * 60 + zoneMinutes);
    result += COleDateTimeSpan(0, 0, shift, 0);
    return result.GetStatus() == COleDateTime::valid;
  }
  if (timeRead)
    result.SetDateTime(year, month, day, hour, minute, second);
  else
    result.SetDateTime(year, month, day, 0, 0, 0);
  return result.GetStatus() == COleDateTime::valid;
}

}  // namespace

bool VXETWrapper::ParseDateTime(LPCWSTR lpszText, COleDateTime& result, int& nFraction, bool bToLocal,
                                bool* pbHasZone, int* pnZoneHours, int* pnZoneMinutes) {
  // Marked invalid first, so the early returns below leave a result that cannot be mistaken for a
  // date. The optional outputs are zeroed for the same reason.
  result.SetStatus(COleDateTime::invalid);
  nFraction = 0;
  if (pbHasZone) *pbHasZone = false;
  if (pnZoneHours) *pnZoneHours = 0;
  if (pnZoneMinutes) *pnZoneMinutes = 0;
  const std::string text = EtWrapperAscii(lpszText);
  // Ten characters hold "YYYY:MM:DD", the shortest text accepted.
  if (text.size() < 10) return false;
  int year = 0, month = 0, day = 0;
  if (std::sscanf(text.c_str(), "%d:%d:%d", &year, &month, &day) != 3) return false;
  int hour = 0, minute = 0, second = 0, zoneHours = 0, zoneMinutes = 0;
  bool hasZone = false;
  // In "2024:05:01 10:30:00" the time part begins at index 10 with the blank, which ParseTime
  // skips. A time that is missing or cannot be read does not fail the call: the date is then
  // returned at midnight.
  const bool timeRead = text.size() > 10 &&
                        ParseTime(lpszText + 10, hour, minute, second, nFraction, zoneHours, zoneMinutes, hasZone);
  if (pbHasZone) *pbHasZone = hasZone;
  if (hasZone) {
    if (pnZoneHours) *pnZoneHours = zoneHours;
    if (pnZoneMinutes) *pnZoneMinutes = zoneMinutes;
  }
  return EtWrapperFinish(year, month, day, timeRead, hour, minute, second, bToLocal, hasZone, zoneHours, zoneMinutes,
                         result);
}

bool VXETWrapper::ParseTime(LPCWSTR lpszText, COleDateTime& result, int& nFraction, bool bToLocal, bool* pbHasZone,
                            int* pnZoneHours, int* pnZoneMinutes) {
  result.SetStatus(COleDateTime::invalid);
  nFraction = 0;
  if (pbHasZone) *pbHasZone = false;
  if (pnZoneHours) *pnZoneHours = 0;
  if (pnZoneMinutes) *pnZoneMinutes = 0;
  int hour = 0, minute = 0, second = 0, zoneHours = 0, zoneMinutes = 0;
  bool hasZone = false;
  const bool timeRead = ParseTime(lpszText, hour, minute, second, nFraction, zoneHours, zoneMinutes, hasZone);
  if (pbHasZone) *pbHasZone = hasZone;
  if (hasZone) {
    if (pnZoneHours) *pnZoneHours = zoneHours;
    if (pnZoneMinutes) *pnZoneMinutes = zoneMinutes;
  }
  // There is no date to fall back on here, so a time that cannot be read fails the call and the
  // result stays invalid.
  if (!timeRead) return false;
  // The time of day on the zero date (30 December 1899).
  return EtWrapperFinish(1899, 12, 30, true, hour, minute, second, bToLocal, hasZone, zoneHours, zoneMinutes, result);
}
