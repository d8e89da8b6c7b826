#!/usr/bin/env bash
# Refuses files at the top of the repository that are not on the short list
# below: a stray file there is usually a script's accident (an awk ">" read as
# a redirection, a misquoted output path). Build output and ignored files do
# not count; tracked files and untracked ones that git does not ignore do.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: nothing to check"
  exit 0
fi

allowed=(.ci .gitignore CMakeLists.txt README.md app batch cmake console decoder docs engine id3 packaging programs queue scripts settings tags tests ui utils window)

unexpected=()
while IFS= read -r -d '' path; do
  top=${path%%/*}
  ok=0
  for name in "${allowed[@]}"; do [ "$top" = "$name" ] && { ok=1; break; }; done
  [ "$ok" -eq 1 ] || unexpected+=("$top")
done < <(git ls-files -z --cached --others --exclude-standard)

if [ "${#unexpected[@]}" -gt 0 ]; then
  echo "Unexpected files at the repository root (remove them, or add them to scripts/check-root.sh):" >&2
  printf '%s\n' "${unexpected[@]}" | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "repository root: only expected files"
