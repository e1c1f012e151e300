/*
 * Looks up message-map entries for window messages and for commands, notifications and update
 * handlers. Each search walks a map's entries up to the kEnd sentinel, then follows base() to the
 * base class's map until a map has no base. It returns the first match, so a derived class's entry
 * hides a base entry for the same message.
 */
#include "platform/core/MessageMap.h"

namespace platform {

namespace {

const MessageMap* BaseOf(const MessageMap* map)
{
    return map->base ? map->base() : nullptr;
}

bool MatchesMessage(const MessageMapEntry& entry, UINT message)
{
    return entry.kind == MessageEntryKind::kMessage && entry.message == message;
}

}  // namespace

const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message)
{
    for (; map; map = BaseOf(map)) {
        for (const MessageMapEntry* e = map->entries; e->kind != MessageEntryKind::kEnd; ++e) {
            if (MatchesMessage(*e, message))
                return e;
        }
    }
    return nullptr;
}

const MessageMapEntry* FindCommandEntry(const MessageMap* map, MessageEntryKind kind, UINT code, UINT id)
{
    for (; map; map = BaseOf(map)) {
        for (const MessageMapEntry* e = map->entries; e->kind != MessageEntryKind::kEnd; ++e) {
            if (e->kind != kind || id < e->idFirst || id > e->idLast)
                continue;
            // Only the low 16 bits count here: an entry code 0xFFFFFFF4 matches a passed code
            // 0x0000FFF4.
            if (kind == MessageEntryKind::kNotify && (e->code & 0xFFFF) != (code & 0xFFFF))
                continue;
            if (kind == MessageEntryKind::kCommand && e->code != code)
                continue;
            return e;
        }
    }
    return nullptr;
}

}  // namespace platform
