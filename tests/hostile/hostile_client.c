/* A client that misbehaves on purpose. It binds every global it knows and
 * then either plays one of a list of fixed sequences ("--case NAME") or sends
 * requests picked by a seeded generator ("--seed N --requests M"): any
 * request of any live object, with arguments from a table of edge cases
 * (zero, negative and huge numbers, null and foreign objects, memory files of
 * odd sizes, listening sockets and pipe ends), objects kept and used after
 * their parent was destroyed, and serials taken from the compositor's own
 * events so that some sequences get deep. Whatever the compositor answers, a
 * protocol error included, the client exits 0, unless a fixed case expected
 * another error than it got (exit 3); exit 2 means it could not connect at
 * all. */

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <wayland-client.h>

#include "hostile_common.h"

#include "content-type-v1-client-protocol.h"
#include "cursor-shape-v1-client-protocol.h"
#include "ext-data-control-v1-client-protocol.h"
#include "ext-foreign-toplevel-list-v1-client-protocol.h"
#include "ext-idle-notify-v1-client-protocol.h"
#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"
#include "ext-session-lock-v1-client-protocol.h"
#include "ext-workspace-v1-client-protocol.h"
#include "fractional-scale-v1-client-protocol.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"
#include "linux-dmabuf-v1-client-protocol.h"
#include "linux-drm-syncobj-v1-client-protocol.h"
#include "pointer-constraints-unstable-v1-client-protocol.h"
#include "pointer-gestures-unstable-v1-client-protocol.h"
#include "presentation-time-client-protocol.h"
#include "primary-selection-unstable-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "security-context-v1-client-protocol.h"
#include "single-pixel-buffer-v1-client-protocol.h"
#include "tablet-v2-client-protocol.h"
#include "tearing-control-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-gamma-control-unstable-v1-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-dialog-v1-client-protocol.h"
#include "xdg-foreign-unstable-v2-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#include "xdg-toplevel-tag-v1-client-protocol.h"

/* The globals this client can speak, at the highest version it knows. */
static const struct wl_interface *const kGlobals[] = {
	&wl_compositor_interface,
	&wl_subcompositor_interface,
	&wl_shm_interface,
	&wl_seat_interface,
	&wl_output_interface,
	&wl_data_device_manager_interface,
	&xdg_wm_base_interface,
	&zwlr_layer_shell_v1_interface,
	&wp_viewporter_interface,
	&wp_presentation_interface,
	&wp_single_pixel_buffer_manager_v1_interface,
	&wp_tearing_control_manager_v1_interface,
	&wp_content_type_manager_v1_interface,
	&wp_cursor_shape_manager_v1_interface,
	&wp_fractional_scale_manager_v1_interface,
	&wp_security_context_manager_v1_interface,
	&ext_data_control_manager_v1_interface,
	&ext_foreign_toplevel_list_v1_interface,
	&ext_idle_notifier_v1_interface,
	&ext_output_image_capture_source_manager_v1_interface,
	&ext_foreign_toplevel_image_capture_source_manager_v1_interface,
	&ext_image_copy_capture_manager_v1_interface,
	&ext_session_lock_manager_v1_interface,
	&ext_workspace_manager_v1_interface,
	&xdg_activation_v1_interface,
	&xdg_wm_dialog_v1_interface,
	&xdg_toplevel_tag_manager_v1_interface,
	&zwp_idle_inhibit_manager_v1_interface,
	&zwp_keyboard_shortcuts_inhibit_manager_v1_interface,
	&zwp_pointer_constraints_v1_interface,
	&zwp_pointer_gestures_v1_interface,
	&zwp_primary_selection_device_manager_v1_interface,
	&zwp_relative_pointer_manager_v1_interface,
	&zwp_tablet_manager_v2_interface,
	&zxdg_decoration_manager_v1_interface,
	&zxdg_exporter_v2_interface,
	&zxdg_importer_v2_interface,
	&zxdg_output_manager_v1_interface,
	&zwlr_gamma_control_manager_v1_interface,
	&zwp_virtual_keyboard_manager_v1_interface,
	&zwp_linux_dmabuf_v1_interface,
	&wp_linux_drm_syncobj_manager_v1_interface,
};
/* Counted from the table, so a new row also widens the search in onGlobal and the room in
   S.globals. With 42 rows that array holds 168 entries. */
#define GLOBAL_COUNT (sizeof(kGlobals) / sizeof(kGlobals[0]))

/* The session-lock global would leave the session locked once a random
 * client locks it and dies, hiding every other window; a fixed case covers
 * it on its own. */
static int randomSkips(const struct wl_interface *iface) { return iface == &ext_session_lock_manager_v1_interface; }


/* ---- the objects the client holds ---- */

#define MAX_OBJECTS 768

/* alive: 1 in use, 2 destroyed on the compositor's side only (the proxy is
 * kept to be used after its destruction), 0 gone (the proxy is freed). */
struct object {
	/* Usable while alive is 1 or 2. Once alive is 0 the pointer dangles, so every lookup has to
	   test alive before touching it. */
	struct wl_proxy *proxy;
	/* The static interface table the proxy was created with. Lookups compare this pointer, not the
	   interface's name. */
	const struct wl_interface *iface;
	int alive;
};

/* All of the client's state sits in one static object, because the libwayland callbacks and the
   fixed cases share it without passing a pointer around. Being static it starts zeroed, which
   every counter here relies on. */
struct state {
	struct wl_display *display;
	struct wl_registry *registry;
	/* Slots are only appended, not reused: an object that dies keeps its slot with alive set to 0.
	   The index order is therefore the order of creation, which casePopupParentGone depends on,
	   and count never shrinks. */
	struct object objects[MAX_OBJECTS];
	int count;
	/* A ring of the last 16 unsigned event arguments. Sizes, flags and names land here as well as
	   serials, since the wire signature does not tell them apart. */
	uint32_t serials[16];
	/* Counts every value ever stored, not the filled slots. Readers have to take it modulo 16 or
	   cap it at 16. */
	int serialCount;
	struct {
		/* The numeric name the registry gave the global, needed to bind it. One interface may fill
		   several entries, for example with two outputs. */
		uint32_t name;
		const struct wl_interface *iface;
		/* The version as advertised, which may be higher than this client knows; knownVersion
		   lowers it, and caseBadBindVersion needs it unlowered. */
		uint32_t version;
	} globals[GLOBAL_COUNT * 4];
	int globalCount;
	/* The bits of the last wl_seat capabilities event, used by rarelyUseful to judge the seat's
	   requests. It stays 0 until that event is dispatched. */
	uint32_t seatCapabilities;
	int trace;
};

static struct state S;

/* Declared early because the two functions need each other: track installs this dispatcher, and
   the dispatcher tracks objects that arrive in events. */
static int dispatchEvent(const void *impl, void *target, uint32_t opcode, const struct wl_message *message,
                         union wl_argument *args);

/* Puts a proxy into the pool and routes its events to dispatchEvent. NULL comes back for a NULL
   proxy or a full pool; in the second case the proxy still exists but its events do not reach
   dispatchEvent, so their serials are not remembered. */
static struct object *track(struct wl_proxy *proxy, const struct wl_interface *iface) {
	if (!proxy) return NULL;
	if (S.count == MAX_OBJECTS) {
		/* Out of room: keep the proxy out of the pool. */
		return NULL;
	}
	/* A dispatcher receives the message description along with the arguments, so one function
	   serves every interface without a listener struct for each. It has to be installed before the
	   next dispatch, or the object's first events pass by unseen. */
	wl_proxy_add_dispatcher(proxy, dispatchEvent, NULL, NULL);
	struct object *o = &S.objects[S.count++];
	o->proxy = proxy;
	o->iface = iface;
	o->alive = 1;
	return o;
}

/* Events: remember serials, adopt objects the compositor creates, close
 * file descriptors, answer pings now and then. */
