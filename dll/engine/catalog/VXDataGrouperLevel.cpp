// The definition records of data-driven categories: their defaults, stream
// forms and text forms, and the word normalisation they share with renames.
#include <cstddef>

#include "base/RKFile.h"
#include "engine/catalog/VXDataGrouper.h"
#include "win32/Afx.h"
#include "win32/Crt.h"

namespace {

// One table serves both directions, so a name written by Flags2String is read back by ParseFlags
// as the same bit.
struct SLevelFlagName {
  DWORD bit;
  const char16_t* name;
};
// The named flags in table order; 2048 and 4096 have no text form.
constexpr SLevelFlagName kLevelFlagNames[] = {
    {VXDataGrouper::SLevel::eEnabled, u"Enabled"},
    {VXDataGrouper::SLevel::eProcessHierarchies, u"ProcessHierarchies"},
    {VXDataGrouper::SLevel::eTrimBlanks, u"TrimBlanks"},
    {VXDataGrouper::SLevel::eAutoGroup, u"AutoGroup"},
    {VXDataGrouper::SLevel::eTokenize, u"Tokenize"},
    {VXDataGrouper::SLevel::eReplaceCaseSensitive, u"ReplaceCaseSensitive"},
    {VXDataGrouper::SLevel::eFilterCaseSensitive, u"FilterCaseSensitive"},
    {VXDataGrouper::SLevel::eInvertFilter, u"InvertFilter"},
    {VXDataGrouper::SLevel::eInvertRangeFilter, u"InvertRangeFilter"},
    {VXDataGrouper::SLevel::eSubString, u"SubString"},
    {VXDataGrouper::SLevel::eOther, u"Other"},
};

// Indexed by the value of EDataType, so the order has to follow the enum.
constexpr const char16_t* kLevelDataTypeNames[] = {u"auto", u"text", u"int", u"real"};

}  // namespace

VXDataGrouper::SLevel::SLevel() { Clear(); }
VXDataGrouper::SLevel::SLevel(const SLevel& other) = default;
VXDataGrouper::SLevel::SLevel(SLevel&& other) noexcept = default;
VXDataGrouper::SLevel& VXDataGrouper::SLevel::operator=(const SLevel& other) = default;
VXDataGrouper::SLevel& VXDataGrouper::SLevel::operator=(SLevel&& other) noexcept = default;
VXDataGrouper::SLevel::~SLevel() = default;

// Load starts from these values too, so they are also what a field gets when an older record does
// not hold it.
void VXDataGrouper::SLevel::Clear() {
  tag = 0;
  variable.Empty();
  langid.Empty();
  flags = kDefaultFlags;
  datatype = eAuto;
  othername.Empty();
  normalize = eNormNone;
  hiersep = {CString(u"."), CString(u"\\"), CString(u"|")};
  normsep = {CString(u" "), CString(u"\t"), CString(u"\r"), CString(u"\n"), CString(u"\\"), CString(u"/")};
  // The cut and the auto group settings below have values from the start, but take effect only
  // when their flags are set.
  substrstart = 1;
  substrlen = 10;
  tokensep = {CString(u","), CString(u";")};
  replace.clear();
  filter.clear();
  range.clear();
  autogroupstart = 1;
  autogrouplen = 1;
  fileext.clear();
  catpattern.clear();
}

// The order and the written types must match Load exactly, as the stream has no field marks. On
// failure, what was already written stays in the file.
bool VXDataGrouper::SLevel::Store(CRKFile& file) const {
  try {
    file << kVersion << static_cast<UINT>(tag) << langid << static_cast<UINT>(flags) << static_cast<int>(datatype)
         << normalize << othername << hiersep << normsep << substrstart << substrlen << tokensep;
    file << static_cast<UINT>(replace.size());
    for (const auto& pair : replace) file << pair.first << pair.second;
    file << filter;
    file << static_cast<UINT>(range.size());
    for (const auto& bounds : range) file << bounds.first << bounds.second;
    // Load reads the last three of these only from newer records, so their order is tied to its
    // version checks.
    file << autogroupstart << autogrouplen << fileext << variable << catpattern;
    return true;
  } catch (const CException&) {
    return false;
  }
}

// On failure the level is left partly filled: fields read before the error keep their stored
// values, the others their defaults.
bool VXDataGrouper::SLevel::Load(CRKFile& file) {
  Clear();
  try {
    WORD version = 0;
    UINT storedFlags = 0;
    int storedType = 0;
    file >> version >> tag >> langid >> storedFlags >> storedType >> normalize >> othername >> hiersep >> normsep >>
        substrstart >> substrlen >> tokensep;
    flags = storedFlags;
    // The stored number is not checked here; DataType2String shows a value outside the enum as
    // "auto".
    datatype = static_cast<EDataType>(storedType);
    UINT count = 0;
    file >> count;
    // Nothing is reserved by a stored count: a damaged one reads only as far
    // as the stream holds entries.
    for (UINT i = 0; i < count; ++i) {
      CString pattern, format;
      file >> pattern >> format;
      replace.emplace_back(pattern, format);
    }
    file >> filter >> count;
    for (UINT i = 0; i < count; ++i) {
      double lower = 0.0, upper = 0.0;
      file >> lower >> upper;
      range.emplace_back(lower, upper);
    }
    file >> autogroupstart >> autogrouplen;
    // A version 1 record ends before the extensions, and version 2 adds them but has neither
    // variable nor category patterns. Reading further would run into the next record.
    if (version >= 2) file >> fileext;
    if (version >= 3) file >> variable >> catpattern;
    return true;
  } catch (const CException&) {
    return false;
  }
}

