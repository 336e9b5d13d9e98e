#pragma once
// A closed curve through control points, sampled by distance along it.
//
// The curve is a centripetal Catmull-Rom spline (no loops or overshoot where long and
// short spans meet) through every point, the last joining the first. It is flattened
// once into a dense polyline with its running length, so every query by distance is a
// binary search and distances wrap: any real distance maps onto the loop.
#include <glm/glm.hpp>

#include <vector>

namespace eng {

class LoopSpline {
  public:
    LoopSpline() = default;
    /// At least three distinct points make a loop; fewer give an empty spline (length 0,
    /// every query answers the first point or the origin). `step` is the sampling
    /// interval in metres.
    explicit LoopSpline(std::vector<glm::vec3> points, float step = 0.5f);

    bool empty() const { return samples_.size() < 2; }
    /// Length of one lap, metres.
    float length() const { return length_; }
    const std::vector<glm::vec3>& controlPoints() const { return points_; }

    /// `distance` wrapped into [0, length()).
    float wrap(float distance) const;
    glm::vec3 pointAtDistance(float distance) const;
    /// Unit tangent in the direction of travel.
    glm::vec3 directionAtDistance(float distance) const;
    /// Distance along the loop of the curve point nearest to `p`.
    float closestDistance(glm::vec3 p) const;
    glm::vec3 closestPoint(glm::vec3 p) const { return pointAtDistance(closestDistance(p)); }

  private:
    std::vector<glm::vec3> points_;
    std::vector<glm::vec3> samples_; ///< closed: the last equals the first
    std::vector<float> distances_;   ///< running length at each sample
    /// Runs of kChunk segments, each as a sphere round its samples (centre, radius), so a
    /// nearest-point search can pass over the runs that cannot hold the nearest point.
    std::vector<glm::vec4> chunks_;
    static constexpr size_t kChunk = 32;
    float length_ = 0;
    size_t segmentAt(float wrapped) const;
};

} // namespace eng