static int dispatchEvent(const void *impl, void *target, uint32_t opcode, const struct wl_message *message,
                         union wl_argument *args) {
	(void)impl;
	(void)opcode;
	/* The signature has one letter per argument, with an optional leading version number and a '?'
	   before nullable arguments. In "2?ou" the '2' and '?' are skipped, 'o' is argument 0 and 'u'
	   is argument 1. */
	const char *sig = message->signature;
	int arg = 0;
	for (const char *c = sig; *c; ++c) {
		if (*c >= '0' && *c <= '9') continue;
		if (*c == '?') continue;
		switch (*c) {
		/* Once 16 values are stored the oldest is overwritten: the 18th value arrives with
		   serialCount at 17 and goes to slot 1. */
		case 'u': S.serials[S.serialCount++ % 16] = args[arg].u; break;
		case 'n':
			/* On the client side libwayland has already made the proxy for a new id, so the
			   argument holds an object and not a number. It must be tracked now, while handling
			   this event, so that events queued for it find a dispatcher. */
			if (args[arg].o && message->types[arg])
				track((struct wl_proxy *)args[arg].o, message->types[arg]);
			break;
		/* A received descriptor belongs to the client. Without this close a long run with many
		   keymap or data events would use up the process's descriptors. */
		case 'h': close(args[arg].h); break;
		default: break;
		}
		/* Reached for argument letters only; digits and '?' continue above, so arg stays in step
		   with args and message->types. */
		++arg;
	}
	struct wl_proxy *proxy = target;
	/* Events after which the compositor has destroyed the object. */
	static const struct {
		/* Rows are matched on both the interface pointer and the event name, because names such as
		   "finished" and "done" also occur on other interfaces. */
		const struct wl_interface *iface;
		const char *event;
	} kFinalEvents[] = {
		{&wl_callback_interface, "done"},
		{&wp_presentation_feedback_interface, "presented"},
		{&wp_presentation_feedback_interface, "discarded"},
		{&ext_workspace_manager_v1_interface, "finished"},
		{&ext_foreign_toplevel_list_v1_interface, "finished"},
	};
	for (size_t i = 0; i < sizeof(kFinalEvents) / sizeof(kFinalEvents[0]); ++i) {
		if (wl_proxy_get_interface(proxy) != kFinalEvents[i].iface ||
		    strcmp(message->name, kFinalEvents[i].event))
			continue;
		/* The pool entry is retired before the proxy is destroyed, so that neither find nor
		   someObject can hand out the freed pointer. An entry in state 2 is retired too. */
		for (int o = 0; o < S.count; ++o)
			if (S.objects[o].proxy == proxy && S.objects[o].alive) S.objects[o].alive = 0;
		/* This frees the client's side only and sends no request, which fits an object the
		   compositor has already removed. Returning at once keeps the checks below from using the
		   proxy. */
		wl_proxy_destroy(proxy);
		return 0;
	}
	/* Interfaces are compared as pointers to the generated tables, and the event's only argument
	   is the capability mask. A later event replaces the whole mask, so lost capabilities
	   disappear as well. */
	if (wl_proxy_get_interface(proxy) == &wl_seat_interface && strcmp(message->name, "capabilities") == 0)
		S.seatCapabilities = args[0].u;
	/* When chance(4) comes true the ping is left unanswered, so the compositor also meets a client
	   that looks hung. */
	if (wl_proxy_get_interface(proxy) == &xdg_wm_base_interface && strcmp(message->name, "ping") == 0 && !chance(4))
		xdg_wm_base_pong((struct xdg_wm_base *)proxy, args[0].u);
	return 0;
}

/* Runs for each global during main's first roundtrip and only records it; binding waits for
   bindAll. A global whose interface is not in kGlobals is passed over. */
static void onGlobal(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
	(void)data;
	(void)registry;
	for (size_t i = 0; i < GLOBAL_COUNT; ++i) {
		if (strcmp(kGlobals[i]->name, interface) != 0) continue;
		/* With the array full, further globals are dropped silently and the client works with
		   those it has. */
		if (S.globalCount == (int)(sizeof(S.globals) / sizeof(S.globals[0]))) return;
		S.globals[S.globalCount].name = name;
		S.globals[S.globalCount].iface = kGlobals[i];
		S.globals[S.globalCount].version = version;
		++S.globalCount;
		return;
	}
}

/* Removals are ignored and the entry stays in S.globals. The function still has to exist, because
   libwayland calls the listener's slot when such an event comes. */
static void onGlobalRemove(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data;
	(void)registry;
	(void)name;
}

/* The initialiser is positional: the order must stay that of the wl_registry events, global first
   and global_remove second. */
static const struct wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

/* The version is passed on unchecked, which lets caseBadBindVersion ask for more than was
   advertised. The new proxy is not in the pool yet; tracking it is up to the caller. */
static struct wl_proxy *bindGlobal(int index, uint32_t version) {
	const struct wl_interface *iface = S.globals[index].iface;
	return wl_registry_bind(S.registry, S.globals[index].name, iface, version);
}

/* The lower of the two versions. If the compositor offers 4 and the generated table says 6 the
   result is 4; if it offers 9 the result is 6. A higher bind is a protocol error, and a version
   above the table's would bring events the client cannot decode. */
static uint32_t knownVersion(int index) {
	uint32_t ours = (uint32_t)S.globals[index].iface->version;
	return S.globals[index].version < ours ? S.globals[index].version : ours;
}

/* Binds each recorded global once and tracks the result. Callers follow it with a roundtrip, since
   a new object's first events, such as the seat's capabilities, arrive only then. forRandom leaves
   out what randomSkips names. */
static void bindAll(int forRandom) {
	for (int i = 0; i < S.globalCount; ++i) {
		if (forRandom && randomSkips(S.globals[i].iface)) continue;
		track(bindGlobal(i, knownVersion(i)), S.globals[i].iface);
	}
}

/* Returns the oldest match, so of two outputs the first one announced. NULL means the compositor
   does not offer the interface, or its object is gone. State 2 would pass the test too, but only
   randomRequest sets it, and find is not called after that has begun. */
static struct wl_proxy *find(const struct wl_interface *iface) {
	for (int i = 0; i < S.count; ++i)
		if (S.objects[i].alive && S.objects[i].iface == iface) return S.objects[i].proxy;
	return NULL;
}

/* Sends what is queued and handles what arrived; -1 once the connection is gone. */
static int pump(int roundtrip) {
	/* The roundtrip blocks until the compositor has handled everything sent so far, so errors
	   caused by earlier requests are known on return. The path below does not wait. */
	if (roundtrip) return wl_display_roundtrip(S.display) < 0 ? -1 : 0;
	/* EAGAIN means the socket is full. The rest stays queued in libwayland and leaves with a later
	   flush, so it does not count as a lost connection. */
	if (wl_display_flush(S.display) < 0 && errno != EAGAIN) return -1;
	/* A read can be prepared only while the queue is empty, so pending events are handled until it
	   succeeds. From then on the read has to be either carried out or cancelled, which is why both
	   branches below end it. */
	while (wl_display_prepare_read(S.display) != 0)
		if (wl_display_dispatch_pending(S.display) < 0) return -1;
	struct pollfd pfd = {wl_display_get_fd(S.display), POLLIN, 0};
	/* A timeout of 0 only asks whether data is there. Reading without that check could block on a
	   quiet compositor. */
	if (poll(&pfd, 1, 0) > 0) {
		if (wl_display_read_events(S.display) < 0) return -1;
	} else {
		wl_display_cancel_read(S.display);
	}
	/* Reading only puts events in the queue; this call runs dispatchEvent for them. */
	return wl_display_dispatch_pending(S.display) < 0 ? -1 : 0;
}

/* ---- edge-case arguments ---- */

static const int32_t kInts[] = {0,    1,     -1,      2,        7,         64,        100,           256,
                                4096, -4096, 0x10000, -0x10000, INT32_MAX, INT32_MIN, INT32_MAX / 4, 1 << 24};
static const uint32_t kUints[] = {0, 1, 2, 3, 4, 5, 8, 15, 16, 0xff, 0xffff, 0x7fffffff, 0xffffffffu, 0x80000000u};
static const uint32_t kFormats[] = {0 /* ARGB8888 */,        1 /* XRGB8888 */,      0x34325241 /* ABGR8888 */,
                                    0x36314752 /* RGB565 */, 0x30335258 /* XR30 */, 0xdeadbeef};
/* Sizes of 0 and 1 give files far shorter than a page, while the larger ones are sparse and cost
   no memory until someone writes to them. */
static const size_t kFileSizes[] = {0, 1, 4096, 65536, 1 << 20, 4 << 20};

/* Either a value from the table or a modest one: 0 to 599, or -300 to 299 when the second chance
   comes true. The modest range matters because a stream of extremes alone would end most
   connections early. */
static int32_t someInt(void) {
	if (chance(3)) return kInts[below(sizeof(kInts) / sizeof(kInts[0]))];
	return (int32_t)below(600) - (chance(8) ? 300 : 0);
}

/* One draw of ten picks the kind: 0 to 2 a remembered event value, 3 to 5 a number below 4, 6 a
   buffer format, 7 to 9 the table. While no value has been remembered, 0 to 2 fall through to the
   small numbers. */
static uint32_t someUint(void) {
	uint32_t pick = below(10);
	/* The bound is capped at 16 once the ring is full. Before that only the filled slots are drawn
	   from: after three values the index is 0, 1 or 2. */
	if (pick < 3 && S.serialCount) return S.serials[below(S.serialCount < 16 ? (uint32_t)S.serialCount : 16)];
	if (pick < 6) return below(4);
	if (pick < 7) return kFormats[below(sizeof(kFormats) / sizeof(kFormats[0]))];
	return kUints[below(sizeof(kUints) / sizeof(kUints[0]))];
}

