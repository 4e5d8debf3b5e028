/*
 * Supplies the army screens' language rows: a fixed table of English and Shift-JIS texts, then
 * generated help texts for abilities and skills. The fixed rows are copied as they stand. The
 * generated ones are formatted into stack buffers and handed to Keep, so the pointers stored in
 * the rows stay valid after AppendArmyScreenTexts returns. That function is the only entry point,
 * and it adds the fixed rows first and the generated rows after them.
 */
#include "tools/mkdata/army_screen_texts.h"

#include <cstdio>
#include <deque>
#include <string>

namespace {

// English, Japanese (Shift-JIS) and the conversions each text's caller supplies. English slot
// names (171-182) carry a lead byte that the squad name leaves out.
const LangTextRow kFixedRows[] = {
    {23, "Rename %s?", "%s\x82\xcc\x96\xbc\x91O\x82\xf0\x95\xcf\x82\xa6\x82\xdc\x82\xb7\x82\xa9\x81H", "s"},
    {24, "No weapons in the army.",
     "\x95\x90\x8a\xed\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81"
     "B",
     ""},
    {25, "No magic weapons in the army.",
     "\x96\x82\x96@\x95\x90\x8a\xed\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81"
     "B",
     ""},
    {29, "Remove this soldier's special appearance?",
     "\x93\xc1\x95\xca\x82\xc8\x8ep\x82\xf0\x8c\xb3\x82\xc9\x96\xdf\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81H",
     ""},
    {30, "No item matches the filter.",
     "\x8f\xf0\x8c\x8f\x82\xc9\x8d\x87\x82\xa4\x83"
     "A\x83"
     "C\x83"
     "e\x83\x80\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81"
     "B",
     ""},
    {86, "Commander", "\x8ew\x8a\xf6\x8a\xaf", ""},
    {87, "%s Platoon", "%s\x8f\xac\x91\xe0", "s"},
    {88, "%s Squad", "%s\x95\xaa\x91\xe0", "s"},
    {89, "Leads from the centre", "\x92\x86\x89\x9b\x82\xc5\x8ew\x8a\xf6", ""},
    {90, "Front row", "\x91O\x97\xf1", ""},
    {91, "Middle row", "\x92\x86\x97\xf1", ""},
    {92, "Rear row", "\x8c\xe3\x97\xf1", ""},
    {93, "Unbending", "\x95s\x8b\xfc", ""},
    {94, "Brave at heart",
     "\x97"
     "E\x8a\xb8\x82\xc8\x90S",
     ""},
    {95, "Calm at heart", "\x97\xe2\x90\xc3\x82\xc8\x90S", ""},
    {96, "Cautious at heart",
     "\x90T\x8f"
     "d\x82\xc8\x90S",
     ""},
    {97, "Wild at heart", "\x96z\x95\xfa\x82\xc8\x90S", ""},
    {98, "Brave",
     "\x97"
     "E\x8a\xb8",
     ""},
    {99, "Calm", "\x97\xe2\x90\xc3", ""},
    {100, "Cautious",
     "\x90T\x8f"
     "d",
     ""},
    {101, "Wild", "\x96z\x95\xfa", ""},
    {102, "The commander's spirit: %s",
     "\x8ew\x8a\xf6\x8a\xaf\x82\xcc\x8b"
     "C\x8e\xbf\x81"
     "F%s",
     "s"},
    {103, "This soldier's spirit: %s",
     "\x82\xb1\x82\xcc\x95\xba\x8em\x82\xcc\x8b"
     "C\x8e\xbf\x81"
     "F%s",
     "s"},
    {104, "This soldier's spirit: %s",
     "\x82\xb1\x82\xcc\x95\xba\x8em\x82\xcc\x8b"
     "C\x8e\xbf\x81"
     "F%s",
     "s"},
    {105, "This soldier's spirit: %s",
     "\x82\xb1\x82\xcc\x95\xba\x8em\x82\xcc\x8b"
     "C\x8e\xbf\x81"
     "F%s",
     "s"},
    {106, "This soldier's spirit: %s",
     "\x82\xb1\x82\xcc\x95\xba\x8em\x82\xcc\x8b"
     "C\x8e\xbf\x81"
     "F%s",
     "s"},
    {107, "The commander leads the army and cannot take orders.",
     "\x8ew\x8a\xf6\x8a\xaf\x82\xc9\x82\xcd\x96\xbd\x97\xdf\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81"
     "B",
     ""},
    {108, "Force sums up the soldier's strength in battle.",
     "\x90\xed\x97\xcd\x82\xcd\x95\xba\x8em\x82\xcc\x8b\xad\x82\xb3\x82\xf0\x95\\\x82\xb5\x82\xdc\x82\xb7\x81"
     "B",
     ""},
    {109, "Skills grow with use in battle.",
     "\x83X\x83L\x83\x8b\x82\xcd\x90\xed\x93\xac\x82\xc5\x8eg\x82\xa4\x82\xd9\x82\xc7\x90\xac\x92\xb7\x82\xb5"
     "\x82\xdc\x82\xb7\x81"
     "B",
     ""},
    {110, "The third skill opens later in the campaign.",
     "\x8eO\x82\xc2\x96\xda\x82\xcc\x83X\x83L\x83\x8b\x82\xcd\x8c\xe3\x82\xc5\x8aJ\x82\xab\x82\xdc\x82\xb7"
     "\x81"
     "B",
     ""},
    {111, "No mark", "\x83}\x81[\x83N\x82\xc8\x82\xb5", ""},
    {112, "Mark %d", "\x83}\x81[\x83N%d", "d"},
    {113, "Choose the soldier's formation row.",
     "\x91\xe0\x97\xf1\x82\xf0\x91I\x82\xf1\x82\xc5\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81"
     "B",
     ""},
    {114, "Front row", "\x91O\x97\xf1", ""},
    {115, "Middle row", "\x92\x86\x97\xf1", ""},
    {116, "Rear row", "\x8c\xe3\x97\xf1", ""},
    {117, "The commander has no formation row.",
     "\x8ew\x8a\xf6\x8a\xaf\x82\xc9\x91\xe0\x97\xf1\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81"
     "B",
     ""},
    {119, "Move to a squad", "\x95\xaa\x91\xe0\x82\xd6\x88\xda\x93\xae", ""},
    {120, "Leave the squad", "\x95\xaa\x91\xe0\x82\xa9\x82\xe7\x8aO\x82\xb7", ""},
    {121, "Dismiss", "\x8f\x9c\x91\xe0", ""},
    {171, " 1st", "\x91\xe6\x88\xea", ""},
    {172, " 2nd", "\x91\xe6\x93\xf1", ""},
    {173, " 3rd", "\x91\xe6\x8eO", ""},
    {174, " 4th", "\x91\xe6\x8el", ""},
    {175, " 5th", "\x91\xe6\x8c\xdc", ""},
    {176, " 6th", "\x91\xe6\x98Z", ""},
    {177, " 7th", "\x91\xe6\x8e\xb5", ""},
    {178, " 8th", "\x91\xe6\x94\xaa", ""},
    {179, " 9th", "\x91\xe6\x8b\xe3", ""},
    {180, " 10th", "\x91\xe6\x8f\\", ""},
    {181, " 11th", "\x91\xe6\x8f\\\x88\xea", ""},
    {182, " 12th", "\x91\xe6\x8f\\\x93\xf1", ""},
    {184, "Reserve", "\x97\\\x94\xf5\x95\xba", ""},
    {203, "Dismiss %s?", "%s\x82\xf0\x8f\x9c\x91\xe0\x82\xb3\x82\xb9\x82\xdc\x82\xb7\x82\xa9\x81H", "s"},
    {204, "%s carries a mark. Dismiss anyway?",
     "%s\x82\xc9\x82\xcd\x83}\x81[\x83N\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81"
     "B\x96{\x93\x96\x82\xc9\x8f\x9c\x91\xe0\x82\xb3\x82\xb9\x82\xdc\x82\xb7\x82\xa9\x81H",
     "s"},
    {205, "%s left the army.",
     "%s\x82\xaa\x8cR\x82\xf0\x8b\x8e\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x81"
     "B",
     "s"},
    {699, "Change the mark", "\x83}\x81[\x83N\x82\xf0\x95\xcf\x8dX", ""},
    {700, "Change the face picture",
     "\x8a\xe7\x83O\x83\x89\x83t\x83"
     "B\x83"
     "b\x83N\x82\xf0\x95\xcf\x8dX",
     ""},
    {727, "Growth Level", "\x90\xac\x92\xb7\x93x", ""},
    {729, "No face pictures were found in the face folder.",
     "\x8a\xe7\x83O\x83\x89\x83t\x83"
     "B\x83"
     "b\x83N\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81"
     "B",
     ""},
};

// Generated help texts live as long as the rows that point at them.
const char* Keep(std::string text) {
    // A function-local static, so kept texts live until the program ends. A deque keeps the
    // addresses of its elements when it grows at the end, so pointers handed out earlier stay
    // valid as more texts are added. Every call adds new strings and never frees old ones.
    static std::deque<std::string> kept;
    // The argument is a by-value copy, so moving from it leaves the caller's buffer untouched.
    kept.push_back(std::move(text));
    // Returns the buffer of the stored string, not of the argument.
    return kept.back().c_str();
}

} // namespace

