# The face detector's cascade folder: links to the Haar cascades Debian's
# opencv-data installs, under the names the detector loads, in the build's
# shared folder and in the install.
set(ORVIDA_HAAR_CASCADES /usr/share/opencv4/haarcascades)
set(ORVIDA_FACE_CASCADES haarcascade_frontalface_default.xml haarcascade_frontalface_alt.xml
    haarcascade_profileface.xml haarcascade_eye.xml haarcascade_mcs_eyepair_small.xml
    haarcascade_eye_tree_eyeglasses.xml)

function(orvida_make_face_cascade_folder folder)
  file(MAKE_DIRECTORY ${folder})
  foreach(cascade IN LISTS ORVIDA_FACE_CASCADES)
    if(EXISTS ${ORVIDA_HAAR_CASCADES}/${cascade})
      file(CREATE_LINK ${ORVIDA_HAAR_CASCADES}/${cascade} ${folder}/${cascade} SYMBOLIC)
    endif()
  endforeach()
endfunction()

if(ORVIDA_FACE_CASCADES_ONLY_FUNCTION)
  return()
endif()
orvida_make_face_cascade_folder(${ORVIDA5_SHARE}/data/ov)

install(CODE "
  set(ORVIDA_FACE_CASCADES_ONLY_FUNCTION ON)
  include(${CMAKE_CURRENT_LIST_FILE})
  orvida_make_face_cascade_folder(\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/Quelltar/Orvida5/data/ov)
")
