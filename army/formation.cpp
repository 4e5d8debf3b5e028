/*
 * Keeps two formation trees in gameState.plaNodeTable, rooted at nodes 1 and 2. Inner nodes list
 * child node indices, while squad nodes list unit indices. Each node's info word packs its level,
 * enemy bit, child count and slot in its parent, and each unit keeps its node index and slot bits
 * in its own fields. ResetFormation and AllocNode build the trees, and the attach, insert, leave,
 * move and swap calls keep a squad's children, its count and its units' slot bits in step. Every
 * walk and recursion is capped at kMaxDepth or fewer steps, so damaged links end the walk instead
 * of looping.
 */
#include "army/formation.h"

#include <algorithm>
#include <cstring>

#include "engine/data/small_helpers.h"

// Root node index of each side, 0 for the player and 1 for the enemy, read by SideSquadParent and
// emptied on every session reset.
uint16_t sideRoots[2];

namespace {

void ClearSideRoots() {
    sideRoots[0] = sideRoots[1] = 0;
}
const bool kSideRootsRegistered = (RegisterSessionReset(ClearSideRoots), true);

constexpr int kMaxDepth = 7; // root (1) to squad (6), plus one step of slack for damaged links

// Bits 0-2 hold the level, bits 4-9 the child count and bits 10-13 the slot. Values are masked, so
// a count of 64 would be stored as 0.
void SetInfo(CPlaNode& n, int level, bool enemy, int count, int slot) {
    n.info = static_cast<uint16_t>((level & 7) | (enemy ? kNodeEnemyBit : 0) | ((count & 0x3F) << 4) |
                                   ((slot & 0xF) << 10));
}

void SetUnitSlot(CChr& c, int slot) {
    c.flags = (c.flags & ~kChrNodeSlotMask) |
              ((static_cast<uint32_t>(slot) << kChrNodeSlotShift) & kChrNodeSlotMask);
}

// The squad's child count is not touched here; each caller raises it. The unit's enemy flag is
// copied from the squad.
void PlaceUnit(CPlaNode& node, CChr& c, int slot) {
    node.children[slot] = c.index;
    c.node = node.index;
    SetUnitSlot(c, slot);
    if (NodeIsEnemy(node))
        c.flags |= kChrEnemy;
    else
        c.flags &= ~kChrEnemy;
}

int ComputeFirstLine(int squad) {
    int line = kSquadLevel;
    const CPlaNode* n = NodeAt(squad);
    for (int steps = 0; n && steps < kMaxDepth; ++steps) {
        if (NodeLevel(*n) <= 1) return 1;
        const CPlaNode* parent = LiveNodeAt(n->parent);
        if (!parent || NodeSlot(*n) != 0 || parent->children[0] != n->index) break;
        n = parent;
        --line;
    }
    return std::max(line, 1);
}

// A squad counts every live unit entry in all its slots, gaps included. An inner node sums its
// children.
int CountUnitsIn(int node, int depth) {
    const CPlaNode* n = LiveNodeAt(node);
    if (!n || depth > kMaxDepth) return 0;
    if (NodeLevel(*n) == kSquadLevel) {
        int count = 0;
        for (int i = 0; i < kNodeMaxChildren; ++i)
            if (LiveUnitAt(n->children[i])) ++count;
        return count;
    }
    int count = 0;
    for (int i = 0; i < kNodeMaxChildren; ++i)
        if (n->children[i] != 0) count += CountUnitsIn(n->children[i], depth + 1);
    return count;
}

// A squad with a missing or dead leader counts 0 even if members behind it live. An inner node
// skips each child whose first member is missing or dead.
int CountLivingIn(int node, int depth) {
    const CPlaNode* n = LiveNodeAt(node);
    if (!n || depth > kMaxDepth) return 0;
    if (NodeLevel(*n) == kSquadLevel) {
        const CChr* leader = LiveUnitAt(n->children[0]);
        if (!leader || leader->hp <= 0) return 0;
        int count = 1;
        for (int i = 1; i < kNodeMaxChildren; ++i) {
            const CChr* c = LiveUnitAt(n->children[i]);
            if (c && c->hp > 0) ++count;
        }
        return count;
    }
    int count = 0;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        if (n->children[i] == 0) continue;
        const CChr* first = LiveUnitAt(GetFirstMember(n->children[i]));
        if (first && first->hp > 0) count += CountLivingIn(n->children[i], depth + 1);
    }
    return count;
}

