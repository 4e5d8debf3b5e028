/*
 * Holds the single FieldSceneHooks record and reports which of its pointers are still unset, so
 * the game can list the gaps before it runs the field.
 */
#include "army/field/field_scene_hooks.h"

FieldSceneHooks fieldSceneHooks;

// Fills a static array of sixteen slots with the names of unset hooks, of which eleven are
// checked. Later calls overwrite the same array, and only the first *count entries belong to the
// current call; count may be null.
const char* const* MissingFieldSceneHooks(int* count) {
    static const char* names[16];
    int n = 0;
    const FieldSceneHooks& h = fieldSceneHooks;
    auto need = [&](bool set, const char* name) {
        if (!set) names[n++] = name;
    };
    need(h.runHub, "fieldSceneHooks.runHub");
    need(h.runBattleResult, "fieldSceneHooks.runBattleResult");
    need(h.runAreaStartEvents, "fieldSceneHooks.runAreaStartEvents");
    need(h.showMessage, "fieldSceneHooks.showMessage");
    need(h.showMessagePage, "fieldSceneHooks.showMessagePage");
    need(h.knockOutSquad, "fieldSceneHooks.knockOutSquad");
    need(h.drawScene, "fieldSceneHooks.drawScene");
    need(h.refreshSceneHud, "fieldSceneHooks.refreshSceneHud");
    need(h.waitClickFrame, "fieldSceneHooks.waitClickFrame");
    need(h.waitClickBlurFrame, "fieldSceneHooks.waitClickBlurFrame");
    need(h.backdropView, "fieldSceneHooks.backdropView");
    if (count) *count = n;
    return names;
}
