# One library per folder: every .cpp directly in the folder is a source.
# A folder with no sources yet becomes an interface library, so later folders
# can already name it as a dependency.
function(autosalone_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${AUTOSALONE_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test program per folder of tests/, each .cpp a part of it. COST puts the
# program's tests ahead in ctest's queue: with few cores the run would
# otherwise end waiting on one long simulation started last.
function(autosalone_tests name dir)
  cmake_parse_arguments(ARG "" "COST" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${AUTOSALONE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    AUTOSALONE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    AUTOSALONE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(cost)
  if(ARG_COST)
    set(cost COST ${ARG_COST})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy" ${cost})
endfunction()
