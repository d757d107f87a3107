/* Conversions between timespecs, milliseconds and nanoseconds, and the monotonic clock. */

#include "util/time.h"

/* Converts between timespecs and integer times, and reads the monotonic clock, which suits
   intervals but not dates. */
static const int64_t NSEC_PER_SEC = 1000000000;

int64_t timespec_to_msec(const struct timespec *a) {
	/* Part milliseconds are dropped: 1 s and 1999999 ns give 1001. */
	return (int64_t)a->tv_sec * 1000 + a->tv_nsec / 1000000;
}

int64_t timespec_to_nsec(const struct timespec *a) {
	return (int64_t)a->tv_sec * NSEC_PER_SEC + a->tv_nsec;
}

void timespec_from_nsec(struct timespec *r, int64_t nsec) {
	r->tv_sec = nsec / NSEC_PER_SEC;
	r->tv_nsec = nsec % NSEC_PER_SEC;
}

int64_t get_current_time_msec(void) {
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return timespec_to_msec(&now);
}

void timespec_sub(struct timespec *r, const struct timespec *a, const struct timespec *b) {
	r->tv_sec = a->tv_sec - b->tv_sec;
	r->tv_nsec = a->tv_nsec - b->tv_nsec;
	/* Borrows a second: 2.1 s minus 1.9 s gives 1 s and -800000000 ns, which becomes 0 s and
	   200000000 ns. */
	if (r->tv_nsec < 0) {
		r->tv_sec--;
		r->tv_nsec += NSEC_PER_SEC;
	}
}
