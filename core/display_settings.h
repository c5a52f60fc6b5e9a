#pragma once
// The overlay's display settings as plain data, read from the settings file and kept in step with
// the settings window through the settings table (core/setting_keys.h). The decisions made with
// them live with the overlay (forms/display_filters.h).

#include <memory>
#include <vector>

struct DisplayFilters {
    int chatWealth = 1;
    bool showChatOnWealth = false;
    bool showChatTime = false;
    int enterWealth = 10;
    bool showEnterOnWealth = true;
    bool showEnterFromLiveNotify = true;
    bool showEnterFromDecree = true;
    bool showEnterFromShout = true;
    bool showEnterFromBigV = true;
    bool showEnterFromWonderful = true;
    bool showEnterFromGameCategory = true;
    int iconWealth = 10;
    bool showIconOnWealth = true;
    bool showRole = true;
    bool showFansBadge = true;
    bool showNoble = true;
    bool showGuard = true;
    bool showClientType = false;
    bool showFreeGift = true;
    int giftPrice = 0;
    bool showGiftOnPrice = false;
    // The interaction kinds start off; the stored value 0 switches them on.
    bool filterSong = false;
    bool filterTopic = false;
    bool filterSupport = false;

    // Every field the settings table names, read by its row's rule (the table's defaults for
    // empty values).
    static DisplayFilters fromSettings();
};

// Keeps `*target` in step with the controller: one connection per settings-table row that names
// both a signal and a display-filter field. The settings window raises those signals on the GUI
// thread, so the field is written there. Disconnects when destroyed; `*target` must outlive it.
class DisplayFiltersFollower {
public:
    explicit DisplayFiltersFollower(DisplayFilters* target);
    ~DisplayFiltersFollower();
    DisplayFiltersFollower(const DisplayFiltersFollower&) = delete;
    DisplayFiltersFollower& operator=(const DisplayFiltersFollower&) = delete;

private:
    struct FieldSlot;
    std::vector<std::unique_ptr<FieldSlot>> m_slots;
};
