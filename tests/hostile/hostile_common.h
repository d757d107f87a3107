/* What the hostile clients share: the seeded generator their requests are
 * drawn from and their command line,
 *   NAME --list | --case NAME | --seed N [--requests M] [--trace] */

#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- a small deterministic generator ---- */

static uint64_t rngState;

static uint32_t next(void) {
	rngState ^= rngState << 13;
	rngState ^= rngState >> 7;
	rngState ^= rngState << 17;
	return (uint32_t)(rngState >> 11);
}

static uint32_t below(uint32_t n) { return n ? next() % n : 0; }
static int chance(uint32_t inN) { return below(inN) == 0; }

/* ---- the command line ---- */

struct hostileOptions {
	/* The fixed case to play, or -1 for seeded requests. */
	long caseIndex;
	uint32_t requests;
	int trace;
};

/* Reads the command line of `program`, whose fixed cases `caseName` names
 * (NULL past the last). Returns -1 when the client is to run, else the
 * status to exit with: 0 after --list, 64 for a wrong line. The generator
 * starts from the seed, or from 1 for a fixed case. */
static int readOptions(int argc, char **argv, const char *program, const char *(*caseName)(size_t),
                       struct hostileOptions *options) {
	const char *wanted = NULL;
	unsigned long long seed = 0;
	int haveSeed = 0;
	options->caseIndex = -1;
	options->requests = 200;
	options->trace = 0;
	for (int i = 1; i < argc; ++i) {
		if (strcmp(argv[i], "--list") == 0) {
			for (size_t c = 0; caseName(c); ++c) printf("%s\n", caseName(c));
			return 0;
		} else if (strcmp(argv[i], "--case") == 0 && i + 1 < argc) {
			wanted = argv[++i];
		} else if (strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
			seed = strtoull(argv[++i], NULL, 10);
			haveSeed = 1;
		} else if (strcmp(argv[i], "--requests") == 0 && i + 1 < argc) {
			options->requests = (uint32_t)strtoul(argv[++i], NULL, 10);
		} else if (strcmp(argv[i], "--trace") == 0) {
			options->trace = 1;
		} else {
			wanted = NULL, haveSeed = 0;
			break;
		}
	}
	if (!wanted && !haveSeed) {
		fprintf(stderr, "usage: %s --list | --case NAME | --seed N [--requests M] [--trace]\n", program);
		return 64;
	}
	if (wanted) {
		for (size_t c = 0; caseName(c); ++c)
			if (strcmp(caseName(c), wanted) == 0) options->caseIndex = (long)c;
		if (options->caseIndex < 0) {
			fprintf(stderr, "%s: no case named %s\n", program, wanted);
			return 64;
		}
		rngState = 1;
	} else {
		rngState = seed * 0x9e3779b97f4a7c15ull + 0x2545f4914f6cdd1dull;
		if (!rngState) rngState = 1;
	}
	return -1;
}
