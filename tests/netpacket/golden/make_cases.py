#!/usr/bin/env python3
"""Writes the golden decode cases: <name>.hex (the frame body, msgpack as hex) and <name>.json
(the frame's sid/cid and the packets it must become, or "throws": true).

The expectations below are written by hand from the packet rules, not produced by the decoder.
Run it again after editing a case: python3 make_cases.py
"""
import json
import os
import struct


class M:
    """A msgpack map with its entries in the given order (repeated keys allowed)."""

    def __init__(self, *pairs):
        self.pairs = pairs


class Raw:
    """Bytes appended as they are (to build broken bodies)."""

    def __init__(self, data):
        self.data = data


def enc(v):
    if isinstance(v, Raw):
        return v.data
    if v is None:
        return b"\xc0"
    if v is True:
        return b"\xc3"
    if v is False:
        return b"\xc2"
    if isinstance(v, int):
        if 0 <= v < 128:
            return bytes([v])
        if -32 <= v < 0:
            return struct.pack("b", v)
        if 0 <= v < 2**8:
            return b"\xcc" + struct.pack(">B", v)
        if 0 <= v < 2**16:
            return b"\xcd" + struct.pack(">H", v)
        if 0 <= v < 2**32:
            return b"\xce" + struct.pack(">I", v)
        if v >= 0:
            return b"\xcf" + struct.pack(">Q", v)
        if v >= -128:
            return b"\xd0" + struct.pack(">b", v)
        if v >= -32768:
            return b"\xd1" + struct.pack(">h", v)
        if v >= -(2**31):
            return b"\xd2" + struct.pack(">i", v)
        return b"\xd3" + struct.pack(">q", v)
    if isinstance(v, float):
        return b"\xcb" + struct.pack(">d", v)
    if isinstance(v, str):
        v = v.encode("utf-8")
    if isinstance(v, bytes):
        n = len(v)
        if n < 32:
            return bytes([0xA0 | n]) + v
        if n < 256:
            return b"\xd9" + bytes([n]) + v
        return b"\xda" + struct.pack(">H", n) + v
    if isinstance(v, list):
        n = len(v)
        head = bytes([0x90 | n]) if n < 16 else b"\xdc" + struct.pack(">H", n)
        return head + b"".join(enc(x) for x in v)
    if isinstance(v, dict):
        v = M(*v.items())
    if isinstance(v, M):
        n = len(v.pairs)
        head = bytes([0x80 | n]) if n < 16 else b"\xde" + struct.pack(">H", n)
        return head + b"".join(enc(k) + enc(x) for k, x in v.pairs)
    raise TypeError(type(v))


def chat(nicknames=(), contents=(), vip=(), label="", client=(0,), wealth=(0,), noble=(0,),
         guard=(0,), horse=(0,), variant=(0,), badges=("",), levels=(0,), times=()):
    return {"nicknames": list(nicknames), "contents": list(contents), "vipChatTypes": list(vip),
            "vipLabel": label, "clientTypes": list(client), "wealthLevels": list(wealth),
            "nobleLevels": list(noble), "guardLevels": list(guard), "horseIds": list(horse),
            "horseVariants": list(variant), "badgeNames": list(badges),
            "badgeLevels": list(levels), "timeTexts": list(times)}


def gift(**fields):
    out = {"fromNick": "", "toNick": "", "giftName": "", "num": 0, "combo": 0, "saleId": 0,
           "topCid": 0, "subCid": 0, "toId": 0}
    out.update(fields)
    return out


def live(isAlive=0, liveType=0, roomId=0, channelId=0, roomName=""):
    return {"isAlive": isAlive, "liveType": liveType, "roomId": roomId, "channelId": channelId,
            "roomName": roomName}


CHAT = (0x0203, 0x8011)
SENDER = '{"nickname":"Ann","server":"S1","vip_chat_type":2}'

