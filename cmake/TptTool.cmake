# The main program built for one update site: the update check library, the
# core library and TamberPptTool<suffix>.exe. The product is built for
# UpdateBaseUrl and UpdatePublicKey; tests build a variant for a loopback
# site (and its test key, an optional third argument) from the same sources,
# since the program takes the site address from nowhere else.
function(tpt_add_tool_build suffix url)
  set(public_key "${UpdatePublicKey}")
  if(ARGC GREATER 2)
    set(public_key "${ARGV2}")
  endif()
  file(GLOB update_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tool/update/*.cpp)
  add_library(tpt_update${suffix} STATIC ${update_sources})
  target_link_libraries(tpt_update${suffix} PUBLIC tpt_common)
  target_compile_definitions(tpt_update${suffix} PRIVATE TPT_UPDATE_BASE_URL="${url}"
    TPT_UPDATE_PUBLIC_KEY="${public_key}")

  file(GLOB core_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tool/core/*.cpp)
  list(REMOVE_ITEM core_sources ${CMAKE_SOURCE_DIR}/tool/core/Main.cpp)
  add_library(tpt_core${suffix} STATIC ${core_sources})
  target_link_libraries(tpt_core${suffix} PUBLIC
    tpt_show tpt_overlay tpt_annotations tpt_board tpt_inkstore tpt_ink tpt_icon tpt_settings tpt_update${suffix} tpt_common)

  add_executable(TamberPptTool${suffix} WIN32 ${CMAKE_SOURCE_DIR}/tool/core/Main.cpp ${TPT_APP_ICON_RC})
  target_link_libraries(TamberPptTool${suffix} PRIVATE tpt_core${suffix})
  target_link_options(TamberPptTool${suffix} PRIVATE -municode)
  tpt_add_program_resources(TamberPptTool${suffix} FILE_NAME TamberPptTool.exe
    DESCRIPTION "Tamber PPT tool: slide-show pen and page bars" MANIFEST TamberPptTool.manifest)
endfunction()
