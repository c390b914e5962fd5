# libFuzzer targets (clang, native). ctest runs each for about 20 s over its seed corpus; new
# inputs go to a corpus folder in the build tree (the first folder given to libFuzzer is the one
# it writes to), never into the sources. Long runs: scripts/fuzz [seconds].
#
# Seeds are made at build time in fuzz/seeds/<target>: the hand-made inputs of
# tests/fuzz/corpus/<target>, and for the settings parser the unit tests' settings-file fixtures.
set(FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
find_program(PYTHON3 python3 REQUIRED)

function(add_fuzz_target name seconds)
  cmake_parse_arguments(F "" "DICT;INI_FIXTURES" "SOURCES" ${ARGN})
  add_executable(${name}_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}_fuzz.cpp ${F_SOURCES})
  target_include_directories(${name}_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name}_fuzz PRIVATE ${FUZZ_FLAGS} ${WARNINGS})
  target_link_options(${name}_fuzz PRIVATE ${FUZZ_FLAGS})

  set(seeds ${CMAKE_BINARY_DIR}/fuzz/seeds/${name})
  set(seed_args --out ${seeds})
  set(seed_globs)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
    list(APPEND seed_args --copy ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
    list(APPEND seed_globs ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name}/*)
  endif()
  if(F_INI_FIXTURES)
    list(APPEND seed_args --ini-fixtures ${F_INI_FIXTURES})
    list(APPEND seed_globs ${F_INI_FIXTURES}/*.ini)
  endif()
  file(GLOB seed_inputs CONFIGURE_DEPENDS ${seed_globs})
  add_custom_command(OUTPUT ${seeds}.stamp
    COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/fuzz/seed_corpus.py ${seed_args}
    COMMAND ${CMAKE_COMMAND} -E touch ${seeds}.stamp
    DEPENDS ${seed_inputs} ${CMAKE_SOURCE_DIR}/tests/fuzz/seed_corpus.py
    COMMENT "Seeding the ${name} fuzz corpus"
    VERBATIM)
  add_custom_target(${name}_seeds DEPENDS ${seeds}.stamp)
  add_dependencies(${name}_fuzz ${name}_seeds)

  set(work ${CMAKE_BINARY_DIR}/fuzz/${name})
  file(MAKE_DIRECTORY ${work})
  set(args -max_total_time=${seconds} -max_len=16384 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
      -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${name}-)
  if(F_DICT)
    list(APPEND args -dict=${F_DICT})
  endif()
  add_test(NAME fuzz_${name} COMMAND ${name}_fuzz ${args} ${work} ${seeds})
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
endfunction()

add_fuzz_target(ini_file 20
  DICT ${CMAKE_SOURCE_DIR}/tests/fuzz/ini_file.dict
  INI_FIXTURES ${CMAKE_SOURCE_DIR}/tests/unit/data/ini
  SOURCES ${CMAKE_SOURCE_DIR}/src/settings/ini_file.cpp ${CMAKE_SOURCE_DIR}/src/base/text.cpp)
add_fuzz_target(extension_list 20
  SOURCES ${CMAKE_SOURCE_DIR}/src/settings/extensions.cpp ${CMAKE_SOURCE_DIR}/src/base/text.cpp)
add_fuzz_target(options 20
  SOURCES ${CMAKE_SOURCE_DIR}/src/base/options.cpp ${CMAKE_SOURCE_DIR}/src/base/text.cpp)
add_fuzz_target(zpl_status 20
  DICT ${CMAKE_SOURCE_DIR}/tests/fuzz/zpl_status.dict
  SOURCES ${CMAKE_SOURCE_DIR}/src/printing/zpl_status.cpp ${CMAKE_SOURCE_DIR}/src/printing/zpl_confirmation.cpp)
add_fuzz_target(printer_address 20
  SOURCES ${CMAKE_SOURCE_DIR}/src/printing/printer_address.cpp ${CMAKE_SOURCE_DIR}/src/base/text.cpp)
add_fuzz_target(hot_folder_names 20
  SOURCES ${CMAKE_SOURCE_DIR}/src/watch/file_choice.cpp ${CMAKE_SOURCE_DIR}/src/watch/arrivals.cpp
          ${CMAKE_SOURCE_DIR}/src/watch/free_name.cpp ${CMAKE_SOURCE_DIR}/src/base/text.cpp)