void DetachUnder(int node, int depth) {
    CPlaNode* n = LiveNodeAt(node);
    if (!n || depth > kMaxDepth) return;
    if (NodeLevel(*n) == kSquadLevel) {
        // Leaving shifts the later members down, so keep taking the first one.
        for (int guard = 0; guard < kNodeMaxChildren && n->children[0] != 0; ++guard) {
            CChr* c = LiveUnitAt(n->children[0]);
            // When ChrLeaveNode could not find the unit in its recorded slot, it still clears the
            // unit's node, so the entry turns up here as stale on the next pass. The guard caps
            // the passes at kNodeMaxChildren.
            if (!c || c->node != node) {
                // A stale entry: drop it without touching any unit.
                std::memmove(&n->children[0], &n->children[1],
                             sizeof(n->children[0]) * (kNodeMaxChildren - 1));
                n->children[kNodeMaxChildren - 1] = 0;
                SetNodeChildCount(*n, NodeChildCount(*n) - 1);
                continue;
            }
            ChrLeaveNode(*c);
        }
        return;
    }
    for (int i = 0; i < kNodeMaxChildren; ++i)
        if (n->children[i] != 0) DetachUnder(n->children[i], depth + 1);
}

// Any nonzero side marks the node and its units as enemy throughout the subtree.
void SetSideUnder(int side, int node, int depth) {
    CPlaNode* n = LiveNodeAt(node);
    if (!n || depth > kMaxDepth) return;
    if (side)
        n->info |= kNodeEnemyBit;
    else
        n->info &= static_cast<uint16_t>(~kNodeEnemyBit);
    const bool squad = NodeLevel(*n) == kSquadLevel;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        if (n->children[i] == 0) continue;
        if (squad) {
            if (CChr* c = LiveUnitAt(n->children[i])) {
                if (side)
                    c->flags |= kChrEnemy;
                else
                    c->flags &= ~kChrEnemy;
            }
        } else {
            SetSideUnder(side, n->children[i], depth + 1);
        }
    }
}

} // namespace

// Level-5 node under a side root, down through first children.
int SquadParentOfSide(int root) {
    int node = root;
    // Callers pass the root's index, 1 or 2, not the side number. A level above 5 means the walk
    // has passed level 5, so it returns 0.
    for (int steps = 0; steps < 6; ++steps) {
        const CPlaNode* n = LiveNodeAt(node);
        if (!n) return 0;
        if (NodeLevel(*n) == 5) return node;
        if (NodeLevel(*n) > 5) return 0;
        node = n->children[0];
    }
    return 0;
}

// Table entry 0 is never handed out, so 0 can mean no node in parent and children fields.
CPlaNode* NodeAt(int index) {
    return index >= 1 && index < kPlaNodes ? &gameState.plaNodeTable[index] : nullptr;
}

// An entry whose index field is 0 is free.
CPlaNode* LiveNodeAt(int index) {
    CPlaNode* n = NodeAt(index);
    return n && n->index != 0 ? n : nullptr;
}

int NodeFirstLine(const CPlaNode& n) {
    return static_cast<int>(n.lineFlags & 7);
}
// An unmarked squad still gets the enemy limit when its climb ends at node 2 with no parent. The
// climb stops early at a dead parent and then tests the node it reached.
int SquadMemberLimit(const CPlaNode& squad) {
    if (NodeIsEnemy(squad)) return kEnemySquadLimit;
    // The enemy set-up may fill a squad of the enemy tree before it marks it.
    const CPlaNode* n = &squad;
    for (int steps = 0; steps < kMaxDepth && n->parent != 0; ++steps) {
        const CPlaNode* up = LiveNodeAt(n->parent);
        if (!up) break;
        n = up;
    }
    return n->index == 2 && n->parent == 0 ? kEnemySquadLimit : kPlayerSquadLimit;
}

