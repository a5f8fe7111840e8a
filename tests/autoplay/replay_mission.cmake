# Records the bot's play of MISSION, replays the recording headless and then drawn in an
# offscreen window, and fails unless all three end the same way on the same state hash.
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

foreach(replay headless windowed)
  if(NOT "${${replay}_line}" STREQUAL "${recorded_line}" OR
     NOT "${${replay}_hash}" STREQUAL "${recorded_hash}")
    message(FATAL_ERROR "the ${replay} replay ended otherwise:\n  played   ${recorded_line}; "
                        "${recorded_hash}\n  replayed ${${replay}_line}; ${${replay}_hash}")
  endif()
endforeach()
if(NOT EXISTS ${WORK}/end.png)
  message(FATAL_ERROR "the windowed replay drew no picture")
endif()
