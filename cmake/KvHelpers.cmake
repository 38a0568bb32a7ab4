# Adds `root` when it has a CMakeLists.txt of its own, otherwise every
# sub-folder (recursively) that has one. A folder with a CMakeLists.txt owns its
# sub-folders.
function(kv_add_subdirectories root)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${root})
  if(NOT IS_DIRECTORY ${dir})
    return()
  endif()
  if(EXISTS ${dir}/CMakeLists.txt)
    if(KV_ONLY)
      # A partial build for working on a few folders while others are mid-edit.
      set(wanted FALSE)
      foreach(prefix IN LISTS KV_ONLY)
        if(root STREQUAL prefix OR root MATCHES "^${prefix}/")
          set(wanted TRUE)
        endif()
      endforeach()
      if(NOT wanted)
        return()
      endif()
    endif()
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child})
      kv_add_subdirectories(${child})
    endif()
  endforeach()
endfunction()

# kv_add_gtest(<name> SOURCES ... [LIBS ...] [TIMEOUT seconds])
# One GoogleTest executable; each test case becomes a CTest test that runs on
# Qt's offscreen platform with its own XDG_CONFIG_HOME.
function(kv_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kv_testsupport GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KV_STRICT_ASSERT=1;KV_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};KV_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# kv_add_benchmark(<name> SOURCES ... [LIBS ...]) builds a Google Benchmark program
# (not run by CTest).
function(kv_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