// There are three tables of six slots. Out-of-range input writes 0, 0 to whichever outputs are
// non-null and returns false.
bool FormationSlotOffset(int table, int index, int* x, int* y) {
    const bool ok = table >= 0 && table < 3 && index >= 0 && index < 6;
    if (x) *x = ok ? kFormationSlots[table][index][0] : 0;
    if (y) *y = ok ? kFormationSlots[table][index][1] : 0;
    return ok;
}

// Index 0 picks the first free entry from 1 up. An explicit index is wiped and reused whether or
// not it was live. With a parent, the node takes the parent's first empty slot, and its level
// becomes the parent's level plus 1, replacing the level argument. The parent's enemy bit is
// inherited, and a squad gets its first line.
int AllocNode(int parent, int index, int level) {
    if (index == 0) {
        for (int i = 1; i < kPlaNodes; ++i) {
            if (gameState.plaNodeTable[i].index == 0) {
                index = i;
                break;
            }
        }
        if (index == 0) return 0;
    }
    CPlaNode* n = NodeAt(index);
    if (!n) return 0;
    std::memset(n, 0, sizeof(*n));
    n->index = static_cast<uint16_t>(index);
    SetInfo(*n, level, false, 0, 0);
    if (parent == 0) return index;

    CPlaNode* p = LiveNodeAt(parent);
    // A squad's children are units, so nothing hangs below level 6.
    if (!p || NodeLevel(*p) == 0 || NodeLevel(*p) >= kSquadLevel || p == n) return 0;
    int slot = -1;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        if (p->children[i] == 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return 0;
    p->children[slot] = static_cast<uint16_t>(index);
    SetNodeChildCount(*p, NodeChildCount(*p) + 1);
    n->parent = static_cast<uint16_t>(parent);
    SetInfo(*n, NodeLevel(*p) + 1, NodeIsEnemy(*p), 0, slot);
    if (NodeLevel(*n) == kSquadLevel)
        n->lineFlags = (n->lineFlags & ~7u) | static_cast<uint32_t>(ComputeFirstLine(index));
    return index;
}

// Each level makes kNodesPerLevel[level] nodes under the parent and recurses down to squads. Any
// failed allocation makes this call return 0. The return value otherwise counts every node made
// below the parent.
int BuildNodeTree(int parent, int level) {
    // Both trees start on the player side; the enemy set-up marks what it fills.
    if (level < 1 || level > kSquadLevel) return 0;
    int created = 0;
    for (int i = 0; i < kNodesPerLevel[level]; ++i) {
        const int node = AllocNode(parent, 0, level);
        if (node == 0) return 0;
        ++created;
        if (level < kSquadLevel) {
            const int below = BuildNodeTree(node, level + 1);
            if (below == 0) return 0;
            created += below;
        }
    }
    return created;
}

// sideRoots is not set here.
int ResetFormation() {
    std::memset(gameState.plaNodeTable, 0, sizeof(gameState.plaNodeTable));
    // Both roots first, so the trees below take the free nodes after them.
    if (AllocNode(0, 1, 1) == 0 || AllocNode(0, 2, 1) == 0) return 0;
    int count = 2;
    for (int root = 1; root <= 2; ++root)
        count += BuildNodeTree(root, 2);
    return count;
}

// Returns the first live child whose child count is at most maximum. The bound is inclusive, so 0
// finds an empty child.
int FindChildWithRoom(int node, int maximum) {
    const CPlaNode* n = LiveNodeAt(node);
    if (!n || NodeLevel(*n) >= kSquadLevel) return 0;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        const CPlaNode* c = LiveNodeAt(n->children[i]);
        if (c && NodeChildCount(*c) <= maximum) return n->children[i];
    }
    return 0;
}

// Nodes below level 5 climb through their parents, while nodes above it descend through first
// children until a live level-5 node is met.
int FindSquadParent(int node) {
    for (int steps = 0; steps <= kMaxDepth; ++steps) {
        const CPlaNode* n = LiveNodeAt(node);
        if (!n) return 0;
        const int level = NodeLevel(*n);
        if (level == 5) return node;
        node = level > 5 ? n->parent : n->children[0];
    }
    return 0;
}

