# The platform folders (platform/<room>/linux, platform/<room>/win32) are private include
# folders of their room's target, so their headers are included by name inside the room. A path
# to one from anywhere would still resolve from the source root: the configuration refuses it,
# naming the file, so that the code outside reaches a room through its face only.
function(bandreject_refuse_private_includes)
  file(GLOB tops LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/*)
  set(sources)
  foreach(top IN LISTS tops)
    get_filename_component(name ${top} NAME)
    if(IS_DIRECTORY ${top} AND NOT name MATCHES "^(build|\\..*)$")
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${top}/*.h ${top}/*.cpp ${top}/*.c)
      list(APPEND sources ${found})
    endif()
  endforeach()
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"platform/[a-z]+/(linux|win32)/")
    if(includes)
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
      list(GET includes 0 first)
      string(STRIP "${first}" first)
      message(FATAL_ERROR "${shown}: ${first}: a platform folder is private to its room; "
                          "include the room's face (platform/<room>/*.h) instead")
    endif()
  endforeach()
endfunction()
