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

if [ "$failures" -gt 0 ]; then
    echo "$failures case(s) failed" >&2
    exit 1
fi