/* Shared by every call to someString, so a generated string is valid only until the next one. Two
   string arguments of one request may point here and then carry the same text. */
static char stringBuffer[1100];

/* NULL is returned only where the signature allows it. libwayland refuses a null for any other
   string argument, so the request would fail inside this client and not reach the compositor. */
static const char *someString(int nullable) {
	if (nullable && chance(4)) return NULL;
	switch (below(6)) {
	case 0: return "";
	case 1: return "hostile";
	case 2: return "\xc3\xbc\xe2\x82\xac \xf0\x9f\x98\x80 /..//%s%n";
	case 3: return "org.example.hostile";
	case 4: {
		/* The length runs from 1 to 1000, so with its terminator the text needs at most 1001 of
		   the 1100 bytes. */
		size_t length = 1 + below(1000);
		for (size_t i = 0; i < length; ++i) stringBuffer[i] = (char)('a' + below(26));
		stringBuffer[length] = '\0';
		return stringBuffer;
	}
	default: return "-1";
	}
}

/* A new memory file of one of the table's sizes, owned by the caller, or -1. Sealing is allowed
   because a memory file made without that flag refuses any seal that is added later. */
static int someFile(void) {
	int fd = memfd_create("hostile", MFD_CLOEXEC | MFD_ALLOW_SEALING);
	if (fd < 0) return -1;
	size_t size = kFileSizes[below(sizeof(kFileSizes) / sizeof(kFileSizes[0]))];
	if (ftruncate(fd, (off_t)size) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

/* A live object of the interface (or, once in a while, a dead one or one of
 * another interface); NULL when there is none. */
static struct wl_proxy *someObject(const struct wl_interface *iface) {
	/* The pool holds at most MAX_OBJECTS entries and each is listed at most once, so the array
	   cannot overflow. */
	int candidates[MAX_OBJECTS];
	int n = 0;
	/* Both draws are made once per call, so a single rule applies to the whole pool. Drawing for
	   each object would make dead or foreign picks more frequent as the pool grows. */
	const int anyDead = chance(48);
	/* An argument whose type is NULL in the protocol table accepts any object, so there the
	   interface test is dropped without a draw. */
	const int anyInterface = !iface || chance(96);
	for (int i = 0; i < S.count; ++i) {
		if (anyInterface || S.objects[i].iface == iface)
			if (S.objects[i].alive == 1 || (S.objects[i].alive == 2 && anyDead)) candidates[n++] = i;
	}
	if (!n) return NULL;
	return S.objects[candidates[below((uint32_t)n)]].proxy;
}

/* ---- random requests ---- */

static int isDestructor(const struct wl_message *message) {
	/* A wl_message has no mark for destructors, so the name decides. A request with any other name
	   is sent as an ordinary one and leaves the object's alive value as it was. */
	return strcmp(message->name, "destroy") == 0 || strcmp(message->name, "release") == 0;
}

/* The version a request needs, from its signature's leading digits. */
static uint32_t sinceOf(const char *signature) {
	/* "12u?o" gives 12, and "uo" has no digits, so since stays 0 and the function returns 1, the
	   version that such requests date from. */
	uint32_t since = 0;
	while (*signature >= '0' && *signature <= '9') since = since * 10 + (uint32_t)(*signature++ - '0');
	return since ? since : 1;
}

/* Requests that end the connection nearly every time they are sent at
 * random; they are sent only now and then, so that clients get further. */
static int rarelyUseful(const struct wl_interface *iface, int opcode) {
	/* Opcodes 0, 1 and 2 of wl_seat get the pointer, keyboard and touch objects, in the same order
	   as the capability bits 1, 2 and 4. With a mask of 3, opcode 2 tests bit 4, finds it missing
	   and is held back. Asking for a missing capability can be a protocol error. */
	if (iface == &wl_seat_interface && opcode <= 2) return !(S.seatCapabilities & (1u << opcode));
	/* A pool may only grow, and a random size is seldom larger than the current one. */
	if (iface == &wl_shm_pool_interface && strcmp(iface->methods[opcode].name, "resize") == 0) return 1;
	return 0;
}

/* Requests never sent at random: keys of a virtual keyboard would reach the
 * bystander's shell. */
static int neverRandom(const struct wl_interface *iface, const struct wl_message *message) {
	/* The keymap and destroy requests of the same object are still allowed. */
	return iface == &zwp_virtual_keyboard_v1_interface &&
	       (strcmp(message->name, "key") == 0 || strcmp(message->name, "modifiers") == 0);
}

/* Mostly sound arguments for a new shared-memory buffer, edge cases otherwise. */
static void shapeBuffer(union wl_argument *args) {
	/* Leaving early keeps the random arguments, so odd offsets, sizes and formats still occur. */
	if (chance(3)) return;
	/* Index 0 is the new buffer's id; offset, width, height, stride and format follow. A width of
	   10 gives a stride of 40, and the largest shape, 64 by 64, needs 16384 bytes, which fits the
	   1 MiB pool that runRandom starts with. */
	args[1].i = 0;
	args[2].i = 1 + (int32_t)below(64);
	args[3].i = 1 + (int32_t)below(64);
	args[4].i = args[2].i * 4;
	args[5].u = below(2);
}

/* A listening socket on an abstract address the kernel picks; -1 when none. */
static int listeningSocket(void) {
	/* The caller owns the returned descriptor. If a later step fails, the socket is closed before
	   -1 is returned, so repeated failures do not pile up descriptors. */
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	struct sockaddr_un address = {.sun_family = AF_UNIX};
	/* Passing only the size of the family field as the address length asks Linux to choose a free
	   abstract name. No file is left behind, and parallel runs cannot collide. */
	if (fd >= 0 && bind(fd, (struct sockaddr *)&address, sizeof(sa_family_t)) == 0 && listen(fd, 4) == 0) return fd;
	if (fd >= 0) close(fd);
	return -1;
}

/* One end of a new pipe; the other stays open in this client until it exits. */
static int pipeEnd(void) {
	/* The end that is not returned must stay open: closing it would make the other hang up at
	   once. Each call therefore costs this process one descriptor for the rest of its life. */
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) != 0) return -1;
	int end = (int)below(2);
	return ends[end];
}

/* Mostly what a sandbox engine sends for a new listener (a listening socket,
 * and a pipe end that hangs up when this client goes), else memory files. */
static void shapeListener(union wl_argument *args, int *fds, int fdCount) {
	/* Both memory files must have been made, because the lines below replace exactly fds[0] and
	   fds[1]. Otherwise, or when chance(4) comes true, the memory files are sent. */
	if (fdCount != 2 || chance(4)) return;
	int listenFd = listeningSocket();
	int closeFd = chance(3) ? someFile() : pipeEnd();
	/* If either descriptor is missing, the one that was made is closed and the arguments stay as
	   they were, so the request still goes out with its memory files. */
	if (listenFd < 0 || closeFd < 0) {
		if (listenFd >= 0) close(listenFd);
		if (closeFd >= 0) close(closeFd);
		return;
	}
	/* The replaced files are closed here because randomRequest closes only what fds lists when it
	   finishes. The new descriptors go into both arrays: args for sending, fds for that cleanup.
	   args[0] is the new object's id, hence indices 1 and 2. */
	close(fds[0]);
	close(fds[1]);
	fds[0] = args[1].h = listenFd;
	fds[1] = args[2].h = closeFd;
}

