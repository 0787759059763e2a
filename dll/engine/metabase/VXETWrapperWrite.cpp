// The write side of the metadata driver: the argument writer that callers
// fill with tag commands, and one request per file that writes the XMP
// sidecar, the file itself and the copy of the XMP values into the file's
// EXIF, IPTC, GPS and PDF metadata through the tool's conversion argument
// files; the per-file verdicts parsed from the tool's error output; the
// sidecar creation, copies between files, removals and raw runs.
#include <algorithm>
#include <cmath>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXNLS.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXETProcess.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXETWriteJournal.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "win32/Format.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/TimeZone.h"

namespace {

constexpr char16_t kEtWriteSource[] = u"VXETWrapper";
constexpr char16_t kEtWriteVersion[] = u"5,8,0,3";
// The engine options the write takes.
constexpr int kEtWriteOptIPTCZone = 184;
// A missing or null value counts as switched on, see the fallback in Write.
constexpr int kEtWriteOptMWG = 199;
// Standard tag slots: XMP photoshop DateCreated and XMP xmp CreateDate.
constexpr int kEtWriteSlotDateCreated = 115;
constexpr int kEtWriteSlotCreateDate = 116;

// Opening lines for the requests that do not build their own options from the write flags. The
// text ends with a line break, so further lines can be appended directly. Paths go out as UTF-8,
// hence the file name charset. ExifTool forgets its options after each -execute, so every command
// of a request has to start with them again.
constexpr char16_t kEtWriteHead[] = u"-overwrite_original_in_place\r\n-m\r\n-charset\r\nFILENAME=UTF8\r\n";

// Goes through CString, so it follows the upper-casing of MakeUpper; used for extensions and for
// comparing command prefixes without regard to case.
std::u16string EtWriteUpper(const std::u16string& text) {
  CString upper(text.c_str());
  upper.MakeUpper();
  return upper.GetString();
}

// Text made up of blanks alone comes back empty instead of running into substr with npos.
std::u16string EtWriteTrim(const std::u16string& text) {
  const size_t first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string::npos) return {};
  return text.substr(first, text.find_last_not_of(u" \t\r\n") - first + 1);
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// ends normally: "&" becomes "&amp;" once and the new "&" is not matched again. The searched text
// must not be empty, as it would match at every position.
void EtWriteReplaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::u16string EtWriteExtension(const std::u16string& path) {
  return VXFileSystem::GetExtFromFileName(CString(path.c_str())).GetString();
}

// Plain ASCII only, so accented letters, wildcards, blanks and operators in tag names fail the
// checks that build on this.
bool EtWriteIsWordChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
}

// Gives null for a missing store, a missing engine, an unknown option and an option without a
// value alike, so a caller needs just one check before falling back to its default.
const VXProperty* EtWriteOption(VXMetabase* store, int id) {
  CRKEngine5* engine = store ? store->Engine() : nullptr;
  const VXProperty* property = engine ? engine->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? property : nullptr;
}

// "-@" makes the tool read further arguments from the named file; the option and the path must be
// on separate lines. The folder is expected to end with its backslash.
std::u16string EtWriteArgFile(const std::u16string& folder, const char16_t* name) {
  return u"-@\r\n" + folder + name + u"\r\n";
}

}  // namespace

// ---- the argument writer

VXETWrapper::Writer::Writer(VXETWrapper* owner, UINT flags) : m_nFlags(flags), m_strSeparator(u","), m_pOwner(owner) {}

// Turns a raw value into text that fits on one argument line and that the tool decodes back under
// -ex. The ampersand has to be replaced first: done later, it would also hit the references added
// here and the file would end up holding "&#x22;" as literal text. Example: the value A"B followed
// by a tab becomes A&#x22;B&#x9;.
void VXETWrapper::Writer::CleanValue(std::u16string& value) {
  // The tool decodes references under -ex: an "&" of the text is one too.
  EtWriteReplaceAll(value, u"&", u"&amp;");
  // Besides being decoded again, an escaped quote cannot upset the quote counting in ParseResult
  // if the tool repeats the value in a message.
  EtWriteReplaceAll(value, u"\"", u"&#x22;");
  // Every control character, not just the line breaks: the line rule
  // refuses them, and the tool gives each reference back as the character.
  std::u16string escaped;
  escaped.reserve(value.size());
  for (const char16_t c : value) {
    if (c >= 0x20 && c != 0x7F) {
      escaped += c;
      continue;
    }
    static const char16_t kHex[] = u"0123456789ABCDEF";
    escaped += u"&#x";
    // The high digit is left out when it is zero: a line feed gives &#xA;, while 0x7F gives
    // &#x7F;. Two digits are enough because only codes below 0x20 and 0x7F get here.
    if (c >= 0x10) escaped += kHex[c >> 4];
    escaped += kHex[c & 0xF];
    escaped += u';';
  }
  value = std::move(escaped);
  // Only the first blank needs this, as a blank inside the line stays as it is: " a b" becomes
  // "&#x20;a b".
  if (!value.empty() && value[0] == u' ') value.replace(0, 1, u"&#x20;");
}

// Puts the list separator in front of the commands, as one entry that holds two lines. With "," a
// value "red,blue" set on a list tag is stored as two items. An empty separator or eWriteNoSep
// leaves the values whole. It changes the writer itself, so Write calls it just once, after the
// check for an empty writer.
bool VXETWrapper::Writer::PrepareWrite(VXETWrapper*, ULONG writeFlags) {
  if ((writeFlags & eWriteNoSep) == 0 && !m_strSeparator.empty())
    m_commands.insert(m_commands.begin(), u"-sep\r\n" + m_strSeparator);
  return true;
}

// The separator and the flags survive. The -sep entry made by PrepareWrite goes with the commands,
// so the next Write adds it anew.
void VXETWrapper::Writer::Reset() {
  m_commands.clear();
  m_refused.clear();
}

