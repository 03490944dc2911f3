# bandreject_add_library(NAME STATIC|SHARED|MODULE SOURCES...): a library of this tree, compiled
# with the project's options and seeing its headers as its own code and its users do: the tree's
# as "folder/File.h", the public ones as <bandreject/File.h>.
function(bandreject_add_library name kind)
  add_library(${name} ${kind} ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC bandreject_options)
endfunction()
