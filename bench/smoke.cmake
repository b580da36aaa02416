# Runs the benchmark programs once on tiny files: the reader through the
# plug-in must see the values the minimal reader sees, and a file written
# through the plug-in must read back with as many values.
function(run out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}): ${err}")
  endif()
  # "values N checksum X read T s": the part before the time.
  string(REGEX MATCH "values [0-9]+ checksum [^ ]+" head "${text}")
  set(${out} "${head}" PARENT_SCOPE)
endfunction()

foreach(heading multi single)
  set(file ${DIR}/smoke_${heading}.psm)
  run(ignored ${GEN} ${file} 2500 3 ${heading})
  run(plugin ${READ} ${file})
  run(minimal ${MIN} ${file})
  if(plugin STREQUAL "" OR NOT plugin STREQUAL minimal)
    message(FATAL_ERROR "${heading}: plug-in read '${plugin}', minimal reader '${minimal}'")
  endif()
  message(STATUS "${heading}: ${plugin}")
endforeach()

run(before ${READ} ${DIR}/smoke_multi.psm --write ${DIR}/smoke_written.psm)
run(after ${READ} ${DIR}/smoke_written.psm)
string(REGEX MATCH "values [0-9]+" countBefore "${before}")
string(REGEX MATCH "values [0-9]+" countAfter "${after}")
if(NOT countBefore STREQUAL countAfter)
  message(FATAL_ERROR "written file: '${after}', source '${before}'")
endif()
