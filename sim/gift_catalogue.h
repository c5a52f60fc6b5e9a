#pragma once
// The gift catalogue the simulator serves: free gifts (some from the gold-ingot bag) and priced
// ones, each with an icon it draws itself.

#include <string>
#include <vector>

struct SimGift {
    int saleId;
    const char* name;
    int price;         // unit price; 0 for a free gift
    int goldingotBag;  // gold-ingot bag value; above 0 marks a bag gift
};

const std::vector<SimGift>& SimGifts();

// The catalogue as the platform serves it: {"conf": [{"saleid", "name", "icon", "price",
// "goldingot_bag"}, ...]}, icon URLs under `baseUrl` + "/gift/icon/<saleid>.png".
std::string GiftCatalogueJson(const std::string& baseUrl);
