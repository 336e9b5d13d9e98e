#pragma once
// Tyre force against slip: from (0, 0) up to the first key point, eased on to the
// second and flat beyond, with zero slope at both key points. Slip in m/s, values
// in newtons.
namespace eng {

struct WheelFrictionCurve {
    float extremumSlip = 1.0f;
    float extremumValue = 20000.0f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 10000.0f;
    float stiffness = 1.0f;

    /// sign(slip) · stiffness · curve(|slip|); always finite. Key points are taken in
    /// slip order, so an extremum beyond the asymptote still gives a continuous curve.
    float evaluate(float slip) const;
};

} // namespace eng
