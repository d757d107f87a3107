/* An X11 client that misbehaves on purpose towards the window manager of
 * Xwayland and the compositor behind it. It plays one of a list of fixed
 * sequences ("--case NAME") or sends requests picked by a seeded generator
 * ("--seed N --requests M"): windows of its own made, mapped, configured,
 * reparented and destroyed with edge-case geometry; properties the window
 * manager reads (names, classes, ICCCM hints, transient parents, EWMH
 * types, states, struts, icons, Motif hints, surface ids) with wrong types,
 * formats and lengths; EWMH and ICCCM client messages to the root with
 * edge-case values and windows that are wrong (destroyed, never made, the
 * root, the window manager's own); selections owned, asked for and
 * answered with junk; drag-and-drop messages to the window manager's
 * windows; shapes and RandR requests. It never touches the windows of
 * other clients, which stand by in the tests. Whatever the X server
 * answers, errors included, the client exits 0; exit 2 means it could not
 * connect. */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "hostile_common.h"

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))
#define PICK(a) ((a)[below(COUNT(a))])

/* ---- the connection and what the client knows of the server ---- */

static xcb_connection_t *X;
static xcb_screen_t *screen;
static int trace;
static uint32_t sentRequests;

/* The atoms the requests name, interned once at the start; the states, the
 * window types and the root requests stand together. */
static const char *const kAtomNames[] = {
	"WM_PROTOCOLS",
	"WM_DELETE_WINDOW",
	"WM_TAKE_FOCUS",
	"WM_STATE",
	"WM_CHANGE_STATE",
	"WM_HINTS",
	"WM_NORMAL_HINTS",
	"WM_SIZE_HINTS",
	"WM_TRANSIENT_FOR",
	"WM_CLASS",
	"WM_NAME",
	"WM_CLIENT_LEADER",
	"WM_WINDOW_ROLE",
	"WM_S0",
	"_NET_WM_NAME",
	"UTF8_STRING",
	"_NET_WM_STATE",
	"_NET_WM_STATE_FULLSCREEN",
	"_NET_WM_STATE_MAXIMIZED_VERT",
	"_NET_WM_STATE_MAXIMIZED_HORZ",
	"_NET_WM_STATE_HIDDEN",
	"_NET_WM_STATE_MODAL",
	"_NET_WM_STATE_ABOVE",
	"_NET_WM_STATE_BELOW",
	"_NET_WM_STATE_DEMANDS_ATTENTION",
	"_NET_WM_STATE_STICKY",
	"_NET_WM_STATE_SKIP_TASKBAR",
	"_NET_WM_STATE_FOCUSED",
	"_NET_WM_WINDOW_TYPE",
	"_NET_WM_WINDOW_TYPE_NORMAL",
	"_NET_WM_WINDOW_TYPE_DIALOG",
	"_NET_WM_WINDOW_TYPE_UTILITY",
	"_NET_WM_WINDOW_TYPE_TOOLTIP",
	"_NET_WM_WINDOW_TYPE_MENU",
	"_NET_WM_WINDOW_TYPE_POPUP_MENU",
	"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
	"_NET_WM_WINDOW_TYPE_SPLASH",
	"_NET_WM_WINDOW_TYPE_DOCK",
	"_NET_WM_WINDOW_TYPE_DND",
	"_NET_WM_WINDOW_TYPE_NOTIFICATION",
	"_NET_WM_WINDOW_TYPE_COMBO",
	"_NET_WM_WINDOW_TYPE_TOOLBAR",
	"_NET_WM_WINDOW_TYPE_DESKTOP",
	"_NET_ACTIVE_WINDOW",
	"_NET_CLOSE_WINDOW",
	"_NET_WM_MOVERESIZE",
	"_NET_MOVERESIZE_WINDOW",
	"_NET_REQUEST_FRAME_EXTENTS",
	"_NET_RESTACK_WINDOW",
	"_NET_WM_DESKTOP",
	"_NET_CURRENT_DESKTOP",
	"_NET_SHOWING_DESKTOP",
	"_NET_WM_PID",
	"_NET_WM_PING",
	"_NET_WM_SYNC_REQUEST",
	"_NET_WM_SYNC_REQUEST_COUNTER",
	"_NET_WM_ICON",
	"_NET_WM_STRUT",
	"_NET_WM_STRUT_PARTIAL",
	"_NET_WM_USER_TIME",
	"_NET_STARTUP_ID",
	"_NET_WM_WINDOW_OPACITY",
	"_MOTIF_WM_HINTS",
	"_NET_WM_BYPASS_COMPOSITOR",
	"_GTK_FRAME_EXTENTS",
	"_NET_SUPPORTING_WM_CHECK",
	"_NET_FRAME_EXTENTS",
	"CLIPBOARD",
	"PRIMARY",
	"SECONDARY",
	"TARGETS",
	"TIMESTAMP",
	"MULTIPLE",
	"INCR",
	"TEXT",
	"STRING",
	"text/plain",
	"text/plain;charset=utf-8",
	"text/uri-list",
	"XdndAware",
	"XdndSelection",
	"XdndEnter",
	"XdndPosition",
	"XdndStatus",
	"XdndLeave",
	"XdndDrop",
	"XdndFinished",
	"XdndTypeList",
	"XdndActionCopy",
	"XdndActionMove",
	"XdndActionAsk",
	"XdndActionPrivate",
	"XdndProxy",
	"WINDOW",
	"ATOM",
	"CARDINAL",
	"INTEGER",
	"_XWAYLAND_ALLOW_COMMITS",
	"WL_SURFACE_ID",
	"WL_SURFACE_SERIAL",
	"_NET_WM_CM_S0",
	"MANAGER",
	"_XSETTINGS_S0",
	"_XSETTINGS_SETTINGS",
	"_NET_WM_FULLSCREEN_MONITORS",
};
static xcb_atom_t atoms[COUNT(kAtomNames)];

