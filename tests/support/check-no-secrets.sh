#!/usr/bin/env bash
# Runs the whole test suite with both standard streams captured and fails when a secret shows
# up in them: the signing key and agent API key set here, any session token (a JWT, recognised
# by its two Base64 JSON parts), the passwords made for the database clusters, and the passwords,
# keys and access tokens of the tests: those carrying the marker "s3cr3t" and those listed in
# test-secrets.txt (one pattern a line).
# Usage: tests/support/check-no-secrets.sh [build-dir] [ctest args...]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true

private=$(mktemp -d /tmp/wexo-secrets.XXXXXX)
trap 'rm -rf "$private"' EXIT
log="$private/log"
# Every cluster of the run writes its passwords there.
export WEXO_TEST_PASSFILE="$private/pgpass"
export WEXO_TOKEN_SIGNING_KEY="signing-key-s3cr3t-$(openssl rand -hex 12)"
export WEXO_TOKEN_ENCRYPTION_KEY="encryption-key-s3cr3t-$(openssl rand -hex 12)"
export WEXO_AGENT_API_KEY="agent-key-s3cr3t-$(openssl rand -hex 12)"

"$root/tests/support/services.sh" xvfb-run -a bash -c 'cd "$0" && ctest -V --timeout 600 "$@"' "$build" "$@" >"$log" 2>&1
suite=$?
# The verbose log stays private; show each test's line, and all of it when the suite failed.
if [ "$suite" = 0 ]; then
  grep -m1 '^test services: ' "$log"
  grep -E '^ *[0-9]+/[0-9]+ Test +#' "$log"
  sed -n '/tests passed, /,$p' "$log"
else
  cat "$log"
  # The log is long; what failed is repeated at its end.
  echo "what failed:"
  grep -E -A14 '^[0-9]+: +(not ok|.*: Failure$)' "$log" | grep -Ev '^[0-9]+: +(duration_ms|\.\.\.|---)' || true
  grep -E -A5 "^[0-9]+: (# )?Page processes that ended:$" "$log" || true
  grep -E -A40 "^[0-9]+: (# )?The program's last lines:$" "$log" || true
fi

patterns=("$WEXO_TOKEN_SIGNING_KEY" "$WEXO_TOKEN_ENCRYPTION_KEY" "$WEXO_AGENT_API_KEY"
          'eyJ[A-Za-z0-9_-]{8,}\.eyJ[A-Za-z0-9_-]{8,}\.')
mapfile -t listed < <(grep -v '^$' "$root/tests/support/test-secrets.txt")
# The last field of each line of the password file.
mapfile -t passwords < <(cut -d: -f5 "$WEXO_TEST_PASSFILE" 2>/dev/null)
patterns+=("${listed[@]}" "${passwords[@]}")

found=0
for pattern in "${patterns[@]}"; do
  if grep -Eq -- "$pattern" "$log"; then
    echo "secret in the output, pattern: $pattern"
    grep -En -- "$pattern" "$log" | head -5 | cut -c1-200
    found=1
  fi
done
[ "$suite" = 0 ] || echo "the suite itself failed (ctest status $suite)"
[ "$found" = 0 ] && [ "$suite" = 0 ] && echo "no secret in $(wc -l <"$log") lines of output"
exit $(( found || suite != 0 ))
