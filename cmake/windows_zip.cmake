# The Windows program as a user downloads it: one ZIP with quorvex.exe, readme.txt and
# quorvex.nfo side by side at its top (no folder inside: Explorer's "Extract All" makes one).
#
#   cmake --preset mingw-x64 && cmake --build --preset mingw-x64 && cpack --config build-mingw-x64/CPackConfig.cmake -B build-mingw-x64
#   -> build-mingw-x64/quorvex-<version>-windows-x64.zip (mingw-i686: ...-windows-x86.zip)
#
# The same commit gives the same ZIP, byte for byte:
#   - the program's PE header carries no link time (--no-insert-timestamp) and its code no
#     path of the machine it was built on (-ffile-prefix-map, set for the windows flavour in
#     the top CMakeLists);
#   - every entry of the ZIP has the commit's time: CPack's archive writer takes
#     SOURCE_DATE_EPOCH, which windows_zip_times.cmake sets to the commit's time when the
#     caller has not (the release command sets it itself);
#   - the entries' order is the order in which CPack lists the staged folder (the file
#     system's: the same on one machine), the owner they record the packing user's (0 and 0
#     as root), and their modes those the install rules give;
#   - the texts' release date is the commit's date.

# The commit's time, the release's date: SOURCE_DATE_EPOCH as the release command exports it,
# else the last commit's (a tree outside git takes today's date).
set(QV_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(QV_SOURCE_DATE_EPOCH STREQUAL "")
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE QV_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_status ERROR_QUIET)
  if(NOT git_status EQUAL 0 OR NOT QV_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    string(TIMESTAMP QV_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
# string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH when that is set.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${QV_SOURCE_DATE_EPOCH})
string(TIMESTAMP QV_RELEASE_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")

if(QV_MINGW_ARCH STREQUAL "x86_64")
  set(QV_WINDOWS_ARCH x64)
  set(QV_WINDOWS_BITS 64-bit)
  set(QV_WINDOWS_NEEDS "A 64-bit Windows (for a 32-bit one take the -windows-x86 ZIP).")
else()
  set(QV_WINDOWS_ARCH x86)
  set(QV_WINDOWS_BITS 32-bit)
  set(QV_WINDOWS_NEEDS "A 32-bit or 64-bit Windows.")
endif()
set(QV_VERSION ${PROJECT_VERSION})

target_link_options(quorvex PRIVATE -Wl,--no-insert-timestamp)

# Windows line endings, so that every Notepad (before Windows 10's too) shows the lines.
set(QV_WINDOWS_TEXTS ${CMAKE_BINARY_DIR}/packaging)
foreach(text readme.txt quorvex.nfo)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/${text}.in ${QV_WINDOWS_TEXTS}/${text}
                 @ONLY NEWLINE_STYLE CRLF)
endforeach()

install(TARGETS quorvex RUNTIME DESTINATION .)
install(FILES ${QV_WINDOWS_TEXTS}/readme.txt ${QV_WINDOWS_TEXTS}/quorvex.nfo DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR "Kovax 4127")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quorvex-${PROJECT_VERSION}-windows-${QV_WINDOWS_ARCH})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_QV_SOURCE_DATE_EPOCH ${QV_SOURCE_DATE_EPOCH})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/windows_zip_times.cmake)
include(CPack)