// Adds the fixed rows, then 54 ability rows (442..495), then 83 skill rows (496..578).
void AppendArmyScreenTexts(std::vector<LangTextRow>& rows) {
    // Fixed rows keep their pointers to string literals, which need no keeping.
    for (const LangTextRow& r : kFixedRows)
        rows.push_back(r);
    // Both buffers are reused on every pass, which is why each text goes through Keep before the
    // next snprintf. The longest generated English text, "Skill help 82: value %d.", is 24
    // characters.
    char en[64], jp[64];
    // Ability help 442-495 (495 shared by abilities 54 and above).
    for (int n = 442; n <= 495; ++n) {
        // The ability index counts from 0: row 442 becomes "Ability help 0." and row 495 becomes
        // "Ability help 53.".
        std::snprintf(en, sizeof en, "Ability help %d.", n - 442);
        // The Japanese text carries the same index. The bytes around %d pass through snprintf
        // unchanged, because none of them is a percent sign.
        std::snprintf(jp, sizeof jp, "\x94\x5c\x97\xcd\x82\xcc\x90\xe0\x96\xbe%d\x81\x42", n - 442);
        // The conversion list is empty because these finished texts have no conversions left for
        // their caller.
        rows.push_back({n, Keep(en), Keep(jp), ""});
    }
    // Skill help 496-578 (578 shared by skills 83 and above), each with the skill's value.
    for (int n = 496; n <= 578; ++n) {
        // %% survives formatting as a single %, leaving a literal %d for the text's caller to fill
        // with the skill's value. For example, row 496 becomes "Skill help 0: value %d.".
        std::snprintf(en, sizeof en, "Skill help %d: value %%d.", n - 496);
        // The Japanese text uses the same %%d escape, so both languages expect exactly one
        // integer.
        std::snprintf(jp, sizeof jp, "\x83\x58\x83\x4c\x83\x8b\x82\xcc\x90\xe0\x96\xbe%d\x81\x46%%d\x81\x42",
                      n - 496);
        // The "d" matches the single %d left in each text.
        rows.push_back({n, Keep(en), Keep(jp), "d"});
    }
}
