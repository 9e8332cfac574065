# Run by cpack (CPACK_POST_BUILD_SCRIPTS) once a generator has made its packages. The tarball
# generator stores the staged files in the order the file system lists them, which differs
# between machines and file systems (ext4 lists a folder in the order of its names' hashes,
# seeded per file system): the tarball is written again from the same staged files with its
# entries sorted by name and owned by root, as the Debian generator already stores them, with
# the times it gave them (SOURCE_DATE_EPOCH when set). GNU tar and gzip -n do the writing.
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  # The staged tree: the package's top folder inside the temporary directory.
  cmake_path(GET CPACK_TEMPORARY_DIRECTORY PARENT_PATH staging)
  cmake_path(GET CPACK_TEMPORARY_DIRECTORY FILENAME top)
  if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}" OR NOT package MATCHES "/${top}\\.tar\\.gz$")
    message(FATAL_ERROR "${package}: no staged folder ${CPACK_TEMPORARY_DIRECTORY} to write it from")
  endif()
  set(times "")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(times "--mtime=@$ENV{SOURCE_DATE_EPOCH}")
  endif()
  execute_process(
    COMMAND tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner ${times}
      -C "${staging}" -cf - "${top}"
    COMMAND gzip -9n
    OUTPUT_FILE "${package}.sorted"
    RESULTS_VARIABLE results)
  if(NOT results STREQUAL "0;0")
    message(FATAL_ERROR "${package}: writing it sorted failed (${results})")
  endif()
  file(RENAME "${package}.sorted" "${package}")
endforeach()
