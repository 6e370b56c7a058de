# Installs the build as a user or a packager would and checks what lands
# where: exactly the programs in bin/, their manual pages compressed in
# share/man, the licence and the changelog in share/doc/wputils, nothing of
# the tests, and every installed program runs from there. Run by CTest:
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=X.Y.Z -DPROGRAMS=a,b,...
#         [-DMAINTAINER=...] -DMODE=prefix|destdir|package -P install_check.cmake
# MODE prefix:  cmake --install BUILD_DIR --prefix WORK_DIR/root
# MODE destdir: DESTDIR=WORK_DIR/root cmake --install BUILD_DIR --prefix /usr/local
# MODE package: the Debian package that cpack makes, unpacked into
#               WORK_DIR/root; its control file names MAINTAINER, its pages
#               are compressed as Debian wants, its changelog is this
#               version's, and lintian, when installed, finds nothing to say.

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
elseif(MODE STREQUAL "package")
  set(prefix "${WORK_DIR}/root/usr")
  get_filename_component(cmake_bin "${CMAKE_COMMAND}" DIRECTORY)
  execute_process(COMMAND "${cmake_bin}/cpack" --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB
                          -B "${WORK_DIR}/out"
                  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed (${status}):\n${log}")
  endif()
  file(GLOB deb "${WORK_DIR}/out/*.deb")
  list(LENGTH deb count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} packages, not one: '${deb}'")
  endif()
  execute_process(COMMAND dpkg-deb -x "${deb}" "${WORK_DIR}/root"
                  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
else()
  message(FATAL_ERROR "MODE must be prefix, destdir or package, not '${MODE}'")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installing failed (${status}):\n${log}")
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

# Every page compressed with gzip -9n (no name, no time: the same page makes
# the same bytes) and holding its source.
file(GLOB sources "${SOURCE_DIR}/man/*.[1-9]")
foreach(source IN LISTS sources)
  get_filename_component(page "${source}" NAME)
  string(REGEX REPLACE ".*\\." "" section "${page}")
  set(installed "${prefix}/share/man/man${section}/${page}.gz")
  # Magic, deflate, no flags, time 0, maximum compression.
  file(READ "${installed}" head LIMIT 9 HEX)
  if(NOT head STREQUAL "1f8b08000000000002")
    message(FATAL_ERROR "${installed} is not compressed with gzip -9n: it starts ${head}")
  endif()
  execute_process(COMMAND gzip -dc "${installed}" OUTPUT_VARIABLE text RESULT_VARIABLE status)
  file(READ "${source}" expected_text)
  if(NOT status EQUAL 0 OR NOT text STREQUAL expected_text)
    message(FATAL_ERROR "${installed} does not hold ${source}")
  endif()
endforeach()

# The licence in Debian's machine-readable form, and this version's
# changelog.
set(doc "${prefix}/share/doc/wputils")
file(STRINGS "${doc}/copyright" copyright)
foreach(line "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
             "Files: *" "License: Expat"
             " Permission is hereby granted, free of charge, to any person obtaining a copy")
  list(FIND copyright "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${doc}/copyright lacks the line '${line}'")
  endif()
endforeach()
execute_process(COMMAND gzip -dc "${doc}/changelog.gz" OUTPUT_VARIABLE changelog)
if(NOT changelog MATCHES "^wputils \\(${VERSION}\\) ")
  message(FATAL_ERROR "${doc}/changelog.gz does not start with version ${VERSION}:\n${changelog}")
endif()

if(MODE STREQUAL "package")
  execute_process(COMMAND dpkg-deb -f "${deb}" Maintainer OUTPUT_VARIABLE maintainer
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT maintainer STREQUAL MAINTAINER)
    message(FATAL_ERROR "Maintainer: '${maintainer}', not '${MAINTAINER}'")
  endif()
  find_program(LINTIAN lintian)
  if(LINTIAN)
    execute_process(COMMAND "${LINTIAN}" --fail-on error,warning "${deb}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE errors)
    if(NOT status EQUAL 0 OR log MATCHES "(^|\n)[EW]: ")
      message(FATAL_ERROR "lintian (status ${status}):\n${log}${errors}")
    endif()
    message(STATUS "lintian: no error, no warning")
  else()
    message(STATUS "lintian is not installed (Debian package lintian): the package is not linted")
  endif()
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "${MODE}: ${prefix} holds the programs, pages and documents; each program answers --version")
