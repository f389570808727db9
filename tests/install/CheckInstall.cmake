# Installs BUILD_DIR into PREFIX (emptied first) and checks what lands there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(expected
  bin/signalo
  bin/signalo-demo
  ${LIBDIR}/signalo/libsignalo_charts.so
  share/applications/signalo.desktop
  share/icons/hicolor/scalable/apps/signalo.svg
  share/mime/packages/signalo.xml
  share/doc/signalo/copyright
  share/doc/signalo/LICENSE
  share/doc/signalo/examples/demo.sgnl)
foreach(file IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The program opens its chart module from its own library folder, wherever it is installed, and
# does not load QCustomPlot at start.
execute_process(COMMAND readelf -d ${PREFIX}/bin/signalo RESULT_VARIABLE result OUTPUT_VARIABLE dynamic
  ERROR_VARIABLE dynamic)
string(FIND "${dynamic}" "[$ORIGIN/../${LIBDIR}/signalo]" at)
if(NOT result EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "bin/signalo does not look for its modules in ${LIBDIR}/signalo:\n${dynamic}")
endif()
string(FIND "${dynamic}" "QCustomPlot" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "bin/signalo loads QCustomPlot at start:\n${dynamic}")
endif()

execute_process(COMMAND ${VALIDATE} ${PREFIX}/share/applications/signalo.desktop
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate:\n${output}")
endif()

# The entry starts the installed program with a file, and projects are its file type.
file(READ ${PREFIX}/share/applications/signalo.desktop entry)
file(READ ${PREFIX}/share/mime/packages/signalo.xml mime)
foreach(needle "Exec=signalo %f" "Icon=signalo" "MimeType=application/x-signalo-project;")
  string(FIND "${entry}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks '${needle}'")
  endif()
endforeach()
foreach(needle "type=\"application/x-signalo-project\"" "<glob pattern=\"*.sgnl\"/>")
  string(FIND "${mime}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the file type lacks '${needle}'")
  endif()
endforeach()

# Both installed programs run and say how they are used.
# In German, which the texts are written in, and in English from the built-in catalogue.
foreach(run "de;signalo;[projekt.sgnl]" "de;signalo-demo;Aufruf: signalo-demo" "en;signalo;[project.sgnl]"
            "en;signalo-demo;Usage: signalo-demo")
  list(GET run 0 language)
  list(GET run 1 program)
  list(GET run 2 needle)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SIGNALO_LANGUAGE=${language} ${PREFIX}/bin/${program} --help
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(FIND "${output}" "${needle}" at)
  if(NOT result EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "${program} --help:\n${output}")
  endif()
endforeach()
