// A pager over ext-workspace-v1 for the tests: lists the workspaces the
// compositor announces, one line each ("NAME active|inactive COORDINATE"),
// after every done event it asks for. With "activate NAME" it activates that
// workspace and lists again; with "deactivate NAME" it deactivates it; with
// "create" it asks the first group for a new workspace. With "follow ID" it
// prints "ready" and waits, for up to 20 seconds, until the workspace with
// that identifier either enters another group ("moved ID NAME COORDINATE",
// the same handle) or is removed ("removed ID").

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <wayland-client.h>

#include "ext-workspace-v1-client-protocol.h"

// The client mirrors what the compositor announces into static tables and prints from them.
// Binding the manager starts the event flow: its events add groups and workspaces, each handle's
// own listener fills in the matching entry, and a done event raises a counter. main waits for that
// counter to rise before it prints or picks a target, so it works on a full set of announcements,
// then sends at most one request and commits it.
#define MAX_WORKSPACES 128

struct workspace {
	struct ext_workspace_handle_v1 *handle;
	struct ext_workspace_group_handle_v1 *group;
	char id[64];
	char name[64];
	uint32_t state;
	uint32_t coordinate;
	// Set instead of freeing the slot: entries never move, so a pointer into the table, such as
	// main's target, stays valid.
	int removed;
};

static struct ext_workspace_manager_v1 *manager;
static struct ext_workspace_group_handle_v1 *first_group;
static struct ext_workspace_group_handle_v1 *groups[16];
static int group_count;
static struct workspace workspaces[MAX_WORKSPACES];
static int workspace_count;
static int done_count;

// Gives NULL for a handle that was not recorded, as happens once the table is full, so the
// handlers check the result before they write.
static struct workspace *find(struct ext_workspace_handle_v1 *handle) {
	for (int i = 0; i < workspace_count; ++i)
		if (workspaces[i].handle == handle) return &workspaces[i];
	return NULL;
}

static void ws_id(void *data, struct ext_workspace_handle_v1 *handle, const char *id) {
	(void)data;
	struct workspace *ws = find(handle);
	if (ws) snprintf(ws->id, sizeof ws->id, "%s", id);
}

static void ws_name(void *data, struct ext_workspace_handle_v1 *handle, const char *name) {
	(void)data;
	struct workspace *ws = find(handle);
	if (ws) snprintf(ws->name, sizeof ws->name, "%s", name);
}

static void ws_coordinates(void *data, struct ext_workspace_handle_v1 *handle, struct wl_array *coordinates) {
	(void)data;
	struct workspace *ws = find(handle);
	// Only the first dimension is kept. An empty array leaves the earlier coordinate, which is 0
	// for a new entry.
	if (ws && coordinates->size >= sizeof(uint32_t)) ws->coordinate = *(uint32_t *)coordinates->data;
}

static void ws_state(void *data, struct ext_workspace_handle_v1 *handle, uint32_t state) {
	(void)data;
	struct workspace *ws = find(handle);
	// The event carries the whole bitfield, so it replaces the old value; a workspace that stops
	// being active arrives here without that bit.
	if (ws) ws->state = state;
}

static void ws_capabilities(void *data, struct ext_workspace_handle_v1 *handle, uint32_t capabilities) {
	(void)data, (void)handle, (void)capabilities;
}

static void ws_removed(void *data, struct ext_workspace_handle_v1 *handle) {
	(void)data;
	struct workspace *ws = find(handle);
	if (ws) ws->removed = 1;
}

static const struct ext_workspace_handle_v1_listener workspace_listener = {
	ws_id, ws_name, ws_coordinates, ws_state, ws_capabilities, ws_removed,
};

static void group_capabilities(void *data, struct ext_workspace_group_handle_v1 *group, uint32_t caps) {
	(void)data, (void)group, (void)caps;
}
static void group_output(void *data, struct ext_workspace_group_handle_v1 *group, struct wl_output *output) {
	(void)data, (void)group, (void)output;
}
static void group_workspace_enter(void *data, struct ext_workspace_group_handle_v1 *group,
                                  struct ext_workspace_handle_v1 *workspace) {
	(void)data;
	struct workspace *ws = find(workspace);
	if (ws) ws->group = group;
}
static void group_workspace_leave(void *data, struct ext_workspace_group_handle_v1 *group,
                                  struct ext_workspace_handle_v1 *workspace) {
	(void)data;
	struct workspace *ws = find(workspace);
	// Clears the group only if it is still the one being left. If the enter for group B comes
	// before the leave for group A, the entry already points to B and must keep it.
	if (ws && ws->group == group) ws->group = NULL;
}
static void group_removed(void *data, struct ext_workspace_group_handle_v1 *group) { (void)data, (void)group; }

// Initialized by position, in the protocol's event order; group_output stands twice, for output
// enter and output leave.
static const struct ext_workspace_group_handle_v1_listener group_listener = {
	group_capabilities, group_output, group_output, group_workspace_enter, group_workspace_leave, group_removed,
};

static void manager_group(void *data, struct ext_workspace_manager_v1 *m, struct ext_workspace_group_handle_v1 *group) {
	(void)data, (void)m;
	if (!first_group) first_group = group;
	if (group_count < 16) groups[group_count++] = group;
	// The listener is attached at once, since events for a proxy without one are dropped when
	// dispatched.
	ext_workspace_group_handle_v1_add_listener(group, &group_listener, NULL);
}

static void manager_workspace(void *data, struct ext_workspace_manager_v1 *m, struct ext_workspace_handle_v1 *handle) {
	(void)data, (void)m;
	// Slots of removed workspaces are not reused, so the limit counts the workspaces announced
	// over the whole run, not those alive.
	if (workspace_count >= MAX_WORKSPACES) return;
	struct workspace *ws = &workspaces[workspace_count++];
	memset(ws, 0, sizeof *ws);
	ws->handle = handle;
	ext_workspace_handle_v1_add_listener(handle, &workspace_listener, NULL);
}