/* Sends one random request of a random object; 0 when nothing was sent. */
static int randomRequest(void) {
	if (!S.count) return 0;
	/* The draw covers all slots, the retired ones included. Hitting one returns 0, which runRandom
	   counts as an attempt but not as a sent request. */
	struct object *o = &S.objects[below((uint32_t)S.count)];
	/* A request to an object destroyed on the compositor's side usually ends the connection, so
	   state 2 is let through only when chance(16) comes true. */
	if (!o->alive || (o->alive == 2 && !chance(16))) return 0;
	const struct wl_interface *iface = o->iface;
	/* Some interfaces, such as wl_callback, have no requests, and drawing an opcode out of zero
	   would make no sense. */
	if (!iface->method_count) return 0;
	uint32_t version = wl_proxy_get_version(o->proxy);
	int opcode = (int)below((uint32_t)iface->method_count);
	const struct wl_message *message = &iface->methods[opcode];
	/* A request newer than the object's bound version would be refused for that alone, before its
	   arguments were looked at. */
	if (sinceOf(message->signature) > version) return 0;
	if (rarelyUseful(iface, opcode) && !chance(16)) return 0;
	if (neverRandom(iface, message)) return 0;

	/* libwayland allows at most 20 arguments in a message, so neither array can overflow. */
	union wl_argument args[20];
	int fds[20];
	int fdCount = 0;
	struct wl_array arrays[4];
	int arrayCount = 0;
	const struct wl_interface *newIface = NULL;
	int arg = 0;
	/* Remembers a '?' until the letter after it has been handled; it is cleared at the end of each
	   argument. */
	int nullable = 0;
	/* Turns 0 when some argument cannot be made. The request is then not sent, but the cleanup at
	   the end still runs for the descriptors and arrays made so far. */
	int ok = 1;
	for (const char *c = message->signature; *c && ok; ++c) {
		if (*c >= '0' && *c <= '9') continue;
		if (*c == '?') {
			nullable = 1;
			continue;
		}
		switch (*c) {
		case 'i': args[arg].i = someInt(); break;
		case 'u': args[arg].u = someUint(); break;
		case 'f': /* An edge-case raw value, or a whole number that may wrap. */
			/* The type has 8 fractional bits, so a whole number is shifted by 8: 3 becomes 768.
			   The shift is done unsigned because negative or overflowing signed shifts are
			   undefined; INT32_MAX wraps to -256, which reads as -1.0. */
			args[arg].f = chance(4) ? (wl_fixed_t)kInts[below(sizeof(kInts) / sizeof(kInts[0]))]
			                        : (wl_fixed_t)((uint32_t)someInt() << 8);
			break;
		case 's': args[arg].s = someString(nullable); break;
		case 'o': {
			struct wl_proxy *target = (nullable && chance(3)) ? NULL : someObject(message->types[arg]);
			/* A nullable argument goes out as NULL when no object fits; a required one cancels the
			   request. */
			if (!target && !nullable) ok = 0;
			args[arg].o = (struct wl_object *)target;
			break;
		}
		/* A full pool cancels the request too: track could not take the new object, and it would
		   stay out of reach for later requests. */
		case 'n':
			/* wl_registry.bind names no interface: binding is done apart. */
			if (!message->types[arg] || S.count == MAX_OBJECTS) ok = 0;
			newIface = message->types[arg];
			/* Only a placeholder. libwayland creates the proxy from newIface and writes the real
			   id itself. */
			args[arg].n = 0;
			break;
		case 'a':
			if (arrayCount == 4) {
				ok = 0;
				break;
			}
			/* Each array is counted only after it is initialised, so the release loop at the end
			   touches initialised arrays only. Drawing 0 from below(9) sends an empty array. */
			wl_array_init(&arrays[arrayCount]);
			for (uint32_t n = below(9); n > 0; --n) {
				uint32_t *value = wl_array_add(&arrays[arrayCount], sizeof(uint32_t));
				if (value) *value = someUint();
			}
			args[arg].a = &arrays[arrayCount++];
			break;
		case 'h':
			args[arg].h = someFile();
			/* A failed descriptor is not added to fds, so the cleanup does not try to close -1. */
			if (args[arg].h < 0)
				ok = 0;
			else
				fds[fdCount++] = args[arg].h;
			break;
		default: ok = 0; break;
		}
		nullable = 0;
		++arg;
	}
	/* Shaping comes after the loop because it overwrites arguments the loop has already filled in. */
	if (ok && iface == &wl_shm_pool_interface && strcmp(message->name, "create_buffer") == 0) shapeBuffer(args);
	if (ok && iface == &wp_security_context_manager_v1_interface && strcmp(message->name, "create_listener") == 0)
		shapeListener(args, fds, fdCount);
	if (ok) {
		/* A destructor can be sent in two ways. Normally the proxy is freed with the request and
		   the object becomes 0; when chance(16) comes true the proxy is kept and the object
		   becomes 2, so later requests can still name it. */
		const int destructor = isDestructor(message);
		const int destroy = destructor && !chance(16);
		/* Printed before sending, because a destroying request frees the proxy whose id is shown. */
		if (S.trace) fprintf(stderr, "%s@%u.%s\n", iface->name, wl_proxy_get_id(o->proxy), message->name);
		/* The return value is the new object's proxy, or NULL when the request creates none. A
		   created object takes over its parent's version. */
		struct wl_proxy *created = wl_proxy_marshal_array_flags(o->proxy, (uint32_t)opcode, newIface, version,
		                                                        destroy ? WL_MARSHAL_FLAG_DESTROY : 0, args);
		if (destructor) o->alive = destroy ? 0 : 2;
		if (created) track(created, newIface);
	}
	/* libwayland duplicates descriptors when it marshals a request, so these copies are closed
	   whether or not anything was sent. */
	for (int i = 0; i < fdCount; ++i) close(fds[i]);
	for (int i = 0; i < arrayCount; ++i) wl_array_release(&arrays[i]);
	return ok;
}

/* Runs `requests` random requests; returns when the compositor ends the connection. */
static uint32_t sentRequests;

/* Binds, seeds the pool with shared memory, then sends until the requested number is reached, the
   attempts run out or pump reports the connection gone. */
static void runRandom(uint32_t requests) {
	bindAll(1);
	/* The seat's capabilities must be known before the first random request, or rarelyUseful would
	   hold back every device request. */
	if (pump(1) < 0) return;
	/* Valid shared memory to start from: buffers of a few sizes. */
	struct wl_shm *shm = (struct wl_shm *)find(&wl_shm_interface);
	/* Without wl_shm, or if the memory file fails, the random part still runs; it only lacks the
	   valid buffers to start from. */
	if (shm) {
		int fd = memfd_create("hostile-pool", MFD_CLOEXEC);
		if (fd >= 0 && ftruncate(fd, 1 << 20) == 0) {
			struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, 1 << 20);
			track((struct wl_proxy *)pool, &wl_shm_pool_interface);
			for (int i = 0; i < 3; ++i) {
				/* The sides are 16, 32 and 64. All three buffers start at offset 0 and overlap,
				   and the largest takes 64 * 256 = 16384 bytes of the pool. */
				int side = 16 << i;
				track((struct wl_proxy *)wl_shm_pool_create_buffer(pool, 0, side, side, side * 4, 0),
				      &wl_buffer_interface);
			}
		}
		if (fd >= 0) close(fd);
	}
	uint32_t attempts = 0;
	/* Attempts that send nothing do not count as sent, so a second limit is needed for a pool with
	   little left to use. Asking for 200 requests allows up to 10000 attempts. */
	for (uint32_t sent = 0; sent < requests && attempts < requests * 50; ++attempts) {
		if (!randomRequest()) continue;
		++sent;
		/* Stored before the pump, so that main prints the right number even when the connection
		   ends there. */
		sentRequests = sent;
		/* Every eighth request flushes and reads without waiting; every 64th waits for the
		   compositor. Requests 8 to 56 are thus sent in bulk and request 64 finds out about any
		   error so far. */
		if (sent % 8 == 0 && pump(sent % 64 == 0) < 0) return;
	}
	/* Waits for the last requests to be handled, so that an error they cause is known before main
	   looks for one. */
	pump(1);
}

/* ---- fixed cases ---- */

static struct wl_compositor *compositor(void) { return (struct wl_compositor *)find(&wl_compositor_interface); }

/* A buffer of tightly packed 4-byte pixels at the start of its own pool, or NULL without wl_shm or
   a memory file. When fdOut is given the descriptor passes to the caller, who can resize the file
   later; otherwise it is closed here. The buffer is not tracked. */
static struct wl_buffer *shmBuffer(int width, int height, int poolSize, int *fdOut) {
	struct wl_shm *shm = (struct wl_shm *)find(&wl_shm_interface);
	int fd = memfd_create("hostile-buffer", MFD_CLOEXEC);
	if (!shm || fd < 0 || ftruncate(fd, poolSize) != 0) return NULL;
	struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, poolSize);
	struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
	/* The compositor keeps the pool's memory as long as a buffer uses it, so the pool object can
	   go at once. */
	wl_shm_pool_destroy(pool);
	if (fdOut)
		*fdOut = fd;
	else
		close(fd);
	return buffer;
}

/* The most recent unsigned argument of any tracked object's event, or 0 before there was one. With
   serialCount at 17 it reads slot 0. The callback inside wl_display_roundtrip is not tracked, so
   it does not disturb the value. */
static uint32_t lastSerial(void) { return S.serialCount ? S.serials[(S.serialCount - 1) % 16] : 0; }

/* An xdg surface's first commit, its configure acknowledged and a buffer. */
static void mapXdgSurface(struct wl_surface *surface, struct xdg_surface *xdg, int side, int *fdOut) {
	/* xdg-shell wants a first commit without a buffer, then a configure event and its
	   acknowledgement, and only then a buffer. The xdg_surface must already be tracked, or its
	   configure serial does not reach lastSerial. The final commit is only queued; callers pump
	   when they need it handled. */
	wl_surface_commit(surface);
	pump(1);
	xdg_surface_ack_configure(xdg, lastSerial());
	wl_surface_attach(surface, shmBuffer(side, side, side * side * 4, fdOut), 0, 0);
	wl_surface_commit(surface);
}