// A null keeps the current separator; an empty string switches the splitting off.
void VXETWrapper::Writer::SetSep(LPCWSTR separator) {
  if (separator) m_strSeparator = separator;
}

// Takes a raw line: neither the tag name is checked nor the value escaped, so the caller must pass
// a complete argument with its references already written for -ex. This is the way for forms that
// the name check refuses, such as wildcards or copies between tags.
void VXETWrapper::Writer::AddCommand(LPCWSTR text) {
  if (text && *text) m_commands.push_back(std::u16string(text) + u"\r\n");
}

// Accepts group parts and a tag name joined by colons, with an optional "#" at the end, which asks
// the tool for the unconverted value. "XMP-dc:Title" and "EXIF:Orientation#" pass. "EXIF:" and
// "XMP::Title" fail on an empty part, "-all" on its leading dash, and "EXIF:Offset*" on the star.
bool VXETWrapper::Writer::IsToolTagName(const std::u16string& name) {
  std::u16string body = name;
  if (!body.empty() && body.back() == u'#') body.pop_back();
  if (body.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t colon = body.find(u':', start);
    const size_t end = colon == std::u16string::npos ? body.size() : colon;
    // The length test must come first: for a name ending in a colon, start is already at the end
    // of the text. A part starting with a dash is refused because it would read as an option or,
    // doubled, as an exclusion.
    if (end == start || body[start] == u'-') return false;
    for (size_t k = start; k < end; ++k)
      if (!EtWriteIsWordChar(body[k])) return false;
    if (colon == std::u16string::npos) return true;
    start = colon + 1;
  }
}

// "en-US" and "x-default" pass; "en_US" is refused because the underscore counts as a word
// character but not as part of a language code.
bool VXETWrapper::Writer::IsLanguageTag(const std::u16string& lang) {
  if (lang.empty() || lang[0] == u'-') return false;
  return std::all_of(lang.begin(), lang.end(), [](char16_t c) { return c != u'_' && EtWriteIsWordChar(c); });
}

// The common path of the setters, so that each name is checked and each value escaped in one
// place. A refused command is not queued but noted in m_refused, which Write later turns into an
// error for the file. A null value gives just the operator, as in "-EXIF:Artist=", which deletes
// the tag. The line has no line break; Write adds it.
bool VXETWrapper::Writer::AddTagCommand(LPCWSTR tag, LPCWSTR lang, const char16_t* op, const std::u16string* value) {
  const std::u16string name = tag ? tag : u"";
  const std::u16string language = lang ? lang : u"";
  // A "<", "=", "+" or blank in either would make another command of the
  // line (a copy from a tag or file, another operation).
  if (!IsToolTagName(name)) {
    m_refused.push_back(u"tag name '" + name + u"'");
    return false;
  }
  if (!language.empty() && !IsLanguageTag(language)) {
    m_refused.push_back(u"language '" + language + u"' of " + name);
    return false;
  }
  std::u16string command = u"-" + name;
  // The tool expects the language behind the tag name, as in "-XMP-dc:Title-de=Haus".
  if (!language.empty()) command += u"-" + language;
  command += op;
  if (value) {
    std::u16string cleaned = *value;
    CleanValue(cleaned);
    command += cleaned;
  }
  m_commands.push_back(std::move(command));
  return true;
}

// A null value deletes the tag and ignores the language. An empty value with a language keeps it
// in the line, so that the deletion is aimed at this language alone.
void VXETWrapper::Writer::Set(LPCWSTR tag, LPCWSTR value, LPCWSTR lang) {
  if (!value) {
    AddTagCommand(tag, nullptr, u"=", nullptr);
    return;
  }
  const std::u16string text = value;
  AddTagCommand(tag, lang, u"=", &text);
}

// With assign the tool replaces the stored list by the items assigned in the same command, so
// several assigned items still end up together. Without it the item is added to what the file
// holds. A null value does nothing, unlike in Set.
void VXETWrapper::Writer::AddListItem(LPCWSTR tag, LPCWSTR value, LPCWSTR lang, bool assign) {
  if (!value) return;
  const std::u16string text = value;
  AddTagCommand(tag, lang, assign ? u"=" : u"+=", &text);
}

void VXETWrapper::Writer::RemoveListItem(LPCWSTR tag, LPCWSTR value, LPCWSTR lang) {
  if (!value) return;
  const std::u16string text = value;
  AddTagCommand(tag, lang, u"-=", &text);
}

// Queues "-=" for the old item and "+=" for the new one, so other items of the list stay. A null
// new value makes it a plain removal; a null old value does nothing, not even add the new item.
void VXETWrapper::Writer::ReplaceListItem(LPCWSTR tag, LPCWSTR oldValue, LPCWSTR newValue, LPCWSTR lang) {
  if (!oldValue) return;
  RemoveListItem(tag, oldValue, lang);
  if (!newValue) return;
  const std::u16string text = newValue;
  AddTagCommand(tag, lang, u"+=", &text);
}

void VXETWrapper::Writer::RemoveTag(LPCWSTR tag) { AddTagCommand(tag, nullptr, u"=", nullptr); }

void VXETWrapper::Writer::RemoveGroup(LPCWSTR group) {
  const std::u16string name = group ? group : u"";
  // Reading the last character is fine here because the name check has already refused an empty
  // name. The "#" has to go too, since ":all=" is appended: "XMP" gives "-XMP:all=".
  if (!IsToolTagName(name) || name.back() == u'#') {
    m_refused.push_back(u"group name '" + name + u"'");
    return;
  }
  m_commands.push_back(u"-" + name + u":all=");
}

// Has no colon, so Write treats it as belonging to no metadata group and passes it on without the
// group filters.
void VXETWrapper::Writer::RemoveAll() { m_commands.push_back(u"-all="); }

