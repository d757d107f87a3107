#ifndef FX_UTIL_ENV_H
#define FX_UTIL_ENV_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* wlroots-style environment switches: "1" is true, "0" false. */
bool env_parse_bool(const char *option);

/* Index of the choice equal to the variable's value; 0 when unset or unknown. */
size_t env_parse_switch(const char *option, const char **switches);

#ifdef __cplusplus
}
#endif

#endif
