# Floor programs: minimal Win32 programs doing only the system calls a Vantrelo command must make,
# so the benchmark can tell our own overhead from Wine's and the spooler's.
file(GLOB FLOOR_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/floor_*.cpp)
foreach(src ${FLOOR_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} WIN32 ${src})
  target_link_options(${name} PRIVATE -static -mwindows -municode -s)
  target_link_libraries(${name} PRIVATE win32_api user32 gdi32 winspool)
endforeach()

# The main window's floor has the product's manifest and icon, and the common controls; it loads
# the spooler at run time, as the product does (its winspool import above goes unused).
target_sources(floor_window_full PRIVATE ${CMAKE_SOURCE_DIR}/bench/floor_window_full.rc)
set_source_files_properties(${CMAKE_SOURCE_DIR}/bench/floor_window_full.rc PROPERTIES
  INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}/bench;${CMAKE_SOURCE_DIR}/src/app"
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/bench/floor_window_full.manifest;${CMAKE_SOURCE_DIR}/src/app/vantrelo.ico")
target_link_libraries(floor_window_full PRIVATE comctl32)

# The timer of the window figures (bench/run keeps one running for all of them).
add_executable(showtimer ${CMAKE_SOURCE_DIR}/bench/showtimer.cpp)
target_compile_options(showtimer PRIVATE ${WARNINGS})
target_link_options(showtimer PRIVATE -static -municode)
target_link_libraries(showtimer PRIVATE win32_api user32)
