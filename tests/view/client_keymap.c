/*
 * Turns key codes into keysym names with xkbcommon, and can run a whole keyboard that prints them.
 * A keymap event builds the keymap and its state, modifiers events update that state, and key
 * lookups read it. The printing keyboard feeds its own events through the same three functions.
 * All of this is static, so a process has one keymap and one printing keyboard at a time.
 */
#include "client_keymap.h"

#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

static struct xkb_context *xkb;
static struct xkb_keymap *keymap;
static struct xkb_state *xkb_state;

void client_keymap_take(uint32_t format, int32_t fd, uint32_t size) {
	/* An unknown format takes the same path as a failed mapping, so the descriptor is closed
	   either way. */
	char *text = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 ? mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0)
	                                                        : MAP_FAILED;
	/* The mapping outlives its descriptor, so closing it before the text is parsed is fine. */
	close(fd);
	if (text == MAP_FAILED) return;
	if (!xkb) xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
	struct xkb_keymap *fresh =
		xkb_keymap_new_from_string(xkb, text, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
	munmap(text, size);
	/* A keymap that does not compile leaves the previous one and its state in use. */
	if (!fresh) return;
	if (xkb_state) xkb_state_unref(xkb_state);
	if (keymap) xkb_keymap_unref(keymap);
	keymap = fresh;
	/* A new state has no modifiers set until the next modifiers event. */
	xkb_state = xkb_state_new(keymap);
}

void client_keymap_modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
	/* The compositor sends one effective group, passed as the locked layout with the other two
	   left at 0. */
	if (xkb_state) xkb_state_update_mask(xkb_state, depressed, latched, locked, 0, 0, group);
}

void client_keymap_key_name(uint32_t key, char *name, size_t size) {
	/* XKB keycodes are evdev codes plus 8: key 30 is looked up as 38, which on a US layout gives
	   "a", or "A" while Shift is held. */
	xkb_keysym_t sym = xkb_state ? xkb_state_key_get_one_sym(xkb_state, key + 8) : XKB_KEY_NoSymbol;
	if (sym == XKB_KEY_NoSymbol || xkb_keysym_get_name(sym, name, size) < 0) snprintf(name, size, "%u", key);
}

/* The printing keyboard of client_keymap_print_keys. */

static int printer_reports_focus;
static void (*printer_on_key)(const char *name);

static void printer_keymap(void *data, struct wl_keyboard *kb, uint32_t format, int32_t fd, uint32_t size) {
	(void)data, (void)kb;
	client_keymap_take(format, fd, size);
}

static void printer_enter(void *data, struct wl_keyboard *kb, uint32_t serial, struct wl_surface *s,
                          struct wl_array *keys) {
	(void)data, (void)kb, (void)serial, (void)s, (void)keys;
	if (!printer_reports_focus) return;
	printf("enter\n");
	/* Output to a pipe is block buffered, so without the flush a reader would not see the line in
	   time. */
	fflush(stdout);
}

static void printer_leave(void *data, struct wl_keyboard *kb, uint32_t serial, struct wl_surface *s) {
	(void)data, (void)kb, (void)serial, (void)s;
	if (!printer_reports_focus) return;
	printf("leave\n");
	fflush(stdout);
}

static void printer_key(void *data, struct wl_keyboard *kb, uint32_t serial, uint32_t time, uint32_t key,
                        uint32_t state) {
	(void)data, (void)kb, (void)serial, (void)time;
	if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
	char name[64];
	client_keymap_key_name(key, name, sizeof(name));
	printf("key %s\n", name);
	fflush(stdout);
	/* The name lives on this stack frame, so the callback must copy it to keep it. */
	if (printer_on_key) printer_on_key(name);
}

static void printer_modifiers(void *data, struct wl_keyboard *kb, uint32_t serial, uint32_t depressed, uint32_t latched,
                              uint32_t locked, uint32_t group) {
	(void)data, (void)kb, (void)serial;
	client_keymap_modifiers(depressed, latched, locked, group);
}

static void printer_repeat(void *data, struct wl_keyboard *kb, int32_t rate, int32_t delay) {
	(void)data, (void)kb, (void)rate, (void)delay;
}

static const struct wl_keyboard_listener printer_listener = {printer_keymap, printer_enter,     printer_leave,
                                                             printer_key,    printer_modifiers, printer_repeat};

/* The keyboard is taken when the seat gains one (a virtual keyboard may
 * arrive after the client). */
static struct wl_keyboard *printer;

static void printer_capabilities(void *data, struct wl_seat *seat, uint32_t capabilities) {
	(void)data;
	/* Each event carries the full capability set, so a pointer arriving later repeats the keyboard
	   bit; the check on printer prevents taking a second keyboard. */
	if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !printer) {
		printer = wl_seat_get_keyboard(seat);
		wl_keyboard_add_listener(printer, &printer_listener, NULL);
	} else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && printer) {
		wl_keyboard_release(printer);
		printer = NULL;
	}
}

static void printer_seat_name(void *data, struct wl_seat *seat, const char *name) {
	(void)data, (void)seat, (void)name;
}

static const struct wl_seat_listener printer_seat_listener = {printer_capabilities, printer_seat_name};

/* Call this before the seat's first events are dispatched, or its capabilities go unheard. */
void client_keymap_print_keys(struct wl_seat *seat, int report_focus, void (*on_key)(const char *name)) {
	printer_reports_focus = report_focus;
	printer_on_key = on_key;
	wl_seat_add_listener(seat, &printer_seat_listener, NULL);
}
