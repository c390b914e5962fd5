# libFuzzer targets (clang, native). ctest runs each for about 20 s over its seed corpus; new
# inputs go to a corpus folder in the build tree (the first folder given to libFuzzer is the one
# it writes to), never into the sources. Long runs: scripts/fuzz [seconds].
set(FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

function(add_fuzz_target name seconds)
  cmake_parse_arguments(F "" "DICT" "SOURCES" ${ARGN})
  add_executable(${name}_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}_fuzz.cpp ${F_SOURCES})
  target_include_directories(${name}_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name}_fuzz PRIVATE ${FUZZ_FLAGS} ${WARNINGS})
  target_link_options(${name}_fuzz PRIVATE ${FUZZ_FLAGS})
  set(work ${CMAKE_BINARY_DIR}/fuzz/${name})
  file(MAKE_DIRECTORY ${work})
  set(args -max_total_time=${seconds} -max_len=16384 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
      -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${name}-)
  if(F_DICT)
    list(APPEND args -dict=${F_DICT})
  endif()
  add_test(NAME fuzz_${name} COMMAND ${name}_fuzz ${args} ${work} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
endfunction()

add_fuzz_target(ini_file 20
  DICT ${CMAKE_SOURCE_DIR}/tests/fuzz/ini_file.dict
  SOURCES ${CMAKE_SOURCE_DIR}/src/settings/ini_file.cpp ${CMAKE_SOURCE_DIR}/src/base/text.cpp)
add_fuzz_target(extension_list 20
  SOURCES ${CMAKE_SOURCE_DIR}/src/settings/extensions.cpp ${CMAKE_SOURCE_DIR}/src/base/text.cpp)
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/fuzz/options_fuzz.cpp)
  add_fuzz_target(options 20
    SOURCES ${CMAKE_SOURCE_DIR}/src/base/options.cpp ${CMAKE_SOURCE_DIR}/src/base/text.cpp)
endif()