namespace {

// The walk starts at the side's root from sideRoots, and each step goes to that node's live first
// child.
int SideSquadParent(int side) {
    const CPlaNode* n = FollowFirstChild(LiveNodeAt(sideRoots[side]),
                                         [](const CPlaNode* p) { return LiveNodeAt(p->children[0]); });
    return n ? n->index : 0;
}

} // namespace

int GetPlayerSquadParent() {
    return SideSquadParent(0);
}

int GetEnemySquadParent() {
    return SideSquadParent(1);
}

// Returns 0 when the first-child chain breaks or the squad's first slot holds no live unit.
int GetFirstMember(int node) {
    for (int steps = 0; steps <= kMaxDepth; ++steps) {
        const CPlaNode* n = LiveNodeAt(node);
        if (!n) return 0;
        if (NodeLevel(*n) == kSquadLevel) return LiveUnitAt(n->children[0]) ? n->children[0] : 0;
        node = n->children[0];
    }
    return 0;
}

// Fills the first empty slot, which may be a gap before the end. Returns that slot, or -1 when the
// unit already has a node or the squad is at its limit.
int AttachUnitToNode(int node, CChr* unit) {
    CPlaNode* n = LiveNodeAt(node);
    if (!unit || unit->index == 0 || !n || NodeLevel(*n) != kSquadLevel) return -1;
    // A unit sits in one squad at a time; a move goes through MoveUnitToNode.
    if (unit->node != 0) return -1;
    if (NodeChildCount(*n) >= SquadMemberLimit(*n)) return -1;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        if (n->children[i] == 0) {
            PlaceUnit(*n, *unit, i);
            SetNodeChildCount(*n, NodeChildCount(*n) + 1);
            return i;
        }
    }
    return -1;
}

// Entries shift up one to free slot 0, so the last allowed slot must be empty and the count below
// the limit. Slot bits are rewritten only for units that still record this squad.
int InsertUnitFirst(int squad, CChr* unit) {
    CPlaNode* n = LiveNodeAt(squad);
    if (!unit || unit->index == 0 || unit->node != 0 || !n || NodeLevel(*n) != kSquadLevel) return -1;
    const int last = SquadMemberLimit(*n) - 1;
    if (n->children[last] != 0 || NodeChildCount(*n) > last) return -1;
    for (int i = last; i > 0; --i) {
        n->children[i] = n->children[i - 1];
        if (CChr* c = LiveUnitAt(n->children[i]); c && c->node == squad) SetUnitSlot(*c, i);
    }
    PlaceUnit(*n, *unit, 0);
    SetNodeChildCount(*n, NodeChildCount(*n) + 1);
    return 0;
}

// The entry is removed only when the recorded slot really holds this unit. Later entries then
// shift down, which keeps the members packed. The unit's node and slot are cleared in every case.
int ChrLeaveNode(CChr& unit) {
    CPlaNode* n = LiveNodeAt(unit.node);
    const int slot = NodeSlotOf(unit);
    if (n && NodeLevel(*n) == kSquadLevel && slot < kNodeMaxChildren && n->children[slot] == unit.index) {
        for (int i = slot; i < kNodeMaxChildren - 1; ++i) {
            n->children[i] = n->children[i + 1];
            if (CChr* c = LiveUnitAt(n->children[i]); c && c->node == unit.node) SetUnitSlot(*c, i);
        }
        n->children[kNodeMaxChildren - 1] = 0;
        SetNodeChildCount(*n, NodeChildCount(*n) - 1);
    }
    SetUnitSlot(unit, 0);
    unit.node = 0;
    return 0;
}

// Room in the target is checked before leaving, so a full target leaves the unit where it was.
void MoveUnitToNode(int node, CChr* unit) {
    const CPlaNode* n = LiveNodeAt(node);
    if (!unit || unit->index == 0 || !n || NodeLevel(*n) != kSquadLevel) return;
    if (NodeChildCount(*n) >= SquadMemberLimit(*n)) return;
    ChrLeaveNode(*unit);
    AttachUnitToNode(node, unit);
}

