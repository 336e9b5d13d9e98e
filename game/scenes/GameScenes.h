#pragma once
// The game's three scenes by build index: 0 the loading screen, 1 the intro,
// 2 the game. Each builder makes its scene's objects and their tuning values.
namespace eng {
class SceneBuild;
}

void RegisterGameScenes();
void BuildMenuScene(eng::SceneBuild& build);
void BuildIntroScene(eng::SceneBuild& build);
void BuildGameScene(eng::SceneBuild& build);