// Maps a date kind to the tags written for it. The kinds without a prefix write EXIF and XMP
// together to keep both in step. The creation date pairs EXIF CreateDate with XMP
// DateTimeDigitized, as the two standards name the same moment differently. An unknown kind gives
// no tags and therefore no command.
std::vector<std::u16string> VXETWrapper::Writer::DateTimeTags(EDateTimeTag kind) {
  switch (kind) {
    case eEXIFDateTimeOriginal: return {u"EXIF:DateTimeOriginal"};
    case eEXIFCreateDate: return {u"EXIF:CreateDate"};
    case eEXIFModifyDate: return {u"EXIF:ModifyDate"};
    case eXMPDateTimeOriginal: return {u"XMP:DateTimeOriginal"};
    case eXMPDateTimeDigitized: return {u"XMP:DateTimeDigitized"};
    case eXMPModifyDate: return {u"XMP:ModifyDate"};
    case eDateTimeOriginal: return {u"EXIF:DateTimeOriginal", u"XMP:DateTimeOriginal"};
    case eCreateDate: return {u"EXIF:CreateDate", u"XMP:DateTimeDigitized"};
    case eModifyDate: return {u"EXIF:ModifyDate", u"XMP:ModifyDate"};
  }
  return {};
}

// A null text is taken as empty, which gives "-tag=" and so clears the date.
void VXETWrapper::Writer::SetDateTime(LPCWSTR tag, LPCWSTR text) {
  const std::u16string value = text ? text : u"";
  AddTagCommand(tag, nullptr, u"=", &value);
}

void VXETWrapper::Writer::SetDateTime(EDateTimeTag kind, LPCWSTR text) {
  for (const std::u16string& tag : DateTimeTags(kind)) SetDateTime(tag.c_str(), text);
}

// Writes the date in the EXIF form with colons, followed by the fraction and then the zone; the
// tool expects this order. A fraction of 25 with a zone of one hour ahead ends the text with
// ".25+01:00".
void VXETWrapper::Writer::SetDateTime(LPCWSTR tag, const COleDateTime& date, LONG subSeconds, const STimeZone* zone) {
  CString text;
  text.Format(u"%04d:%02d:%02d %02d:%02d:%02d", date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(),
              date.GetMinute(), date.GetSecond());
  // -1 stands for no fraction; 0 is a real value and writes ".0".
  if (subSeconds != -1) {
    CString withFraction;
    withFraction.Format(u"%s.%ld", text.GetString(), subSeconds);
    text = withFraction;
  }
  std::u16string value = text.GetString();
  if (zone) value += zone->ToString();
  AddTagCommand(tag, nullptr, u"=", &value);
}

void VXETWrapper::Writer::SetDateTime(EDateTimeTag kind, const COleDateTime& date, LONG subSeconds,
                                      const STimeZone* zone) {
  for (const std::u16string& tag : DateTimeTags(kind)) SetDateTime(tag.c_str(), date, subSeconds, zone);
}

// Six commands, each value next to its reference tag, since EXIF keeps the hemisphere and the side
// of sea level apart from the number. "%f" gives six decimals, so 12.3456789 is sent as 12.345679.
void VXETWrapper::Writer::SetGPSCoordinates(const SGPSCoordinates& coordinates) {
  CString number;
  number.Format(u"%f", coordinates.dLatitude);
  std::u16string text = number.GetString();
  AddTagCommand(u"GPS:GPSLatitude", nullptr, u"=", &text);
  AddTagCommand(u"GPS:GPSLatitudeRef", nullptr, u"=", &coordinates.strLatitudeRef);
  number.Format(u"%f", coordinates.dLongitude);
  text = number.GetString();
  AddTagCommand(u"GPS:GPSLongitude", nullptr, u"=", &text);
  AddTagCommand(u"GPS:GPSLongitudeRef", nullptr, u"=", &coordinates.strLongitudeRef);
  number.Format(u"%f", coordinates.dAltitude);
  text = number.GetString();
  AddTagCommand(u"GPS:GPSAltitude", nullptr, u"=", &text);
  // Height zero counts as above sea level. The words are the tool's readable form of the value,
  // which it converts to the stored number.
  const std::u16string ref = coordinates.dAltitude >= 0 ? u"Above Sea Level" : u"Below Sea Level";
  AddTagCommand(u"GPS:GPSAltitudeRef", nullptr, u"=", &ref);
}

// UTC wins over the other fields and gives "Z". Otherwise the sign comes from bPositive and the
// numbers are unsigned: false, 3 and 30 give "-03:30".
std::u16string VXETWrapper::Writer::STimeZone::ToString() const {
  if (bUTC) return u"Z";
  CString text;
  text.Format(bPositive ? u"+%02d:%02d" : u"-%02d:%02d", static_cast<int>(nHours), static_cast<int>(nMinutes));
  return text.GetString();
}

void VXETWrapper::Writer::STimeZone::SetFromCurrentTZ() {
  TIME_ZONE_INFORMATION tz{};
  const DWORD kind = GetTimeZoneInformation(&tz);
  // Windows counts the bias as UTC minus local time in minutes, the opposite of the sign in a date
  // text, hence the negation below. Central Europe in summer: -60 plus a daylight bias of -60 is
  // -120, the offset becomes 120, and the result is +02:00.
  LONG bias = tz.Bias;
  if (kind == TIME_ZONE_ID_DAYLIGHT) bias += tz.DaylightBias;
  const LONG offset = -bias;
  bUTC = offset == 0;
  bPositive = offset > 0;
  // Sign and amount are split before the division, so an offset of -210 gives 3 hours and 30
  // minutes instead of negative parts.
  const LONG absolute = offset < 0 ? -offset : offset;
  nHours = static_cast<UINT>(absolute / 60);
  nMinutes = static_cast<UINT>(absolute % 60);
}

