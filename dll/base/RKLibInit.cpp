// The library's process-wide objects, built when the library is loaded and
// destroyed when it is unloaded.
//
// They are defined together in this one file because C++ builds the objects
// of one translation unit in the order of their definitions (and destroys
// them in the reverse order), while the order across files is not fixed.
// The date and time service comes first and the process-wide locale words
// after it, the load order the library has always had; the words are
// released first at unload.
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"

VXNLS VXNLS::theInstance;

VXNLSLocaleTerms VXNLSLocale::theTermsInstance;
