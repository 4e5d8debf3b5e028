/*
 * Holds the fixed language rows of the army list screens and the squad editor, and appends them to
 * a caller's row list. Each row pairs a text number with its two language strings, both English
 * here, and a string naming the printf conversions the text expects in order. For example, "ssd"
 * means two strings and then an integer.
 */
#include "tools/mkdata/army_list_texts.h"

namespace {

// English in both files (the Japanese font draws Latin too); each with exactly the conversions
// its caller supplies.
const LangTextRow kRows[] = {
    {18, "No volunteers are waiting.", "No volunteers are waiting.", ""},
    {19, "Every soldier is in a squad.", "Every soldier is in a squad.", ""},
    {20, "The army is full.\nNo more soldiers can join this turn.",
     "The army is full.\nNo more soldiers can join this turn.", ""},
    {21, "Hire this %s?\n%s (force %d)", "Hire this %s?\n%s (force %d)", "ssd"},
    {22, "%s joined the army.\nGive the recruit a new name?",
     "%s joined the army.\nGive the recruit a new name?", "s"},
    {122, "Hire volunteers", "Hire volunteers", ""},
    {123, "Take soldiers from the reserve", "Take soldiers from the reserve", ""},
    {126, "Give %s (weight %d) to:", "Give %s (weight %d) to:", "sd"},
    {127, "Feed an item to %s (experience %d.%d%)", "Feed an item to %s (experience %d.%d%)", "sdd"},
    {128, "Equip %s: free weight %d of WP %d.", "Equip %s: free weight %d of WP %d.", "sdd"},
    {146, "No soldier can carry this item.", "No soldier can carry this item.", ""},
    {147, "No item can be used for the enhancement.", "No item can be used for the enhancement.", ""},
    {154, "The item has reached its highest level.", "The item has reached its highest level.", ""},
    {201, "%s: %s -> %s", "%s: %s -> %s", "sss"},
    {202, "%s and %s changed places.", "%s and %s changed places.", "ss"},
    {721, "Only free items", "Only free items", ""},
    {722, "Only items this soldier can carry", "Only items this soldier can carry", ""},
};

} // namespace

// Copies the rows in table order after any rows already present. Calling this twice adds every row
// twice, and nothing here checks for repeated numbers.
void AppendArmyListTexts(std::vector<LangTextRow>& rows) {
    // The string pointers are copied as they are. They point at literals, so they stay valid for
    // the whole program.
    for (const LangTextRow& r : kRows)
        rows.push_back(r);
}
