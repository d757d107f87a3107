/*
 * Declares helpers that turn a timespec into integer milliseconds or nanoseconds and back,
 * subtract two timespecs and read the current time.
 */
#ifndef FX_UTIL_TIME_H
#define FX_UTIL_TIME_H

#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

int64_t timespec_to_msec(const struct timespec *a);
int64_t timespec_to_nsec(const struct timespec *a);
void timespec_from_nsec(struct timespec *r, int64_t nsec);
int64_t get_current_time_msec(void);
void timespec_sub(struct timespec *r, const struct timespec *a, const struct timespec *b);

#ifdef __cplusplus
}
#endif

#endif
