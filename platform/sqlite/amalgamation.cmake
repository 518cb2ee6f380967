# Makes the engine's amalgamation (sqlite3.c, sqlite3.h) in the build folder
# from the vendored source: a copy of upstream's tree, the distribution's
# patches applied to it in the order of their series, then the steps of
# upstream's own `make sqlite3.c` (Makefile.in, with what its configure
# chooses on Linux: the math functions on, no line macros).
#
#   cmake -DSORGENTE=<upstream tree> -DPATCH=<folder of series and patches>
#         -DDESTINAZIONE=<build folder> -DCC=<C compiler> -DTCLSH=<tclsh>
#         -DPATCH_CMD=<patch> -P amalgamation.cmake
cmake_minimum_required(VERSION 3.20)

foreach(v SORGENTE PATCH DESTINAZIONE CC TCLSH PATCH_CMD)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "amalgamation.cmake: ${v} is not set")
  endif()
endforeach()

# Runs one step in `dir`; stops the build on its failure. OUTPUT names the
# file that receives the step's standard output.
function(passo dir)
  cmake_parse_arguments(P "" "OUTPUT;INPUT" "COMMAND" ${ARGN})
  set(redirezioni)
  if(P_OUTPUT)
    list(APPEND redirezioni OUTPUT_FILE ${P_OUTPUT})
  endif()
  if(P_INPUT)
    list(APPEND redirezioni INPUT_FILE ${P_INPUT})
  endif()
  execute_process(COMMAND ${P_COMMAND} WORKING_DIRECTORY ${dir} RESULT_VARIABLE esito ${redirezioni})
  if(NOT esito EQUAL 0)
    list(JOIN P_COMMAND " " testo)
    message(FATAL_ERROR "amalgamation.cmake: `${testo}` failed (${esito})")
  endif()
endfunction()

set(TOP ${DESTINAZIONE}/tree)
set(B ${DESTINAZIONE}/gen)
file(REMOVE_RECURSE ${TOP} ${B})
file(MAKE_DIRECTORY ${B})
file(COPY ${SORGENTE}/ DESTINATION ${TOP})

# The patches, as the distribution's source format applies them: in the
# order of the series, exactly (no fuzz), each one whole or the build stops.
file(STRINGS ${PATCH}/series serie)
foreach(riga IN LISTS serie)
  string(STRIP "${riga}" riga)
  if(riga STREQUAL "" OR riga MATCHES "^#")
    continue()
  endif()
  passo(${TOP} COMMAND ${PATCH_CMD} -s -t -F 0 -N -p1 -u -V never -E --reject-file=- -i ${PATCH}/${riga})
endforeach()

# The generators, built for this machine.
passo(${B} COMMAND ${CC} -O2 -o mkkeywordhash -DSQLITE_ENABLE_MATH_FUNCTIONS ${TOP}/tool/mkkeywordhash.c)
passo(${B} COMMAND ./mkkeywordhash OUTPUT ${B}/keywordhash.h)
passo(${B} COMMAND ${CC} -O2 -o lemon ${TOP}/tool/lemon.c)
passo(${B} COMMAND ${CC} -O2 -o mksourceid ${TOP}/tool/mksourceid.c)
file(COPY ${TOP}/tool/lempar.c ${TOP}/src/parse.y ${TOP}/ext/fts5/fts5parse.y DESTINATION ${B})

# The parser, the opcodes, the public header and the full-text module.
passo(${B} COMMAND ./lemon -DSQLITE_ENABLE_MATH_FUNCTIONS -S parse.y)
file(READ ${B}/parse.h parse_h)
file(READ ${TOP}/src/vdbe.c vdbe_c)
file(WRITE ${B}/opcodes.in "${parse_h}${vdbe_c}")
passo(${B} COMMAND ${TCLSH} ${TOP}/tool/mkopcodeh.tcl INPUT ${B}/opcodes.in OUTPUT ${B}/opcodes.h)
passo(${B} COMMAND ${TCLSH} ${TOP}/tool/mkopcodec.tcl opcodes.h OUTPUT ${B}/opcodes.c)
passo(${B} COMMAND ${TCLSH} ${TOP}/tool/mksqlite3h.tcl ${TOP} OUTPUT ${B}/sqlite3.h)
passo(${B} COMMAND ./lemon -S fts5parse.y)
passo(${B} COMMAND ${TCLSH} ${TOP}/ext/fts5/tool/mkfts5c.tcl)
file(COPY ${TOP}/ext/fts5/fts5.h DESTINATION ${B})

# The sources the amalgamation gathers: the list of upstream's Makefile.in
# (its SRC, up to the generated files), then the generated ones.
file(READ ${TOP}/Makefile.in makefile)
string(FIND "${makefile}" "\nSRC = \\" inizio)
string(FIND "${makefile}" "# Generated source code files" fine)
if(inizio LESS 0 OR fine LESS inizio)
  message(FATAL_ERROR "amalgamation.cmake: no source list in Makefile.in")
endif()
math(EXPR lunghezza "${fine} - ${inizio}")
string(SUBSTRING "${makefile}" ${inizio} ${lunghezza} elenco)
string(REGEX MATCHALL "\\$\\(TOP\\)/[^ \t\r\n\\\\]+" sorgenti "${elenco}")
file(MAKE_DIRECTORY ${B}/tsrc)
foreach(s IN LISTS sorgenti)
  string(REPLACE "$(TOP)" "${TOP}" s "${s}")
  file(COPY ${s} DESTINATION ${B}/tsrc)
endforeach()
file(COPY ${B}/keywordhash.h ${B}/opcodes.c ${B}/opcodes.h ${B}/parse.c ${B}/parse.h ${B}/sqlite3.h
     DESTINATION ${B}/tsrc)
file(REMOVE ${B}/tsrc/sqlite.h.in ${B}/tsrc/parse.y)
passo(${B} COMMAND ${TCLSH} ${TOP}/tool/vdbe-compress.tcl INPUT ${B}/tsrc/vdbe.c OUTPUT ${B}/vdbe.new)
file(RENAME ${B}/vdbe.new ${B}/tsrc/vdbe.c)
file(COPY ${B}/fts5.c ${B}/fts5.h DESTINATION ${B}/tsrc)
passo(${B} COMMAND ${TCLSH} ${TOP}/tool/mksqlite3c.tcl --linemacros=0)

file(COPY_FILE ${B}/sqlite3.c ${DESTINAZIONE}/sqlite3.c)
file(COPY_FILE ${B}/sqlite3.h ${DESTINAZIONE}/sqlite3.h)
file(REMOVE_RECURSE ${TOP} ${B})
