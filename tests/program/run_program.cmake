# Runs the program as a user would (with the network switched off: tests reach
# no server they did not start). cmake -P with:
#   PROGRAM  path of build/autosalone     WORK  scratch folder (recreated)
#   MODE     headless | screenshot | accent | install   CHECK path of png_check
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
  # Offline with the shipped settings, the device's clock fills the market.
  if(NOT save MATCHES "\"usedCarsInShop\":\\[{" OR NOT save MATCHES "\"newCarsInShop\":\\[{")
    message(FATAL_ERROR "no market offers after 60 s offline: ${save}")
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
elseif(MODE STREQUAL "accent")
  # Dealership 3 fronts the street away from the sun: its orange sign must still read as
  # orange, not as the brown an orange in shade turns into.
  file(WRITE "${WORK}/skip.txt" "1.5 tap 0.906 0.909\n2.5 tap 0.906 0.909\n")
  execute_process(COMMAND "${PROGRAM}" --headless --seconds 6 --data-dir "${data}" --set net.reachable=no
                          --script "${WORK}/skip.txt"
                  RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the run past the intro exited with '${rc}'")
  endif()
  set(png "${WORK}/dealer3.png")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
                          "${PROGRAM}" --screenshot "${png}" --seconds 3 --data-dir "${data}"
                          --set net.reachable=no --set startup.window=no --set debug.spawn=dealer3.view
                  RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "screenshot run exited with '${rc}'")
  endif()
  # The middle of the sign above the glass front, once the camera has settled behind the player.
  execute_process(COMMAND "${CHECK}" "${png}" --mean 0.3 0.2 0.7 0.225 205 112 10 50 RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dealership 3's sign is not orange")
  endif()
elseif(MODE STREQUAL "install")
  # Installed into a fresh prefix and started from another folder, the program
  # finds its installed data; the desktop entry and the icon are in the XDG places.
  set(prefix "${WORK}/prefix")
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" RESULT_VARIABLE rc
                  OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed with '${rc}'")
  endif()
  set(entry "${prefix}/share/applications/autosalone.desktop")
  set(icon "${prefix}/share/icons/hicolor/256x256/apps/autosalone.png")
  foreach(f "${prefix}/bin/autosalone" "${prefix}/share/autosalone/data/config.json" "${entry}" "${icon}")
    if(NOT EXISTS "${f}")
      message(FATAL_ERROR "not installed: ${f}")
    endif()
  endforeach()
  # The town's navigation mesh baked by the build ships too, so a first start need not bake it.
  file(GLOB navmeshes "${prefix}/share/autosalone/prebuilt/navmesh-*.bin")
  if(NOT navmeshes)
    message(FATAL_ERROR "not installed: ${prefix}/share/autosalone/prebuilt/navmesh-*.bin")
  endif()
  file(READ "${entry}" desktop)
  if(NOT desktop MATCHES "Exec=${prefix}/bin/autosalone" OR NOT desktop MATCHES "Icon=${icon}")
    message(FATAL_ERROR "the desktop entry does not name the installed program and icon: ${desktop}")
  endif()
  execute_process(COMMAND "${CHECK}" "${icon}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the icon is blank or unreadable")
  endif()
  file(MAKE_DIRECTORY "${WORK}/elsewhere")
  execute_process(COMMAND "${prefix}/bin/autosalone" --headless --seconds 2 --data-dir "${WORK}/save"
                          --set net.reachable=no
                  WORKING_DIRECTORY "${WORK}/elsewhere" RESULT_VARIABLE rc ERROR_VARIABLE log TIMEOUT 60)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/save/Saves/GameSave.json")
    message(FATAL_ERROR "the installed program did not run from another folder (${rc}): ${log}")
  endif()
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
