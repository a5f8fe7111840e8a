# Each folder of the game is a library of its own, and its headers are
# reachable only through its target: the compiler sees a folder through a
# directory made for that target (build/include/<target>/<folder> links to the
# source), never through the source root. A file that includes a folder its
# target does not link therefore fails to build.
#
#   kestrel_folder(TARGET FOLDER [DEPENDS target...])
#
# DEPENDS are linked PRIVATE: what a folder sees is what it names, nothing
# that comes along with it.
function(kestrel_expose target folder)
  set(shim ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${shim}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${shim}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${shim}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${shim})
endfunction()

function(kestrel_folder target folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_library(${target} STATIC)
  kestrel_expose(${target} ${folder})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} kestrel_warnings)
endfunction()
