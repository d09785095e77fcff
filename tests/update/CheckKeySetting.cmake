cmake_minimum_required(VERSION 3.25)
# Configures the project in scratch build trees with publisher keys that are
# not 128 hex digits, and with one that is: only the first ones must fail,
# and with the build setting's own message.
#   cmake -DSOURCE=<source tree> -DSCRATCH=<folder> -DTOOLCHAIN=<file> -P CheckKeySetting.cmake
set(good "")
foreach(i RANGE 1 8)
  string(APPEND good "0123456789abcDEF")
endforeach()
string(SUBSTRING "${good}" 0 127 short)
set(cases
  "short|${short}|fail"
  "long|${good}0|fail"
  "not hex|${short}g|fail"
  "with a blank|${short} |fail"
  "empty||pass"
  "128 digits|${good}|pass")
set(failures 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 key)
  list(GET fields 2 want)
  file(REMOVE_RECURSE "${SCRATCH}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${SCRATCH}"
      -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} "-DUpdatePublicKey=${key}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}${err}" "UpdatePublicKey must be empty or exactly 128 hex digits" said)
  if(want STREQUAL "fail" AND (result EQUAL 0 OR said EQUAL -1))
    message("FAILED ${name}: configure result ${result}\n${err}")
    math(EXPR failures "${failures} + 1")
  elseif(want STREQUAL "pass" AND NOT said EQUAL -1)
    message("FAILED ${name}: the key was refused\n${err}")
    math(EXPR failures "${failures} + 1")
  else()
    message("ok ${name}")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
list(LENGTH cases total)
math(EXPR passed "${total} - ${failures}")
message("${passed} passed, ${failures} failed")
if(failures GREATER 0)
  message(FATAL_ERROR "the UpdatePublicKey check let a bad key through or refused a good one")
endif()
