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
	char *text = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 ? mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0)
	                                                         : MAP_FAILED;
	close(fd);
	if (text == MAP_FAILED) return;
	if (!xkb) xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
	struct xkb_keymap *fresh = xkb_keymap_new_from_string(xkb, text, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
	munmap(text, size);
	if (!fresh) return;
	if (xkb_state) xkb_state_unref(xkb_state);
	if (keymap) xkb_keymap_unref(keymap);
	keymap = fresh;
	xkb_state = xkb_state_new(keymap);
}

void client_keymap_modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
	if (xkb_state) xkb_state_update_mask(xkb_state, depressed, latched, locked, 0, 0, group);
}

void client_keymap_key_name(uint32_t key, char *name, size_t size) {
	xkb_keysym_t sym = xkb_state ? xkb_state_key_get_one_sym(xkb_state, key + 8) : XKB_KEY_NoSymbol;
	if (sym == XKB_KEY_NoSymbol || xkb_keysym_get_name(sym, name, size) < 0) snprintf(name, size, "%u", key);
}
