#pragma once
// Locale ids the tests name, by language and region.
#include "win32/Nls.h"

namespace localetest {

constexpr LCID kEnUS = 0x0409, kEnGB = 0x0809, kDeDE = 0x0407, kDeCH = 0x0807, kFrFR = 0x040C, kEsES = 0x0C0A,
               kJaJP = 0x0411, kRuRU = 0x0419, kPlPL = 0x0415;

}  // namespace localetest
