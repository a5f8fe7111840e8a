# One step of the replay check of MISSION, in WORK (KESTREL is the program):
#   STEP record    the bot plays headless and records its input; its line and hash are kept
#   STEP headless  the recording replayed headless
#   STEP windowed  the recording replayed drawn in an offscreen window, ending on a picture
# A replay must end as the play did: the same line and the same state hash. When one parts,
# the bot's play and the replay run again writing their state traces (--trace-state), and
# the first lines where the traces differ are shown: the frame and the object.

function(play name)
  execute_process(COMMAND ${KESTREL} ${ARGN} --profile ${WORK}/${name}.db
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
  string(REGEX MATCH "mission ${MISSION}: [^\n]*" line "${out}")
  string(REGEX MATCH "state hash 0x[0-9a-f]+ after [0-9]+ frames" hash "${out}")
  if(NOT line OR NOT hash)
    message(FATAL_ERROR "${name}: no result (exit ${code}):\n${out}\n${err}")
  endif()
  message(STATUS "${name}: ${line}; ${hash}")
  set(line "${line}" PARENT_SCOPE)
  set(hash "${hash}" PARENT_SCOPE)
  set(code "${code}" PARENT_SCOPE)
endfunction()

set(bot_run --headless --autoplay --mission ${MISSION})
if(STEP STREQUAL "record")
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  play(recorded ${bot_run} --record ${WORK}/play.input)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the bot did not win mission ${MISSION}: ${line}")
  endif()
  file(WRITE ${WORK}/recorded.txt "${line}\n${hash}\n")
  return()
endif()

if(NOT EXISTS ${WORK}/recorded.txt)
  message(FATAL_ERROR "no recording in ${WORK}: the record step did not run or failed")
endif()
file(STRINGS ${WORK}/recorded.txt recorded)
list(GET recorded 0 recorded_line)
list(GET recorded 1 recorded_hash)
set(headless_run --headless --mission ${MISSION} --input ${WORK}/play.input)
set(windowed_run --mission ${MISSION} --input ${WORK}/play.input --screenshot ${WORK}/end.png)
if(STEP STREQUAL "windowed")
  set(ENV{SDL_VIDEODRIVER} offscreen)
  file(REMOVE ${WORK}/end.png)
elseif(NOT STEP STREQUAL "headless")
  message(FATAL_ERROR "STEP is record, headless or windowed, not '${STEP}'")
endif()
play(${STEP} ${${STEP}_run})
if(STEP STREQUAL "windowed" AND NOT EXISTS ${WORK}/end.png)
  message(FATAL_ERROR "the windowed replay drew no picture")
endif()

if(NOT "${line}" STREQUAL "${recorded_line}" OR NOT "${hash}" STREQUAL "${recorded_hash}")
  set(ours ${WORK}/${STEP}.trace)
  set(theirs ${WORK}/played.trace)
  execute_process(COMMAND ${KESTREL} ${bot_run} --profile ${WORK}/played_traced.db
                          --trace-state ${theirs}
                  OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${KESTREL} ${${STEP}_run} --profile ${WORK}/${STEP}_traced.db
                          --trace-state ${ours}
                  OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND diff ${theirs} ${ours} OUTPUT_VARIABLE parted ERROR_QUIET)
  string(SUBSTRING "${parted}" 0 3000 parted)
  message(FATAL_ERROR "the ${STEP} replay ended otherwise:\n  played   ${recorded_line}; "
                      "${recorded_hash}\n  replayed ${line}; ${hash}\n"
                      "where its trace parts from the play's (< played, > replayed):\n"
                      "${parted}")
endif()
