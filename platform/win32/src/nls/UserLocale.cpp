// The user's locale per category, from the locale variables the process
// read once (posix/LocaleVariables.h).
#include "nls/UserLocale.h"

#include <unicode/uloc.h>

#include <algorithm>

#include "posix/LocaleVariables.h"

namespace plat::nls {
namespace {

constexpr const char* kDefaultIcuId = "en_US";

// The ICU id of a variable's locale name: "" for the C locale (or
// cForm when the category has no C form of its own), the default English
// locale, noted as unknown, for a name without data.
std::string UserLocaleIcuId(const std::string& name, const char* cForm, std::vector<std::string>& unknown) {
  std::string icuId;
  if (posix::IsCLocaleName(name)) return cForm;
  switch (plat::detail::ParseLocaleName(name, icuId)) {
    case plat::detail::LocaleNameKind::Icu:
      return icuId;
    case plat::detail::LocaleNameKind::C:
      return cForm;
    case plat::detail::LocaleNameKind::Unknown:
      break;
  }
  if (std::find(unknown.begin(), unknown.end(), name) == unknown.end()) unknown.push_back(name);
  return kDefaultIcuId;
}

// "de_DE" -> "de-DE".
std::string LanguageTag(const std::string& icuId) {
  char tag[ULOC_FULLNAME_CAPACITY];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t len = uloc_toLanguageTag(icuId.c_str(), tag, sizeof tag, false, &err);
  return U_SUCCESS(err) && len > 0 ? std::string(tag, static_cast<size_t>(len)) : icuId;
}

UserLocales MakeUserLocales(const posix::LocaleVariables& v) {
  using posix::LocaleCategory;
  UserLocales u;
  const std::string base = !v.all.empty() ? v.all : v.lang;
  u.base = UserLocaleIcuId(base, kDefaultIcuId, u.unknown);
  u.numeric = UserLocaleIcuId(posix::CategoryLocaleName(v, LocaleCategory::Numeric), "", u.unknown);
  u.time = UserLocaleIcuId(posix::CategoryLocaleName(v, LocaleCategory::Time), "", u.unknown);
  u.monetary = UserLocaleIcuId(posix::CategoryLocaleName(v, LocaleCategory::Monetary), "", u.unknown);
  u.collate = UserLocaleIcuId(posix::CategoryLocaleName(v, LocaleCategory::Collate), kDefaultIcuId, u.unknown);
  u.displayName = posix::ProcessLocaleDisplayName(v);
  // LANGUAGE's entries are language names ("de", "pt_BR"), not locales:
  // one ICU has no data for is passed over, not counted as unknown.
  for (const std::string& language : posix::MessageLanguages(v)) {
    std::string icuId;
    if (plat::detail::ParseLocaleName(language, icuId) != plat::detail::LocaleNameKind::Icu) continue;
    const std::string tag = LanguageTag(icuId);
    if (std::find(u.uiLanguages.begin(), u.uiLanguages.end(), tag) == u.uiLanguages.end())
      u.uiLanguages.push_back(tag);
  }
  if (u.uiLanguages.empty()) u.uiLanguages.push_back(LanguageTag(kDefaultIcuId));
  return u;
}

}  // namespace

const UserLocales& CurrentUserLocales() {
  thread_local unsigned seen = 0;
  thread_local UserLocales locales;
  const unsigned generation = posix::ProcessLocaleGeneration();
  if (generation != seen) {
    locales = MakeUserLocales(posix::ProcessLocaleVariables());
    seen = generation;
  }
  return locales;
}

unsigned UserLocalesGeneration() { return posix::ProcessLocaleGeneration(); }

void RereadUserLocalesForTesting() { posix::RereadProcessLocaleVariablesForTesting(); }

}  // namespace plat::nls
