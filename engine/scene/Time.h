#pragma once
// Game time of the current frame (scaled), as a game engine reports it.
namespace eng {

struct Time {
    static float time();
    static double timeAsDouble();
    /// Seconds of scaled time since the active scene was loaded.
    static float timeSinceLevelLoad();
    /// Seconds of the current frame; the fixed step inside fixedUpdate.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float dt);
    static float timeScale();
    static void setTimeScale(float s);
    static long long frameCount();
    /// Real seconds since the runtime started, unaffected by the time scale.
    static float realtimeSinceStartup();
    static bool inFixedStep();
};

} // namespace eng
