# Runs the program as a user would (with the network switched off: tests reach
# no server they did not start). cmake -P with:
#   PROGRAM  path of build/autosalone     WORK  scratch folder (recreated)
#   MODE     headless | screenshot        CHECK path of png_check (screenshot mode)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(data "${WORK}/data/nested")

if(MODE STREQUAL "headless")
  string(TIMESTAMP t0 "%s")
  execute_process(COMMAND "${PROGRAM}" --headless --seconds 60 --data-dir "${data}" --seed 7 --set a=b
                          --set net.reachable=no
                  RESULT_VARIABLE rc TIMEOUT 60)
  string(TIMESTAMP t1 "%s")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "headless run exited with '${rc}'")
  endif()
  if(NOT IS_DIRECTORY "${data}")
    message(FATAL_ERROR "the data folder ${data} was not created")
  endif()
  math(EXPR took "${t1} - ${t0}")
  message(STATUS "60 s of game time took about ${took} s of wall time")
  # A new game went through the intro and saved that it was seen.
  if(NOT EXISTS "${data}/Saves/GameSave.json")
    message(FATAL_ERROR "no save file after a new game")
  endif()
  execute_process(COMMAND "${PROGRAM}" --print-save --data-dir "${data}" OUTPUT_VARIABLE save RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT save MATCHES "\"hasNeverSeenAnimation\":false" OR NOT save MATCHES "^{\"moneyInWallet\":")
    message(FATAL_ERROR "the save does not read back as a record that saw the intro: ${save}")
  endif()
  # A later start goes straight from the loading screen to the game.
  execute_process(COMMAND "${PROGRAM}" --headless --seconds 3 --data-dir "${data}" --set net.reachable=no
                  RESULT_VARIABLE rc ERROR_VARIABLE log TIMEOUT 60)
  if(NOT rc EQUAL 0 OR log MATCHES "scene 1 " OR NOT log MATCHES "scene 2 \\(Game\\) loaded")
    message(FATAL_ERROR "a later start did not go straight to the game: ${log}")
  endif()
elseif(MODE STREQUAL "screenshot")
  set(png "${WORK}/shot.png")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
                          "${PROGRAM}" --screenshot "${png}" --seconds 1 --data-dir "${data}"
                          --set net.reachable=no
                  RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "screenshot run exited with '${rc}'")
  endif()
  execute_process(COMMAND "${CHECK}" "${png}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the screenshot is blank or unreadable")
  endif()
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
