# The spell checker's dictionary folder: "dictionaries/" with links to the
# Hunspell dictionaries Debian installs (hunspell-en-us; hunspell-de-de for
# the tests), as the metadata tool's folder links the tool. Made beside the
# programs in the build and in the install; the desktop program's spelling
# folder, in its shared folder, is made with the same function
# (src/app/CMakeLists.txt): a shared folder may be read-only, so the
# program finds it made and never has to make it.
set(ORVIDA_HUNSPELL_DICTIONARIES /usr/share/hunspell)

function(orvida_make_dictionary_folder folder)
  file(MAKE_DIRECTORY ${folder})
  file(GLOB dictionaryFiles ${ORVIDA_HUNSPELL_DICTIONARIES}/*.aff ${ORVIDA_HUNSPELL_DICTIONARIES}/*.dic)
  foreach(dictionaryFile IN LISTS dictionaryFiles)
    get_filename_component(dictionaryName ${dictionaryFile} NAME)
    file(CREATE_LINK ${dictionaryFile} ${folder}/${dictionaryName} SYMBOLIC)
  endforeach()
endfunction()

if(ORVIDA_DICTIONARIES_ONLY_FUNCTION)
  return()
endif()
orvida_make_dictionary_folder(${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/dictionaries)

install(CODE "
  set(ORVIDA_HUNSPELL_DICTIONARIES ${ORVIDA_HUNSPELL_DICTIONARIES})
  set(ORVIDA_DICTIONARIES_ONLY_FUNCTION ON)
  include(${CMAKE_CURRENT_LIST_FILE})
  orvida_make_dictionary_folder(\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/dictionaries)
")
