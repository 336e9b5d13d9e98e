#pragma once
// A flat ground for driving tests and benchmarks.
namespace eng {
class GameObject;
}

namespace testsupport {

/// A flat square of `tiles` x `tiles` 50 m tiles centred on the origin, on `layer`.
/// Triangles, not one box: rays and contacts against very large shapes lose precision.
eng::GameObject* FlatTiledGround(int tiles, int layer = 0);

} // namespace testsupport