// Entries and node and slot fields are exchanged. If one unit was not really in its recorded slot,
// the other takes that node with no entry holding it and is detached. Enemy flags then follow the
// new nodes.
void SwapUnitSlots(CChr* a, CChr* b) {
    if (!a || !b || a == b || a->index == 0 || b->index == 0) return;
    CPlaNode* na = LiveNodeAt(a->node);
    CPlaNode* nb = LiveNodeAt(b->node);
    const int sa = NodeSlotOf(*a), sb = NodeSlotOf(*b);
    const bool aIn = na && sa < kNodeMaxChildren && na->children[sa] == a->index;
    const bool bIn = nb && sb < kNodeMaxChildren && nb->children[sb] == b->index;
    if (aIn) na->children[sa] = b->index;
    if (bIn) nb->children[sb] = a->index;
    std::swap(a->node, b->node);
    SetUnitSlot(*a, sb);
    SetUnitSlot(*b, sa);
    if (!bIn) ChrLeaveNode(*a);
    if (!aIn) ChrLeaveNode(*b);
    for (CChr* c : {a, b}) {
        if (const CPlaNode* n = LiveNodeAt(c->node)) {
            if (NodeIsEnemy(*n))
                c->flags |= kChrEnemy;
            else
                c->flags &= ~kChrEnemy;
        }
    }
}

// The player side tries its first 4 squads and needs slot 4 empty, while the enemy side tries 12
// and needs slot 11 empty. The first squad that passes these checks gets the attach, and its
// result is returned as is.
int ChrJoinFreeSquad(CChr& unit) {
    if (unit.index == 0 || unit.node != 0) return -1;
    const int side = ChrSide(unit);
    const CPlaNode* parent = LiveNodeAt(SquadParentOfSide(side + 1));
    if (!parent) return -1;
    const int squads = side ? 12 : 4;
    const int lastSlot = side ? 11 : 4;
    for (int i = 0; i < squads && i < kNodeMaxChildren; ++i) {
        CPlaNode* s = LiveNodeAt(parent->children[i]);
        if (!s || NodeLevel(*s) != kSquadLevel || s->children[lastSlot] != 0) continue;
        if (NodeChildCount(*s) > lastSlot) continue;
        return AttachUnitToNode(s->index, &unit);
    }
    return -1;
}

void DetachAllUnits(int node) {
    DetachUnder(node, 0);
}

void SetNodeSide(int side, int node) {
    SetSideUnder(side ? 1 : 0, node, 0);
}

int CountUnitsInNode(int node) {
    return CountUnitsIn(node, 0);
}

int CountLivingUnitsInNode(int node) {
    return CountLivingIn(node, 0);
}

// The sum stops at the first empty slot or member with hp below 1, so members listed after a dead
// one are not summed.
int SumSquadForce(int squad) {
    const CPlaNode* n = LiveNodeAt(squad);
    if (!n) return 0;
    int sum = 0;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        const CChr* c = LiveUnitAt(n->children[i]);
        if (!c || c->hp < 1) break;
        sum += c->cachedForce;
    }
    return sum;
}

// Walks table entries 1 to unitCount - 1, capped at kChrSlots, and skips free, enemy and volunteer
// entries.
int SumArmyForce() {
    int sum = 0;
    const int top = std::min(gameState.unitCount, kChrSlots);
    for (int i = 1; i < top; ++i) {
        const CChr& c = gameState.chrTable[i];
        if (c.index != 0 && !(c.flags & kChrEnemy) && !(c.flags & kChrVolunteer)) sum += c.cachedForce;
    }
    return sum;
}

// The sum stops at the first missing unit, but dead members are added. Both outputs are optional
// and get 0 for a squad that is not live.
void SumSquadHpSp(int squad, int* hp, int* sp) {
    int h = 0, s = 0;
    if (const CPlaNode* n = LiveNodeAt(squad)) {
        for (int i = 0; i < kNodeMaxChildren; ++i) {
            const CChr* c = LiveUnitAt(n->children[i]);
            if (!c) break;
            h += c->hp;
            s += c->sp;
        }
    }
    if (hp) *hp = h;
    if (sp) *sp = s;
}
