#!/usr/bin/env bash
# Fails when a file outside platform/ (and programs/, tools/, tests/, bench/)
# includes a POSIX, Linux, SQLite, Qt or processor header: the system's own code
# sees the host only through the platform's Windows calls.
#   scripts/check-includes.sh [ROOT]   (default: the tree this script is in)
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

# Header names, as extended regular expressions over what stands between <> or "".
host_headers='^((sys|linux|asm|asm-generic|bits|netinet|arpa|net|scsi)/.*'
host_headers+='|(unistd|fcntl|dirent|pthread|poll|spawn|pwd|grp|termios|dlfcn|signal|semaphore|sched|syslog|utime|glob|fnmatch|wordexp|ftw|libgen|regex|iconv|langinfo|strings|mqueue|aio|netdb|ifaddrs|mntent|malloc|execinfo|err|error|paths|endian|byteswap|alloca|getopt|elf|link|ucontext)\.h'
host_headers+='|sqlite3(ext)?\.h'
host_headers+='|Q[A-Za-z0-9]+|Qt[A-Za-z0-9]*/.*|q[a-z0-9_]+\.h'
host_headers+='|[a-z0-9]*intrin\.h|cpuid\.h|arm_neon\.h|arm_acle\.h|altivec\.h)$'

status=0
while IFS= read -r -d '' file; do
  while IFS=: read -r line text; do
    name="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1/' <<<"$text")"
    if grep -Eq "$host_headers" <<<"$name"; then
      echo "${file#./}:$line: includes <$name>; only platform/ may use host headers" >&2
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
done < <(find . \( -path ./platform -o -path ./programs -o -path ./tools -o -path ./tests -o -path ./bench \
                 -o -path ./build -o -path './build-*' -o -path ./.git \) -prune \
              -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' -o -name '*.c' \) -print0)
exit "$status"
