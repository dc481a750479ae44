# The icons in forms/ are forms/songguobu.svg rendered by rsvg-convert at
# their sizes, committed so that neither the build nor the package needs an
# SVG renderer. Fails when one is no longer the drawing's render (the drawing
# was changed and the pictures not made again); skipped without rsvg-convert.
#   cmake -DFORMS=<forms folder> -DWORK=<scratch folder> -P check_icons.cmake
find_program(RSVG rsvg-convert)
if(NOT RSVG)
  message("SKIPPED: no rsvg-convert (Debian librsvg2-bin)")
  return()
endif()
file(MAKE_DIRECTORY ${WORK})
set(stale "")
foreach(pair "32;songguobu-32.png" "48;songguobu-48.png" "128;songguobu-128.png" "256;songguobu.png")
  list(GET pair 0 size)
  list(GET pair 1 name)
  execute_process(COMMAND ${RSVG} -w ${size} -h ${size} ${FORMS}/songguobu.svg -o ${WORK}/${name} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "rsvg-convert could not render forms/songguobu.svg")
  endif()
  file(SHA256 ${WORK}/${name} rendered)
  file(SHA256 ${FORMS}/${name} committed)
  if(NOT rendered STREQUAL committed)
    list(APPEND stale ${name})
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "not the render of forms/songguobu.svg: ${stale}; make them again with "
                      "rsvg-convert -w N -h N forms/songguobu.svg -o forms/<name>")
endif()
