// Small helpers shared by the army, the battle field and the screens.
#pragma once
#include <cstddef>
#include <cstdint>

// The item of `table` with that index; any index outside the table gives slot 0, the null item.
template <class Item, size_t N> Item& GetItem(Item (&table)[N], int index) {
    return (index < 0 || static_cast<size_t>(index) >= N) ? table[0] : table[index];
}

// Follows the first-child link `steps` times from `node` (the side lookups of the army tree go
// from a side's root four levels down to the node holding its squads). `firstChild` maps a node
// to its first child or null; a missing link gives null.
template <class Node, class FirstChild>
Node* FollowFirstChild(Node* node, FirstChild firstChild, int steps = 4) {
    for (int i = 0; i < steps && node; i++)
        node = firstChild(node);
    return node;
}

// The point one step from (x0, y0) towards (x1, y1) along the longer axis; the other axis
// moves in proportion, truncated toward zero. A step towards the point itself stays there.
void StepLine(int x0, int y0, int x1, int y1, int step, int* outX, int* outY);
