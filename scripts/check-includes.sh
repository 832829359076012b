#!/usr/bin/env bash
# Fails when a file includes a host header where it may not:
# - POSIX and Linux headers only in the host layer (platform/host/), the Qt backend
#   (platform/ui/qt/), programs/, tools/, tests/ and bench/;
# - SQLite, Qt and processor headers only in platform/ (and programs/, tools/,
#   tests/, bench/).
# The system's own code sees the host only through the platform's Windows calls.
#   scripts/check-includes.sh [ROOT]   (default: the tree this script is in)
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

# Header names, as extended regular expressions over what stands between <> or "".
posix_headers='^((sys|linux|asm|asm-generic|bits|netinet|arpa|net|scsi)/.*'
posix_headers+='|(unistd|fcntl|dirent|pthread|poll|spawn|pwd|grp|termios|dlfcn|signal|semaphore|sched|syslog|utime|glob|fnmatch|wordexp|ftw|libgen|regex|iconv|langinfo|strings|mqueue|aio|netdb|ifaddrs|mntent|malloc|execinfo|err|error|paths|endian|byteswap|alloca|getopt|elf|link|ucontext)\.h)$'
other_headers='^(sqlite3(ext)?\.h'
other_headers+='|Q[A-Za-z0-9]+|Qt[A-Za-z0-9]*/.*|q[a-z0-9_]+\.h'
other_headers+='|[a-z0-9]*intrin\.h|cpuid\.h|arm_neon\.h|arm_acle\.h|altivec\.h)$'

include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"]'

under() {  # under FILE FOLDER...: whether FILE lies below one of the folders
  local file="$1" folder
  shift
  for folder in "$@"; do
    [[ "$file" == "$folder"/* ]] && return 0
  done
  return 1
}

status=0
while IFS= read -r -d '' found; do
  file="${found#./}"
  if under "$file" programs tools tests bench; then continue; fi
  while IFS=: read -r line text; do
    [[ "$text" =~ $include_line ]] || continue
    name="${BASH_REMATCH[1]}"
    if [[ "$name" =~ $posix_headers ]]; then
      if ! under "$file" platform/host platform/ui/qt; then
        if under "$file" platform; then
          echo "$file:$line: includes <$name>; in the platform only the host layer (platform/host/) and the Qt backend use POSIX headers" >&2
        else
          echo "$file:$line: includes <$name>; only platform/ may use host headers" >&2
        fi
        status=1
      fi
    elif [[ "$name" =~ $other_headers ]]; then
      if ! under "$file" platform; then
        echo "$file:$line: includes <$name>; only platform/ may use host headers" >&2
        status=1
      fi
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$found" || true)
done < <(find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune \
              -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' -o -name '*.c' \) -print0)
exit "$status"
