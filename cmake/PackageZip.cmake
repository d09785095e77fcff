# The user's download, run by the package_zip target (cmake -P):
# TamberPptTool.exe and Update.exe, signed when a certificate is given, and
# the v.txt that records the version, zipped as ZIP.
#
#   -DTOOL=<exe> -DUPDATER=<exe> -DVERSION=<1.4.2> -DDIR=<folder> -DZIP=<file>
#   [-DSIGN_CERT=<pem> -DSIGN_KEY=<pem> [-DSIGN_TIMESTAMP_URL=<RFC 3161 server>]]
#   -DSIGN_SCRIPT=<scripts/sign-program.sh>
#   -DVERSION_SCRIPT=<updater/WriteVersionFile.cmake>

foreach(var TOOL UPDATER VERSION DIR ZIP SIGN_SCRIPT VERSION_SCRIPT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "PackageZip.cmake needs -D${var}=...")
  endif()
endforeach()
if((SIGN_CERT STREQUAL "") AND NOT (SIGN_KEY STREQUAL ""))
  message(FATAL_ERROR "SignKey is set but SignCert is not")
endif()
if(NOT (SIGN_CERT STREQUAL "") AND (SIGN_KEY STREQUAL ""))
  message(FATAL_ERROR "SignCert is set but SignKey is not")
endif()
if(NOT ("${SIGN_TIMESTAMP_URL}" STREQUAL "") AND ("${SIGN_CERT}" STREQUAL ""))
  message(FATAL_ERROR "SignTimestampUrl is set but SignCert and SignKey are not")
endif()
set(timestamp "")
if(NOT "${SIGN_TIMESTAMP_URL}" STREQUAL "")
  set(timestamp --timestamp-url "${SIGN_TIMESTAMP_URL}")
endif()

file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
file(COPY_FILE "${TOOL}" "${DIR}/TamberPptTool.exe")
file(COPY_FILE "${UPDATER}" "${DIR}/Update.exe")
if(NOT SIGN_CERT STREQUAL "")
  foreach(program TamberPptTool.exe Update.exe)
    execute_process(
      COMMAND bash "${SIGN_SCRIPT}" --cert "${SIGN_CERT}" --key "${SIGN_KEY}" ${timestamp}
        --in "${DIR}/${program}"
      RESULT_VARIABLE signed)
    if(NOT signed EQUAL 0)
      message(FATAL_ERROR "${program} could not be signed with ${SIGN_CERT}")
    endif()
  endforeach()
  if("${SIGN_TIMESTAMP_URL}" STREQUAL "")
    message(STATUS "Signed TamberPptTool.exe and Update.exe with ${SIGN_CERT}")
  else()
    message(STATUS "Signed TamberPptTool.exe and Update.exe with ${SIGN_CERT}, timestamped by ${SIGN_TIMESTAMP_URL}")
  endif()
endif()
set(OUT "${DIR}/v.txt")
include("${VERSION_SCRIPT}")
file(REMOVE "${ZIP}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip TamberPptTool.exe Update.exe v.txt
  WORKING_DIRECTORY "${DIR}"
  RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "${ZIP} could not be written")
endif()