static xcb_atom_t atom(const char *name) {
	for (size_t i = 0; i < COUNT(kAtomNames); ++i)
		if (strcmp(kAtomNames[i], name) == 0) return atoms[i];
	return XCB_ATOM_NONE;
}

/* A name of the table from `first` to `last`, both in. */
static const char *nameBetween(const char *first, const char *last) {
	size_t from = 0, to = 0;
	for (size_t i = 0; i < COUNT(kAtomNames); ++i) {
		if (strcmp(kAtomNames[i], first) == 0) from = i;
		if (strcmp(kAtomNames[i], last) == 0) to = i;
	}
	return kAtomNames[from + below((uint32_t)(to - from + 1))];
}

/* Any atom: mostly one of the table, else a predefined one, none, or one
 * that does not exist. */
static xcb_atom_t someAtom(void) {
	switch (below(8)) {
	case 0: return XCB_ATOM_NONE;
	case 1: return 1 + below(68);
	case 2: return chance(2) ? 0x7fffffffu : 0xffffffu - below(16);
	default: return PICK(atoms);
	}
}

/* The client's own windows: live, destroyed (their ids are kept to be used
 * after), and whether they are override-redirect. */
#define MAX_WINDOWS 96
static struct {
	xcb_window_t id;
	int alive;
	int overrideRedirect;
} own[MAX_WINDOWS];
static int ownCount;

/* The window manager's windows found on the root (its check window, its
 * selection and drag windows and those of the compositor's connection to
 * it): they share the base of their connection's ids. */
#define MAX_WM_WINDOWS 32
static xcb_window_t wmWindows[MAX_WM_WINDOWS];
static int wmCount;
static uint32_t idMask;

/* A timestamp from the server's past or future, or CurrentTime. */
static xcb_timestamp_t lastTime;

static xcb_window_t liveOwn(void) {
	int candidates[MAX_WINDOWS];
	int n = 0;
	for (int i = 0; i < ownCount; ++i)
		if (own[i].alive) candidates[n++] = i;
	return n ? own[candidates[below((uint32_t)n)]].id : XCB_WINDOW_NONE;
}

/* A window for a request: mostly a live one of the client's own, else a
 * destroyed one, one never made, the root or none, and with `wmToo` now and
 * then the window manager's; never another client's. */
static xcb_window_t pickWindow(int wmToo) {
	const uint32_t pick = below(16);
	if (pick < 10) {
		xcb_window_t window = liveOwn();
		if (window) return window;
	}
	if (pick < 12 && ownCount) return own[below((uint32_t)ownCount)].id;
	if (pick == 12) return xcb_get_setup(X)->resource_id_base | (idMask & (0x7000 + below(0x100)));
	if (pick == 13) return XCB_WINDOW_NONE;
	if (wmToo && pick == 15 && wmCount) return wmWindows[below((uint32_t)wmCount)];
	return screen->root;
}

/* Any window a message or a property may name. */
static xcb_window_t someWindow(void) { return pickWindow(1); }

/* A window the client may change as it likes. */
static xcb_window_t ownWindow(void) { return pickWindow(0); }

static int32_t someCoordinate(void) {
	static const int32_t kEdges[] = {0, 1, -1, -32768, 32767, 16383, -16384, 1280, 720, 4096, -4096};
	return chance(3) ? PICK(kEdges) : (int32_t)below(1600) - 160;
}

/* Border widths of the client's windows stay below this. */
#define MAX_BORDER_WIDTH 40

/* A position for a window of the client's: a coordinate, but never so near
 * the top of X11's 16-bit range that the window's inside, which starts past
 * its border, would begin beyond it. The X server keeps that origin in 16
 * bits: once it wraps (a window of the root made at y 32767 with a border of
 * 12, say), a bounding or clip shape on the window makes the server paint
 * outside the window's pixmap and crash. Xwayland does so alone, with no
 * window manager and no compositing client, rootless or not; the end of the
 * server ends every X11 client there, the bystanders among them. */
static int32_t somePosition(void) {
	const int32_t coordinate = someCoordinate();
	return coordinate > 32767 - MAX_BORDER_WIDTH ? 32767 - MAX_BORDER_WIDTH : coordinate;
}

/* Window sizes are at most 4096 on a side: a larger window is a pixmap of
 * gigabytes in the server, which tests the machine rather than the
 * compositor. */
static uint32_t someSize(void) {
	static const uint32_t kEdges[] = {1, 2, 3, 7, 64, 1279, 1280, 1281, 4095, 4096};
	return chance(3) ? PICK(kEdges) : 1 + below(800);
}

static uint32_t someCardinal(void) {
	static const uint32_t kEdges[] = {0,  1,  2,    3,      4,          5,           8,
	                                  11, 12, 0xff, 0xffff, 0x7fffffff, 0x80000000u, 0xffffffffu};
	return chance(2) ? PICK(kEdges) : below(2000);
}

static void say(const char *what) {
	if (trace) fprintf(stderr, "%s\n", what);
}

/* ---- the requests ---- */

