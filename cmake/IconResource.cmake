# Writes a C++ source that registers an icon file's bytes as a program's
# RT_GROUP_ICON resource as it loads (orvida_icon_resource in Orvida.cmake),
# or with -DTYPE=REGISTRY a registration script's as its "REGISTRY"
# resource (orvida_registry_script):
#   cmake -DINPUT=<file> -DOUTPUT=<.cpp> -DNAME=<identifier> -DID=<id> [-DTYPE=REGISTRY] -P IconResource.cmake
set(kind RT_GROUP_ICON)
set(what "icon")
if(TYPE STREQUAL "REGISTRY")
  set(kind "u\"REGISTRY\"")
  set(what "registration script")
endif()
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "// Made by the build from ${INPUT}: the program's ${what} ${ID}, registered as\n"
  "// its resource when it loads.\n"
  "#include <iterator>\n#include <vector>\n\n#include \"win32/Resource.h\"\n\nnamespace {\n\n"
  "const unsigned char kIcon_${NAME}[] = {${bytes}};\n\n"
  "struct IconRegistration_${NAME} {\n"
  "  IconRegistration_${NAME}() {\n"
  "    plat::RegisterResource(nullptr, ${ID}, ${kind},\n"
  "                           std::vector<BYTE>(std::begin(kIcon_${NAME}), std::end(kIcon_${NAME})));\n"
  "  }\n};\n"
  "const IconRegistration_${NAME} kIconRegisteredAtLoad_${NAME};\n\n"
  "}  // namespace\n")
