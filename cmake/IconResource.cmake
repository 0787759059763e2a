# Writes a C++ source that registers an icon file's bytes as a program's
# RT_GROUP_ICON resource as it loads (orvida_icon_resource in Orvida.cmake):
#   cmake -DINPUT=<icon file> -DOUTPUT=<.cpp> -DNAME=<identifier> -DID=<id> -P IconResource.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "// Made by the build from ${INPUT}: the program's icon ${ID}, registered as\n"
  "// its RT_GROUP_ICON resource when it loads.\n"
  "#include <iterator>\n#include <vector>\n\n#include \"win32/Resource.h\"\n\nnamespace {\n\n"
  "const unsigned char kIcon_${NAME}[] = {${bytes}};\n\n"
  "struct IconRegistration_${NAME} {\n"
  "  IconRegistration_${NAME}() {\n"
  "    plat::RegisterResource(nullptr, ${ID}, RT_GROUP_ICON,\n"
  "                           std::vector<BYTE>(std::begin(kIcon_${NAME}), std::end(kIcon_${NAME})));\n"
  "  }\n};\n"
  "const IconRegistration_${NAME} kIconRegisteredAtLoad_${NAME};\n\n"
  "}  // namespace\n")
