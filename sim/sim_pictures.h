#pragma once
// The pictures the simulator serves, drawn at start-up with QPainter (no text, so no font or
// GUI application is needed). Each result is a PNG file's bytes.

#include <string>

// A 48x48 gift icon; the shape and colours follow from the index.
std::string DrawGiftIcon(int index);

// A 96x96 square portrait (a head and shoulders on a coloured ground); the colours follow
// from the seed.
std::string DrawPortrait(int seed);
