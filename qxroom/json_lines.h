#pragma once
// The lines qxroom prints on standard output, one JSON object per line.

#include <string>

namespace netpacket {
class PacketBase;
}

// {"t":"status","code":5,"name":"登录成功"}
std::string StatusLine(int code, const std::string& name);
// {"t":"link","state":"reconnecting","attempt":2,"retry_ms":1400}: the link's health changed.
std::string LinkLine(const char* state, int attempt, int retryMs);
// {"t":"gap","seconds":12}: the room was joined again after nothing arrived for that long.
std::string GapLine(int seconds);
// {"t":"packet","sid":515,"cid":32785,"kind":1,"packet":{...}}: the packet's fields under their
// model names; texts as JSON strings with invalid UTF-8 replaced by U+FFFD.
std::string PacketLine(int sid, int cid, const netpacket::PacketBase& packet);
