#pragma once
// One set of lock modifiers for all physical keyboards: a lock toggled on one
// keyboard is written into every other (in each keyboard's own keymap), and
// every LED shows the state of the keyboard last typed on. Num Lock can be
// switched on once at start.

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "app/listener.hpp"

struct wlr_keyboard;
struct xkb_state;

namespace halvoren {

class KeyboardLeds {
public:
    // `isUsable` says which keyboards may lead (not an input method's own).
    KeyboardLeds(wl_event_loop* loop, std::function<bool(wlr_keyboard*)> isUsable);
    ~KeyboardLeds();
    KeyboardLeds(const KeyboardLeds&) = delete;
    KeyboardLeds& operator=(const KeyboardLeds&) = delete;

    void add(wlr_keyboard* keyboard, bool synthetic, bool numLockOnStart);
    void remove(wlr_keyboard* keyboard);
    // After input on `keyboard` (null: only re-synchronise and refresh).
    void update(wlr_keyboard* keyboard);
    bool usableSource(wlr_keyboard* keyboard) const;
    wlr_keyboard* fallbackSource() const;

    struct Entry {
        KeyboardLeds* owner = nullptr;
        wlr_keyboard* keyboard = nullptr;
        bool synthetic = false;
        bool numLockOnStart = false;
        std::vector<std::string> lockedNames;
        xkb_state* ledState = nullptr;
        Listener keymapListener;
        Listener destroyListener;

        void handleKeymap() { owner->handleKeymap(*this); }
        void handleDestroy() { owner->remove(keyboard); }
    };

    wl_event_loop* loop = nullptr;
    wl_event_source* flushIdle = nullptr;
    std::function<bool(wlr_keyboard*)> isUsable;
    std::list<Entry> entries;
    wlr_keyboard* source = nullptr;
    std::vector<std::string> lockNames;
    bool initialized = false;
    bool syncing = false;

private:
    Entry* find(wlr_keyboard* keyboard);
    const Entry* find(wlr_keyboard* keyboard) const;
    bool usable(const Entry& entry) const;
    void syncPhysicalLocks();
    void flush();
    static void onIdle(void* data);
    void observeLocks(Entry& entry);
    void initializeLocks(const Entry& entry);
    void refreshLedState(Entry& entry);
    void handleKeymap(Entry& entry);
};

} // namespace halvoren
