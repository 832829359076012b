# The layers of the tree. Every library and program is declared with what it may
# use; it is then built against a folder of its own (build/include/TARGET) that
# holds only the headers it may include: its own and the public headers of what it
# uses, directly or through them. The source root is never an include path, so a
# header of a library above (or beside) it is not found and the build fails.
#
#   zemfo_library(TARGET FOLDER [FLAT] [OBJECT] [MODULE FILE]
#                 [USES TARGET...]           libraries below it that it may use
#                 [PRIVATE_HEADERS FILE...]  its headers no user of it may include
#                 [ALSO_SEES FILE...]        headers of others it alone may include
#                 [PASSES FILE...]           private headers of a library it uses that
#                                            its own users see as its own
#                 [LINKS TARGET...])         outside libraries (SQLite, Qt), private
#
# The library's sources are the .cpp files below FOLDER (FLAT: in FOLDER only, for a
# folder whose subfolders are libraries of their own); its headers are those below
# FOLDER and FOLDER.h beside it (platform/kernel.h for platform/kernel). A folder
# without sources gives an interface library. OBJECT: the objects go into every
# program that names it (window backends, which add themselves when they start).
# MODULE (with OBJECT): the objects also make a module FILE (TARGET_module) beside
# the program, for a program that opens it only when needed; it links only LINKS,
# taking what it uses from the program that opens it (which exports its symbols).
#
#   zemfo_program(TARGET SOURCE... USES TARGET... [LINKS TARGET...]
#                 [HEADERS FILE...]   headers of its own folder
#                 [INSIDE TARGET...]) libraries whose private headers it may include
#                                     too, with what those see (the tests of that library)
#
# Programs name every library they link; nothing is linked as a group.

set(ZEMFO_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# Headers of a folder, relative to the source root.
function(_zemfo_folder_headers out folder flat)
  set(_found)
  if(flat)
    file(GLOB _h CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  else()
    file(GLOB_RECURSE _h CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  endif()
  list(APPEND _found ${_h})
  if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}.h)
    list(APPEND _found ${folder}.h)
  endif()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# The public headers of the targets and of everything they use.
function(_zemfo_visible_headers out)
  set(_all)
  foreach(dep ${ARGN})
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "zemfo: ${dep} is used before it is declared (declare the lower layer first)")
    endif()
    get_property(_known GLOBAL PROPERTY ZEMFO_DECLARED_${dep})
    if(NOT _known)
      message(FATAL_ERROR "zemfo: ${dep} is not a library of the tree (outside libraries go in LINKS)")
    endif()
    get_property(_pub GLOBAL PROPERTY ZEMFO_VISIBLE_${dep})
    list(APPEND _all ${_pub})
  endforeach()
  list(REMOVE_DUPLICATES _all)
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# Links every header into the target's include folder, at its path in the tree.
function(_zemfo_stage target)
  set(_dir ${ZEMFO_INCLUDE_ROOT}/${target})
  file(REMOVE_RECURSE ${_dir})
  foreach(h ${ARGN})
    get_filename_component(_parent ${_dir}/${h} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${h} ${_dir}/${h} SYMBOLIC)
  endforeach()
  file(MAKE_DIRECTORY ${_dir})
endfunction()

