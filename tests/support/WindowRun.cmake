include_guard(GLOBAL)

# kestrel_window_run(NAME name INPUT script FRAMES n FRESH test [SCENE scene]
#                    [CHECK program gtest_filter])
#
# The game in a window on SDL's offscreen driver, played by a scripted input on
# a profile of its own, as three ctest entries run in order:
#   FRESH                        empties the profile <NAME>.db;
#   kestrel.<NAME>_in_a_window   plays FRAMES frames (SCENE, or the boot scene)
#                                and saves the last one as <NAME>.png;
#   kestrel.<NAME>_profile       with CHECK: runs the one gtest of the program
#                                that reads the profile the run left, named by
#                                KESTREL_WINDOW_RUN_PROFILE; it passes only when
#                                that test ran and passed (a filter that selects
#                                nothing would pass on gtest's exit code alone).
# Each run has its own profile: one game holds a profile at a time, and ctest
# runs these in parallel.
function(kestrel_window_run)
  cmake_parse_arguments(ARG "" "NAME;INPUT;FRAMES;FRESH;SCENE" "CHECK" ${ARGN})
  foreach(required NAME INPUT FRAMES FRESH)
    if(NOT ARG_${required})
      message(FATAL_ERROR "kestrel_window_run: ${required} is missing")
    endif()
  endforeach()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kestrel_window_run(${ARG_NAME}): unknown ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  list(LENGTH ARG_CHECK check_words)
  if(ARG_CHECK AND NOT check_words EQUAL 2)
    message(FATAL_ERROR "kestrel_window_run(${ARG_NAME}): CHECK takes a program and a gtest filter")
  endif()

  set(profile ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.db)
  set(run kestrel.${ARG_NAME}_in_a_window)
  set(scene)
  if(ARG_SCENE)
    set(scene --scene ${ARG_SCENE})
  endif()

  add_test(NAME ${ARG_FRESH} COMMAND ${CMAKE_COMMAND} -E rm -f ${profile})
  set_tests_properties(${ARG_FRESH} PROPERTIES FIXTURES_SETUP ${ARG_NAME}_fresh)
  add_test(NAME ${run} COMMAND kestrel ${scene} --frames ${ARG_FRAMES} --input ${ARG_INPUT}
           --screenshot ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.png)
  set_tests_properties(${run} PROPERTIES
    ENVIRONMENT "KESTREL_DATA_DIR=${PROJECT_SOURCE_DIR}/data;KESTREL_PROFILE=${profile};SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen"
    FIXTURES_REQUIRED ${ARG_NAME}_fresh FIXTURES_SETUP ${ARG_NAME}_played)
  if(NOT ARG_CHECK)
    return()
  endif()
  list(GET ARG_CHECK 0 program)
  list(GET ARG_CHECK 1 filter)
  add_test(NAME kestrel.${ARG_NAME}_profile COMMAND ${program} --gtest_filter=${filter})
  set_tests_properties(kestrel.${ARG_NAME}_profile PROPERTIES
    ENVIRONMENT "KESTREL_WINDOW_RUN_PROFILE=${profile}" FIXTURES_REQUIRED ${ARG_NAME}_played
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\.")
endfunction()
