/* Environment switches in wlroots' style: booleans and choices by name. */

#include <stdlib.h>
#include <string.h>
#include <wlr/util/log.h>

#include "util/env.h"

/* Reads options from the environment, falling back to false or index 0 when a variable is unset or
   its value is unknown. */
bool env_parse_bool(const char *option) {
	const char *env = getenv(option);
	if (env) {
		wlr_log(WLR_INFO, "Loading %s option: %s", option, env);
	}
	if (!env || strcmp(env, "0") == 0) {
		return false;
	} else if (strcmp(env, "1") == 0) {
		return true;
	}
	wlr_log(WLR_ERROR, "Unknown %s option: %s", option, env);
	return false;
}

size_t env_parse_switch(const char *option, const char **switches) {
	const char *env = getenv(option);
	if (env) {
		wlr_log(WLR_INFO, "Loading %s option: %s", option, env);
	} else {
		return 0;
	}
	/* The list must end with NULL. Its first name is the default, as index 0 also stands for
	   unset. */
	for (size_t i = 0; switches[i]; i++) {
		if (strcmp(env, switches[i]) == 0) {
			return i;
		}
	}
	wlr_log(WLR_ERROR, "Unknown %s option: %s", option, env);
	return 0;
}
