// One set of lock modifiers and LEDs for all physical keyboards, following the keyboard last typed on.

#include "input/keyboard_leds.hpp"

#include <algorithm>

extern "C" {
#include <wlr/types/wlr_keyboard.h>
}
#include <xkbcommon/xkbcommon.h>

#include "input/keyboard_state.hpp"

namespace halvoren {
namespace {

// Locks are compared and stored by name because the same modifier may sit on a different bit in
// another keymap. A keyboard without a keymap or state has no locks, so callers need no check of
// their own.
std::vector<std::string> lockedModifierNames(wlr_keyboard* keyboard) {
    if (!keyboard->keymap || !keyboard->xkb_state) return {};
    return keyboardModifierNames(keyboard->keymap,
                                 xkb_state_serialize_mods(keyboard->xkb_state, XKB_STATE_MODS_LOCKED));
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::ranges::find(names, name) != names.end();
}

} // namespace

KeyboardLeds::KeyboardLeds(wl_event_loop* loop, std::function<bool(wlr_keyboard*)> isUsable)
    : loop(loop), isUsable(std::move(isUsable)) {}

KeyboardLeds::~KeyboardLeds() {
    // A flush still pending would call onIdle with a pointer to this destroyed object.
    if (flushIdle) wl_event_source_remove(flushIdle);
    flushIdle = nullptr;
    for (Entry& entry : entries)
        if (entry.ledState) xkb_state_unref(entry.ledState);
    entries.clear();
}

KeyboardLeds::Entry* KeyboardLeds::find(wlr_keyboard* keyboard) {
    for (Entry& entry : entries)
        if (entry.keyboard == keyboard) return &entry;
    return nullptr;
}

const KeyboardLeds::Entry* KeyboardLeds::find(wlr_keyboard* keyboard) const {
    return const_cast<KeyboardLeds*>(this)->find(keyboard);
}

// An empty isUsable accepts every keyboard that has an xkb_state. The answer can change between
// calls, so it is asked anew each time rather than stored.
bool KeyboardLeds::usable(const Entry& entry) const {
    return entry.keyboard->xkb_state && (!isUsable || isUsable(entry.keyboard));
}

bool KeyboardLeds::usableSource(wlr_keyboard* keyboard) const {
    const Entry* entry = keyboard ? find(keyboard) : nullptr;
    return entry && usable(*entry);
}

wlr_keyboard* KeyboardLeds::fallbackSource() const {
    for (const Entry& entry : entries)
        if (!entry.synthetic && usable(entry)) return entry.keyboard;
    return nullptr;
}

// ledState is a second state beside the keyboard's own, on which flush works out the LEDs without
// touching what the keyboard reports. An xkb_state belongs to one keymap, so a new keymap needs a
// new one.
void KeyboardLeds::refreshLedState(Entry& entry) {
    if (entry.ledState) xkb_state_unref(entry.ledState);
    entry.ledState = entry.keyboard->keymap ? xkb_state_new(entry.keyboard->keymap) : nullptr;
    entry.lockedNames = lockedModifierNames(entry.keyboard);
}

void KeyboardLeds::add(wlr_keyboard* keyboard, bool synthetic, bool numLockOnStart) {
    if (!keyboard || find(keyboard)) return;
    // The listeners below keep this entry's address, which holds because a std::list doesn't move
    // its elements when others are added or erased.
    Entry& entry = entries.emplace_back();
    entry.owner = this;
    entry.keyboard = keyboard;
    entry.synthetic = synthetic;
    entry.numLockOnStart = numLockOnStart;
    refreshLedState(entry);
    entry.keymapListener.connect<&Entry::handleKeymap>(&keyboard->events.keymap, &entry);
    entry.destroyListener.connect<&Entry::handleDestroy>(&keyboard->base.events.destroy, &entry);
    if (!source && !synthetic && usable(entry)) source = keyboard;
    if (!initialized && !synthetic && usable(entry)) initializeLocks(entry);
    update(nullptr);
}

// Runs once, for the first usable physical keyboard: its locks become the shared set. The update
// that follows in both callers writes the set, with Num Lock if asked for, into the physical
// keyboards.
void KeyboardLeds::initializeLocks(const Entry& entry) {
    lockNames = entry.lockedNames;
    if (entry.numLockOnStart) {
        const bool hasNumLock =
            entry.keyboard->keymap && xkb_keymap_mod_get_index(entry.keyboard->keymap, "NumLock") != XKB_MOD_INVALID;
        // A keymap may not define a NumLock modifier; Mod2 is the real modifier that
        // conventionally carries it.
        std::string name = hasNumLock ? "NumLock" : "Mod2";
        if (!contains(lockNames, name)) lockNames.push_back(std::move(name));
    }
    initialized = true;
}

// lockedNames is read afresh from the new keymap first, so that locks lost or renamed by the swap
// don't count as toggled by the user.
void KeyboardLeds::handleKeymap(Entry& entry) {
    refreshLedState(entry);
    if (!initialized && !entry.synthetic && usable(entry)) initializeLocks(entry);
    update(nullptr);
}

// Also reached from an entry's own destroy handler. The keyboard pointer is passed by value, so it
// can still be compared with source after erase has freed the entry.
void KeyboardLeds::remove(wlr_keyboard* keyboard) {
    auto it = std::ranges::find(entries, keyboard, &Entry::keyboard);
    if (it == entries.end()) return;
    if (it->ledState) xkb_state_unref(it->ledState);
    entries.erase(it);
    if (source == keyboard) source = fallbackSource();
    update(nullptr);
}

void KeyboardLeds::update(wlr_keyboard* keyboard) {
    // Writing locks emits the modifiers signal synchronously, and a listener that calls back into
    // here would start a second pass inside the first. During a pass only the flush is scheduled.
    if (!syncing) {
        for (Entry& entry : entries) {
            if (entry.keyboard == keyboard && usable(entry)) {
                source = keyboard;
                observeLocks(entry);
            } else if (!usable(entry) && entry.keyboard->keymap) {
                // A keyboard that can't lead still has its locks recorded, so that once it becomes
                // usable only changes made from then on count as toggles.
                entry.lockedNames = lockedModifierNames(entry.keyboard);
            }
        }
        syncPhysicalLocks();
    }
    // Several updates before the loop goes idle share one flush, which sees the final state.
    if (!flushIdle && loop) flushIdle = wl_event_loop_add_idle(loop, onIdle, this);
}

// Merges only what changed on this keyboard since lockedNames was recorded. With shared locks
// NumLock and ScrollLock, on a keymap without ScrollLock, going from NumLock to NumLock and Lock
// adds Lock; ScrollLock stays, as this keyboard never had it to release.
void KeyboardLeds::observeLocks(Entry& entry) {
    std::vector<std::string> now = lockedModifierNames(entry.keyboard);
    if (!initialized) {
        lockNames = now;
        initialized = true;
    } else {
        for (const std::string& name : entry.lockedNames)
            if (!contains(now, name)) std::erase(lockNames, name);
        for (const std::string& name : now)
            if (!contains(entry.lockedNames, name) && !contains(lockNames, name)) lockNames.push_back(name);
    }
    entry.lockedNames = std::move(now);
}

void KeyboardLeds::syncPhysicalLocks() {
    if (!initialized) return;
    syncing = true;
    for (Entry& entry : entries) {
        if (entry.synthetic || !usable(entry)) continue;
        wlr_keyboard* keyboard = entry.keyboard;
        const uint32_t wanted = keyboardModifierMask(keyboard->keymap, lockNames);
        const uint32_t locked = xkb_state_serialize_mods(keyboard->xkb_state, XKB_STATE_MODS_LOCKED);
        // Writing only on a difference avoids needless modifier signals. The latched mask is read
        // back and passed on unchanged, so a pending latch survives.
        if (wanted != locked) {
            const uint32_t latched = xkb_state_serialize_mods(keyboard->xkb_state, XKB_STATE_MODS_LATCHED);
            setKeyboardLatchedLockedModifiers(keyboard, latched, wanted);
        }
        // Records the locks just written; otherwise observeLocks would take them for toggles made
        // on this keyboard.
        entry.lockedNames = lockedModifierNames(keyboard);
    }
    syncing = false;
}

void KeyboardLeds::onIdle(void* data) {
    auto* self = static_cast<KeyboardLeds*>(data);
    // An idle source runs once and is then freed by the event loop. Clearing the pointer lets the
    // next update schedule another and keeps the destructor from removing a dead source.
    self->flushIdle = nullptr;
    self->flush();
}

void KeyboardLeds::flush() {
    // The source may have stopped being usable since the flush was scheduled.
    if (!usableSource(source)) source = fallbackSource();
    uint32_t leds = 0;
    if (Entry* entry = source ? find(source) : nullptr; entry && entry->ledState) {
        xkb_state* state = source->xkb_state;
        // Everything but the locks is copied from the source keyboard; the locked modifiers come
        // from the shared names, so the LEDs show the common set.
        xkb_state_update_mask(entry->ledState, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                              xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                              keyboardModifierMask(source->keymap, lockNames),
                              xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_DEPRESSED),
                              xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_LATCHED),
                              xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_LOCKED));
        for (int i = 0; i < WLR_LED_COUNT; ++i) {
            const xkb_led_index_t index = source->led_indexes[i];
            if (index != XKB_LED_INVALID && xkb_state_led_index_is_active(entry->ledState, index) > 0) leds |= 1u << i;
        }
    }
    // Without a source the mask is 0 and the LEDs of the physical keyboards go dark.
    for (Entry& entry : entries)
        if (!entry.synthetic) wlr_keyboard_led_update(entry.keyboard, leds);
}

} // namespace halvoren
