# File properties and manifest of the two programs: a version resource filled
# from TptReleaseVersion (what Explorer's Properties page and installers read)
# and the application manifest (supported Windows versions, no elevation
# request, DPI awareness).
#
#   tpt_add_program_resources(<target> FILE_NAME <TamberPptTool.exe>
#       DESCRIPTION <text> MANIFEST <file in cmake/resources>)

set(TptCompanyName "Tamber" CACHE STRING "Company name in the programs' file properties")
set(TptCopyright "Copyright (C) 2026 Tamber" CACHE STRING
    "Copyright line in the programs' file properties")

# The binary version fields hold four 16-bit numbers: 1.4 becomes 1,4,0,0.
string(REPLACE "." ";" tpt_version_parts "${TptReleaseVersion}")
list(LENGTH tpt_version_parts tpt_version_count)
while(tpt_version_count LESS 4)
  list(APPEND tpt_version_parts 0)
  math(EXPR tpt_version_count "${tpt_version_count} + 1")
endwhile()
foreach(part ${tpt_version_parts})
  if(part GREATER 65535)
    message(FATAL_ERROR "TptReleaseVersion parts must be at most 65535: ${TptReleaseVersion}")
  endif()
endforeach()
string(REPLACE ";" "," TPT_VERSION_COMMAS "${tpt_version_parts}")

function(tpt_add_program_resources target)
  cmake_parse_arguments(R "" "FILE_NAME;DESCRIPTION;MANIFEST" "" ${ARGN})
  set(TPT_FILE_NAME "${R_FILE_NAME}")
  set(TPT_DESCRIPTION "${R_DESCRIPTION}")
  set(TPT_MANIFEST "${CMAKE_SOURCE_DIR}/cmake/resources/${R_MANIFEST}")
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/resources/Program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${TPT_MANIFEST})
endfunction()
