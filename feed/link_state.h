#pragma once
// The link's state as every consumer sees it (the overlay's light, qxroom's "link" lines, the
// history and the page): the one vocabulary for it. LinkHealth (web/) decides it from the link's
// own status codes; RoomEvents hands its changes, the gaps and the back-on-air notes out on one
// route.

enum class LinkState { Connected, Reconnecting, OffAir, Lost };

const char* LinkStateName(LinkState state);  // "connected", "reconnecting", "offair", "lost"
