# End-to-end tests: each tests/e2e/test_*.py runs the real vantrelo.exe under Wine on the rig
# (scripts/rig up). One at a time, and never beside the other Wine tests. Skipped only when the
# rig is not up; scripts/test always brings it up.
find_program(PYTHON3 python3 REQUIRED)
file(GLOB E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py)
foreach(file ${E2E_TESTS})
  get_filename_component(name ${file} NAME_WE)
  add_test(NAME e2e.${name} COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/e2e/run.py ${name})
  set_tests_properties(e2e.${name} PROPERTIES
    TIMEOUT 900
    RESOURCE_LOCK wine
    RUN_SERIAL TRUE
    SKIP_RETURN_CODE 77
    ENVIRONMENT "VANTRELO_BUILD_DIR=${CMAKE_BINARY_DIR}")
endforeach()