static xcb_window_t makeWindow(int overrideRedirect, xcb_window_t parent, int mapIt) {
	if (ownCount == MAX_WINDOWS) return liveOwn();
	const xcb_window_t window = xcb_generate_id(X);
	const uint32_t values[] = {0x204080u + below(0x100000), overrideRedirect ? 1u : 0u,
	                           XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE |
	                                   XCB_EVENT_MASK_FOCUS_CHANGE};
	xcb_create_window(X, XCB_COPY_FROM_PARENT, window, parent, (int16_t)somePosition(), (int16_t)somePosition(),
	                  (uint16_t)someSize(), (uint16_t)someSize(), (uint16_t)(chance(4) ? below(20) : 0),
	                  XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
	                  XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
	own[ownCount].id = window;
	own[ownCount].alive = 1;
	own[ownCount].overrideRedirect = overrideRedirect;
	++ownCount;
	if (mapIt) xcb_map_window(X, window);
	return window;
}

static void reqCreate(void) {
	say("create");
	makeWindow(chance(4), chance(8) ? ownWindow() : screen->root, chance(3) != 0);
}

static void reqMap(void) {
	say("map");
	xcb_window_t window = ownWindow();
	if (chance(3))
		xcb_unmap_window(X, window);
	else
		xcb_map_window(X, window);
}

static void reqDestroy(void) {
	say("destroy");
	for (int i = 0; i < ownCount; ++i) {
		if (!own[i].alive || !chance(3)) continue;
		xcb_destroy_window(X, own[i].id);
		own[i].alive = 0;
		return;
	}
}

static void reqConfigure(void) {
	say("configure");
	uint16_t mask = 0;
	uint32_t values[7];
	int n = 0;
	if (chance(2)) mask |= XCB_CONFIG_WINDOW_X, values[n++] = (uint32_t)somePosition();
	if (chance(2)) mask |= XCB_CONFIG_WINDOW_Y, values[n++] = (uint32_t)somePosition();
	if (chance(2)) mask |= XCB_CONFIG_WINDOW_WIDTH, values[n++] = someSize();
	if (chance(2)) mask |= XCB_CONFIG_WINDOW_HEIGHT, values[n++] = someSize();
	if (chance(4)) mask |= XCB_CONFIG_WINDOW_BORDER_WIDTH, values[n++] = below(MAX_BORDER_WIDTH);
	if (chance(4)) mask |= XCB_CONFIG_WINDOW_SIBLING, values[n++] = someWindow();
	if (chance(3)) mask |= XCB_CONFIG_WINDOW_STACK_MODE, values[n++] = below(6);
	xcb_configure_window(X, ownWindow(), mask, values);
}

static void reqReparent(void) {
	say("reparent");
	xcb_reparent_window(X, ownWindow(), chance(2) ? screen->root : ownWindow(), (int16_t)somePosition(),
	                    (int16_t)somePosition());
}

/* A property value of the given format and item count, from a few kinds of
 * content: numbers, atoms, windows, text. */
static void changeProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint8_t format, uint32_t count) {
	static uint32_t words[1100];
	if (count > COUNT(words)) count = COUNT(words);
	const int kind = (int)below(4);
	for (uint32_t i = 0; i < count; ++i) {
		switch (kind) {
		case 0: words[i] = someCardinal(); break;
		case 1: words[i] = someAtom(); break;
		case 2: words[i] = someWindow(); break;
		default: words[i] = 0x41414141u + below(26); break;
		}
	}
	const uint8_t mode = chance(5) ? (uint8_t)below(3) : XCB_PROP_MODE_REPLACE;
	xcb_change_property(X, mode, window, property, type, format, count, words);
}

static void reqProperty(void) {
	say("property");
	static const char *const kTypes[] = {"CARDINAL", "ATOM",          "WINDOW",          "STRING", "UTF8_STRING",
	                                     "WM_HINTS", "WM_SIZE_HINTS", "_MOTIF_WM_HINTS", "INTEGER"};
	const xcb_window_t window = someWindow();
	/* Every name of the table is a property the window manager may read. */
	const xcb_atom_t property = chance(8) ? someAtom() : PICK(atoms);
	if (chance(8)) {
		xcb_delete_property(X, window, property);
		return;
	}
	const xcb_atom_t type = chance(6) ? someAtom() : atom(PICK(kTypes));
	static const uint8_t kFormats[] = {8, 16, 32, 32, 32, 0, 7};
	static const uint32_t kCounts[] = {0, 1, 2, 3, 4, 5, 8, 9, 17, 18, 1024};
	const uint8_t format = PICK(kFormats);
	changeProperty(window, property, type, format, chance(2) ? PICK(kCounts) : below(40));
}

/* ICCCM size hints with edge-case fields: minimum over maximum, zero and
 * negative increments and aspects, huge bases. */
static void reqSizeHints(void) {
	say("size-hints");
	uint32_t hints[18];
	hints[0] = someCardinal() & 0x3ff;
	for (int i = 1; i < 18; ++i) hints[i] = chance(2) ? (uint32_t)someCoordinate() : someCardinal();
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, someWindow(), XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
	                    32, chance(4) ? below(18) : 18, hints);
}

/* A transient parent that is the window itself, its own child, another
 * window pointing back at it, or a window that is gone. */
static void reqTransient(void) {
	say("transient");
	const xcb_window_t window = someWindow();
	xcb_window_t parent = chance(3) ? window : someWindow();
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
	                    &parent);
	if (chance(2))
		xcb_change_property(X, XCB_PROP_MODE_REPLACE, parent, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
		                    &window);
}

