#!/usr/bin/env bash
# tools/check-doc-names on small documents about the classes in doc_names/:
# each case is a document's text, whether the checker accepts it and, when
# it does not, what it reports.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
dir=tests/tools/doc_names
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# expect CASE pass|fail TEXT [REPORTED]
expect() {
    local name=$1 want=$2 text=$3 reported=${4:-}
    printf '%s\n' "$text" >"$work/doc.md"
    local status=0
    "$top/tools/check-doc-names" "$work/doc.md" 2>"$work/err" || status=$?
    local got=pass
    [ "$status" -eq 0 ] || got=fail
    if [ "$got" != "$want" ]; then
        echo "$name: expected $want, got $got" >&2
        sed 's/^/    /' "$work/err" >&2
        failures=$((failures + 1))
    elif [ -n "$reported" ] && ! grep -qF -- "$reported" "$work/err"; then
        echo "$name: expected the report \"$reported\", got:" >&2
        sed 's/^/    /' "$work/err" >&2
        failures=$((failures + 1))
    fi
}

expect "defined, in" pass "\`Sample::definedInSample\` in \`$dir/sample.cpp\` does it."
expect "defined, parenthesis" pass "It runs \`Sample::definedInSample()\` (\`$dir/sample.cpp\`)."
expect "defined in the class body" pass "\`Sample::inlineMember\`, \`$dir/sample.hpp\`, answers."
expect "other file, in" fail "\`Sample::definedInOther\` in \`$dir/sample.cpp\` does it." \
    "Sample::definedInOther is not defined in $dir/sample.cpp"
expect "other file, across a line break" fail "It runs \`Sample::definedInOther\`,
   \`$dir/sample.cpp\`, first." "Sample::definedInOther is not defined in $dir/sample.cpp"
expect "declared only" fail "\`Sample::definedInOther\` (\`$dir/sample.hpp\`)." \
    "Sample::definedInOther is not defined in $dir/sample.hpp"
expect "not beside the path" pass "\`Sample::definedInOther\` then calls into \`$dir/sample.cpp\`."
expect "beside a directory" pass "\`Sample::definedInOther\` in \`$dir\`."

# Members of one class named in one clause with the path after the last.
expect "chained, defined" pass "\`Sample::alsoInSample\` runs \`Sample::definedInSample\` (\`$dir/sample.cpp\`)."
expect "chained, other file" fail "\`Sample::definedInOther\` runs \`Sample::definedInSample\` (\`$dir/sample.cpp\`)." \
    "Sample::definedInOther is not defined in $dir/sample.cpp"
expect "chained across a line break" fail "1. \`Sample::definedInOther\` runs
   \`Sample::definedInSample\` in \`$dir/sample.cpp\`." "Sample::definedInOther is not defined in $dir/sample.cpp"
expect "a colon ends the clause" pass "\`Sample::definedInOther\` does the rest: \`Sample::definedInSample\` (\`$dir/sample.cpp\`)."
expect "a comma ends the clause" pass "\`Sample::definedInOther\`, then \`Sample::definedInSample\` (\`$dir/sample.cpp\`)."
expect "another class" pass "\`Elsewhere::definedInOther\` runs \`Sample::definedInSample\` (\`$dir/sample.cpp\`)."
expect "another span between" pass "\`Sample::definedInOther\` runs \`ready\` and \`Sample::definedInSample\` (\`$dir/sample.cpp\`)."

# A data member beside a file.
expect "data member, used there" pass "The listener \`ready_\` (\`$dir/sample.cpp\`) connects it."
expect "data member, not there" fail "The listener \`ready_\` (\`$dir/other.cpp\`) connects it." \
    "ready_ is not defined in $dir/other.cpp"

# Code examples and the last file their section names.
example='    ready_.connect<&Sample::definedInSample>(this);'
expect "example from its file" pass "## Listening

Connected as \`Sample::alsoInSample\` does (\`$dir/sample.cpp\`):

$example"
expect "example from another file, member" fail "## Listening

As in \`$dir/other.cpp\`:

$example" "Sample::definedInSample is not defined in $dir/other.cpp"
expect "example from another file, listener" fail "## Listening

As in \`$dir/other.cpp\`:

$example" "ready_ is not defined in $dir/other.cpp"
expect "the last file named counts" pass "## Listening

First \`$dir/other.cpp\`, then \`$dir/sample.cpp\`:

$example"
expect "a heading starts afresh" pass "As in \`$dir/other.cpp\`.

## Listening

For instance:

$example"
expect "a shell example names no members" pass "Run \`$dir/sample.cpp\` through \`tools/dev\`:

    tools/dev shell ctest -R config_ --gtest_filter=Sample.*"

if [ "$failures" -gt 0 ]; then
    echo "$failures case(s) failed" >&2
    exit 1
fi