static void manager_done(void *data, struct ext_workspace_manager_v1 *m) {
	(void)data, (void)m;
	++done_count;
}

static void manager_finished(void *data, struct ext_workspace_manager_v1 *m) { (void)data, (void)m; }

static const struct ext_workspace_manager_v1_listener manager_listener = {
	manager_group,
	manager_workspace,
	manager_done,
	manager_finished,
};

static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version) {
	(void)data, (void)version;
	if (strcmp(interface, ext_workspace_manager_v1_interface.name) == 0) {
		manager = wl_registry_bind(registry, name, &ext_workspace_manager_v1_interface, 1);
		ext_workspace_manager_v1_add_listener(manager, &manager_listener, NULL);
	}
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

// Waits for the next done event after the requests sent so far.
static int settle(struct wl_display *display) {
	// Only a done dispatched after this point counts: entered with a count of 1, it succeeds at 2.
	// One roundtrip may end before the compositor sends its done, hence up to 50 of them; running
	// out gives -1, like a lost connection.
	const int before = done_count;
	for (int i = 0; i < 50 && done_count == before; ++i)
		if (wl_display_roundtrip(display) < 0) return -1;
	return done_count > before ? 0 : -1;
}

// The switch tests search this output for the name, the state and the space after it, as in "two
// active ", so the order and the spacing matter. The closing "--" separates the lists of one run.
static void list(void) {
	for (int i = 0; i < workspace_count; ++i) {
		const struct workspace *ws = &workspaces[i];
		if (ws->removed) continue;
		printf("%s %s %u\n", ws->name,
		       (ws->state & EXT_WORKSPACE_HANDLE_V1_STATE_ACTIVE) ? "active" : "inactive", ws->coordinate);
	}
	printf("--\n");
	fflush(stdout);
}

// The exit status tells where a run stopped: 2 no display, 3 no workspace manager, 4 no first
// done, 5 no target (or no group to act on), 6 no done after a request.
int main(int argc, char **argv) {
	struct wl_display *display = wl_display_connect(NULL);
	if (!display) return 2;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	// Delivers the globals, and with them global_added sets the manager; the workspaces themselves
	// come with the done awaited next.
	wl_display_roundtrip(display);
	if (!manager) return 3;
	if (settle(display) < 0) return 4;
	list();
	if (argc >= 3 && strcmp(argv[1], "activate") == 0) {
		struct workspace *target = NULL;
		// The loop does not stop at a match, so of several live workspaces with the same name the
		// last announced is taken.
		for (int i = 0; i < workspace_count; ++i)
			if (!workspaces[i].removed && strcmp(workspaces[i].name, argv[2]) == 0) target = &workspaces[i];
		if (!target) return 5;
		// The request takes effect only with the commit that follows.
		ext_workspace_handle_v1_activate(target->handle);
		ext_workspace_manager_v1_commit(manager);
		if (settle(display) < 0) return 6;
		list();
	} else if (argc >= 3 && strcmp(argv[1], "deactivate") == 0) {
		struct workspace *target = NULL;
		for (int i = 0; i < workspace_count; ++i)
			if (!workspaces[i].removed && strcmp(workspaces[i].name, argv[2]) == 0) target = &workspaces[i];
		if (!target) return 5;
		ext_workspace_handle_v1_deactivate(target->handle);
		ext_workspace_manager_v1_commit(manager);
		if (settle(display) < 0) return 6;
		list();
	} else if (argc >= 3 && strcmp(argv[1], "follow") == 0) {
		struct workspace *target = NULL;
		for (int i = 0; i < workspace_count; ++i)
			if (!workspaces[i].removed && strcmp(workspaces[i].id, argv[2]) == 0) target = &workspaces[i];
		// A move is told by comparing groups, so the workspace must already be in one.
		if (!target || !target->group) return 5;
		struct ext_workspace_group_handle_v1 *first = target->group;
		// Nothing handles SIGALRM, so it ends the process even while the dispatch below blocks,
		// with neither result line printed.
		alarm(20);
		printf("ready\n");
		// Output to a file is buffered in full; without the flush the transfer test, which polls
		// the file for "ready" before it acts, would not see it while this process waits.
		fflush(stdout);
		/* A workspace the compositor replaced would leave this handle
		 * removed and announce another one. */
		while (wl_display_dispatch(display) >= 0) {
			if (target->removed) {
				printf("removed %s\n", target->id);
				break;
			}
			// Between leaving one group and entering the next the group is NULL, which is not yet
			// a move.
			if (target->group && target->group != first) {
				printf("moved %s %s %u\n", target->id, target->name, target->coordinate);
				break;
			}
		}
		fflush(stdout);
	} else if (argc >= 2 && strcmp(argv[1], "create") == 0) {
		if (!first_group) return 5;
		ext_workspace_group_handle_v1_create_workspace(first_group, "ignored");
		ext_workspace_manager_v1_commit(manager);
		// The result is not checked: the list is printed whether or not a done came.
		settle(display);
		list();
	}
	// Handles of removed workspaces are still held and are destroyed here too, once each; objects
	// go before the manager, and the connection last.
	for (int i = 0; i < workspace_count; ++i) ext_workspace_handle_v1_destroy(workspaces[i].handle);
	for (int i = 0; i < group_count; ++i) ext_workspace_group_handle_v1_destroy(groups[i]);
	ext_workspace_manager_v1_destroy(manager);
	wl_registry_destroy(registry);
	wl_display_disconnect(display);
	return 0;
}
