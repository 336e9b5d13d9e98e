#pragma once
// The prize wheel's pictures: the disc with its coloured sectors and the pointer.
#include "game/content/Canvas2D.h"

/// A disc of `pieces` sectors, sector 0 centred at the top, the others clockwise.
Image2D WheelDisc(int size, int pieces);
/// The pointer that marks the winning sector, tip down.
Image2D WheelPointer(int size);
