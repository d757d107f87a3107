/* The keymap a test client's keyboard was given, to report keys by their
 * keysym names: a virtual keyboard's keycodes mean nothing without it. */
#ifndef BRIVEL_TESTS_VIEW_CLIENT_KEYMAP_H
#define BRIVEL_TESTS_VIEW_CLIENT_KEYMAP_H

#include <stddef.h>
#include <stdint.h>

/* Takes the keymap of a wl_keyboard.keymap event; closes `fd`. */
void client_keymap_take(uint32_t format, int32_t fd, uint32_t size);

/* Follows a wl_keyboard.modifiers event. */
void client_keymap_modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);

/* The keysym name of an evdev key code, or its number without a keymap. */
void client_keymap_key_name(uint32_t key, char *name, size_t size);

struct wl_seat;

/* Takes the seat's keyboard once it has one and prints "key NAME" (by keysym
 * name) for every key pressed, then calls `on_key` (may be NULL) with the
 * name; with `report_focus` also "enter" and "leave". Owns the seat's
 * listener. */
void client_keymap_print_keys(struct wl_seat *seat, int report_focus, void (*on_key)(const char *name));

#endif
