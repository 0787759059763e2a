# Writes a C++ source that holds a committed text table as one string, so a
# library reads its data without a file beside the program:
#   cmake -DINPUT=<table> -DOUTPUT=<.cpp> -DNAME=<identifier> -P TextTable.cmake
# The source defines `extern const char NAME[]` (the text, NUL-ended).
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "// Made by the build from ${INPUT}.\n"
  "extern const char ${NAME}[];\n"
  "const char ${NAME}[] = {${bytes}0x00};\n")
