/*
 * Decodes gift maps into the shared packetGift fields and gives all three gift kinds one toJson.
 * Recreation gifts read four keys from the top-level map; game gifts read nine, first at the top
 * and then inside "data". Friend gifts have no Decode of their own and so keep every default.
 */
#include "netpacket/packet_gift.h"

#include "netpacket/value_rules.h"

namespace netpacket {

using namespace rules;

// All nine fields appear whatever the kind; a field that no key set shows its default, empty text
// or 0.
QJsonObject packetGift::toJson() const {
    return {{QStringLiteral("fromNick"), json(fromNick)},
            {QStringLiteral("toNick"), json(toNick)},
            {QStringLiteral("giftName"), json(giftName)},
            {QStringLiteral("num"), num},
            {QStringLiteral("combo"), combo},
            {QStringLiteral("saleId"), saleId},
            {QStringLiteral("topCid"), topCid},
            {QStringLiteral("subCid"), subCid},
            {QStringLiteral("toId"), toId}};
}

void packetRecreationGift::Decode(const msgpack::object& value) {
    // saleId, combo, topCid, subCid and toId are never read for this kind and stay 0.
    if (value.type != msgpack::type::MAP) return;
    for (std::uint32_t i = 0; i < value.via.map.size; ++i) {
        const msgpack::object& k = value.via.map.ptr[i].key;
        const msgpack::object& v = value.via.map.ptr[i].val;
        if (keyIs(k, "fromnick"))
            takeText(v, fromNick);
        else if (keyIs(k, "tonick"))
            takeText(v, toNick);
        else if (keyIs(k, "giftname"))
            takeText(v, giftName);
        else if (keyIs(k, "num"))
            takeInt(v, num);
    }
}

namespace {
// Expects a map; both callers check the type before calling.
void takeGameGiftKeys(packetGift& gift, const msgpack::object& map) {
    for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
        const msgpack::object& k = map.via.map.ptr[i].key;
        const msgpack::object& v = map.via.map.ptr[i].val;
        if (keyIs(k, "fromnick"))
            takeText(v, gift.fromNick);
        else if (keyIs(k, "tonick"))
            takeText(v, gift.toNick);
        else if (keyIs(k, "giftname"))
            takeText(v, gift.giftName);
        else if (keyIs(k, "toid"))
            takeInt(v, gift.toId);
        else if (keyIs(k, "num"))
            takeInt(v, gift.num);
        else if (keyIs(k, "saleid"))
            takeInt(v, gift.saleId);
        else if (keyIs(k, "combo"))
            takeInt(v, gift.combo);
        else if (keyIs(k, "topcid"))
            takeInt(v, gift.topCid);
        else if (keyIs(k, "subcid"))
            takeInt(v, gift.subCid);
    }
}
}  // namespace

void packetGameGift::Decode(const msgpack::object& value) {
    if (value.type != msgpack::type::MAP) return;
    takeGameGiftKeys(*this, value);
    // Runs after the top-level pass, so a key found in both places is handed to its take helper
    // twice, the "data" value last.
    const msgpack::object* data = find(value, "data");
    if (data && data->type == msgpack::type::MAP) takeGameGiftKeys(*this, *data);
}

}  // namespace netpacket