/* An icon whose stated size is far beyond its data, or zero. */
static void reqIcon(void) {
	say("icon");
	uint32_t data[2 + 64];
	static const uint32_t kSides[] = {0, 1, 8, 0x7fff, 0xffff, 0x10000, 0xffffffffu};
	data[0] = PICK(kSides);
	data[1] = PICK(kSides);
	for (size_t i = 2; i < COUNT(data); ++i) data[i] = next();
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, someWindow(), atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32,
	                    2 + below(64), data);
}

static void clientMessage(xcb_window_t destination, xcb_window_t window, xcb_atom_t type, uint8_t format,
                          const uint32_t data[5], uint32_t mask) {
	xcb_client_message_event_t event;
	memset(&event, 0, sizeof(event));
	event.response_type = XCB_CLIENT_MESSAGE;
	event.format = format;
	event.window = window;
	event.type = type;
	memcpy(event.data.data32, data, 5 * sizeof(uint32_t));
	xcb_send_event(X, chance(8), destination, mask, (const char *)&event);
}

/* An EWMH or ICCCM request of the root, mostly with the form the window
 * manager knows and edge-case values in it. */
static void reqRootMessage(void) {
	say("root-message");
	static const char *const kOthers[] = {
		"_NET_WM_STATE", "_NET_WM_STATE",    "WM_CHANGE_STATE", "WM_PROTOCOLS", "_NET_WM_FULLSCREEN_MONITORS",
		"WL_SURFACE_ID", "WL_SURFACE_SERIAL"};
	const char *name = chance(2) ? nameBetween("_NET_ACTIVE_WINDOW", "_NET_SHOWING_DESKTOP") : PICK(kOthers);
	uint32_t data[5];
	for (int i = 0; i < 5; ++i) data[i] = someCardinal();
	if (strcmp(name, "_NET_WM_STATE") == 0) {
		data[0] = chance(4) ? someCardinal() : below(3);
		data[1] =
			chance(6) ? someAtom() : atom(nameBetween("_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_FOCUSED"));
		data[2] = chance(2) ? 0 : atom(nameBetween("_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_FOCUSED"));
	} else if (strcmp(name, "_NET_ACTIVE_WINDOW") == 0 || strcmp(name, "_NET_CLOSE_WINDOW") == 0) {
		data[0] = below(4);
		data[1] = chance(2) ? XCB_CURRENT_TIME : lastTime + (uint32_t)someCoordinate();
		data[2] = chance(2) ? someWindow() : 0;
	} else if (strcmp(name, "_NET_WM_MOVERESIZE") == 0) {
		data[0] = (uint32_t)someCoordinate();
		data[1] = (uint32_t)someCoordinate();
		data[2] = chance(4) ? someCardinal() : below(12);
		data[3] = below(6);
	} else if (strcmp(name, "WM_CHANGE_STATE") == 0) {
		data[0] = chance(2) ? 3 : someCardinal();
	} else if (strcmp(name, "WM_PROTOCOLS") == 0) {
		data[0] = chance(2) ? atom("_NET_WM_PING") : someAtom();
		data[2] = someWindow();
	} else if (strcmp(name, "WL_SURFACE_ID") == 0 || strcmp(name, "WL_SURFACE_SERIAL") == 0) {
		/* Ids and serials of surfaces the client does not own. */
		data[0] = below(64);
		data[1] = below(2);
	}
	static const uint8_t kFormats[] = {32, 32, 32, 32, 8, 16};
	const uint32_t mask = chance(6) ? someCardinal() & 0x1ffffff
	                                : XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
	clientMessage(chance(8) ? someWindow() : screen->root, someWindow(), atom(name), PICK(kFormats), data, mask);
}

/* A message of any type to one of the window manager's windows (a drag
 * window, a selection window, the check window, the compositor's own),
 * with a type of 0 now and then as the compositor's own messages have. */
static void reqWmMessage(void) {
	say("wm-message");
	uint32_t data[5];
	for (int i = 0; i < 5; ++i) data[i] = chance(3) ? someWindow() : someCardinal();
	const xcb_atom_t type = chance(4) ? XCB_ATOM_NONE : someAtom();
	const xcb_window_t to = wmCount ? wmWindows[below((uint32_t)wmCount)] : screen->root;
	clientMessage(to, chance(2) ? to : someWindow(), type, chance(6) ? 8 : 32, data, 0);
}

/* Drag-and-drop messages as a source or a target would send them, to the
 * window manager's windows, the client's own and the root. */
static void reqXdnd(void) {
	say("xdnd");
	static const char *const kMessages[] = {"XdndEnter", "XdndPosition", "XdndStatus",
	                                        "XdndLeave", "XdndDrop",     "XdndFinished"};
	static const char *const kActions[] = {"XdndActionCopy", "XdndActionMove", "XdndActionAsk",
	                                       "XdndActionPrivate"};
	uint32_t data[5];
	data[0] = someWindow();
	data[1] = chance(3) ? someCardinal() : (uint32_t)(below(7) << 24) | below(2);
	data[2] = chance(2) ? (uint32_t)((someCoordinate() & 0xffff) << 16 | (someCoordinate() & 0xffff)) : someAtom();
	data[3] = chance(2) ? lastTime : someAtom();
	data[4] = chance(2) ? atom(PICK(kActions)) : someAtom();
	xcb_window_t to = wmCount && chance(2) ? wmWindows[below((uint32_t)wmCount)] : someWindow();
	clientMessage(to, someWindow(), atom(PICK(kMessages)), 32, data, 0);
	if (chance(4)) {
		/* Aware of drags itself, with a version of any kind. */
		uint32_t version = chance(2) ? 5 : someCardinal();
		xcb_change_property(X, XCB_PROP_MODE_REPLACE, someWindow(), atom("XdndAware"), XCB_ATOM_ATOM, 32, 1,
		                    &version);
	}
}

