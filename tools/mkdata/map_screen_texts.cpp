/*
 * Supplies the English texts of the area map and stage grid, the hub and the battle result. Each
 * row pairs a text id with its text, and the last field lists the text's printf conversions in
 * order: "ddd" for three %d and "sd" for a %s then a %d. The appender adds these rows to the
 * caller's list.
 */
#include "tools/mkdata/map_screen_texts.h"

namespace {

// English (used for both languages in the placeholder set) and the conversions each caller
// supplies.
const LangTextRow kRows[] = {
    // Battle result.
    {31, "Both heroes have fallen.\nThe army's experience of this battle is halved.", nullptr, ""},
    {32, "No items were found.", nullptr, ""},
    {33, "Arena (%d platoon): you rose from place %d to place %d!", nullptr, "ddd"},
    {34, "Online arena (%d platoon): rank %d -> %d", nullptr, "ddd"},
    {35, "Online ranking (%d platoon)\n", nullptr, "d"},
    {217, "%s: %s learned %s!", nullptr, "sss"},
    {674,
     "From now on each soldier's battle numbers are shown:\ndamage dealt, hit rate, damage taken "
     "and evasion rate.",
     nullptr, ""},
    {750, "The online report could not be sent.", nullptr, ""},
    // Area map and stage grid.
    {36, "Go to %s?", nullptr, "s"},
    {37, "Leave %s and return to the base?", nullptr, "s"},
    {41, "The gate of Hazama opens.\nYour first battle waits beyond it.", nullptr, ""},
    {42, "New stages have appeared on the map!", nullptr, ""},
    {43, "This stage cannot be entered yet.\nPlace more seals.", nullptr, ""},
    {44, "A treasure stage: a special item waits in its first goal.", nullptr, ""},
    {45, "A boss stage: a powerful monster guards its last area.", nullptr, ""},
    {48, "The arena opens from turn 6.", nullptr, ""},
    {49, "Form a platoon in the base to enter the arena.", nullptr, ""},
    {59, "Your army must rest this turn.\nChoose a stage next turn.", nullptr, ""},
    {63, "Choose the leading squads", nullptr, ""},
    {64, "Go to %s", nullptr, "s"},
    // Hub.
    {38, "Go on to the next area?", nullptr, ""},
    {40, "The wounded were healed at the end of the area.", nullptr, ""},
    {83, "Hero 1 leads this squad", nullptr, ""},
    {84, "Hero 2 leads this squad", nullptr, ""},
    {85, "Look at the members", nullptr, ""},
    {199, "The platoon has too few soldiers to sort.", nullptr, ""},
    {617, "Go on", nullptr, ""},
    {619, "Leave the stage", nullptr, ""},
    {708, "Treasure hints", nullptr, ""},
};

} // namespace

// The array is handed over whole, so a row added to kRows needs no other change. Its conversion
// string must match the text's conversions, as in every row here.
void AppendMapScreenTexts(std::vector<LangTextRow>& rows) {
    AppendLangTextRows(rows, kRows);
}
