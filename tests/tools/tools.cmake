# Test tools (Windows side): the UI driver, the spooler probe and the window holder the rig
# keeps running. Static console programs, run under Wine by the end-to-end tests.
foreach(tool uidriver spoolprobe winhold)
  add_executable(${tool} ${CMAKE_SOURCE_DIR}/tests/tools/${tool}.cpp)
  target_compile_options(${tool} PRIVATE ${WARNINGS})
  target_link_options(${tool} PRIVATE -static -municode)
  target_link_libraries(${tool} PRIVATE win32_api user32 gdi32)
endforeach()
# None of them links winspool.drv. Wine reads the CUPS queues into its printer list only in a
# process that loads winspool.drv while no other process has it loaded, so the long-lived winhold
# must never load it, and spoolprobe loads it only when it has prepared the registry.

# Hardening tests: wintool.exe (holds files open, starts a program with any UTF-16 command line,
# loads a library with the default search order; stands in for vantrelo.exe beside vantrelo.com;
# writes a file slowly, hides a file, counts a process's handles) and plantdll.dll (a stand-in
# planted under a system DLL's name beside a copy of vantrelo.exe).
add_executable(wintool ${CMAKE_SOURCE_DIR}/tests/tools/wintool.cpp)
target_include_directories(wintool PRIVATE ${CMAKE_SOURCE_DIR}/src)  # the stop event's name
target_link_libraries(wintool PRIVATE win32_api ntdll)
target_compile_options(wintool PRIVATE ${WARNINGS})
target_link_options(wintool PRIVATE -static -municode)
add_library(plantdll SHARED ${CMAKE_SOURCE_DIR}/tests/tools/plantdll.cpp)
set_target_properties(plantdll PROPERTIES PREFIX "")
target_link_libraries(plantdll PRIVATE win32_api)
target_compile_options(plantdll PRIVATE ${WARNINGS})
target_link_options(plantdll PRIVATE -static -s)
