# Makes a delay-load import library from one of MinGW's import libraries (a build step):
#   cmake -DNM=... -DDLLTOOL=... -DIMPLIB=<libfoo.a> -DDLL=<foo.dll> -DDEF=<out.def> -DOUT=<out.a> -P delayload_lib.cmake
# Every function the import library names is exported again from the same DLL, for dlltool to
# write a library whose calls load the DLL on first use. Any failure stops the build with its reason.
foreach(var NM DLLTOOL IMPLIB DLL DEF OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "delayload_lib.cmake: ${var} is not given")
  endif()
endforeach()

execute_process(COMMAND ${NM} ${IMPLIB} OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} ${IMPLIB} failed (${rc}): ${errors}")
endif()
string(REGEX MATCHALL "I __imp_[A-Za-z0-9_@]+" imports "${symbols}")
list(TRANSFORM imports REPLACE "I __imp_" "")
list(REMOVE_DUPLICATES imports)
if(NOT imports)
  message(FATAL_ERROR "${IMPLIB} names no imported function")
endif()
list(JOIN imports "\n" exports)
file(WRITE ${DEF} "LIBRARY ${DLL}\nEXPORTS\n${exports}\n")

execute_process(COMMAND ${DLLTOOL} --input-def ${DEF} --output-delaylib ${OUT}
                ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${DLLTOOL} could not make ${OUT} (${rc}): ${errors}")
endif()