/* A mapped toplevel: configured, acknowledged and given a buffer. */
static struct wl_surface *mappedToplevel(struct xdg_toplevel **toplevelOut, int *fdOut) {
	/* The surface is handed back untracked, while the xdg_surface and then the toplevel go into
	   the pool. casePopupParentGone finds the xdg_surface through that order. */
	struct xdg_wm_base *wm = (struct xdg_wm_base *)find(&xdg_wm_base_interface);
	struct wl_surface *surface = wl_compositor_create_surface(compositor());
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(wm, surface);
	track((struct wl_proxy *)xdg, &xdg_surface_interface);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg);
	track((struct wl_proxy *)toplevel, &xdg_toplevel_interface);
	xdg_toplevel_set_app_id(toplevel, "hostile");
	mapXdgSurface(surface, xdg, 64, fdOut);
	if (toplevelOut) *toplevelOut = toplevel;
	return surface;
}

static void caseTearingAfterSurface(void) {
	struct wp_tearing_control_manager_v1 *manager =
		(struct wp_tearing_control_manager_v1 *)find(&wp_tearing_control_manager_v1_interface);
	/* Without the global there is nothing to try, and the case ends as passed. */
	if (!manager) return;
	struct wl_surface *surface = wl_compositor_create_surface(compositor());
	struct wp_tearing_control_v1 *control = wp_tearing_control_manager_v1_get_tearing_control(manager, surface);
	/* The control object outlives its surface from here on. The first hint is followed by a
	   roundtrip, so the compositor has dealt with it before the second one and the destroy arrive. */
	wl_surface_destroy(surface);
	wp_tearing_control_v1_set_presentation_hint(control, WP_TEARING_CONTROL_V1_PRESENTATION_HINT_ASYNC);
	pump(1);
	wp_tearing_control_v1_set_presentation_hint(control, WP_TEARING_CONTROL_V1_PRESENTATION_HINT_VSYNC);
	wp_tearing_control_v1_destroy(control);
	pump(1);
}

static void caseTearingOnMappedWindow(void) {
	struct wp_tearing_control_manager_v1 *manager =
		(struct wp_tearing_control_manager_v1 *)find(&wp_tearing_control_manager_v1_interface);
	if (!manager) return;
	struct xdg_toplevel *toplevel = NULL;
	struct wl_surface *surface = mappedToplevel(&toplevel, NULL);
	struct wp_tearing_control_v1 *control = wp_tearing_control_manager_v1_get_tearing_control(manager, surface);
	wp_tearing_control_v1_set_presentation_hint(control, WP_TEARING_CONTROL_V1_PRESENTATION_HINT_ASYNC);
	/* The hint is pending surface state, so it takes effect with this commit. The surface is then
	   destroyed with the hint in use. */
	wl_surface_commit(surface);
	pump(1);
	/* The toplevel goes before its surface, while the xdg_surface between them is left alive. */
	xdg_toplevel_destroy(toplevel);
	wl_surface_destroy(surface);
	wp_tearing_control_v1_set_presentation_hint(control, WP_TEARING_CONTROL_V1_PRESENTATION_HINT_VSYNC);
	pump(1);
}

/* Starting a drag with a NULL source is allowed by the protocol and means the drag stays within
   this client. The compositor thus has to cope without a source, and in one variant with an icon
   surface as well. */
static void dragWithoutSource(int withIcon) {
	struct wl_data_device_manager *manager =
		(struct wl_data_device_manager *)find(&wl_data_device_manager_interface);
	struct wl_seat *seat = (struct wl_seat *)find(&wl_seat_interface);
	if (!manager || !seat) return;
	struct wl_data_device *device = wl_data_device_manager_get_data_device(manager, seat);
	struct wl_surface *origin = mappedToplevel(NULL, NULL);
	struct wl_surface *icon = NULL;
	if (withIcon) {
		icon = wl_compositor_create_surface(compositor());
		wl_surface_attach(icon, shmBuffer(16, 16, 16 * 16 * 4, NULL), 0, 0);
		wl_surface_commit(icon);
	}
	/* No pointer button is down: the seat refuses the drag. */
	wl_data_device_start_drag(device, NULL, origin, icon, 0);
	pump(1);
	/* The second try uses the last value seen in an event instead of 0, so it carries a number the
	   compositor may really have issued. */
	wl_data_device_start_drag(device, NULL, origin, icon, lastSerial());
	pump(1);
}

static void caseDragWithoutSource(void) { dragWithoutSource(0); }
static void caseDragWithoutSourceWithIcon(void) { dragWithoutSource(1); }

static void caseDragWithRefusedSource(void) {
	struct wl_data_device_manager *manager =
		(struct wl_data_device_manager *)find(&wl_data_device_manager_interface);
	struct wl_seat *seat = (struct wl_seat *)find(&wl_seat_interface);
	if (!manager || !seat) return;
	struct wl_data_device *device = wl_data_device_manager_get_data_device(manager, seat);
	struct wl_data_source *source = wl_data_device_manager_create_data_source(manager);
	wl_data_source_offer(source, "text/plain");
	struct wl_surface *origin = mappedToplevel(NULL, NULL);
	/* The serial is made up. The source is destroyed only after the roundtrip, when the compositor
	   has already decided about the drag and should hold no reference to it. */
	wl_data_device_start_drag(device, source, origin, NULL, 12345);
	pump(1);
	wl_data_source_destroy(source);
	pump(1);
}

static void caseTwoRoles(void) {
	struct wl_subcompositor *sub = (struct wl_subcompositor *)find(&wl_subcompositor_interface);
	struct wl_surface *parent = wl_compositor_create_surface(compositor());
	struct wl_surface *surface = mappedToplevel(NULL, NULL);
	/* The surface already has the toplevel role, and a surface may not change to another. No error
	   is listed for this case in kCases, so main accepts whatever the compositor answers. */
	wl_subcompositor_get_subsurface(sub, surface, parent);
	pump(1);
}

static void caseLayerAfterToplevel(void) {
	struct zwlr_layer_shell_v1 *shell = (struct zwlr_layer_shell_v1 *)find(&zwlr_layer_shell_v1_interface);
	if (!shell) return;
	struct wl_surface *surface = mappedToplevel(NULL, NULL);
	/* Same clash as in caseTwoRoles, with a surface that already has a buffer; the NULL output
	   leaves the choice to the compositor. */
	zwlr_layer_shell_v1_get_layer_surface(shell, surface, NULL, ZWLR_LAYER_SHELL_V1_LAYER_TOP, "hostile");
	pump(1);
}

static void caseSubsurfaceCycle(void) {
	struct wl_subcompositor *sub = (struct wl_subcompositor *)find(&wl_subcompositor_interface);
	struct wl_surface *a = wl_compositor_create_surface(compositor());
	struct wl_surface *b = wl_compositor_create_surface(compositor());
	wl_subcompositor_get_subsurface(sub, b, a);
	pump(1);
	/* Here a would become the child of its own child. The roundtrip before makes sure the first
	   relation is in place, so only this request closes the circle. */
	wl_subcompositor_get_subsurface(sub, a, b);
	pump(1);
}

static void caseSubsurfaceParentGone(void) {
	struct wl_subcompositor *sub = (struct wl_subcompositor *)find(&wl_subcompositor_interface);
	struct wl_surface *parent = mappedToplevel(NULL, NULL);
	struct wl_surface *child = wl_compositor_create_surface(compositor());
	struct wl_subsurface *subsurface = wl_subcompositor_get_subsurface(sub, child, parent);
	wl_surface_attach(child, shmBuffer(32, 32, 32 * 32 * 4, NULL), 0, 0);
	wl_surface_commit(child);
	/* A new subsurface is synchronized, so the child's buffer shows only once the parent is
	   committed too. */
	wl_surface_commit(parent);
	pump(1);
	wl_surface_destroy(parent);
	wl_subsurface_set_position(subsurface, -100000, 100000);
	/* The sibling named is the subsurface's own surface, which is neither its parent nor a
	   sibling. It comes after the parent's destruction and the far-off position, so those are
	   handled first. */
	wl_subsurface_place_above(subsurface, child);
	wl_subsurface_set_desync(subsurface);
	wl_surface_commit(child);
	pump(1);
}

static void casePopupWithoutParent(void) {
	struct xdg_wm_base *wm = (struct xdg_wm_base *)find(&xdg_wm_base_interface);
	struct xdg_positioner *positioner = xdg_wm_base_create_positioner(wm);
	/* A positioner without a size and an anchor rectangle is incomplete and refused for that
	   reason. Setting both leaves the missing parent and the grab with serial 0 as the odd parts. */
	xdg_positioner_set_size(positioner, 100, 100);
	xdg_positioner_set_anchor_rect(positioner, 0, 0, 1, 1);
	struct wl_surface *surface = wl_compositor_create_surface(compositor());
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(wm, surface);
	track((struct wl_proxy *)xdg, &xdg_surface_interface);
	struct xdg_popup *popup = xdg_surface_get_popup(xdg, NULL, positioner);
	track((struct wl_proxy *)popup, &xdg_popup_interface);
	xdg_popup_grab(popup, (struct wl_seat *)find(&wl_seat_interface), 0);
	mapXdgSurface(surface, xdg, 100, NULL);
	pump(1);
}

