#pragma once
// Catalogue entry of a tradeable car model (data/cars.json). The picture and
// the 3D model are made by the content code from the style and dimensions.
#include <cstdint>
#include <string>

struct CarScripObj {
    std::int32_t carIndex = 0;       ///< model id, unique in the catalogue; CarGeneratedItem::carTypeIndex
    std::int32_t carLevel = 1;       ///< exposer level needed to buy and to place the model (1..5)
    std::int32_t carPrice = 0;       ///< list price of the new car, dollars, always positive
    std::int32_t carDate = 0;        ///< model year
    bool canChangeColor = false;     ///< offers get a random body colour; otherwise white
    float rightHeightForExposer = 0; ///< vertical offset on an exposer, metres

    // Designer data the picture and the 3D model are made from.
    std::string carName;
    std::string style; ///< one of CarStyles() (Catalogue.h)
    float length = 0;  ///< metres
    float width = 0;
    float height = 0;
    float wheelbase = 0;
};
