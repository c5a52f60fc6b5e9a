#pragma once
// A monotonic millisecond counter kept as unsigned 32-bit, so that it wraps around like the tick
// counter the animation timing was designed for.

#include <QtGlobal>

quint32 TickCount();
