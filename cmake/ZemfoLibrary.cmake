# One static library per folder: every .cpp below DIR (recursively) goes in.
# A folder without sources yields an interface library, so targets can be named
# before their code exists.
function(zemfo_library name dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(_src)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    set(_extra ${CMAKE_SOURCE_DIR}/${dir}/Libraries.cmake)
    if(EXISTS ${_extra})
      include(${_extra})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
