# The metadata driver's tool folder, beside the programs in the build and in
# the install: "exiftool" (a link to Debian's tool), the driver's own
# configuration "orvida_et.config" and "arg_files/" (links to Debian's
# conversion argument files). The programs name the link as the tool, so the
# files the driver looks for beside the tool are here.
set(ORVIDA_EXIFTOOL_PROGRAM /usr/bin/exiftool)
set(ORVIDA_EXIFTOOL_ARGFILES /usr/share/libimage-exiftool-perl)

function(orvida_make_exiftool_folder folder)
  file(MAKE_DIRECTORY ${folder}/arg_files)
  file(CREATE_LINK ${ORVIDA_EXIFTOOL_PROGRAM} ${folder}/exiftool SYMBOLIC)
  # The tool's configuration language is Perl; a file that only yields true adds nothing.
  file(WRITE ${folder}/orvida_et.config "1;\n")
  file(GLOB argFiles ${ORVIDA_EXIFTOOL_ARGFILES}/*.args)
  foreach(argFile IN LISTS argFiles)
    get_filename_component(argName ${argFile} NAME)
    file(CREATE_LINK ${argFile} ${folder}/arg_files/${argName} SYMBOLIC)
  endforeach()
endfunction()

if(ORVIDA_EXIFTOOL_ONLY_FUNCTION)
  return()
endif()
orvida_make_exiftool_folder(${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/exiftool)

# The same folder at install time, made in place (links are not copied).
install(CODE "
  set(ORVIDA_EXIFTOOL_PROGRAM ${ORVIDA_EXIFTOOL_PROGRAM})
  set(ORVIDA_EXIFTOOL_ARGFILES ${ORVIDA_EXIFTOOL_ARGFILES})
  set(ORVIDA_EXIFTOOL_ONLY_FUNCTION ON)
  include(${CMAKE_CURRENT_LIST_FILE})
  orvida_make_exiftool_folder(\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/exiftool)
")
