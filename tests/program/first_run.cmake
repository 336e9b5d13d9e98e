# A new player's first run, played by an input script from a fresh data folder with the
# shipped settings and no server: intro, start-up window, tutorial, first purchase, first
# car on display. The record must then say the tutorial is done. cmake -P with:
#   PROGRAM  path of build/autosalone   SCRIPT  the input script   WORK  scratch folder (recreated)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(data "${WORK}/data")
execute_process(COMMAND "${PROGRAM}" --headless --seconds 110 --data-dir "${data}" --seed 11
                        --set net.reachable=no --script "${SCRIPT}"
                RESULT_VARIABLE rc ERROR_VARIABLE log TIMEOUT 280)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the scripted run exited with '${rc}': ${log}")
endif()
if(NOT log MATCHES "scene 1 \\(Intro\\) loaded" OR NOT log MATCHES "scene 2 \\(Game\\) loaded")
  message(FATAL_ERROR "a new game did not go through the intro into the town: ${log}")
endif()
execute_process(COMMAND "${PROGRAM}" --print-save --data-dir "${data}" OUTPUT_VARIABLE save RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the save does not read back: ${save}")
endif()
foreach(expected "\"hasNeverSeenAnimation\":false" "\"hasToTutorial\":false" "\"carsOnExposure\":\\[{"
                 "\"carsInInventory\":\\[\\]")
  if(NOT save MATCHES "${expected}")
    message(FATAL_ERROR "after the first run the record lacks ${expected}: ${save}")
  endif()
endforeach()
# The car on display was paid for out of the starting money.
if(NOT save MATCHES "\"moneyInWallet\":([0-9]+)," OR NOT CMAKE_MATCH_1 LESS 6000)
  message(FATAL_ERROR "no purchase shows in the wallet: ${save}")
endif()