/* Selections: owned by a window of the client's (which then answers
 * requests with junk, or goes), given up, or asked for into a property. */
static void reqSelection(void) {
	say("selection");
	static const char *const kSelections[] = {"CLIPBOARD",     "PRIMARY",       "XdndSelection", "SECONDARY",
	                                          "_XSETTINGS_S0", "_NET_WM_CM_S0", "WM_S0"};
	static const char *const kTargets[] = {"TARGETS", "TIMESTAMP",  "MULTIPLE",      "UTF8_STRING", "TEXT",
	                                       "STRING",  "text/plain", "text/uri-list", "INCR"};
	const xcb_atom_t selection = chance(8) ? someAtom() : atom(PICK(kSelections));
	switch (below(3)) {
	case 0:
		xcb_set_selection_owner(X, chance(8) ? XCB_WINDOW_NONE : someWindow(), selection,
		                        chance(2) ? XCB_CURRENT_TIME : lastTime + (uint32_t)someCoordinate());
		break;
	case 1:
		xcb_convert_selection(X, someWindow(), selection, chance(6) ? someAtom() : atom(PICK(kTargets)),
		                      chance(6) ? XCB_ATOM_NONE : someAtom(), XCB_CURRENT_TIME);
		break;
	default: {
		/* A notification nobody asked for, to the window manager. */
		xcb_selection_notify_event_t event;
		memset(&event, 0, sizeof(event));
		event.response_type = XCB_SELECTION_NOTIFY;
		event.requestor = wmCount ? wmWindows[below((uint32_t)wmCount)] : someWindow();
		event.selection = selection;
		event.target = chance(2) ? atom(PICK(kTargets)) : someAtom();
		event.property = chance(3) ? XCB_ATOM_NONE : someAtom();
		event.time = lastTime;
		xcb_send_event(X, 0, event.requestor, 0, (const char *)&event);
		break;
	}
	}
}

/* An answer to a selection request from the window manager: junk in the
 * property it named (or another), in any format, or an INCR that never
 * goes on, or nothing at all. */
static void answerSelectionRequest(const xcb_selection_request_event_t *request) {
	if (chance(4)) return;
	const xcb_atom_t property = chance(4) ? someAtom() : request->property;
	if (chance(3)) {
		uint32_t size = someCardinal();
		xcb_change_property(X, XCB_PROP_MODE_REPLACE, request->requestor, property, atom("INCR"), 32, 1, &size);
	} else {
		static const uint8_t kFormats[] = {8, 8, 16, 32};
		changeProperty(request->requestor, property, chance(3) ? someAtom() : request->target, PICK(kFormats),
		               below(300));
	}
	xcb_selection_notify_event_t event;
	memset(&event, 0, sizeof(event));
	event.response_type = XCB_SELECTION_NOTIFY;
	event.time = request->time;
	event.requestor = request->requestor;
	event.selection = chance(8) ? someAtom() : request->selection;
	event.target = chance(8) ? someAtom() : request->target;
	event.property = chance(6) ? XCB_ATOM_NONE : property;
	xcb_send_event(X, 0, request->requestor, 0, (const char *)&event);
}

/* Shapes of the client's windows, bounding, clip and input, from any
 * rectangles: beyond the window, cut out of it, empty. */
static void reqShape(void) {
	say("shape");
	xcb_rectangle_t rects[8];
	const uint32_t n = below(COUNT(rects) + 1);
	for (uint32_t i = 0; i < n; ++i) {
		rects[i].x = (int16_t)someCoordinate();
		rects[i].y = (int16_t)someCoordinate();
		rects[i].width = (uint16_t)(chance(4) ? 0 : someSize());
		rects[i].height = (uint16_t)(chance(4) ? 0 : someSize());
	}
	const xcb_window_t window = ownWindow();
	const uint32_t kind = below(3);
	if (chance(5)) {
		xcb_shape_mask(X, XCB_SHAPE_SO_SET, (xcb_shape_kind_t)kind, window, 0, 0, XCB_PIXMAP_NONE);
		return;
	}
	const int16_t y = (int16_t)someCoordinate(), x = (int16_t)someCoordinate();
	xcb_shape_rectangles(X, (xcb_shape_op_t)below(4), (xcb_shape_kind_t)kind, XCB_CLIP_ORDERING_UNSORTED, window, x,
	                     y, n, rects);
}

/* RandR: the primary output set to one of the screen's outputs or to none. */
static void reqRandr(void) {
	say("randr");
	xcb_randr_get_screen_resources_current_reply_t *resources = xcb_randr_get_screen_resources_current_reply(
		X, xcb_randr_get_screen_resources_current(X, screen->root), NULL);
	xcb_randr_output_t output = XCB_NONE;
	if (resources && resources->num_outputs && chance(4) == 0)
		output = xcb_randr_get_screen_resources_current_outputs(resources)[below(resources->num_outputs)];
	free(resources);
	xcb_randr_set_output_primary(X, chance(8) ? someWindow() : screen->root, output);
}

/* Focus set to a window of the client's, one that is gone, or none. */
static void reqFocus(void) {
	say("focus");
	xcb_set_input_focus(X, (uint8_t)below(3), chance(4) ? (xcb_window_t)below(2) : someWindow(),
	                    chance(2) ? XCB_CURRENT_TIME : lastTime);
}

