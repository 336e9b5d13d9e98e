#pragma once
// The town's optional scenery, in the detail groups a DetailsHandler switches:
// child 0 what always stays (nothing yet), child 1 planters outside the
// showrooms, child 2 potted plants inside them. Each group is one combined mesh.
class DetailsHandler;
class TownLayout;

DetailsHandler* BuildSceneryDetails(const TownLayout& layout);
