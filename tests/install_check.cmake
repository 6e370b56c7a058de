# Installs the build as a user or a packager would and checks what lands
# where: exactly the programs in bin/, their manual pages compressed in
# share/man, the licence and the changelog in share/doc/wputils, nothing of
# the tests, and every installed program runs from there. Run by CTest:
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=X.Y.Z -DPROGRAMS=a,b,...
#         -DMODE=prefix|destdir -P install_check.cmake
# MODE prefix:  cmake --install BUILD_DIR --prefix WORK_DIR/root
# MODE destdir: DESTDIR=WORK_DIR/root cmake --install BUILD_DIR --prefix /usr/local

string(REPLACE "," ";" programs "${PROGRAMS}")
set(expected "share/man/man7/wputils.7.gz" "share/doc/wputils/copyright"
             "share/doc/wputils/changelog.gz")
foreach(p IN LISTS programs)
  list(APPEND expected "bin/${p}" "share/man/man1/${p}.1.gz")
endforeach()
list(SORT expected)

file(REMOVE_RECURSE "${WORK_DIR}")
if(MODE STREQUAL "prefix")
  set(prefix "${WORK_DIR}/root")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
elseif(MODE STREQUAL "destdir")
  set(prefix "${WORK_DIR}/root/usr/local")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${WORK_DIR}/root"
                          "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr/local
                  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
else()
  message(FATAL_ERROR "MODE must be prefix or destdir, not '${MODE}'")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${log}")
endif()

# Everything under the install root, seen from the prefix: with DESTDIR
# nothing may land outside it either.
file(GLOB_RECURSE everything LIST_DIRECTORIES false RELATIVE "${WORK_DIR}/root" "${WORK_DIR}/root/*")
file(RELATIVE_PATH prefix_in_root "${WORK_DIR}/root" "${prefix}")
set(found "")
foreach(f IN LISTS everything)
  if(prefix_in_root STREQUAL "")
    list(APPEND found "${f}")
  else()
    string(FIND "${f}" "${prefix_in_root}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "installed outside the prefix: ${f}")
    endif()
    string(LENGTH "${prefix_in_root}/" skip)
    string(SUBSTRING "${f}" ${skip} -1 inside)
    list(APPEND found "${inside}")
  endif()
endforeach()
list(SORT found)
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " found_lines "${found}")
  string(REPLACE ";" "\n  " expected_lines "${expected}")
  message(FATAL_ERROR "installed:\n  ${found_lines}\nexpected:\n  ${expected_lines}")
endif()

foreach(p IN LISTS programs)
  execute_process(COMMAND "${prefix}/bin/${p}" --version
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "${p} (wputils) ${VERSION}\n" OR NOT err STREQUAL "")
    message(FATAL_ERROR "${prefix}/bin/${p} --version: status ${status}, output '${out}', errors '${err}'")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "${MODE}: ${prefix} holds the programs, pages and documents; each program answers --version")