/* A managed window with most of what the window manager reads set at
 * once, mapped: what a real program does, with edge values. */
static void reqFullWindow(void) {
	say("full-window");
	const xcb_window_t window = makeWindow(0, screen->root, 0);
	if (!window) return;
	xcb_atom_t type = atom(nameBetween("_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DESKTOP"));
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
	static const char kClass[] = "hostile-x11\0HostileX11";
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
	                    chance(4) ? below(sizeof(kClass)) : sizeof(kClass), kClass);
	xcb_atom_t protocols[] = {atom("WM_DELETE_WINDOW"), atom("WM_TAKE_FOCUS"), atom("_NET_WM_PING"),
	                          atom("_NET_WM_SYNC_REQUEST")};
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, window, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32,
	                    1 + below(COUNT(protocols)), protocols);
	if (chance(2)) reqSizeHints();
	if (chance(3)) reqTransient();
	xcb_map_window(X, window);
}

static void (*const kRequests[])(void) = {
	reqCreate,    reqCreate,      reqMap,         reqMap,         reqDestroy,   reqConfigure,  reqConfigure,
	reqConfigure, reqReparent,    reqProperty,    reqProperty,    reqProperty,  reqSizeHints,  reqTransient,
	reqIcon,      reqRootMessage, reqRootMessage, reqRootMessage, reqWmMessage, reqXdnd,       reqXdnd,
	reqSelection, reqSelection,   reqShape,       reqRandr,       reqFocus,     reqFullWindow, reqFullWindow,
};

/* ---- events ---- */

/* Handles what arrived; -1 once the connection is gone. */
static int pump(int roundtrip) {
	if (roundtrip)
		free(xcb_get_input_focus_reply(X, xcb_get_input_focus(X), NULL));
	else
		xcb_flush(X);
	xcb_generic_event_t *event;
	while ((event = xcb_poll_for_event(X))) {
		switch (event->response_type & 0x7f) {
		case XCB_PROPERTY_NOTIFY: lastTime = ((xcb_property_notify_event_t *)event)->time; break;
		case XCB_SELECTION_REQUEST: answerSelectionRequest((xcb_selection_request_event_t *)event); break;
		case XCB_CLIENT_MESSAGE: {
			/* A ping answered now and then, back to the root. */
			xcb_client_message_event_t *message = (xcb_client_message_event_t *)event;
			if (message->type == atom("WM_PROTOCOLS") && message->data.data32[0] == atom("_NET_WM_PING") &&
			    chance(2)) {
				message->window = screen->root;
				xcb_send_event(X, 0, screen->root,
				               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
				                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
				               (const char *)message);
			}
			break;
		}
		default: break;
		}
		free(event);
	}
	return xcb_connection_has_error(X) ? -1 : 0;
}

/* The windows on the root that belong to the window manager's connection:
 * those that share the id base of the window its check property names. */
static void findWmWindows(void) {
	wmCount = 0;
	xcb_get_property_reply_t *check = xcb_get_property_reply(
		X, xcb_get_property(X, 0, screen->root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), NULL);
	if (!check || xcb_get_property_value_length(check) < 4) {
		free(check);
		return;
	}
	const xcb_window_t wm = *(xcb_window_t *)xcb_get_property_value(check);
	free(check);
	xcb_query_tree_reply_t *tree = xcb_query_tree_reply(X, xcb_query_tree(X, screen->root), NULL);
	if (!tree) return;
	const xcb_window_t *children = xcb_query_tree_children(tree);
	for (int i = 0; i < xcb_query_tree_children_length(tree) && wmCount < MAX_WM_WINDOWS; ++i)
		if ((children[i] & ~idMask) == (wm & ~idMask)) wmWindows[wmCount++] = children[i];
	free(tree);
}

static void runRandom(uint32_t requests) {
	for (uint32_t sent = 0; sent < requests; ++sent) {
		kRequests[below(COUNT(kRequests))]();
		sentRequests = sent + 1;
		if (sent % 8 == 7 && pump(sent % 32 == 31) < 0) return;
		if (sent % 64 == 63) findWmWindows();
	}
	pump(1);
}

/* ---- fixed cases ---- */

static xcb_window_t managedWindow(void) {
	const xcb_window_t window = makeWindow(0, screen->root, 0);
	static const char kClass[] = "hostile-x11\0HostileX11";
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof(kClass),
	                    kClass);
	xcb_map_window(X, window);
	pump(1);
	return window;
}

/* Two windows each the transient parent of the other, and one its own. */
static void caseTransientCycle(void) {
	xcb_window_t a = managedWindow(), b = managedWindow();
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, a, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &b);
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, b, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &a);
	xcb_window_t c = managedWindow();
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, c, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &c);
	pump(1);
	usleep(200 * 1000);
	xcb_destroy_window(X, b);
	pump(1);
}

/* Size hints whose minimum is above their maximum, with zero increments. */
static void caseContradictorySizeHints(void) {
	const xcb_window_t window = makeWindow(0, screen->root, 0);
	uint32_t hints[18] = {0};
	hints[0] = 16 | 32 | 64 | 128 | 256; /* min, max, increments, aspect, base */
	hints[5] = 4000, hints[6] = 4000; /* minimum */
	hints[7] = 10, hints[8] = 10; /* maximum */
	hints[9] = 0, hints[10] = 0; /* increments */
	hints[11] = 0, hints[12] = 0, hints[13] = 1, hints[14] = 0; /* aspects */
	hints[15] = 0x7fffffff, hints[16] = 0x7fffffff; /* base */
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
	                    hints);
	xcb_map_window(X, window);
	pump(1);
	usleep(200 * 1000);
	const uint32_t size[] = {1, 1};
	xcb_configure_window(X, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
	pump(1);
}

