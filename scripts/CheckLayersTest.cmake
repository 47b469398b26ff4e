# SPDX-License-Identifier: MIT
# The layer check must fail on a tree that breaks the table: a fixture tree with the real README
# and one include of each forbidden kind, checked by the real script.
#
#   cmake -DSOURCE_DIR=<root> -DWORK_DIR=<scratch folder> -P scripts/CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${SOURCE_DIR}/README.md" DESTINATION "${WORK_DIR}")
file(STRINGS "${SOURCE_DIR}/README.md" rows REGEX "^\\| `[a-z]+/` \\|")
foreach(row IN LISTS rows)
  string(REGEX MATCH "`[a-z]+/`" folder "${row}")
  string(REGEX REPLACE "[`/]" "" folder "${folder}")
  file(MAKE_DIRECTORY "${WORK_DIR}/${folder}")
endforeach()
file(WRITE "${WORK_DIR}/canvas/Bad.cpp" "#include \"ui/Platform.h\"\n#include <QImage>\n")
file(WRITE "${WORK_DIR}/render/Bad.cpp" "#include \"canvas/Secret_p.h\"\n#include \"canvas/Fine.h\"\n")
file(WRITE "${WORK_DIR}/stray/Bad.cpp" "\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR}
                        -P ${SOURCE_DIR}/scripts/CheckLayers.cmake
                RESULT_VARIABLE result ERROR_VARIABLE output)
set(expected
  "canvas/Bad.cpp: includes ui/Platform.h, but canvas/ does not build on ui/"
  "canvas/Bad.cpp: includes the Qt header QImage, but canvas/ is Qt-free"
  "render/Bad.cpp: includes canvas/Secret_p.h, which is private to canvas/"
  "folder stray/ holds code but has no row"
  "4 problem(s) with the layout table")
if(result EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree that breaks the table")
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
foreach(text IN LISTS expected)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layer check did not say \"${text}\"; it said:\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
