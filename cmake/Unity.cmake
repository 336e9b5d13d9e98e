# Unity builds (-DCMAKE_UNITY_BUILD=ON, used by CI's builds) compile
# each target's files in batches of eight. Files that keep a helper under the
# same name as another file of their folder (both in anonymous namespaces) are
# compiled on their own.
set(AUTOSALONE_UNITY_ALONE
  game/content/PlayerFigure.cpp game/dealership/CarSpawnerHandler.cpp
  game/dealership/IpadHandler.cpp game/driving/VehicleControl.cpp game/online/FilePicker.cpp
  game/online/InternetHandler.cpp game/ui/SettingsManager.cpp game/ui/UIHandler.cpp
  tests/engine/math/RotationTest.cpp tests/engine/platform/DisplayCurveGlTest.cpp
  tests/engine/platform/HeldFramesGlTest.cpp tests/engine/platform/LitPassGlTest.cpp
  tests/engine/platform/ScreenOverlayGlTest.cpp tests/engine/platform/ShadowMapGlTest.cpp
  tests/engine/platform/WorldTextGlTest.cpp
  tests/game/core/SaveCodecTest.cpp tests/game/online/RefreshClockTest.cpp)
list(TRANSFORM AUTOSALONE_UNITY_ALONE PREPEND ${PROJECT_SOURCE_DIR}/)
set(unity_dirs ${PROJECT_SOURCE_DIR}/engine ${PROJECT_SOURCE_DIR}/game ${PROJECT_SOURCE_DIR}/tests)
if(AUTOSALONE_FUZZ)
  list(APPEND unity_dirs ${PROJECT_SOURCE_DIR}/fuzz) # its library compiles game sources too
endif()
set_source_files_properties(${AUTOSALONE_UNITY_ALONE} DIRECTORY ${unity_dirs}
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# Every component of these keeps its instances in a registry() of its own.
set_target_properties(engine_render engine_ui PROPERTIES UNITY_BUILD OFF)