/* A minimum size far beyond any output's, and one at the limit of the
 * protocol's numbers. */
static void caseHugeMinimumSize(void) {
	static const uint32_t kMinimums[] = {40000, 0x7fffffff};
	for (size_t i = 0; i < COUNT(kMinimums); ++i) {
		const xcb_window_t window = makeWindow(0, screen->root, 0);
		/* Larger than the output, so that it is shrunk to fit when it maps. */
		const uint32_t size[] = {4000, 3000};
		xcb_configure_window(X, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
		uint32_t hints[18] = {0};
		hints[0] = 16; /* the minimum */
		hints[5] = kMinimums[i], hints[6] = kMinimums[i];
		xcb_change_property(X, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
		                    32, 18, hints);
		xcb_map_window(X, window);
		pump(1);
		usleep(300 * 1000);
		pump(1);
	}
}

/* Fullscreen, maximized and hidden asked for and toggled on a window that
 * goes at once, and for windows that were never made. */
static void caseStatesOfGoneWindows(void) {
	const xcb_window_t window = managedWindow();
	const char *const states[] = {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_MAXIMIZED_VERT",
	                              "_NET_WM_STATE_HIDDEN"};
	for (int i = 0; i < 3; ++i) {
		uint32_t data[5] = {2, atom(states[i]), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0};
		clientMessage(screen->root, window, atom("_NET_WM_STATE"), 32, data,
		              XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
	}
	xcb_destroy_window(X, window);
	for (int i = 0; i < 3; ++i) {
		uint32_t data[5] = {1, atom(states[i]), 0, 1, 0};
		clientMessage(screen->root, window + 1000 + (uint32_t)i, atom("_NET_WM_STATE"), 32, data,
		              XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
	}
	pump(1);
}

/* A move asked for without a button held, then the window goes. */
static void caseMoveResizeThenGone(void) {
	const xcb_window_t window = managedWindow();
	usleep(200 * 1000);
	for (uint32_t direction = 0; direction < 12; ++direction) {
		uint32_t data[5] = {100, 100, direction, 1, 1};
		clientMessage(screen->root, window, atom("_NET_WM_MOVERESIZE"), 32, data,
		              XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
		pump(1);
	}
	xcb_destroy_window(X, window);
	pump(1);
}

/* The clipboard owned by a window that answers with junk, then goes while
 * the window manager may still be asking. */
static void caseClipboardOwnerVanishes(void) {
	const xcb_window_t window = managedWindow();
	xcb_set_selection_owner(X, window, atom("CLIPBOARD"), XCB_CURRENT_TIME);
	xcb_set_selection_owner(X, window, atom("PRIMARY"), XCB_CURRENT_TIME);
	for (int i = 0; i < 20; ++i) {
		pump(1);
		usleep(20 * 1000);
	}
	xcb_destroy_window(X, window);
	pump(1);
}

/* Drag-and-drop messages to every window of the window manager, as a
 * source that never owns the drag selection. */
static void caseXdndToTheWindowManager(void) {
	const xcb_window_t window = managedWindow();
	findWmWindows();
	const char *const messages[] = {"XdndEnter",  "XdndPosition", "XdndDrop",
	                                "XdndStatus", "XdndFinished", "XdndLeave"};
	for (int w = 0; w < wmCount; ++w)
		for (size_t m = 0; m < COUNT(messages); ++m) {
			uint32_t data[5] = {window, 5u << 24 | 1u, (200u << 16) | 200u, XCB_CURRENT_TIME,
			                    atom("XdndActionMove")};
			clientMessage(wmWindows[w], window, atom(messages[m]), 32, data, 0);
		}
	pump(1);
	xcb_destroy_window(X, window);
	pump(1);
}

/* Surface ids and serials claimed for a window of the client's. */
static void caseForgedSurfaceIds(void) {
	const xcb_window_t window = makeWindow(0, screen->root, 1);
	for (uint32_t id = 0; id < 48; ++id) {
		uint32_t data[5] = {id, 0, 0, 0, 0};
		clientMessage(window, window, atom(id % 2 ? "WL_SURFACE_SERIAL" : "WL_SURFACE_ID"), 32, data,
		              XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
		clientMessage(screen->root, window, atom(id % 2 ? "WL_SURFACE_ID" : "WL_SURFACE_SERIAL"), 32, data,
		              XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
	}
	pump(1);
}

/* An icon stated far larger than its data, and a window type list of junk. */
static void caseHugeIconAndJunkTypes(void) {
	const xcb_window_t window = makeWindow(0, screen->root, 0);
	uint32_t icon[6] = {0xffff, 0xffff, 1, 2, 3, 4};
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, 6, icon);
	uint32_t types[4] = {0, 0xffffffffu, 12345, atom("_NET_WM_WINDOW_TYPE_DND")};
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 4, types);
	uint32_t motif[2] = {2, 0};
	xcb_change_property(X, XCB_PROP_MODE_REPLACE, window, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32, 2,
	                    motif);
	xcb_map_window(X, window);
	pump(1);
}

/* The settings and compositing manager selections taken from their owners. */
static void caseManagerSelectionsTaken(void) {
	const xcb_window_t window = makeWindow(1, screen->root, 0);
	xcb_set_selection_owner(X, window, atom("_XSETTINGS_S0"), XCB_CURRENT_TIME);
	xcb_set_selection_owner(X, window, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
	pump(1);
	xcb_destroy_window(X, window);
	pump(1);
}

/* A managed window reparented into an override-redirect one, then back. */
static void caseReparentAround(void) {
	const xcb_window_t window = managedWindow();
	const xcb_window_t holder = makeWindow(1, screen->root, 1);
	xcb_reparent_window(X, window, holder, 0, 0);
	pump(1);
	xcb_reparent_window(X, window, screen->root, 10, 10);
	xcb_map_window(X, window);
	pump(1);
	xcb_destroy_window(X, holder);
	pump(1);
}

/* Windows whose inside begins at the very top of X11's coordinates, past
 * borders as wide as the client makes them, each with a bounding shape:
 * made there (override-redirect and managed), moved there, and put there
 * inside a window at the root's origin. */
static void caseOriginsAtTheEdge(void) {
	static const uint16_t kBorders[] = {0, 1, 18, MAX_BORDER_WIDTH - 1};
	enum { madeThere, managedMadeThere, movedThere, putThere, kinds };
	const xcb_rectangle_t shape[] = {{0, 0, 1280, 640}, {320, 320, 640, 640}};
	for (size_t i = 0; i < COUNT(kBorders); ++i) {
		const uint16_t border = kBorders[i];
		const int16_t edge = (int16_t)(32767 - border);
		xcb_window_t windows[kinds + 1];
		for (int kind = 0; kind <= kinds; ++kind) {
			const int atEdge = kind == madeThere || kind == managedMadeThere;
			const uint32_t values[] = {0x25349eu, kind != managedMadeThere,
			                           XCB_EVENT_MASK_STRUCTURE_NOTIFY};
			windows[kind] = xcb_generate_id(X);
			xcb_create_window(X, XCB_COPY_FROM_PARENT, windows[kind], screen->root, atEdge ? edge : 0,
			                  atEdge ? edge : 0, 1280, 1280, atEdge ? border : 0,
			                  XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
			                  XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
			xcb_map_window(X, windows[kind]);
		}
		/* The last window holds the one put there. */
		const uint32_t place[] = {(uint32_t)edge, (uint32_t)edge, border};
		xcb_configure_window(X, windows[movedThere],
		                     XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_BORDER_WIDTH, place);
		xcb_configure_window(X, windows[putThere], XCB_CONFIG_WINDOW_BORDER_WIDTH, &place[2]);
		xcb_reparent_window(X, windows[putThere], windows[kinds], edge, edge);
		for (int kind = 0; kind < kinds; ++kind)
			xcb_shape_rectangles(X, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
			                     windows[kind], 0, 0, COUNT(shape), shape);
		pump(1);
		usleep(100 * 1000);
		for (int kind = 0; kind <= kinds; ++kind) xcb_destroy_window(X, windows[kind]);
		pump(1);
	}
}

static const struct {
	const char *name;
	void (*run)(void);
} kCases[] = {
	{"transient-cycle", caseTransientCycle},
	{"contradictory-size-hints", caseContradictorySizeHints},
	{"huge-minimum-size", caseHugeMinimumSize},
	{"states-of-gone-windows", caseStatesOfGoneWindows},
	{"move-resize-then-gone", caseMoveResizeThenGone},
	{"clipboard-owner-vanishes", caseClipboardOwnerVanishes},
	{"xdnd-to-the-window-manager", caseXdndToTheWindowManager},
	{"forged-surface-ids", caseForgedSurfaceIds},
	{"huge-icon-and-junk-types", caseHugeIconAndJunkTypes},
	{"manager-selections-taken", caseManagerSelectionsTaken},
	{"reparent-around", caseReparentAround},
	{"origins-at-the-edge", caseOriginsAtTheEdge},
};


static const char *caseName(size_t index) { return index < COUNT(kCases) ? kCases[index].name : NULL; }

int main(int argc, char **argv) {
	struct hostileOptions options;
	const int status = readOptions(argc, argv, "hostile_x11_client", caseName, &options);
	if (status >= 0) return status;
	trace = options.trace;
	void (*chosen)(void) = options.caseIndex >= 0 ? kCases[options.caseIndex].run : NULL;
	/* A server or window manager that stops answering must not hold the
	 * test forever. */
	alarm(30);

	int screenNumber = 0;
	X = xcb_connect(NULL, &screenNumber);
	if (!X || xcb_connection_has_error(X)) return 2;
	const xcb_setup_t *setup = xcb_get_setup(X);
	idMask = setup->resource_id_mask;
	xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
	for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
	screen = screens.data;
	xcb_intern_atom_cookie_t cookies[COUNT(kAtomNames)];
	for (size_t i = 0; i < COUNT(kAtomNames); ++i)
		cookies[i] = xcb_intern_atom(X, 0, (uint16_t)strlen(kAtomNames[i]), kAtomNames[i]);
	for (size_t i = 0; i < COUNT(kAtomNames); ++i) {
		xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(X, cookies[i], NULL);
		atoms[i] = reply ? reply->atom : XCB_ATOM_NONE;
		free(reply);
	}
	findWmWindows();

	if (chosen)
		chosen();
	else
		runRandom(options.requests);
	pump(1);
	xcb_disconnect(X);
	if (!chosen) printf("sent %u\n", sentRequests);
	return 0;
}
