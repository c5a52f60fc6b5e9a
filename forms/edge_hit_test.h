#pragma once
// Which edge of a frameless window the pointer is over, for resizing it from its border band.

#include <Qt>

enum class EdgeHit { Client, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// (x, y) relative to the window, size w×h, band width `border`. A window that cannot be resized
// answers Client everywhere. The band includes both its ends, as the pointer can sit on the last
// pixel row while the window is being grown.
EdgeHit EdgeHitTest(int x, int y, int w, int h, int border, bool resizable);

// The window edges a hit stands for; empty for Client.
Qt::Edges EdgesOf(EdgeHit hit);

// The pointer shape shown over a hit.
Qt::CursorShape CursorFor(EdgeHit hit);
