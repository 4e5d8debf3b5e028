/*
 * Supplies the English texts of the online screens: ranked battle and save transfer. Each row
 * pairs a text id with its text and a string listing the text's printf conversions in order, such
 * as "sd" for a %s then a %d.
 */
#include "tools/mkdata/online_screen_texts.h"

namespace {

// English (used for both languages in the placeholder set) and the conversions each caller
// supplies.
const LangTextRow kRows[] = {
    // Ranked battle.
    {61, "Your online rank: %d", nullptr, "d"},
    {62, "Your opponent: %s (rank value %d)", nullptr, "sd"},
    {750, "The exchange with the server failed.", nullptr, ""},
    {751, "A message from the server:\n%s", nullptr, "s"},
    // Save transfer.
    {631, "Upload the save", nullptr, ""},
    {632, "Download the save", nullptr, ""},
    {633, "Show the LinkID", nullptr, ""},
    {634, "Enter a LinkID", nullptr, ""},
    {757, "Upload the current save to the server?\nA save stored there before is replaced.", nullptr, ""},
    {758, "Download the save from the server?\nThe game in this slot is replaced by it.", nullptr, ""},
    {759, "Could not connect to the server.", nullptr, ""},
    {760, "There is no usable save data on the server.", nullptr, ""},
    {764, "Do you have a LinkID from another machine?\nOK to enter it, CANCEL to use this game's own.",
     nullptr, ""},
    {765, "Enter the LinkID (13 characters).", nullptr, ""},
    {766, "The LinkID \"%s\" is not on the server.", nullptr, "s"},
    {767, "The LinkID was accepted.", nullptr, ""},
};

} // namespace

// Appends every row of kRows to the caller's list.
void AppendOnlineScreenTexts(std::vector<LangTextRow>& rows) {
    AppendLangTextRows(rows, kRows);
}