function(zemfo_library name folder)
  cmake_parse_arguments(ARG "FLAT;OBJECT" "MODULE" "USES;PRIVATE_HEADERS;ALSO_SEES;PASSES;LINKS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zemfo_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  _zemfo_folder_headers(_own ${folder} "${ARG_FLAT}")
  foreach(p ${ARG_PRIVATE_HEADERS})
    if(NOT p IN_LIST _own)
      message(FATAL_ERROR "zemfo_library(${name}): ${p} is not a header of ${folder}")
    endif()
  endforeach()
  set(_public ${_own})
  if(ARG_PRIVATE_HEADERS)
    list(REMOVE_ITEM _public ${ARG_PRIVATE_HEADERS})
  endif()
  foreach(p ${ARG_PASSES})
    set(_found FALSE)
    foreach(dep ${ARG_USES})
      get_property(_dep_own GLOBAL PROPERTY ZEMFO_OWN_${dep})
      if(p IN_LIST _dep_own)
        set(_found TRUE)
      endif()
    endforeach()
    if(NOT _found)
      message(FATAL_ERROR "zemfo_library(${name}): ${p} is not a header of a library it uses")
    endif()
  endforeach()
  list(APPEND _public ${ARG_PASSES})
  _zemfo_visible_headers(_below ${ARG_USES})
  set(_visible ${_public} ${_below})
  list(REMOVE_DUPLICATES _visible)
  set_property(GLOBAL PROPERTY ZEMFO_DECLARED_${name} TRUE)
  set_property(GLOBAL PROPERTY ZEMFO_VISIBLE_${name} ${_visible})
  set_property(GLOBAL PROPERTY ZEMFO_OWN_${name} ${_own})
  set_property(GLOBAL PROPERTY ZEMFO_ALSO_SEES_${name} ${ARG_ALSO_SEES})
  set_property(GLOBAL PROPERTY ZEMFO_FOLDER_${folder} ${name})
  set_property(GLOBAL APPEND PROPERTY ZEMFO_LIBRARIES ${name})

  if(ARG_FLAT)
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  else()
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  if(NOT _src)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_USES})
    return()
  endif()
  if(ARG_OBJECT)
    add_library(${name} OBJECT ${_src})
  else()
    add_library(${name} STATIC ${_src})
  endif()
  set(_sees ${_own} ${_below} ${ARG_ALSO_SEES})
  list(REMOVE_DUPLICATES _sees)
  _zemfo_stage(${name} ${_sees})
  target_include_directories(${name} PRIVATE ${ZEMFO_INCLUDE_ROOT}/${name})
  target_link_libraries(${name} PUBLIC ${ARG_USES})
  if(ARG_LINKS)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  endif()
  if(ARG_MODULE)
    if(NOT ARG_OBJECT)
      message(FATAL_ERROR "zemfo_library(${name}): MODULE needs OBJECT")
    endif()
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    add_library(${name}_module MODULE $<TARGET_OBJECTS:${name}>)
    set_target_properties(${name}_module PROPERTIES OUTPUT_NAME ${ARG_MODULE} PREFIX "" SUFFIX ""
                          LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    target_link_libraries(${name}_module PRIVATE ${ARG_LINKS})
  endif()
endfunction()

# The headers a program sees: those of what it uses; extra ones (its own folder's,
# shared test helpers) come through the libraries it names.
function(zemfo_program name)
  cmake_parse_arguments(ARG "" "" "USES;LINKS;HEADERS;INSIDE" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  _zemfo_visible_headers(_sees ${ARG_USES})
  foreach(lib ${ARG_INSIDE})
    get_property(_own GLOBAL PROPERTY ZEMFO_OWN_${lib})
    # Its private headers may include what it alone sees.
    get_property(_also GLOBAL PROPERTY ZEMFO_ALSO_SEES_${lib})
    list(APPEND _sees ${_own} ${_also})
  endforeach()
  list(APPEND _sees ${ARG_HEADERS})
  list(REMOVE_DUPLICATES _sees)
  _zemfo_stage(${name} ${_sees})
  target_include_directories(${name} PRIVATE ${ZEMFO_INCLUDE_ROOT}/${name})
  target_link_libraries(${name} PRIVATE ${ARG_USES} ${ARG_LINKS})
endfunction()

# The library declared for a folder of the tree, empty when none.
function(zemfo_library_of out folder)
  get_property(_name GLOBAL PROPERTY ZEMFO_FOLDER_${folder})
  set(${out} "${_name}" PARENT_SCOPE)
endfunction()
