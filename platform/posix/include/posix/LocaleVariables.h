#pragma once
// The locale a Linux program runs in, as the C library and gettext read it
// from the environment: LC_ALL, else the category's own variable, else
// LANG, an empty value counting as unset; the messages' languages from
// LANGUAGE's list before the messages locale.
//
// The process reads its variables once, at the first call, which a program
// makes before it starts a second thread (its application object's locale
// is set during static construction): nothing reads the environment again,
// so a library that sets variables later (the web engine does) changes
// nothing here, and no reader walks an environment another thread changes.
#include <string>
#include <vector>

namespace posix {

enum class LocaleCategory { Ctype, Numeric, Time, Collate, Monetary, Messages };

// The variables as they are, "" for an unset one.
struct LocaleVariables {
  std::string all, ctype, numeric, time, collate, monetary, messages, lang, language;
};

// The variables of the calling process's environment now.
LocaleVariables ReadLocaleVariables();

// The name in force for the category ("de_DE.UTF-8"; "" when no variable
// names one: the C locale).
std::string CategoryLocaleName(const LocaleVariables& variables, LocaleCategory category);
// Whether a locale name is the C locale ("", "C", "POSIX", "C.UTF-8", "C.utf8").
bool IsCLocaleName(const std::string& name);

// The languages the messages are asked for, in gettext's order: LANGUAGE's
// colon-separated entries (unless the messages locale is the C locale,
// where gettext ignores LANGUAGE), then the messages locale itself; each
// as given ("de_DE.UTF-8", "de"), none empty. Empty in the C locale.
std::vector<std::string> MessageLanguages(const LocaleVariables& variables);

// The name setlocale(LC_ALL, "") reports for them: the one name when every
// category has it ("C" when none is named), else each category's
// "LC_CTYPE=...;LC_NUMERIC=...;..." as the C library joins them.
std::string ProcessLocaleDisplayName(const LocaleVariables& variables);

// The process's variables, read at the first call.
const LocaleVariables& ProcessLocaleVariables();
// A count that changes whenever the process's variables are read again, so
// that a cache of what follows from them knows when to drop it.
unsigned ProcessLocaleGeneration();
// Reads the process's variables again from the environment a test set.
void RereadProcessLocaleVariablesForTesting();

}  // namespace posix