// ---- the write request

std::u16string VXETWrapper::CreatorTool() {
  std::u16string version = kEtWriteVersion;
  std::replace(version.begin(), version.end(), u',', u'.');
  return u"Quelltar Orvida " + version + u" (Windows)";
}

// Must come last in the command, after the conversion files whose effect it corrects; "@" names
// the file being written as the source.
std::u16string VXETWrapper::KeepExifTimeZonesArgs() {
  // The argument file's composite dates write the time zones as well, which
  // EXIF before version 2.31 does not know (the file then fails validation),
  // and an exclusion does not reach what a composite writes: they are
  // cleared after the copy and copied back from the target as it was.
  return u"-EXIF:OffsetTime*=\r\n-tagsfromfile\r\n@\r\n-EXIF:OffsetTime*\r\n";
}

// For "C:\tools\exiftool.exe" this gives "C:\tools\arg_files\". Without a folder in the executable
// path the result is relative.
std::u16string VXETWrapper::ArgFilesFolder() const {
  const size_t slash = m_strExecutable.find_last_of(u"\\/");
  return (slash == std::u16string::npos ? std::u16string() : m_strExecutable.substr(0, slash + 1)) + u"arg_files\\";
}

// Builds one request text from the writer's commands and sends it in a single run. First come the
// passes that write the sidecar or the file, then the sync from XMP to the native tags, then the
// closing -execute9999. The result is true only if the run succeeded and no command was refused;
// verdicts on single files are in results, not in the return value.
bool VXETWrapper::Write(VXMetabase* store, const SFileNamePair& file, Writer& writer, CResultMap& results,
                        ULONG flags, std::u16string* request) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::Write", __LINE__, kEtWriteSource);
  try {
    if (!ProcessOpen()) return false;
    // A refused name leaves its command out; the file does not count as written.
    std::u16string refused;
    for (const std::u16string& text : writer.Refused()) refused += (refused.empty() ? u"" : u", ") + text;
    // Must run after ParseResult, which clears the map and would lose this entry. It replaces any
    // verdict the tool gave for the file, so a refusal is not hidden by an otherwise successful
    // write.
    auto reportRefused = [&]() {
      if (refused.empty()) return;
      SResult& result = results[file.strFileName];
      result.strMessage = u"Error: refused " + refused;
      result.nKind = SResult::eError;
      if (m_pLog)
        m_pLog->AddWarning((u"ExifTool: commands left out for " + file.strFileName + u": " + refused).c_str(), 1,
                           __LINE__, kEtWriteSource);
    };
    // Nothing to write counts as success, unless the writer is empty because its commands were
    // refused.
    if (writer.IsEmpty()) {
      results[file.strFileName] = SResult();
      reportRefused();
      return refused.empty();
    }
    if (!writer.PrepareWrite(this, flags)) {
      results[file.strFileName] = SResult{u"", SResult::eWarning};
      return false;
    }

    CRKEngine5* engine = store ? store->Engine() : nullptr;
    const std::u16string argFolder = ArgFilesFolder();
    // Without a file of its own the sidecar's extension decides. It includes the dot and is
    // upper-cased for the comparisons below.
    std::u16string extension = EtWriteUpper(EtWriteExtension(file.strFileName.empty() ? file.strWBFileName : file.strFileName));
    SVXPIMetadataInfo::SOptions options;
    bool handled = false;
    if (!extension.empty()) {
      if (engine) engine->GetMDOptions(CString(extension.c_str()), options);
      handled = IsSupportedExtension(extension, false);
    }
    const bool isXMPFile = extension == u".XMP";
    const bool isPDF = extension == u".PDF";
    const bool wbExists = !file.strWBFileName.empty() && VXFileSystem::FileExistsStatic(CString(file.strWBFileName.c_str()));
    const bool fileExists = !file.strFileName.empty() && VXFileSystem::FileExistsStatic(CString(file.strFileName.c_str()));

    // Where the XMP goes.
    bool xmpToSidecar = !(handled && (options.XMP & SVXPIMetadataInfo::MDWrite) &&
                          !((options.User & SVXPIMetadataInfo::UFFavorXMPSidecar) && wbExists) &&
                          (options.User & SVXPIMetadataInfo::UFForceXMPSidecar) == 0 &&
                          ((options.XMP & SVXPIMetadataInfo::MDDefaultWrite) || (options.User & SVXPIMetadataInfo::UFEmbedXMP)));
    if (isXMPFile) xmpToSidecar = false;

    bool hasXMP = false;
    bool xmpOnly = true;
    for (const std::u16string& command : writer.Commands()) {
      // Commands without a group, such as -sep or -all=, do not influence where the write goes.
      if (command.find(u':') == std::u16string::npos) continue;
      if (EtWriteUpper(EtWriteTrim(command)).find(u"-XMP") != std::u16string::npos)
        hasXMP = true;
      else
        xmpOnly = false;
    }

    const UINT fileId = file.nFileId;
    // These stay false without a store or a file id, and then IPTC and EXIF commands get through
    // only if the user allows creating such blocks.
    const bool fileHasIPTC = store && fileId && store->HasIPTC(fileId);
    const bool fileHasEXIF = store && fileId && store->HasEXIF(fileId);
    const bool fileHasGPS = store && fileId && store->HasGPS(fileId);
    const bool mayIPTC = options.WriteIPTC() && (fileHasIPTC || options.UserAllowCreateIPTCEXIF());
    const bool mayEXIF = options.WriteEXIF() && (fileHasEXIF || options.UserAllowCreateIPTCEXIF());
    const bool mayPDF = options.WritePDF() && isPDF;

    std::u16string writeCharsets;
    const std::pair<ECharSetType, const char16_t*> writeSets[] = {
        {eCharSetExifToolWrite, u"exiftool"}, {eCharSetIPTCWrite, u"IPTC"}, {eCharSetEXIFWrite, u"EXIF"}};
    // The IPTC and EXIF character sets apply to the native tags, so they are collected apart from
    // the options that every command gets.
    for (const auto& [slot, word] : writeSets)
      if (!m_charSets[slot].empty()) writeCharsets += u"-charset\r\n" + std::u16string(word) + u"=" + m_charSets[slot] + u"\r\n";

    const VXProperty* mwgOption = EtWriteOption(store, kEtWriteOptMWG);
    const bool mwg = mwgOption ? mwgOption->GetBool() : true;

    std::u16string text;
    // The files the tool is asked to write, noted in the journal meanwhile.
    std::vector<std::u16string> writing;
    // The passes: the sidecar (when the XMP goes there), then the file,
    // which takes the XMP itself when there was no sidecar pass.
    const bool sidecarPass = hasXMP && xmpToSidecar;
    std::vector<std::pair<bool, bool>> passes;  // (in the sidecar, writes XMP)
    if (sidecarPass) passes.emplace_back(true, true);
    if (!sidecarPass)
      passes.emplace_back(false, true);
    else if (!xmpOnly)
      passes.emplace_back(false, false);
    for (const auto& [inSidecar, passWritesXMP] : passes) {
      // Each pass is a command of its own ended by -execute, so all options are set again here.
      std::u16string command;
      if (flags & eWriteInPlace) command += u"-overwrite_original_in_place\r\n";
      command += u"-charset\r\nFILENAME=UTF8\r\n";
      if (flags & eWriteVerbose) command += u"-v2\r\n";
      if (flags & eWriteIgnoreMinor) command += u"-m\r\n";
      if (flags & eWriteKeepFileDate) command += u"-P\r\n";
      // Given twice, the option silences warnings as well as status messages; ParseResult then has
      // only errors to work with.
      if (flags & eWriteQuiet) command += u"-q\r\n-q\r\n";
      if ((flags & eWriteNoMWG) == 0) command += u"-use\r\nMWG\r\n";
      command += GetFormattedETCharSetArg();
      command += u"-ex\r\n";

      // Native values are copied into the XMP before the writer's own commands, so a value set
      // explicitly comes later and wins over the copied one. The file must exist because it is the
      // source, even when the target is the sidecar.
      if (handled && passWritesXMP && fileExists) {
        std::u16string block;
        if (flags & eWriteEXIFToXMP) block += EtWriteArgFile(argFolder, u"exif2xmp.args") + u"--Exif:rating\r\n";
        if (flags & eWriteIPTCToXMP) block += EtWriteArgFile(argFolder, u"iptc2xmp.args");
        if (flags & eWriteGPSToXMP) block += EtWriteArgFile(argFolder, u"gps2xmp.args");
        if ((flags & eWritePDFToXMP) && isPDF) block += EtWriteArgFile(argFolder, u"pdf2xmp.args");
        if (!block.empty()) command += u"-tagsfromfile\r\n" + GetSafePathName(file.strFileName.c_str()) + u"\r\n" + block;
      }
      if (!inSidecar && !xmpOnly && (flags & eWriteNoSep) == 0) command += writeCharsets;

      bool tagCommands = false;
      for (std::u16string line : writer.Commands()) {
        // A command of AddCommand ends with its line break already; an
        // empty line would be refused by the line writer.
        while (line.ends_with(u"\r\n")) line.resize(line.size() - 2);
        if (line.empty()) continue;
        // Lines without a colon, like the -sep pair, go into every pass unfiltered, but do not by
        // themselves make the pass worth sending.
        if (line.find(u':') != std::u16string::npos) {
          const std::u16string upper = EtWriteUpper(EtWriteTrim(line));
          const bool isXMPCommand = upper.starts_with(u"-XMP");
          bool drop = false;
          if (isXMPCommand && !passWritesXMP) drop = true;
          // Composite commands stay in the sidecar pass because the tool spreads them over the
          // groups the target can hold; they go to the file as well, since they also clear
          // xmpOnly.
          if (inSidecar && !isXMPCommand && upper.find(u"-COMPOSITE") == std::u16string::npos) drop = true;
          if (!isXMPCommand && upper.find(u"-IPTC:") != std::u16string::npos && !mayIPTC) drop = true;
          // GPS depends on the EXIF permission because GPS tags live in a part of the EXIF block.
          if (!isXMPCommand &&
              (upper.find(u"-EXIF:") != std::u16string::npos || upper.find(u"-IFD0:") != std::u16string::npos ||
               upper.find(u"-GPS:") != std::u16string::npos) &&
              !mayEXIF)
            drop = true;
          if (!isXMPCommand && upper.find(u"-PDF:") != std::u16string::npos && !mayPDF) drop = true;
          if (drop) continue;
          tagCommands = true;
        }
        command += line + u"\r\n";
      }
      // Added after the writer's commands, so the current time replaces any MetadataDate or
      // ModifyDate they set.
      if ((flags & eWriteStampXMP) && (flags & eWriteNoSync) == 0 && passWritesXMP)
        command += u"-XMP:MetadataDate=now\r\n-XMP:ModifyDate=now\r\n";

      // A file whose format takes no metadata has only its sidecar.
      std::u16string target = file.strFileName.empty() ? file.strWBFileName : file.strFileName;
      if (inSidecar) {
        target = file.strWBFileName;
        if (!wbExists) {
          ULONG sidecarFlags = flags;
          if (mwg) sidecarFlags |= 0xF0000;
          // This runs its own request at once, before the text collected here is sent, so the
          // sidecar already holds the file's metadata when the pass adds its changes.
          CreateXMPSidecarFile(file.strFileName, sidecarFlags, &file.strWBFileName);
        }
      }
      // If the filters dropped every tag command, the pass sends nothing at all, including its
      // copies into the XMP and the date stamps.
      if (tagCommands) {
        text += command + GetSafePathName(target.c_str()) + u"\r\n-execute\r\n";
        writing.push_back(target);
      }
    }

    // Runs after the passes in the same request, so the copy reads the XMP just written. Without
    // an XMP command there is nothing new to carry over.
    if ((flags & eWriteNoSync) == 0 && hasXMP) {
      std::u16string command;
      if (flags & eWriteInPlace) command += u"-overwrite_original_in_place\r\n";
      command += u"-charset\r\nFILENAME=UTF8\r\n";
      if (flags & eWriteKeepFileDate) command += u"-P\r\n";
      if (flags & eWriteIgnoreMinor) command += u"-m\r\n";
      command += writeCharsets;
      if (flags & eWriteQuiet) command += u"-q\r\n-q\r\n";
      std::u16string removal;
      std::u16string conversions;
      bool exifConversion = false;
      // Files without an id have no stored knowledge of their EXIF, so they are synced without
      // asking whether they have any.
      if (options.WriteEXIF() && (flags & eWriteSyncEXIF) && (fileId == 0 || options.UserAllowCreateIPTCEXIF() || fileHasEXIF)) {
        conversions += EtWriteArgFile(argFolder, u"xmp2exif.args");
        exifConversion = true;
        removal +=
            u"-EXIF:ImageDescription=\r\n-EXIF:Software=\r\n-EXIF:Copyright=\r\n-EXIF:Artist=\r\n-EXIF:UserComment=\r\n"
            u"-IFD0:ModifyDate=\r\n-IFD0:Rating=\r\n-IFD0:ImageDescription=\r\n-IFD0:Software=\r\n-IFD0:Copyright=\r\n"
            u"-IFD0:Artist=\r\n-IFD0:XPTitle=\r\n-IFD0:XPComment=\r\n-IFD0:XPAuthor=\r\n-IFD0:XPKeywords=\r\n"
            u"-IFD0:XPSubject=\r\n";
      }
      if (options.WriteIPTC() && (flags & eWriteSyncIPTC) && (options.UserAllowCreateIPTCEXIF() || fileHasIPTC)) {
        // New IPTC is marked as UTF-8 before anything else is cleared.
        if (m_charSets[eCharSetIPTCWrite].empty() && !fileHasIPTC) removal.insert(0, u"-IPTC:codedcharacterset=UTF8\r\n");
        conversions += EtWriteArgFile(argFolder, u"xmp2iptc.args");
        const VXProperty* zoneOption = EtWriteOption(store, kEtWriteOptIPTCZone);
        std::u16string zone = zoneOption ? std::u16string(zoneOption->GetString().GetString()) : u"";
        // An option without a sign is taken as ahead of UTC: "02:00" becomes "+02:00". Shorter or
        // empty text switches off the time lines below.
        if (zone.size() == 5) zone = u"+" + zone;
        VXMetabase::CTagValues values(store);
        // IPTC times carry a zone while the stored XMP date may lack one; the option fills the
        // gap. Stored dates are needed for this, hence the store and the file id.
        if (zone.size() >= 5 && store && fileId && store->GetFileValues(fileId, values, nullptr, nullptr, false)) {
          const std::pair<int, const char16_t*> times[] = {{kEtWriteSlotDateCreated, u"-iptc:TimeCreated="},
                                                           {kEtWriteSlotCreateDate, u"-iptc:DigitalCreationTime="}};
          for (const auto& [slot, line] : times) {
            std::vector<VXMetabase::STagValue> stored;
            const UINT tagOid = store->GetTagOid(static_cast<VXMetabase::ETagCacheID>(slot));
            if (!tagOid || !values.GetValue(tagOid, stored) || stored.empty()) continue;
            COleDateTime date;
            int fraction = 0;
            bool hasZone = false;
            // Only dates without their own zone are completed; one with a zone is left to the
            // argument file. A stored time of 10:15:00 with the option "+02:00" gives
            // "-iptc:TimeCreated=10:15:00+02:00". The line stands after the argument file, so it
            // overrides the time copied there.
            if (ParseDateTime(stored.front().value.Value().GetString(), date, fraction, false, &hasZone) && !hasZone) {
              CString time;
              time.Format(u"%02d:%02d:%02d", date.GetHour(), date.GetMinute(), date.GetSecond());
              conversions += line + std::u16string(time.GetString()) + zone + u"\r\n";
            }
          }
        }
        removal +=
            u"-IPTC:By-line=\r\n-IPTC:Caption-Abstract=\r\n-IPTC:CopyrightNotice=\r\n-IPTC:Keywords=\r\n"
            u"-IPTC:ObjectName=\r\n-IPTC:By-lineTitle=\r\n-IPTC:Writer-Editor=\r\n-IPTC:Category=\r\n-IPTC:City=\r\n"
            u"-IPTC:Country-PrimaryLocationName=\r\n-IPTC:Credit=\r\n-IPTC:DateCreated=\r\n-IPTC:TimeCreated=\r\n"
            u"-IPTC:Headline=\r\n-IPTC:SpecialInstructions=\r\n-IPTC:Source=\r\n-IPTC:Province-State=\r\n"
            u"-IPTC:SupplementalCategories=\r\n-IPTC:OriginalTransmissionReference=\r\n-IPTC:Urgency=\r\n"
            u"-IPTC:Country-PrimaryLocationCode=\r\n-IPTC:Sub-location=\r\n-IPTC:DigitalCreationDate=\r\n"
            u"-IPTC:DigitalCreationTime=\r\n";
      }
      if (options.WriteEXIF() && (flags & eWriteSyncGPS) && (options.UserAllowCreateIPTCEXIF() || fileHasGPS)) {
        conversions += EtWriteArgFile(argFolder, u"xmp2gps.args");
        removal += u"-GPS:all=\r\n";
      }
      if (options.WritePDF() && (flags & eWriteSyncPDF) && isPDF) {
        conversions += EtWriteArgFile(argFolder, u"xmp2pdf.args");
        removal +=
            u"-PDF:Title=\r\n-PDF:Author=\r\n-PDF:Subject=\r\n-PDF:Keywords=\r\n-PDF:Creator=\r\n-PDF:Producer=\r\n"
            u"-PDF:CreateDate=\r\n-PDF:ModifyDate=\r\n-PDF:Trapped=\r\n";
      }
      if (!conversions.empty()) {
        // The native tags are cleared first, then filled from the XMP.
        command += removal + u"-tagsfromfile\r\n";
        if ((flags & eWriteSyncNoSource) == 0) {
          // The source is wherever the first pass put the XMP: the sidecar if there was a sidecar
          // pass, otherwise the file itself.
          const std::u16string& source = sidecarPass ? file.strWBFileName : file.strFileName;
          if (!source.empty()) command += GetSafePathName(source.c_str()) + u"\r\n";
        }
        command += conversions;
        if (exifConversion) command += KeepExifTimeZonesArgs();
        const bool readOnly = !file.strFileName.empty() && VXFileSystem::IsReadOnly(CString(file.strFileName.c_str()));
        // Unsupported and read-only files and those marked eNoSync are left out of the sync
        // without an entry in results; their XMP pass above is not affected.
        if (handled && !file.strFileName.empty() && (file.nFlags & SFileNamePair::eNoSync) == 0 && !readOnly) {
          text += command + GetSafePathName(file.strFileName.c_str()) + u"\r\n-execute\r\n";
          writing.push_back(file.strFileName);
        }
      }
    }

    // Closes the whole request, after the plain -execute of each single command. It is sent even
    // if no command was left, and the run then reports on nothing.
    text += u"-execute9999\r\n";
    if (request) *request = text;
    OnWriteBegin(text);
    std::u16string reply;
    // Taken once before the run, so that Begin and End name the same process. The journal entry
    // has to exist before the tool starts to write, or an interrupted write would leave no trace
    // to settle.
    const DWORD tool = m_pProcess ? m_pProcess->Id() : 0;
    VXETWriteJournal::Begin(tool, writing);
    const bool ok = ProcessRun(text, reply, m_strErrorOutput, true);
    if (m_bReplyComplete) {
      VXETWriteJournal::End(tool, writing);
    } else {
      // The tool died or hung and was ended while it wrote: what it left goes now.
      VXETWriteJournal::Settle(m_pLog);
    }
    // This one message is kept out of the log but is still parsed into results below.
    if (!m_strErrorOutput.empty() && m_strErrorOutput.find(u"converting value for ExifIFD:SubSecTime") == std::u16string::npos &&
        m_pLog)
      m_pLog->AddWarning((u"ETWARN:" + m_strErrorOutput).c_str(), 1, __LINE__, kEtWriteSource);
    ParseResult(m_strErrorOutput, results);
    // No complaint from the tool means the file gets a default entry, so the caller finds a
    // verdict for it.
    if (results.empty()) results[file.strFileName] = SResult();
    reportRefused();
    return ok && refused.empty();
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, kEtWriteSource);
    return false;
  }
}

