/*
 * Adds the item-screen text rows to a caller's list without replacing any row whose number is
 * already present, so rows supplied earlier win. After the fixed rows it adds one kind-name row
 * for each kind 1..187, at numbers 255..441, using the names from GetItemKind. Both passes check
 * the growing list, so among equal numbers the first one kept stays.
 */
#include "tools/mkdata/item_action_texts.h"

#include <algorithm>

#include "army/game_tables.h"

namespace {

// English and the placeholder Japanese (the same words), with the conversions each caller
// supplies.
const LangTextRow kRows[] = {
    {26, "Give the item a name of its own?", "Give the item a name of its own?", ""},
    {118, "Owner's status", "Owner's status", ""},
    {124, "%s (held by %s)", "%s (held by %s)", "ss"},
    {129, "Kind: %s", "Kind: %s", "s"},
    {130, "Equip this weapon on %s?", "Equip this weapon on %s?", "s"},
    {131, "Give this weapon to %s, taking it from %s?", "Give this weapon to %s, taking it from %s?", "ss"},
    {132, "Equip this magic weapon on %s?", "Equip this magic weapon on %s?", "s"},
    {133, "Give this magic weapon to %s, taking it from %s?",
     "Give this magic weapon to %s, taking it from %s?", "ss"},
    {134, "Take the magic weapon off %s?\n%s", "Take the magic weapon off %s?\n%s", "ss"},
    {136, "Discard %s?", "Discard %s?", "s"},
    {137, "Enhance %s by %d.%d% (to %d.%d%)\nand destroy %s?",
     "Enhance %s by %d.%d% (to %d.%d%)\nand destroy %s?", "sdddds"},
    {138, "Experience %d.%d%", "Experience %d.%d%", "dd"},
    {139, "%s reached a new level!", "%s reached a new level!", "s"},
    {140, "The magic weapon %s reached a new level!", "The magic weapon %s reached a new level!", "s"},
    {141, "Too heavy: the free weight is %d.", "Too heavy: the free weight is %d.", "d"},
    {142, "%s cannot carry the item given back: free weight %d.",
     "%s cannot carry the item given back: free weight %d.", "sd"},
    {143, "%s equipped %s", "%s equipped %s", "ss"},
    {144, "Discarded %s", "Discarded %s", "s"},
    {145, "Took off %s", "Took off %s", "s"},
    {148, "That item would give no experience.", "That item would give no experience.", ""},
    {149, "A new ability: %s!", "A new ability: %s!", "s"},
    {150, "The ability %s grew stronger!", "The ability %s grew stronger!", "s"},
    {156, "A name of my own", "A name of my own", ""},
    {158, "Give to a soldier", "Give to a soldier", ""},
    {159, "Change equipment", "Change equipment", ""},
    {160, "Enhance", "Enhance", ""},
    {161, "Rename", "Rename", ""},
    {162, "Discard", "Discard", ""},
    {163, "Take off", "Take off", ""},
    {164, "Choose what the new level raises.", "Choose what the new level raises.", ""},
    {165, "Atk +%d", "Atk +%d", "d"},
    {166, "Hit +%d", "Hit +%d", "d"},
    {167, "Def +%d", "Def +%d", "d"},
    {168, "Eva +%d", "Eva +%d", "d"},
    {169, "Power +%d", "Power +%d", "d"},
    {170, "Ability level +%d", "Ability level +%d", "d"},
    {720, "Lock / unlock", "Lock / unlock", ""},
};

// A linear scan over every row collected so far, including those this file has just appended.
bool Has(const std::vector<LangTextRow>& rows, int number) {
    return std::any_of(rows.begin(), rows.end(),
                       [number](const LangTextRow& r) { return r.number == number; });
}

} // namespace

// Appends to rows in place. Existing entries are never removed or reordered, and new ones go at
// the end in table order and then in kind order.
void AppendItemActionTexts(std::vector<LangTextRow>& rows) {
    for (const LangTextRow& r : kRows)
        if (!Has(rows, r.number)) rows.push_back(r);
    // Kind names in the language (254 + kind): the built-in names, where no row gives one yet.
    for (int kind = 1; kind <= 187; ++kind) {
        // Kind 1 maps to 255 and kind 187 to 441. This range lies between the fixed numbers 170
        // and 720, so the two passes never compete for a number.
        const int number = 254 + kind;
        if (Has(rows, number)) continue;
        const char* name = GetItemKind(kind).name;
        // The built-in name fills both language columns, and the conversion list is empty because
        // a name takes no arguments.
        rows.push_back({number, name, name, ""});
    }
}
