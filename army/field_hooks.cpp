#include "army/field_hooks.h"

#include "army/game_state.h"
#include "army/soldier_names.h"

#include "engine/data/sjis.h"
#include "engine/data/text_lines.h"

namespace {

void NoSlot(int) {}
void NoLine(const char*) {}
void NoBanner(const char*, int) {}
const char* LanguageText(int n) {
    return langText.Get(n);
}

// Without a font the name is only cut to the buffer, on a character boundary.
void CopyFit(char* dst, size_t cap, const char* src, int, int) {
    CopyTextSjis(dst, cap, src);
}

bool NotVersus() {
    return false;
}
// A new volunteer's default name by the naming rules (the gender from flag bits 15-16).
void DefaultSoldierName(int unit) {
    if (CChr* c = GetChr(unit))
        MakeDefaultSoldierName(c->name, sizeof c->name, int((c->flags >> 15) & 3), c->type);
}
void NoLog() {}

constexpr FieldHooks kDefaults = {
    .playSystemSound = NoSlot,
    .playBattleSound = NoSlot,
    .logLine = NoLine,
    .banner = NoBanner,
    .langText = LanguageText,
    .fitText = CopyFit,
    .isVersus = NotVersus,
    .makeDefaultName = DefaultSoldierName,
    .clearBattleLog = NoLog,
};

} // namespace

FieldHooks fieldHooks = kDefaults;

void ResetFieldHooks() {
    fieldHooks = kDefaults;
}

const char* RulesLangText(int n) {
    const char* text = fieldHooks.langText ? fieldHooks.langText(n) : nullptr;
    return text ? text : " ";
}
