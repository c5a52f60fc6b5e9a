/*
 * Classifies a point against a border band around a w×h window, then maps that class to Qt edge
 * flags for a resize and to a pointer shape.
 */
#include "forms/edge_hit_test.h"

EdgeHit EdgeHitTest(int x, int y, int w, int h, int border, bool resizable) {
    if (!resizable) return EdgeHit::Client;
    // Top is tested before bottom, so on a window no taller than twice the band, a row in both
    // bands counts as top.
    const bool top = y >= 0 && y <= border;
    const bool bottom = y >= h - border && y <= h;
    // The side bands are checked first, which gives the corners: with border 3 and w 200, x 0–3 or
    // 197–200 is a side, and a y in the top band there makes TopLeft or TopRight.
    if (x >= 0 && x <= border) {
        if (top) return EdgeHit::TopLeft;
        if (bottom) return EdgeHit::BottomLeft;
        return EdgeHit::Left;
    }
    if (x >= w - border && x <= w) {
        if (top) return EdgeHit::TopRight;
        if (bottom) return EdgeHit::BottomRight;
        return EdgeHit::Right;
    }
    if (top) return EdgeHit::Top;
    if (bottom) return EdgeHit::Bottom;
    return EdgeHit::Client;
}

Qt::Edges EdgesOf(EdgeHit hit) {
    switch (hit) {
        case EdgeHit::Left:
            return Qt::LeftEdge;
        case EdgeHit::Right:
            return Qt::RightEdge;
        case EdgeHit::Top:
            return Qt::TopEdge;
        case EdgeHit::Bottom:
            return Qt::BottomEdge;
        case EdgeHit::TopLeft:
            return Qt::TopEdge | Qt::LeftEdge;
        case EdgeHit::TopRight:
            return Qt::TopEdge | Qt::RightEdge;
        case EdgeHit::BottomLeft:
            return Qt::BottomEdge | Qt::LeftEdge;
        case EdgeHit::BottomRight:
            return Qt::BottomEdge | Qt::RightEdge;
        case EdgeHit::Client:
            break;
    }
    // Client, and any value not matched above, gives an empty edge set.
    return {};
}

Qt::CursorShape CursorFor(EdgeHit hit) {
    switch (hit) {
        case EdgeHit::Left:
        case EdgeHit::Right:
            return Qt::SizeHorCursor;
        case EdgeHit::Top:
        case EdgeHit::Bottom:
            return Qt::SizeVerCursor;
        case EdgeHit::TopLeft:
        // The backslash diagonal serves top-left and bottom-right; the slash diagonal serves the
        // other two corners.
        case EdgeHit::BottomRight:
            return Qt::SizeFDiagCursor;
        case EdgeHit::TopRight:
        case EdgeHit::BottomLeft:
            return Qt::SizeBDiagCursor;
        case EdgeHit::Client:
            break;
    }
    return Qt::ArrowCursor;
}