// Works in two rounds over the tool's messages: first the lines of the form "message - file", then
// the "Error opening" lines, which name the file without that dash. Example: "Warning: Bad value -
// C:/a/b.jpg" gives the message "Warning: Bad value" under the key "C:\a\b.jpg". Earlier contents
// of results are lost.
void VXETWrapper::ParseResult(const std::u16string& errors, CResultMap& results) {
  results.clear();
  // Lines; a double-quoted part may hold a line break of its own.
  std::vector<std::u16string> lines;
  std::u16string line;
  bool quoted = false;
  for (char16_t c : errors) {
    if (c == u'"') quoted = !quoted;
    if (!quoted && (c == u'\r' || c == u'\n')) {
      if (!line.empty()) lines.push_back(line);
      line.clear();
      continue;
    }
    line += c;
  }
  if (!line.empty()) lines.push_back(line);
  // The tool names a file by its POSIX path where it was not sent as a line of its own.
  auto fileName = [](std::u16string name) {
    name = EtWriteTrim(name);
    if (name.starts_with(u"/")) {
      if (const auto windows = plat::ToWindowsPath(plat::ToUtf8(name))) return *windows;
    }
    std::replace(name.begin(), name.end(), u'/', u'\\');
    return name;
  };
  for (const std::u16string& entry : lines) {
    const size_t dash = entry.find(u" - ");
    if (dash == std::u16string::npos) continue;
    const std::u16string message = entry.substr(0, dash);
    SResult result{message, message.find(u"Warning:") != std::u16string::npos ? SResult::eWarning : SResult::eError};
    // emplace keeps the first entry, so of several messages about one file the earliest counts.
    results.emplace(fileName(entry.substr(dash + 3)), result);
  }
  std::u16string lastMessage;
  for (const std::u16string& entry : lines) {
    const size_t dash = entry.find(u" - ");
    // Updated before the opening check, so an "Error opening" line without a message of its own
    // gets the latest one seen, or an empty text if none came before.
    if (dash != std::u16string::npos) lastMessage = entry.substr(0, dash);
    const std::u16string opening = u"Error opening ";
    const size_t at = entry.find(opening);
    if (at == std::u16string::npos) continue;
    std::u16string name = EtWriteTrim(entry.substr(at + opening.size()));
    EtWriteReplaceAll(name, u" for writing", u"");
    results.emplace(fileName(name), SResult{lastMessage, SResult::eError});
  }
}

