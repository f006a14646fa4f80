#!/usr/bin/env bash
# Reads every include of the meter library and of the program against their rules and names each one
# that breaks them:
# - a library layer includes only its own folder and the layers below it; protocol and modem do not
#   include each other; a library header is named with its layer ("values/zr_obis.h"), never alone and
#   never through "../";
# - the program's pages do not include its shell.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
lib="$root/zrlib/elmeter_api/zrlib_elmeter"
app="$root/app"

order=(values reference transport dlms script protocol modem engine)
# What each layer may include besides itself.
declare -A allowed=(
  [values]=""
  [reference]="values"
  [transport]="values reference"
  [dlms]="values reference transport"
  [script]="values reference transport dlms"
  [protocol]="values reference transport dlms script"
  [modem]="values reference transport dlms script"
  [engine]="values reference transport dlms script protocol modem"
)

declare -A library_header=()
for layer in "${order[@]}"; do
  for header in "$lib/$layer"/*.h; do
    library_header[$(basename "$header")]=1
  done
done

faults=0
fault() {
  echo "$1: $2" >&2
  faults=$((faults + 1))
}

# "file name" for every quoted include of the files named on stdin (NUL-separated), read in one pass.
includes_of() {
  xargs -0 -r grep -HoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' |
    sed -E 's/^([^:]+):.*"([^"]+)"$/\1 \2/' || true
}

for layer in "${order[@]}"; do
  while read -r file name; do
    case "$name" in
      ../* | */../*) fault "${file#"$root"/}" "\"$name\" reaches out through ../" ;;
      */*)
        folder="${name%%/*}"
        [ -z "${allowed[$folder]+x}" ] && continue
        [ "$folder" = "$layer" ] && continue
        [[ " ${allowed[$layer]} " == *" $folder "* ]] ||
          fault "${file#"$root"/}" "the $layer layer includes \"$name\" of the $folder layer" ;;
      *)
        [ -n "${library_header[$name]+x}" ] && fault "${file#"$root"/}" "\"$name\" without its layer" ;;
    esac
  done < <(find "$lib/$layer" -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \) -print0 | includes_of)
done

while read -r file name; do
  case "$name" in
    shell/*) fault "${file#"$root"/}" "a page includes the shell's \"$name\"" ;;
  esac
done < <(find "$app/pages" \( -name '*.h' -o -name '*.cpp' \) -print0 | includes_of)

# The library's users name its headers with their layer too.
while read -r file name; do
  [[ "$name" == */* ]] && continue
  [ -n "${library_header[$name]+x}" ] && fault "${file#"$root"/}" "\"$name\" without its layer"
done < <(find "$app" "$root/tests" "$root/bench" \( -name '*.h' -o -name '*.cpp' \) -print0 | includes_of)

if ((faults)); then
  echo "$faults include(s) break the layer rules" >&2
  exit 1
fi
echo "includes follow the layer rules"
