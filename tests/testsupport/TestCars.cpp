/*
 * Builds a fixed car entry by value, so a test may alter its copy; fields not set here keep their
 * defaults.
 */
#include "tests/testsupport/TestCars.h"

namespace testsupport {

PersCarScripObj TestHatchback() {
    PersCarScripObj e;
    e.carIndex = 2;
    e.carName = "Scoiattolo";
    e.style = "hatch";
    e.length = 4.05f;
    e.width = 1.74f;
    e.height = 1.47f;
    e.wheelbase = 2.55f;
    e.power = 120;
    e.capacity = 5;
    e.mass = 1150;
    return e;
}

} // namespace testsupport
