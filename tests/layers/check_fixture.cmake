# Runs the layer check on the small tree beside this file and fails unless it
# reports exactly the three includes planted against that tree's table.
#   cmake -DCHECK=<CheckLayers.cmake> -P check_fixture.cmake
set(fixture "${CMAKE_CURRENT_LIST_DIR}/fixture")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${fixture} -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " report "${out} ${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with upward includes:\n${report}")
endif()
set(expected
    "mid/Mid.h: includes side/Side.h: the layer mid/ may not include side/"
    "base/Base.h: includes top/Top.h: the layer base/ may not include top/"
    "tests/mid/mid_case.cpp: includes top/Top.h: the layer mid/ may not include top/"
    "3 include\\(s\\) against the layer table")
foreach(fault IN LISTS expected)
  if(NOT report MATCHES "${fault}")
    message(FATAL_ERROR "the check did not report \"${fault}\":\n${report}")
  endif()
endforeach()
foreach(allowed "top/Top.h: includes" "side/Side.h: includes" "Near.h")
  if(report MATCHES "${allowed}")
    message(FATAL_ERROR "the check refused an allowed include (${allowed}):\n${report}")
  endif()
endforeach()