CASES = {
    # The worked example: text, sender JSON, time.
    "chat_text_sender_time": (CHAT, {"msg": [M((4, "hi"), (7, SENDER), (5, "2024-03-05 07:08:09"))]},
                              [(1, chat(["Ann[S1]"], ["hi"], [2], times=["[07:08:09]"]))]),
    # Only key 197: a name, vip 0, no content or time.
    "chat_name_only": ((0x0217, 0x8001), {"msg": [M((197, "Bob"))]},
                       [(1, chat(["Bob"], [], [0]))]),
    # Attributes; horse id is the largest of 201; negatives are not "positive only".
    "chat_attributes": (CHAT, {"msg": [
        M((4, "a"), (7, M((4, 5), (72, 2), (141, 12), (142, 3), (143, 1), (201, M((1, 310), (2, 305)))))),
        M((4, "b"), (7, M((141, -3), (201, M((1, -5), (2, -7)))))),
        M((4, "c"), (7, M((201, 9), (999, 1)))),
    ]}, [(1, chat([], ["a", "b", "c"], [], client=[2, 0, 0], wealth=[12, 0, 0], noble=[3, 0, 0],
                  guard=[1, 0, 0], horse=[310, 0, 0], variant=[5, 0, 0], badges=["", "", ""],
                  levels=[0, 0, 0]))]),
    # Sender text that is not JSON, a badge, the VIP label (the last one wins).
    "chat_badge_label_bad_json": (CHAT, {"msg": [
        M((7, "not json"), (4, "x"), (11, "L1"), (99, '{"badgeInfo":{"badgename":"fan","level":7}}')),
        M((7, '["array"]'), (11, "L2"), (99, '{"badgeInfo":"none"}')),
    ]}, [(1, chat(["[]", "[]"], ["x"], [0, 0], label="L2", client=[0, 0], wealth=[0, 0],
                  noble=[0, 0], guard=[0, 0], horse=[0, 0], variant=[0, 0], badges=["fan", ""],
                  levels=[7, 0]))]),
    # Elements that are not maps add nothing; keys that are not positive integers are ignored;
    # a repeated key appends again; values of the wrong type are skipped.
    "chat_mixed_elements": (CHAT, {"msg": [3, M((4, "a"), ("4", "no"), (-4, "no"), (4, "a2")), "x",
                                           M((4, 17), (197, 5), (5, 20240305))]},
                            [(1, chat([], ["a", "a2"], [], client=[0, 0], wealth=[0, 0],
                                      noble=[0, 0], guard=[0, 0], horse=[0, 0], variant=[0, 0],
                                      badges=["", ""], levels=[0, 0]))]),
    # A time text of exactly 11 bytes gives an empty clock; invalid UTF-8 shows as U+FFFD.
    "chat_short_clock_bad_utf8": (CHAT, {"msg": [M((5, "2024-03-05 "), (197, b"A\xffB"), (4, "t"))]},
                                  [(1, chat(["A\ufffdB"], ["t"], [0], times=["[]"]))]),
    # Embedded JSON as a DOM lookup reads it: the first member of a name counts, and only with a
    # value of the wanted kind; nested members and trailing text do not count; escapes do.
    "chat_json_edges": (CHAT, {"msg": [
        M((7, '{"nickname":["x"],"nickname":"late","server":"S","vip_chat_type":4294967298}'),
          (99, '{"badgeInfo":{"level":3.5,"badgename":"a","badgename":"b"},"badgeInfo":{"level":9}}')),
        M((7, '{"a":{"nickname":"deep"},"nick\\u006eame":"top"}'), (99, '{"badgeInfo":[1]}')),
        M((7, '{"nickname":"A"} x'), (99, '{"badgeInfo":{"level":-2}} ')),
    ]}, [(1, chat(["[S]", "top[]", "[]"], [], [2, 0, 0], client=[0, 0, 0], wealth=[0, 0, 0],
                  noble=[0, 0, 0], guard=[0, 0, 0], horse=[0, 0, 0], variant=[0, 0, 0],
                  badges=["a", "", ""], levels=[0, 0, -2]))]),
    # A time text under 11 bytes drops the frame.
    "chat_time_too_short": (CHAT, {"msg": [M((4, "hi"), (5, "2024-03-05"))]}, "throws"),
    # No "msg" array: no packet.
    "chat_without_msg": (CHAT, {"msgs": []}, []),
    "enter_info": ((0x0200, 0x8010), {"data": {"msg_list": [
        {"name": "v1", "motive": "m", "clienttype": 1, "wealth": 5, "noble": 2, "protect": 1},
        {"name": "v2", "wealth": -1}, 7]}},
        [(10, {"names": ["v1", "v2"], "motives": ["m"], "clientTypes": [1], "wealthLevels": [5, -1],
               "nobleLevels": [2], "protectLevels": [1]})]),
    # The first user who is live wins.
    "live_second_user_live": ((0x1800, 23), {"data": M(
        (1001, {"is_alive": 0, "room_id": 1, "channel_id": 2, "room_name": "off"}),
        ("x", {"is_alive": 1, "room_id": 5}),
        (1002, {"is_alive": 1, "live_type": 2, "room_id": 22, "channel_id": 33, "room_name": "Room"}),
        (1003, {"is_alive": 1, "room_id": 99}))},
        [(6, live(1, 2, 22, 33, "Room"))]),
    # Nobody live: the last user's values (fields the last one lacks keep earlier values).
    "live_nobody_live": ((0x1800, 23), {"data": M((1001, {"room_id": 1, "room_name": "a"}),
                                                  (1002, 5),
                                                  (1003, {"is_alive": 0, "room_id": 3}))},
                         [(6, live(0, 0, 3, 0, "a"))]),
    "user_count_negative": ((0x1800, 10), {"usercount": -5}, [(9, {"userCount": 0})]),
    "user_count_repeated_key": ((0x1800, 10), M(("usercount", 5), ("usercount", 8)),
                                [(9, {"userCount": 8})]),
    "user_count_not_a_map": ((0x1800, 10), [1, 2], [(9, {"userCount": 0})]),
    "user_info": ((0x1800, 13), {"uid": 10001, "gender": 1, "nickname": "主播", "ptype": 2,
                                 "purl": "http://127.0.0.1:18080/p/10001.png", "cuteid": 88,
                                 "sign": "hello", "extra": [1]},
                  [(8, {"uid": 10001, "gender": 1, "nickname": "主播", "ptype": 2,
                        "purl": "http://127.0.0.1:18080/p/10001.png", "cuteid": 88, "sign": "hello"})]),
    "user_info_wrong_types": ((0x1800, 13), {"uid": -1, "gender": "f", "nickname": 5, "cuteid": 2**32 + 7},
                              [(8, {"uid": 0, "gender": 0, "nickname": "", "ptype": 0, "purl": "",
                                    "cuteid": 7, "sign": ""})]),
    "join_channel": ((0x0200, 1), {"join_channel_need_pwd": 1, "usercount": 120, "name": "n", "chname": "c"},
                     [(7, {"needPassword": 1, "userCount": 120})]),
    "recreation_gift": ((0xA001, 4), {"fromnick": "A", "tonick": "H", "giftname": "Rose", "num": 3,
                                      "saleid": 9},
                        [(3, gift(fromNick="A", toNick="H", giftName="Rose", num=3))]),
    # Keys at the top, then again inside "data".
    "game_gift_with_data": ((0xA038, 4), {"fromnick": "A", "num": 1, "saleid": 7,
                                          "data": {"num": 5, "saleid": 300, "combo": 2, "topcid": 1,
                                                   "subcid": 2, "toid": 10001, "tonick": "H",
                                                   "giftname": "G"}},
                            [(4, gift(fromNick="A", toNick="H", giftName="G", num=5, combo=2, saleId=300,
                                      topCid=1, subCid=2, toId=10001))]),
    "gift_list": ((0xA0C7, 1), {"data": {"bc_list": [{"fromnick": "A", "saleid": 1}, 5,
                                                     {"fromnick": "B", "num": -2}]}},
                  [(4, gift(fromNick="A", saleId=1)), (4, gift(fromNick="B", num=-2))]),
    "gift_list_not_a_map": ((0xA0C7, 1), [{"data": {}}], []),
    # Any integer, low 32 bits.
    "follow_info_low_bits": ((0xA002, 3), {"follower_num": 2**32 + 5}, [(11, {"followerCount": 5})]),
    "follow_info_negative": ((0xA002, 3), {"follower_num": -1}, [(11, {"followerCount": -1})]),
    "truncated_body": (CHAT, Raw(b"\x81\xa3msg\x92\x81\x04"), "throws"),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, ((sid, cid), body, expected) in CASES.items():
        with open(os.path.join(here, name + ".hex"), "w") as f:
            f.write(enc(body).hex(" ") + "\n")
        out = {"sid": sid, "cid": cid}
        if expected == "throws":
            out["throws"] = True
        else:
            out["packets"] = [{"kind": k, "packet": p} for k, p in expected]
        with open(os.path.join(here, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(out, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
