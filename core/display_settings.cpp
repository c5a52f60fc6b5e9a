#include "core/display_settings.h"

#include "core/assistant_logic.h"
#include "core/setting_keys.h"

DisplayFilters DisplayFilters::fromSettings() {
    DisplayFilters f;
    for (const SettingKey& row : settingKeys()) {
        if (row.flagField) f.*row.flagField = readSettingFlag(row.id);
        if (row.numberField) f.*row.numberField = readSettingInt(row.id);
    }
    return f;
}

// One receiver per row: a signal connection is keyed by receiver and method, so rows sharing one
// receiver would collapse into one connection.
struct DisplayFiltersFollower::FieldSlot : sigslot::has_slots {
    FieldSlot(DisplayFilters* t, const SettingKey& r) : target(t), row(r) {}
    ~FieldSlot() override { disconnect_all(); }
    void onFlag(bool on) { target->*row.flagField = on; }
    void onNumber(int value) { target->*row.numberField = value; }
    DisplayFilters* target;
    const SettingKey& row;
};

DisplayFiltersFollower::DisplayFiltersFollower(DisplayFilters* target) {
    AssistantLogic* logic = AssistantLogic::Instance();
    for (const SettingKey& row : settingKeys()) {
        if (row.flagSignal && row.flagField) {
            m_slots.push_back(std::make_unique<FieldSlot>(target, row));
            (logic->*row.flagSignal).connect(m_slots.back().get(), &FieldSlot::onFlag);
        } else if (row.numberSignal && row.numberField) {
            m_slots.push_back(std::make_unique<FieldSlot>(target, row));
            (logic->*row.numberSignal).connect(m_slots.back().get(), &FieldSlot::onNumber);
        }
    }
}

DisplayFiltersFollower::~DisplayFiltersFollower() = default;
