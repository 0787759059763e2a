/*
 * Orders configuration formats and stores them in a file as a flat run of fields. Store and Load
 * mirror each other field by field, so a change to one needs the same change in the other. Load
 * also fills in an English name where the stored ones lack it.
 */
#include "plugincore/VXPIConfigFormat.h"

#include <algorithm>

#include "base/RKFile.h"
#include "win32/Crt.h"

namespace {

constexpr WORD kConfigFormatVersion = 2;

}  // namespace

SVXPIConfigFormat::SVXPIConfigFormat() = default;
SVXPIConfigFormat::SVXPIConfigFormat(const SVXPIConfigFormat&) = default;
SVXPIConfigFormat& SVXPIConfigFormat::operator=(const SVXPIConfigFormat&) = default;
SVXPIConfigFormat::~SVXPIConfigFormat() = default;

// Priority decides first: 5 with tag "ZZZ" sorts before 10 with tag "AAA". Tags matter only
// between equal priorities.
bool SVXPIConfigFormat::operator<(const SVXPIConfigFormat& other) const {
  if (Priority != other.Priority) return Priority < other.Priority;
  return wcscoll(Tag, other.Tag) < 0;
}

bool SVXPIConfigFormat::Store(CRKFile* file) const {
  *file << kConfigFormatVersion << PlugIn << Class << Id << static_cast<LONG>(1) << Tag << Flags << Priority << WIC
        << Extensions << Names << Descriptions;
  return true;
}

bool SVXPIConfigFormat::Load(CRKFile* file) {
  WORD version = 0;
  LONG constant = 0;
  *file >> version >> PlugIn >> Class >> Id >> constant >> Tag >> Flags >> Priority >> WIC >> Extensions >> Names >>
      Descriptions;
  // Every stored format has an English name to fall back on.
  const bool hasEnglish =
      std::any_of(Names.begin(), Names.end(), [](const VXLangString& name) { return name.LangID() == u"en"; });
  // With "de" Bild and "fr" Image stored, "en" Bild is appended; an empty list stays empty.
  if (!Names.empty() && !hasEnglish) Names.emplace_back(CString(u"en"), Names.front().Value());
  return true;
}