static void casePopupParentGone(void) {
	struct xdg_wm_base *wm = (struct xdg_wm_base *)find(&xdg_wm_base_interface);
	struct xdg_toplevel *toplevel = NULL;
	struct wl_surface *parentSurface = mappedToplevel(&toplevel, NULL);
	(void)parentSurface;
	pump(1);
	/* The toplevel's xdg_surface is the last one tracked before the toplevel. */
	struct xdg_surface *parent = NULL;
	/* Searched backwards, and before the popup's own xdg_surface is tracked below; any later and
	   this loop would find the popup's instead of the parent's. */
	for (int i = S.count - 1; i >= 0; --i)
		if (S.objects[i].iface == &xdg_surface_interface) {
			parent = (struct xdg_surface *)S.objects[i].proxy;
			break;
		}
	struct xdg_positioner *positioner = xdg_wm_base_create_positioner(wm);
	xdg_positioner_set_size(positioner, 50, 50);
	xdg_positioner_set_anchor_rect(positioner, -10, -10, 5, 5);
	struct wl_surface *surface = wl_compositor_create_surface(compositor());
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(wm, surface);
	track((struct wl_proxy *)xdg, &xdg_surface_interface);
	struct xdg_popup *popup = xdg_surface_get_popup(xdg, parent, positioner);
	track((struct wl_proxy *)popup, &xdg_popup_interface);
	/* The same steps as mapXdgSurface, followed by a roundtrip so that the popup is handled before
	   its parent is taken away. */
	wl_surface_commit(surface);
	pump(1);
	xdg_surface_ack_configure(xdg, lastSerial());
	wl_surface_attach(surface, shmBuffer(50, 50, 50 * 50 * 4, NULL), 0, 0);
	wl_surface_commit(surface);
	pump(1);
	/* The parent goes before its popup. */
	xdg_toplevel_destroy(toplevel);
	/* The popup still exists at this point, though its protocol wants popups destroyed before
	   their parent. The reposition and commit that follow then act on a popup without one. */
	xdg_surface_destroy(parent);
	xdg_popup_reposition(popup, positioner, 7);
	wl_surface_commit(surface);
	pump(1);
}

static void caseWrongBufferSize(void) {
	struct wl_shm *shm = (struct wl_shm *)find(&wl_shm_interface);
	int fd = memfd_create("hostile-small", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, 4096) != 0) return;
	struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, 4096);
	close(fd);
	/* The buffer would need 1000 rows of 4000 bytes, 4,000,000 in all, from a pool of 4096. */
	wl_shm_pool_create_buffer(pool, 0, 1000, 1000, 4000, WL_SHM_FORMAT_ARGB8888);
	pump(1);
}

static void caseNegativeBufferGeometry(void) {
	struct wl_shm *shm = (struct wl_shm *)find(&wl_shm_interface);
	int fd = memfd_create("hostile-neg", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, 65536) != 0) return;
	struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, 65536);
	close(fd);
	/* Offset, width, height and stride are all negative, so a check made on their product alone
	   could see a positive number. */
	wl_shm_pool_create_buffer(pool, -4096, -1, -1, -4, WL_SHM_FORMAT_ARGB8888);
	pump(1);
}

static void caseHugePool(void) {
	struct wl_shm *shm = (struct wl_shm *)find(&wl_shm_interface);
	int fd = memfd_create("hostile-huge", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, 4096) != 0) return;
	struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, INT32_MAX);
	close(fd);
	/* The rows add up to 65536 * 16384 = 1,073,741,824 bytes. That fits the claimed INT32_MAX, so
	   the pool size alone does not rule the buffer out; only the file, 4096 bytes long, is too
	   short. */
	wl_shm_pool_create_buffer(pool, 0, 16384, 16384, 65536, WL_SHM_FORMAT_ARGB8888);
	pump(1);
}

/* The pool's memory file shrinks under a committed buffer. */
static void caseShrunkPool(void) {
	int fd = -1;
	struct xdg_toplevel *toplevel = NULL;
	struct wl_surface *surface = mappedToplevel(&toplevel, &fd);
	pump(1);
	/* The compositor's descriptor refers to the same file, so this empties the memory behind the
	   buffer it already has. Reading a mapping past the end of its file raises SIGBUS. */
	if (fd >= 0 && ftruncate(fd, 0) == 0) {
		struct wl_shm *shm = (struct wl_shm *)find(&wl_shm_interface);
		/* A second pool claims 16384 bytes of the file that is now empty, so both an old and a new
		   mapping are covered. */
		struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, 64 * 64 * 4);
		struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, 64, 64, 64 * 4, WL_SHM_FORMAT_ARGB8888);
		wl_surface_attach(surface, buffer, 0, 0);
		/* Damaging everything asks the compositor to read the whole buffer again. */
		wl_surface_damage_buffer(surface, 0, 0, INT32_MAX, INT32_MAX);
		wl_surface_commit(surface);
		pump(1);
	}
	if (fd >= 0) close(fd);
	/* Give the compositor time to draw the frame. */
	usleep(300 * 1000);
	pump(1);
}

