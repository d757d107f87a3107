/*
 * Pairs of scene nodes linked to each other, such as a blur and the source of its transparency
 * mask.
 */

#include <stdlib.h>
#include <wlr/util/log.h>

#include "types/scene/scene.h"

bool linked_nodes_are_linked(const struct linked_node *a, const struct linked_node *b) {
	return a->link != NULL && a->link == b->link;
}

void linked_nodes_link(struct linked_node *a, struct linked_node *b) {
	if (a->link != NULL || b->link != NULL) {
		return;
	}
	struct linked_node_link *link = calloc(1, sizeof(*link));
	if (link == NULL) {
		wlr_log(WLR_ERROR, "Failed to allocate link!");
		return;
	}
	link->a = a;
	link->b = b;
	a->link = link;
	b->link = link;
}

struct linked_node *linked_nodes_get_sibling(struct linked_node *node) {
	struct linked_node_link *link = node->link;
	if (link == NULL) {
		return NULL;
	}
	return link->a == node ? link->b : link->a;
}

void linked_node_unlink(struct linked_node *node) {
	struct linked_node_link *link = node->link;
	if (link == NULL) {
		return;
	}
	link->a->link = NULL;
	link->b->link = NULL;
	free(link);
}
