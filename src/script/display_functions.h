// The game's functions that show a player a text they are given: a string
// literal that a map's script passes to one of them, in one of its text
// arguments, is a text of the map, as much as a trigger string is. The
// reference lists this table as it stands here (the documentation check
// holds the two together): keep one row a line.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace unitnames {

struct DisplayFunction {
    std::string_view name;
    // Its text arguments, counted from 1; 0 fills the rest.
    std::array<std::uint8_t, 2> textArguments;

    constexpr bool takesText(std::uint32_t argument) const {
        return argument != 0 && (argument == textArguments[0] || argument == textArguments[1]);
    }
};

inline constexpr DisplayFunction kDisplayFunctions[] = {
    // Messages on the screen
    {"DisplayTextToPlayer", {4}},
    {"DisplayTimedTextToPlayer", {5}},
    {"DisplayTimedTextFromPlayer", {5}},
    {"DisplayTextToForce", {2}},
    {"DisplayTimedTextToForce", {3}},
    {"BJDebugMsg", {1}},
    {"QuestMessageBJ", {3}},
    {"CustomDefeatBJ", {2}},
    {"CustomDefeatDialogBJ", {2}},
    {"BlzDisplayChatMessage", {3}},
    // Cinematics
    {"TransmissionFromUnitWithNameBJ", {3, 5}},
    {"TransmissionFromUnitTypeWithNameBJ", {4, 7}},
    {"SetCinematicScene", {3, 4}},
    // Floating texts
    {"CreateTextTagUnitBJ", {1}},
    {"CreateTextTagLocBJ", {1}},
    {"SetTextTagText", {2}},
    {"SetTextTagTextBJ", {2}},
    // Timer windows
    {"CreateTimerDialogBJ", {2}},
    {"TimerDialogSetTitle", {2}},
    {"TimerDialogSetTitleBJ", {2}},
    // Multiboards
    {"CreateMultiboardBJ", {3}},
    {"MultiboardSetTitleText", {2}},
    {"MultiboardSetItemValue", {2}},
    {"MultiboardSetItemValueBJ", {4}},
    {"MultiboardSetItemsValue", {2}},
    // Leaderboards
    {"CreateLeaderboardBJ", {2}},
    {"LeaderboardSetLabel", {2}},
    {"LeaderboardSetLabelBJ", {2}},
    {"LeaderboardAddItem", {2}},
    {"LeaderboardAddItemBJ", {3}},
    {"LeaderboardSetItemLabel", {3}},
    {"LeaderboardSetPlayerItemLabelBJ", {3}},
    // Dialogs
    {"DialogSetMessage", {2}},
    {"DialogSetMessageBJ", {2}},
    {"DialogAddButton", {2}},
    {"DialogAddButtonBJ", {2}},
    {"DialogAddButtonWithHotkeyBJ", {2}},
    {"DialogAddQuitButton", {3}},
    // Quests
    {"CreateQuestBJ", {2, 3}},
    {"QuestSetTitle", {2}},
    {"QuestSetTitleBJ", {2}},
    {"QuestSetDescription", {2}},
    {"QuestSetDescriptionBJ", {2}},
    {"CreateQuestItemBJ", {2}},
    {"QuestItemSetDescription", {2}},
    {"QuestItemSetDescriptionBJ", {2}},
    {"CreateDefeatConditionBJ", {1}},
    {"DefeatConditionSetDescription", {2}},
    {"DefeatConditionSetDescriptionBJ", {2}},
    // Players and the map
    {"SetPlayerName", {2}},
    {"SetMapName", {1}},
    {"SetMapDescription", {1}},
    // Frames, and the names and tooltips the script gives objects
    {"BlzFrameSetText", {2}},
    {"BlzFrameAddText", {2}},
    {"BlzSetUnitName", {2}},
    {"BlzSetHeroProperName", {2}},
    {"BlzSetItemName", {2}},
    {"BlzSetItemDescription", {2}},
    {"BlzSetItemTooltip", {2}},
    {"BlzSetItemExtendedTooltip", {2}},
    {"BlzSetAbilityTooltip", {2}},
    {"BlzSetAbilityExtendedTooltip", {2}},
    {"BlzSetAbilityActivatedTooltip", {2}},
    {"BlzSetAbilityActivatedExtendedTooltip", {2}},
    {"BlzSetAbilityResearchTooltip", {2}},
    {"BlzSetAbilityResearchExtendedTooltip", {2}},
};

// The function of that name, case-sensitive as the game's are; null for
// any other.
const DisplayFunction* findDisplayFunction(std::string_view name);

}  // namespace unitnames
