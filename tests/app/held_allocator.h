#pragma once
// Starts a thread that takes the child's allocator lock and never releases it; returns once the
// lock is held. False when the build keeps its own allocator (sanitizers).
bool HoldAllocatorForever();
