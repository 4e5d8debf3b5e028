#include "tools/mkdata/field_texts.h"

namespace {

// English (used for both languages in the placeholder set) and the conversions each caller
// supplies.
const LangTextRow kRows[] = {
    // Items found on the field: the log line, the banner and its grade mark.
    {151, "Found: %s", nullptr, "s"},
    {152, "%s found!", nullptr, "s"},
    {157, "*", nullptr, ""},
    // The end of an area and the way on.
    {591, "Every monster of this area is defeated.", nullptr, ""},
    {592, "The heroes' squads have rested.", nullptr, ""},
    {593, "The gate to the next area has opened.", nullptr, ""},
    {594, "Go on through the gate or with the go-on button.", nullptr, ""},
    {596, "This gate leads to the next area.", nullptr, ""},
    {597, "How will the army go on?", nullptr, ""},
    {618, "Go through the hub", nullptr, ""},
    {610, "This is the last area of the stage!", nullptr, ""},
    {587, "The match is over.", nullptr, ""},
    // Leaving the field, and a stage cleared.
    {580, "Leave this stage and return to the base?", nullptr, ""},
    {581, "A hero has fallen.\nLeave this stage and return to the base?", nullptr, ""},
    {582, "%s is cleared!", nullptr, "s"},
    {584, "The gate of Hazama is cleared!\nNew stages wait on the map.", nullptr, ""},
    {586, "Stage cleared!", nullptr, ""},
    // The battle log.
    {39, "%s rose again by %s.", nullptr, "ss"},
    {601, "The monster dropped the item it carried!", nullptr, ""},
    {606, "The squads' skills raise their force!", nullptr, ""},
    {607, "%s restores %d SP.", nullptr, "sd"},
    {608, "%s: the effect of %s has ended.", nullptr, "ss"},
    {609, "A magic map shows the whole area.", nullptr, ""},
    {611, "Darkness! The hero cannot see far.", nullptr, ""},
};

} // namespace

void AppendFieldTexts(std::vector<LangTextRow>& rows) {
    AppendLangTextRows(rows, kRows);
}