// Creates the sidecar from the file's metadata if the tool supports the format, otherwise as a
// small XMP with dates and creator. The flags add a second command in the same request that
// converts native tags into the XMP. Without an explicit path the sidecar sits beside the file:
// "a.jpg" gives "a.xmp".
bool VXETWrapper::CreateXMPSidecarFile(const std::u16string& fileName, ULONG flags, const std::u16string* sidecar) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::CreateXMPSidecarFile", __LINE__, kEtWriteSource);
  try {
    const std::u16string extension = EtWriteExtension(fileName);
    const std::u16string target =
        sidecar && !sidecar->empty() ? *sidecar : fileName.substr(0, fileName.size() - extension.size()) + u".xmp";
    const bool readable = IsSupportedExtension(extension, false);
    const std::u16string safeFile = GetSafePathName(fileName.c_str());
    const std::u16string safeTarget = GetSafePathName(target.c_str());
    // The placeholder marks the spot between the first command's target and the closing
    // -execute9999, where the second command goes if there is one.
    std::u16string text = kEtWriteHead;
    if (readable)
      text += u"-tagsfromfile\r\n" + safeFile + u"\r\n-all:all\r\n" + safeTarget + u"\r\n{ph}-execute9999\r\n";
    else
      text += u"-xmp:MetadataDate=now\r\n-xmp:ModifyDate=now\r\n-xmp:CreatorTool=" + CreatorTool() + u"\r\n" +
              safeTarget + u"\r\n{ph}-execute9999\r\n";
    std::u16string conversions;
    if (readable) {
      const std::u16string folder = ArgFilesFolder();
      if (flags & eWriteEXIFToXMP) conversions += EtWriteArgFile(folder, u"exif2xmp.args") + u"--Exif:rating\r\n";
      if (flags & eWriteIPTCToXMP) conversions += EtWriteArgFile(folder, u"iptc2xmp.args");
      if (flags & eWriteGPSToXMP) conversions += EtWriteArgFile(folder, u"gps2xmp.args");
      if (flags & eWritePDFToXMP) conversions += EtWriteArgFile(folder, u"pdf2xmp.args");
    }
    const std::u16string placeholder = u"{ph}";
    const size_t at = text.find(placeholder);
    // The inserted -execute ends the first command, and the closing -execute9999 then ends the
    // second. Since -execute drops the options, the head is repeated. Without conversions the
    // placeholder must vanish, or it would reach the tool as part of the last line.
    if (!conversions.empty())
      text.replace(at, placeholder.size(),
                   u"-execute\r\n" + std::u16string(kEtWriteHead) + u"-tagsfromfile\r\n" + safeFile + u"\r\n" +
                       conversions + safeTarget + u"\r\n");
    else
      text.erase(at, placeholder.size());
    std::u16string reply, errors;
    const bool ok = ProcessRun(text, reply, errors, true);
    if (!ok && m_pLog) m_pLog->AddWarning((u"ETWARN:" + errors).c_str(), 1, __LINE__, kEtWriteSource);
    return ok;
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, kEtWriteSource);
    return false;
  }
}

