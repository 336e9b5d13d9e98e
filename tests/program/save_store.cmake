# The save store and the settings as a player meets them. cmake -P with:
#   PROGRAM  path of build/autosalone     WORK  scratch folder (recreated)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(common --headless --set net.reachable=no)

function(run_game dir seconds)
  execute_process(COMMAND "${PROGRAM}" ${common} --seconds ${seconds} --data-dir "${dir}" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  set(rc "${rc}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(money_of dir out)
  execute_process(COMMAND "${PROGRAM}" --print-save --data-dir "${dir}" OUTPUT_VARIABLE save RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT save MATCHES "^{\"moneyInWallet\":(-?[0-9]+),")
    message(FATAL_ERROR "no readable save in ${dir}: ${save}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# A save under another pass phrase is kept byte for byte under SavesDamaged, and
# a note beside it survives somewhere under the data folder.
run_game("${WORK}/other" 0.5 --set save.passphrase=unaltrafrase)
file(SHA256 "${WORK}/other/Saves/GameSave.json" otherHash)
file(MAKE_DIRECTORY "${WORK}/a/Saves")
file(COPY "${WORK}/other/Saves/GameSave.json" DESTINATION "${WORK}/a/Saves")
file(WRITE "${WORK}/a/Saves/a.txt" "appunti")
run_game("${WORK}/a" 0.5)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a start beside a foreign save failed: ${err}")
endif()
file(GLOB kept "${WORK}/a/SavesDamaged/GameSave.json.*")
list(LENGTH kept n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "the foreign save was not moved to SavesDamaged: ${kept}")
endif()
file(SHA256 "${kept}" keptHash)
if(NOT keptHash STREQUAL otherHash)
  message(FATAL_ERROR "the foreign save changed on its way to SavesDamaged")
endif()
file(GLOB_RECURSE notes "${WORK}/a/*a.txt*")
if(NOT notes)
  message(FATAL_ERROR "a.txt is gone from the data folder")
endif()

# A save with a trailing newline is loaded with its money (the stress mode
# trades, so the money is not the default).
run_game("${WORK}/b" 0.3 --set debug.saveStress=yes)
money_of("${WORK}/b" money)
file(READ "${WORK}/b/Saves/GameSave.json" text)
file(WRITE "${WORK}/b/Saves/GameSave.json" "${text}\n")
run_game("${WORK}/b" 0.3)
money_of("${WORK}/b" again)
if(NOT again STREQUAL money OR EXISTS "${WORK}/b/SavesDamaged")
  message(FATAL_ERROR "the save with a newline was not loaded with its money (${money} then ${again})")
endif()

# A save that cannot be read stops the program with one line and stays as it is.
file(MAKE_DIRECTORY "${WORK}/c/Saves/GameSave.json")
run_game("${WORK}/c" 2)
string(REGEX MATCHALL "autosalone: [^\n]*" lines "${err}")
list(LENGTH lines n)
if(rc EQUAL 0 OR NOT n EQUAL 1 OR NOT err MATCHES "cannot read the save [^\n]*GameSave.json")
  message(FATAL_ERROR "a folder in place of the save did not stop the program with one line (${rc}): ${err}")
endif()
if(NOT IS_DIRECTORY "${WORK}/c/Saves/GameSave.json" OR EXISTS "${WORK}/c/SavesDamaged")
  message(FATAL_ERROR "the unreadable save was touched")
endif()

# The same for a save the player may not read, run as another user where we can.
find_program(SETPRIV setpriv)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(SETPRIV AND uid STREQUAL "0")
  file(MAKE_DIRECTORY "${WORK}/d/Saves")
  file(COPY "${WORK}/b/Saves/GameSave.json" DESTINATION "${WORK}/d/Saves")
  file(SHA256 "${WORK}/d/Saves/GameSave.json" before)
  execute_process(COMMAND chown -R nobody "${WORK}/d")
  execute_process(COMMAND chmod 000 "${WORK}/d/Saves/GameSave.json")
  execute_process(COMMAND chmod 755 "${WORK}")
  execute_process(COMMAND "${SETPRIV}" --reuid=nobody --regid=nogroup --clear-groups
                          "${PROGRAM}" ${common} --seconds 2 --data-dir "${WORK}/d"
                  RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 120)
  execute_process(COMMAND chmod 600 "${WORK}/d/Saves/GameSave.json")
  file(SHA256 "${WORK}/d/Saves/GameSave.json" after)
  if(rc EQUAL 0 OR NOT err MATCHES "cannot read the save [^\n]*: Permission denied" OR NOT before STREQUAL after
     OR EXISTS "${WORK}/d/SavesDamaged")
    message(FATAL_ERROR "a save without read permission did not stop the program untouched (${rc}): ${err}")
  endif()
else()
  message(STATUS "not root or no setpriv: the permission case is covered by the folder case above")
endif()

# A key no setting has is named in a warning (typos are common).
run_game("${WORK}/b" 0.1 --set net.timeserver=http://127.0.0.1:1/)
if(NOT rc EQUAL 0 OR NOT err MATCHES "warning: --set net.timeserver: no setting has this name")
  message(FATAL_ERROR "an unknown --set key gave no warning: ${err}")
endif()
