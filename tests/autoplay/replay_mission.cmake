# Records the bot's play of MISSION, replays the recording headless and then drawn in an
# offscreen window. The headless replay must end the same way on the same state hash; the
# drawn one must play through and draw its picture, and says whether it matched, because a
# drawn replay still drifts from the recording (slower builds drift more).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(play name)
  execute_process(COMMAND ${KESTREL} ${ARGN} --profile ${WORK}/${name}.db
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
  string(REGEX MATCH "mission ${MISSION}: [^\n]*" line "${out}")
  string(REGEX MATCH "state hash 0x[0-9a-f]+ after [0-9]+ frames" hash "${out}")
  if(NOT line OR NOT hash)
    message(FATAL_ERROR "${name}: no result (exit ${code}):\n${out}\n${err}")
  endif()
  message(STATUS "${name}: ${line}; ${hash}")
  set(${name}_line "${line}" PARENT_SCOPE)
  set(${name}_hash "${hash}" PARENT_SCOPE)
  set(${name}_code "${code}" PARENT_SCOPE)
endfunction()

play(recorded --headless --autoplay --mission ${MISSION} --record ${WORK}/play.input)
if(NOT recorded_code EQUAL 0)
  message(FATAL_ERROR "the bot did not win mission ${MISSION}: ${recorded_line}")
endif()
play(headless --headless --mission ${MISSION} --input ${WORK}/play.input)
set(ENV{SDL_VIDEODRIVER} offscreen)
play(windowed --mission ${MISSION} --input ${WORK}/play.input --screenshot ${WORK}/end.png)

if(NOT "${headless_line}" STREQUAL "${recorded_line}" OR
   NOT "${headless_hash}" STREQUAL "${recorded_hash}")
  message(FATAL_ERROR "the headless replay ended otherwise:\n  played   ${recorded_line}; "
                      "${recorded_hash}\n  replayed ${headless_line}; ${headless_hash}")
endif()
if("${windowed_hash}" STREQUAL "${recorded_hash}")
  message(STATUS "the windowed replay matched the recording")
else()
  message(STATUS "the windowed replay drifted: ${windowed_line}; ${windowed_hash}")
endif()
if(NOT EXISTS ${WORK}/end.png)
  message(FATAL_ERROR "the windowed replay drew no picture")
endif()
