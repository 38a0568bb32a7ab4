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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  # The environment is set by a file that CTest reads after the discovered
  # tests: gtest_discover_tests passes PROPERTIES through a command line that
  # splits a list value, so an ENVIRONMENT given there keeps only its first
  # variable.
  set(env QT_QPA_PLATFORM=offscreen KV_STRICT_ASSERT=1 KV_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}
          KV_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR})
  set(envfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${envfile}
       "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${envfile})
endfunction()

# kv_add_benchmark(<name> SOURCES ... [LIBS ...]) builds a Google Benchmark program
# (not run by CTest).
function(kv_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# kv_add_fuzz_target(<name> SOURCES ... [LIBS ...] CORPUS <dir>...)
# A fuzz target: SOURCES define LLVMFuzzerTestOneInput. With Clang, <name> is
# a libFuzzer program (`./<name> <corpus dir>` fuzzes until stopped); with any
# other compiler it is built with a driver that runs each file or folder named
# on its command line once, so every build keeps the target compiling.
# <name>_replay is an ordinary test that runs every saved input of the CORPUS
# folders (seeds and the minimised inputs of fixed faults) through the target.
function(kv_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;CORPUS" ${ARGN})
  set(support ${CMAKE_SOURCE_DIR}/tests/support)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${support}/fuzzdriver.cpp)
    target_link_libraries(${name} PRIVATE Qt6::Core)
  endif()
  list(JOIN ARG_CORPUS "|" corpus)
  kv_add_gtest(${name}_replay SOURCES ${ARG_SOURCES} ${support}/fuzzreplay.cpp LIBS ${ARG_LIBS})
  target_compile_definitions(${name}_replay PRIVATE KV_FUZZ_CORPUS="${corpus}")
endfunction()
