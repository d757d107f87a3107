/* wl_array helpers: resizing and removing a range. */

#include <stdlib.h>
#include <string.h>

#include "util/array.h"

/* Resizes by doubling from 16, keeping the allocation until size falls to a quarter: with 64
   allocated, 17 keeps 64, 16 shrinks to 16 and 100 grows to 128. */
bool array_realloc(struct wl_array *arr, size_t size) {
	size_t alloc;
	if (arr->alloc > 0 && size > arr->alloc / 4) {
		alloc = arr->alloc;
	} else {
		alloc = 16;
	}
	while (alloc < size) {
		alloc *= 2;
	}
	if (alloc == arr->alloc) {
		arr->size = size;
		return true;
	}

	void *data = realloc(arr->data, alloc);
	/* A failed realloc keeps the old block, so arr stays unchanged. */
	if (data == NULL) {
		return false;
	}
	arr->data = data;
	arr->alloc = alloc;
	arr->size = size;
	return true;
}

void array_remove_at(struct wl_array *arr, size_t offset, size_t size) {
	char *data = arr->data;
	memmove(&data[offset], &data[offset + size], arr->size - offset - size);
	arr->size -= size;
}
