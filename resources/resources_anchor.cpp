// The resource tree links as an object library attached to qx_resources; this file gives the
// static library a body of its own.
int qxResourcesAnchor() { return 0; }
