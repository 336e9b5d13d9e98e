#pragma once
// The news board on the sidewalk before the first dealership: what this version of
// the game lets the player do, written from data/news.json; a rare easter egg beside
// it; and the development time-scale keys.
struct TownScene;

namespace newsboard {

/// Adds the board and registers the point "news.board" (standing before it, facing it).
void Build(TownScene& town);

} // namespace newsboard
