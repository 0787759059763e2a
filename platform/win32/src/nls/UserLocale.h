#pragma once
// Internal: the user's locale as a Linux program has it, one per category,
// from the process's locale variables (read once, platform/posix). Not
// installed with the public headers.
#include <string>
#include <vector>

namespace plat::nls {

// ICU ids ("de_DE"); "" in numeric, time and monetary is the C locale,
// whose form is the default English one with ISO 8601 dates and times.
struct UserLocales {
  // LC_ALL, else LANG: the user's locale id, names and the default LCID
  // ("en_US" for the C locale, nothing named or a locale without data).
  std::string base;
  std::string numeric, time, monetary;
  // Collation: "en_US" for the C locale, as for the base.
  std::string collate;
  // What setlocale(LC_ALL, "") reports: "de_DE.UTF-8", "C.UTF-8", "C", or
  // the categories joined ("LC_CTYPE=...;LC_NUMERIC=...;...").
  std::string displayName;
  // The variables' names that no locale with data here answers ("xx_YY.UTF-8"),
  // each once: the default English form stands in for them.
  std::vector<std::string> unknown;
  // The messages' languages as language tags, most wanted first ("de-DE",
  // "de"); "en-US" alone in the C locale.
  std::vector<std::string> uiLanguages;
};

// The calling thread's copy, taken again when the process's variables
// are read again (a test's reread).
const UserLocales& CurrentUserLocales();
// Changes whenever the variables are read again.
unsigned UserLocalesGeneration();
// Reads the variables again from the environment a test set.
void RereadUserLocalesForTesting();

}  // namespace plat::nls

namespace plat::detail {

enum class LocaleNameKind { C, Icu, Unknown };
// "de-DE", "de_DE", "de_DE.UTF-8" -> "de_DE" (Icu); "C" and "POSIX" (with
// any code set) -> C; a name ICU has no data for -> Unknown.
LocaleNameKind ParseLocaleName(std::string name, std::string& icuId);

}  // namespace plat::detail