static void caseEdgeSizes(void) {
	struct wp_viewporter *viewporter = (struct wp_viewporter *)find(&wp_viewporter_interface);
	struct xdg_toplevel *toplevel = NULL;
	struct wl_surface *surface = mappedToplevel(&toplevel, NULL);
	/* The minimum is larger than the maximum, so no size can satisfy both. */
	xdg_toplevel_set_min_size(toplevel, INT32_MAX, INT32_MAX);
	xdg_toplevel_set_max_size(toplevel, 1, 1);
	wl_surface_damage(surface, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
	wl_surface_damage_buffer(surface, -1, -1, INT32_MAX, INT32_MAX);
	struct wl_region *region = wl_compositor_create_region(compositor());
	wl_region_add(region, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
	/* Position plus size exceeds 32 bits here, INT32_MAX + INT32_MAX, whereas the rectangle added
	   above ends at INT32_MIN + INT32_MAX = -1. */
	wl_region_subtract(region, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX);
	wl_surface_set_opaque_region(surface, region);
	wl_surface_set_input_region(surface, region);
	wl_region_destroy(region);
	wl_surface_offset(surface, INT32_MAX, INT32_MIN);
	if (viewporter) {
		struct wp_viewport *viewport = wp_viewporter_get_viewport(viewporter, surface);
		wp_viewport_set_destination(viewport, INT32_MAX, INT32_MAX);
		/* One pixel of a 64 by 64 buffer is a valid source, so only the destination is extreme. */
		wp_viewport_set_source(viewport, 0, 0, wl_fixed_from_int(1), wl_fixed_from_int(1));
	}
	wl_surface_commit(surface);
	pump(1);
	/* Negative sizes are a protocol error, so they come last, after a roundtrip has let the
	   compositor handle the large values. */
	xdg_toplevel_set_min_size(toplevel, -1, -1);
	wl_surface_commit(surface);
	pump(1);
}

static void caseZeroScale(void) {
	struct wl_surface *surface = mappedToplevel(NULL, NULL);
	wl_surface_set_buffer_transform(surface, 99);
	/* The results of pump are not looked at. After a fatal error libwayland drops further
	   requests, so a case can run on to its end and main picks up the error. */
	pump(1);
	wl_surface_set_buffer_scale(surface, 0);
	pump(1);
}

static void caseGeometryOutsideBuffer(void) {
	struct xdg_wm_base *wm = (struct xdg_wm_base *)find(&xdg_wm_base_interface);
	struct wl_surface *surface = wl_compositor_create_surface(compositor());
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(wm, surface);
	track((struct wl_proxy *)xdg, &xdg_surface_interface);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg);
	track((struct wl_proxy *)toplevel, &xdg_toplevel_interface);
	/* The x position plus the width passes INT32_MAX, and nothing of this rectangle overlaps the 8
	   by 8 buffer attached next. */
	xdg_surface_set_window_geometry(xdg, INT32_MAX - 10, INT32_MIN + 10, INT32_MAX, INT32_MAX);
	mapXdgSurface(surface, xdg, 8, NULL);
	pump(1);
	xdg_toplevel_set_fullscreen(toplevel, NULL);
	xdg_toplevel_set_maximized(toplevel);
	xdg_toplevel_show_window_menu(toplevel, (struct wl_seat *)find(&wl_seat_interface), 0, INT32_MIN, INT32_MAX);
	xdg_toplevel_move(toplevel, (struct wl_seat *)find(&wl_seat_interface), 0);
	xdg_toplevel_resize(toplevel, (struct wl_seat *)find(&wl_seat_interface), 0, 10);
	pump(1);
}

/* A layer surface on a new surface; NULL without the layer shell. */
static struct zwlr_layer_surface_v1 *layerSurface(uint32_t layer, const char *scope, struct wl_surface **surface) {
	/* When NULL is returned, *surface is left unset, so callers test the result before using
	   either. The layer surface is tracked, the wl_surface is not. */
	struct zwlr_layer_shell_v1 *shell = (struct zwlr_layer_shell_v1 *)find(&zwlr_layer_shell_v1_interface);
	if (!shell) return NULL;
	*surface = wl_compositor_create_surface(compositor());
	struct zwlr_layer_surface_v1 *created =
		zwlr_layer_shell_v1_get_layer_surface(shell, *surface, NULL, layer, scope);
	track((struct wl_proxy *)created, &zwlr_layer_surface_v1_interface);
	return created;
}

/* Its first commit, the configure acknowledged and a small buffer. */
static void mapLayerSurface(struct wl_surface *surface, struct zwlr_layer_surface_v1 *layer) {
	wl_surface_commit(surface);
	pump(1);
	zwlr_layer_surface_v1_ack_configure(layer, lastSerial());
	wl_surface_attach(surface, shmBuffer(4, 4, 4 * 4 * 4, NULL), 0, 0);
	wl_surface_commit(surface);
	pump(1);
}

static void caseLayerSurfaceEdges(void) {
	struct wl_surface *surface = NULL;
	struct zwlr_layer_surface_v1 *layer = layerSurface(ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "", &surface);
	if (!layer) return;
	zwlr_layer_surface_v1_set_size(layer, 0xffffffffu, 0xffffffffu);
	zwlr_layer_surface_v1_set_exclusive_zone(layer, INT32_MAX);
	zwlr_layer_surface_v1_set_margin(layer, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX);
	/* 15 sets all four anchor edges, 1 + 2 + 4 + 8. */
	zwlr_layer_surface_v1_set_anchor(layer, 15);
	zwlr_layer_surface_v1_set_keyboard_interactivity(layer, 1);
	mapLayerSurface(surface, layer);
	/* A popup of the layer surface, then the layer surface goes first. */
	struct xdg_wm_base *wm = (struct xdg_wm_base *)find(&xdg_wm_base_interface);
	struct xdg_positioner *positioner = xdg_wm_base_create_positioner(wm);
	xdg_positioner_set_size(positioner, 10, 10);
	xdg_positioner_set_anchor_rect(positioner, 0, 0, 1, 1);
	struct wl_surface *popupSurface = wl_compositor_create_surface(compositor());
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(wm, popupSurface);
	track((struct wl_proxy *)xdg, &xdg_surface_interface);
	struct xdg_popup *popup = xdg_surface_get_popup(xdg, NULL, positioner);
	track((struct wl_proxy *)popup, &xdg_popup_interface);
	/* The popup was made with a NULL parent and gets the layer surface as its parent here. That
	   has to happen before the popup's first commit. */
	zwlr_layer_surface_v1_get_popup(layer, popup);
	wl_surface_commit(popupSurface);
	pump(1);
	zwlr_layer_surface_v1_destroy(layer);
	wl_surface_destroy(surface);
	xdg_popup_grab(popup, (struct wl_seat *)find(&wl_seat_interface), lastSerial());
	wl_surface_commit(popupSurface);
	pump(1);
}

/* A bar stretched along the top with margins and a zone at their limits. */
static void caseLayerSurfaceStretchedEdges(void) {
	struct wl_surface *surface = NULL;
	struct zwlr_layer_surface_v1 *layer = layerSurface(ZWLR_LAYER_SHELL_V1_LAYER_TOP, "hostile", &surface);
	if (!layer) return;
	/* A size of 0 leaves that dimension to the compositor, which the protocol allows only while
	   the surface is anchored to both opposite edges. The anchor of 15 on the next line provides
	   that before the first commit. */
	zwlr_layer_surface_v1_set_size(layer, 0, 0);
	zwlr_layer_surface_v1_set_anchor(layer, 15);
	zwlr_layer_surface_v1_set_margin(layer, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN);
	zwlr_layer_surface_v1_set_exclusive_zone(layer, INT32_MAX);
	mapLayerSurface(surface, layer);
	/* Anchored to the top alone, then to the bottom alone. */
	zwlr_layer_surface_v1_set_anchor(layer, 1);
	/* Width 0 now goes with an anchor on one edge alone, which breaks the rule that a width left
	   open needs both the left and the right edge. */
	zwlr_layer_surface_v1_set_size(layer, 0, 30);
	wl_surface_commit(surface);
	pump(1);
	zwlr_layer_surface_v1_set_anchor(layer, 2);
	zwlr_layer_surface_v1_set_margin(layer, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX);
	wl_surface_commit(surface);
	pump(1);
}

/* Decoration modes that name no mode, before and after the first commit. */
static void caseDecorationModeOutOfRange(void) {
	struct zxdg_decoration_manager_v1 *manager =
		(struct zxdg_decoration_manager_v1 *)find(&zxdg_decoration_manager_v1_interface);
	struct xdg_wm_base *wm = (struct xdg_wm_base *)find(&xdg_wm_base_interface);
	if (!manager || !wm) return;
	/* The protocol defines modes 1 and 2, so 0 and 3 sit just outside on either side. */
	static const uint32_t kModes[] = {0, 3, 0x7fffffff, 0xffffffffu};
	for (size_t i = 0; i < sizeof(kModes) / sizeof(kModes[0]); ++i) {
		struct xdg_toplevel *toplevel = NULL;
		struct wl_surface *surface = wl_compositor_create_surface(compositor());
		struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(wm, surface);
		track((struct wl_proxy *)xdg, &xdg_surface_interface);
		toplevel = xdg_surface_get_toplevel(xdg);
		track((struct wl_proxy *)toplevel, &xdg_toplevel_interface);
		struct zxdg_toplevel_decoration_v1 *decoration =
			zxdg_decoration_manager_v1_get_toplevel_decoration(manager, toplevel);
		zxdg_toplevel_decoration_v1_set_mode(decoration, kModes[i]);
		mapXdgSurface(surface, xdg, 32, NULL);
		pump(1);
		/* The next value in the table, wrapping at its four entries: the first round sends 0 and
		   then 3, the last 0xffffffff and then 0. Each value is thus tried once before and once
		   after mapping. */
		zxdg_toplevel_decoration_v1_set_mode(decoration, kModes[(i + 1) % 4]);
		pump(1);
	}
}

static void caseBadBindVersion(void) {
	for (int i = 0; i < S.globalCount; ++i) {
		if (S.globals[i].iface != &wl_compositor_interface) continue;
		/* One above what was advertised: an offer of 6 is bound as 7. The proxy stays out of the
		   pool, and one try is enough. */
		bindGlobal(i, S.globals[i].version + 1);
		pump(1);
		return;
	}
}

/* Sends a committed listener request; the descriptors are closed here. */
static int sendListener(int listenFd, int closeFd) {
	struct wp_security_context_manager_v1 *manager =
		(struct wp_security_context_manager_v1 *)find(&wp_security_context_manager_v1_interface);
	if (!manager || listenFd < 0 || closeFd < 0) return -1;
	struct wp_security_context_v1 *context =
		wp_security_context_manager_v1_create_listener(manager, listenFd, closeFd);
	/* The request holds its own duplicates of both descriptors by now, so closing these does not
	   affect it. */
	close(listenFd);
	close(closeFd);
	wp_security_context_v1_set_app_id(context, "hostile");
	wp_security_context_v1_set_sandbox_engine(context, "");
	wp_security_context_v1_commit(context);
	/* The roundtrip shows whether the compositor accepted the listener; caseSecurityContextFlood
	   stops on the -1. */
	return pump(1);
}

/* Memory files as the listening socket and as the close descriptor. */
static void caseBogusSecurityContext(void) {
	sendListener(memfd_create("hostile-listen", MFD_CLOEXEC), memfd_create("hostile-close", MFD_CLOEXEC));
}

/* A close descriptor that never hangs up. */
static void caseSecurityContextNeverEnding(void) { sendListener(listeningSocket(), eventfd(0, EFD_CLOEXEC)); }

/* Well-formed listeners, until the compositor refuses one. */
static void caseSecurityContextFlood(void) {
	/* The loop also ends when this process runs out of descriptors, as every pipeEnd keeps one
	   open. Only a refusal by the compositor yields the error that kCases lists for this case. */
	for (int i = 0; i < 4096; ++i)
		if (sendListener(listeningSocket(), pipeEnd()) < 0) return;
}

/* A virtual keyboard's keymap, said to be far longer than its file. */
static void caseShortKeymap(void) {
	struct zwp_virtual_keyboard_manager_v1 *manager =
		(struct zwp_virtual_keyboard_manager_v1 *)find(&zwp_virtual_keyboard_manager_v1_interface);
	struct wl_seat *seat = (struct wl_seat *)find(&wl_seat_interface);
	if (!manager || !seat) return;
	/* The text stops in the middle of the keymap, and it is written without its terminating zero. */
	static const char kKeymap[] = "xkb_keymap {\n\txkb_keycodes { include \"evdev\" };\n";
	int fd = memfd_create("hostile-keymap", MFD_CLOEXEC);
	if (fd < 0 || write(fd, kKeymap, sizeof(kKeymap) - 1) < 0) return;
	struct zwp_virtual_keyboard_v1 *keyboard =
		zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
	/* The stated size is 1,048,576 bytes for a file of a few dozen, so a reader that trusts it
	   runs past the end of the file. */
	zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, 1 << 20);
	close(fd);
	pump(1);
}

