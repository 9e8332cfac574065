# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) between staging the Windows program's files and
# packing them, in CPack's own process. CPack's archive writer gives every entry the time in
# SOURCE_DATE_EPOCH when that is set (modification, access and change time alike); without
# it an entry would carry the staged file's times, and the change time of a file cannot be set
# back. So when the caller has not set it (a plain `cpack` in the tree), it is set here to the
# commit's time, fixed when the tree was configured. The release command sets it itself.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  if(NOT CPACK_QV_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no commit time for the ZIP's entries (CPACK_QV_SOURCE_DATE_EPOCH)")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_QV_SOURCE_DATE_EPOCH})
endif()