// Zero gives the single name "none", while flags made up only of bits without a name give an empty
// list.
void VXDataGrouper::SLevel::Flags2String(std::vector<CString>& names) const {
  names.clear();
  if (flags == 0) {
    names.emplace_back(u"none");
    return;
  }
  for (const SLevelFlagName& entry : kLevelFlagNames)
    if (flags & entry.bit) names.emplace_back(entry.name);
}

// Unknown names do not stop the parsing: "Enabled" with "foo" sets the Enabled bit in out and
// returns false. Case and surrounding blanks are ignored, and an empty list gives 0 and true.
bool VXDataGrouper::SLevel::ParseFlags(const std::vector<CString>& names, DWORD& out) const {
  out = 0;
  bool allKnown = true;
  for (const CString& name : names) {
    CString text(name);
    text.Trim();
    bool known = false;
    for (const SLevelFlagName& entry : kLevelFlagNames) {
      if (text.CompareNoCase(entry.name) == 0) {
        out |= entry.bit;
        known = true;
        break;
      }
    }
    if (!known) allKnown = false;
  }
  return allKnown;
}

CString VXDataGrouper::SLevel::DataType2String() const {
  const int index = static_cast<int>(datatype);
  // Keeps a damaged value read from a stream from indexing past the table.
  if (index < 0 || index > eReal) return CString(kLevelDataTypeNames[eAuto]);
  return CString(kLevelDataTypeNames[index]);
}

VXDataGrouper::SLevel::EDataType VXDataGrouper::SLevel::ParseDataType(const CString& name) const {
  CString text(name);
  text.Trim();
  for (int i = eAuto; i <= eReal; ++i)
    if (text.CompareNoCase(kLevelDataTypeNames[i]) == 0) return static_cast<EDataType>(i);
  // An unknown name gives the same result as "auto", so a caller cannot tell the two apart.
  return eAuto;
}

VXDataGrouper::SData::SData() : flags(0) {}
VXDataGrouper::SData::SData(const SData& other) = default;
VXDataGrouper::SData& VXDataGrouper::SData::operator=(const SData& other) = default;
VXDataGrouper::SData::~SData() = default;

bool VXDataGrouper::SData::Store(CRKFile& file) const {
  try {
    file << kVersion << static_cast<UINT>(levels.size());
    bool stored = true;
    for (const SLevel& level : levels) {
      if (!level.Store(file)) {
        stored = false;
        break;
      }
    }
    // The flags are written even after a level has failed; the result still reports the failure.
    file << static_cast<UINT>(flags);
    return stored;
  } catch (const CException&) {
    return false;
  }
}

// Levels read before a failure stay in the list although the result is false.
bool VXDataGrouper::SData::Load(CRKFile& file) {
  flags = 0;
  levels.clear();
  try {
    WORD version = 0;
    UINT count = 0;
    file >> version >> count;
    for (UINT i = 0; i < count; ++i) {
      SLevel level;
      // A level that fails leaves the stream inside its record: the flags
      // word cannot be found after it.
      if (!level.Load(file)) return false;
      levels.push_back(std::move(level));
    }
    // Version 1 records hold no flags, which then stay at the 0 set above.
    if (version >= 2) {
      UINT storedFlags = 0;
      file >> storedFlags;
      flags = storedFlags;
    }
    // A record without levels counts as not loaded.
    return !levels.empty();
  } catch (const CException&) {
    return false;
  }
}

// Every mode but lower and upper takes the word branch. Its rule is the one TransformValue applies
// through a lookup table, so a change here has to be made there as well. With a blank as
// separator, "hello WORLD" becomes "Hello World".
void VXDataGrouper::Normalize(std::vector<CString>& texts, const SLevel& level) {
  if (level.normalize == SLevel::eNormLower) {
    for (CString& text : texts) text.MakeLower();
    return;
  }
  if (level.normalize == SLevel::eNormUpper) {
    for (CString& text : texts) text.MakeUpper();
    return;
  }
  for (CString& text : texts) {
    std::u16string words(text.GetString(), static_cast<size_t>(text.GetLength()));
    bool wordStart = true;
    for (char16_t& c : words) {
      bool separator = false;
      for (const CString& entry : level.normsep)
        if (!entry.IsEmpty() && entry[0] == c) {
          separator = true;
          break;
        }
      if (separator) {
        wordStart = true;
        continue;
      }
      c = wordStart ? towupper(c) : towlower(c);
      wordStart = false;
    }
    text = CString(words.c_str(), static_cast<int>(words.size()));
  }
}
