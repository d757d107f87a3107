#ifndef FX_UTIL_ARRAY_H
#define FX_UTIL_ARRAY_H

#include <stdbool.h>
#include <stddef.h>
#include <wayland-util.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Resizes the array, shrinking or doubling its allocation as needed. */
bool array_realloc(struct wl_array *arr, size_t size);

/* Removes size bytes at offset, moving the rest down. */
void array_remove_at(struct wl_array *arr, size_t offset, size_t size);

#ifdef __cplusplus
}
#endif

#endif
