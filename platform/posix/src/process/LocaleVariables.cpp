// The environment's locale variables, read once for the process.
#include "posix/LocaleVariables.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace posix {
namespace {

std::string LocaleVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

const std::string& CategoryVariable(const LocaleVariables& v, LocaleCategory category) {
  switch (category) {
    case LocaleCategory::Ctype:
      return v.ctype;
    case LocaleCategory::Numeric:
      return v.numeric;
    case LocaleCategory::Time:
      return v.time;
    case LocaleCategory::Collate:
      return v.collate;
    case LocaleCategory::Monetary:
      return v.monetary;
    case LocaleCategory::Messages:
      break;
  }
  return v.messages;
}

std::atomic<const LocaleVariables*> gProcessLocale{nullptr};
std::atomic<unsigned> gProcessLocaleGeneration{1};
std::mutex gProcessLocaleRead;

const LocaleVariables* ReadProcessLocale(bool again) {
  std::lock_guard<std::mutex> hold(gProcessLocaleRead);
  const LocaleVariables* current = gProcessLocale.load(std::memory_order_acquire);
  if (current && !again) return current;
  // A reader may still hold an earlier set: each is kept for the process's
  // life (a test's reread makes the only others).
  static auto* kept = new std::vector<std::unique_ptr<const LocaleVariables>>;
  kept->push_back(std::make_unique<const LocaleVariables>(ReadLocaleVariables()));
  const LocaleVariables* next = kept->back().get();
  gProcessLocale.store(next, std::memory_order_release);
  gProcessLocaleGeneration.fetch_add(1, std::memory_order_acq_rel);
  return next;
}

}  // namespace

LocaleVariables ReadLocaleVariables() {
  LocaleVariables v;
  v.all = LocaleVariable("LC_ALL");
  v.ctype = LocaleVariable("LC_CTYPE");
  v.numeric = LocaleVariable("LC_NUMERIC");
  v.time = LocaleVariable("LC_TIME");
  v.collate = LocaleVariable("LC_COLLATE");
  v.monetary = LocaleVariable("LC_MONETARY");
  v.messages = LocaleVariable("LC_MESSAGES");
  v.lang = LocaleVariable("LANG");
  v.language = LocaleVariable("LANGUAGE");
  return v;
}

std::string CategoryLocaleName(const LocaleVariables& v, LocaleCategory category) {
  if (!v.all.empty()) return v.all;
  if (const std::string& own = CategoryVariable(v, category); !own.empty()) return own;
  return v.lang;
}

bool IsCLocaleName(const std::string& name) {
  const std::string base = name.substr(0, name.find_first_of(".@"));
  return base.empty() || base == "C" || base == "POSIX";
}

std::vector<std::string> MessageLanguages(const LocaleVariables& v) {
  std::vector<std::string> languages;
  const std::string messages = CategoryLocaleName(v, LocaleCategory::Messages);
  if (IsCLocaleName(messages)) return languages;
  for (size_t at = 0; at <= v.language.size();) {
    const size_t colon = v.language.find(':', at);
    const size_t end = colon == std::string::npos ? v.language.size() : colon;
    if (end > at) languages.push_back(v.language.substr(at, end - at));
    at = end + 1;
  }
  languages.push_back(messages);
  return languages;
}

std::string ProcessLocaleDisplayName(const LocaleVariables& v) {
  static constexpr struct {
    LocaleCategory category;
    const char* name;
  } kCategories[] = {{LocaleCategory::Ctype, "LC_CTYPE"},       {LocaleCategory::Numeric, "LC_NUMERIC"},
                     {LocaleCategory::Time, "LC_TIME"},         {LocaleCategory::Collate, "LC_COLLATE"},
                     {LocaleCategory::Monetary, "LC_MONETARY"}, {LocaleCategory::Messages, "LC_MESSAGES"}};
  const auto named = [&](LocaleCategory category) {
    const std::string name = CategoryLocaleName(v, category);
    return name.empty() ? std::string("C") : name;
  };
  const std::string first = named(LocaleCategory::Ctype);
  bool same = true;
  for (const auto& c : kCategories) same = same && named(c.category) == first;
  if (same) return first;
  std::string joined;
  for (const auto& c : kCategories) joined.append(joined.empty() ? "" : ";").append(c.name).append("=").append(named(c.category));
  return joined;
}

const LocaleVariables& ProcessLocaleVariables() {
  const LocaleVariables* current = gProcessLocale.load(std::memory_order_acquire);
  return current ? *current : *ReadProcessLocale(false);
}

unsigned ProcessLocaleGeneration() {
  ProcessLocaleVariables();
  return gProcessLocaleGeneration.load(std::memory_order_acquire);
}

void RereadProcessLocaleVariablesForTesting() { ReadProcessLocale(true); }

}  // namespace posix
