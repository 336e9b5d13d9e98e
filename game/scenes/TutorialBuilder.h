#pragma once
// The tutorial of the game scene: its messages from data/tutorial.json, the computer
// buttons it hides, and the wall that keeps a new player in the dealership until it ends.

struct TownScene;
class TutorialHandler;

namespace tutorial {

/// Builds the tutorial over the town's dealership in use; null when its messages cannot be read.
TutorialHandler* BuildTutorial(const TownScene& town);

} // namespace tutorial
