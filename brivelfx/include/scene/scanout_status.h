#ifndef SCENE_SCANOUT_STATUS_H
#define SCENE_SCANOUT_STATUS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The word a direct scan-out status is reported with: "" for a scanned-out
 * frame, NULL for a value that is no status. */
const char *wlr_scene_scanout_status_word(int32_t status);

#ifdef __cplusplus
}
#endif

#endif
