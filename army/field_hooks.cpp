#include "army/field_hooks.h"

#include "engine/data/sjis.h"
#include "engine/data/text_lines.h"

namespace {

void NoSound(int, uint32_t) {}
void NoSlot(int) {}
bool NeverVisible(int) {
    return false;
}
void NoEffect(int, int, int) {}
void NoLine(const char*) {}
void NoBanner(const char*, int) {}
const char* LanguageText(int n) {
    return langText.Get(n);
}

// Without a font the name is only cut to the buffer, on a character boundary.
void CopyFit(char* dst, size_t cap, const char* src, int, int) {
    CopyTextSjis(dst, cap, src);
}

int NoUnits(int, float, float, int, uint16_t*, int) {
    return 0;
}
void NoCrater(int, int, int, int) {}
void NoAreaAttack(int, float, float, int, int, int, int) {}
void NoKnockBack(int, int, int) {}
bool NotVersus() {
    return false;
}
int NoHero() {
    return 0;
}
void KeepTypeName(int) {}
void NoLog() {}

constexpr FieldHooks kDefaults = {
    .requestSound = NoSound,
    .playSystemSound = NoSlot,
    .playBattleSound = NoSlot,
    .isVisible = NeverVisible,
    .unitEffect = NoEffect,
    .logLine = NoLine,
    .banner = NoBanner,
    .langText = LanguageText,
    .fitText = CopyFit,
    .findUnitsInRect = NoUnits,
    .digCrater = NoCrater,
    .areaAttack = NoAreaAttack,
    .knockBack = NoKnockBack,
    .isVersus = NotVersus,
    .controlledHero = NoHero,
    .makeDefaultName = KeepTypeName,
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