bool VXETWrapper::Copy(const std::u16string& source, const std::u16string& target, const std::u16string& tags,
                       bool keep, bool noSource) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::Copy", __LINE__, kEtWriteSource);
  return InnerCopy(source, target, tags, keep, nullptr, noSource);
}

// Copies the given tags into the target, after clearing it unless keep is set. With noSource no
// source file is named, so the tags text acts as plain commands on the target. The extra part,
// null when called from Copy, follows the tags.
bool VXETWrapper::InnerCopy(const std::u16string& source, const std::u16string& target, const std::u16string& tags,
                            bool keep, const std::u16string* extra, bool noSource) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::InnerCopy", __LINE__, kEtWriteSource);
  try {
    std::u16string tagText = tags;
    // Lets callers pass "EXIF:all" as well as "-EXIF:all"; only the first tag is completed,
    // further ones must bring their own dash.
    if (!tagText.empty() && tagText[0] != u'-') tagText = u"-" + tagText;
    // Parts left empty give no line: the line writer refuses empty lines.
    std::u16string text = kEtWriteHead;
    // Stands before the copy, so the clearing does not take away the values copied afterwards.
    if (!keep) text += u"-all=\r\n";
    if (!noSource) text += u"-tagsfromfile\r\n" + GetSafePathName(source.c_str()) + u"\r\n";
    for (const std::u16string* part : std::initializer_list<const std::u16string*>{&tagText, extra}) {
      if (!part || part->empty()) continue;
      text += *part;
      if (!part->ends_with(u"\r\n")) text += u"\r\n";
    }
    text += target + u"\r\n-execute9999\r\n";
    OnWriteBegin(text);
    std::u16string reply, errors;
    return ProcessRun(text, reply, errors, true);
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, kEtWriteSource);
    return false;
  }
}

// Sends the text as given: no head, no escaping and no end mark are added. The caller has to
// supply the complete request, including the -execute9999 that closes the other requests here.
bool VXETWrapper::Run(const std::u16string& args) {
  OnWriteBegin(args);
  std::u16string reply, errors;
  return ProcessRun(args, reply, errors, true);
}

// Clears all metadata, then puts back the tags listed in keep. "@" makes the file its own source,
// and the tool reads the old values before it writes the result, so they are still available. keep
// must not end with a line break, as one is added and empty lines are refused.
bool VXETWrapper::Remove(const std::u16string& file, const std::u16string* keep) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXETWrapper::Remove", __LINE__, kEtWriteSource);
  try {
    std::u16string text = kEtWriteHead;
    text += u"-all=\r\n";
    if (keep && !keep->empty()) text += u"-tagsfromfile\r\n@\r\n" + *keep + u"\r\n";
    text += GetSafePathName(file.c_str()) + u"\r\n-execute9999\r\n";
    std::u16string reply, errors;
    return ProcessRun(text, reply, errors, true);
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, kEtWriteSource);
    return false;
  }
}