static void caseLockAndVanish(void) {
	struct ext_session_lock_manager_v1 *manager =
		(struct ext_session_lock_manager_v1 *)find(&ext_session_lock_manager_v1_interface);
	if (!manager) return;
	struct ext_session_lock_v1 *lock = ext_session_lock_manager_v1_lock(manager);
	struct wl_surface *surface = wl_compositor_create_surface(compositor());
	struct wl_output *output = (struct wl_output *)find(&wl_output_interface);
	if (output) ext_session_lock_v1_get_lock_surface(lock, surface, output);
	/* The lock object is not tracked, so its events are not looked at: the unlock follows after
	   one roundtrip, whether or not the session was locked. The lock surface gets no buffer in
	   between. */
	pump(1);
	ext_session_lock_v1_unlock_and_destroy(lock);
	pump(1);
}

static void caseDestroyEverythingFirst(void) {
	struct xdg_toplevel *toplevel = NULL;
	struct wl_surface *surface = mappedToplevel(&toplevel, NULL);
	pump(1);
	/* Every bound global and the surface go before the role objects. */
	for (int i = 0; i < S.count; ++i) {
		/* The surface behind the toplevel is not in the pool, so this loop does not reach it; it
		   is destroyed separately afterwards. */
		if (!S.objects[i].alive) continue;
		const struct wl_interface *iface = S.objects[i].iface;
		/* The index in the method table is also the request's opcode. Objects whose interface has
		   no such request stay alive. */
		for (int m = 0; m < iface->method_count; ++m) {
			/* The xdg_surface and the toplevel are spared, since they are the role objects meant
			   to outlive everything else. */
			if (!isDestructor(&iface->methods[m]) || iface == &xdg_surface_interface ||
			    iface == &xdg_toplevel_interface)
				continue;
			wl_proxy_marshal_flags(S.objects[i].proxy, (uint32_t)m, NULL,
			                       wl_proxy_get_version(S.objects[i].proxy), WL_MARSHAL_FLAG_DESTROY);
			/* The flag freed the proxy, so the entry is retired at once, and the break keeps a
			   second destructor from being sent to it. */
			S.objects[i].alive = 0;
			break;
		}
	}
	wl_surface_destroy(surface);
	xdg_toplevel_set_title(toplevel, "after everything");
	pump(1);
}

/* A case may expect the compositor to end it with a protocol error. */
struct fixedCase {
	const char *name;
	void (*run)(void);
	/* NULL, as in rows that leave it out, means that any outcome passes. */
	const struct wl_interface *errorInterface;
	/* Compared only when errorInterface is set, because the same number means different things on
	   different interfaces. */
	uint32_t errorCode;
};

/* Rows may stop after the function, which leaves the expected error zeroed. A row's position is
   the index that caseName and options.caseIndex use. */
static const struct fixedCase kCases[] = {
	{"tearing-after-surface", caseTearingAfterSurface},
	{"tearing-on-mapped-window", caseTearingOnMappedWindow},
	{"drag-without-source", caseDragWithoutSource},
	{"drag-without-source-with-icon", caseDragWithoutSourceWithIcon},
	{"drag-with-refused-source", caseDragWithRefusedSource},
	{"two-roles", caseTwoRoles},
	{"layer-after-toplevel", caseLayerAfterToplevel},
	{"subsurface-cycle", caseSubsurfaceCycle},
	{"subsurface-parent-gone", caseSubsurfaceParentGone},
	{"popup-without-parent", casePopupWithoutParent},
	{"popup-parent-gone", casePopupParentGone},
	{"wrong-buffer-size", caseWrongBufferSize},
	{"negative-buffer-geometry", caseNegativeBufferGeometry},
	{"huge-pool", caseHugePool},
	{"shrunk-pool", caseShrunkPool},
	{"edge-sizes", caseEdgeSizes},
	{"zero-scale", caseZeroScale},
	{"geometry-outside-buffer", caseGeometryOutsideBuffer},
	{"layer-surface-edges", caseLayerSurfaceEdges},
	{"layer-surface-stretched-edges", caseLayerSurfaceStretchedEdges},
	{"decoration-mode-out-of-range", caseDecorationModeOutOfRange},
	{"bad-bind-version", caseBadBindVersion},
	{"bogus-security-context", caseBogusSecurityContext, &wp_security_context_manager_v1_interface,
         WP_SECURITY_CONTEXT_MANAGER_V1_ERROR_INVALID_LISTEN_FD},
	{"never-ending-security-context", caseSecurityContextNeverEnding, &wp_security_context_manager_v1_interface,
         WP_SECURITY_CONTEXT_MANAGER_V1_ERROR_INVALID_LISTEN_FD},
	{"security-context-flood", caseSecurityContextFlood, &wp_security_context_manager_v1_interface,
         WP_SECURITY_CONTEXT_MANAGER_V1_ERROR_INVALID_LISTEN_FD},
	{"short-keymap", caseShortKeymap},
	{"lock-and-vanish", caseLockAndVanish},
	{"destroy-everything-first", caseDestroyEverythingFirst},
};

/* In the sanitizer build: the client leaves what it made to the end of the
 * process on purpose (objects the compositor created in events among them). */
const char *__asan_default_options(void);
/* The address sanitizer's runtime calls this by name at start-up to get its defaults. In other
   builds it is a plain function that nothing calls. */
const char *__asan_default_options(void) { return "detect_leaks=0"; }


/* NULL past the last row tells the caller where the list ends, so it needs no count. */
static const char *caseName(size_t index) {
	return index < sizeof(kCases) / sizeof(kCases[0]) ? kCases[index].name : NULL;
}

int main(int argc, char **argv) {
	struct hostileOptions options;
	/* A status of 0 or more is the exit code and ends the program here; a negative one means the
	   options are filled in and the run goes on. */
	const int status = readOptions(argc, argv, "hostile_client", caseName, &options);
	if (status >= 0) return status;
	S.trace = options.trace;
	/* A negative index selects the random mode. */
	const struct fixedCase *chosen = options.caseIndex >= 0 ? &kCases[options.caseIndex] : NULL;
	/* A compositor that stops answering must not hold the test forever. */
	alarm(30);

	S.display = wl_display_connect(NULL);
	if (!S.display) return 2;
	S.registry = wl_display_get_registry(S.display);
	wl_registry_add_listener(S.registry, &kRegistryListener, NULL);
	/* onGlobal runs for the existing globals during this roundtrip, so it has to come before
	   bindAll, which would otherwise find the list empty. */
	if (wl_display_roundtrip(S.display) < 0) return 2;

	if (chosen) {
		bindAll(0);
		/* The case starts only once the first events of the bound objects have arrived and the
		   connection is known to have survived the binding. */
		if (pump(1) == 0) chosen->run();
	} else {
		runRandom(options.requests);
	}
	/* The error has to be read before the disconnect below, which frees the display. */
	const int error = wl_display_get_error(S.display);
	const struct wl_interface *errorInterface = NULL;
	uint32_t errorId = 0;
	const uint32_t errorCode =
		error == EPROTO ? wl_display_get_protocol_error(S.display, &errorInterface, &errorId) : 0;
	if (error && S.trace)
		fprintf(stderr, "disconnected: %s@%u error %u\n", errorInterface ? errorInterface->name : "?", errorId,
		        errorCode);
	/* errorInterface points to a static protocol table and not into the display, so it may still
	   be used after this. */
	wl_display_disconnect(S.display);
	/* Both the interface and the code must match. If the compositor raised no error at all,
	   errorInterface is still NULL and differs from the expected one, so a listener that was
	   wrongly accepted also ends in 3. */
	if (chosen && chosen->errorInterface &&
	    (errorInterface != chosen->errorInterface || errorCode != chosen->errorCode)) {
		fprintf(stderr, "hostile_client: case %s expected %s error %u, got %s error %u\n", chosen->name,
		        chosen->errorInterface->name, chosen->errorCode, errorInterface ? errorInterface->name : "no",
		        errorCode);
		return 3;
	}
	/* 0 is printed when the connection ended before the first random request was sent. */
	if (!chosen) printf("sent %u\n", sentRequests);
	return 0;
}
