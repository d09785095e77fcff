# GoogleTest built for the target from Debian's sources, once per build tree.
set(TPT_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")

function(tpt_enable_gtest)
  if(TARGET gtest)
    return()
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${TPT_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own sources are not held to the project's warning flags.
  foreach(t gtest gtest_main)
    target_compile_options(${t} PRIVATE -Wno-error)
  endforeach()
endfunction()

# tpt_add_wine_test(NAME <exe> SOURCES ... LIBS ... LABEL <label> [SERIAL] [GUI]
#                   [OWN_MAIN] [WRAPPER <python script>] [TIMEOUT <s>] [DEPENDS targets...])
# One CTest entry per test executable: every Wine process start costs.
# The label is the name of the suite's folder under tests/. The program's
# main is tpt_test_main (GoogleTest with GDI+, tests/support/TestMain.cpp)
# unless OWN_MAIN says that its sources bring their own.
# WRAPPER runs "python3 <script> <wine> <exe>" so that the script can start
# loopback servers around the Windows test program.
function(tpt_add_wine_test)
  cmake_parse_arguments(T "SERIAL;GUI;OWN_MAIN" "NAME;LABEL;WRAPPER;TIMEOUT" "SOURCES;LIBS;DEPENDS"
                        ${ARGN})
  tpt_enable_gtest()
  add_executable(${T_NAME} ${T_SOURCES})
  if(NOT T_OWN_MAIN)
    target_link_libraries(${T_NAME} PRIVATE tpt_test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gtest ${TPT_WIN_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    TPT_BUILD_DIR="${CMAKE_BINARY_DIR}" TPT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(T_DEPENDS)
    add_dependencies(${T_NAME} ${T_DEPENDS})
  endif()
  if(T_WRAPPER)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME ${T_NAME}
      COMMAND ${Python3_EXECUTABLE} ${T_WRAPPER} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  if(T_SERIAL)
    # Shares the screen, the registry, the running-object table or the single-instance mutex.
    set_tests_properties(${T_NAME} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
