# Checks that EXECUTABLE exports every board service in its dynamic symbol table.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only ${EXECUTABLE} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${EXECUTABLE}")
endif()
set(services
  vexotrun_getCpuMode vexotrun_getCpuClock vexotrun_getCpuInternalClock vexotrun_getCurrentDirectory
  vexotrun_getMainMemoryPointer vexotrun_getTextVramPointer vexotrun_getGraphicRamPointers vexotrun_setViewChange
  vexotrun_sendKeyMessage vexotrun_signalInterrupt vexotrun_inputPort vexotrun_outputPort
  vexotrun_readProfileDword vexotrun_readProgileString vexotrun_writeProfileDword vexotrun_writeProgileString vexotrun_replaceFile
  vexotrun_getMemorySegmentInfo vexotrun_setMemorySegmentInfo vexotrun_ext_Sound_Create
  vexotrun_ext_Sound_Play vexotrun_ext_Sound_Stop vexotrun_dbg_getCpuInfomation vexotrun_dbg_playControl
  vexotrun_dbg_setInternalBreak vexotrun_dbg_setIoReadBreak vexotrun_dbg_setIoWriteBreak
  vexotrun_dbg_setMemoryReadBreak vexotrun_dbg_setMemoryWriteBreak vexotrun_dbg_setPcBreadPoint
  vexotrun_dbg_clearBreakPoint vexotrun_dbg_emunBreadPoints)
list(LENGTH services count)
if(NOT count EQUAL 32)
  message(FATAL_ERROR "expected 32 services, listed ${count}")
endif()
set(missing "")
foreach(name ${services})
  if(NOT symbols MATCHES "[ \t]T[ \t]${name}\n")
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not exported from ${EXECUTABLE}: ${missing}")
endif()
message(STATUS "all ${count} board services exported")
