cmake_minimum_required(VERSION 3.25)
# Configures the project in a scratch build tree with and without a publisher
# key: package_zip refuses a keyless build unless AllowUnsignedUpdates is ON,
# and hands the signing settings (SignTimestampUrl among them) to the packing
# step. The permitted cases are only planned (ninja -t commands): packing needs
# the whole build.
#   cmake -DSOURCE=<source tree> -DSCRATCH=<folder> -DTOOLCHAIN=<file> -P CheckPackageSigning.cmake
set(key "")
foreach(i RANGE 1 8)
  string(APPEND key "0123456789abcdef")
endforeach()
set(refusal "this build has no UpdatePublicKey")
find_program(ninja NAMES ninja ninja-build REQUIRED)
# name|settings (separated by blanks)|outcome|text the planned packing step holds
set(timestamp_url "http://127.0.0.1:9/timestamps")
set(cases
  "no key|-DUpdatePublicKey=|refused|"
  "no key, unsigned allowed|-DUpdatePublicKey= -DAllowUnsignedUpdates=ON|packs|"
  "a key|-DUpdatePublicKey=${key}|packs|-DSIGN_TIMESTAMP_URL= "
  "a key and a timestamp server|-DUpdatePublicKey=${key} -DSignCert=/keys/cert.pem -DSignKey=/keys/key.pem -DSignTimestampUrl=${timestamp_url}|packs|-DSIGN_TIMESTAMP_URL=${timestamp_url} ")
set(failures 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 settings)
  list(GET fields 2 want)
  list(GET fields 3 planned_text)
  separate_arguments(settings UNIX_COMMAND "${settings}")
  file(REMOVE_RECURSE "${SCRATCH}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${SCRATCH}" -G Ninja
      -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} ${settings}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message("FAILED ${name}: configure result ${result}\n${err}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  # What package_zip runs, without running it.
  execute_process(COMMAND ${ninja} -C "${SCRATCH}" -t commands package_zip
    OUTPUT_VARIABLE planned ERROR_QUIET)
  string(FIND "${planned}" "PackageZip.cmake" packs)
  set(result 1)
  set(out "")
  set(err "")
  # Only a target that plans no packing is run: one that packs builds everything.
  if(want STREQUAL "refused" AND packs EQUAL -1)
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${SCRATCH}" --target package_zip
      RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  string(FIND "${out}${err}${planned}" "${refusal}" said)
  set(holds 0)
  if(NOT planned_text STREQUAL "")
    string(FIND "${planned}" "${planned_text}" holds)
  endif()
  if(want STREQUAL "refused" AND (result EQUAL 0 OR said EQUAL -1 OR NOT packs EQUAL -1))
    message("FAILED ${name}: package_zip was not refused (result ${result})\n${out}${err}")
    math(EXPR failures "${failures} + 1")
  elseif(want STREQUAL "packs" AND (NOT said EQUAL -1 OR packs EQUAL -1))
    message("FAILED ${name}: package_zip would not pack\n${planned}")
    math(EXPR failures "${failures} + 1")
  elseif(holds EQUAL -1)
    message("FAILED ${name}: the packing step lacks ${planned_text}\n${planned}")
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
  message(FATAL_ERROR "package_zip packed a keyless build, refused a permitted one or lost a setting")
endif()
