/*
 * Holds the fixed gift list and renders it as the JSON catalogue, one object per gift in list
 * order. Each entry's icon URL is built from the caller's base URL and the gift's sale id. That
 * sale id is also what the icon route looks up, and list positions index the drawn icons, so both
 * sides read the same list.
 */
#include "sim/gift_catalogue.h"

#include "sim/json_text.h"

const std::vector<SimGift>& SimGifts() {
    // Initialised once, on the first call; C++11 guarantees a single initialisation even with
    // concurrent callers. The order here is the index the HTTP service uses for the icons it
    // draws.
    static const std::vector<SimGift> gifts = {
        {1001, "荧光棒", 0, 0},       {1002, "鲜花", 0, 0},        {1003, "掌声", 0, 0},
        {1004, "666", 0, 0},          {1005, "点赞", 0, 0},        {1006, "比心", 0, 0},
        {1007, "加油", 0, 0},         {1008, "小星星", 0, 0},      {1009, "粉丝灯牌", 0, 1},
        {1010, "元宝袋", 0, 5},       {1011, "幸运签", 0, 10},     {1012, "福袋", 0, 20},
        {1013, "棒棒糖", 1, 0},       {1014, "啤酒", 2, 0},        {1015, "奶茶", 5, 0},
        {1016, "咖啡", 6, 0},         {1017, "冰淇淋", 8, 0},      {1018, "爱心", 10, 0},
        {1019, "么么哒", 10, 0},      {1020, "玫瑰", 20, 0},       {1021, "蛋糕", 52, 0},
        {1022, "钻戒", 66, 0},        {1023, "金话筒", 88, 0},     {1024, "皇冠", 100, 0},
        {1025, "星光", 128, 0},       {1026, "超级跑车", 188, 0},  {1027, "摩天轮", 288, 0},
        {1028, "热气球", 328, 0},     {1029, "游艇", 520, 0},      {1030, "私人飞机", 666, 0},
        {1031, "火箭", 888, 0},       {1032, "城堡", 1314, 0},     {1033, "梦幻城堡", 1888, 0},
        {1034, "星际战舰", 2888, 0},  {1035, "龙之守护", 5200, 0}, {1036, "王者之冠", 9999, 0},
        {1037, "永恒之心", 13140, 0}, {1038, "流星雨", 30, 0},     {1039, "烟花", 50, 0},
        {1040, "彩虹", 15, 0},
    };
    return gifts;
}

std::string GiftCatalogueJson(const std::string& baseUrl) {
    JsonText json;
    json.beginObject();
    // The object opens with code 0, then the conf array holds one object per gift.
    json.key("code").value(0);
    json.key("conf").beginArray();
    for (const SimGift& g : SimGifts()) {
        json.beginObject();
        json.key("saleid").value(g.saleId);
        json.key("name").value(g.name);
        json.key("icon").value(baseUrl + "/gift/icon/" + std::to_string(g.saleId) + ".png");
        json.key("price").value(g.price);
        json.key("goldingot_bag").value(g.goldingotBag);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    return json.text();
}
